// The encoders: what they write decodes to the pixels given (PNG exactly, as Qt's own PNG
// writer would), quality is used, and cancellation stops them.

#include "export_test_support.h"

#include "io/export/export_errors.h"
#include "io/export/image_encoders.h"

#include <QBuffer>
#include <QImageReader>

#include <random>

namespace {

using namespace zuv::io::exporting;
using namespace zuv::exporttest;

// Random pixels from a fixed seed, so each run sees the same image. They are set as straight ARGB
// and then premultiplied; without alpha the top byte is forced to 255, which makes every pixel
// opaque.
QImage noise(int w, int h, bool alpha, unsigned seed = 3) {
    QImage im(w, h, QImage::Format_ARGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = rng();
            im.setPixel(x, y, alpha ? v : (v | 0xFF000000u));
        }
    return im.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage decode(const std::string& bytes) {
    return QImage::fromData(QByteArray::fromStdString(bytes));
}

// Both decoded to straight ARGB: the PNG is lossless and undoes the alpha as Qt does.
TEST(PngEncoder, DecodesToTheSamePixelsAsQtsPng) {
    for (bool alpha : {false, true}) {
        // The odd size, 97 by 31, means that neither side is a multiple of a power of two above 1.
        const QImage im = noise(97, 31, alpha);
        auto ours = encodePng(im);
        auto qt = encodeWithQt(im, ExportFormat::Png, 1);
        ASSERT_TRUE(ours.ok() && qt.ok());
        QImage a = decode(*ours).convertToFormat(QImage::Format_ARGB32);
        QImage b = decode(*qt).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(a.size(), im.size());
        EXPECT_EQ(a, b) << (alpha ? "with alpha" : "opaque");
        EXPECT_EQ(decode(*ours).hasAlphaChannel(), alpha) << "opaque pixels are written as RGB";
    }
}

// Noise compresses badly, so the lower quality has to show up as a smaller file.
TEST(JpegEncoder, QualityChangesTheBytesAndTheImageDecodes) {
    const QImage im = noise(64, 48, false);
    auto low = encodeJpeg(im, 0.5);
    auto high = encodeJpeg(im, 1);
    ASSERT_TRUE(low.ok() && high.ok());
    EXPECT_LT(low->size(), high->size());
    QImage d = decode(*high);
    ASSERT_EQ(d.size(), im.size());
    // Quality 100 keeps colours within a few levels, even on noise.
    QColor want = pixel(im, 10, 10), got = pixel(d, 10, 10);
    EXPECT_NEAR(got.red(), want.red(), 40);
    QByteArray encoded = QByteArray::fromStdString(*high);
    QBuffer device(&encoded);
    // The reader is given bytes and no file name, so the format is recognised from the content.
    EXPECT_EQ(QImageReader(&device).format(), "jpeg");
}

// The last argument of encodeJpeg is the colour laid under translucent pixels. The upper half is
// opaque and must ignore it; the lower half is clear and must become red.
TEST(JpegEncoder, DrawsTranslucentRowsOverTheMatte) {
    QImage im(32, 32, QImage::Format_ARGB32_Premultiplied);
    im.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y) // opaque blue rows (one whole block row) stay as they are
        for (int x = 0; x < 32; ++x)
            im.setPixel(x, y, 0xFF0000FFu);
    auto bytes = encodeJpeg(im, 1, {}, qRgb(255, 0, 0));
    ASSERT_TRUE(bytes.ok());
    QImage d = decode(*bytes);
    // Both samples lie well inside their half, away from the colour change at row 16, where JPEG
    // could blur the two.
    QColor red = pixel(d, 16, 26), blue = pixel(d, 16, 4);
    EXPECT_GT(red.red(), 240);
    EXPECT_LT(red.blue(), 20);
    EXPECT_GT(blue.blue(), 200);
    uint32_t out[2];
    const uint32_t half[2] = {0x80000080u, 0x00000000u}; // half-transparent blue, nothing
    blendRowOntoMatte(half, 2, qRgb(255, 255, 255), out);
    // The input is premultiplied, so the matte is added at the remaining strength: 255 x (255 -
    // 128) / 255 = 127 for red and green, and 128 + 127 = 255 for blue. The empty pixel becomes
    // plain white.
    EXPECT_EQ(out[0], 0xFF7F7FFFu);
    EXPECT_EQ(out[1], 0xFFFFFFFFu);
}

// A WebP file starts with "RIFF", four bytes of size, then "WEBP". A "VP8L" chunk would mean
// lossless coding, which must not appear even at quality 1.
TEST(WebpEncoder, LossyAtEveryQualityAndKeepsAlpha) {
    const QImage im = noise(40, 40, true);
    auto top = encodeWebp(im, 1);
    auto mid = encodeWebp(im, 0.6);
    ASSERT_TRUE(top.ok() && mid.ok());
    EXPECT_EQ(top->substr(0, 4), "RIFF");
    EXPECT_EQ(top->substr(8, 4), "WEBP");
    EXPECT_EQ(top->find("VP8L"), std::string::npos) << "quality 1 is not lossless";
    EXPECT_LT(mid->size(), top->size());
    QImage d = decode(*top);
    ASSERT_EQ(d.size(), im.size());
    EXPECT_TRUE(d.hasAlphaChannel());
}

// An image with no pixels is refused with the same code as one that is too large. The cancel flag
// is set beforehand, so each encoder has to stop by checking it.
TEST(Encoders, RefuseEmptyImagesAndStopWhenCancelled) {
    std::atomic<bool> cancel{true};
    EncodeControl control;
    control.cancel = &cancel;
    const QImage im = noise(300, 300, false);
    for (ExportFormat f : {ExportFormat::Png, ExportFormat::Jpeg, ExportFormat::Webp}) {
        EXPECT_EQ(encodeRaster(QImage(), f, 0.9).error(), kExportTooLarge);
        EXPECT_EQ(encodeRaster(im, f, 0.9, control).error(), kExportAborted) << formatInfo(f).id;
    }
    // SVG is not a raster format, so it is turned away even though the image is usable.
    EXPECT_EQ(encodeRaster(im, ExportFormat::Svg, 0.9).error(), kExportFormatUnsupported);
}

// Progress may repeat a value but must not go back, and the last report must be 1 so that a
// progress bar fills up. At least two reports are needed to show steps before the end.
TEST(Encoders, ReportRisingProgressEndingAtOne) {
    const QImage im = noise(64, 600, false);
    for (ExportFormat f : {ExportFormat::Png, ExportFormat::Jpeg, ExportFormat::Webp}) {
        std::vector<double> seen;
        EncodeControl control;
        control.progress = [&](double v) { seen.push_back(v); };
        ASSERT_TRUE(encodeRaster(im, f, 0.9, control).ok());
        ASSERT_GE(seen.size(), 2u) << formatInfo(f).id;
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << formatInfo(f).id;
        EXPECT_DOUBLE_EQ(seen.back(), 1) << formatInfo(f).id;
    }
}

} // namespace
