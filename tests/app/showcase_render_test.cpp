// The showcase page (every blend mode, the layer effects, Latin, Chinese, vertical, styled
// and on-path text) drawn by the real executable and compared with the reviewed picture.
// A change in drawing shows up here first; refresh the picture only after looking at it.
#include "cli_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zuv::clitest;

TEST(ShowcaseRender, MatchesTheReviewedPicture) {
    TempDir dir;
    const std::string out = dir.path("showcase.png");
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + ZUV_CREATE_EXE +
                                "' render '" + ZUV_APP_FIXTURES + "/showcase.json' --out '" + out +
                                "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    QImage got(QString::fromStdString(out));
    QImage want(QString::fromUtf8(ZUV_APP_FIXTURES "/showcase.png"));
    ASSERT_FALSE(got.isNull());
    ASSERT_FALSE(want.isNull());
    ASSERT_EQ(got.size(), want.size());
    got = got.convertToFormat(QImage::Format_ARGB32);
    want = want.convertToFormat(QImage::Format_ARGB32);
    // Repeated renders, and renders by other builds of the same sources, are identical here;
    // a little room stays for glyph rasterisation on other processors. A vanished label or
    // effect changes hundreds of pixels.
    int off = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            off += d > 24;
        }
    EXPECT_LE(off, 16) << off << " pixels differ";
}
