/*
 * Feeds WorkspaceFrameInput values to WorkspaceRenderer::draw and checks the result flags, the
 * last scene and pixels of the frame. The input gathers pages, viewport, colours, a revision and
 * pointers to an index and an image resolver; draw compares it with what it drew last and then
 * draws, skips or fails with an error and a cause. Tests that expect a skip therefore need an
 * earlier successful draw on the same renderer. Pages without a stored position are laid out in a
 * row or column with 80 units between them.
 */
#include "canvas/scene/workspace_renderer.h"

#include "engine/index/fallback_index.h"

#include "element_test_support.h"

#include <QBuffer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// Each call makes a new pointer, even for equal content. The skip test uses this to stand for a
// new document version.
std::shared_ptr<const doc::PageDocument> shared(doc::PageDocument page) {
    return std::make_shared<const doc::PageDocument>(std::move(page));
}

doc::Json rect(const char* id, double x, double y, double w, double h, const char* fill) {
    return {{"id", id},   {"kind", "rect"}, {"x", x},      {"y", y},
            {"width", w}, {"height", h},    {"fill", fill}};
}

doc::Json text(const char* id) {
    return {{"id", id},    {"kind", "text"}, {"x", 0},       {"y", 0},
            {"width", 10}, {"height", 10},   {"text", "Hi"}, {"fontSize", 8}};
}

// Pan, zoom and pixel ratio keep their defaults; the pixel positions checked below count on zoom 1
// and ratio 1.
RenderViewport view(int w, int h) {
    RenderViewport v;
    v.width = w;
    v.height = h;
    return v;
}

} // namespace

TEST(WorkspaceRenderer, PagesSideBySideOrStoredAndFrameOnlyPages) {
    ensureGuiApp();
    WorkspaceFrameInput in;
    in.pages.push_back(
        {shared(pageOf(doc::Json::array({rect("r", 20, 10, 20, 20, "#ff0000")}), 100, 50)), "a",
         "A", std::nullopt});
    // Holds text: only its frame is drawn; the blue rectangle is its own canvas's.
    in.pages.push_back(
        {shared(pageOf(doc::Json::array({rect("b", 0, 0, 60, 50, "#0000ff"), text("t")}), 60, 50,
                       "#00ff00")),
         "b", "B", std::nullopt});
    in.pages.push_back(
        {shared(pageOf(doc::Json::array(), 40, 40, "#0000ff")), "c", "C", QPointF(0, 100)});
    in.viewport = view(300, 200);
    // The pan of 10 adds to page coordinates: pixel (40, 30) is workspace (30, 20), the middle of
    // the red rectangle.
    in.viewport.x = 10;
    in.viewport.y = 10;
    WorkspaceRenderer w;
    const WorkspaceRenderer::Result r = w.draw(in);
    ASSERT_TRUE(r.drawn) << r.cause;
    EXPECT_EQ(r.frameOnlyPages, std::vector<std::string>{"b"});
    const QImage& img = w.frame();
    EXPECT_TRUE(sameColour(img.pixelColor(40, 30), QColor(255, 0, 0)));     // a's node
    EXPECT_TRUE(sameColour(img.pixelColor(90, 50), QColor(255, 255, 255))); // a's page
    // b starts at 100 + 80 = 180, so this pixel is (30, 25) within it. The blue rectangle would
    // cover the whole page, so green here proves it was left out.
    EXPECT_TRUE(sameColour(img.pixelColor(220, 35), QColor(0, 255, 0)));    // b at x 180
    EXPECT_TRUE(sameColour(img.pixelColor(30, 130), QColor(0, 0, 255)));    // c where stored
    // b contributes its frame alone.
    EXPECT_TRUE(elementById(w.lastScene(), "r"));
    EXPECT_FALSE(elementById(w.lastScene(), "b"));
    EXPECT_FALSE(elementById(w.lastScene(), "t"));
    EXPECT_TRUE(elementById(w.lastScene(), "frame-b"));

    // Top to bottom.
    in.vertical = true;
    ASSERT_TRUE(w.draw(in).drawn);
    EXPECT_TRUE(sameColour(w.frame().pixelColor(30, 160), QColor(0, 255, 0))); // b at y 130
}

