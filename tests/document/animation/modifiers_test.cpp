/*
 * Checks how array modifiers name their slots and where they place them. One group of tests covers
 * id building, another the angles and offsets of slots, and the rest the turning of an offset by
 * the source node's rotation and the test for three-dimensional nodes. Modifiers are filled in
 * directly, without passing through validation, so the slot functions must report unusable indices
 * and counts themselves.
 */
#include "document/animation/modifiers.h"

#include "test_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

using namespace zuv::doc;
using zuv::doc::animtest::node;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

enum class Builder { Linear, Circular, Grid };

struct SlotIdCase {
    Builder builder;
    std::string source, modifier;
    // Doubles let a case pass fractions, NaN and infinity as indices. Linear and circular cases
    // use only a.
    double a, b, c;       // slot, or row / col / layer
    std::string expected; // the id, or the error when `fails`
    bool fails;
};

zuv::Result<std::string> build(const SlotIdCase& k) {
    switch (k.builder) {
    case Builder::Linear:
        return getLinearArraySlotId(k.source, k.modifier, k.a);
    case Builder::Circular:
        return getCircularArraySlotId(k.source, k.modifier, k.a);
    // Leaves the switch for the grid call below, which also gives the function a return on every
    // path.
    case Builder::Grid:
        break;
    }
    return getGridArrayCellId(k.source, k.modifier, k.a, k.b, k.c);
}

ArrayModifier circular(std::int64_t count, double radius, double start, double span) {
    ArrayModifier m;
    m.type = ModifierType::Circular;
    m.count = count;
    m.radius = radius;
    m.startAngle = start;
    m.arcSpan = span;
    return m;
}

} // namespace

// Index 0 marks the difference between the builders: linear refuses it, while circular slot 0 and
// grid cell 0, 0, 0 stand for the source and return its id unchanged. The value 9007199254740992
// is 2^53, one past the largest safe integer.
TEST(ArraySlotIds, BuildersAndTheirErrors) {
    const SlotIdCase cases[] = {
        {Builder::Linear, "a", "m", 1, 0, 0, "a__arr_m_s1", false},
        {Builder::Linear, "a", "m", 12, 0, 0, "a__arr_m_s12", false},
        {Builder::Linear, "", "m", 1, 0, 0, "sourceId must be a non-empty string", true},
        {Builder::Linear, "  ", "m", 1, 0, 0, "sourceId must be a non-empty string", true},
        {Builder::Linear, "a", "", 1, 0, 0, "modifierId must be a non-empty string", true},
        {Builder::Linear, "a", "m", 0, 0, 0, "slotIndex must be an integer >= 1", true},
        {Builder::Linear, "a", "m", 1.5, 0, 0, "slotIndex must be an integer >= 1", true},
        {Builder::Linear, "a", "m", kNaN, 0, 0, "slotIndex must be an integer >= 1", true},
        {Builder::Linear, "a", "m", kInf, 0, 0, "slotIndex must be an integer >= 1", true},
        {Builder::Circular, "a", "m", 0, 0, 0, "a", false},
        {Builder::Circular, "a", "m", 3, 0, 0, "a__arr_m_s3", false},
        {Builder::Circular, "a", "m", -1, 0, 0, "slotIndex must be a safe integer >= 0", true},
        {Builder::Circular, "a", "m", 9007199254740992.0, 0, 0,
         "slotIndex must be a safe integer >= 0", true},
        {Builder::Circular, "", "m", 1, 0, 0, "sourceId must be a non-empty string", true},
        {Builder::Circular, "a", " ", 1, 0, 0, "modifierId must be a non-empty string", true},
        {Builder::Grid, "a", "g", 1, 2, 0, "a__grid_g_r1_c2_l0", false},
        {Builder::Grid, "a", "g", 0, 0, 3, "a__grid_g_r0_c0_l3", false},
        {Builder::Grid, "a", "g", 0, 0, 0, "a", false},
        {Builder::Grid, "a", "g", -1, 0, 0, "row must be an integer >= 0", true},
        {Builder::Grid, "a", "g", 0, 1.5, 0, "col must be an integer >= 0", true},
        {Builder::Grid, "a", "g", 0, 0, kNaN, "layer must be an integer >= 0", true},
        {Builder::Grid, "", "g", 1, 0, 0, "sourceId must be a non-empty string", true},
        {Builder::Grid, "a", "", 1, 0, 0, "modifierId must be a non-empty string", true},
    };
    for (const auto& k : cases) {
        auto r = build(k);
        SCOPED_TRACE(k.expected);
        ASSERT_EQ(r.ok(), !k.fails);
        EXPECT_EQ(k.fails ? r.error() : r.value(), k.expected);
    }
}

