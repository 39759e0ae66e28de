/*
 * Drives StageRenderer through its setters and paintNow, then checks two things: which kind of
 * frame it chose (full, partial, split, snapshot or tiles) and whether the pixels match a paint
 * from scratch. The cheaper frame kinds build on an earlier paint, so most tests first commit a
 * document, paint it, and only then change one thing. Tile and image work finishes on worker
 * threads, so those tests pump events until the job count drops to zero before they look at the
 * result.
 */
#include "stage_test_support.h"

#include "canvas/stage/bitmap_cache.h"
#include "canvas/stage/node_list_change.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace zuv::canvas {
namespace {

using namespace testing;

// The parameters move "a" alone. At the default position the three rectangles lie apart, so an
// edit of one does not uncover or hide another.
doc::Json threeRects(double ax = 10, double ay = 10) {
    return doc::Json::array({rectNode("a", ax, ay, 40, 40, "#ff0000"),
                             rectNode("b", 200, 100, 50, 50, "#0000ff"),
                             rectNode("c", 300, 200, 30, 30, "#00aa00")});
}

StageRenderer::Settings quiet() {
    StageRenderer::Settings s;
    s.frameIntervalMs = 0;
    return s;
}

StageRenderer::Settings withEngine(bool engine) {
    StageRenderer::Settings s = quiet();
    s.useSceneEngine = engine;
    return s;
}

// A stage position is document * zoom + pan, and a device position is that times dpr. With
// View{{-13, 7, 1.25}, 2}, document (10, 10) is stage (-0.5, 19.5) and device (-1, 39).
struct View {
    Viewport viewport;
    double dpr;
};

class PreviewDrag : public ::testing::TestWithParam<View> {
  protected:
    void SetUp() override {
        ensureGuiApp();
        stage.setStageSize(400, 300);
        stage.setViewport(GetParam().viewport);
        stage.setDevicePixelRatio(GetParam().dpr);
        // A single selected node is a condition for the partial repaint; with two, the same drag
        // repaints fully (see TwoSelectedNodesRepaintFully).
        stage.setChromeState({.selectedCount = 1});
    }
    // Paints a page of `nodes` whole, then drags the first node to (60.5, 20.25) as a preview
    // edit and paints again; the page after the drag.
    std::shared_ptr<const doc::PageDocument> paintThenDragTheFirstNode(const doc::Json& nodes) {
        auto base = pageOf(nodes, 400, 300);
        stage.setDocument(shared(base), "1");
        // This whole paint is the baseline: a partial repaint keeps its pixels outside the dirty
        // area, so without it there would be nothing to build on.
        stage.paintNow();
        EXPECT_EQ(stage.lastFrame().kind, FrameKind::Full);
        auto moved = edited(base, 0, {{"x", 60.5}, {"y", 20.25}});
        stage.setPreviewDocument(moved, "2");
        stage.paintNow();
        return moved;
    }
    StageRenderer stage{quiet()};
};

TEST_P(PreviewDrag, RepaintsOnlyTheOldAndNewBoundsWithTheFullPaintsPixels) {
    const View v = GetParam();
    auto moved = paintThenDragTheFirstNode(threeRects());
    ASSERT_EQ(stage.lastFrame().kind, FrameKind::Partial);
    // Both the old and the new bounds go in. Leaving out the old ones would keep a ghost of the
    // node at (10, 10); leaving out the new ones would cut off the node at (60.5, 20.25).
    auto want = dirtyDeviceRect({{10, 10, 40, 40}, {60.5, 20.25, 40, 40}}, v.viewport, v.dpr,
                                stage.deviceSize());
    ASSERT_TRUE(want);
    EXPECT_EQ(stage.lastFrame().repainted, want);
    QImage full = referencePaint(*moved, v.viewport, v.dpr, 400, 300);
    EXPECT_EQ(differingPixels(stage.image(), full), 0);
}

// Dissolve picks its pixels by their place on the stage: a repaint of part of the stage must
// pick the same ones as the full paint, or the repainted area shows a seam.
TEST_P(PreviewDrag, ARepaintedDissolveKeepsItsPixels) {
    const View v = GetParam();
    doc::Json nodes = threeRects();
    // The veil spans x 5..175 and y 5..135, so it covers the dragged node both at 10..50 and at
    // 60.5..100.5. The repainted area therefore lies under dissolved pixels in both places.
    doc::Json veil = rectNode("veil", 5, 5, 170, 130, "#00ff00");
    veil["blendMode"] = "dissolve";
    veil["opacity"] = 0.5;
    nodes.push_back(veil);
    auto moved = paintThenDragTheFirstNode(nodes);
    ASSERT_EQ(stage.lastFrame().kind, FrameKind::Partial);
    QImage full = referencePaint(*moved, v.viewport, v.dpr, 400, 300);
    EXPECT_EQ(differingPixels(stage.image(), full), 0);
}

// The second and third views put node edges on fractional stage positions and use other device
// ratios, so rounding of the dirty rectangle is tested as well as the plain 1:1 case.
INSTANTIATE_TEST_SUITE_P(Views, PreviewDrag,
                         ::testing::Values(View{{0, 0, 1}, 1}, View{{-13, 7, 1.25}, 2},
                                           View{{3.5, -2.25, 0.8}, 1.5}));

// Starts each test from a committed page that has already been painted whole with one node
// selected, so what the next frame does depends on the changes the test itself makes.
class StageFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureGuiApp();
        stage.setStageSize(400, 300);
        stage.setChromeState({.selectedCount = 1});
        stage.setDocument(shared(base), "1");
        stage.paintNow();
    }
    // Each drag edits `base`, not the previous preview, so drags do not add up. The counter gives
    // every preview a new version string, and `last` keeps the page for comparing pixels
    // afterwards.
    void drag(double x, double y, double size = 40) {
        last = edited(base, 0, {{"x", x}, {"y", y}, {"width", size}, {"height", size}});
        stage.setPreviewDocument(last, "v" + std::to_string(++edits));
        stage.paintNow();
    }
    doc::PageDocument base = pageOf(threeRects(), 400, 300);
    std::shared_ptr<const doc::PageDocument> last;
    int edits = 0;
    StageRenderer stage{quiet()};
};

