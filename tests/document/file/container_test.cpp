/*
 * Verifies the binary project container: an eight-byte magic, a four-byte little-endian header
 * length, a JSON header, then the raw asset bytes end to end. Encoded sample files are taken apart
 * by hand and also sent through a full round trip. Handmade containers with one defect each check
 * that decoding stops with the right error code. Offsets in the header's assetIndex count from the
 * start of the asset area, not from the start of the file.
 */
#include "document/file/container.h"

#include "file_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zuv::doc::file {
namespace {

using testing::bytesAsset;
using testing::pngBytes;
using testing::sampleFile;

// Writes the lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// The length field always matches the header given, so a container made here can only be wrong in
// its JSON or its asset area. Cases with a bad length build their bytes directly.
std::string craft(const std::string& header, const std::string& area) {
    return std::string(kContainerMagic) + le32(static_cast<std::uint32_t>(header.size())) + header +
           area;
}

// Decoding takes shared ownership of the buffer because the decoded assets point into it. The
// pointer made here is a temporary, so the result has to keep the bytes alive by itself.
Result<ProjectFile> decode(std::string bytes, DecodeOptions options = {}) {
    return decodeContainer(std::make_shared<const std::string>(std::move(bytes)), options);
}

TEST(Container, LayoutIsMagicLengthHeaderThenRawAssets) {
    const ProjectFile file = sampleFile();
    auto encoded = encodeContainer(file);
    ASSERT_TRUE(encoded.ok()) << encoded.error();
    const std::string& bytes = encoded.value();
    ASSERT_TRUE(isContainer(bytes));
    // Reverses le32 by reading bytes 11 down to 8. The cast to unsigned char matters where char is
    // signed: a length byte of 0x80 or more would otherwise be sign-extended and spoil the higher
    // bits.
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(bytes[8 + i]);
    const Json header = Json::parse(bytes.substr(12, n));
    // The maps and the preview are left out of the JSON because their bytes sit in the asset area;
    // assetIndex takes their place.
    EXPECT_FALSE(header.contains("assets"));
    EXPECT_FALSE(header.contains("images"));
    EXPECT_FALSE(header.contains("preview"));
    EXPECT_EQ(header.begin().key(), "format") << "stored key order is kept";
    const Json& index = header["assetIndex"];
    // Two images and the preview. With the sample data img-a takes 8 + 11 = 19 bytes at offset 0,
    // so img-b starts at 19 and, being 4 + 12 = 16 bytes long, ends at 35, where the preview
    // begins.
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index["img-a"]["offset"], 0);
    EXPECT_EQ(index["img-a"]["mime"], "image/png");
    EXPECT_EQ(index["img-b"]["offset"], index["img-a"]["length"]);
    EXPECT_TRUE(index.contains(kPreviewAssetId));
    // Raw bytes, not base64: the file is the header plus the images.
    const std::string area = bytes.substr(12 + n);
    EXPECT_EQ(area,
              pngBytes("first image") + testing::jpegBytes("second image") + pngBytes("preview"));
}

TEST(Container, RoundTripsVersionOneAndTwo) {
    // The three files cover both versions and the case without any assets. The unknownKey entry in
    // v1 must survive the trip, so that fields this code does not know are not lost on saving.
    ProjectFile v2 = sampleFile();
    ProjectFile v1;
    v1.record = {{"format", "zuv-editor"},
                 {"version", 1},
                 {"document", testing::pageDoc(Json::array({testing::imageNode("n", "img-1")}))},
                 {"unknownKey", {{"kept", true}}}};
    v1.assets.insert("img-1", bytesAsset("image/png", pngBytes()));
    ProjectFile empty;
    empty.record = {
        {"format", "zuv-editor"}, {"version", 2}, {"kind", "clip"}, {"document", Json::object()}};
    for (const ProjectFile* original : {&v2, &v1, &empty}) {
        auto encoded = encodeContainer(*original);
        ASSERT_TRUE(encoded.ok()) << encoded.error();
        auto decoded = decode(encoded.value());
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded->record, original->record);
        EXPECT_EQ(decoded->assets, original->assets);
        EXPECT_EQ(decoded->preview, original->preview);
        // And once more: decoding then encoding gives the same bytes.
        EXPECT_EQ(encodeContainer(decoded.value()).value(), encoded.value());
    }
    // The version-1 map is written as `images`, the version-2 one as `assets` and `images`.
    EXPECT_TRUE(projectFileToRecord(v1).contains("images"));
    EXPECT_FALSE(projectFileToRecord(v1).contains("assets"));
    EXPECT_TRUE(projectFileToRecord(v2).contains("assets"));
    EXPECT_EQ(projectFileToRecord(v2)["assets"], projectFileToRecord(v2)["images"]);
}

