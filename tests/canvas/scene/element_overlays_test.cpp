#include "canvas/scene/scene_overlays.h"

#include "element_test_support.h"

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// A 50 x 100 page that clips its content, on a 100 x 100 white stage.
RenderScene clippingPage() {
    static const doc::PageDocument page = pageOf(doc::Json::array(), 50, 100, "#ffffff");
    return sceneOf(page);
}

RenderElement redElement(std::string kind, QRectF bounds) {
    RenderElement e;
    e.id = kind + "-1";
    e.kind = kind;
    e.shape = "rect";
    e.parentId = "frame-p";
    e.bounds = bounds;
    e.fills.push_back({"#ff0000", 1, {}, {}, {}, nullptr});
    return e;
}

QImage frameWith(const RenderScene& scene, const SceneOverlays& overlays, RenderViewport v,
                 std::vector<std::string>* painted = nullptr, std::string* states = nullptr) {
    ensureGuiApp();
    SkiaRenderer r;
    r.initialize({false, nullptr});
    r.resize(v.width, v.height, v.dpr);
    EXPECT_EQ(r.render(scene, v, {}, overlays), "");
    if (painted) *painted = r.paintedOverlays();
    if (states) *states = r.activeStates();
    return r.frame();
}

RenderViewport stage(int w, int h, double dpr = 1) {
    RenderViewport v;
    v.width = w;
    v.height = h;
    v.dpr = dpr;
    return v;
}

const QColor kRed(255, 0, 0), kWhite(255, 255, 255);

} // namespace

TEST(ElementOverlays, ConnectionsAndOverlaysIgnoreClippingAncestorsAndMasks) {
    // The page clips at x = 50; each element reaches to x = 90 and carries a clip mask
    // naming a tiny element.
    struct Case {
        const char* kind;
        bool clipped;
    };
    for (const Case c : {Case{"node", true}, Case{"overlay", false}, Case{"connection", false}}) {
        RenderScene scene = clippingPage();
        RenderElement tiny = redElement("node", QRectF(0, 0, 1, 1));
        tiny.id = "tiny";
        tiny.isMask = true;
        scene.elements.push_back(tiny);
        RenderElement e = redElement(c.kind, QRectF(30, 40, 60, 20));
        e.maskId = "tiny";
        e.maskType = "clip";
        if (std::string(c.kind) == "connection") {
            e.fills.clear();
            e.start = QPointF(30, 50);
            e.controlStart = QPointF(50, 50);
            e.controlEnd = QPointF(70, 50);
            e.end = QPointF(90, 50);
            ElementStroke s;
            s.color = "#ff0000";
            s.width = 6;
            s.align = "inside"; // an open curve strokes on its centre line regardless
            e.strokes.push_back(s);
        }
        scene.elements.push_back(e);
        const QImage img = frameOf(scene);
        EXPECT_EQ(sameColour(img.pixelColor(75, 50), kRed), !c.clipped) << c.kind;
        EXPECT_EQ(sameColour(img.pixelColor(40, 50), kRed), !c.clipped) << c.kind;
    }
}

TEST(ElementOverlays, AConnectionIsAnOpenCurveStrokedInItsElementOrder) {
    RenderScene scene = clippingPage();
    RenderElement e = redElement("connection", QRectF());
    e.fills.push_back({"#0000ff", 1, {}, {}, {}, nullptr}); // a curve has nothing to fill
    e.start = QPointF(10, 10);
    e.controlStart = QPointF(10, 90);
    e.controlEnd = QPointF(90, 90);
    e.end = QPointF(90, 10);
    ElementStroke s;
    s.color = "#00ff00";
    s.width = 4;
    e.strokes.push_back(s);
    e.opacity = 0.5;
    scene.elements.push_back(e);
    const QImage img = frameOf(scene);
    // The curve's lowest point is at y = 70 on x = 50; half-opacity green over white.
    EXPECT_TRUE(sameColour(img.pixelColor(50, 70), QColor(127, 255, 127), 4));
    EXPECT_TRUE(sameColour(img.pixelColor(50, 40), kWhite));
    EXPECT_TRUE(sameColour(img.pixelColor(10, 12), QColor(127, 255, 127), 4));

    // Points that are not finite draw nothing and do not fail the frame.
    scene.elements.back().end = QPointF(std::nan(""), 0);
    EXPECT_TRUE(sameColour(frameOf(scene).pixelColor(50, 70), kWhite));
}

