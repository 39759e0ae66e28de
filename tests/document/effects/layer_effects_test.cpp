/*
 * Pins how stored layer effects are read into a normalised form. normalizeEffects takes a pointer
 * to the stored value, which may be null, and accepts two shapes: a record keyed by effect name,
 * whose known effects have their fields checked and filled with defaults, and a list of typed
 * records, whose usable entries pass through as they are. Tables hold the defaults and the numeric
 * ranges, and the first tests run through them row by row. The last test sends a shadow through
 * the document reader, the writer and the reader again.
 */
#include "document/effects/layer_effects.h"
#include "document/serialise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zuv::doc;

namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

// Defaults of every effect, written out field by field.
struct DefaultCase {
    const char* name;
    const char* expected;
};
// Opacity is a percentage in these effects except in texture, where 0.18 lies on a scale from 0 to
// 1; the locations of gradient stops also run from 0 to 1.
const std::vector<DefaultCase> kDefaults = {
    {"shadow", R"({"enabled": true, "color": "#000000", "blur": 8, "offsetX": 4, "offsetY": 4,
                   "spread": 0, "opacity": 80})"},
    {"glow", R"({"enabled": true, "color": "#ffd166", "blur": 12, "spread": 0, "opacity": 100})"},
    {"innerShadow", R"({"enabled": true, "color": "#000000", "blur": 8, "offsetX": 0,
                        "offsetY": 0, "spread": 0, "opacity": 75})"},
    {"innerGlow",
     R"({"enabled": true, "color": "#ffd166", "blur": 12, "size": 0, "opacity": 100})"},
    {"satin", R"({"enabled": true, "color": "#000000", "blur": 8, "distance": 5, "angle": 120,
                  "invert": false, "opacity": 75})"},
    {"bevel", R"({"enabled": true, "depth": 60, "size": 8, "angle": 135, "softness": 30})"},
    {"glass", R"({"enabled": true, "blur": 20, "tint": "#ffffff", "opacity": 25,
                  "highlight": 40, "angle": 135})"},
    {"texture", R"({"enabled": true, "color": "#808080", "secondaryColor": null,
                    "opacity": 0.18, "density": 0.5, "size": 2, "seed": 1,
                    "blendMode": "overlay"})"},
    {"fill", R"({"enabled": true, "color": "#000000", "opacity": 100})"},
    {"gradientOverlay", R"({"enabled": true,
        "stops": [{"color": "#000000", "location": 0}, {"color": "#ffffff", "location": 1}],
        "angle": 90, "opacity": 100})"},
    {"stroke", R"({"enabled": true, "color": "#000000", "width": 2, "position": "center",
                   "opacity": 100})"},
};

// Numeric fields with their default and range.
struct NumberCase {
    const char* effect;
    const char* key;
    double def, lo, hi;
};
// `def` repeats the value in kDefaults, so changing a default means editing both tables. The
// texture seed is left out because it is rounded: its midpoint of 4999.5 would not come back
// unchanged.
const std::vector<NumberCase> kNumbers = {
    {"shadow", "blur", 8, 0, 100},
    {"shadow", "offsetX", 4, -200, 200},
    {"shadow", "offsetY", 4, -200, 200},
    {"shadow", "spread", 0, 0, 100},
    {"shadow", "opacity", 80, 0, 100},
    {"glow", "blur", 12, 0, 100},
    {"glow", "spread", 0, 0, 100},
    {"glow", "opacity", 100, 0, 100},
    {"innerShadow", "blur", 8, 0, 100},
    {"innerShadow", "offsetX", 0, -200, 200},
    {"innerShadow", "offsetY", 0, -200, 200},
    {"innerShadow", "spread", 0, 0, 100},
    {"innerShadow", "opacity", 75, 0, 100},
    {"innerGlow", "blur", 12, 0, 100},
    {"innerGlow", "size", 0, 0, 100},
    {"innerGlow", "opacity", 100, 0, 100},
    {"satin", "blur", 8, 0, 100},
    {"satin", "distance", 5, 0, 100},
    {"satin", "angle", 120, 0, 360},
    {"satin", "opacity", 75, 0, 100},
    {"bevel", "depth", 60, 0, 100},
    {"bevel", "size", 8, 0, 200},
    {"bevel", "angle", 135, 0, 360},
    {"bevel", "softness", 30, 0, 100},
    {"glass", "blur", 20, 0, 100},
    {"glass", "opacity", 25, 0, 100},
    {"glass", "highlight", 40, 0, 100},
    {"glass", "angle", 135, 0, 360},
    {"texture", "opacity", 0.18, 0, 1},
    {"texture", "density", 0.5, 0, 1},
    {"texture", "size", 2, 1, 12},
    {"fill", "opacity", 100, 0, 100},
    {"gradientOverlay", "angle", 90, 0, 360},
    {"gradientOverlay", "opacity", 100, 0, 100},
    {"stroke", "width", 2, 0, 100},
    {"stroke", "opacity", 100, 0, 100},
};

