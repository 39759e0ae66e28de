/*
 * Runs whole paint strokes against a fake host and checks the pixels, the document and the history
 * they leave. A stroke begins, takes points, and then either finishes as one history entry or is
 * cancelled without a trace. Most tests use a helper for that sequence; those that need to look
 * between the steps, or to set the pressure themselves, drive the stroke directly. The cases cover
 * which layer is painted, how a new layer is sized, how opacity and pressure act, and what undo,
 * cancel and the eraser leave behind.
 */
#include "brush_test_support.h"

#include "canvas/brush/paint_writes.h"
#include "canvas/render/asset_images.h"
#include "canvas/tools/brush_tool.h"
#include "document/file/image_store.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <limits>

namespace zuv::canvas::testing {
namespace {

using brush::PaintStroke;
using brush::StrokeSettings;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();


// The alpha a layer shows at page point (x, y), for a layer at one pixel per unit.
int layerAlpha(FakeToolHost& host, const std::string& id, double x, double y) {
    // The node is used unchecked, so the id must name one in the host's current document.
    const doc::Node* n = host.node(id);
    QImage img = host.pixelsOf(id);
    // Floor rather than a plain cast: a point half a unit left of the layer must become -1 and
    // count as outside, where a cast would round it to pixel 0.
    int px = int(std::floor(x - n->x())), py = int(std::floor(y - n->y()));
    // Outside the bitmap nothing is shown, so the answer is 0. This lets tests probe past the edge
    // of a layer that only just covers its dabs; a null image has zero size and ends here as well.
    if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) return 0;
    return alphaAt(img, px, py);
}

// The click is at a half coordinate so that the dab's centre falls on a pixel centre and the
// distances below are whole pixels.
TEST(PaintStroke, AClickOnAPageWithoutLayersMakesAPaintLayerWithTheDabProfile) {
    FakeToolHost host(brushPage());
    ASSERT_TRUE(stroke(host, settingsOf(40), {{200.5, 150.5}}));
    const doc::Node* layer = lastNode(host);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->kind(), doc::NodeKind::Image);
    EXPECT_TRUE(layer->flag("paint"));
    EXPECT_EQ(layer->string("name"), "Paint");
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(layer->string("imageId").rfind("paint-", 0), 0u);
    // It covers the dab (radius 20 around the point), not the page.
    EXPECT_NEAR(layer->x(), 180, 1.01);
    // The dab spans 130.5 to 170.5, which rounds outwards to 130 and 171: 41 pixels. The tolerance
    // allows one pixel more or less.
    EXPECT_NEAR(layer->y(), 130, 1.01);
    EXPECT_NEAR(layer->width(), 41, 1.01);
    EXPECT_NEAR(layer->height(), 41, 1.01);
    ASSERT_EQ(host.history.size(), 1u);
    EXPECT_EQ(host.history[0].name, "editor.paint.change");
    std::string id = layer->id();
    EXPECT_EQ(layerAlpha(host, id, 200.5, 150.5), 255);      // centre
    EXPECT_EQ(layerAlpha(host, id, 212.5, 150.5), 255);      // core edge, 0.6 r
    EXPECT_NEAR(layerAlpha(host, id, 216.5, 150.5), 128, 2); // t = 0.8
    EXPECT_NEAR(layerAlpha(host, id, 200.5, 169.5),          // t = 0.95
                255 * brush::dabProfile(0.95, 0.6), 2);
    // 21 units below the centre, beyond the radius of 20. This may lie outside the layer's bitmap,
    // which layerAlpha also reports as 0.
    EXPECT_EQ(layerAlpha(host, id, 200.5, 171.5), 0); // past the rim
    // The colour is the foreground's, premultiplied.
    QRgb centre = host.pixelsOf(id).pixel(int(200.5 - layer->x()), int(150.5 - layer->y()));
    // At alpha 255 premultiplied and plain colour values are equal, so the brush colour can be
    // compared directly.
    EXPECT_EQ(qRed(centre), 0x33);
    EXPECT_EQ(qBlue(centre), 0xcc);
}

