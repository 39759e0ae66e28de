#include "host/app_identity.h"
#include "shell/main_window.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using zuv::shell::MainWindow;

namespace {

zuv::shell::MainWindowConfig hostConfig() {
    const auto& w = zuv::host::mainWindowConfig();
    return {QString::fromUtf8(w.title.data(), qsizetype(w.title.size())), QSize(w.width, w.height),
            QSize(w.minWidth, w.minHeight)};
}

} // namespace

TEST(MainWindow, OpensWithTitleSizeAndMinimum) {
    MainWindow window(hostConfig());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "ZUV Create");
    EXPECT_EQ(window.size(), QSize(1440, 900));
    EXPECT_EQ(window.minimumSize(), QSize(960, 640));
    window.resize(200, 200);
    EXPECT_GE(window.width(), 960) << "cannot shrink below the minimum";
    EXPECT_GE(window.height(), 640);

    // The picture is the behaviour here: the window draws its content, not a blank frame.
    window.resize(1440, 900);
    QImage shot = window.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(1440, 900));
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    shot.save(QString(ZUV_SCREENSHOT_DIR) + "/main-window.png");
    QRgb background = shot.pixel(5, 5);
    int differing = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            if (shot.pixel(x, y) != background) ++differing;
    EXPECT_GT(differing, 50) << "the title text must be drawn";
    auto* title = window.findChild<QLabel*>("startTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "ZUV Create");
}

TEST(MainWindow, ClosingEmitsOnce) {
    MainWindow window(hostConfig());
    window.show();
    QSignalSpy spy(&window, &MainWindow::closing);
    window.close();
    EXPECT_EQ(spy.count(), 1);
}
