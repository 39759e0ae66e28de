#include "canvas/workspace/workspace_view.h"

#include "canvas/stage/bitmap_cache.h"

#include "engine/index/fallback_index.h"

#include "../stage/stage_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

doc::Json rect(const char* id, double x, double y, double w, double h, const char* fill) {
    return rectNode(id, x, y, w, h, fill);
}

doc::Json text(const char* id) {
    return {{"id", id},     {"kind", "text"}, {"x", 0},        {"y", 0},           {"width", 10},
            {"height", 10}, {"text", "Hi"},   {"fontSize", 8}, {"fill", "#000000"}};
}

WorkspaceFrameInput stage(int w, int h) {
    WorkspaceFrameInput in;
    in.stageWidth = w;
    in.stageHeight = h;
    return in;
}


const uint32_t kDefault = QColor(kDefaultCanvasColour).rgba();

} // namespace

// Every page draws all of its nodes, text and images included: nothing is left to another
// canvas.
TEST(WorkspaceView, PagesSideBySideOrStoredEachDrawnWhole) {
    ensureGuiApp();
    WorkspaceFrameInput in = stage(300, 200);
    in.pages.push_back(
        {shared(pageOf(doc::Json::array({rect("r", 20, 10, 20, 20, "#ff0000")}), 100, 50)),
         std::nullopt});
    in.pages.push_back(
        {shared(pageOf(doc::Json::array({rect("b", 0, 0, 60, 50, "#0000ff"), text("t")}), 60, 50,
                       "#00ff00")),
         std::nullopt});
    in.pages.push_back({shared(pageOf(doc::Json::array(), 40, 40, "#0000ff")), QPointF(0, 100)});
    in.viewport = {10, 10, 1};
    WorkspaceView w;
    const WorkspaceView::Result r = w.draw(in);
    ASSERT_TRUE(r.drawn);
    EXPECT_EQ(r.pagesPainted, 3);
    EXPECT_EQ(w.placements(), (std::vector<QPointF>{{0, 0}, {180, 0}, {0, 100}}));
    const QImage& img = w.frame();
    ASSERT_EQ(img.size(), QSize(300, 200));
    EXPECT_TRUE(pixelNear(img, 40, 30, 0xffff0000u));  // a's node
    EXPECT_TRUE(pixelNear(img, 90, 50, 0xffffffffu));  // a's page
    EXPECT_TRUE(pixelNear(img, 220, 35, 0xff0000ffu)); // b's node, b at x 180
    EXPECT_TRUE(pixelNear(img, 30, 130, 0xff0000ffu)); // c where stored
    EXPECT_TRUE(pixelNear(img, 5, 5, kDefault));       // the workspace behind them
    EXPECT_TRUE(pixelNear(img, 150, 30, kDefault));    // the gap between a and b
    int dark = 0;                                      // b's text over its blue rectangle
    for (int y = 10; y < 20; ++y)
        for (int x = 190; x < 200; ++x)
            dark += qBlue(pixelAt(img, x, y)) < 128;
    EXPECT_GT(dark, 0);

    // Top to bottom.
    in.vertical = true;
    ASSERT_TRUE(w.draw(in).drawn);
    EXPECT_EQ(w.placements()[1], QPointF(0, 130));
    EXPECT_TRUE(pixelNear(w.frame(), 30, 160, 0xff0000ffu));
}