TEST_F(StageFrames, TwoSelectedNodesRepaintFully) {
    stage.setChromeState({.selectedCount = 2});
    // Painting the new selection first leaves the drag as the sole change since the last frame, so
    // the full repaint is due to the two selected nodes and not to a pending chrome change.
    stage.paintNow();
    drag(60, 20);
    EXPECT_EQ(stage.lastFrame().kind, FrameKind::Full);
}

// Frames that may not repaint partially; on this page of opaque plain rectangles the edit
// split takes them (a full repaint otherwise, see below).
TEST_F(StageFrames, AnyOtherChangeSinceTheLastPaintMakesTheDragRepaintWhole) {
    // No paint follows here, so the drag's frame has to take in a camera change and an edit
    // together; the old pixels are in the wrong place and cannot be kept.
    stage.setViewport({1, 0, 1});
    drag(60, 20);
    EXPECT_EQ(stage.lastFrame().kind, FrameKind::Split);
    // The next drag frame, with nothing else changed, is partial again.
    drag(70, 20);
    EXPECT_EQ(stage.lastFrame().kind, FrameKind::Partial);
    double x = 80;
    for (ChromeState busy : {ChromeState{.marquee = true}, ChromeState{.hoveredNode = true},
                             ChromeState{.selectToolActive = false}}) {
        // Unlike the viewport above, each state is painted before the drag. The drag is then the
        // only change, which shows that the state being on, not just its switching on, rules out a
        // partial repaint.
        stage.setChromeState(busy);
        stage.paintNow();
        drag(x += 10, 20);
        EXPECT_EQ(stage.lastFrame().kind, FrameKind::Split);
    }
}

TEST_F(StageFrames, ADirtyAreaOfHalfTheStageOrMoreIsNotRepaintedPartially) {
    // The new bounds contain the old ones, so the dirty area is 90,000 of 120,000 pixels, three
    // quarters of the stage.
    drag(0, 0, 300); // 300 x 300 of 400 x 300
    EXPECT_EQ(stage.lastFrame().kind, FrameKind::Split);
    EXPECT_EQ(differingPixels(stage.image(), referencePaint(*last, {}, 1, 400, 300)), 0);
}