// A missing field makes get<double>() throw, so a dropped key fails the test instead of reading as
// 0.
double readBack(const NumberCase& c, const Json& stored) {
    Json effects = normalizeEffects(&stored);
    return effects[c.effect][c.key].get<double>();
}

} // namespace

TEST(LayerEffects, EveryEffectHasItsDefaults) {
    // Ties the table to the effect list: a new effect without a row here fails at once.
    ASSERT_EQ(kDefaults.size(), EFFECT_NAMES.size());
    for (const DefaultCase& c : kDefaults) {
        SCOPED_TRACE(c.name);
        Json expected = parse(c.expected);
        EXPECT_EQ(createDefaultEffect(c.name), expected);
        Json stored = {{c.name, Json::object()}};
        EXPECT_EQ(normalizeEffects(&stored), Json({{c.name, expected}}));
    }
}

TEST(LayerEffects, NumbersAreClampedAndNonNumericTakesDefault) {
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(std::string(c.effect) + "." + c.key);
        auto with = [&](Json v) { return Json{{c.effect, {{c.key, v}}}}; };
        double mid = (c.lo + c.hi) / 2;
        EXPECT_DOUBLE_EQ(readBack(c, with(c.lo - 1000)), c.lo);
        EXPECT_DOUBLE_EQ(readBack(c, with(c.hi + 1000)), c.hi);
        EXPECT_DOUBLE_EQ(readBack(c, with(mid)), mid);
        // std::to_string writes six decimals, which is enough for the midpoints in the table: the
        // texture size's 6.5 becomes "6.500000" and reads back exactly.
        EXPECT_DOUBLE_EQ(readBack(c, with(std::to_string(mid))), mid) << "numeric string";
        // Unusable values take the default, not the nearest limit. "1e999" belongs here because it
        // is beyond the range of a double, and true is not taken as 1.
        for (Json bad : {Json("abc"), Json(""), Json(true), Json(nullptr), Json::array(),
                         Json::object(), Json("1e999")})
            EXPECT_DOUBLE_EQ(readBack(c, with(bad)), c.def) << bad.dump();
    }
}

