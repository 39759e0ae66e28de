/*
 * Checks how stored live-filter JSON is cleaned up and how the strength of one filter is worked
 * out. Each test parses literal JSON, passes it to normalizeLiveFilters or liveFilterStrength and
 * compares the outcome with fixed expectations. The tests that look at single fields go through a
 * helper that wraps one entry in an array and unwraps the survivor. No state is shared, so the
 * tests can run in any order.
 */
#include "document/effects/adjustment_catalogue.h"
#include "document/effects/live_filters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace zuv::doc;

namespace {

// Returns null when the entry was dropped. Json::array is spelled out so that the parsed value
// stays wrapped in a one-element list, which is the shape normalizeLiveFilters accepts.
Json one(const char* text) {
    Json stored = Json::array({Json::parse(text)});
    Json out = normalizeLiveFilters(&stored);
    return out.size() == 1 ? out[0] : Json(nullptr);
}

} // namespace

TEST(LiveFilters, EntriesWithoutAFilterKindAreDropped) {
    Json stored = Json::parse(R"([
        {"kind": "blur", "id": "a"}, {"kind": "brightness", "id": "b"}, {"kind": "Blur"},
        {"id": "c"}, {"kind": 3}, 4, null, "blur", [], {"kind": "vignette", "id": "d"}])");
    // Ten entries go in and two come out, in their stored order. "Blur" shows that matching is
    // case-sensitive, "brightness" that an unlisted kind is refused, and the bare 4, null, "blur"
    // and [] that entries which are not objects are skipped without failing the whole list.
    Json out = normalizeLiveFilters(&stored);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["id"], "a");
    EXPECT_EQ(out[1]["id"], "d");
    // A root that is not an array counts as having no filters, and so does a null pointer.
    for (Json other : {Json(nullptr), Json::object(), Json("blur")})
        EXPECT_EQ(normalizeLiveFilters(&other), Json::array()) << other.dump();
    EXPECT_EQ(normalizeLiveFilters(nullptr), Json::array());
}

TEST(LiveFilters, EveryFilterKindIsKept) {
    const std::vector<const char*> kinds = {
        "blur",        "sharpen",     "clarity",     "highPass", "motionBlur", "noise",
        "clouds",      "pixelate",    "posterize",   "solarize", "halftone",   "emboss",
        "median",      "bloom",       "zoomBlur",    "twirl",    "denoise",    "defringe",
        "hazeRemoval", "diffuseGlow", "unsharpMask", "sepia",    "vignette"};
    // The count catches a kind added to LIVE_FILTER_KINDS but not listed here; the loop catches
    // one listed here but no longer accepted.
    EXPECT_EQ(LIVE_FILTER_KINDS.size(), kinds.size());
    for (const char* kind : kinds)
        EXPECT_EQ(one((std::string(R"({"kind": ")") + kind + "\"}").c_str())["kind"], kind);
}

TEST(LiveFilters, FieldsAreNormalised) {
    struct Case {
        const char* stored;
        const char* key;
        Json expected;
    };
    // Opacity is clamped to 0..1, so 3 gives 1 and -1 gives 0; the text "0.5" is read as a number,
    // while "abc" and null fall back to 1. Only a literal false disables a filter, so 0 still
    // yields true. Blend modes outside the accepted set become "normal", and a mask or params
    // value that is not an object is replaced by null or {}.
    const std::vector<Case> cases = {
        {R"({"kind": "blur", "id": "keep-me"})", "id", "keep-me"},
        {R"({"kind": "blur"})", "enabled", true},
        {R"({"kind": "blur", "enabled": false})", "enabled", false},
        {R"({"kind": "blur", "enabled": 0})", "enabled", true},
        {R"({"kind": "blur"})", "opacity", 1},
        {R"({"kind": "blur", "opacity": "abc"})", "opacity", 1},
        {R"({"kind": "blur", "opacity": null})", "opacity", 1},
        {R"({"kind": "blur", "opacity": 0.25})", "opacity", 0.25},
        {R"({"kind": "blur", "opacity": "0.5"})", "opacity", 0.5},
        {R"({"kind": "blur", "opacity": 3})", "opacity", 1},
        {R"({"kind": "blur", "opacity": -1})", "opacity", 0},
        {R"({"kind": "blur"})", "blendMode", "normal"},
        {R"({"kind": "blur", "blendMode": "multiply"})", "blendMode", "multiply"},
        {R"({"kind": "blur", "blendMode": "exclusion"})", "blendMode", "exclusion"},
        {R"({"kind": "blur", "blendMode": "source-over"})", "blendMode", "normal"},
        {R"({"kind": "blur", "blendMode": "linear-burn"})", "blendMode", "normal"},
        {R"({"kind": "blur", "blendMode": 2})", "blendMode", "normal"},
        {R"({"kind": "blur"})", "mask", nullptr},
        {R"({"kind": "blur", "mask": {"imageId": "m1"}})", "mask", {{"imageId", "m1"}}},
        {R"({"kind": "blur", "mask": "m1"})", "mask", nullptr},
        {R"({"kind": "blur"})", "params", Json::object()},
        {R"({"kind": "blur", "params": [1]})", "params", Json::object()},
        {R"({"kind": "blur", "params": {"radius": 4, "x": "y"}})",
         "params",
         {{"radius", 4}, {"x", "y"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(one(c.stored)[c.key], c.expected) << c.stored << " " << c.key;
    // Unknown keys are dropped from the entry itself, whereas unknown names inside params, such as
    // x above, are kept.
    EXPECT_FALSE(one(R"({"kind": "blur", "extra": 1})").contains("extra"));
}

TEST(LiveFilters, MissingIdsAreGenerated) {
    // An absent, an empty and a non-string id all count as missing.
    Json stored = Json::parse(R"([{"kind": "blur"}, {"kind": "noise", "id": ""},
                                  {"kind": "bloom", "id": 7}])");
    Json out = normalizeLiveFilters(&stored);
    ASSERT_EQ(out.size(), 3u);
    std::set<std::string> ids;
    for (const Json& f : out) {
        ASSERT_TRUE(f["id"].is_string());
        EXPECT_EQ(f["id"].get<std::string>().size(), 36u) << "UUID text";
        ids.insert(f["id"].get<std::string>());
    }
    EXPECT_EQ(ids.size(), 3u) << "each generated id is new";
}

TEST(LiveFilters, StrengthRule) {
    // The first usable number among value, amount and radius wins, in that order. With value "x"
    // and amount 12 the result is 12, while the text "15" counts as 15. Null and true are not
    // taken as 0 and 1, so that row ends at the default of 50. There is no upper clamp at 100: 250
    // stays 250.
    const std::vector<std::pair<const char*, double>> cases = {
        {R"({"params": {"value": 20, "amount": 30, "radius": 40}})", 20},
        {R"({"params": {"amount": 30, "radius": 40}})", 30},
        {R"({"params": {"radius": 7}})", 7},
        {R"({"params": {"value": "x", "amount": 12}})", 12},
        {R"({"params": {"value": "15"}})", 15},
        {R"({"params": {"value": 250}})", 250},
        {R"({"params": {"value": null, "amount": true, "radius": "r"}})", 50},
        {R"({"params": {}})", 50},
        {R"({"params": 5})", 50},
        {R"({})", 50},
        {R"([1])", 50},
    };
    for (const auto& [text, strength] : cases)
        EXPECT_DOUBLE_EQ(liveFilterStrength(Json::parse(text)), strength) << text;
}
