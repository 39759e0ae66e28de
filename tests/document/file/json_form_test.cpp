/*
 * Tests the JSON text form of a project file and its agreement with the container form.
 * isValidProjectFile judges a plain record, projectFileFromRecord turns one into a file with its
 * assets, and parseJsonForm starts from text, where encoding and nesting are checked as well.
 * Round trips go from text to file to text, directly and by way of encodeContainer and
 * decodeContainer, and must give the same JSON back. Bad input is matched by exact error text, so
 * the wording of an asset error counts as part of the behaviour.
 */
#include "document/file/base64.h"
#include "document/file/container.h"
#include "document/file/project_file.h"

#include "file_test_support.h"

#include <gtest/gtest.h>

namespace zuv::doc::file {
namespace {

const std::string kPng = "data:image/png;base64," + std::string("iVBORw0KGgo=");

// Starts from a valid version 2 design and overlays `extra`, so a row names just what differs. A
// null in `extra` removes the key, except for `preview`, where null is itself a valid stored value
// and has to reach the record.
Json record(Json extra) {
    Json r = {{"format", "zuv-editor"},
              {"version", 2},
              {"kind", "design"},
              {"document", Json::object()},
              {"assets", Json::object()}};
    for (auto& [k, v] : extra.items()) {
        if (v.is_null() && k != "preview")
            r.erase(k);
        else
            r[k] = v;
    }
    return r;
}

TEST(ProjectFileRecord, Validation) {
    struct Case {
        const char* name;
        Json record;
        bool valid;
    };
    // The version is compared as a number, so 2.0 passes and "2" does not. Version 2 needs a kind
    // and at least one of the maps `assets` and `images`, and a bad value in either is refused;
    // version 1 needs `images` and no kind. The version 1 rows are written out in full because
    // record() would add version 2 keys.
    const Case cases[] = {
        {"minimal version 2", record(Json::object()), true},
        {"legacy tag is invalid before the rename", record({{"format", "zuv"}}), false},
        {"other tag", record({{"format", "zuv-pen"}}), false},
        {"version 2.0", record({{"version", 2.0}}), true},
        {"version as text", record({{"version", "2"}}), false},
        {"version 3", record({{"version", 3}}), false},
        {"no kind", record({{"kind", nullptr}}), false},
        {"unknown kind", record({{"kind", "video"}}), false},
        {"clip", record({{"kind", "clip"}}), true},
        {"model3d", record({{"kind", "model3d"}}), true},
        {"document is a list", record({{"document", Json::array()}}), false},
        {"no asset map", record({{"assets", nullptr}}), false},
        {"images instead of assets", record({{"assets", nullptr}, {"images", Json::object()}}),
         true},
        {"asset not a data URL", record({{"assets", {{"a", "https://x/a.png"}}}}), false},
        {"asset a number", record({{"assets", {{"a", 1}}}}), false},
        {"bad value in the other map", record({{"images", {{"a", "blob:x"}}}}), false},
        {"data assets", record({{"assets", {{"a", kPng}}}}), true},
        {"preview data URL", record({{"preview", kPng}}), true},
        {"preview not data", record({{"preview", "preview.png"}}), false},
        {"preview null", record({{"preview", nullptr}}), true},
        {"version 1 with images",
         Json{{"format", "zuv-editor"},
              {"version", 1},
              {"document", Json::object()},
              {"images", {{"a", kPng}}}},
         true},
        {"version 1 without images",
         Json{{"format", "zuv-editor"}, {"version", 1}, {"document", Json::object()}}, false},
        {"version 1 image not a data URL",
         Json{{"format", "zuv-editor"},
              {"version", 1},
              {"document", Json::object()},
              {"images", {{"a", "img.png"}}}},
         false},
        {"not a record", Json::array(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidProjectFile(c.record), c.valid) << c.name;
}

TEST(ProjectFileRecord, LegacyTagOpensAsCurrent) {
    // The same tag that isValidProjectFile refuses above is accepted here: parsing renames it
    // first, and the file carries the new tag from then on.
    auto file =
        parseJsonForm(R"({"format":"zuv","version":2,"kind":"design","document":{},"assets":{}})");
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(file->record["format"], "zuv-editor");
}

TEST(ProjectFileRecord, ContainerKeysAreNotKeptFromJsonText) {
    // An unknown key such as `note` survives, whereas `assetIndex` is removed.
    auto file = projectFileFromRecord(record({{"assetIndex", {{"a", 1}}}, {"note", "kept"}}));
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_FALSE(file->record.contains("assetIndex"));
    EXPECT_EQ(file->record["note"], "kept");
    // So the container written from it reads back as the same record.
    auto back =
        decodeContainer(std::make_shared<const std::string>(encodeContainer(file.value()).value()));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->record, file->record);
}

TEST(ProjectFileRecord, BothMapsMergeAssetsFirst) {
    // `a` is in both maps with different data; the entry from `assets` wins, and `b` is still
    // taken from `images`, leaving two assets.
    Json r = record({{"assets", {{"a", kPng}}},
                     {"images", {{"a", "data:image/png;base64,AAAA"}, {"b", kPng}}}});
    auto file = projectFileFromRecord(r);
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_EQ(file->assets.size(), 2u);
    EXPECT_EQ(file->assets.find("a")->dataUrl(), kPng);
    EXPECT_TRUE(file->assets.contains("b"));
}

TEST(ProjectFileRecord, JsonTextRoundTripsThroughTheContainer) {
    const std::string v1 =
        R"({"format":"zuv-editor","version":1,"document":{"version":1,"width":10,"height":10,"nodes":[]},"images":{"i":")" +
        kPng + R"("},"extra":[1,2]})";
    // The asset m is in both maps, and both must come back when the file is written, just as v1
    // must come back with `images` and not `assets`. A file therefore has to carry the shape it
    // was read from, also through the container.
    const std::string v2 =
        R"({"format":"zuv-editor","version":2,"kind":"model3d","document":{"modelAssetId":"m"},"assets":{"m":"data:model/gltf-binary;base64,Z2xURg=="},"images":{"m":"data:model/gltf-binary;base64,Z2xURg=="},"preview":")" +
        kPng + R"("})";
    for (const std::string& text : {v1, v2}) {
        auto file = parseJsonForm(text);
        ASSERT_TRUE(file.ok()) << file.error();
        // Parsed values are compared, so spacing and key order do not matter.
        EXPECT_EQ(nlohmann::json::parse(writeJsonForm(file.value())), nlohmann::json::parse(text));
        auto container = encodeContainer(file.value());
        ASSERT_TRUE(container.ok()) << container.error();
        auto back = decodeContainer(std::make_shared<const std::string>(container.value()));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(nlohmann::json::parse(writeJsonForm(back.value())), nlohmann::json::parse(text));
    }
}