// The node hidden for in-place editing (its editor draws it) changes with every keystroke:
// those previews keep the artwork, and a preview that also moves another node repaints it,
// both as the full paint without the hidden node.
TEST_F(StageFrames, PreviewsOfTheHiddenNodeAloneKeepTheArtwork) {
    // The hidden node is the first one, the same node that drag() edits.
    const std::string hidden = base.nodes[0]->id();
    stage.setHiddenNodeId(hidden);
    // This paint leaves a still frame without the hidden node, which the previews below can reuse.
    stage.paintNow();
    // Paints the page from scratch, without the stage and its cached frames, as the expected
    // picture. The options leave the viewport at its default, which matches the stage because the
    // test never moves the camera.
    auto withoutHidden = [&](const doc::PageDocument& page) {
        RenderOptions o;
        o.doc = &page;
        o.stageWidth = 400;
        o.stageHeight = 300;
        o.hiddenNodeId = hidden;
        QImage img(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
        paintScene(img, o);
        return img;
    };
    // At x 150..240, y 120..210 the node would show to the left of "b", which starts at x 200, so
    // painting it by mistake would change pixels.
    drag(150, 120, 90);
    EXPECT_EQ(stage.lastFrame().kind, FrameKind::Snapshot);
    EXPECT_EQ(differingPixels(stage.image(), withoutHidden(*last)), 0);

    auto both = std::make_shared<doc::PageDocument>(*last);
    // Assigning new nodes into the copied list leaves `last` as it was. Node 0 is hidden and its
    // change stays invisible, but node 1 moves from x 200 to 225, so the still frame no longer
    // fits.
    both->nodes[0] = both->nodes[0]->with({{"width", 60}});
    both->nodes[1] = both->nodes[1]->with({{"x", both->nodes[1]->x() + 25}});
    stage.setPreviewDocument(both, "both");
    stage.paintNow();
    EXPECT_NE(stage.lastFrame().kind, FrameKind::Snapshot);
    EXPECT_EQ(differingPixels(stage.image(), withoutHidden(*both)), 0);

    // Shown again, the node is painted where the last preview put it.
    stage.setHiddenNodeId("");
    stage.paintNow();
    EXPECT_EQ(differingPixels(stage.image(), referencePaint(*both, {}, 1, 400, 300)), 0);
}

// Returns the largest difference in a single colour or alpha channel over all pixels. Images of
// different size give 256, more than two 8-bit channels can differ by, so no tolerance a caller
// picks lets them pass.
int largestChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Each pixel packs four 8-bit channels, taken apart by shifts of 0, 8, 16 and 24. For
            // example 0xffff0000 against 0xfffe0001 gives 1: red and blue are each off by one.
            uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            for (int sh = 0; sh < 32; sh += 8)
                worst = std::max(worst, std::abs(int((p >> sh) & 255) - int((q >> sh) & 255)));
        }
    return worst;
}

class EditSplitFrames : public ::testing::TestWithParam<View> {
  protected:
    void SetUp() override { ensureGuiApp(); }
};

// A big node dragged over others on a page of opaque rectangles: layers below and above it
// are painted once and reused while only that node changes; every frame shows what a full
// paint shows (within a level of rounding where the upper layer's edges are composited).
TEST_P(EditSplitFrames, LayersAreReusedAndFramesMatchTheFullPaint) {
    View v = GetParam();
    StageRenderer stage(quiet());
    stage.setStageSize(400, 300);
    stage.setViewport(v.viewport);
    stage.setDevicePixelRatio(v.dpr);
    stage.setChromeState({.selectedCount = 1, .selectedId = "b"});
    // The edited "b" is the middle node, so "a" belongs to the layer below it and "c" to the one
    // above. It covers 300 x 260 of 400 x 300, 65% of the stage, which is too much for a partial
    // repaint.
    auto base = pageOf(doc::Json::array({rectNode("a", 10.5, 10, 120, 90, "#ff0000"),
                                         rectNode("b", 0, 0, 300, 260, "#0000ff"),
                                         rectNode("c", 150.25, 80.5, 60, 60, "#00aa00")}),
                       400, 300);
    stage.setDocument(shared(base), "1");
    stage.paintNow();
    qint64 lowerKey = 0;
    for (int step = 0; step < 3; ++step) {
        // The steps put "b" at (20.5, 0), (33.75, 5.75) and (47, 11.5), so its edges fall on
        // fractions of a pixel and the layers are blended along them.
        auto moved = edited(base, 1, {{"x", 20.5 + step * 13.25}, {"y", 5.75 * step}});
        stage.setPreviewDocument(moved, "p" + std::to_string(step));
        stage.paintNow();
        ASSERT_EQ(stage.lastFrame().kind, FrameKind::Split) << step;
        ASSERT_TRUE(stage.editSplit().valid);
        // Qt gives an image a new cache key when its pixels are modified, so an unchanged key in
        // the later steps shows that the lower layer was reused, not painted again with the same
        // result.
        if (step == 0) lowerKey = stage.editSplit().lower.cacheKey();
        EXPECT_EQ(stage.editSplit().lower.cacheKey(), lowerKey) << "layers repainted";
        QImage full = referencePaint(*moved, v.viewport, v.dpr, 400, 300);
        EXPECT_LE(largestChannelDifference(stage.image(), full), 1) << step;
    }
    // A camera change repaints the layers; committing the edit ends the split.
    Viewport panned = v.viewport;
    panned.panX += 7;
    stage.setViewport(panned);
    auto moved = edited(base, 1, {{"x", 90}});
    stage.setPreviewDocument(moved, "p9");
    stage.paintNow();
    ASSERT_EQ(stage.lastFrame().kind, FrameKind::Split);
    EXPECT_NE(stage.editSplit().lower.cacheKey(), lowerKey);
    EXPECT_LE(
        largestChannelDifference(stage.image(), referencePaint(*moved, panned, v.dpr, 400, 300)),
        1);
    // The committed page is the very one just previewed. The full frame thus comes from the commit
    // itself, not from a difference in content.
    stage.setDocument(moved, "committed");
    stage.paintNow();
    EXPECT_EQ(stage.lastFrame().kind, FrameKind::Full);
    EXPECT_FALSE(stage.editSplit().valid);
}