TEST(LayerEffects, ColourFieldsTakeAnyNonEmptyString) {
    struct Case {
        const char* effect;
        const char* key;
        // A Json and not a string, because a texture's secondaryColor defaults to null.
        Json def;
    };
    const std::vector<Case> cases = {
        {"shadow", "color", "#000000"},      {"glow", "color", "#ffd166"},
        {"innerShadow", "color", "#000000"}, {"innerGlow", "color", "#ffd166"},
        {"satin", "color", "#000000"},       {"glass", "tint", "#ffffff"},
        {"texture", "color", "#808080"},     {"texture", "secondaryColor", nullptr},
        {"fill", "color", "#000000"},        {"stroke", "color", "#000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + "." + c.key);
        // The return type is deduced without a reference, so the field is copied out before the
        // temporary record is destroyed.
        auto read = [&](Json v) {
            Json stored = {{c.effect, {{c.key, v}}}};
            return normalizeEffects(&stored)[c.effect][c.key];
        };
        // No colour syntax is enforced on these fields and nothing is rewritten: "#abc" is not
        // expanded to six digits.
        EXPECT_EQ(read("rgba(1, 2, 3, 0.5)"), "rgba(1, 2, 3, 0.5)");
        EXPECT_EQ(read("#abc"), "#abc");
        for (Json bad : {Json(""), Json(12), Json(nullptr), Json::object(), Json(false)})
            EXPECT_EQ(read(bad), c.def) << bad.dump();
    }
}

TEST(LayerEffects, FlagsChoicesAndStrings) {
    struct Case {
        const char* effect;
        const char* key;
        Json stored; // discarded key when null
        Json expected;
    };
    // Flags accept JSON booleans and nothing that merely looks like one: "false" and 0 leave
    // `enabled` at its default true, and "true" and 1 leave `invert` at false. A stroke position
    // outside the known choices becomes "center".
    const std::vector<Case> cases = {
        {"shadow", "enabled", nullptr, true},
        {"shadow", "enabled", false, false},
        {"shadow", "enabled", "false", true},
        {"shadow", "enabled", 0, true},
        {"bevel", "enabled", false, false},
        {"satin", "invert", true, true},
        {"satin", "invert", "true", false},
        {"satin", "invert", 1, false},
        {"stroke", "position", "inside", "inside"},
        {"stroke", "position", "outside", "outside"},
        {"stroke", "position", "middle", "center"},
        {"stroke", "position", 3, "center"},
        {"texture", "blendMode", "multiply", "multiply"},
        {"texture", "blendMode", "", "overlay"},
        {"texture", "blendMode", 7, "overlay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + "." + c.key + " = " + c.stored.dump());
        Json entry = Json::object();
        // Leaving the key out makes the first row test an absent field, not a stored null.
        if (!c.stored.is_null()) entry[c.key] = c.stored;
        Json stored = {{c.effect, entry}};
        EXPECT_EQ(normalizeEffects(&stored)[c.effect][c.key], c.expected);
    }
}

TEST(LayerEffects, TextureSeedIsRoundedToAnInteger) {
    struct Case {
        Json stored;
        std::int64_t expected;
    };
    // Rounding goes to the nearest integer with 12.5 going up, and the result is held between 0
    // and 9999, so -3 gives 0 and 1e9 gives 9999. Numeric strings are read as numbers first: "7.6"
    // gives 8. Unreadable values give the default 1.
    const std::vector<Case> cases = {{12.5, 13},  {12.49, 12},    {"7.6", 8},  {-3, 0},
                                     {1e9, 9999}, {9998.7, 9999}, {"seed", 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        Json stored = {{"texture", {{"seed", c.stored}}}};
        Json seed = normalizeEffects(&stored)["texture"]["seed"];
        // The type needs its own check: get<std::int64_t>() would turn a floating-point 13.0 into
        // 13 and hide the difference.
        EXPECT_TRUE(seed.is_number_integer());
        EXPECT_EQ(seed.get<std::int64_t>(), c.expected);
    }
}

TEST(LayerEffects, RecordsWithoutEffectsAreNull) {
    // Null is the result when no usable effect is found: unknown names, known names whose value is
    // not an object, plain scalars, and lists in which no entry is an object with a string `type`.
    // The last entry of the last list shows that a nested list is not searched.
    const std::vector<const char*> cases = {
        "null",
        "{}",
        R"({"dropShadow": {"blur": 3}, "blur": 4})",
        R"({"shadow": null})",
        R"({"shadow": 5, "glow": true, "fill": "#fff", "stroke": [1]})",
        R"("shadow")",
        "42",
        "true",
        "[]",
        R"([1, "x", {}, {"type": 3}, {"type": null}, [{"type": "x"}]])"};
    for (const char* text : cases) {
        Json stored = parse(text);
        EXPECT_TRUE(normalizeEffects(&stored).is_null()) << text;
    }
    EXPECT_TRUE(normalizeEffects(nullptr).is_null());
}

TEST(LayerEffects, RecordKeepsOnlyEffectsAndTheirFields) {
    Json stored = parse(R"({"extra": 1, "glow": {"blur": 50, "custom": "x"}, "shadow": {}})");
    Json out = normalizeEffects(&stored);
    ASSERT_TRUE(out.is_object());
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it)
        keys.push_back(it.key());
    // The input lists glow first, and so would alphabetical order; shadow first shows that the
    // keys follow the fixed effect order.
    EXPECT_EQ(keys, (std::vector<std::string>{"shadow", "glow"})) << "effect order";
    EXPECT_FALSE(out["glow"].contains("custom"));
    EXPECT_DOUBLE_EQ(out["glow"]["blur"].get<double>(), 50);
}

TEST(LayerEffects, ImporterListKeepsTypedRecords) {
    // Entries are kept unaltered when they are objects with a string `type`: the blur "3" stays a
    // string and inner-shadow gets no defaults. The 7, the record without a type and the one with
    // type 5 are dropped.
    Json stored = parse(R"([
        {"type": "drop-shadow", "blur": 4, "offset": {"x": 1, "y": 2}, "enabled": false},
        7, {"blur": 2}, {"type": 5},
        {"type": "layer-blur", "blur": "3"},
        {"type": "inner-shadow"}])");
    Json expected = parse(R"([
        {"type": "drop-shadow", "blur": 4, "offset": {"x": 1, "y": 2}, "enabled": false},
        {"type": "layer-blur", "blur": "3"},
        {"type": "inner-shadow"}])");
    EXPECT_EQ(normalizeEffects(&stored), expected);
}

