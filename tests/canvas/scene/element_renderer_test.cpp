/*
 * Checks the path from page documents to pixels in its two halves. The scene tests build element
 * lists and compare records: order, parents, positions, visibility, and which documents count as
 * media or motion. The renderer tests then draw such lists with the software back end and read
 * single pixels, using flat colours so that most can be compared exactly. A renderer has to be
 * initialised before it is resized or asked to render, and the lifecycle test pins what happens
 * outside that order.
 */
#include "canvas/scene/element_renderer.h"
#include "canvas/scene/render_scene.h"

#include "../scene_test_support.h"
#include "../text/gui_app.h"

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::canvas;
using canvas::testing::pageOf;

namespace {

struct Drawn {
    QImage image;
    std::string error;
};

// Starts a new renderer for each call, so no state passes from one drawing to the next. The render
// error is returned, not checked here, because the caller decides whether it ends the test.
Drawn draw(const RenderScene& scene, RenderViewport v, bool gl = false) {
    canvas::testing::ensureGuiApp();
    SkiaRenderer r;
    auto started = r.initialize({gl, nullptr});
    // EXPECT and not ASSERT, since an ASSERT can only be used in a function that returns nothing.
    EXPECT_TRUE(started.error.empty());
    r.resize(v.width, v.height, v.dpr);
    std::string error = r.render(scene, v);
    return {r.frame(), error};
}

QColor at(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}

} // namespace

TEST(RenderScene, PageFrameFirstThenNodesWithTheirRecords) {
    auto page = pageOf({{{"id", "f"},
                         {"kind", "group"},
                         {"isFrame", true},
                         {"x", 10},
                         {"y", 10},
                         {"width", 50},
                         {"height", 40},
                         {"name", "Card"},
                         {"fill", "#00ff00"}},
                        {{"id", "r"},
                         {"kind", "rect"},
                         {"parentId", "f"},
                         {"x", 20},
                         {"y", 20},
                         {"width", 10},
                         {"height", 10},
                         {"fill", "#ff0000"},
                         {"opacity", 0.5},
                         {"rotation", 30},
                         {"stroke", "#0000ff"},
                         {"strokeWidth", 2},
                         {"strokePosition", "outside"},
                         {"effects",
                          {{"shadow",
                            {{"enabled", true},
                             {"x", 3},
                             {"y", 4},
                             {"blur", 6},
                             {"color", "#000000"},
                             {"opacity", 50}}}}}},
                        {{"id", "t"},
                         {"kind", "text"},
                         {"x", 0},
                         {"y", 60},
                         {"width", 100},
                         {"height", 20},
                         {"text", "Hi"},
                         {"fontSize", 12},
                         {"maxLines", 1}}},
                       200, 100, "#fafafa");
    page.header["title"] = "Home";
    // The page is placed 1000 units to the right, so a position that missed the offset would show
    // in the bounds below. The 7 is the revision, which the scene hands back unchanged.
    RenderScene scene = buildRenderScene({{&page, "p1", "Home", QPointF(1000, 0)}}, 7);
    // One element for the page itself and one for each of the three nodes, in document order.
    ASSERT_EQ(scene.elements.size(), 4u);
    EXPECT_EQ(scene.revision, 7u);
    const RenderElement& frame = scene.elements[0];
    EXPECT_EQ(frame.id, "frame-p1");
    EXPECT_EQ(frame.kind, "frame");
    EXPECT_EQ(frame.title, "Home");
    EXPECT_EQ(frame.bounds, QRectF(1000, 0, 200, 100));
    ASSERT_EQ(frame.fills.size(), 1u);
    EXPECT_EQ(frame.fills[0].color, "#fafafa");
    const RenderElement& f = scene.elements[1];
    // A group marked `isFrame` becomes a "frame" and clips its content, although the node never
    // sets `clipContent`.
    EXPECT_EQ(f.kind, "frame");
    EXPECT_EQ(f.parentId, "frame-p1");
    EXPECT_TRUE(f.clipContent);
    EXPECT_EQ(f.title, "Card");
    const RenderElement& r = scene.elements[2];
    EXPECT_EQ(r.parentId, "f");
    EXPECT_EQ(r.shape, "rect");
    // Node positions count from the page, not from the parent: x is 1000 + 20, and the parent's
    // own 10 is not added.
    EXPECT_EQ(r.bounds, QRectF(1020, 20, 10, 10));
    EXPECT_DOUBLE_EQ(r.opacity, 0.5);
    EXPECT_DOUBLE_EQ(r.rotation, 30);
    ASSERT_EQ(r.strokes.size(), 1u);
    EXPECT_EQ(r.strokes[0].width, 2);
    ASSERT_EQ(r.shadows.size(), 1u);
    EXPECT_EQ(r.shadows[0].offsetY, 4);
    // The outside stroke adds its full width of 2; the shadow adds its y offset of 4 and twice its
    // blur of 6. That makes 18 units beyond the bounds.
    EXPECT_EQ(visualOverflow(r), 2 + (4 + 2 * 6));
    EXPECT_EQ(scene.elements[3].shape, "text");
    EXPECT_EQ(scene.elements[3].maxLines, 1);

    // A canvas root has no frame and its top-level nodes no parent.
    auto root =
        pageOf({{{"id", "a"}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}});
    root.header["isCanvasRoot"] = true;
    RenderScene rs = buildRenderScene({{&root, "c", "", {}}});
    ASSERT_EQ(rs.elements.size(), 1u);
    EXPECT_EQ(rs.elements[0].parentId, "");
    // An empty page key falls back to "page" in the frame's id.
    EXPECT_EQ(buildRenderScene({{&page, "", "", {}}}).elements[0].id, "frame-page");
    // The title comes from the argument, not from the page: the header still says "Home", yet an
    // empty argument gives "Canvas".
    EXPECT_EQ(buildRenderScene({{&page, "x", "", {}}}).elements[0].title, "Canvas");

    // Hidden by its own field, or through a hidden group above it.
    auto hidden =
        pageOf({{{"id", "g"},
                 {"kind", "group"},
                 {"x", 0},
                 {"y", 0},
                 {"width", 10},
                 {"height", 10},
                 {"visible", false}},
                {{"id", "in"},
                 {"kind", "rect"},
                 {"parentId", "g"},
                 {"x", 0},
                 {"y", 0},
                 {"width", 5},
                 {"height", 5}},
                {{"id", "off"},
                 {"kind", "rect"},
                 {"x", 0},
                 {"y", 0},
                 {"width", 5},
                 {"height", 5},
                 {"visible", false}},
                {{"id", "on"}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 5}, {"height", 5}}});
    RenderScene hs = buildRenderScene({{&hidden, "h", "", {}}});
    // Hidden nodes stay in the list and are only flagged, so the count is the page frame plus all
    // four nodes.
    ASSERT_EQ(hs.elements.size(), 5u);
    EXPECT_FALSE(hs.elements[1].visible);
    // This child has no `visible` field of its own; it is hidden through its parent group.
    EXPECT_FALSE(hs.elements[2].visible);
    EXPECT_FALSE(hs.elements[3].visible);
    EXPECT_TRUE(hs.elements[4].visible);
}