// The three probes are about 100 units from either end, well beyond the radius of 16, so the ramps
// at the ends do not reach them. Falling short of the opacity here would mean the overlapping dabs
// were too weak for their spacing.
TEST(PaintStroke, AStraightStrokeHasItsOpacityAsPlateau) {
    for (double opacity : {0.5, 0.25, 1.0}) {
        FakeToolHost host(brushPage());
        ASSERT_TRUE(stroke(host, settingsOf(32, 0.6, opacity), line({50, 150.5}, {350, 150.5})));
        std::string id = lastNode(host)->id();
        for (double x : {150.5, 200.5, 250.5})
            EXPECT_NEAR(layerAlpha(host, id, x, 150.5), 255 * opacity, 3) << opacity << " " << x;
    }
}

// All the points belong to one stroke, so its dabs cross the same pixels many times. Coverage must
// stop at the stroke's opacity however often that happens.
TEST(PaintStroke, OpacityCapsTheBuildUpOfASelfOverlappingStroke) {
    FakeToolHost host(brushPage());
    std::vector<doc::Point> points;
    for (int pass = 0; pass < 4; ++pass) {
        auto there = line({60, 150}, {340, 150}, 5), back = line({340, 152}, {60, 148}, 5);
        points.insert(points.end(), there.begin(), there.end());
        points.insert(points.end(), back.begin(), back.end());
    }
    // Steps of 0.4 radians make nearly four turns around (200, 150).
    for (int i = 0; i < 60; ++i) // and loops over the same place
        points.push_back({200 + 30 * std::cos(i * 0.4), 150 + 30 * std::sin(i * 0.4)});
    ASSERT_TRUE(stroke(host, settingsOf(24, 0.6, 0.5), points));
    std::string id = lastNode(host)->id();
    QImage img = host.pixelsOf(id);
    // The highest alpha anywhere in the layer, so a single pixel above the cap fails the test.
    int top = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            top = std::max(top, alphaAt(img, x, y));
    EXPECT_LE(top, 128); // 0.5 x 255, rounded
    EXPECT_GE(top, 126); // and it gets there
    EXPECT_NEAR(layerAlpha(host, id, 200.5, 150.5), 127.5, 2);
}

// The cap limits what the stroke adds, not the alpha of the layer below it. Half coverage over
// opaque black stays opaque, and blue becomes 0.5 x 0xcc + 0.5 x 0 = 102.
TEST(PaintStroke, TheCapKeepsWhatTheLayerHeldBefore) {
    FakeToolHost host(brushPage());
    std::string id = addPaintLayer(host, {0, 0, 400, 300}, 0xff000000u); // opaque black
    ASSERT_TRUE(stroke(host, settingsOf(24, 0.6, 0.5), line({100, 100}, {300, 100})));
    EXPECT_EQ(layerAlpha(host, id, 200, 100), 255); // not capped down to the opacity
    QRgb p = host.pixelsOf(id).pixel(200, 100);
    EXPECT_NEAR(qBlue(p), 0xcc / 2, 2); // half the brush colour over black
}

// The setup runs on a fresh host before the stroke, and its answer selects which group of checks
// applies.
struct TargetCase {
    const char* name;
    // Builds the page; answers the id that should be painted ("" new layer, "-" nothing).
    std::function<std::string(FakeToolHost&)> setup;
};

