// Render records kept between frames: an edit rebuilds only the records of the nodes it
// replaced, the structure is patched when no link changed, the ancestor flags agree with the
// document queries on any parent graph (loops included), and frames painted from kept
// records are the frames painted from scratch.

#include "scene_test_support.h"

#include "canvas/render/render_records.h"
#include "canvas/text/text_layout.h"
#include "text/gui_app.h"
#include "document/queries.h"

#include <random>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// Copying the page copies its node pointers, not the nodes, so all entries but `at` still point to
// the same objects. That is why one call should cost one rebuilt record. A failed patch is
// reported here, but the page is still returned.
doc::PageDocument withNode(const doc::PageDocument& page, size_t at, const doc::Json& patch) {
    doc::PageDocument out = page;
    out.nodes[at] = out.nodes[at]->with(patch);
    EXPECT_TRUE(out.nodes[at]);
    return out;
}

// The moduli keep each 8 x 6 box inside the 100 x 70 page: x is at most 89 and y at most 59, so
// the far edges stay within 97 and 65. Odd boxes are half transparent, even ones opaque.
doc::PageDocument manyRects(int n) {
    doc::Json nodes = doc::Json::array();
    for (int i = 0; i < n; ++i)
        nodes.push_back(rectNode("r" + std::to_string(i), (i * 7) % 90, (i * 13) % 60, 8, 6,
                                 i % 2 ? "#ff000080" : "#0000ff"));
    return pageOf(nodes, 100, 70);
}

// The steps share one RenderRecords and depend on their order: lastStats() describes the latest
// prepare only, and each count is relative to what earlier calls left behind.
TEST(RenderRecords, AnEditRebuildsTheRecordsOfTheNodesItReplaced) {
    RenderRecords records;
    doc::PageDocument page = manyRects(50);
    records.prepare(page);
    EXPECT_EQ(records.lastStats().built, 50u);
    EXPECT_TRUE(records.lastStats().structure);

    records.prepare(page); // nothing changed
    EXPECT_EQ(records.lastStats().built, 0u);
    EXPECT_FALSE(records.lastStats().structure);

    // Node 10 starts at x = 70 (10 * 7 % 90) in blue, so both patched values really differ from
    // the stored ones.
    doc::PageDocument moved = withNode(page, 10, {{"x", 44}, {"fill", "#00ff00"}});
    // The reference does not hold on to the returned pointer, so d is read only before the next
    // prepare.
    const DocumentRecords& d = *records.prepare(moved);
    EXPECT_EQ(records.lastStats().built, 1u);
    EXPECT_FALSE(records.lastStats().structure); // no link changed: patched
    EXPECT_EQ(d.records[10]->fills.size(), 1u);
    EXPECT_EQ(d.records[10]->fills[0].layer.fill, "#00ff00");

    // Hiding a node or giving it a parent changes the structure.
    records.prepare(withNode(moved, 3, {{"visible", false}}));
    EXPECT_EQ(records.lastStats().built, 1u);
    EXPECT_TRUE(records.lastStats().structure);
    // withNode makes a new node 3 on each call, so this line checks the hidden flag and leaves the
    // build count alone.
    EXPECT_TRUE(records.prepare(withNode(moved, 3, {{"visible", false}}))->structure->hidden[3]);

    // Undo brings back nodes whose records are still kept.
    records.prepare(page);
    // The original nodes 3 and 10 were last prepared before the edits, so their records must
    // outlive the prepares in between.
    EXPECT_EQ(records.lastStats().built, 0u);
}