TEST(RenderScene, MediaAndMotionDocumentsStayOnTheScenePainter) {
    // Free of every feature the cases test, so each case shows the effect of the one thing it
    // adds.
    const doc::Json plain = {{"id", "n"},   {"kind", "rect"}, {"x", 0},           {"y", 0},
                             {"width", 10}, {"height", 10},   {"fill", "#123456"}};
    struct Case {
        const char* name;
        doc::Json extra;
        bool media;
    };
    // Blending alone does not decide it: "multiply" passes while "dissolve" gives a reason.
    // Opacity below 1 is enough by itself.
    const Case cases[] = {
        {"plain rectangle", doc::Json::object(), false},
        {"custom blend", {{"blendMode", "dissolve"}}, true},
        {"native blend", {{"blendMode", "multiply"}}, false},
        {"opacity", {{"opacity", 0.5}}, true},
        {"dashed stroke", {{"stroke", "#000"}, {"strokeWidth", 1}, {"strokeDash", "dashed"}}, true},
        {"layer blur", {{"layerBlur", 4}}, true},
        {"fills list", {{"fills", {{{"fill", "#fff"}}}}}, true},
        {"gradient fill", {{"fill", "linear-gradient(90deg, #000 0%, #fff 100%)"}}, true},
        {"shadow effect",
         {{"effects", {{"shadow", {{"enabled", true}, {"blur", 4}, {"color", "#000"}}}}}},
         true},
        {"animation",
         {{"animations",
           {{{"property", "x"},
             {"keyframes", {{{"time", 0}, {"value", 0}}, {{"time", 1}, {"value", 9}}}}}}}},
         true},
    };
    for (const Case& c : cases) {
        doc::Json n = plain;
        for (auto& [k, v] : c.extra.items())
            n[k] = v;
        auto page = pageOf(doc::Json::array({n}));
        // Only the presence of a reason is checked, so its wording can change freely.
        EXPECT_EQ(mediaOrMotionReason(page).has_value(), c.media) << c.name;
    }
    // Neither node has a special paint; the frame with its child is what gives the reason.
    auto inFrame = pageOf({{{"id", "f"},
                            {"kind", "group"},
                            {"isFrame", true},
                            {"x", 0},
                            {"y", 0},
                            {"width", 20},
                            {"height", 20}},
                           {{"id", "n"},
                            {"kind", "rect"},
                            {"parentId", "f"},
                            {"x", 0},
                            {"y", 0},
                            {"width", 5},
                            {"height", 5}}});
    EXPECT_TRUE(mediaOrMotionReason(inFrame).has_value());
    // Two plain rectangles again, where the `clipTo` link makes the difference.
    auto clipped = pageOf({{{"id", "b"},
                            {"kind", "rect"},
                            {"x", 0},
                            {"y", 0},
                            {"width", 20},
                            {"height", 20},
                            {"fill", "#000"}},
                           {{"id", "n"},
                            {"kind", "rect"},
                            {"clipTo", "b"},
                            {"x", 0},
                            {"y", 0},
                            {"width", 5},
                            {"height", 5},
                            {"fill", "#fff"}}});
    EXPECT_TRUE(mediaOrMotionReason(clipped).has_value());
}

