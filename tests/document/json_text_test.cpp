// JSON text from outside: nesting past the limit is refused before the parser runs, and
// every document-level reader of such text keeps that limit.
#include "document/animation/comments.h"
#include "document/file/container.h"
#include "document/file/project_file.h"
#include "document/file/snapshot.h"
#include "document/json_text.h"
#include "document/paint/svg_data_url.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zuv::doc {
namespace {

std::string arrays(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string objects(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += R"({"k":)";
    s += "0";
    return s + std::string(depth, '}');
}

TEST(OutsideJson, NestingLimitIsCheckedOnTheText) {
    struct Case {
        const char* name;
        std::string text;
        const char* error; // null: parses
    };
    const Case cases[] = {
        {"arrays at the limit", arrays(kMaxJsonDepth), nullptr},
        {"arrays one past", arrays(kMaxJsonDepth + 1), kJsonTooDeep},
        {"objects at the limit", objects(kMaxJsonDepth), nullptr},
        {"objects one past", objects(kMaxJsonDepth + 1), kJsonTooDeep},
        {"mixed past", "[" + objects(kMaxJsonDepth) + "]", kJsonTooDeep},
        {"200 000 levels", arrays(200000), kJsonTooDeep},
        {"only openers", std::string(200000, '{'), kJsonTooDeep},
        {"brackets inside a string", "[\"" + std::string(1000, '[') + "\"]", nullptr},
        {"escaped quote keeps the string open", "[\"\\\"" + std::string(1000, '{') + "\"]",
         nullptr},
        {"escaped backslash closes it", R"(["\\",)" + arrays(kMaxJsonDepth) + "]", kJsonTooDeep},
        {"empty", "", kJsonSyntaxError},
        {"truncated", R"({"a": [1, 2)", kJsonSyntaxError},
        {"two values", "{} {}", kJsonSyntaxError},
        {"closers first", std::string(1000, ']') + arrays(10), kJsonSyntaxError},
    };
    for (const Case& c : cases) {
        auto parsed = parseOutsideJson(c.text);
        if (!c.error) {
            EXPECT_TRUE(parsed.ok()) << c.name << ": " << parsed.error();
        } else {
            ASSERT_FALSE(parsed.ok()) << c.name;
            EXPECT_EQ(parsed.error(), c.error) << c.name;
        }
    }
    // A caller may ask for a tighter limit.
    EXPECT_EQ(parseOutsideJson(arrays(3), 2).error(), kJsonTooDeep);
    EXPECT_TRUE(parseOutsideJson(arrays(2), 2).ok());
}

// Readers of JSON text in files: the JSON text form, the container header and the snapshot
// manifest all answer the nesting code instead of walking the value.
TEST(OutsideJson, ProjectReadersRefuseDeepText) {
    const std::string deep = arrays(200000);
    EXPECT_EQ(file::parseJsonForm(deep).error(), kJsonTooDeep);
    EXPECT_EQ(file::parseJsonText(deep).error(), kJsonTooDeep);

    std::string container(file::kContainerMagic);
    const auto n = static_cast<std::uint32_t>(deep.size());
    for (int i = 0; i < 4; ++i)
        container.push_back(char((n >> (8 * i)) & 0xFF));
    container += deep;
    EXPECT_EQ(file::decodeContainer(std::make_shared<const std::string>(container)).error(),
              kJsonTooDeep);
}

// Strings inside a document that hold JSON text of their own (comment threads, paint
// settings) are parsed with the same limit: past it the string reads as nothing.
TEST(OutsideJson, JsonInsideStoredStrings) {
    const std::string thread = R"({"id":"c1","x":1,"y":2,"body":"hi","extra":)";
    auto threads = [&](int depth) {
        return parseComments(Json("[" + thread + arrays(depth) + "}]"));
    };
    EXPECT_EQ(threads(10).size(), 1u);
    EXPECT_EQ(threads(kMaxJsonDepth + 10).size(), 0u);
    EXPECT_EQ(threads(200000).size(), 0u);

    EXPECT_TRUE(paint::decodeDataJson(paint::encodeUriComponent(arrays(8))).has_value());
    EXPECT_FALSE(paint::decodeDataJson(paint::encodeUriComponent(arrays(9))).has_value());
    EXPECT_FALSE(paint::decodeDataJson(paint::encodeUriComponent(arrays(200000))).has_value());
}

} // namespace
} // namespace zuv::doc