TEST(Container, DecodedAssetsAreSlicesOfTheFile) {
    auto bytes = std::make_shared<const std::string>(encodeContainer(sampleFile()).value());
    auto decoded = decodeContainer(bytes);
    ASSERT_TRUE(decoded.ok());
    // Checking addresses, not contents, proves that no asset was copied out of the buffer.
    const char* begin = bytes->data();
    const char* end = begin + bytes->size();
    for (const auto& [id, asset] : decoded->assets) {
        EXPECT_GE(asset.bytes.data(), begin) << id;
        EXPECT_LE(asset.bytes.data() + asset.bytes.size(), end) << id;
    }
    // The slices keep the buffer alive on their own.
    ProjectFile kept = std::move(decoded).value();
    const std::string expected = pngBytes("first image");
    // This drops the test's own handle on the buffer. If the slices were plain views, the read on
    // the next line would touch freed memory.
    bytes.reset();
    EXPECT_EQ(kept.assets.find("img-a")->bytes.view(), expected);
}

TEST(Container, PreviewTravelsAsReservedAsset) {
    auto decoded = decode(encodeContainer(sampleFile()).value());
    ASSERT_TRUE(decoded.ok());
    ASSERT_TRUE(decoded->preview.has_value());
    EXPECT_EQ(decoded->preview->bytes.view(), pngBytes("preview"));
    // The preview shares the index with the images but is taken out again on decoding, so code
    // that walks the assets does not meet the reserved id.
    EXPECT_FALSE(decoded->assets.contains(kPreviewAssetId));
    const Json record = projectFileToRecord(decoded.value());
    EXPECT_EQ(record["preview"], bytesAsset("image/png", pngBytes("preview")).dataUrl());
}

TEST(Container, LegacyTagIsRenamed) {
    // An empty assetIndex with an empty asset area is valid; only the format tag differs from a
    // current file.
    const std::string header =
        R"({"format":"zuv","version":2,"kind":"design","document":{},"assetIndex":{}})";
    auto decoded = decode(craft(header, ""));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->record["format"], "zuv-editor");
}

TEST(Container, RawDataUrlAssetCannotBeWritten) {
    // The asset added below carries only its URL text and no decoded bytes, and the container can
    // store bytes only. Encoding therefore refuses the whole file and names the id.
    ProjectFile file = sampleFile();
    Asset svg;
    svg.mime = "image/svg+xml";
    svg.rawDataUrl = "data:image/svg+xml,%3Csvg%2F%3E";
    file.assets.insert("img-svg", svg);
    EXPECT_EQ(encodeContainer(file).error(), std::string(kAssetNotBase64) + "img-svg");
}

