/*
 * Checks that shadows, image adjustments and image or gradient strokes come out as the right
 * colours, both as element records and as rendered pixels. Two routes are used: some tests push a
 * hand-made element into the scene of an empty page, others write a document node and let the
 * scene builder read it, so the reading is covered as well. Pixels are then sampled at points kept
 * clear of edges, with a small tolerance. Images reach the renderer through a map from key to
 * image that the test fills before drawing.
 */
#include "canvas/scene/adjusted_images.h"

#include "element_test_support.h"

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// A 100 x 100 stage showing one page of `background` with `e` on it.
RenderScene pageWith(const RenderElement& e, const std::string& background = "#ff0000") {
    // Static so that the page outlives the call, whatever the returned scene still refers to in
    // it. Each call overwrites it, so take one scene at a time and draw it before asking for the
    // next.
    static doc::PageDocument page;
    page = pageOf(doc::Json::array(), 100, 100, background);
    RenderScene scene = sceneOf(page);
    // Appended behind the page's own frame element, so it is drawn after the page and covers it.
    scene.elements.push_back(e);
    return scene;
}

// Carries no fill, stroke or shadow, so a test adds just the paint it looks at and the page shows
// through the rest.
RenderElement box(QRectF bounds) {
    RenderElement e;
    e.id = "e";
    e.kind = "node";
    e.shape = "rect";
    e.parentId = "frame-p";
    e.bounds = bounds;
    return e;
}

doc::Json rectNode(doc::Json extra) {
    doc::Json n = {{"id", "n"}, {"kind", "rect"}, {"x", 10},
                   {"y", 10},   {"width", 40},    {"height", 40}};
    // A key in `extra` replaces the default of the same name. Nested values such as `effects` are
    // replaced whole, not merged.
    for (auto& [k, v] : extra.items())
        n[k] = v;
    return n;
}

} // namespace

TEST(ElementPaints, ShadowRecordsCarryTheirBlendAndKnockOut) {
    // The document reader keeps these fields only in the importer's list form; the record
    // form is added past the reader here, as a node that kept them would arrive.
    auto page = pageOf(doc::Json::array({[] {
        doc::Json n = rectNode({{"effects",
                                 {{{"type", "drop-shadow"},
                                   {"enabled", false},
                                   {"color", "#000000"},
                                   {"blendMode", "multiply"}},
                                  {{"type", "drop-shadow"},
                                   {"color", "#000000"},
                                   {"opacity", 0.5},
                                   {"blendMode", "screen"},
                                   {"showBehindTransparent", "no"}},
                                  {{"type", "drop-shadow"},
                                   {"color", "#000000"},
                                   {"opacity", 0},
                                   {"blendMode", "multiply"}}}}});
        // Renamed from the shared "n" so that both nodes can be looked up by id in the same scene.
        n["id"] = "list";
        return n;
    }()}));
    page.nodes.push_back(doc::Node::make(
        rectNode({{"effects",
                   {{"shadow",
                     {{"enabled", true},
                      {"x", 3},
                      {"y", 4},
                      {"blur", 0},
                      {"color", "#000000"},
                      {"opacity", 100},
                      {"blendMode", "linear-dodge"},
                      {"showBehindTransparent", false}}},
                    {"glow", {{"enabled", true}, {"color", "#ffd166"}, {"opacity", 100}}},
                    {"innerShadow", {{"enabled", true}, {"color", "#000000"}}}}}})));
    // Checked before the scene is built, so a node that could not be made stops the test here.
    ASSERT_TRUE(page.nodes.back());
    const RenderScene scene = buildRenderScene({{&page, "p", "", {}}});
    const RenderElement* rec = elementById(scene, "n");
    ASSERT_TRUE(rec);
    // One shadow per effect, in the order drop shadow, glow, inner shadow; the indexes below rely
    // on it.
    ASSERT_EQ(rec->shadows.size(), 3u);
    EXPECT_EQ(rec->shadows[0].offsetY, 4);
    // The document's "linear-dodge" becomes "plus-lighter", the additive blend, while "screen"
    // below keeps its name.
    EXPECT_EQ(rec->shadows[0].blendMode, "plus-lighter");
    EXPECT_FALSE(rec->shadows[0].showBehindTransparent);
    // The glow names neither a blend nor a knock-out, so these two lines pin the defaults:
    // "pass-through", and visible behind transparent parts.
    EXPECT_EQ(rec->shadows[1].blendMode, "pass-through"); // the glow
    EXPECT_TRUE(rec->shadows[1].showBehindTransparent);
    EXPECT_TRUE(rec->shadows[2].inset);
    // List form: the disabled and the clear shadows are dropped; a non-boolean flag keeps
    // the default.
    const RenderElement* list = elementById(scene, "list");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->shadows.size(), 1u);
    EXPECT_EQ(list->shadows[0].blendMode, "screen");
    EXPECT_TRUE(list->shadows[0].showBehindTransparent);
    // The colour is packed with alpha in its top byte. The list form counts opacity from 0 to 1,
    // so 0.5 x 255 = 127.5 rounds to 128; the record form above writes 100 for full.
    EXPECT_EQ(list->shadows[0].colour >> 24, 128u);
}