INSTANTIATE_TEST_SUITE_P(Views, EditSplitFrames,
                         ::testing::Values(View{{0, 0, 1}, 1}, View{{-13, 7, 1.25}, 2}));

// Gives "b" one property at a time that a plain opaque rectangle lacks, and checks that each of
// them rules out the split. The node is big enough that moving it dirties x 0..340, y 0..260, over
// half the stage, so a partial repaint is not an option either.
TEST(EditSplit, OnlyPagesOfOpaquePlainRectanglesSplit) {
    ensureGuiApp();
    auto nodes = [](const doc::Json& patch) {
        doc::Json b = rectNode("b", 0, 0, 300, 260, "#0000ff");
        // update() adds keys or overwrites those already there: the gradient replaces the solid
        // fill, and the empty object of the first case leaves the rectangle plain.
        b.update(patch);
        return doc::Json::array({rectNode("a", 10, 10, 40, 40, "#ff0000"), b});
    };
    struct Case {
        const char* name;
        doc::Json patch;
        bool splits;
    } cases[] = {
        {"plain", doc::Json::object(), true},
        {"translucent", {{"opacity", 0.5}}, false},
        {"rotated", {{"rotation", 10}}, false},
        {"rounded", {{"cornerRadius", 4}}, false},
        {"stroked", {{"stroke", "#000000"}}, false},
        {"shadowed", {{"effects", doc::Json::array({{{"type", "drop-shadow"}}})}}, false},
        {"gradient", {{"fill", "linear-gradient(90deg, #000000 0%, #ffffff 100%)"}}, false},
        {"blended", {{"blendMode", "multiply"}}, false},
    };
    for (const Case& c : cases) {
        // A new stage for each case keeps the layers and still frame of one case from affecting
        // the next.
        StageRenderer stage(quiet());
        stage.setStageSize(400, 300);
        stage.setChromeState({.selectedCount = 1});
        auto base = pageOf(nodes(c.patch), 400, 300);
        stage.setDocument(shared(base), "1");
        stage.paintNow();
        auto moved = edited(base, 1, {{"x", 40}});
        stage.setPreviewDocument(moved, "2");
        stage.paintNow();
        // A false `splits` says just that the frame is not a split, and leaves open which other
        // kind it is. The pixels are compared in both cases.
        EXPECT_EQ(stage.lastFrame().kind == FrameKind::Split, c.splits) << c.name;
        EXPECT_LE(largestChannelDifference(stage.image(), referencePaint(*moved, {}, 1, 400, 300)),
                  1)
            << c.name;
    }
}

TEST_F(StageFrames, TheStillFrameIsReusedForChromeOnlyChanges) {
    ASSERT_TRUE(stage.hasSnapshot());
    // QImage copies share their pixels until one is written to, so `before` keeps the old picture
    // when the stage paints again.
    QImage before = stage.image();
    int chromeCalls = 0;
    stage.setChromePainter([&](QImage& img, const RenderOptions&) {
        ++chromeCalls;
        img.setPixel(0, 0, 0xff123456u);
    });
    stage.setChromeState({.selectedCount = 1, .hoveredNode = true});
    stage.paintNow();
    EXPECT_EQ(stage.lastFrame().kind, FrameKind::Snapshot);
    EXPECT_EQ(chromeCalls, 1);
    EXPECT_EQ(stage.image().pixel(0, 0), 0xff123456u); // chrome drawn over the copy
    // The painter sets a single pixel, so a count of 1 means that the artwork under the chrome
    // came back unchanged.
    EXPECT_EQ(differingPixels(stage.image(), before), 1);
    stage.setViewport({5, 0, 1});
    stage.paintNow();
    EXPECT_EQ(stage.lastFrame().kind, FrameKind::Full);
}