// A page inside the workspace is the same picture as the page on its own stage under the
// same camera, to the pixel, wherever it lands and at any device pixel ratio.
TEST(WorkspaceView, APageIsDrawnAsItsOwnStageDrawsIt) {
    ensureGuiApp();
    const auto page = shared(pageOf(doc::Json::array({rect("r", 5, 5, 30, 20, "#ff0000"),
                                                      {{"id", "e"},
                                                       {"kind", "ellipse"},
                                                       {"x", 20},
                                                       {"y", 10},
                                                       {"width", 50},
                                                       {"height", 35},
                                                       {"fill", "#3366cc"},
                                                       {"opacity", 0.6}}}),
                                    80, 60, "#fafafa"));
    struct Case {
        Viewport camera;
        double dpr;
        QPointF stored;
    };
    const Case cases[] = {
        {{0, 0, 1}, 1, {0, 0}},
        {{7.5, 3.25, 1.5}, 2, {10, 20}},
        {{-30, -20, 0.75}, 1, {0, 0}}, // partly off the stage's top-left
        {{100, 50, 2}, 1.5, {-20, 5}}, // partly off its bottom-right
    };
    for (const Case& c : cases) {
        WorkspaceFrameInput in = stage(160, 120);
        in.pages.push_back({page, c.stored});
        in.viewport = c.camera;
        in.dpr = c.dpr;
        WorkspaceView w;
        ASSERT_TRUE(w.draw(in).drawn);
        const Viewport own{c.camera.panX + c.stored.x() * c.camera.zoom,
                           c.camera.panY + c.stored.y() * c.camera.zoom, c.camera.zoom};
        const QImage ref = referencePaint(*page, own, c.dpr, 160, 120);
        ASSERT_EQ(w.frame().size(), ref.size());
        const double k = c.camera.zoom * c.dpr;
        const QRectF box((own.panX * c.dpr), (own.panY * c.dpr), 80 * k, 60 * k);
        long long inside = 0, differing = 0, outside = 0, notBackground = 0;
        for (int y = 0; y < ref.height(); ++y)
            for (int x = 0; x < ref.width(); ++x) {
                const QRectF px(x, y, 1, 1);
                if (box.contains(px)) {
                    ++inside;
                    differing += pixelAt(w.frame(), x, y) != pixelAt(ref, x, y);
                } else if (!box.intersects(px)) {
                    ++outside;
                    notBackground += pixelAt(w.frame(), x, y) != kDefault;
                }
            }
        EXPECT_GT(inside, 100) << c.dpr;
        EXPECT_EQ(differing, 0) << c.dpr;
        EXPECT_GT(outside, 100) << c.dpr;
        EXPECT_EQ(notBackground, 0) << c.dpr;
    }
}

