// A paint stroke's live pixels on the stage: only the rectangle its dabs changed is repainted,
// and the result is the picture a full paint of the same state gives.

#include "brush_test_support.h"

#include "../stage/stage_test_support.h"

#include <gtest/gtest.h>

namespace zuv::canvas::testing {
namespace {

// A host whose repaints go to a real stage over the host's bitmap cache.
class StageHost : public FakeToolHost {
  public:
    StageHost(doc::PageDocument page, StageRenderer& stage)
        : FakeToolHost(std::move(page)), stage_(stage) {}
    void pixelsChanged(const doc::Rect& rect) override {
        FakeToolHost::pixelsChanged(rect);
        stage_.invalidatePixels(rect);
    }
    bool previewDrawing(doc::DocumentPtr next) override {
        if (!FakeToolHost::previewDrawing(next)) return false;
        stage_.setPreviewDocument(next, "preview-" + std::to_string(previews));
        return true;
    }

    bool commitDrawing(std::vector<std::string> select) override {
        if (!FakeToolHost::commitDrawing(std::move(select))) return false;
        stage_.setDocument(document(), "commit-" + std::to_string(history.size()));
        return true;
    }

  private:
    StageRenderer& stage_;
};

struct StageCase {
    const char* name;
    Viewport viewport;
    double dpr;
    bool checkerboard;
};

class LivePixels : public ::testing::TestWithParam<StageCase> {};

TEST_P(LivePixels, ADabRepaintsItsRectangleOnlyAndMatchesAFullPaint) {
    ensureGuiApp();
    const StageCase& c = GetParam();
    StageRenderer::Settings quiet;
    quiet.frameIntervalMs = 0;
    StageRenderer stage(quiet);
    stage.setStageSize(400, 300);
    stage.setViewport(c.viewport);
    stage.setDevicePixelRatio(c.dpr);
    stage.setCheckerboardTransparent(c.checkerboard);
    stage.setChromeState({.selectToolActive = false}); // the brush is the active tool
    doc::PageDocument page = pageOf(doc::Json::array({rectNode("r", 40, 40, 120, 80, "#ff0000"),
                                                      rectNode("s", 220, 60, 90, 160, "#0000ff")}),
                                    400, 300);
    StageHost host(page, stage);
    std::string layer = addPaintLayer(host, {0, 0, 400, 300});
    stage.setImages(host.bitmaps());
    stage.setDocument(host.document(), "1");
    stage.paintNow();
    ASSERT_EQ(stage.lastFrame().kind, FrameKind::Full);

    brush::PaintStroke st;
    ASSERT_TRUE(st.begin(host, std::nullopt, brush::strokeSettings(host.settings(), false, false)));
    for (double x = 60; x <= 200; x += 6) { // in view in every case
        st.to(host, {x, 100 + (x - 60) / 4}, 0.5);
        stage.paintNow();
        ASSERT_EQ(stage.lastFrame().kind, FrameKind::Partial) << c.name << " " << x;
        ASSERT_TRUE(stage.lastFrame().repainted);
        const IntRect& r = *stage.lastFrame().repainted;
        // One move's dabs (width 12) and a margin, in device pixels: far less than the stage.
        double reach =
            (12 + 6 + 16 + 4) * c.viewport.zoom * c.dpr + (c.checkerboard ? 32 * c.dpr : 0);
        ASSERT_LE(r.width, reach + 4) << c.name;
        ASSERT_LE(r.height, reach + 4) << c.name;
    }
    QImage reference =
        referencePaint(*host.document(), c.viewport, c.dpr, 400, 300, host.bitmaps());
    if (c.checkerboard) {
        // The reference painter has no checkerboard: compare against a full stage frame.
        stage.invalidateArtwork();
        QImage partial = stage.image().copy();
        stage.paintNow();
        EXPECT_EQ(differingPixels(partial, stage.image()), 0) << c.name;
    } else {
        EXPECT_EQ(differingPixels(stage.image(), reference), 0) << c.name;
    }
    st.cancel(host);
}

// Finishing points the layer at its new image id; both ids show the same pixels, so neither
// the preview nor the commit repaints the page, and the picture is the full paint's.
TEST(LivePixelsFinish, TheCommitOfAStrokeRepaintsNoMoreThanItsLastDabs) {
    ensureGuiApp();
    StageRenderer::Settings quiet;
    quiet.frameIntervalMs = 0;
    StageRenderer stage(quiet);
    stage.setStageSize(400, 300);
    doc::PageDocument page =
        pageOf(doc::Json::array({rectNode("r", 40, 40, 120, 80, "#ff0000")}), 400, 300);
    StageHost host(page, stage);
    std::string layer = addPaintLayer(host, {0, 0, 400, 300});
    stage.setImages(host.bitmaps());
    stage.setDocument(host.document(), "1");
    stage.paintNow();
    brush::PaintStroke st;
    ASSERT_TRUE(st.begin(host, std::nullopt, brush::strokeSettings(host.settings(), false, false)));
    for (double x = 60; x <= 300; x += 6)
        st.to(host, {x, 150}, 0.5);
    stage.paintNow();
    std::string before = host.node(layer)->string("imageId");
    ASSERT_TRUE(st.finish(host));
    EXPECT_NE(host.node(layer)->string("imageId"), before);
    stage.paintNow();
    EXPECT_NE(stage.lastFrame().kind, FrameKind::Full);
    if (stage.lastFrame().repainted) {
        EXPECT_LE(stage.lastFrame().repainted->width, 60);
    }
    QImage reference = referencePaint(*host.document(), {0, 0, 1}, 1, 400, 300, host.bitmaps());
    EXPECT_EQ(differingPixels(stage.image(), reference), 0);
    // An edit that changes something else still repaints as before.
    stage.setDocument(edited(*host.document(), 0, {{"x", 50}}), "moved");
    stage.paintNow();
    EXPECT_EQ(stage.lastFrame().kind, FrameKind::Full);
}

INSTANTIATE_TEST_SUITE_P(Views, LivePixels,
                         ::testing::Values(StageCase{"plain", {0, 0, 1}, 1, false},
                                           StageCase{"zoomed", {-30.5, 12.25, 1.7}, 1, false},
                                           StageCase{"hidpi", {3, 5, 0.8}, 2, false},
                                           StageCase{"checkerboard", {0, 0, 1}, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zuv::canvas::testing