TEST(StageSnapshot, StagesAbove48MiBAreNeverCached) {
    ensureGuiApp();
    struct Case {
        int w, h;
        double dpr;
        bool cached;
    };
    // The limit applies to device pixels. At 4 bytes each, 2600 x 2600 takes about 26 MiB and is
    // kept; at ratio 1.5 it becomes 3900 x 3900, about 58 MiB, so the second paint has no still
    // frame to use and is full again.
    for (Case c : {Case{2600, 2600, 1, true}, Case{2600, 2600, 1.5, false}}) {
        StageRenderer stage(quiet());
        stage.setStageSize(c.w, c.h);
        stage.setDevicePixelRatio(c.dpr);
        stage.setDocument(shared(pageOf(threeRects(), 400, 300)), "1");
        stage.paintNow();
        EXPECT_EQ(stage.hasSnapshot(), c.cached) << c.dpr;
        stage.paintNow();
        EXPECT_EQ(stage.lastFrame().kind, c.cached ? FrameKind::Snapshot : FrameKind::Full);
    }
}

TEST(StageScheduling, RequestsInOneFrameCoalesceIntoOnePaint) {
    ensureGuiApp();
    StageRenderer stage(quiet());
    stage.setStageSize(100, 100);
    stage.setDocument(shared(pageOf(threeRects(), 100, 100)), "1");
    int paints = 0, documentPaints = 0;
    stage.subscribeRender([&](bool readback) {
        EXPECT_FALSE(readback);
        ++paints;
    });
    // With `true` the subscriber is told of document paints only, so its count stays at 1 after
    // the viewport change below while the other one reaches 2.
    stage.subscribeRender([&](bool) { ++documentPaints; }, true);
    for (int i = 0; i < 5; ++i)
        stage.requestRender();
    ASSERT_TRUE(pumpUntil([&] { return !stage.framePending(); }));
    // One more round of events gives a wrongly queued second frame the chance to run before the
    // paints are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(documentPaints, 1);
    // No requestRender() follows: changing the viewport has to schedule the frame by itself.
    stage.setViewport({2, 2, 1}); // not a document change
    ASSERT_TRUE(pumpUntil([&] { return !stage.framePending(); }));
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(documentPaints, 1);
}

// Image pixels that arrive only when the test opens the gate, so tile jobs stay on their
// worker threads until then.
class GatedImages : public ImageSource {
  public:
    GatedImages() : ready_(open_.get_future().share()) {
        image_ = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
        image_.fill(0xff808000u);
    }
    void open() {
        // A promise may be set once and throws on a second try. Tests open the gate themselves and
        // TearDown opens it again, so the exchange lets just the first call through.
        if (!opened_.exchange(true)) open_.set_value();
    }
    // Waits for the gate; once it is open, later calls pass at once. The test thread is the one
    // that opens it, so a call from that thread before open() would hang the test.
    QImage bitmapOf(const doc::Node&) const override {
        ready_.wait();
        return image_;
    }
    QImage imageFor(std::string_view) const override { return image_; }

  private:
    // Must stay declared before ready_, which the constructor initialises from it. The future is
    // shared so that several workers can wait on it at once.
    std::promise<void> open_;
    std::atomic<bool> opened_{false};
    std::shared_future<void> ready_;
    QImage image_;
};

// The image spans x 100..1300, y 80..980 and so covers the whole view of the tile tests, document
// x 300..1100, y 200..800. Each tile there needs its pixels and waits at the gate.
doc::Json bigPage() {
    doc::Json nodes = doc::Json::array();
    nodes.push_back({{"id", "img"},
                     {"kind", "image"},
                     {"x", 100},
                     {"y", 80},
                     {"width", 1200},
                     {"height", 900},
                     {"imageId", "img-1"}});
    nodes.push_back(rectNode("a", 320, 220, 60, 60, "#ff0000"));  // tile (0, 0)
    nodes.push_back(rectNode("b", 700, 260, 80, 40, "#0000ff"));  // tile (1, 0)
    nodes.push_back(rectNode("c", 1100, 700, 90, 90, "#00aa00")); // tile (2, 1)
    return nodes;
}