// Text records carry their glyph outlines: new fonts make them read again, nothing else.
TEST(RenderRecords, TextRecordsAreReadAgainWhenTheFontsChange) {
    ensureGuiApp();
    doc::Json nodes = doc::Json::array({rectNode("r", 0, 0, 10, 10, "#ff0000")});
    nodes.push_back({{"id", "t"},        {"kind", "text"}, {"x", 0},     {"y", 20},
                     {"width", 80},      {"height", 20},   {"text", "Hi"}, {"fontSize", 12},
                     {"fill", "#000000"}, {"highlight", "#ffff00"}});
    doc::PageDocument page = pageOf(nodes, 100, 50);
    RenderRecords records;
    // Holding the first result keeps its records alive for the `text` reference and for the
    // pointer comparison at the end.
    auto first = records.prepare(page);
    const RenderRecord& text = *first->records[1];
    EXPECT_TRUE(text.outlineReady);
    EXPECT_FALSE(text.outline.path.empty());
    ASSERT_TRUE(text.highlight);
    EXPECT_EQ(text.highlight->kind, doc::paint::FillKind::Solid);
    // Pixels are ARGB: #ffff00 at full opacity is 0xffffff00.
    EXPECT_EQ(text.highlight->solidPixel(1), 0xffffff00u);
    EXPECT_EQ(text.fills.size(), 1u);
    records.prepare(page);
    EXPECT_EQ(records.lastStats().built, 0u);
    clearTextLayoutCache(); // as a font load does
    // The page is the same object as before, so only the cleared layout cache can cause a rebuild.
    auto second = records.prepare(page);
    EXPECT_EQ(records.lastStats().built, 1u); // the text, not the rectangle
    // Compares pointers: the rectangle's record must be the same object, not an equal copy.
    EXPECT_EQ(second->records[0], first->records[0]);
}

// What the draw loop reads of images, masks, strokes and warps comes typed from the record,
// bad stored values already dropped.
TEST(RenderRecords, ImageMaskSideAndWarpFieldsAreReadOnce) {
    ensureGuiApp();
    // Builds the record of a 40 x 20 image node with `extra` laid over the base fields; a key
    // present in both takes the value from `extra`.
    auto recordOf = [](doc::Json extra) {
        doc::Json r = {{"id", "n"}, {"kind", "image"}, {"x", 0}, {"y", 0}, {"width", 40}, {"height", 20}};
        // An empty `{}` argument arrives as a null value, which update() would reject.
        if (extra.is_object()) r.update(extra);
        return buildRenderRecord(*doc::Node::make(r));
    };
    auto plain = recordOf({});
    EXPECT_EQ(plain->imageFit.mode, ImageFit::Mode::Stretch);
    EXPECT_FALSE(plain->imageCrop || plain->imageUnit || plain->maskBox || plain->warp);

    auto fitted = recordOf({{"imageScaleMode", "fit"}, {"imagePosition", "top-left"},
                            {"crop", {{"x", 2}, {"y", 3}, {"width", 10.5}, {"height", 4}}},
                            {"imageTransform", {1, 0, 0, 1, 0.25, 0}},
                            {"maskId", "m"}, {"maskBox", {{"x", 1}, {"y", 1}, {"width", 5}, {"height", 6}}}});
    EXPECT_EQ(fitted->imageFit.mode, ImageFit::Mode::Fit);
    EXPECT_EQ(fitted->imageFit.anchorX, 0);
    EXPECT_EQ(fitted->imageFit.anchorY, 0);
    ASSERT_TRUE(fitted->imageCrop);
    // The stored width of 10.5 comes out as 11, so the fraction is rounded up rather than cut off.
    EXPECT_EQ(fitted->imageCrop->width, 11);
    ASSERT_TRUE(fitted->imageUnit);
    // `e` is the fifth of the six stored numbers, the horizontal shift.
    EXPECT_EQ(fitted->imageUnit->e, 0.25);
    ASSERT_TRUE(fitted->maskBox);
    EXPECT_EQ(fitted->maskBox->height, 6);

    struct Bad {
        const char* what;
        doc::Json extra;
    };
    // Each entry spoils one field and leaves the other two unset, so a single check that none of
    // the three is set covers every case. The singular transform has determinant 0 * 0 - 0 * 0 =
    // 0.
    const Bad bad[] = {
        {"crop without a size", {{"crop", {{"x", 2}, {"y", 3}, {"width", 0}, {"height", 4}}}}},
        {"singular transform", {{"imageTransform", {0, 0, 0, 0, 1, 1}}}},
        {"short transform", {{"imageTransform", {1, 0, 0}}}},
        {"mask box of text", {{"maskId", "m"}, {"maskBox", "wide"}}},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        auto r = recordOf(b.extra);
        EXPECT_FALSE(r->imageCrop || r->imageUnit || r->maskBox);
    }

    doc::Json rect = {{"id", "r"}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 10},
                      {"height", 10}, {"stroke", "#000000"}, {"strokeWidth", 2},
                      {"strokeSides", {{"top", false}, {"left", false}}},
                      {"perspectiveCorners", {{{"x", 0}, {"y", 0}}, {{"x", 1}, {"y", 0.2}},
                                              {{"x", 1}, {"y", 1}}, {{"x", 0}, {"y", 1}}}}};
    auto r = buildRenderRecord(*doc::Node::make(rect));
    // Only top and left are switched off; sides the node does not mention stay stroked.
    EXPECT_EQ(r->strokeSides, kSideRight | kSideBottom);
    ASSERT_EQ(r->strokes.size(), 1u);
    EXPECT_EQ(r->strokes[0].paint.kind, doc::paint::FillKind::Solid);
    ASSERT_TRUE(r->warp);
    EXPECT_EQ(r->warp->kind, WarpSpec::Kind::Corners);
    EXPECT_FALSE(warpGridOf(*r->warp, 1).empty());
}