TEST(LayerEffects, GradientOverlayStopsAreNormalised) {
    // Stops are held to a stricter rule than plain colour fields: the one named "red" is dropped.
    // The location -2 is raised to 0, and the remaining stops are sorted by location, which puts
    // #00ff00 first.
    Json stored = parse(R"({"gradientOverlay": {"stops": [
        {"color": "#ff0000", "location": 0.8}, {"color": "red", "location": 0.1},
        {"color": "#00ff00", "location": -2}]}})");
    Json expected = parse(R"([{"color": "#00ff00", "location": 0},
                              {"color": "#ff0000", "location": 0.8}])");
    EXPECT_EQ(normalizeEffects(&stored)["gradientOverlay"]["stops"], expected);
}

TEST(LayerEffects, UnknownEffectNameHasNoDefaults) {
    EXPECT_TRUE(createDefaultEffect("dropShadow").is_null());
    EXPECT_TRUE(normalizeEffect("", nullptr).is_null());
}

// A drop shadow's blend mode and its "show behind transparent areas" switch are kept when
// stored with a usable value and left out otherwise, so records without them stay as before.
TEST(LayerEffects, ShadowKeepsBlendModeAndShowBehindTransparent) {
    struct Case {
        Json blendMode, showBehind; // null: not stored
        Json expectBlend, expectBehind; // null: key absent after the read
    };
    // "no" and 0 are not booleans and 12 is not a string, so those keys vanish instead of taking a
    // default as other fields would.
    const std::vector<Case> cases = {
        {"multiply", false, "multiply", false},
        {"screen", true, "screen", true},
        {"", "no", nullptr, nullptr},
        {12, 0, nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blendMode.dump() + " / " + c.showBehind.dump());
        Json shadow = {{"blur", 3}};
        if (!c.blendMode.is_null()) shadow["blendMode"] = c.blendMode;
        if (!c.showBehind.is_null()) shadow["showBehindTransparent"] = c.showBehind;
        Json stored = {{"shadow", shadow}};
        Json out = normalizeEffects(&stored)["shadow"];
        // Presence is checked with contains before any indexing, since operator[] on a non-const
        // Json inserts a missing key.
        EXPECT_EQ(out.contains("blendMode"), !c.expectBlend.is_null());
        EXPECT_EQ(out.contains("showBehindTransparent"), !c.expectBehind.is_null());
        if (!c.expectBlend.is_null()) {
            EXPECT_EQ(out["blendMode"], c.expectBlend);
        }
        if (!c.expectBehind.is_null()) {
            EXPECT_EQ(out["showBehindTransparent"], c.expectBehind);
        }
    }
}

TEST(LayerEffects, ShadowSettingsSurviveReadAndWrite) {
    Json page = parse(R"({"version": 2, "width": 100, "height": 100, "nodes": [
        {"id": "a", "kind": "rect", "x": 0, "y": 0, "width": 10, "height": 10,
         "effects": {"shadow": {"blur": 4, "blendMode": "multiply",
                                "showBehindTransparent": false}}}]})");
    // Reading, writing and reading again makes a key dropped on either side fail.
    // `showBehindTransparent` is stored as false, a value that must not be mistaken for an absent
    // one.
    auto first = deserialiseDocument(page);
    ASSERT_TRUE(first.ok()) << first.error();
    auto written = serialiseDocument(*first);
    ASSERT_TRUE(written.ok()) << written.error();
    auto second = deserialiseDocument(*written);
    ASSERT_TRUE(second.ok()) << second.error();
    const Json& shadow = second->nodes.at(0)->json()["effects"]["shadow"];
    EXPECT_EQ(shadow["blendMode"], "multiply");
    EXPECT_EQ(shadow["showBehindTransparent"], false);
    EXPECT_DOUBLE_EQ(shadow["blur"].get<double>(), 4);
}