class StageTilesTest : public ::testing::TestWithParam<bool> { // scene engine on?
  protected:
    void SetUp() override {
        ensureGuiApp();
        stage.setImages(&images);
        stage.setStageSize(800, 600);
        stage.setViewport({-300, -200, 1});
        stage.setDocument(shared(base), "1");
        // Tiles are what a moving camera draws. Motion starts after the viewport is set, so the
        // tile scale is frozen at 1 for the tests that follow.
        stage.setCameraMoving(true);
    }
    void TearDown() override { images.open(); } // a failed test must not leave workers waiting
    // Leaves the stage holding all tiles of the current view. The paint is needed to schedule the
    // jobs, and the gate opens first so that they can finish.
    void fill() {
        images.open();
        stage.paintNow();
        ASSERT_TRUE(pumpUntil([&] { return stage.tileJobsInFlight() == 0; }));
    }
    // Declared before the stage and therefore destroyed after it, since the stage holds a pointer
    // to this object.
    GatedImages images;
    doc::PageDocument base = pageOf(bigPage(), 1500, 1100);
    StageRenderer stage{withEngine(GetParam())};
};

TEST_P(StageTilesTest, AFrameDrawsTheTilesItHasAndPaintsTheRestOnWorkers) {
    stage.paintNow(); // the workers block on the gate; the frame must not
    const StageFrame& f = stage.lastFrame();
    EXPECT_EQ(f.kind, FrameKind::Tiles);
    EXPECT_EQ(f.tilesDrawn, 0);
    EXPECT_EQ(f.tilesMissing, 6); // columns 0..2, rows 0..1
    EXPECT_EQ(f.tilesScheduled, 6);
    EXPECT_EQ(stage.tileJobsInFlight(), 6);
    stage.paintNow(); // nothing is scheduled twice
    EXPECT_EQ(stage.lastFrame().tilesScheduled, 0);
    images.open();
    ASSERT_TRUE(pumpUntil([&] { return stage.tileJobsInFlight() == 0; }));
    stage.paintNow();
    EXPECT_EQ(stage.lastFrame().tilesDrawn, 6);
    EXPECT_EQ(stage.lastFrame().tilesMissing, 0);
    // At scale 1 and a whole-pixel pan the tiles give the pixels of a direct paint.
    QImage direct = referencePaint(base, {-300, -200, 1}, 1, 800, 600, &images);
    EXPECT_EQ(differingPixels(stage.image(), direct), 0);
}

TEST_P(StageTilesTest, PanningReusesTilesAndTheScaleStaysFrozen) {
    fill();
    // The view moves to document x 340..1140, which still falls in columns 0..2, so the same six
    // tiles serve it.
    stage.setViewport({-340, -200, 1});
    stage.paintNow();
    EXPECT_EQ(stage.lastFrame().tilesDrawn, 6);
    EXPECT_EQ(stage.lastFrame().tilesScheduled, 0);
    stage.setViewport({-340, -200, 1.3});
    stage.paintNow();
    EXPECT_EQ(stage.lastFrame().tileScale, 1);
    // Stopping and starting again begins a new motion, which picks its scale afresh. For zoom 1.3
    // that is the square root of 2, so the tile scale need not equal the zoom.
    stage.setCameraMoving(false);
    stage.setCameraMoving(true);
    stage.paintNow();
    EXPECT_NEAR(stage.lastFrame().tileScale, std::sqrt(2.0), 1e-12);
}

TEST_P(StageTilesTest, ReorderingNodesClearsTheTiles) {
    fill();
    ASSERT_EQ(stage.tiles().size(), 6u);
    auto swapped = std::make_shared<doc::PageDocument>(base);
    // The node objects stay the same and only their order differs, so comparing the nodes one by
    // one without their order would miss this change. The tiles go in setDocument already, before
    // any paint.
    std::swap(swapped->nodes[1], swapped->nodes[2]);
    stage.setDocument(swapped, "2");
    EXPECT_EQ(stage.tiles().size(), 0u);
}

TEST_P(StageTilesTest, AColourChangeInvalidatesOnlyTheTilesUnderTheNode) {
    fill();
    stage.setDocument(edited(base, 1, {{"fill", "#ffff00"}}), "2"); // a lies in tile (0, 0)
    EXPECT_EQ(stage.tiles().size(), 5u);
    EXPECT_FALSE(stage.tiles().contains(tileKey(1, 0, 0)));
    EXPECT_TRUE(stage.tiles().contains(tileKey(1, 1, 0)));
    EXPECT_TRUE(stage.tiles().contains(tileKey(1, 2, 1)));
}

