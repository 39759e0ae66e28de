/*
 * Drives a PageCanvas from the event loop and checks which back end, the Skia element renderer or
 * the stage, supplied its frames. A test builds options, sets a stage size and a document, then
 * pumps events until the canvas settles or a condition holds, and only then reads status, draw
 * counts and pixels. The cases cover the renderer start, the choice of back end, tiles dropped by
 * an arriving bitmap, redraws once resources settle, and a frame that fails. Where bitmap loads
 * are held, the gate is declared after the optional holding the canvas, so it is destroyed first
 * and releases them.
 */
#include "page_test_support.h"

#include "canvas/scene/scene_images.h"
#include "canvas/stage/stage_tiles.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace zuv::canvas {
namespace {

using namespace testing;

// Opaque colours in 0xAARRGGBB order, equal to the "#ff0000" and "#0000ff" fills of twoRects().
constexpr uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu;

// Box "a" covers x and y 20 to 59, box "b" covers x 120 to 149 and y 60 to 89. The pixel probes in
// the tests rely on these positions: (40, 40) and (135, 75) are the two centres.
doc::Json twoRects() {
    return doc::Json::array(
        {rectNode("a", 20, 20, 40, 40, "#ff0000"), rectNode("b", 120, 60, 30, 30, "#0000ff")});
}

// The page has the same 200 x 120 size that the tests give the stage, so page coordinates can be
// used directly as pixel positions.
std::shared_ptr<const doc::PageDocument> plainPage() {
    return shared(pageOf(twoRects(), 200, 120));
}

// --- Renderer start -----------------------------------------------------------------------

struct StartCase {
    const char* name;
    bool refuse;
    // Expected skiaStatusChanged values in order. The initial idle status is not among them, since
    // no signal announces it, and the last entry is also the status expected at the end.
    std::vector<QString> statuses;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class PageCanvasStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(PageCanvasStart, StatusFollowsTheRendererStartAndTheFrameShowsThePage) {
    const StartCase& c = GetParam();
    LogCapture log;
    PageCanvas::Options o = pageOptions(true);
    // Replaces the real start with one that reports an error, so the fallback can be tested on a
    // machine where the renderer would start. The same text must come back from skiaStartError().
    if (c.refuse)
        o.startRenderer = [](SkiaRenderer&, const SkiaRenderer::Options&) {
            return SkiaRenderer::Started{{}, "CanvasKit could not create a rendering surface"};
        };
    PageCanvas canvas(o);
    std::vector<QString> seen;
    // Connected before the document is set, because setting it already moves the status to loading
    // and that signal has to be recorded.
    QObject::connect(&canvas, &PageCanvas::skiaStatusChanged,
                     [&](const QString& s) { seen.push_back(s); });
    EXPECT_EQ(canvas.skiaStatus(), kSkiaIdle);
    canvas.setStageSize(200, 120);
    canvas.setDocument(plainPage(), "1");
    EXPECT_EQ(canvas.skiaStatus(), kSkiaLoading); // the start runs from the event loop
    ASSERT_TRUE(settle(canvas));
    // A later document neither restarts the renderer nor logs again.
    canvas.setDocument(shared(pageOf(twoRects(), 200, 120, "#eeeeee")), "2");
    ASSERT_TRUE(settle(canvas));

    EXPECT_EQ(seen, c.statuses);
    EXPECT_EQ(canvas.skiaStatus(), c.statuses.back());
    // Two documents were shown, so a count of 1 proves that the refusal is logged once and not
    // once per document. The count matches whole log lines, not prefixes.
    EXPECT_EQ(log.count(kSkiaUnavailableMessage), c.refuse ? 1 : 0);
    EXPECT_EQ(canvas.frameFromSkia(), !c.refuse);
    if (c.refuse) {
        EXPECT_EQ(canvas.skiaStartError(), "CanvasKit could not create a rendering surface");
        EXPECT_EQ(canvas.skiaFramesDrawn(), 0);
        // After a refusal the canvas frame must be exactly the stage's image, not merely a similar
        // one.
        EXPECT_EQ(differingPixels(canvas.frame(), canvas.stage().image()), 0);
    } else {
        // Each of the two documents needs at least one element frame. The exact number is left
        // open.
        EXPECT_GE(canvas.skiaFramesDrawn(), 2);
        EXPECT_EQ(differingPixels(canvas.frame(), canvas.skiaRenderer().frame()), 0);
    }
    EXPECT_EQ(canvas.frame().size(), QSize(200, 120));
    // Both back ends have to pass these probes, which sit at the box centres, away from
    // antialiased edges.
    EXPECT_TRUE(pixelNear(canvas.frame(), 40, 40, kRed));
    EXPECT_TRUE(pixelNear(canvas.frame(), 135, 75, kBlue));
}

INSTANTIATE_TEST_SUITE_P(Starts, PageCanvasStart,
                         ::testing::Values(StartCase{"Started", false, {"loading", "ready"}},
                                           StartCase{"Refused", true, {"loading", "unavailable"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The start is still queued when dispose() is called. Pumping for 50 ms gives the queued work a
// chance to run, so a start that ignored the dispose would show up as a ready renderer or a
// changed status.
TEST(PageCanvasStartDropped, ADisposeWhileLoadingDropsTheStart) {
    PageCanvas canvas(pageOptions(true));
    canvas.setStageSize(200, 120);
    canvas.setDocument(plainPage(), "1");
    ASSERT_EQ(canvas.skiaStatus(), kSkiaLoading);
    canvas.dispose();
    pumpFor(50);
    EXPECT_EQ(canvas.skiaStatus(), kSkiaIdle);
    EXPECT_FALSE(canvas.skiaRenderer().ready());
    EXPECT_EQ(canvas.skiaFramesDrawn(), 0);
}

// --- Back-end choice ----------------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    // The defaults describe a page that qualifies for the element renderer, so a case names only
    // the one condition it changes.
    bool optIn = true, sharedCamera = false, mixedLayers = false;
    doc::Json extraNode = nullptr; // makes the page a media or motion document
    // Expected outcome. It defaults to false because a case that changes a condition is expected
    // to fall back to the stage.
    bool elementRenderer = false;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds the extra node after the two plain boxes, or returns the plain page when the node is null.
std::shared_ptr<const doc::PageDocument> pageFor(const ChoiceCase& c) {
    doc::Json nodes = twoRects();
    if (!c.extraNode.is_null()) nodes.push_back(c.extraNode);
    return shared(pageOf(nodes, 200, 120));
}

class BackEndChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The conditions are all set before the document, so the very first frame must already come from
// the expected back end. A page that does not qualify must leave the renderer idle, with no start
// attempted.
TEST_P(BackEndChoice, DecidesBeforeTheFirstFrame) {
    const ChoiceCase& c = GetParam();
    // Checks the case itself: the extra node really gives the page a media or motion reason, so
    // the fallback is tested through that route.
    if (!c.extraNode.is_null()) {
        ASSERT_TRUE(mediaOrMotionReason(*pageFor(c)).has_value());
    }
    PageCanvas canvas(pageOptions(c.optIn));
    canvas.setSharedCamera(c.sharedCamera);
    canvas.setMixedLayerMode(c.mixedLayers);
    canvas.setStageSize(200, 120);
    canvas.setDocument(pageFor(c), "1");
    ASSERT_TRUE(settle(canvas));
    EXPECT_EQ(canvas.skiaChosen(), c.elementRenderer);
    EXPECT_EQ(canvas.skiaStatus(), c.elementRenderer ? kSkiaReady : kSkiaIdle);
    EXPECT_EQ(canvas.frameFromSkia(), c.elementRenderer);
    EXPECT_EQ(canvas.skiaFramesDrawn() > 0, c.elementRenderer);
    // One back end paints each frame: the stage leaves its pixels alone for element frames.
    EXPECT_EQ(canvas.stage().stagePaintingEnabled(), !c.elementRenderer);
    // FrameKind::None means the stage has painted no frame, which must hold exactly when the
    // element renderer draws.
    EXPECT_EQ(canvas.stage().lastFrame().kind == FrameKind::None, c.elementRenderer);
    if (!c.elementRenderer) {
        EXPECT_EQ(differingPixels(canvas.frame(), canvas.stage().image()), 0);
    }
}

// Starts with a page that qualifies and has an element frame on show, then applies the case's
// conditions to the running canvas. The "Qualifies" case changes nothing and checks that the
// element frame stays.
TEST_P(BackEndChoice, APageThatStopsQualifyingPaintsThroughTheStageAgain) {
    const ChoiceCase& c = GetParam();
    PageCanvas canvas(pageOptions(true));
    canvas.setStageSize(200, 120);
    canvas.setDocument(plainPage(), "1");
    ASSERT_TRUE(settle(canvas));
    ASSERT_TRUE(canvas.frameFromSkia());
    // Later compared with the count after the change: a fallback frame must not add an element
    // draw.
    const int drawn = canvas.skiaFramesDrawn();

    canvas.setSkiaOptIn(c.optIn);
    canvas.setSharedCamera(c.sharedCamera);
    canvas.setMixedLayerMode(c.mixedLayers);
    // Cases with an extra node send a new document under a new revision. The others keep the
    // document, so the setters alone must bring about the repaint.
    if (!c.extraNode.is_null()) canvas.setDocument(pageFor(c), "2");
    ASSERT_TRUE(settle(canvas));
    EXPECT_EQ(canvas.skiaStatus(), kSkiaReady); // the renderer stays for when it qualifies again
    EXPECT_EQ(canvas.frameFromSkia(), c.elementRenderer);
    EXPECT_EQ(canvas.stage().stagePaintingEnabled(), !c.elementRenderer);
    if (!c.elementRenderer) {
        EXPECT_NE(canvas.stage().lastFrame().kind, FrameKind::None) << "the stage paints again";
        EXPECT_EQ(canvas.skiaFramesDrawn(), drawn);
        EXPECT_EQ(differingPixels(canvas.frame(), canvas.stage().image()), 0);
    }
}

// Placed at y 90 to 109, below both boxes of twoRects() and inside the 120 high page, so it
// overlaps neither of them.
const doc::Json kDashed = {
    {"id", "d"},        {"kind", "rect"},      {"x", 10},           {"y", 90},
    {"width", 50},      {"height", 20},        {"fill", "#00ff00"}, {"stroke", "#000000"},
    {"strokeWidth", 2}, {"strokeDash", "dash"}};
// Uses the same box and fill as kDashed but no stroke, which leaves the blend mode as the feature
// under test.
const doc::Json kDissolve = {{"id", "m"},         {"kind", "rect"},   {"x", 10},
                             {"y", 90},           {"width", 50},      {"height", 20},
                             {"fill", "#00ff00"}, {"strokeWidth", 0}, {"blendMode", "dissolve"}};

INSTANTIATE_TEST_SUITE_P(
    Conditions, BackEndChoice,
    ::testing::Values(ChoiceCase{.name = "Qualifies", .elementRenderer = true},
                      ChoiceCase{.name = "StorageKeyOff", .optIn = false},
                      ChoiceCase{.name = "SharedCamera", .sharedCamera = true},
                      ChoiceCase{.name = "MixedLayerMode", .mixedLayers = true},
                      ChoiceCase{.name = "DashedStroke", .extraNode = kDashed},
                      ChoiceCase{.name = "DissolveBlend", .extraNode = kDissolve}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Bitmaps ------------------------------------------------------------------------------

// Tiles are drawn while the camera moves: the decode of the image drops only the tile under
// the image node, and the frames after it show the pixels the plain path paints.
TEST(PageCanvasBitmaps, AnArrivingBitmapDropsOnlyTheTilesUnderItsNode) {
    // Compared exactly further down, not with pixelNear.
    const uint32_t orange = 0xffcc2200u;
    const auto page = shared(pageOf(doc::Json::array({{{"id", "i"},
                                                       {"kind", "image"},
                                                       {"x", 20},
                                                       {"y", 20},
                                                       {"width", 100},
                                                       {"height", 60},
                                                       {"imageId", "img-a"}},
                                                      rectNode("r", 600, 100, 40, 40, "#0000ff"),
                                                      rectNode("s", 100, 550, 40, 40, "#00ff00")}),
                                    800, 600));
    std::optional<PageCanvas> holder;
    LoadGate gate; // opens before the canvas goes, should an assertion end the test early
    // The element renderer is off because the stage's tiles are what is being tested.
    PageCanvas::Options o = pageOptions(false);
    o.load = gate.loader(pngBytes(10, 6, orange));
    PageCanvas& canvas = holder.emplace(o);

    canvas.setStageSize(800, 600);
    // Set before the document, so that the first frame is already put together from tiles.
    canvas.stage().setCameraMoving(true);
    canvas.setDocument(page, "1");
    const TileRange range = visibleTiles({}, 1, {800, 600}, 1);
    // The range includes both ends, hence the + 1. Columns 0 to 1 and rows 0 to 1, for example,
    // give 2 x 2 = 4 tiles.
    const size_t visible =
        size_t(range.column1 - range.column0 + 1) * size_t(range.row1 - range.row0 + 1);
    // With at least four tiles, three or more have to survive the arrival, so dropping everything
    // could not pass unnoticed.
    ASSERT_GE(visible, 4u);
    // Starts from a full tile cache with no job running. A tile missing later can then only be due
    // to the bitmap.
    ASSERT_TRUE(pumpUntil([&] {
        return canvas.stage().tiles().size() == visible && canvas.stage().tileJobsInFlight() == 0;
    }));
    // The load is still held, so the probe at (50, 40), inside the image box, must not show the
    // image yet.
    EXPECT_NE(pixelAt(canvas.frame(), 50, 40), orange);

    std::vector<std::string> tilesAtArrival;
    StageFrame frameAtArrival;
    // The tiles are recorded inside the signal, on the first frame painted once the cache holds
    // the image. Reading them after the event loop has run on would be too late, as the dropped
    // tile may have been drawn again. Later frames return early because the list is no longer
    // empty.
    QObject::connect(&canvas, &PageCanvas::framePainted, [&] {
        if (!tilesAtArrival.empty() || !canvas.bitmaps().contains("img-a")) return;
        tilesAtArrival = canvas.stage().tiles().keys();
        frameAtArrival = canvas.stage().lastFrame();
    });
    gate.open();
    ASSERT_TRUE(pumpUntil([&] { return !tilesAtArrival.empty(); }));
    // Both lists are sorted because the order of the cache's keys does not matter here.
    std::sort(tilesAtArrival.begin(), tilesAtArrival.end());
    std::vector<std::string> others;
    // Expects every visible tile except column 0, row 0, the one under the image node.
    for (int r = range.row0; r <= range.row1; ++r)
        for (int col = range.column0; col <= range.column1; ++col)
            if (r != 0 || col != 0) others.push_back(tileKey(1, col, r));
    std::sort(others.begin(), others.end());
    EXPECT_EQ(tilesAtArrival, others);
    EXPECT_EQ(frameAtArrival.tilesMissing, 1);

    // Waits until the dropped tile is back and the image shows, since a comparison made earlier
    // could catch a frame with a tile missing.
    ASSERT_TRUE(pumpUntil([&] {
        return canvas.stage().tiles().size() == visible && canvas.stage().tileJobsInFlight() == 0 &&
               !canvas.stage().framePending() && pixelAt(canvas.frame(), 50, 40) == orange;
    }));
    EXPECT_EQ(
        differingPixels(canvas.frame(), referencePaint(*page, {}, 1, 800, 600, &canvas.bitmaps())),
        0);
}

// --- Waiting for resources ----------------------------------------------------------------

std::string dataUrlOf(const QByteArray& bytes) {
    return "data:image/png;base64," + bytes.toBase64().toStdString();
}

// Takes the image from a URL instead of an imageId. The box covers x 20 to 119 and y 20 to 79, so
// the probe at (50, 40) falls inside it.
doc::Json imageNode(const std::string& src) {
    return {{"id", "i"},    {"kind", "image"}, {"x", 20},   {"y", 20},
            {"width", 100}, {"height", 60},    {"src", src}};
}

struct RedrawCase {
    const char* name;
    doc::Json node;
    int frames; // element frames once everything settled
};
void PrintTo(const RedrawCase& c, std::ostream* os) {
    *os << c.name;
}

class ResourceRedraw : public ::testing::TestWithParam<RedrawCase> {};

// The bitmap cache's loads are held, so that only the element renderer's own image loads
// (and the wait) ask for frames.
TEST_P(ResourceRedraw, DrawsOnceMoreAfterTheScenesResourcesSettle) {
    const RedrawCase& c = GetParam();
    std::optional<PageCanvas> holder;
    LoadGate gate;
    PageCanvas::Options o = pageOptions(true);
    // These bytes stay behind the gate for the whole test; only its destructor releases them.
    o.load = gate.loader(pngBytes(2, 2));
    PageCanvas& canvas = holder.emplace(o);
    canvas.setStageSize(200, 120);
    canvas.setDocument(shared(pageOf(doc::Json::array({c.node}), 200, 120)), "1");
    // Fails if too few frames are drawn. The pause and the exact comparison after it catch a frame
    // too many.
    ASSERT_TRUE(pumpUntil([&] { return canvas.skiaFramesDrawn() >= c.frames; }));
    pumpFor(300); // nothing more comes
    EXPECT_EQ(canvas.skiaFramesDrawn(), c.frames);
    // The expected colour is that of kGreenPng, which shows that the pixels came from the
    // renderer's own load and not from the held bitmap.
    if (c.node["kind"] == "image") {
        EXPECT_TRUE(pixelNear(canvas.frame(), 50, 40, 0xff20c040u));
    }
}

// 10 x 6 has the same proportions as the 100 x 60 image node, so it fills the box without
// distortion.
const QByteArray kGreenPng = pngBytes(10, 6, 0xff20c040u);

// Scenes with nothing left to load are drawn once. The data URL image takes two frames, one before
// the picture is in and one after.
INSTANTIATE_TEST_SUITE_P(
    Scenes, ResourceRedraw,
    ::testing::Values(RedrawCase{"PlainShapes", rectNode("r", 20, 20, 40, 40, "#ff0000"), 1},
                      RedrawCase{"Text",
                                 {{"id", "t"},
                                  {"kind", "text"},
                                  {"x", 10},
                                  {"y", 10},
                                  {"width", 100},
                                  {"height", 20},
                                  {"text", "Hi"},
                                  {"fontSize", 12}},
                                 1}, // fonts are in at once: nothing to draw again for
                      RedrawCase{"DataUrlImage", imageNode(dataUrlOf(kGreenPng)), 2}),
    [](const auto& info) { return std::string(info.param.name); });

// What the test does between the first element frame and the end of the wait.
enum class AfterFirstFrame { Nothing, NewerFrame, Dispose };
struct TimeoutCase {
    const char* name;
    AfterFirstFrame then;
    // Total element frames at the end. With nothing newer it is the first frame plus the redraw, 1
    // + 1 = 2. With a newer frame it is also 2, because the expired wait must not add a third.
    // After a dispose it stays at 1.
    int frames;
};
void PrintTo(const TimeoutCase& c, std::ostream* os) {
    *os << c.name;
}

class ResourceTimeout : public ::testing::TestWithParam<TimeoutCase> {};

// An image whose server never answers: the wait runs out and the page is drawn once more,
// unless a newer frame or a dispose came first.
TEST_P(ResourceTimeout, RedrawsOnceUnlessSuperseded) {
    const TimeoutCase& c = GetParam();
    QTcpServer server; // accepts and never answers
    // No port is passed, so the system picks a free one, and the URL is built from serverPort().
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/slow.png";
    std::optional<PageCanvas> holder;
    LoadGate gate;
    PageCanvas::Options o = pageOptions(true);
    o.load = gate.loader(pngBytes(2, 2));
    // Long enough for the checks right after the first frame to run before the wait ends, and well
    // below the 1200 ms pumped afterwards.
    o.resourceWaitMs = 500;
    PageCanvas& canvas = holder.emplace(o);
    canvas.setStageSize(200, 120);
    canvas.setDocument(shared(pageOf(doc::Json::array({imageNode(url)}), 200, 120)), "1");
    ASSERT_TRUE(pumpUntil([&] { return canvas.skiaFramesDrawn() >= 1; }));
    ASSERT_EQ(canvas.skiaFramesDrawn(), 1);
    switch (c.then) {
    case AfterFirstFrame::Nothing:
        break;
    case AfterFirstFrame::NewerFrame:
        canvas.setViewport({5, 0, 1}); // same revision: this frame does not wait
        ASSERT_TRUE(pumpUntil([&] { return canvas.skiaFramesDrawn() >= 2; }));
        break;
    case AfterFirstFrame::Dispose:
        canvas.dispose();
        break;
    }
    pumpFor(1200);
    EXPECT_EQ(canvas.skiaFramesDrawn(), c.frames);
    // The image must still be loading, which proves that the redraw came from the wait running out
    // and not from the load finishing or failing.
    if (c.then != AfterFirstFrame::Dispose) {
        ASSERT_NE(canvas.skiaRenderer().sceneImages(), nullptr);
        EXPECT_EQ(canvas.skiaRenderer().sceneImages()->state(url), SceneImages::State::Loading);
    }
}

INSTANTIATE_TEST_SUITE_P(Waits, ResourceTimeout,
                         ::testing::Values(TimeoutCase{"NothingNewer", AfterFirstFrame::Nothing, 2},
                                           TimeoutCase{"NewerFrame", AfterFirstFrame::NewerFrame,
                                                       2},
                                           TimeoutCase{"Disposed", AfterFirstFrame::Dispose, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Failing frames -----------------------------------------------------------------------

TEST(PageCanvasFrames, AFailedFrameIsLoggedKeepsTheLastGoodFrameAndTheNextOneRetries) {
    LogCapture log;
    PageCanvas canvas(pageOptions(true));
    canvas.setStageSize(200, 120);
    canvas.setDocument(plainPage(), "1");
    ASSERT_TRUE(settle(canvas));
    ASSERT_TRUE(canvas.frameFromSkia());
    // A deep copy, so that later painting cannot alter the reference.
    const QImage good = canvas.frame().copy();
    const int drawn = canvas.skiaFramesDrawn();

    canvas.skiaRenderer().dispose(); // the renderer can no longer draw
    canvas.setViewport({10, 0, 1});
    ASSERT_TRUE(settle(canvas));
    // One line starts with the failure prefix, and the next check pins its full text: the prefix,
    // a space and the renderer's reason.
    ASSERT_EQ(log.countStarting(kSkiaFrameFailed), 1);
    EXPECT_EQ(log.count(QString(kSkiaFrameFailed) + " " + kRendererNotInitialized), 1);
    // A failed frame is not a failed start: the status stays ready, the draw count does not move
    // and the old picture stays on show.
    EXPECT_EQ(canvas.skiaStatus(), kSkiaReady);
    EXPECT_EQ(canvas.skiaFramesDrawn(), drawn);
    EXPECT_EQ(differingPixels(canvas.frame(), good), 0);

    // The renderer is started again directly, without the canvas taking part, so a frame has to be
    // requested by hand. It uses the viewport set before the failure.
    ASSERT_TRUE(canvas.skiaRenderer().initialize({false, &canvas.bitmaps()}).error.empty());
    canvas.requestRender();
    ASSERT_TRUE(pumpUntil([&] { return canvas.skiaFramesDrawn() == drawn + 1; }));
    EXPECT_EQ(log.countStarting(kSkiaFrameFailed), 1);
    // Box "a" moves from x 20..59 to 30..69, so x 50 is red and x 25 no longer is. The saved frame
    // still has red at x 25.
    EXPECT_TRUE(pixelNear(canvas.frame(), 50, 40, kRed)); // panned by 10
    EXPECT_FALSE(pixelNear(canvas.frame(), 25, 40, kRed));
    EXPECT_TRUE(pixelNear(good, 25, 40, kRed));
}

} // namespace
} // namespace zuv::canvas