TEST(ElementPaints, OuterShadowBlendsAndShowsBehindTransparentPartsOnlyWhenAsked) {
    // An unfilled 40 x 40 box at (30, 30) whose sharp green shadow lies 15 units right,
    // over a red page. (50, 50) is under the box and the shadow; (80, 50) under the shadow.
    struct Case {
        const char* name;
        bool behind;
        std::string blend;
        QPoint at;
        QColor expected;
    };
    const QColor red(255, 0, 0), green(0, 255, 0);
    // The box spans x 30 to 70 and its shadow 45 to 85. Green over red multiplies to black, since
    // each channel has a zero on one side. Screen and plus-lighter both give yellow here, because
    // no channel is lit in both colours; this pair cannot tell the two apart.
    const Case cases[] = {
        {"shows behind", true, "pass-through", {50, 50}, green},
        {"knocked out under the box", false, "pass-through", {50, 50}, red},
        {"knock-out keeps the rest", false, "pass-through", {80, 50}, green},
        {"multiply", true, "multiply", {80, 50}, QColor(0, 0, 0)},
        {"screen", true, "screen", {80, 50}, QColor(255, 255, 0)},
        {"plus-lighter", true, "plus-lighter", {80, 50}, QColor(255, 255, 0)},
        {"outside the shadow", true, "multiply", {20, 50}, red},
    };
    for (const Case& c : cases) {
        RenderElement e = box(QRectF(30, 30, 40, 40));
        ElementShadow s;
        s.offsetX = 15;
        s.colour = 0xff00ff00;
        s.blendMode = c.blend;
        s.showBehindTransparent = c.behind;
        e.shadows.push_back(s);
        const QImage img = frameOf(pageWith(e));
        EXPECT_TRUE(sameColour(img.pixelColor(c.at), c.expected, 3))
            << c.name << ": " << img.pixelColor(c.at).name().toStdString();
    }
}

TEST(ElementPaints, ImageAdjustmentsRunOverImageFillsAndImageNodes) {
    // The left half is 100 and the right half 200, so inverting gives 155 and 55. Two different
    // greys also show a picture that is mirrored or shifted.
    const QImage grey = twoColourImage(8, 8, 4, QColor(100, 100, 100), QColor(200, 200, 200));
    KeyedImages images;
    images.byKey["img"] = grey;
    const doc::Json invert = {{"invert", {{"enabled", true}}}};
    struct Case {
        const char* name;
        doc::Json adjustments;
        QColor left, right;
    };
    const Case cases[] = {
        {"none", nullptr, QColor(100, 100, 100), QColor(200, 200, 200)},
        {"inactive entry",
         {{"invert", {{"enabled", false}}}},
         QColor(100, 100, 100),
         QColor(200, 200, 200)},
        {"invert", invert, QColor(155, 155, 155), QColor(55, 55, 55)},
        {"not a record", "invert", QColor(100, 100, 100), QColor(200, 200, 200)},
    };
    for (const Case& c : cases) {
        // An image fill stretched over the box, and the same through the scene builder.
        RenderElement fill = box(QRectF(20, 20, 40, 40));
        // Stretched from 8 to 40 units, the halves meet at x = 40. The samples at 25 and 55 stay
        // well away from that seam, where scaling may mix the greys.
        fill.fills.push_back({"url(img)", 1, "img", "fill", "center", c.adjustments});
        const QImage a = frameOf(pageWith(fill), 100, 100, &images);
        EXPECT_TRUE(sameColour(a.pixelColor(25, 40), c.left, 3)) << c.name;
        EXPECT_TRUE(sameColour(a.pixelColor(55, 40), c.right, 3)) << c.name;

        // For the "none" case the node holds an explicit null under `adjustments`, not a missing
        // key, and must still draw the plain image.
        auto page = pageOf(doc::Json::array({{{"id", "i"},
                                              {"kind", "image"},
                                              {"x", 20},
                                              {"y", 20},
                                              {"width", 40},
                                              {"height", 40},
                                              {"imageId", "img"},
                                              {"adjustments", c.adjustments}}}),
                           100, 100);
        const RenderScene built = sceneOf(page);
        ASSERT_TRUE(elementById(built, "i"));
        const QImage b = frameOf(built, 100, 100, &images);
        EXPECT_TRUE(sameColour(b.pixelColor(25, 40), c.left, 3)) << c.name << " (node)";
        EXPECT_TRUE(sameColour(b.pixelColor(55, 40), c.right, 3)) << c.name << " (node)";
    }
}