TEST(ProjectFileRecord, JsonTextBadInput) {
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    // The checks have an order that the rows rely on: 500 opening braces in a row are not valid
    // JSON, yet the error is about depth, so nesting is judged before the grammar. "42" parses
    // well and fails later as no project file.
    const Case cases[] = {
        {"empty", "", kJsonSyntaxError},
        {"truncated", R"({"format":"zuv-editor","vers)", kJsonSyntaxError},
        {"trailing garbage", R"({} x)", kJsonSyntaxError},
        {"latin-1 byte", "{\"format\":\"zuv\xE9\"}", kJsonInvalidUtf8},
        {"overlong encoding", "{\"a\":\"\xC0\xAF\"}", kJsonInvalidUtf8},
        {"surrogate half", "{\"a\":\"\xED\xA0\x80\"}", kJsonInvalidUtf8},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), kJsonTooDeep},
        {"deep inside a document",
         R"({"format":"zuv-editor","version":2,"kind":"design","assets":{},"document":)" +
             std::string(500, '{') + std::string(500, '}') + "}",
         kJsonTooDeep},
        {"a number", "42", kInvalidProjectFile},
        {"kind missing", R"({"format":"zuv-editor","version":2,"document":{},"assets":{}})",
         kInvalidProjectFile},
        {"broken base64 payload",
         R"({"format":"zuv-editor","version":2,"kind":"design","document":{},"assets":{"a":"data:image/png;base64,A"}})",
         std::string(kAssetInvalidDataUrl) + "a: " + kBase64BadLength},
    };
    for (const auto& c : cases) {
        auto file = parseJsonForm(c.text);
        EXPECT_FALSE(file.ok()) << c.name;
        EXPECT_EQ(file.error(), c.error) << c.name;
    }
    // Brackets inside strings do not count as nesting, and a byte-order mark is skipped.
    auto quoted = parseJsonForm(
        "\xEF\xBB\xBF" +
        std::string(R"({"format":"zuv-editor","version":2,"kind":"design","document":{"t":")") +
        std::string(1000, '[') + R"("},"assets":{}})");
    // 1000 brackets in a string pass, though 500 nested braces were refused above.
    EXPECT_TRUE(quoted.ok()) << quoted.error();
}

