// Image bytes from project files: decoded within the size limits, bad bytes refused with a
// code, never a crash.

#include "canvas/render/asset_images.h"

#include "document/file/asset.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::canvas;

namespace {

// Encodes a w by h picture of one opaque colour to PNG bytes in memory. Being opaque, the colour
// reads the same straight or premultiplied, so ReadsAPng can compare a decoded pixel exactly.
std::string png(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(0xff336699u);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes.toStdString();
}

// A PNG header claiming w x h (the pixels are never read).
std::string pngHeaderClaiming(uint32_t w, uint32_t h) {
    // Starting from a real 1 by 1 PNG keeps the signature and chunk layout valid, so only the two
    // sizes and the checksum need patching.
    std::string bytes = png(1, 1);
    auto put = [&](size_t at, uint32_t v) {
        // PNG integers are big-endian: 8193 is 0x2001 and is written as 00 00 20 01.
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char((v >> (24 - 8 * i)) & 255);
    };
    put(16, w); // IHDR width and height follow the signature and chunk header
    put(20, h);
    // The chunk's CRC-32 covers its type and data (bytes 12..28).
    uint32_t crc = 0xffffffffu;
    // Without a matching checksum a decoder may reject the header as damaged, and the size cases
    // would then end as undecodable instead of too large.
    for (size_t i = 12; i < 29; ++i) {
        crc ^= uint8_t(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    put(29, ~crc);
    return bytes;
}

TEST(DecodeImage, ReadsAPng) {
    auto img = decodeImage(png(3, 2));
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_EQ(img.value().size(), QSize(3, 2));
    EXPECT_EQ(img.value().format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(img.value().pixel(1, 1), 0xff336699u);
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
struct Bad {
    const char* name;
    std::string bytes;
    const char* code;
};

class DecodeImageBad : public ::testing::TestWithParam<Bad> {};

TEST_P(DecodeImageBad, RefusedWithACode) {
    auto img = decodeImage(GetParam().bytes);
    ASSERT_FALSE(img.ok());
    EXPECT_EQ(img.error(), GetParam().code);
}

// 8193 x 10 is only 81,930 pixels, so just the side limit can refuse it; 8000 x 8001 has both
// sides under 8192, so just the pixel count, 64,008,000, can. Sixty bytes keep the whole 33-byte
// signature and header but cut the picture short.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeImageBad,
    ::testing::Values(Bad{"empty", "", kImageUndecodable},
                      Bad{"text", "this is not an image at all", kImageUndecodable},
                      Bad{"truncated", png(40, 40).substr(0, 60), kImageUndecodable},
                      Bad{"wider_than_8192", pngHeaderClaiming(8193, 10), kImageTooLarge},
                      Bad{"too_many_pixels", pngHeaderClaiming(8000, 8001), kImageTooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssetImages, LooksUpIdsThenDataUrlsAndRemembersFailures) {
    doc::file::AssetMap assets;
    assets.insert("img-1", {"image/png", doc::file::ByteSlice(png(2, 2)), ""});
    assets.insert("img-bad", {"image/png", doc::file::ByteSlice(std::string("garbage")), ""});
    AssetImages images(&assets);
    EXPECT_EQ(images.imageFor("img-1").size(), QSize(2, 2));
    EXPECT_TRUE(images.imageFor("img-bad").isNull());
    EXPECT_TRUE(images.imageFor("img-missing").isNull());
    // Failures are read after the lookups above, which record them under the requested id.
    EXPECT_EQ(images.failures().at("img-bad"), kImageUndecodable);
    EXPECT_EQ(images.failures().at("img-missing"), "asset-unavailable");

    QByteArray b64 = QByteArray::fromStdString(png(5, 4)).toBase64();
    std::string url = "data:image/png;base64," + b64.toStdString();
    auto node = doc::Node::make({{"id", "i"},
                                 {"kind", "image"},
                                 {"x", 0},
                                 {"y", 0},
                                 {"width", 10},
                                 {"height", 10},
                                 {"src", url}});
    ASSERT_TRUE(node);
    // 5 x 4 matches neither the stored 2 x 2 asset nor the node's 10 x 10 box, so the size proves
    // the bitmap came from the URL, unscaled.
    EXPECT_EQ(images.bitmapOf(*node).size(), QSize(5, 4));
}

} // namespace
