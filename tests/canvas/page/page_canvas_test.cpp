/*
 * Drives PageCanvas through whole frames and compares the resulting pixels with a reference
 * painted separately from the same document and viewport. The tests share one rhythm: set stage
 * size and document, let settle() run the canvas until it is quiet, then count framePainted
 * signals and examine frame(). The first group changes one input at a time, the next holds an
 * image load back to see which tiles its arrival drops, and the last feeds image URLs through the
 * default loader. Spies and callbacks must be attached before the settle() whose frames they are
 * to see.
 */
#include "page_test_support.h"

#include "canvas/stage/image_urls.h"
#include "canvas/stage/stage_tiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace zuv::canvas {
namespace {

using namespace testing;

// Opaque ARGB values of the two fills in twoRects(), so pixels can be checked against them
// directly.
constexpr uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu;

// "a" covers 20..60 in both directions and "b" covers x 120..150, y 60..90. The pixel checks at
// (40, 40) and (135, 75) hit their centres, so moving a rectangle means moving those points too.
doc::Json twoRects() {
    return doc::Json::array(
        {rectNode("a", 20, 20, 40, 40, "#ff0000"), rectNode("b", 120, 60, 30, 30, "#0000ff")});
}

std::shared_ptr<const doc::PageDocument> plainPage() {
    return shared(pageOf(twoRects(), 200, 120));
}

// --- Frames -------------------------------------------------------------------------------

struct FrameState {
    // These defaults must match what the test body gives the canvas before the change, because the
    // reference image is painted from this struct and not from the canvas.
    std::shared_ptr<const doc::PageDocument> doc = plainPage();
    Viewport viewport;
    double dpr = 1;
    int width = 200, height = 120;
};

// A change has to be applied twice, to the canvas and to the FrameState. If only one side is
// updated, the size or reference comparison fails.
struct ChangeCase {
    const char* name;
    std::function<void(PageCanvas&, FrameState&)> change;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class PageCanvasChange : public ::testing::TestWithParam<ChangeCase> {};

// Every change is painted by the stage in exactly one frame, and that frame is the canvas's.
TEST_P(PageCanvasChange, BringsOneFrameOfTheStagesPixels) {
    ensureGuiApp();
    PageCanvas canvas(pageOptions());
    FrameState s;
    canvas.setStageSize(s.width, s.height);
    canvas.setDocument(s.doc, "1");
    // The spy is attached after both setters, so a count of 1 means the first frame was painted
    // during settle() and that size and document together cost one frame.
    QSignalSpy frames(&canvas, &PageCanvas::framePainted);
    ASSERT_TRUE(settle(canvas));
    ASSERT_EQ(frames.count(), 1);

    GetParam().change(canvas, s);
    ASSERT_TRUE(settle(canvas));
    EXPECT_EQ(frames.count(), 2);
    // The frame is measured in device pixels: 200 x 120 at ratio 2 gives 400 x 240.
    EXPECT_EQ(canvas.frame().size(), QSize(qRound(s.width * s.dpr), qRound(s.height * s.dpr)));
    EXPECT_EQ(differingPixels(canvas.frame(), canvas.stage().image()), 0);
    // The stage comparison alone would pass if canvas and stage were wrong in the same way; the
    // separately painted reference rules that out.
    EXPECT_EQ(differingPixels(canvas.frame(),
                              referencePaint(*s.doc, s.viewport, s.dpr, s.width, s.height)),
              0);
    EXPECT_EQ(canvas.devicePixelRatio(), s.dpr);
}

// The case name becomes the test name's suffix, so names must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Changes, PageCanvasChange,
    ::testing::Values(ChangeCase{"NewDocument",
                                 [](PageCanvas& c, FrameState& s) {
                                     s.doc = shared(pageOf(twoRects(), 200, 120, "#eeeeee"));
                                     c.setDocument(s.doc, "2");
                                 }},
                      ChangeCase{"PreviewEdit",
                                 [](PageCanvas& c, FrameState& s) {
                                     s.doc = edited(*s.doc, 0, {{"x", 60}});
                                     c.setPreviewDocument(s.doc, "2");
                                 }},
                      ChangeCase{"Pan",
                                 [](PageCanvas& c, FrameState& s) {
                                     // Viewport takes the pan first and the zoom last, unlike
                                     // viewport::View in the workspace tests, which starts with
                                     // the zoom.
                                     s.viewport = {10, -5, 1};
                                     c.setViewport(s.viewport);
                                 }},
                      ChangeCase{"Zoom",
                                 [](PageCanvas& c, FrameState& s) {
                                     s.viewport = {0, 0, 1.5};
                                     c.setViewport(s.viewport);
                                 }},
                      ChangeCase{"StageSize",
                                 [](PageCanvas& c, FrameState& s) {
                                     // The stage becomes smaller than the 200 x 120 page, yet "b"
                                     // still fits exactly, ending at x 150 and y 90.
                                     s.width = 150;
                                     s.height = 90;
                                     c.setStageSize(s.width, s.height);
                                 }},
                      ChangeCase{"DevicePixelRatio",
                                 [](PageCanvas& c, FrameState& s) {
                                     s.dpr = 2;
                                     c.setDevicePixelRatio(2);
                                     // s.dpr stays 2, so if either bad value were taken over, the
                                     // frame size and the final ratio check would fail.
                                     c.setDevicePixelRatio(std::nan("")); // ignored
                                     c.setDevicePixelRatio(-1);           // ignored
                                 }},
                      ChangeCase{"RenderRequest",
                                 [](PageCanvas& c, FrameState&) { c.requestRender(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageCanvasFrames, AfterDisposeFramesAreNoLongerAnnounced) {
    ensureGuiApp();
    PageCanvas canvas(pageOptions());
    canvas.setStageSize(200, 120);
    canvas.setDocument(plainPage(), "1");
    ASSERT_TRUE(settle(canvas));
    // A deep copy, so later painting into the canvas's own image could not alter the picture it is
    // compared with.
    const QImage before = canvas.frame().copy();
    EXPECT_TRUE(pixelNear(before, 40, 40, kRed));
    EXPECT_TRUE(pixelNear(before, 135, 75, kBlue));
    QSignalSpy frames(&canvas, &PageCanvas::framePainted);
    canvas.dispose();
    // A pan of 30 would shift both rectangles, so an unchanged frame shows that the disposed
    // canvas did not repaint.
    canvas.setViewport({30, 0, 1});
    ASSERT_TRUE(settle(canvas));
    EXPECT_EQ(frames.count(), 0);
    EXPECT_EQ(differingPixels(canvas.frame(), before), 0);
}

// --- Bitmaps ------------------------------------------------------------------------------

// Tiles are drawn while the camera moves: the decode of the image drops only the tile under
// the image node, and the frames after it show the pixels the plain path paints.
TEST(PageCanvasBitmaps, AnArrivingBitmapDropsOnlyTheTilesUnderItsNode) {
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
    // The canvas needs the gate's loader to be built but must outlive the gate. Locals are
    // destroyed in reverse order, so the empty optional is declared first and filled once the gate
    // exists.
    std::optional<PageCanvas> holder;
    LoadGate gate; // opens before the canvas goes, should an assertion end the test early
    PageCanvas::Options o = pageOptions();
    o.load = gate.loader(pngBytes(10, 6, orange));
    PageCanvas& canvas = holder.emplace(o);

    canvas.setStageSize(800, 600);
    // Set before the document, so that the very first frame is already composed of tiles.
    canvas.stage().setCameraMoving(true);
    canvas.setDocument(page, "1");
    const TileRange range = visibleTiles({}, 1, {800, 600}, 1);
    // The range includes both ends, hence the + 1 on each axis.
    const size_t visible =
        size_t(range.column1 - range.column0 + 1) * size_t(range.row1 - range.row0 + 1);
    // With several tiles in view, dropping one can be told apart from dropping all of them.
    ASSERT_GE(visible, 4u);
    ASSERT_TRUE(settle(canvas, false)); // the image's load waits at the gate
    ASSERT_EQ(canvas.stage().tiles().size(), visible);
    EXPECT_NE(pixelAt(canvas.frame(), 50, 40), orange);

    std::vector<std::string> tilesAtArrival;
    StageFrame frameAtArrival;
    // Takes a snapshot at the first frame painted with the bitmap present and ignores later ones.
    // It has to happen inside the signal, because by the time settle() returns the dropped tile
    // has been drawn again.
    QObject::connect(&canvas, &PageCanvas::framePainted, [&] {
        if (!tilesAtArrival.empty() || !canvas.bitmaps().contains("img-a")) return;
        tilesAtArrival = canvas.stage().tiles().keys();
        frameAtArrival = canvas.stage().lastFrame();
    });
    gate.open();
    ASSERT_TRUE(settle(canvas));
    ASSERT_FALSE(tilesAtArrival.empty());
    // Both key lists are sorted, so the comparison does not depend on the order in which the cache
    // lists its tiles.
    std::sort(tilesAtArrival.begin(), tilesAtArrival.end());
    std::vector<std::string> others;
    for (int r = range.row0; r <= range.row1; ++r)
        for (int col = range.column0; col <= range.column1; ++col)
            if (r != 0 || col != 0) others.push_back(tileKey(1, col, r));
    std::sort(others.begin(), others.end());
    EXPECT_EQ(tilesAtArrival, others);
    EXPECT_EQ(frameAtArrival.tilesMissing, 1);

    // The dropped tile is back once the canvas has settled, so the count is the full one again.
    EXPECT_EQ(canvas.stage().tiles().size(), visible);
    EXPECT_EQ(pixelAt(canvas.frame(), 50, 40), orange);
    EXPECT_EQ(
        differingPixels(canvas.frame(), referencePaint(*page, {}, 1, 800, 600, &canvas.bitmaps())),
        0);
}

// --- Image URLs ---------------------------------------------------------------------------

doc::Json imageNode(const std::string& src) {
    // The node carries src in place of imageId, and that URL string itself serves as the bitmap
    // key, as the isFailed(url) check relies on.
    return {{"id", "i"},    {"kind", "image"}, {"x", 20},   {"y", 20},
            {"width", 100}, {"height", 60},    {"src", src}};
}

// The URL comes from a function because the file cases need the temporary directory, which exists
// only once the test body runs. The failure text is compared only when draws is false.
struct UrlCase {
    const char* name;
    std::function<std::string(const QTemporaryDir&)> url;
    bool draws; // else the key fails and its placeholder is drawn
    const char* failure = "";
};
void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr uint32_t kGreen = 0xff20c040u;

class PageCanvasImageUrl : public ::testing::TestWithParam<UrlCase> {};

// The default loader reads URL keys: the page is drawn once without the image and once
// more when it arrived (or failed), and then nothing is pending.
TEST_P(PageCanvasImageUrl, DrawsOnceMoreWhenTheImageArrived) {
    ensureGuiApp();
    const UrlCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string url = c.url(dir);
    // Declared before the canvas so that it outlives it, since the callback holds a reference to
    // it.
    std::vector<BitmapEvent> events;
    PageCanvas::Options o = pageOptions();
    o.onBitmapEvent = [&](const BitmapEvent& e) { events.push_back(e); };
    PageCanvas canvas(o);
    // Attached before the stage size and document are set, so the frame without the image is
    // counted as well.
    QSignalSpy frames(&canvas, &PageCanvas::framePainted);
    canvas.setStageSize(200, 120);
    const auto page = shared(pageOf(doc::Json::array({imageNode(url)}), 200, 120));
    canvas.setDocument(page, "1");
    ASSERT_TRUE(settle(canvas));
    EXPECT_EQ(frames.count(), 2);
    // Still 1 after the second frame, so painting again does not start another load, even for a
    // key that failed.
    EXPECT_EQ(canvas.bitmaps().loadsStarted(), 1);
    EXPECT_EQ(canvas.bitmaps().isFailed(url), !c.draws);
    EXPECT_EQ(pixelNear(canvas.frame(), 50, 40, kGreen), c.draws);
    EXPECT_EQ(
        differingPixels(canvas.frame(), referencePaint(*page, {}, 1, 200, 120, &canvas.bitmaps())),
        0);
    if (c.draws) {
        EXPECT_TRUE(events.empty());
    } else {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, kAssetUnavailable);
        EXPECT_EQ(events[0].message, c.failure);
        // The reference above uses the canvas's own bitmaps and would also match if neither side
        // drew a placeholder. Comparing with an empty page shows that something was painted; the
        // node covers 100 x 60 = 6000 pixels, well above the threshold of 100.
        const doc::PageDocument empty = pageOf(doc::Json::array(), 200, 120);
        EXPECT_GT(differingPixels(canvas.frame(), referencePaint(empty, {}, 1, 200, 120)), 100)
            << "the placeholder is drawn";
    }
}

// The QFile closes and flushes when it goes out of scope, so the PNG is complete on disk before
// the caller uses the URL.
std::string writePng(const QTemporaryDir& dir) {
    const QString path = dir.filePath("green.png");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pngBytes(10, 6, kGreen));
    return QUrl::fromLocalFile(path).toString().toStdString();
}

// The three failures stop at different steps: the file was never written, the data URL has no
// comma and so no payload, and the last URL parses but its bytes are no image.
INSTANTIATE_TEST_SUITE_P(
    Urls, PageCanvasImageUrl,
    ::testing::Values(
        UrlCase{"Base64DataUrl",
                [](const QTemporaryDir&) {
                    return "data:image/png;base64," +
                           pngBytes(10, 6, kGreen).toBase64().toStdString();
                },
                true},
        UrlCase{"PercentEncodedDataUrl",
                [](const QTemporaryDir&) {
                    // Without the ";base64" marker the payload is read as percent-encoded bytes.
                    return "data:image/png," +
                           pngBytes(10, 6, kGreen).toPercentEncoding().toStdString();
                },
                true},
        UrlCase{"FileUrl", writePng, true},
        UrlCase{"MissingFile",
                [](const QTemporaryDir& dir) {
                    return QUrl::fromLocalFile(dir.filePath("none.png")).toString().toStdString();
                },
                false, kImageUrlUnreadable},
        UrlCase{"MalformedDataUrl",
                [](const QTemporaryDir&) { return std::string("data:image/png;base64"); }, false,
                kDataUrlMalformed},
        UrlCase{"UndecodableBytes",
                [](const QTemporaryDir&) { return std::string("data:image/png,not-a-png"); }, false,
                "Image could not be decoded"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zuv::canvas