TEST_P(StageTilesTest, AfterMotionTheCurrentViewIsRefinedOneTileAtATime) {
    images.open();
    stage.setViewport({-300, -200, 2}); // tile scale 2: other tiles than the frozen ones
    stage.setCameraMoving(false);
    stage.paintNow();
    EXPECT_EQ(stage.lastFrame().kind, FrameKind::Full);
    EXPECT_LE(stage.tileJobsInFlight(), 1);
    ASSERT_TRUE(pumpUntil([&] { return stage.tileJobsInFlight() == 0; }));
    // The range includes both its ends, hence <= in the loops. The keys carry scale 2, so tiles
    // left over from the frozen scale 1 would not satisfy the check.
    TileRange range = visibleTiles({-300, -200, 2}, 1, {800, 600}, 2);
    for (int r = range.row0; r <= range.row1; ++r)
        for (int c = range.column0; c <= range.column1; ++c)
            EXPECT_TRUE(stage.tiles().contains(tileKey(2, c, r))) << c << "," << r;
}

INSTANTIATE_TEST_SUITE_P(Indexes, StageTilesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SceneEngine" : "Fallback"; });

TEST(StageCulling, TheCutDocumentPaintsWhatTheWholeDocumentPaints) {
    ensureGuiApp();
    // An isolating group whose first member is off screen, a clip base off screen, a
    // frame that clips, and plenty of culled nodes.
    doc::Json nodes = doc::Json::array();
    // "between" is listed between the group's two members and overlaps "g2" at 40..80. If cutting
    // the off-screen "g1" changed where in the order the group is painted, the colours in that
    // overlap would differ.
    nodes.push_back({{"id", "g"},
                     {"kind", "group"},
                     {"x", 0},
                     {"y", 0},
                     {"width", 900},
                     {"height", 600},
                     {"opacity", 0.5}});
    doc::Json far = rectNode("g1", 800, 500, 40, 40, "#000000");
    far["parentId"] = "g";
    nodes.push_back(far);
    nodes.push_back(rectNode("between", 40, 40, 60, 60, "#00ff00"));
    doc::Json near = rectNode("g2", 20, 20, 60, 60, "#0000ff");
    near["parentId"] = "g";
    nodes.push_back(near);
    // The base spans x 150..550 on a stage 200 wide, and "clipped" spans x 100..180, so "clipped"
    // can show at x 150..180 at most. Cutting the base while keeping the node that refers to it
    // would change this.
    nodes.push_back({{"id", "base"},
                     {"kind", "ellipse"},
                     {"x", 150},
                     {"y", 20},
                     {"width", 400},
                     {"height", 80},
                     {"fill", "#000000"}});
    doc::Json clipped = rectNode("clipped", 100, 30, 80, 40, "#ff00ff");
    clipped["clipTo"] = "base";
    nodes.push_back(clipped);
    for (int i = 0; i < 200; ++i)
        nodes.push_back(rectNode("far" + std::to_string(i), 1000 + i * 7, 700, 5, 5, "#123456"));
    auto page = pageOf(nodes, 2000, 1000);
    StageRenderer stage(quiet());
    stage.setStageSize(200, 150);
    stage.setDocument(shared(page), "1");
    stage.paintNow();
    EXPECT_EQ(differingPixels(stage.image(), referencePaint(page, {}, 1, 200, 150)), 0);
}

TEST(NodeListChange, FindsReordersAndTouchedNodes) {
    auto a = pageOf(threeRects(), 400, 300);
    auto moved = pageOf(threeRects(50, 50), 400, 300);
    // The second page was built with nodes of its own. Sharing the pointers for "b" and "c" makes
    // them the same objects on both sides and leaves "a" as the one change.
    moved.nodes[1] = a.nodes[1];
    moved.nodes[2] = a.nodes[2];
    NodeListChange c = compareNodeLists(a.nodes, moved.nodes);
    EXPECT_FALSE(c.reordered);
    ASSERT_EQ(c.touched.size(), 2u); // the old and the new "a"
    EXPECT_EQ(c.touched[0], a.nodes[0]);
    EXPECT_EQ(c.touched[1], moved.nodes[0]);
    std::vector<doc::NodePtr> swapped{a.nodes[1], a.nodes[0], a.nodes[2]};
    EXPECT_TRUE(compareNodeLists(a.nodes, swapped).reordered);
    // Taking out "b" keeps "a" and "c" in order, so it is no reorder. With no new counterpart, the
    // old node alone is touched.
    std::vector<doc::NodePtr> removed{a.nodes[0], a.nodes[2]};
    NodeListChange r = compareNodeLists(a.nodes, removed);
    EXPECT_FALSE(r.reordered);
    ASSERT_EQ(r.touched.size(), 1u);
    EXPECT_EQ(r.touched[0], a.nodes[1]);
}

} // namespace
} // namespace zuv::canvas