TEST(WorkspaceRenderer, PagesWithImagesTextOrMotionContributeOnlyTheirFrame) {
    const doc::Json plain = rect("n", 0, 0, 10, 10, "#123456");
    // Opacity below 1 is enough to put a node in the "media or motion" group.
    doc::Json translucent = plain;
    translucent["opacity"] = 0.5;
    const doc::Json image = {{"id", "i"},    {"kind", "image"},   {"x", 0}, {"y", 0}, {"width", 10},
                             {"height", 10}, {"imageId", "img-1"}};
    struct Case {
        const char* name;
        doc::Json nodes;
        bool frameOnly;
    };
    const Case cases[] = {
        {"plain", doc::Json::array({plain}), false},
        {"empty", doc::Json::array(), false},
        {"text", doc::Json::array({plain, text("t")}), true},
        {"image", doc::Json::array({image}), true},
        {"media or motion", doc::Json::array({translucent}), true},
    };
    // The rule is asked of the document alone, without drawing; one unsuitable node decides for
    // its whole page, as the text case shows with a plain node beside it.
    for (const Case& c : cases)
        EXPECT_EQ(workspacePageFrameOnly(pageOf(c.nodes)), c.frameOnly) << c.name;
}

TEST(WorkspaceRenderer, BackgroundFromTheDocumentElseTheSurfaceElseTheDefault) {
    struct Case {
        std::string document;
        QColor surface;
        std::string expected;
    };
    // A set document colour wins outright. A partly transparent surface keeps its alpha, written
    // first as in #80ff0000, while alpha 0 and an invalid colour both count as no surface.
    const Case cases[] = {
        {"#112233", QColor(255, 0, 0), "#112233"}, {"", QColor(255, 0, 0), "#ff0000"},
        {"", QColor(255, 0, 0, 128), "#80ff0000"}, {"", QColor(255, 0, 0, 0), kDefaultCanvasColour},
        {"", QColor(), kDefaultCanvasColour},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workspaceBackground(c.document, c.surface), c.expected) << c.document;

    ensureGuiApp();
    WorkspaceFrameInput in;
    // Without pages the frame is the background alone, so the colour can be compared exactly.
    in.viewport = view(20, 20);
    in.surfaceColour = QColor(0, 0, 255);
    WorkspaceRenderer w;
    ASSERT_TRUE(w.draw(in).drawn);
    EXPECT_EQ(w.frame().pixelColor(5, 5), QColor(0, 0, 255));
}

TEST(WorkspaceRenderer, AFrameIsSkippedOnlyWhenNothingChanged) {
    ensureGuiApp();
    // The two indexes and the two resolvers are alike in content and differ only in address, so a
    // redraw for them shows that the pointer itself is compared. They must outlive the inputs that
    // point to them.
    const engine::FallbackIndex indexA, indexB;
    KeyedImages imagesA, imagesB;
    WorkspaceFrameInput base;
    const doc::PageDocument page = pageOf(doc::Json::array({rect("r", 0, 0, 5, 5, "#ff0000")}));
    base.pages.push_back({shared(page), "p", "P", std::nullopt});
    base.pages.push_back({shared(page), "q", "Q", std::nullopt});
    base.viewport = view(40, 30);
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
        {"page title", [](WorkspaceFrameInput& in) { in.pages[1].title = "Other"; }, true},
        {"stored layout", [](WorkspaceFrameInput& in) { in.pages[1].stored = QPointF(0, 90); },
         true},
        {"direction", [](WorkspaceFrameInput& in) { in.vertical = true; }, true},
        {"pan", [](WorkspaceFrameInput& in) { in.viewport.x += 1; }, true},
        {"zoom", [](WorkspaceFrameInput& in) { in.viewport.zoom = 2; }, true},
        {"size", [](WorkspaceFrameInput& in) { in.viewport.height = 31; }, true},
        {"device pixel ratio", [](WorkspaceFrameInput& in) { in.viewport.dpr = 2; }, true},
        {"document background", [](WorkspaceFrameInput& in) { in.documentBackground = "#000000"; },
         true},
        {"surface colour", [](WorkspaceFrameInput& in) { in.surfaceColour = Qt::black; }, true},
        {"a fully transparent surface colour (still the default)",
         [](WorkspaceFrameInput& in) { in.surfaceColour = QColor(255, 0, 0, 0); }, false},
        {"revision", [](WorkspaceFrameInput& in) { in.revision = 1; }, true},
        {"spatial index", [&](WorkspaceFrameInput& in) { in.spatialIndex = &indexB; }, true},
        {"image resolver", [&](WorkspaceFrameInput& in) { in.images = &imagesB; }, true},
    };
    // A new renderer for each case keeps one change from hiding another, and its first draw has
    // nothing to be compared with.
    for (const Case& c : cases) {
        WorkspaceRenderer w;
        EXPECT_TRUE(w.draw(base).drawn) << c.name;
        WorkspaceFrameInput changed = base;
        c.change(changed);
        const WorkspaceRenderer::Result r = w.draw(changed);
        EXPECT_EQ(r.drawn, c.drawn) << c.name;
        // Skipped must be the exact opposite of drawn; a failed draw would leave both false and be
        // caught here.
        EXPECT_EQ(r.skipped, !c.drawn) << c.name;
        // The changed input has become the remembered one, so repeating it is skipped whichever
        // way the previous draw went.
        EXPECT_TRUE(w.draw(changed).skipped) << c.name;
    }
}