// A selected paint layer comes first, then the topmost one; with no paint layer at all a new one
// is made. When the chosen layer is locked or hidden the stroke is refused, and it does not fall
// through to another layer.
TEST(PaintStroke, TargetChoice) {
    std::vector<TargetCase> cases = {
        {"selected paint layer",
         [](FakeToolHost& h) {
             // Added first, so it lies under the other layer; only the selection can make it the
             // target.
             std::string low = addPaintLayer(h, {0, 0, 400, 300});
             addPaintLayer(h, {0, 0, 400, 300});
             h.select({low});
             return low;
         }},
        {"topmost paint layer",
         [](FakeToolHost& h) {
             addPaintLayer(h, {0, 0, 400, 300});
             return addPaintLayer(h, {0, 0, 400, 300});
         }},
        {"selection not a paint layer",
         [](FakeToolHost& h) {
             // The selected rectangle cannot be painted on, so the choice falls back to the paint
             // layer instead of making a new one.
             std::string layer = addPaintLayer(h, {0, 0, 400, 300});
             doc::PageDocument next = *h.document();
             next.nodes.push_back(
                 doc::createRectNode({{"x", 10}, {"y", 10}, {"width", 50}, {"height", 50}}));
             std::string rect = next.nodes.back()->id();
             h.show(std::make_shared<doc::PageDocument>(std::move(next)));
             h.select({rect});
             return layer;
         }},
        {"no paint layer",
         [](FakeToolHost& h) {
             // The page is not empty, but a rectangle does not count as a paint layer.
             doc::PageDocument next = *h.document();
             next.nodes.push_back(
                 doc::createRectNode({{"x", 10}, {"y", 10}, {"width", 50}, {"height", 50}}));
             h.show(std::make_shared<doc::PageDocument>(std::move(next)));
             return std::string();
         }},
        {"topmost locked",
         [](FakeToolHost& h) {
             // This unlocked layer underneath must not be painted in place of the locked one on
             // top.
             addPaintLayer(h, {0, 0, 400, 300});
             addPaintLayer(h, {0, 0, 400, 300}, 0, {{"locked", true}});
             return std::string("-");
         }},
        {"selected locked",
         [](FakeToolHost& h) {
             // The unlocked layer added next is on top, yet the locked selection still decides.
             std::string l = addPaintLayer(h, {0, 0, 400, 300}, 0, {{"locked", true}});
             addPaintLayer(h, {0, 0, 400, 300});
             h.select({l});
             return std::string("-");
         }},
        {"pixels locked",
         [](FakeToolHost& h) {
             addPaintLayer(h, {0, 0, 400, 300}, 0, {{"lockImagePixels", true}});
             return std::string("-");
         }},
        {"hidden",
         [](FakeToolHost& h) {
             addPaintLayer(h, {0, 0, 400, 300}, 0, {{"visible", false}});
             return std::string("-");
         }},
        {"in a locked group",
         [](FakeToolHost& h) {
             // The layer itself is not locked; the lock comes from its parent. The group is shown
             // first so that the parentId refers to a node already in the document.
             doc::PageDocument next = *h.document();
             doc::NodePtr g =
                 doc::createGroupNode({{"x", 0}, {"y", 0}, {"width", 400}, {"height", 300}});
             g = g->with({{"locked", true}});
             next.nodes.push_back(g);
             h.show(std::make_shared<doc::PageDocument>(std::move(next)));
             addPaintLayer(h, {0, 0, 400, 300}, 0, {{"parentId", g->id()}});
             return std::string("-");
         }},
    };
    for (const TargetCase& c : cases) {
        FakeToolHost host(brushPage());
        std::string expected = c.setup(host);
        // Holds the document from before the stroke, so nodes can be compared by pointer
        // afterwards.
        doc::DocumentPtr before = host.document();
        bool committed = stroke(host, settingsOf(20), line({100, 100}, {200, 120}));
        if (expected == "-") {
            // A refused stroke must leave the very same document object, no history entry and no
            // drawing still open.
            EXPECT_FALSE(committed) << c.name;
            EXPECT_EQ(host.document(), before) << c.name;
            EXPECT_TRUE(host.history.empty()) << c.name;
            EXPECT_FALSE(host.drawingActive()) << c.name;
            continue;
        }
        ASSERT_TRUE(committed) << c.name;
        // The setups add no history, so the one entry is the stroke's.
        ASSERT_EQ(host.history.size(), 1u) << c.name;
        // The new layer's id could not be known in advance, so it is checked by the node count and
        // the paint flag.
        if (expected.empty()) {
            EXPECT_EQ(host.document()->nodes.size(), before->nodes.size() + 1) << c.name;
            EXPECT_TRUE(lastNode(host)->flag("paint")) << c.name;
            continue;
        }
        EXPECT_EQ(host.document()->nodes.size(), before->nodes.size()) << c.name;
        // The painted layer points at new pixels; every other node is the same object.
        for (size_t i = 0; i < before->nodes.size(); ++i) {
            bool target = before->nodes[i]->id() == expected;
            EXPECT_EQ(host.document()->nodes[i] == before->nodes[i], !target) << c.name << " " << i;
        }
        // (150, 110) is the midpoint of the stroke from (100, 100) to (200, 120).
        EXPECT_GT(layerAlpha(host, expected, 150, 110), 0) << c.name;
    }
}