TEST(RenderScene, WorkspacePagesSideBySideWithAGap) {
    // Pages without a position of their own are laid out in a row with a gap of 80. The third has
    // one, keeps it and takes no room in the row.
    const auto at = layoutWorkspace({{QSizeF(100, 50), {}},
                                     {QSizeF(200, 80), {}},
                                     {QSizeF(10, 10), QPointF(-500, 40)},
                                     {QSizeF(30, 30), {}}});
    ASSERT_EQ(at.size(), 4u);
    EXPECT_EQ(at[0], QPointF(0, 0));
    // 100 wide plus the gap of 80 gives 180; the fourth page then starts at 180 + 200 + 80 = 460.
    EXPECT_EQ(at[1], QPointF(180, 0));
    EXPECT_EQ(at[2], QPointF(-500, 40));
    EXPECT_EQ(at[3], QPointF(460, 0));
    // With the flag set, pages stack downwards instead: 50 high plus 80 gives y = 130.
    EXPECT_EQ(layoutWorkspace({{QSizeF(100, 50), {}}, {QSizeF(1, 1), {}}}, true)[1],
              QPointF(0, 130));
}

TEST(ElementRenderer, LifecycleAndBackEnd) {
    canvas::testing::ensureGuiApp();
    SkiaRenderer r;
    // Calls made too early return an error text and do not throw or draw.
    EXPECT_EQ(r.render({}, {}), kRendererNotInitialized);
    EXPECT_EQ(r.resize(10, 10, 1), kRendererNotInitialized);
    auto started = r.initialize({false, nullptr});
    EXPECT_EQ(started.backEnd, "software");
    // A second start is refused while the renderer is running; `dispose` below has to come first.
    EXPECT_EQ(r.initialize({false, nullptr}).error, kRendererAlreadyInitialized);
    // Sizes of zero or less are accepted and raised to one pixel, so a collapsed window is not an
    // error.
    EXPECT_EQ(r.resize(0, -5, 2), "");
    EXPECT_EQ(r.render({}, {0, 0, 1, 0, 0, 2}), "");
    EXPECT_EQ(r.frame().size(), QSize(1, 1)); // at least 1 x 1
    r.dispose();
    EXPECT_FALSE(r.ready());
    // After disposal the renderer answers as if it had never been started.
    EXPECT_EQ(r.render({}, {}), kRendererNotInitialized);
    // Whatever the platform offers, a back end is chosen.
    SkiaRenderer any;
    // OpenGL is only asked for here. Where no context can be made the software back end takes
    // over, so either answer passes.
    const std::string backEnd = any.initialize({true, nullptr}).backEnd;
    EXPECT_TRUE(backEnd == "opengl" || backEnd == "software") << backEnd;
}