// The random part rules out comparing with a fixed id, so only the pattern is checked. Circular
// modifiers share the mod_arr_ prefix with linear ones.
TEST(ArraySlotIds, NewModifierIdsCarryTypePrefixTimeAndRandomPart) {
    std::regex linear("^mod_arr_[0-9]+_[0-9a-z]{5}$"), grid("^mod_grid_[0-9]+_[0-9a-z]{5}$");
    EXPECT_TRUE(std::regex_match(newModifierId(ModifierType::Linear), linear));
    EXPECT_TRUE(std::regex_match(newModifierId(ModifierType::Circular), linear));
    EXPECT_TRUE(std::regex_match(newModifierId(ModifierType::Grid), grid));
}

// An offset is the slot's point on the circle minus the start slot's point. With radius 10 and
// start 90, slot 1 is at 180 degrees: (-10, 0) minus (0, 10) gives (-10, -10). A full circle
// divides the span by the count, 360 / 4 = 90; a partial arc divides it by count - 1, 180 / 2 =
// 90.
TEST(CircularSlots, AnglesAndOffsets) {
    struct Case {
        ArrayModifier m;
        std::int64_t slot;
        double angle, dx, dy;
    };
    const Case cases[] = {
        // Count 4 over a full circle: a quarter turn per slot.
        {circular(4, 100, 0, 360), 1, 90, -100, 100},
        {circular(4, 100, 0, 360), 2, 180, -200, 0},
        {circular(4, 100, 0, 360), 3, 270, -100, -100},
        // A half circle with 3 slots ends on the span: 90 and 180 degrees.
        {circular(3, 100, 0, 180), 1, 90, -100, 100},
        {circular(3, 100, 0, 180), 2, 180, -200, 0},
        // Offsets are relative to the start slot.
        {circular(4, 10, 90, 360), 0, 90, 0, 0},
        {circular(4, 10, 90, 360), 1, 180, -10, -10},
        // One slot on a partial arc divides by zero slots: no step.
        {circular(1, 10, 30, 90), 0, 30, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_DOUBLE_EQ(circularSlotAngle(c.m, c.slot), c.angle);
        auto offset = circularSlotOffset(c.m, double(c.slot));
        ASSERT_TRUE(offset.ok()) << offset.error();
        // Sine and cosine of these angles are not exact in floating point, hence the tolerance.
        EXPECT_NEAR(offset->dx, c.dx, 1e-9);
        EXPECT_NEAR(offset->dy, c.dy, 1e-9);
        EXPECT_EQ(offset->dz, 0);
    }
}

// Count 4 includes the source, so slot 3 is the last one and 4 is the first to fail. Negative,
// fractional and NaN indices get the integer message instead.
TEST(CircularSlots, SlotBeyondTheCountAndBadIndicesAreErrors) {
    const std::pair<double, const char*> cases[] = {
        {4, "slotIndex 4 exceeds the 3 derived slot(s) for count 4"},
        {100, "slotIndex 100 exceeds the 3 derived slot(s) for count 4"},
        {-1, "slotIndex must be a safe integer >= 0"},
        {0.5, "slotIndex must be a safe integer >= 0"},
        {kNaN, "slotIndex must be a safe integer >= 0"},
    };
    for (const auto& [slot, message] : cases) {
        auto r = circularSlotOffset(circular(4, 100, 0, 360), slot);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), message);
    }
}

TEST(CircularSlots, ListHoldsEverySlotFromTheSourceOn) {
    auto slots = circularArraySlots(circular(4, 100, 0, 360));
    ASSERT_TRUE(slots.ok());
    ASSERT_EQ(slots->size(), 4u);
    for (std::int64_t s = 0; s < 4; ++s) {
        EXPECT_EQ((*slots)[size_t(s)].slot, s);
        EXPECT_DOUBLE_EQ((*slots)[size_t(s)].angle, 90.0 * double(s));
    }
    EXPECT_EQ((*slots)[0].offset.dx, 0);
    EXPECT_NEAR((*slots)[2].offset.dx, -200, 1e-9);

    // A list of 10^15 slots could not be held in memory, so the count has to be refused with an
    // error.
    auto huge = circularArraySlots(circular(1000000000000000, 1, 0, 360));
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error(), kCountBoundsError);
}