TEST(PaintStroke, ANewLayerIsClippedToThePageAndGrowsToLaterDabs) {
    FakeToolHost host(brushPage(400, 300));
    // From off the page's left edge, across, and out past its right edge.
    ASSERT_TRUE(stroke(host, settingsOf(20), line({-30, 40}, {450, 200}, 9)));
    const doc::Node* layer = lastNode(host);
    ASSERT_TRUE(layer);
    // The stroke starts at x = -30, but the layer begins at the page edge.
    EXPECT_EQ(layer->x(), 0);
    // The first and last dabs that reach the page are centred a radius (10) outside it.
    EXPECT_NEAR(layer->y(), 40 + 160 * (20.0 / 480) - 10, 1.5);
    EXPECT_EQ(layer->x() + layer->width(), 400);
    // At 440/480 of the way the centre is at x = 410, y = 186.7, so the lower edge lies near
    // 196.7.
    EXPECT_NEAR(layer->y() + layer->height(), 40 + 160 * (440.0 / 480) + 10, 1.5);
    QImage img = host.pixelsOf(layer->id());
    // The bitmap must have grown with the box, still at one pixel per unit.
    EXPECT_EQ(img.width(), int(layer->width()));
    EXPECT_EQ(img.height(), int(layer->height()));
    EXPECT_GT(layerAlpha(host, layer->id(), 200, 40 + 160 * (230.0 / 480)), 0);
    EXPECT_EQ(host.history.size(), 1u);
}

// The nearest point is 100 units left of the page and 200 above it, far beyond the radius of 10,
// so not even an empty layer may be left.
TEST(PaintStroke, AStrokeEntirelyOffThePageDoesNothing) {
    FakeToolHost host(brushPage(400, 300));
    EXPECT_FALSE(stroke(host, settingsOf(20), line({-300, -300}, {-100, -200})));
    EXPECT_TRUE(host.document()->nodes.empty());
    EXPECT_TRUE(host.history.empty());
    EXPECT_FALSE(host.drawingActive());
}

TEST(PaintStroke, OnlyTheDabsRectanglesAreRepainted) {
    FakeToolHost host(brushPage(4000, 4000));
    std::string id = addPaintLayer(host, {0, 0, 4000, 4000});
    PaintStroke st;
    ASSERT_TRUE(st.begin(host, std::nullopt, settingsOf(64)));
    // Counted after begin, so a preview made while starting the stroke is not held against the
    // painting.
    int previews = host.previews;
    for (doc::Point p : line({1000, 1000}, {1400, 1100}, 8)) {
        // Only repaints caused by this one move are measured. The limit is the diameter, two 8
        // unit steps and a margin of 8: 88 units on a page of 4000.
        size_t before = host.repaints.size();
        st.to(host, p, 0.5);
        for (size_t i = before; i < host.repaints.size(); ++i) {
            ASSERT_LE(host.repaints[i].width, 64 + 2 * 8 + 8);
            ASSERT_LE(host.repaints[i].height, 64 + 2 * 8 + 8);
        }
    }
    EXPECT_EQ(host.previews, previews); // the document did not change while painting
    // Shows that the size checks in the loop really ran.
    EXPECT_GT(host.repaints.size(), 40u);
    ASSERT_TRUE(st.finish(host));
    EXPECT_NE(host.node(id)->string("imageId"), "");
}