TEST(ElementOverlays, ActiveStatesListTheShownOverlaysInTheirOrder) {
    struct Case {
        SceneOverlays overlays;
        std::string states;
    };
    SceneOverlays mixed;
    mixed.shown = {"remote-cursor", "pen-edit", "context-menu", "no-such-overlay"};
    mixed.commentPins.push_back({1, QPointF(0, 0), false});
    SceneOverlays selfOnly;
    selfOnly.remoteCursors.push_back({"me", "Me", "#ff0000", QPointF(1, 1), true});
    SceneOverlays noPointer;
    noPointer.remoteCursors.push_back({"a", "Ann", "#ff0000", std::nullopt, false});
    SceneOverlays cursors;
    cursors.agentCursor = AgentCursor{QPointF(0, 0), "Thinking…"};
    cursors.remoteCursors.push_back({"a", "Ann", "#ff0000", QPointF(1, 1), false});
    const Case cases[] = {
        {SceneOverlays{}, ""},
        {mixed, "context-menu pen-edit comment-pin remote-cursor"},
        {selfOnly, ""},
        {noPointer, ""},
        {cursors, "agent-cursor remote-cursor"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(activeOverlayStates(c.overlays), c.states);
        std::string states;
        frameWith(clippingPage(), c.overlays, stage(20, 20), nullptr, &states);
        EXPECT_EQ(states, c.states);
    }
}

TEST(ElementOverlays, PaintedInOrderInStagePixelsOverTheElements) {
    RenderScene scene = clippingPage();
    // An element under the overlays, and a zoomed, panned view at device ratio 2.
    scene.elements.push_back(redElement("node", QRectF(0, 0, 50, 100)));
    RenderViewport v = stage(100, 100, 2);
    v.zoom = 2;
    v.x = 5;
    v.y = 5;
    SceneOverlays o;
    // Pin at document (20, 20): stage (45, 45); its bubble spans stage x 45..69, y 21..45.
    o.commentPins.push_back({3, QPointF(20, 20), false});
    // A remote cursor whose arrow lies inside the pin's bubble: the pin paints later.
    o.remoteCursors.push_back({"b", "", "#00ff00", QPointF(21, 13), false});
    o.agentCursor = AgentCursor{QPointF(100, 100), ""}; // stage (205, 205): off the stage
    std::vector<std::string> painted;
    const QImage img = frameWith(scene, o, v, &painted);
    EXPECT_EQ(painted, (std::vector<std::string>{"agent-cursor", "remote-cursor", "comment-pin"}));
    ASSERT_EQ(img.size(), QSize(200, 200));
    // Stage (50, 38) is inside the arrow and the bubble, away from the number: blue pin.
    EXPECT_TRUE(sameColour(img.pixelColor(100, 76), QColor("#3B82F6"), 3));
    // The element is drawn under them at zoom 2: document (5, 30) is device (30, 130).
    EXPECT_TRUE(sameColour(img.pixelColor(30, 130), kRed));

    // Without the pin the arrow shows green there.
    o.commentPins.clear();
    const QImage arrow = frameWith(scene, o, v, &painted);
    EXPECT_EQ(painted, (std::vector<std::string>{"agent-cursor", "remote-cursor"}));
    EXPECT_TRUE(sameColour(arrow.pixelColor(100, 76), QColor(0, 255, 0), 3));
}

TEST(ElementOverlays, CommentPinsNumberTheStoredThreads) {
    doc::PageDocument page = pageOf(doc::Json::array());
    page.header["comments"] = {
        {{"id", "c1"}, {"x", 10}, {"y", 20}, {"body", "first"}},
        {{"id", "bad"}, {"x", "left"}, {"y", 1}, {"body", "no position"}},
        {{"id", "c2"}, {"x", 30}, {"y", 40}, {"body", "second"}, {"resolved", true}},
    };
    const std::vector<CommentPin> pins = commentPinsOf(page, QPointF(100, 0));
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].number, 1);
    EXPECT_EQ(pins[0].at, QPointF(110, 20));
    EXPECT_FALSE(pins[0].resolved);
    EXPECT_EQ(pins[1].number, 2);
    EXPECT_EQ(pins[1].at, QPointF(130, 40));
    EXPECT_TRUE(pins[1].resolved);
    page.header["comments"] = "not a list";
    EXPECT_TRUE(commentPinsOf(page).empty());
}