TEST(Container, RefusesBadInput) {
    const std::string good = encodeContainer(sampleFile()).value();
    // The outer braces are missing on purpose: the lambda below adds them together with the
    // assetIndex under test, so that each header is valid apart from its index.
    const std::string base = R"("format":"zuv-editor","version":2,"kind":"design","document":{})";
    auto header = [&](const std::string& index) {
        return "{" + base + ",\"assetIndex\":" + index + "}";
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // Some rows guard the range arithmetic. A header length of 0xFFFFFFFF plus the 12 bytes before
    // it wraps to 11 in 32 bits, and an offset of 2 plus a length of 2^64 - 1 wraps to 1 in 64
    // bits; both sums would look as if they fit. Cutting three bytes off the end hits the preview
    // because it is stored last. In the overlap row a covers bytes 0 to 3 and b starts at 2, and
    // the error names the later entry.
    const Case cases[] = {
        {"empty", "", kMagicMissing},
        {"magic only", std::string(kContainerMagic), kMagicMissing},
        {"wrong magic", "ZUVBIN02" + good.substr(8), kMagicMissing},
        {"json text", R"({"format":"zuv-editor"})", kMagicMissing},
        {"header length past the end", std::string(kContainerMagic) + le32(1000) + "{}",
         kHeaderOutOfRange},
        {"header length near 4 GiB", std::string(kContainerMagic) + le32(0xFFFFFFFFu),
         kHeaderOutOfRange},
        {"truncated inside the header", good.substr(0, 40), kHeaderOutOfRange},
        {"truncated inside the assets", good.substr(0, good.size() - 3),
         std::string(kAssetOutOfRange) + kPreviewAssetId},
        {"header not json", craft("{not json", ""), kJsonSyntaxError},
        {"header not utf-8", craft("{\"format\":\"\xC3\x28\"}", ""), kJsonInvalidUtf8},
        {"header nested too deep", craft(std::string(300, '[') + std::string(300, ']'), ""),
         kJsonTooDeep},
        {"header an array", craft("[]", ""), kInvalidProjectFile},
        {"no document", craft(R"({"format":"zuv-editor","version":2,"kind":"design"})", ""),
         kInvalidProjectFile},
        {"version 3",
         craft(R"({"format":"zuv-editor","version":3,"kind":"design","document":{}})", ""),
         kInvalidProjectFile},
        {"version 2 without kind",
         craft(R"({"format":"zuv-editor","version":2,"document":{}})", ""), kInvalidProjectFile},
        {"index not an object", craft(header("[]"), ""), kAssetIndexInvalid},
        {"entry without mime", craft(header(R"({"a":{"offset":0,"length":1}})"), "x"),
         std::string(kAssetIndexInvalid) + ":a"},
        {"negative offset", craft(header(R"({"a":{"offset":-1,"length":1,"mime":"x"}})"), "x"),
         std::string(kAssetIndexInvalid) + ":a"},
        {"fractional length", craft(header(R"({"a":{"offset":0,"length":0.5,"mime":"x"}})"), "x"),
         std::string(kAssetIndexInvalid) + ":a"},
        {"string offset", craft(header(R"({"a":{"offset":"0","length":1,"mime":"x"}})"), "x"),
         std::string(kAssetIndexInvalid) + ":a"},
        {"offset past the end",
         craft(header(R"({"a":{"offset":5,"length":1,"mime":"x"}})"), "xxxx"),
         std::string(kAssetOutOfRange) + "a"},
        {"length past the end",
         craft(header(R"({"a":{"offset":0,"length":9,"mime":"x"}})"), "xxxx"),
         std::string(kAssetOutOfRange) + "a"},
        {"offset plus length overflows",
         craft(header(R"({"a":{"offset":2,"length":18446744073709551615,"mime":"x"}})"), "xxxx"),
         std::string(kAssetOutOfRange) + "a"},
        {"overlapping entries",
         craft(
             header(
                 R"({"a":{"offset":0,"length":4,"mime":"x"},"b":{"offset":2,"length":2,"mime":"x"}})"),
             "xxxx"),
         std::string(kAssetOverlap) + "b"},
        {"png declared, jpeg bytes",
         craft(header(R"({"a":{"offset":0,"length":7,"mime":"image/png"}})"),
               testing::jpegBytes("abc")),
         std::string(kAssetMimeMismatch) + "a"},
        {"png declared, text bytes",
         craft(header(R"({"a":{"offset":0,"length":5,"mime":"image/png"}})"), "hello"),
         std::string(kAssetMimeMismatch) + "a"},
    };
    // Errors are compared in full, so where an asset is at fault the id after the code is checked
    // too.
    for (const auto& c : cases) {
        auto decoded = decode(c.bytes);
        EXPECT_FALSE(decoded.ok()) << c.name;
        EXPECT_EQ(decoded.error(), c.error) << c.name;
    }
    // Adjacent, empty and unchecked-type assets are all fine.
    auto fine = decode(craft(
        header(
            R"({"a":{"offset":0,"length":2,"mime":"x/y"},"b":{"offset":2,"length":2,"mime":"x/y"},"c":{"offset":1,"length":0,"mime":"x/y"}})"),
        "xxxx"));
    // Entry c lies inside a but has length 0, covers no byte and so does not count as an overlap.
    // The type x/y has no known signature to compare with.
    EXPECT_TRUE(fine.ok()) << fine.error();
    // These are the same bytes as in the last refused row; switching the type check off is the
    // only difference.
    auto unchecked =
        decode(craft(header(R"({"a":{"offset":0,"length":5,"mime":"image/png"}})"), "hello"),
               DecodeOptions{.checkAssetMime = false});
    EXPECT_TRUE(unchecked.ok()) << unchecked.error();
}

TEST(Container, StrayMapsInTheHeaderAreIgnored) {
    const std::string header =
        R"({"format":"zuv-editor","version":2,"kind":"design","document":{},"images":{"x":"data:,"},"preview":"data:,","assetIndex":{}})";
    auto decoded = decode(craft(header, ""));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // Assets and preview come from assetIndex alone. The images key is also removed from the
    // record, so it cannot stand beside the map that projectFileToRecord writes from the assets.
    EXPECT_TRUE(decoded->assets.empty());
    EXPECT_FALSE(decoded->preview.has_value());
    EXPECT_FALSE(decoded->record.contains("images"));
}

} // namespace
} // namespace zuv::doc::file