// Offsets are index times step: slot 3 gives 3 * 10, 3 * 20 and 3 * 3. The grid takes row, column,
// layer in that order, so dx is 2 * 10 and dy is 1 * 20. Swapping row and column would give 10 and
// 40.
TEST(ArrayOffsets, LinearAndGridFollowTheStep) {
    ArrayModifier m;
    m.step = {10, 20, 3};
    ArrayOffset l = linearSlotOffset(m, 3);
    EXPECT_EQ(l.dx, 30);
    EXPECT_EQ(l.dy, 60);
    EXPECT_EQ(l.dz, 9);
    // Columns move along x, rows along y, layers along z.
    ArrayOffset g = gridCellOffset(m, 1, 2, 4);
    EXPECT_EQ(g.dx, 20);
    EXPECT_EQ(g.dy, 20);
    EXPECT_EQ(g.dz, 12);
}

// The threshold case is a real check: turning 50 by 1e-7 degrees would move dy by about 8.7e-8,
// well above the tolerance of 1e-9. In the last case the node's 45 degrees and the model's 45 add
// up to a quarter turn.
TEST(ArrayOffsets, OrientationOf2dAnd3dSources) {
    struct Case {
        const char* name;
        Json record;
        ArrayOffset in, out;
    };
    const Case cases[] = {
        {"2D unrotated", {{"id", "a"}}, {50, 10, 0}, {50, 10, 0}},
        {"2D quarter turn", {{"id", "a"}, {"rotation", 90}}, {50, 0, 0}, {0, 50, 0}},
        {"2D half turn", {{"id", "a"}, {"rotation", 180}}, {50, 10, 0}, {-50, -10, 0}},
        {"2D below the threshold", {{"id", "a"}, {"rotation", 1e-7}}, {50, 0, 0}, {50, 0, 0}},
        {"3D unrotated", {{"id", "a"}, {"is3d", true}}, {50, 10, 7}, {50, 10, 7}},
        {"3D turn about z matches 2D",
         {{"id", "a"}, {"is3d", true}, {"rotation", 90}},
         {50, 0, 0},
         {0, 50, 0}},
        {"3D tilt about y sends x into depth",
         {{"id", "a"}, {"spatial", {{"rotationY", 90}}}},
         {50, 0, 0},
         {0, 0, -50}},
        {"3D tilt about x sends a downward step toward the viewer",
         {{"id", "a"}, {"spatial", {{"rotationX", 90}}}},
         {0, 10, 0},
         {0, 0, 10}},
        {"model turned to zero",
         {{"id", "a"},
          {"kind", "model3d"},
          {"model", {{"rotation", {{"x", 0}, {"y", 0}, {"z", 0}}}}}},
         {50, 10, 0},
         {50, 10, 0}},
        {"model turn adds to the node's",
         {{"id", "a"},
          {"kind", "model3d"},
          {"rotation", 45},
          {"model", {{"rotation", {{"x", 0}, {"y", 0}, {"z", 45}}}}}},
         {50, 0, 0},
         {0, 50, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NodePtr n = node(c.record);
        ASSERT_TRUE(n);
        ArrayOffset o = orientArrayOffset(*n, c.in);
        EXPECT_NEAR(o.dx, c.out.dx, 1e-9);
        EXPECT_NEAR(o.dy, c.out.dy, 1e-9);
        EXPECT_NEAR(o.dz, c.out.dz, 1e-9);
    }
}

// A model without a rotation of its own still gets a default turn that tilts the offset into
// depth. The exact angles are left open; the length must stay 50 because a rotation preserves it.
TEST(ArrayOffsets, ModelDefaultsTurnTheOffsetWithoutChangingItsLength) {
    NodePtr model = node({{"id", "m"}, {"kind", "model3d"}});
    ArrayOffset o = orientArrayOffset(*model, {50, 0, 0});
    EXPECT_GT(std::fabs(o.dz), 1);
    EXPECT_NEAR(std::hypot(o.dx, o.dy, o.dz), 50, 1e-9);
}

// For spatial and model an empty object is enough, but a null spatial does not count. The is3d
// flag counts only when true.
TEST(ArrayTargets, WhatCountsAsThreeDimensional) {
    const std::pair<Json, bool> cases[] = {
        {{{"id", "a"}}, false},
        {{{"id", "a"}, {"spatial", Json::object()}}, true},
        {{{"id", "a"}, {"spatial", nullptr}}, false},
        {{{"id", "a"}, {"model", Json::object()}}, true},
        {{{"id", "a"}, {"geometry", "box"}}, true},
        {{{"id", "a"}, {"is3d", true}}, true},
        {{{"id", "a"}, {"is3d", false}}, false},
        {{{"id", "a"}, {"kind", "model3d"}}, true},
    };
    // The temporary node pointer lives until the end of the full expression, so the reference
    // stays valid during the call.
    for (const auto& [record, expected] : cases)
        EXPECT_EQ(isThreeDimensionalNode(*node(record)), expected) << record.dump();
}