TEST(PaintStroke, UndoShowsThePixelsFromBeforeTheStroke) {
    FakeToolHost host(brushPage());
    std::string id = addPaintLayer(host, {0, 0, 400, 300}, 0x80102030u);
    // copy() takes the pixels into their own buffer, so later painting cannot change the
    // reference.
    QImage before = host.pixelsOf(id).copy();
    std::string oldImage = host.node(id)->string("imageId");
    ASSERT_TRUE(stroke(host, settingsOf(30), line({50, 50}, {350, 250})));
    // A finished stroke gives the layer a new image id. The old pixels stay available under the
    // old id, and undo relies on that to bring them back.
    EXPECT_NE(host.node(id)->string("imageId"), oldImage);
    EXPECT_NE(host.pixelsOf(id), before);
    ASSERT_TRUE(host.undo());
    EXPECT_EQ(host.node(id)->string("imageId"), oldImage);
    EXPECT_EQ(host.pixelsOf(id), before);
}

TEST(PaintStroke, CancelLeavesTheLayerAsItWas) {
    FakeToolHost host(brushPage());
    std::string id = addPaintLayer(host, {0, 0, 400, 300});
    QImage before = host.pixelsOf(id).copy();
    // Compared by pointer after the cancel: the document must be the same object, not an equal
    // copy.
    doc::DocumentPtr doc = host.document();
    PaintStroke st;
    ASSERT_TRUE(st.begin(host, std::nullopt, settingsOf(30)));
    for (doc::Point p : line({50, 50}, {350, 250}))
        st.to(host, p, 0.5);
    // Makes sure the stroke had visibly painted; otherwise the checks after the cancel would prove
    // nothing.
    EXPECT_NE(host.pixelsOf(id), before); // the live pixels show
    st.cancel(host);
    EXPECT_EQ(host.document(), doc);
    EXPECT_EQ(host.pixelsOf(id), before);
    EXPECT_TRUE(host.history.empty());
}

// A pen's pressure scales the dab's diameter. NaN counts as 0.5, so width 40 gives 20, and the dab
// from 190.5 to 210.5 covers 21 pixels.
TEST(PaintStroke, NaNPressureFromAPenPaintsAtHalfTheWidth) {
    FakeToolHost host(brushPage());
    tools::ToolSettings t;
    t.brushWidth = 40;
    StrokeSettings pen = brush::strokeSettings(t, false, true);
    PaintStroke st;
    ASSERT_TRUE(st.begin(host, std::nullopt, pen));
    st.to(host, {200.5, 150.5}, kNaN);
    ASSERT_TRUE(st.finish(host));
    const doc::Node* layer = lastNode(host);
    EXPECT_NEAR(layer->width(), 21, 1.01); // diameter 40 x 0.5
    EXPECT_EQ(brush::dabDiameter(pen, kNaN), 20);
    // Zero pressure would otherwise give a dab of no size.
    EXPECT_EQ(brush::dabDiameter(pen, 0), 1);               // at least one pixel
    EXPECT_EQ(brush::dabDiameter(settingsOf(40), 0.1), 40); // a mouse: pressure leaves size
}

TEST(PaintStroke, PressureSetsTheOpacityWhenAsked) {
    FakeToolHost host(brushPage());
    tools::ToolSettings t;
    t.brushWidth = 30;
    t.pressureOpacity = true;
    PaintStroke st;
    ASSERT_TRUE(st.begin(host, std::nullopt, brush::strokeSettings(t, false, false)));
    for (doc::Point p : line({50, 150.5}, {350, 150.5}))
        st.to(host, p, 0.4);
    ASSERT_TRUE(st.finish(host));
    EXPECT_NEAR(layerAlpha(host, lastNode(host)->id(), 200.5, 150.5), 0.4 * 255, 3);
}

