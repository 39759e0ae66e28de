#include "page_test_support.h"

#include "canvas/page/page_canvas_view.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace zuv::canvas {
namespace {

using namespace testing;

TEST(PageCanvasView, AResizedViewShowsThePagesPixels) {
    PageCanvas canvas(pageOptions());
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
    ASSERT_TRUE(pumpUntil(
        [&] { return canvas.frame().size() == device && !canvas.stage().framePending(); }));
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shot.size(), device);
    EXPECT_EQ(differingPixels(shot, canvas.frame()), 0);
    const double r = view.devicePixelRatioF();
    EXPECT_TRUE(pixelNear(shot, int(40 * r), int(40 * r), 0xffff0000u));
    EXPECT_TRUE(pixelNear(shot, int(245 * r), int(160 * r), 0xff0000ffu));
    EXPECT_TRUE(pixelNear(shot, int(150 * r), int(100 * r), 0xffffffffu)); // page background
}

// A window moved to a screen of another ratio: the canvas takes the new ratio and draws the
// page at it. Needs two screens of different ratios (the offscreen platform's screen file in
// tests/canvas/page/two_screens.json); ZUV_REQUIRE_SCREENS makes their absence a failure.
TEST(PageCanvasView, MovingToAScreenOfAnotherRatioRedrawsAtIt) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen *plain = nullptr, *dense = nullptr;
    for (QScreen* s : screens)
        (s->devicePixelRatio() == 1 ? plain : dense) = s;
    if (!plain || !dense) {
        if (qEnvironmentVariableIsSet("ZUV_REQUIRE_SCREENS")) FAIL() << "no screens of two ratios";
        GTEST_SKIP() << "needs screens of two ratios";
    }
    PageCanvas canvas(pageOptions());
    canvas.setDocument(
        shared(pageOf(doc::Json::array({rectNode("a", 20, 20, 40, 40, "#ff0000")}), 300, 200)),
        "1");
    PageCanvasView view(&canvas);
    view.setScreen(plain);
    view.setGeometry(QRect(plain->geometry().topLeft() + QPoint(50, 50), QSize(300, 200)));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(pumpUntil([&] {
        return canvas.frame().size() == QSize(300, 200) && !canvas.stage().framePending();
    }));
    EXPECT_EQ(canvas.devicePixelRatio(), 1.0);

    // Only the screen changes: same logical size, no resize for the view to notice.
    view.move(dense->geometry().topLeft() + QPoint(50, 50));
    view.setScreen(dense);
    const QSize device(600, 400);
    ASSERT_TRUE(pumpUntil([&] {
        return canvas.devicePixelRatio() == 2.0 && canvas.frame().size() == device &&
               !canvas.stage().framePending();
    })) << "ratio "
        << canvas.devicePixelRatio() << " frame " << canvas.frame().width() << "x"
        << canvas.frame().height();
    EXPECT_EQ(view.devicePixelRatioF(), 2.0);
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shot.size(), device);
    EXPECT_EQ(differingPixels(shot, canvas.frame()), 0);
    // The red box covers device pixels 40..119 now, with a sharp edge at the doubled scale.
    EXPECT_TRUE(pixelNear(shot, 41, 41, 0xffff0000u));
    EXPECT_TRUE(pixelNear(shot, 118, 118, 0xffff0000u));
    EXPECT_TRUE(pixelNear(shot, 121, 80, 0xffffffffu));
}

} // namespace
} // namespace zuv::canvas