// The decoder's own text follows our code and the asset id, so the user learns what is wrong.
TEST(ProjectFileRecord, DataUrlErrorsNameTheirCause) {
    struct Case {
        const char* name;
        Json record;
        std::string error;
    };
    const std::string code = kAssetInvalidDataUrl;
    // Padding is left out when the length is judged: "A===" has one real character, and a
    // remainder of 1 mod 4 is no valid length, the same as for the 9 characters of the first row.
    // The '-' of the URL-safe alphabet is refused too. The preview is not in an asset map, so its
    // error uses kPreviewAssetId as the name.
    const Case cases[] = {
        {"length 1 mod 4", record({{"assets", {{"a", "data:image/png;base64,iVBORw0KG"}}}}),
         code + "a: " + kBase64BadLength},
        {"padding does not count", record({{"assets", {{"a", "data:image/png;base64,A==="}}}}),
         code + "a: " + kBase64BadLength},
        {"outside the alphabet", record({{"assets", {{"b", "data:image/png;base64,iV*O"}}}}),
         code + "b: " + kBase64BadCharacter},
        {"version 1 images",
         {{"format", "zuv-editor"},
          {"version", 1},
          {"document", Json::object()},
          {"images", {{"img-1", "data:image/png;base64,iVBO.w=="}}}},
         code + "img-1: " + kBase64BadCharacter},
        {"preview", record({{"preview", "data:image/png;base64,iV-B"}}),
         code + kPreviewAssetId + ": " + kBase64BadCharacter},
    };
    for (const auto& c : cases) {
        auto file = projectFileFromRecord(c.record);
        ASSERT_FALSE(file.ok()) << c.name;
        EXPECT_EQ(file.error(), c.error) << c.name;
        auto text = parseJsonForm(c.record.dump());
        EXPECT_EQ(text.error(), c.error) << c.name << ": the text form says the same";
    }
}

TEST(ProjectFileRecord, Utf8Validator) {
    EXPECT_TRUE(isValidUtf8("plain ascii text that is longer than eight bytes"));
    EXPECT_TRUE(isValidUtf8("\xE4\xB8\xAD\xE6\x96\x87 and \xF0\x9F\x98\x80"));
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80")); // past U+10FFFF
    // The byte E4 opens a three-byte sequence of which two bytes are there, after eight ASCII
    // bytes.
    EXPECT_FALSE(isValidUtf8("abcdefgh\xE4\xB8")); // cut in the middle
    // A continuation byte with no lead byte before it.
    EXPECT_FALSE(isValidUtf8("\x80"));
}

} // namespace
} // namespace zuv::doc::file