TEST(PaintStroke, TheEraserTakesAlphaOutOfTheImageUnderThePointer) {
    FakeToolHost host(brushPage());
    std::string id = addPaintLayer(host, {0, 0, 400, 300}, 0xff3366ccu);
    tools::ToolSettings t;
    t.brushWidth = 30;
    PaintStroke st;
    ASSERT_TRUE(st.begin(host, std::nullopt, brush::strokeSettings(t, true, false)));
    for (doc::Point p : line({50, 150.5}, {350, 150.5}))
        st.to(host, p, 0.5);
    ASSERT_TRUE(st.finish(host));
    EXPECT_EQ(layerAlpha(host, id, 200.5, 150.5), 0);
    // Some 130 units from the erased line, so the layer must still be opaque here.
    EXPECT_EQ(layerAlpha(host, id, 200.5, 20), 255);
    EXPECT_EQ(host.history.size(), 1u);
    // Over empty canvas the eraser does nothing.
    FakeToolHost empty(brushPage());
    PaintStroke none;
    // Beginning succeeds even with nothing to erase. The first point finds no image under it and
    // ends the stroke, so a true result from begin does not promise that anything will be painted.
    ASSERT_TRUE(none.begin(empty, std::nullopt, brush::strokeSettings(t, true, false)));
    none.to(empty, {100, 100}, 0.5);
    EXPECT_FALSE(none.active());
    EXPECT_FALSE(none.finish(empty));
    EXPECT_TRUE(empty.document()->nodes.empty());
    EXPECT_TRUE(empty.history.empty());
}

TEST(PaintStroke, ARotatedLayerIsPaintedInItsOwnPixels) {
    FakeToolHost host(brushPage());
    std::string id = addPaintLayer(host, {100, 100, 200, 100}, 0, {{"rotation", 90}});
    // Rotated a quarter turn about its centre (200, 150): the page point (200, 100) is 50 units
    // along the layer's x axis from the centre... and lies inside the turned box.
    ASSERT_TRUE(stroke(host, settingsOf(10), {{200, 100}}));
    const doc::Node* layer = host.node(id);
    // Gives coordinates in the layer's unrotated frame, measured from its corner. At one pixel per
    // unit they index the bitmap directly.
    doc::Point local = doc::pageToLocal(*layer, {200, 100});
    QImage img = host.pixelsOf(id);
    EXPECT_EQ(alphaAt(img, int(local.x), int(local.y)), 255);
    EXPECT_EQ(layer->width(), 200); // a turned layer does not grow
    EXPECT_EQ(layer->rotation(), 90);
}

TEST(PaintStroke, CreateEmptyPaintLayerIsPageSized) {
    FakeToolHost host(brushPage(640, 480));
    std::optional<std::string> id = brush::createEmptyPaintLayer(host);
    ASSERT_TRUE(id);
    const doc::Node* layer = host.node(*id);
    EXPECT_TRUE(layer->flag("paint"));
    EXPECT_EQ(layer->string("name"), "Layer");
    EXPECT_EQ(layer->box(), (doc::Rect{0, 0, 640, 480}));
    // The bitmap is allocated for the whole page at once, one pixel per unit.
    EXPECT_EQ(host.pixelsOf(*id).size(), QSize(640, 480));
    ASSERT_EQ(host.history.size(), 1u);
    EXPECT_EQ(host.history[0].name, "editor.layer.add");
    // The new layer becomes the selection, which is what directs the next stroke to it.
    EXPECT_EQ(host.selection().ids, std::vector<std::string>{*id});
    std::optional<std::string> named = brush::createEmptyPaintLayer(host, "Sketch");
    ASSERT_TRUE(named);
    EXPECT_EQ(host.node(*named)->string("name"), "Sketch");
    // The next stroke paints on the selected one, whole: no new layer.
    ASSERT_TRUE(stroke(host, settingsOf(20), line({10, 10}, {60, 60})));
    // The two nodes are the layers created above; the stroke added none.
    EXPECT_EQ(host.document()->nodes.size(), 2u);
    // The box stays page sized and is not trimmed to the dabs, unlike a layer that a stroke makes
    // for itself.
    EXPECT_EQ(host.node(*named)->box(), (doc::Rect{0, 0, 640, 480}));
    // Pending image writes are shared by the tests in a process, so they are drained here and not
    // left for a later test.
    brush::flushPaints();
}

} // namespace
} // namespace zuv::canvas::testing
