/*
 * Pins the error texts and accepted results of the validators for a single modifier, a document's
 * modifier list and a patch. Small builders supply a valid record of each array type, and the
 * cases lay faulty or unusual values over it. Table loops then compare the returned error with the
 * full expected text, so any change of wording breaks them. The list validator also takes the
 * document's nodes, because it looks up targets and compares derived slot ids with existing node
 * ids.
 */
#include "document/animation/modifier_validation.h"

#include "test_nodes.h"

#include <gtest/gtest.h>

using namespace zuv::doc;
using zuv::doc::animtest::node;

namespace {

// A 2D node whose id equals the default targetId of all three builders, so their records match it
// without overrides.
const NodePtr kFlat = node({{"id", "n"}});
// The spatial entry makes this node three-dimensional, so modifiers on it may use z steps and
// layers.
const NodePtr kDeep = node({{"id", "n3"}, {"spatial", {{"z", 0}}}});

// Returns a valid linear record with the keys of extra laid over it. The overlay replaces whole
// top-level values and does not merge: a step holding only x loses the default y. A null override
// stores null and does not remove the key.
Json linear(Json extra = Json::object()) {
    Json m = {{"id", "m"},
              {"type", "linearArray"},
              {"targetId", "n"},
              {"count", 3},
              {"step", {{"x", 10}, {"y", 0}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// Has no layers and no step.z, so the validator's defaults show up in the expected texts: setting
// only layers to 2 reports a z-offset of 0, and setting only z to 2.5 reports 1 layer.
Json grid(Json extra = Json::object()) {
    Json m = {{"id", "g"}, {"type", "gridArray"}, {"targetId", "n"},
              {"rows", 2}, {"cols", 2},           {"step", {{"x", 10}, {"y", 10}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// The arcSpan of 360 sits on the upper limit, as 361 is rejected. The count of 4 includes the
// source, which leaves derived slots 1 to 3.
Json circle(Json extra = Json::object()) {
    Json m = {{"id", "c"},     {"type", "circularArray"}, {"targetId", "n"}, {"count", 4},
              {"radius", 100}, {"startAngle", 0},         {"arcSpan", 360}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// Wraps one track in the array that the animations key requires. Keyframes are plain Json so that
// a case can pass a malformed value, such as a string.
Json track(const char* property, Json keyframes) {
    return Json::array({{{"property", property}, {"keyframes", std::move(keyframes)}}});
}

struct Case {
    Json config;
    // Not owned: points to the node held by kFlat, or is null where the expected error does not
    // depend on the node.
    const Node* target;
    std::string error;
};

} // namespace

// Some cases separate limits that lie close together. A circular count of 1e300 is no safe integer
// and gets the integer message, while 1e15 is below 2^53 and gets the bounds message. A grid of
// 1000 by 1000 is over the limit with one million cells; 1e15 in all three directions means 1e45
// cells, more than a 64-bit integer holds, and must still report the bounds error.
TEST(ModifierValidation, EveryMessageOfOneModifier) {
    const Node* flat = kFlat.get();
    const Case cases[] = {
        {Json::array(), nullptr, "Modifier configuration must be an object"},
        {"linearArray", nullptr, "Modifier configuration must be an object"},
        {linear({{"enabled", "yes"}}), nullptr, "Modifier enabled must be a boolean"},
        {linear({{"type", "spiral"}}), nullptr, "Unsupported modifier type: spiral"},
        {linear({{"type", 5}}), nullptr, "Unsupported modifier type: 5"},
        {linear({{"type", Json::array({"\xff"})}}), nullptr,
         "Unsupported modifier type: [object Array]"},
        {linear({{"type", {{"a", 1}}}}), nullptr, "Unsupported modifier type: [object Object]"},
        {Json{{"id", "m"}}, nullptr, "Unsupported modifier type: undefined"},
        {linear({{"id", "  "}}), nullptr, "Modifier id must be a non-empty string"},
        {linear({{"id", 7}}), nullptr, "Modifier id must be a non-empty string"},
        {linear({{"targetId", 3}}), nullptr, "Modifier targetId must be a non-empty string"},
        {linear({{"count", 0}}), nullptr, "Modifier count must be an integer >= 1"},
        {linear({{"count", 2.5}}), nullptr, "Modifier count must be an integer >= 1"},
        {linear({{"count", "3"}}), nullptr, "Modifier count must be an integer >= 1"},
        {linear({{"count", 1e15}}), nullptr, kCountBoundsError},
        {circle({{"count", 0}}), nullptr,
         "Modifier count must be a safe integer >= 1 (count includes the source)"},
        {circle({{"count", 1e300}}), nullptr,
         "Modifier count must be a safe integer >= 1 (count includes the source)"},
        {circle({{"count", 1e15}}), nullptr, kCountBoundsError},
        {grid({{"rows", 0}}), nullptr, "Modifier rows must be an integer >= 1"},
        {grid({{"cols", -1}}), nullptr, "Modifier cols must be an integer >= 1"},
        {grid({{"layers", 0}}), nullptr, "Modifier layers must be an integer >= 1"},
        {grid({{"rows", 1000}, {"cols", 1000}}), nullptr, kGridBoundsError},
        {grid({{"rows", 1e15}, {"cols", 1e15}, {"layers", 1e15}}), nullptr, kGridBoundsError},
        {linear({{"step", nullptr}}), nullptr, "Modifier step must be an object { x, y, z? }"},
        {linear({{"step", {1, 2}}}), nullptr, "Modifier step must be an object { x, y, z? }"},
        {linear({{"step", {{"x", "1"}, {"y", 0}}}}), nullptr,
         "Modifier step.x and step.y must be finite numbers"},
        {grid({{"step", {{"x", 1}}}}), nullptr,
         "Modifier step.x and step.y must be finite numbers"},
        {linear({{"step", {{"x", 1}, {"y", 1}, {"z", "a"}}}}), nullptr,
         "Modifier step.z must be a finite number if provided"},
        {circle({{"radius", -1}}), nullptr, "Modifier radius must be a finite number >= 0"},
        {circle({{"radius", nullptr}}), nullptr, "Modifier radius must be a finite number >= 0"},
        {circle({{"startAngle", "0"}}), nullptr,
         "Modifier startAngle must be a finite number of degrees"},
        {circle({{"arcSpan", "x"}}), nullptr,
         "Modifier arcSpan must be a finite number of degrees"},
        {circle({{"arcSpan", 361}}), nullptr, "Modifier arcSpan must be between 0 and 360 degrees"},
        {circle({{"arcSpan", -1}}), nullptr, "Modifier arcSpan must be between 0 and 360 degrees"},
        {linear({{"step", {{"x", 1}, {"y", 0}, {"z", 5}}}}), flat,
         "Cannot apply 3D z-offset (5) to 2D target node \"n\""},
        {grid({{"layers", 2}}), flat,
         "Cannot apply 3D z-offset (0) or layers (2) to 2D target node \"n\""},
        {grid({{"step", {{"x", 1}, {"y", 1}, {"z", 2.5}}}}), flat,
         "Cannot apply 3D z-offset (2.5) or layers (1) to 2D target node \"n\""},
        {linear({{"animations", Json::object()}}), nullptr, "Modifier animations must be an array"},
        {linear({{"animations", Json::array({1})}}), nullptr, "Animation track must be an object"},
        {linear({{"animations", track("count", Json::array())}}), nullptr,
         "Cannot animate non-spacing modifier property \"count\". Counts remain static."},
        {grid({{"animations", track("rows", Json::array())}}), nullptr,
         "Cannot animate non-spacing modifier property \"rows\". Counts remain static."},
        {linear({{"animations", track("step.z", Json::array())}}), flat,
         "Cannot animate 3D step.z on 2D target node \"n\""},
        {circle({{"animations", track("arcSpan", Json::array())}}), nullptr,
         "Cannot animate circular array property \"arcSpan\"; only radius and startAngle "
         "animate, while count and arcSpan stay static"},
        {linear({{"animations", track("step.x", "x")}}), nullptr,
         "Animation track keyframes must be an array"},
        {linear({{"animations", track("step.x", Json::array({3}))}}), nullptr,
         "Keyframe must be an object"},
        {linear({{"animations", track("step.x", Json::array({{{"time", -1}, {"value", 0}}}))}}),
         nullptr, "Keyframes require finite non-negative time and numeric value"},
        {linear({{"animations", track("step.y", Json::array({{{"time", 1}}}))}}), nullptr,
         "Keyframes require finite non-negative time and numeric value"},
        {circle({{"animations", track("radius", Json::array({{{"time", 0}, {"value", -5}}}))}}),
         nullptr, "Circular array radius keyframes must be >= 0, got -5"},
        {linear({{"targetId", "other"}}), flat,
         "Modifier targetId \"other\" does not match node \"n\""},
    };
    for (const auto& c : cases) {
        // The replace handler is needed because one config contains the byte 0xff, which is not
        // valid UTF-8; a strict dump would throw while building the trace text.
        SCOPED_TRACE(c.config.dump(-1, ' ', false, Json::error_handler_t::replace));
        auto r = validateModifier(c.config, c.target);
        // Ends the test if a bad config is accepted, since the next line reads the error of a
        // failed result.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
    }
}

// Depth features that fail on kFlat pass here: a z step, several layers and a step.z track. The
// records override targetId because the builders' default would not match kDeep.
TEST(ModifierValidation, ThreeDimensionalTargetsAcceptDepth) {
    const Json cases[] = {
        linear({{"targetId", "n3"}, {"step", {{"x", 1}, {"y", 0}, {"z", 5}}}}),
        grid({{"targetId", "n3"}, {"layers", 3}}),
        linear({{"targetId", "n3"},
                {"animations", track("step.z", Json::array({{{"time", 0}, {"value", 4}}}))}}),
    };
    for (const Json& c : cases) {
        auto r = validateModifier(c, kDeep.get());
        EXPECT_TRUE(r.ok()) << r.error();
    }
}

TEST(ModifierValidation, NormalisedRecord) {
    // Combines padded ids, a floating-point count, a step without z and keyframes out of time
    // order, all of which get normalised, with an extra key that must survive.
    Json in = linear(
        {{"id", " m "},
         {"targetId", " n "},
         {"count", 3.0},
         {"note", "kept"},
         {"animations",
          track("step.x", Json::array({{{"time", 2}, {"value", 1}},
                                       {{"time", 0.5}, {"value", 4}, {"easing", "hold"}}}))}});
    auto r = validateModifier(in, kFlat.get());
    ASSERT_TRUE(r.ok()) << r.error();
    const Json& out = r.value();
    EXPECT_EQ(out["id"], "m");
    EXPECT_EQ(out["targetId"], "n");
    // Checks the stored type, because Json comparison treats 3 and 3.0 as equal and would not
    // notice an unconverted count.
    EXPECT_TRUE(out["count"].is_number_integer());
    EXPECT_EQ(out["step"], (Json{{"x", 10.0}, {"y", 0.0}, {"z", 0.0}}));
    EXPECT_EQ(out["note"], "kept");
    // Keyframes come back sorted by time, so the one at 0.5 moves ahead of the one at 2 and takes
    // its easing along.
    const Json& keys = out["animations"][0]["keyframes"];
    EXPECT_EQ(keys[0]["time"], 0.5);
    EXPECT_EQ(keys[0]["easing"], "hold");
    EXPECT_EQ(keys[1]["time"], 2);
}

// An unsupported type is worded differently here than by validateModifier: it is quoted and
// followed by its index. A bad count gives the same text in both. The duplicate-id case points its
// second entry at n3; otherwise both entries would also share a target, and the message would
// depend on the order of the checks.
TEST(ModifierValidation, EveryMessageOfTheList) {
    std::vector<NodePtr> nodes = {kFlat, kDeep};
    const std::pair<Json, std::string> cases[] = {
        {nullptr, "Modifiers collection cannot be null"},
        {Json::object(), "doc.modifiers must be an array"},
        {Json::array({5}), "Modifier at index 0 must be an object"},
        {Json::array({linear(), {{"type", "spiral"}}}),
         "Unsupported modifier type: \"spiral\" at index 1"},
        {Json::array({{{"id", "x"}}}), "Unsupported modifier type: \"undefined\" at index 0"},
        {Json::array({linear({{"id", ""}})}), "Modifier at index 0 has empty or invalid id"},
        {Json::array({linear(), linear({{"targetId", "n3"}})}),
         "Duplicate modifier id detected: \"m\""},
        {Json::array({linear({{"targetId", nullptr}})}),
         "Modifier \"m\" has empty or invalid targetId"},
        {Json::array({linear({{"targetId", "ghost"}})}),
         "Modifier target node not found: \"ghost\" for modifier \"m\""},
        {Json::array({linear(), grid()}),
         "Multiple linear array modifiers targeting the same node: \"n\""},
        {Json::array({linear({{"count", 0}})}), "Modifier count must be an integer >= 1"},
    };
    for (const auto& [list, error] : cases) {
        auto r = validateModifiers(list, nodes);
        ASSERT_FALSE(r.ok()) << list.dump();
        EXPECT_EQ(r.error(), error);
    }
}

// An existing node clashes only with an id the modifier really generates. The 2 by 2 grid with one
// layer generates r0_c1_l0, r1_c0_l0 and r1_c1_l0. The cell r0_c0_l0 stands for the source, and r2
// or l1 lie outside the grid, so nodes with those names are accepted. Spelling counts too: s01
// matches nothing. A disabled modifier still reserves its ids.
TEST(ModifierValidation, DerivedIdCollisions) {
    struct Case {
        std::string existing; // an extra node id
        Json modifier;
        bool collides;
    };
    const Case cases[] = {
        {"n__arr_m_s1", linear(), true},
        {"n__arr_m_s2", linear(), true},
        {"n__arr_m_s3", linear(), false}, // count 3 makes slots 1 and 2 only
        {"n__arr_m_s0", linear(), false},
        {"n__arr_m_s01", linear(), false},
        {"n__arr_m_s1", linear({{"enabled", false}}), true},
        {"n__arr_c_s3", circle(), true},
        {"n__arr_x_s1_s1", linear({{"id", "x_s1"}}), true},
        {"n__grid_g_r1_c0_l0", grid(), true},
        {"n__grid_g_r1_c1_l0", grid(), true},
        {"n__grid_g_r0_c0_l0", grid(), false},
        {"n__grid_g_r2_c0_l0", grid(), false},
        {"n__grid_g_r0_c1_l1", grid(), false},
        {"n__grid_g_r1_c0", grid(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        std::vector<NodePtr> nodes = {kFlat, node({{"id", c.existing}})};
        auto r = validateModifiers(Json::array({c.modifier}), nodes);
        EXPECT_EQ(r.ok(), !c.collides);
        if (c.collides) {
            EXPECT_EQ(r.error(), "Derived slot ID collision: \"" + c.existing +
                                     "\" matches an existing canonical node ID");
        }
    }
}

// The allowed keys depend on the type: radius is refused for linear but accepted for circular, and
// count is refused for grid but accepted for linear. A patch may be partial: a step with only x
// passes here, although validateModifier rejects a grid whose step lacks y.
TEST(ModifierValidation, PatchKeysPerType) {
    struct Case {
        ModifierType type;
        Json patch;
        std::string error; // empty: accepted
    };
    const Case cases[] = {
        {ModifierType::Linear, Json::array(), "Modifier patch must be an object"},
        {ModifierType::Linear, {{"radius", 1}}, "Cannot patch unsupported property: \"radius\""},
        {ModifierType::Linear, {{"rows", 1}}, "Cannot patch unsupported property: \"rows\""},
        {ModifierType::Grid, {{"count", 1}}, "Cannot patch unsupported property: \"count\""},
        {ModifierType::Circular,
         {{"step", Json::object()}},
         "Cannot patch unsupported property: \"step\""},
        {ModifierType::Linear,
         {{"targetId", "x"}},
         "Cannot patch unsupported property: \"targetId\""},
        {ModifierType::Linear, {{"step", 5}}, "Modifier step must be an object"},
        {ModifierType::Linear, {{"enabled", false}, {"count", 4}, {"step", {{"x", 1}}}}, ""},
        {ModifierType::Grid,
         {{"rows", 3}, {"cols", 1}, {"layers", 2}, {"animations", Json::array()}},
         ""},
        {ModifierType::Circular, {{"radius", 3}, {"startAngle", 1}, {"arcSpan", 90}}, ""},
    };
    for (const auto& c : cases) {
        auto r = validateModifierPatch(c.type, c.patch);
        EXPECT_EQ(r.ok(), c.error.empty()) << c.patch.dump();
        if (!c.error.empty()) {
            EXPECT_EQ(r.error(), c.error);
        }
    }
}
