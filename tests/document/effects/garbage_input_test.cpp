// Every reader of effects and adjustments must accept any JSON without throwing and give a
// value of the right shape.
#include "document/effects/adjustment_catalogue.h"
#include "document/effects/adjustments.h"
#include "document/effects/compound_fields.h"
#include "document/effects/layer_effects.h"
#include "document/effects/live_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zuv::doc;

namespace {

Json deeplyNested(int depth) {
    Json v = nullptr;
    // Moving the value into its new wrapper keeps each step cheap. A copy would repeat all the
    // nesting so far, about two million node copies for a depth of 2000.
    for (int i = 0; i < depth; ++i)
        v = Json::array({std::move(v)});
    return v;
}

// Values of a type that no field accepts (no booleans, numbers or non-empty strings).
std::vector<Json> wrongTypes() {
    // Infinity and NaN are stored as JSON numbers but must give the default, not a clamped limit.
    // The deep value checks that no reader runs into trouble with 2000 levels of nesting.
    return {nullptr,
            std::numeric_limits<double>::infinity(),
            std::nan(""),
            "",
            Json::array(),
            Json::object(),
            Json::array({nullptr, Json::object(), "x", 5}),
            Json{{"a", nullptr}, {"b", Json::array({nullptr})}},
            deeplyNested(2000)};
}

std::vector<Json> garbage() {
    // The values added here can be valid for some field: true is a proper flag, for example. They
    // are therefore used only where a whole record or list is expected, not in place of single
    // leaves.
    std::vector<Json> values = wrongTypes();
    for (Json v : {Json(true), Json(-0.0), Json("NaN"), Json(1e308), Json("#zzzzzz")})
        values.push_back(v);
    return values;
}

// `record` with every leaf replaced by `leaf`.
Json replaceLeaves(const Json& record, const Json& leaf) {
    // Walks the record only and never enters the leaf. The shape stays intact, so a curve point is
    // still an object with x and y, but with unusable contents. An empty array has no leaves and
    // stays empty.
    if (record.is_object()) {
        Json out = Json::object();
        for (auto it = record.begin(); it != record.end(); ++it)
            out[it.key()] = replaceLeaves(*it, leaf);
        return out;
    }
    if (record.is_array()) {
        Json out = Json::array();
        for (const Json& v : record)
            out.push_back(replaceLeaves(v, leaf));
        return out;
    }
    return leaf;
}

} // namespace

TEST(EffectsGarbageInput, WrongTypesEverywhereGiveDefaults) {
    Json adjustments = createDefaultAdjustments();
    for (const Json& g : wrongTypes()) {
        // Shortened because the deepest value alone prints as about 4000 characters.
        SCOPED_TRACE(g.dump().substr(0, 60));
        Json garbled = replaceLeaves(adjustments, g);
        Json out;
        ASSERT_NO_THROW(out = normalizeAdjustments(&garbled));
        EXPECT_TRUE(isDefaultAdjustments(out));
        for (std::string_view name : EFFECT_NAMES) {
            Json effect = replaceLeaves(createDefaultEffect(name), g);
            Json stored = {{std::string(name), effect}};
            ASSERT_NO_THROW(out = normalizeEffects(&stored));
            // The effect stays present although all its fields are bad, because its entry is still
            // an object; each field then takes its default.
            EXPECT_EQ(out, Json({{std::string(name), createDefaultEffect(name)}})) << name;
        }
    }
}

TEST(EffectsGarbageInput, WholeValuesOfAnyType) {
    for (const Json& g : garbage()) {
        SCOPED_TRACE(g.dump().substr(0, 60));
        Json out;
        ASSERT_NO_THROW(out = normalizeEffects(&g));
        // A list is allowed as well as a record or null, because normalizeEffects also accepts
        // lists of typed records.
        EXPECT_TRUE(out.is_null() || out.is_object() || out.is_array());
        ASSERT_NO_THROW(out = normalizeAdjustments(&g));
        EXPECT_TRUE(isDefaultAdjustments(out));
        ASSERT_NO_THROW(out = normalizeLiveFilters(&g));
        EXPECT_TRUE(out.is_array());
        ASSERT_NO_THROW(out = normalizeCurvePoints(&g));
        // Two is the size of the fallback diagonal, as no value here holds two usable points.
        EXPECT_EQ(out.size(), 2u);
        ASSERT_NO_THROW(out = normalizeColourStops(&g));
        EXPECT_EQ(out.size(), 2u);
        ASSERT_NO_THROW(out = normalizeHueBands(&g));
        EXPECT_TRUE(out.is_null());
        for (std::string_view kind : ADJUSTMENT_KINDS)
            EXPECT_FALSE(isAdjustmentActive(kind, g)) << kind;
        EXPECT_FALSE(hasActiveAdjustments(g));
        EXPECT_FALSE(isDefaultAdjustments(g));
        EXPECT_DOUBLE_EQ(liveFilterStrength(g), 50);
        // Puts the same value one level deeper: as an entry, as the filter list and as a single
        // curve channel.
        Json record = {{"brightness", g}, {"liveFilters", g}, {"curves", {{"r", g}}}};
        ASSERT_NO_THROW(out = normalizeAdjustments(&record));
        EXPECT_TRUE(isDefaultAdjustments(out));
        EXPECT_FALSE(hasActiveAdjustments(record));
    }
}

TEST(EffectsGarbageInput, HugeLists) {
    constexpr int kCount = 50000;
    Json points = Json::array(), stops = Json::array(), filters = Json::array(),
         list = Json::array();
    for (int i = 0; i < kCount; ++i) {
        // Gives 1000 distinct values from 0 to 1, each used 50 times. Neighbours are about 0.001
        // apart, far more than the merge tolerance of curves, so exactly 1000 points remain, while
        // stops keep all 50000.
        double t = double(i % 1000) / 999;
        points.push_back({{"x", t}, {"y", 1 - t}});
        stops.push_back({{"color", "#123456"}, {"location", t}});
        // Odd indexes get a known kind, so half of the filters survive. Every id is different,
        // which keeps duplicate ids out of this count.
        filters.push_back({{"kind", i % 2 ? "blur" : "nope"}, {"id", std::to_string(i)}});
        list.push_back({{"type", "drop-shadow"}, {"blur", i}});
    }
    Json curve = normalizeCurvePoints(&points);
    EXPECT_EQ(curve.size(), 1000u) << "repeated x values collapse";
    EXPECT_EQ(normalizeColourStops(&stops).size(), std::size_t(kCount));
    EXPECT_EQ(normalizeLiveFilters(&filters).size(), std::size_t(kCount / 2));
    EXPECT_EQ(normalizeEffects(&list).size(), std::size_t(kCount));
}