TEST(ElementPaints, AdjustedImagesAreKeptBetweenCalls) {
    AdjustedImages cache;
    QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(10, 20, 30));
    const doc::Json invert = {{"invert", {{"enabled", true}}}};
    // Each channel is subtracted from 255: (10, 20, 30) becomes (245, 235, 225).
    const QImage once = cache.get(img, invert, 1);
    EXPECT_EQ(once.pixelColor(0, 0), QColor(245, 235, 225));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(10, 20, 30)); // the source is left alone
    // Equal cache keys mean the same pixel data, so this proves the stored result came back;
    // comparing colours would also pass if it had been computed again.
    EXPECT_EQ(cache.get(img, invert, 1).cacheKey(), once.cacheKey());
    EXPECT_EQ(cache.size(), 1u);
    // Without adjustments the source itself is returned, not a copy, and a null image stays null.
    EXPECT_EQ(cache.get(img, nullptr, 1).cacheKey(), img.cacheKey());
    EXPECT_TRUE(cache.get(QImage(), invert, 1).isNull());
}

TEST(ElementPaints, ImageAndGradientStrokes) {
    KeyedImages images;
    // The key is the whole text inside `url(...)`. The "missing image" case names a key that is
    // not in this map.
    images.byKey["data:image/png;base64,AAAA"] =
        twoColourImage(10, 10, 5, QColor(0, 0, 255), QColor(0, 255, 0));
    struct Case {
        const char* name;
        std::string paint;
        double opacity;
        QColor left, right; // on the left and right sides of the stroke
    };
    // At half opacity the stroke mixes with the white fill below it, so blue becomes (127, 127,
    // 255). The gradient runs over the 80-unit box: pixel 12 has its centre 2.5 units in, 2.5 / 80
    // x 255 = 8, and pixel 87 gives 77.5 / 80 x 255 = 247.
    const Case cases[] = {
        {"image", "url(data:image/png;base64,AAAA)", 1, QColor(0, 0, 255), QColor(0, 255, 0)},
        {"image at half opacity", "url(data:image/png;base64,AAAA)", 0.5, QColor(127, 127, 255),
         QColor(127, 255, 127)},
        {"missing image", "url(data:image/png;base64,BBBB)", 1, Qt::white, Qt::white},
        {"gradient", "linear-gradient(90deg, #000000 0%, #ffffff 100%)", 1, QColor(8, 8, 8),
         QColor(247, 247, 247)},
    };
    for (const Case& c : cases) {
        // Through the scene builder, so that the paint is classified as it is read.
        auto page = pageOf(doc::Json::array({{{"id", "s"},
                                              {"kind", "rect"},
                                              {"x", 10},
                                              {"y", 10},
                                              {"width", 80},
                                              {"height", 80},
                                              {"fill", "#ffffff"},
                                              {"stroke", c.paint},
                                              {"strokeOpacity", c.opacity},
                                              {"strokeWidth", 8},
                                              {"strokePosition", "inside"}}}),
                           100, 100);
        const RenderScene scene = sceneOf(page);
        const RenderElement* e = elementById(scene, "s");
        ASSERT_TRUE(e);
        // Holds for the missing image too: the stroke record exists, and it is only the drawing
        // that leaves the white fill showing.
        ASSERT_EQ(e->strokes.size(), 1u) << c.name;
        // The inside stroke covers x 10 to 18 and 82 to 90, so pixels 12 and 87 lie in it and (50,
        // 50) in the untouched middle.
        const QImage img = frameOf(scene, 100, 100, &images);
        EXPECT_TRUE(sameColour(img.pixelColor(12, 50), c.left, 3))
            << c.name << ": " << img.pixelColor(12, 50).name().toStdString();
        EXPECT_TRUE(sameColour(img.pixelColor(87, 50), c.right, 3))
            << c.name << ": " << img.pixelColor(87, 50).name().toStdString();
        EXPECT_TRUE(sameColour(img.pixelColor(50, 50), Qt::white)) << c.name;
    }
}