TEST(ElementRenderer, DrawsPagesFillsStrokesAndClips) {
    auto page = pageOf({{{"id", "f"},
                         {"kind", "group"},
                         {"isFrame", true},
                         {"x", 10},
                         {"y", 10},
                         {"width", 40},
                         {"height", 40},
                         {"fill", "#00ff00"}},
                        // Crosses the frame's right edge: clipped there.
                        {{"id", "c"},
                         {"kind", "rect"},
                         {"parentId", "f"},
                         {"x", 40},
                         {"y", 20},
                         {"width", 30},
                         {"height", 10},
                         {"fill", "#ff0000"}},
                        {{"id", "s"},
                         {"kind", "rect"},
                         {"x", 60},
                         {"y", 60},
                         {"width", 20},
                         {"height", 20},
                         {"fill", "#0000ff"},
                         {"stroke", "#000000"},
                         {"strokeWidth", 4},
                         {"strokeAlign", "inside"}}},
                       100, 100, "#ffffff");
    RenderScene scene = buildRenderScene({{&page, "p", "P", {}}});
    scene.backgroundColor = "#808080";
    // Without the grid, the area outside the page is one flat colour that can be compared exactly.
    scene.gridMode = "none";
    Drawn d = draw(scene, {10, 10, 2, 240, 240, 1}); // pan 10, zoom 2
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.image.size(), QSize(240, 240));
    auto stage = [](double x, double y) { return QPoint(int(10 + x * 2), int(10 + y * 2)); };
    EXPECT_EQ(at(d.image, 5, 5), QColor("#808080"));                             // outside the page
    EXPECT_EQ(at(d.image, stage(5, 5).x(), stage(5, 5).y()), QColor("#ffffff")); // page
    EXPECT_EQ(at(d.image, stage(12, 40).x(), stage(12, 40).y()), QColor("#00ff00")); // frame
    EXPECT_EQ(at(d.image, stage(45, 25).x(), stage(45, 25).y()), QColor("#ff0000")); // child
    // x = 55 lies inside the child, which spans 40 to 70, but beyond the frame's right edge at 50,
    // so the white page shows.
    EXPECT_EQ(at(d.image, stage(55, 25).x(), stage(55, 25).y()), QColor("#ffffff"))
        << "the child is clipped at the frame's edge";
    // Inside stroke: black in the outer 4 units of the square, blue within.
    EXPECT_EQ(at(d.image, stage(61, 70).x(), stage(61, 70).y()), QColor("#000000"));
    EXPECT_EQ(at(d.image, stage(70, 70).x(), stage(70, 70).y()), QColor("#0000ff"));
    // One unit outside the square. A stroke centred on the edge would reach from 58 to 62 and turn
    // this point black.
    EXPECT_EQ(at(d.image, stage(59, 70).x(), stage(59, 70).y()), QColor("#ffffff"));

    // Device pixel ratio 2 doubles the backing store and the drawing.
    Drawn hi = draw(scene, {10, 10, 2, 120, 120, 2});
    EXPECT_EQ(hi.image.size(), QSize(240, 240));
    EXPECT_EQ(at(hi.image, 200, 120), QColor("#ff0000")); // (45, 25): (10 + 90, 10 + 50) x 2
}

TEST(ElementRenderer, FirstFillEndsOnTopAndDotsFollowTheZoom) {
    auto page = pageOf({}, 50, 50, "transparent");
    RenderScene scene = buildRenderScene({{&page, "p", "", {}}});
    ASSERT_EQ(scene.elements.size(), 1u);
    EXPECT_TRUE(scene.elements[0].fills.empty()); // a transparent page has no fill
    // Set on the element directly, past the builder, so this tests the painting order alone: the
    // first entry is painted last, and red hides blue.
    scene.elements[0].fills = {{"#ff0000", 1, {}, {}, {}, nullptr},
                               {"#0000ff", 1, {}, {}, {}, nullptr}};
    scene.gridMode = "none";
    scene.backgroundColor = "#ffffff";
    Drawn d = draw(scene, {0, 0, 1, 60, 60, 1});
    EXPECT_EQ(at(d.image, 25, 25), QColor("#ff0000"));

    // Has no elements, so any pixel that is not white must come from the grid.
    RenderScene empty;
    empty.backgroundColor = "#ffffff";
    // Counts pixels that are even slightly darker than the white background; the limit of 250 lets
    // faint dots and lines count.
    auto darkPixels = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qGray(img.pixel(x, y)) < 250;
        return n;
    };
    empty.gridMode = "dots";
    EXPECT_GT(darkPixels(draw(empty, {0, 0, 1, 100, 100, 1}).image), 0);
    EXPECT_EQ(darkPixels(draw(empty, {0, 0, 2, 100, 100, 1}).image), 0) << "no dots above 1.5";
    empty.gridMode = "none";
    EXPECT_EQ(darkPixels(draw(empty, {0, 0, 1, 100, 100, 1}).image), 0);
    empty.gridMode = "lines";
    EXPECT_GT(darkPixels(draw(empty, {0, 0, 1, 100, 100, 1}).image), 0);
}