TEST(WorkspaceView, BackgroundFromTheDocumentElseTheSurfaceElseTheDefault) {
    struct Case {
        std::string document;
        QColor surface;
        QColor expected;
    };
    const Case cases[] = {
        {"#112233", QColor(255, 0, 0), QColor(0x11, 0x22, 0x33)},
        {"rgba(0, 0, 255, 0.5)", QColor(255, 0, 0), QColor(0, 0, 255, 128)},
        {"", QColor(255, 0, 0), QColor(255, 0, 0)},
        {"not a colour", QColor(255, 0, 0), QColor(255, 0, 0)},
        {"", QColor(255, 0, 0, 128), QColor(255, 0, 0, 128)},
        {"", QColor(255, 0, 0, 0), QColor(kDefaultCanvasColour)},
        {"", QColor(), QColor(kDefaultCanvasColour)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workspaceBackground(c.document, c.surface).rgba(), c.expected.rgba())
            << c.document;

    ensureGuiApp();
    WorkspaceFrameInput in = stage(20, 20);
    in.surfaceColour = QColor(0, 0, 255);
    WorkspaceView w;
    ASSERT_TRUE(w.draw(in).drawn);
    EXPECT_EQ(w.frame().pixelColor(5, 5), QColor(0, 0, 255));
    in.surfaceColour = QColor(0, 0, 255, 128);
    ASSERT_TRUE(w.draw(in).drawn);
    EXPECT_TRUE(pixelNear(w.frame(), 5, 5, qPremultiply(qRgba(0, 0, 255, 128))));
}

TEST(WorkspaceView, AFrameIsSkippedOnlyWhenNothingChanged) {
    ensureGuiApp();
    const engine::FallbackIndex indexA, indexB;
    KeyedImages imagesA, imagesB;
    WorkspaceFrameInput base = stage(40, 30);
    const doc::PageDocument page = pageOf(doc::Json::array({rect("r", 0, 0, 5, 5, "#ff0000")}));
    base.pages.push_back({shared(page), std::nullopt});
    base.pages.push_back({shared(page), std::nullopt});
    base.spatialIndex = &indexA;
    base.images = &imagesA;
    using Change = std::function<void(WorkspaceFrameInput&)>;
    struct Case {
        const char* name;
        Change change;
        bool drawn;
    };
    const Case cases[] = {
        {"nothing", [](WorkspaceFrameInput&) {}, false},
        {"a new document version", [&](WorkspaceFrameInput& in) { in.pages[0].doc = shared(page); },
         true},
        {"stored layout", [](WorkspaceFrameInput& in) { in.pages[1].stored = QPointF(0, 90); },
         true},
        {"direction", [](WorkspaceFrameInput& in) { in.vertical = true; }, true},
        {"pan", [](WorkspaceFrameInput& in) { in.viewport.panX += 1; }, true},
        {"zoom", [](WorkspaceFrameInput& in) { in.viewport.zoom = 2; }, true},
        {"size", [](WorkspaceFrameInput& in) { in.stageHeight = 31; }, true},
        {"device pixel ratio", [](WorkspaceFrameInput& in) { in.dpr = 2; }, true},
        {"document background", [](WorkspaceFrameInput& in) { in.documentBackground = "#000000"; },
         true},
        {"surface colour", [](WorkspaceFrameInput& in) { in.surfaceColour = Qt::black; }, true},
        {"a fully transparent surface colour (still the default)",
         [](WorkspaceFrameInput& in) { in.surfaceColour = QColor(255, 0, 0, 0); }, false},
        {"revision", [](WorkspaceFrameInput& in) { in.revision = 1; }, true},
        {"spatial index", [&](WorkspaceFrameInput& in) { in.spatialIndex = &indexB; }, true},
        {"image source", [&](WorkspaceFrameInput& in) { in.images = &imagesB; }, true},
    };
    for (const Case& c : cases) {
        WorkspaceView w;
        EXPECT_TRUE(w.draw(base).drawn) << c.name;
        WorkspaceFrameInput changed = base;
        c.change(changed);
        const WorkspaceView::Result r = w.draw(changed);
        EXPECT_EQ(r.drawn, c.drawn) << c.name;
        EXPECT_EQ(r.skipped, !c.drawn) << c.name;
        EXPECT_TRUE(w.draw(changed).skipped) << c.name;
        w.invalidate();
        EXPECT_TRUE(w.draw(changed).drawn) << c.name << ", invalidated";
    }
}

// The view draws from a bitmap cache like any stage: the image arrives in the cache, its
// onLoad invalidates the view, and the same input draws it.
TEST(WorkspaceView, AnImageThatArrivesRedrawsTheSameInput) {
    ensureGuiApp();
    const uint32_t red = 0xffff0000u;
    const std::string url = "data:image/png;base64," + pngBytes(2, 2, red).toBase64().toStdString();
    WorkspaceView w;
    int loads = 0;
    BitmapCacheOptions o;
    o.load = assetBitmapLoader(nullptr);
    o.onLoad = [&](const std::string&) {
        ++loads;
        w.invalidate();
    };
    BitmapCache cache(o);
    WorkspaceFrameInput in = stage(30, 30);
    in.pages.push_back({shared(pageOf(doc::Json::array({{{"id", "i"},
                                                         {"kind", "image"},
                                                         {"x", 0},
                                                         {"y", 0},
                                                         {"width", 20},
                                                         {"height", 20},
                                                         {"src", url}}}),
                                      20, 20)),
                        std::nullopt});
    in.images = &cache;
    ASSERT_TRUE(w.draw(in).drawn);
    EXPECT_FALSE(pixelNear(w.frame(), 5, 5, red));
    EXPECT_TRUE(w.draw(in).skipped);
    cache.waitForIdle(); // delivers the decoded bitmap
    ASSERT_EQ(loads, 1);
    ASSERT_TRUE(w.draw(in).drawn);
    EXPECT_TRUE(pixelNear(w.frame(), 5, 5, red));
    EXPECT_TRUE(w.draw(in).skipped);
}

TEST(WorkspaceView, HostileCamerasAndPagesDrawTheBackgroundWithoutACrash) {
    ensureGuiApp();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto page = shared(pageOf(doc::Json::array({rect("r", 0, 0, 10, 10, "#ff0000")})));
    const Viewport cameras[] = {{nan, 0, 1}, {0, inf, 1}, {0, 0, nan}, {1e300, 1e300, 1e300}};
    for (const Viewport& v : cameras) {
        WorkspaceFrameInput in = stage(50, 40);
        in.pages.push_back({page, QPointF(nan, 0)});
        in.pages.push_back({page, std::nullopt});
        in.pages.push_back({nullptr, std::nullopt});
        in.viewport = v;
        WorkspaceView w;
        ASSERT_TRUE(w.draw(in).drawn);
        EXPECT_EQ(w.frame().size(), QSize(50, 40));
    }
}