// Compares the structure's flags with the slower per-node queries on 200 random graphs of 1 to 12
// nodes.
TEST(RenderRecords, AncestorFlagsAgreeWithTheDocumentOnAnyParentGraph) {
    // The fixed seed makes a failing round come out the same on every run.
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + int(rng() % 12);
        doc::PageDocument page;
        page.header = {{"version", 2}, {"width", 10}, {"height", 10}};
        for (int i = 0; i < n; ++i) {
            doc::Json r = {{"id", "n" + std::to_string(i)},
                           {"kind", rng() % 3 == 0 ? "boolean" : "group"},
                           {"x", 0},
                           {"y", 0},
                           {"width", 1},
                           {"height", 1}};
            // The number runs from 0 to n, one past the last node. With n = 3, "n3" names no node,
            // so missing parents are covered as well as a node that is its own parent.
            if (rng() % 4) r["parentId"] = "n" + std::to_string(rng() % (n + 1)); // loops too
            if (rng() % 4 == 0) r["visible"] = false;
            page.nodes.push_back(doc::Node::make(r));
        }
        // Fresh records each round, so the flags are computed from scratch and not patched from
        // the previous graph.
        RenderRecords records;
        auto d = records.prepare(page);
        for (int i = 0; i < n; ++i) {
            const doc::Node& node = *page.nodes[size_t(i)];
            const doc::Json* v = node.get("visible");
            // A missing or non-boolean `visible` counts as shown. The query answers for the groups
            // above, so the node's own flag is added before comparing.
            bool own = v && v->is_boolean() && !v->get<bool>();
            ASSERT_EQ(bool(d->structure->hidden[size_t(i)]), own || doc::isHiddenByGroup(page, node))
                << "round " << round << " node " << i;
            ASSERT_EQ(bool(d->structure->inBoolean[size_t(i)]), doc::isInsideBooleanGroup(page, node))
                << "round " << round << " node " << i;
        }
    }
}

TEST(RenderRecords, FramesFromKeptRecordsEqualFramesFromScratch) {
    doc::PageDocument page = manyRects(40);
    page.nodes[5] = page.nodes[5]->with({{"cornerRadius", 3}, {"stroke", "#000000"},
                                         {"strokeWidth", 1}, {"opacity", 0.5}});
    RenderRecords records;
    // Paints one frame, with or without records. `records` is captured by reference, so kept
    // paints build on the ones before, and the edited page reuses all records but node 20's.
    auto paint = [&](const doc::PageDocument& p, bool kept) {
        RenderOptions o;
        o.doc = &p;
        o.stageWidth = 100;
        o.stageHeight = 70;
        if (kept) o.records = records.prepare(p);
        // QImage does not clear its memory, so the comparisons rely on paintScene writing every
        // pixel.
        QImage img(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
        paintScene(img, o);
        return img;
    };
    EXPECT_EQ(paint(page, true), paint(page, false));
    doc::PageDocument edited = withNode(page, 20, {{"x", 3}, {"y", 4}, {"fill", "#123456"}});
    EXPECT_EQ(paint(edited, true), paint(edited, false));
    // Guards against an empty success: if the edit to node 20 never reached the image, the two
    // equalities above would still hold.
    EXPECT_NE(paint(edited, true), paint(page, false));
}

} // namespace