namespace zuv::canvas {
namespace {

using namespace testing;

TEST(StageTileBudget, AViewNeedingMoreTilesThanTheBudgetIsPaintedDirectly) {
    ensureGuiApp();
    StageRenderer::Settings s = quiet();
    s.tileBudgetBytes = 2 * kStageTileBytes; // an 800 x 600 view needs 4 to 6 tiles
    StageRenderer stage(s);
    stage.setStageSize(800, 600);
    auto page = pageOf(threeRects(), 400, 300);
    stage.setDocument(shared(page), "1");
    // A moving camera would normally draw tiles, so the full frame below comes from the budget
    // being too small for the view.
    stage.setCameraMoving(true);
    stage.paintNow();
    EXPECT_EQ(stage.lastFrame().kind, FrameKind::Full);
    EXPECT_EQ(stage.tileJobsInFlight(), 0);
    EXPECT_EQ(differingPixels(stage.image(), referencePaint(page, {}, 1, 800, 600)), 0);
}

TEST(StageHostileState, BrokenViewportsAndSizesPaintWithoutCrashing) {
    ensureGuiApp();
    auto base = pageOf(threeRects(), 400, 300);
    // Both camera states are run because they lead to different paint paths, tiles and direct. The
    // width is negative throughout, and the preview edit adds the choice of a repaint area to what
    // must cope with such values.
    for (bool moving : {false, true})
        for (Viewport v : {Viewport{NAN, 0, 1}, Viewport{0, 0, 0}, Viewport{0, 0, -3},
                           Viewport{INFINITY, -INFINITY, NAN}, Viewport{1e300, 1e300, 1e-300}}) {
            StageRenderer stage(quiet());
            stage.setStageSize(-5, 40);
            stage.setViewport(v);
            stage.setDocument(shared(base), "1");
            stage.setCameraMoving(moving);
            stage.paintNow();
            stage.setPreviewDocument(edited(base, 0, {{"x", 30}}), "2");
            stage.paintNow();
            EXPECT_FALSE(stage.image().isNull());
            // Drains the tile jobs while the stage still exists, as it goes out of scope at the
            // end of each round.
            EXPECT_TRUE(pumpUntil([&] { return stage.tileJobsInFlight() == 0; }));
        }
}

// Decoding on the bitmap cache's workers, tiles painting on the stage's: the first frames
// draw without the image, and the frame after it arrives shows it.
class StageWithBitmapCache : public ::testing::TestWithParam<bool> {}; // camera moving?

TEST_P(StageWithBitmapCache, ShowsAnImageOnceItsDecodeArrives) {
    ensureGuiApp();
    auto page = pageOf(doc::Json::array({{{"id", "i"},
                                          {"kind", "image"},
                                          {"x", 20},
                                          {"y", 20},
                                          {"width", 100},
                                          {"height", 60},
                                          {"imageId", "img-a"}},
                                         rectNode("r", 200, 100, 40, 40, "#0000ff")}),
                       400, 300);
    StageRenderer stage(quiet());
    BitmapCacheOptions o;
    o.load = [](const std::string&) -> Result<QByteArray> { return pngBytes(10, 6, 0xffcc2200u); };
    // This closes the loop: the finished decode tells the stage which image changed, and the stage
    // has to schedule the new frame without the test asking for one.
    o.onLoad = [&](const std::string& key) { stage.invalidateImage(key); };
    auto cache = createBitmapCache(o);
    stage.setImages(cache.get());
    stage.setStageSize(400, 300);
    stage.setDocument(shared(page), "1");
    stage.setCameraMoving(GetParam());
    stage.paintNow();
    // The pixel lies well inside the image, at x 20..120, y 20..80, away from its scaled edges.
    EXPECT_NE(stage.image().pixel(50, 40), 0xffcc2200u);
    // All four conditions are needed: the decode may be done while the frame it causes is pending,
    // and that frame may still be short of tiles whose jobs are running.
    ASSERT_TRUE(pumpUntil([&] {
        return cache->contains("img-a") && !stage.framePending() && stage.tileJobsInFlight() == 0 &&
               stage.lastFrame().tilesMissing == 0;
    }));
    stage.paintNow();
    EXPECT_EQ(stage.image().pixel(50, 40), 0xffcc2200u);
    EXPECT_EQ(differingPixels(stage.image(), referencePaint(page, {}, 1, 400, 300, cache.get())),
              0);
}

INSTANTIATE_TEST_SUITE_P(Camera, StageWithBitmapCache, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Moving" : "Still"; });

} // namespace
} // namespace zuv::canvas