TEST(WorkspaceRenderer, AFailedFrameFallsBackAndTheNextOneTriesAgain) {
    ensureGuiApp();
    WorkspaceFrameInput in;
    in.pages.push_back({shared(pageOf(doc::Json::array())), "p", "P", std::nullopt});
    in.viewport = view(20, 20);
    WorkspaceRenderer w;
    ASSERT_TRUE(w.draw(in).drawn);
    w.renderer().dispose(); // as a lost surface leaves it
    // Without a new revision the input would equal the last drawn one and be skipped, and the
    // disposed renderer would not be noticed.
    in.revision = 2;
    const WorkspaceRenderer::Result failed = w.draw(in);
    EXPECT_FALSE(failed.drawn);
    EXPECT_FALSE(failed.skipped);
    EXPECT_EQ(failed.error, kWorkspaceDrawFailed);
    EXPECT_EQ(failed.cause, kRendererNotInitialized);
    // The same input is not skipped after a failure; a new resolver starts afresh.
    EXPECT_EQ(w.draw(in).error, kWorkspaceDrawFailed);
    KeyedImages images;
    in.images = &images;
    EXPECT_TRUE(w.draw(in).drawn);
}

TEST(WorkspaceRenderer, AnImageThatArrivesRedrawsTheSameInput) {
    ensureGuiApp();
    QImage red(2, 2, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    // The image travels inside the URL, so the test needs no file or network, yet it still arrives
    // after the first draw.
    const std::string url = "data:image/png;base64," + png.toBase64().toStdString();
    // Pages whose nodes hold URL fills contribute only their frame; the page's own paint
    // is what the workspace draws.
    doc::PageDocument page = pageOf(doc::Json::array(), 20, 20, "transparent");
    page.header["fill"] = "url(" + url + ")";
    WorkspaceFrameInput in;
    in.pages.push_back({shared(page), "p", "P", std::nullopt});
    in.viewport = view(30, 30);
    WorkspaceRenderer w;
    QEventLoop loop;
    int invalidated = 0;
    // Set before the first draw so that an arrival cannot go unnoticed. Quitting the loop lets the
    // test continue as soon as the image is there.
    w.setOnInvalidate([&] {
        ++invalidated;
        loop.quit();
    });
    ASSERT_TRUE(w.draw(in).drawn);
    EXPECT_FALSE(sameColour(w.frame().pixelColor(5, 5), Qt::red));
    // Bounds the wait at five seconds: if no notice comes, the count below fails instead of the
    // test hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(invalidated, 1);
    // The input is unchanged, so this draw happens only because the arrival marked the last frame
    // as stale. The skip at the end shows that the mark is cleared again.
    ASSERT_TRUE(w.draw(in).drawn);
    EXPECT_TRUE(sameColour(w.frame().pixelColor(5, 5), Qt::red));
    EXPECT_TRUE(w.draw(in).skipped);
}
