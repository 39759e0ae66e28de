#include "page_test_support.h"

#include "canvas/page/page_canvas_view.h"

#include <QTest>

#include <gtest/gtest.h>

namespace zuv::canvas {
namespace {

using namespace testing;

class PageCanvasViewTest : public ::testing::TestWithParam<bool> {}; // element renderer?

TEST_P(PageCanvasViewTest, AResizedViewShowsThePagesPixels) {
    const bool skia = GetParam();
    PageCanvas canvas(pageOptions(skia));
    canvas.setDocument(shared(pageOf(doc::Json::array({rectNode("a", 20, 20, 40, 40, "#ff0000"),
                                                       rectNode("b", 220, 140, 50, 40, "#0000ff")}),
                                     300, 200)),
                       "1");
    PageCanvasView view(&canvas);
    view.resize(120, 80);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(canvas.devicePixelRatio(), view.devicePixelRatioF());

    view.resize(300, 200);
    const QSize device(qRound(300 * view.devicePixelRatioF()),
                       qRound(200 * view.devicePixelRatioF()));
    ASSERT_TRUE(pumpUntil([&] {
        return canvas.frame().size() == device && !canvas.stage().framePending() &&
               canvas.frameFromSkia() == skia;
    }));
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shot.size(), device);
    EXPECT_EQ(differingPixels(shot, canvas.frame()), 0);
    const double r = view.devicePixelRatioF();
    EXPECT_TRUE(pixelNear(shot, int(40 * r), int(40 * r), 0xffff0000u));
    EXPECT_TRUE(pixelNear(shot, int(245 * r), int(160 * r), 0xff0000ffu));
    EXPECT_TRUE(pixelNear(shot, int(150 * r), int(100 * r), 0xffffffffu)); // page background
}

INSTANTIATE_TEST_SUITE_P(BackEnds, PageCanvasViewTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "ElementRenderer" : "ScenePainter";
                         });

} // namespace
} // namespace zuv::canvas
