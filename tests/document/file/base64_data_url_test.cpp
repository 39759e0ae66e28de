/*
 * Pins down the base64 codec, the guessing of image types from leading bytes, and the parsing of
 * data URLs into assets. The codec is tested alone first, since the data URL tests rely on it to
 * turn payloads into bytes and back. Malformed input is expected as an error code in the result.
 */
#include "document/file/base64.h"
#include "document/file/data_url.h"

#include <gtest/gtest.h>

namespace zuv::doc::file {
namespace {

TEST(Base64, RoundTripsEveryRemainderLength) {
    // Grows by one byte per pass, so lengths 0 to 299 are tried and each remainder modulo 3 occurs
    // a hundred times. Because 37 is odd, the first 256 bytes pushed are all different, which
    // covers every byte value.
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        const std::string text = base64Encode(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        auto back = base64Decode(text);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back.value(), bytes);
        bytes.push_back(static_cast<char>(i * 37));
    }
}

TEST(Base64, KnownValuesAndErrors) {
    struct Case {
        std::string text;
        std::string bytes; // expected bytes, or the error code
        bool ok;
    };
    // A lone leftover character carries only six bits, too few for a byte, so "T" and "TWFuT" fail
    // on length. Surplus padding is tolerated, as "TWFu===" shows.
    const Case cases[] = {
        {"", "", true},
        {"TWFu", "Man", true},
        {"TWE=", "Ma", true},
        {"TWE", "Ma", true}, // padding is optional
        {"TQ==", "M", true},
        {"TWFu===", "Man", true},
        {"T", kBase64BadLength, false},
        {"TWFuT", kBase64BadLength, false},
        {"TW!u", kBase64BadCharacter, false},
        {"TW u", kBase64BadCharacter, false},
        {"TW-_", kBase64BadCharacter, false}, // URL-safe alphabet is not accepted
    };
    for (const auto& c : cases) {
        auto decoded = base64Decode(c.text);
        EXPECT_EQ(decoded.ok(), c.ok) << c.text;
        EXPECT_EQ(c.ok ? decoded.value() : decoded.error(), c.bytes) << c.text;
    }
    EXPECT_EQ(base64Encode("Man"), "TWFu");
    EXPECT_EQ(base64Encode("M"), "TQ==");
}

TEST(DataUrl, SniffsImageTypes) {
    struct Case {
        std::string bytes, mime;
    };
    // The explicit lengths keep the zero bytes inside the RIFF headers; without them the string
    // would end after five characters. RIFF alone does not make a WebP, so the WAVE row must fall
    // back to kOctetStream.
    const Case cases[] = {
        {std::string("\x89PNG\r\n", 6), "image/png"},
        {std::string("\xFF\xD8\xFF", 3), "image/jpeg"},
        {"GIF89a", "image/gif"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
        {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), kOctetStream},
        {std::string("\x89PN", 3), kOctetStream},
        {"", kOctetStream},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sniffImageMime(c.bytes), c.mime) << c.mime;
}

TEST(DataUrl, ParsesBase64AndKeepsOthersRaw) {
    // The line break inside the payload is skipped here, although base64Decode rejects a space.
    // Writing the asset out again gives one unbroken run.
    auto png = assetFromBase64DataUrl("data:image/png;base64,TWFu\r\nTWFu");
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(png->mime, "image/png");
    EXPECT_EQ(png->bytes.view(), "ManMan");
    EXPECT_EQ(png->dataUrl(), "data:image/png;base64,TWFuTWFu");

    // The base64 marker is found in any letter case and after other parameters, which do not
    // become part of the mime type.
    auto withParams = assetFromBase64DataUrl("data:image/svg+xml;charset=utf-8;BASE64,TWFu");
    ASSERT_TRUE(withParams.ok());
    EXPECT_EQ(withParams->mime, "image/svg+xml");

    auto upper = assetFromBase64DataUrl("DATA:image/png;BASE64,TWFu"); // schemes ignore case
    ASSERT_TRUE(upper.ok()) << upper.error();
    EXPECT_EQ(upper->bytes.view(), "Man");
    EXPECT_TRUE(assetFromDataUrl("Data:image/png;base64,TWFu").ok());
    EXPECT_FALSE(isDataUrl("dat:image/png;base64,TWFu"));

    auto untyped = assetFromBase64DataUrl("data:;base64,TWFu");
    ASSERT_TRUE(untyped.ok());
    EXPECT_EQ(untyped->mime, kOctetStream);

    // A URL without the marker is an error for assetFromBase64DataUrl, while assetFromDataUrl
    // accepts the same text below.
    EXPECT_EQ(assetFromBase64DataUrl("data:image/svg+xml,%3Csvg%2F%3E").error(),
              "data-url-not-base64");
    EXPECT_EQ(assetFromBase64DataUrl("data:image/png;base64,T").error(), kBase64BadLength);

    auto svg = assetFromDataUrl("data:image/svg+xml,%3Csvg%2F%3E");
    ASSERT_TRUE(svg.ok());
    // Such an asset has no decoded bytes; it keeps the original text, and dataUrl() returns it
    // unchanged, percent escapes included.
    EXPECT_FALSE(svg->hasBytes());
    EXPECT_EQ(svg->mime, "image/svg+xml");
    EXPECT_EQ(svg->dataUrl(), "data:image/svg+xml,%3Csvg%2F%3E");
    EXPECT_FALSE(assetFromDataUrl("https://example.com/a.png").ok());
}

} // namespace
} // namespace zuv::doc::file