// The page's background is its bottom paint: fills the page carries itself draw over it.
TEST(ElementRenderer, PageBackgroundLiesUnderThePagesOwnFills) {
    struct Case {
        const char* name;
        const char* background;
        doc::Json fills; // the page header's `fills`, null for none
        QColor want;
    };
    // Half red over blue gives (128, 0, 127), and half green over white gives (127, 255, 127). A
    // background painted on top would show as plain blue in the second case.
    const Case cases[] = {
        {"opaque fill", "#ffffff", {{{"fill", "#ff0000"}, {"opacity", 1}}}, QColor(255, 0, 0)},
        {"half-transparent fill",
         "#0000ff",
         {{{"fill", "#ff0000"}, {"opacity", 0.5}}},
         QColor(128, 0, 127)},
        {"no background",
         "transparent",
         {{{"fill", "#00ff00"}, {"opacity", 0.5}}},
         QColor(127, 255, 127)}, // over the scene's white
        {"background alone", "#0000ff", nullptr, QColor(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = pageOf({}, 50, 50, c.background);
        // For null the key is left out altogether, so "background alone" tests a page without
        // `fills`.
        if (!c.fills.is_null()) page.header["fills"] = c.fills;
        RenderScene scene = buildRenderScene({{&page, "p", "", {}}});
        scene.gridMode = "none";
        scene.backgroundColor = "#ffffff";
        Drawn d = draw(scene, {0, 0, 1, 60, 60, 1});
        ASSERT_EQ(d.error, "");
        QColor got = at(d.image, 25, 25);
        // Half opacity may round to 127 or 128 in a channel, which the tolerance of 2 allows.
        EXPECT_NEAR(got.red(), c.want.red(), 2);
        EXPECT_NEAR(got.green(), c.want.green(), 2);
        EXPECT_NEAR(got.blue(), c.want.blue(), 2);
    }
}

TEST(ElementRenderer, InspectTextLayouts) {
    canvas::testing::ensureGuiApp();
    // The three texts are one that wraps, one that fits on its single allowed line, and one
    // holding a character without a glyph.
    auto page = pageOf({{{"id", "a"},
                         {"kind", "text"},
                         {"x", 0},
                         {"y", 0},
                         {"width", 60},
                         {"height", 20},
                         {"text", "Hello world again"},
                         {"fontSize", 16},
                         {"boxWidth", 60}},
                        {{"id", "b"},
                         {"kind", "text"},
                         {"x", 0},
                         {"y", 0},
                         {"width", 500},
                         {"height", 200},
                         {"text", "One line"},
                         {"fontSize", 16},
                         {"maxLines", 1}},
                        {{"id", "c"},
                         {"kind", "text"},
                         {"x", 0},
                         {"y", 0},
                         {"width", 500},
                         {"height", 200},
                         {"text", "A\xF3\xB0\x80\x80"
                                  "B"},
                         {"fontSize", 16}}},
                       600, 300);
    RenderScene scene = buildRenderScene({{&page, "p", "", {}}});
    SkiaRenderer r;
    // Starting the renderer is enough for measuring; nothing is resized or rendered in this test.
    r.initialize({false, nullptr});
    const auto all = r.inspectTextLayouts(scene.elements);
    // The scene has four elements, but the page frame gets no report, so index 0 is the text "a".
    ASSERT_EQ(all.size(), 3u);
    const TextLayoutReport& a = all[0];
    EXPECT_EQ(a.status, "measured");
    EXPECT_GT(a.lineCount, 1);
    // The box is 60 wide; half a unit of slack allows for rounding in the measured width.
    EXPECT_LE(a.measuredWidth, 60.5);
    // The intrinsic width is that of the text before wrapping, so it must exceed the width of the
    // wrapped lines.
    EXPECT_GT(a.intrinsicWidth, a.measuredWidth);
    EXPECT_TRUE(a.clipped) << "more lines than a 20-pixel box holds";
    EXPECT_FALSE(a.maxLinesExceeded);
    EXPECT_EQ(all[1].lineCount, 1);
    EXPECT_FALSE(all[1].clipped);
    // A line limit of 1 is not exceeded by text that fits on one line, so the limit by itself does
    // not raise the flag.
    EXPECT_FALSE(all[1].maxLinesExceeded);
    // A private-use character no font draws.
    EXPECT_EQ(all[2].missingGlyphs, 1);
    // The four bytes between A and B are UTF-8 for U+F0000. In the source the literal is split
    // before the B because a hex escape would otherwise take that letter as another digit.
    EXPECT_EQ(all[2].unresolvedCodepoints, (std::vector<uint32_t>{0xF0000}));
    // The second argument limits the reports to the ids it lists.
    EXPECT_EQ(r.inspectTextLayouts(scene.elements, {"b"}).size(), 1u);
}
