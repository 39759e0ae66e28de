#include "canvas/stage/chrome_overlays.h"

#include "stage_test_support.h"

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// A 50 x 100 white page holding a red node over its left half, on a stage drawing
// `overlays` as its chrome.
struct OverlayStage {
    explicit OverlayStage(int w, int h, double dpr, Viewport v) {
        ensureGuiApp();
        StageRenderer::Settings s;
        s.frameIntervalMs = 0;
        stage.emplace(s);
        stage->setStageSize(w, h);
        stage->setDevicePixelRatio(dpr);
        stage->setViewport(v);
        stage->setDocument(
            shared(pageOf(doc::Json::array({rectNode("node", 0, 0, 25, 100, "#ff0000")}), 50, 100)),
            "1");
        stage->setChromePainter([this](QImage& image, const RenderOptions& o) {
            painted = paintChromeOverlays(image, o, overlays);
        });
    }
    const QImage& paint() {
        stage->paintNow();
        return stage->image();
    }
    std::optional<StageRenderer> stage;
    ChromeOverlays overlays;
    std::vector<std::string> painted;
};

bool sameColour(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace

TEST(ChromeOverlays, ActiveStatesListTheShownOverlaysInTheirOrder) {
    struct Case {
        ChromeOverlays overlays;
        std::string states;
    };
    ChromeOverlays mixed;
    mixed.shown = {"remote-cursor", "pen-edit", "context-menu", "no-such-overlay"};
    mixed.commentPins.push_back({1, QPointF(0, 0), false});
    ChromeOverlays selfOnly;
    selfOnly.remoteCursors.push_back({"me", "Me", "#ff0000", QPointF(1, 1), true});
    ChromeOverlays noPointer;
    noPointer.remoteCursors.push_back({"a", "Ann", "#ff0000", std::nullopt, false});
    ChromeOverlays cursors;
    cursors.agentCursor = AgentCursor{QPointF(0, 0), "Thinking…"};
    cursors.remoteCursors.push_back({"a", "Ann", "#ff0000", QPointF(1, 1), false});
    const Case cases[] = {
        {ChromeOverlays{}, ""},
        {mixed, "context-menu pen-edit comment-pin remote-cursor"},
        {selfOnly, ""},
        {noPointer, ""},
        {cursors, "agent-cursor remote-cursor"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(activeOverlayStates(c.overlays), c.states);
}

TEST(ChromeOverlays, PaintedInOrderInStagePixelsOverTheArtwork) {
    // A zoomed, panned view at device ratio 2.
    OverlayStage s(100, 100, 2, {5, 5, 2});
    // Pin at document (20, 20): stage (45, 45); its bubble spans stage x 45..69, y 21..45.
    s.overlays.commentPins.push_back({3, QPointF(20, 20), false});
    // A remote cursor whose arrow lies inside the pin's bubble: the pin paints later.
    s.overlays.remoteCursors.push_back({"b", "", "#00ff00", QPointF(21, 13), false});
    s.overlays.agentCursor = AgentCursor{QPointF(100, 100), ""}; // stage (205, 205): off it
    const QImage& img = s.paint();
    EXPECT_EQ(s.painted,
              (std::vector<std::string>{"agent-cursor", "remote-cursor", "comment-pin"}));
    ASSERT_EQ(img.size(), QSize(200, 200));
    // Stage (50, 38) is inside the arrow and the bubble, away from the number: blue pin.
    EXPECT_TRUE(sameColour(img.pixelColor(100, 76), QColor("#3B82F6"), 3));
    // The node is drawn under them at zoom 2: document (5, 30) is device (30, 130).
    EXPECT_TRUE(sameColour(img.pixelColor(30, 130), QColor(255, 0, 0), 2));

    // Without the pin the arrow shows green there.
    s.overlays.commentPins.clear();
    const QImage& arrow = s.paint();
    EXPECT_EQ(s.painted, (std::vector<std::string>{"agent-cursor", "remote-cursor"}));
    EXPECT_TRUE(sameColour(arrow.pixelColor(100, 76), QColor(0, 255, 0), 3));
}

TEST(ChromeOverlays, CommentPinsNumberTheStoredThreads) {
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
