/*
 * Checks how far a node's drawing reaches beyond its box, and that visualBounds() adds that
 * distance on all four sides after rotation. Strokes, blurs, shadows and glows each contribute an
 * extent, and a disabled or invalid one contributes 0.
 */
#include "engine/index/visual_bounds.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zuv::engine {
namespace {

using doc::Json;
using test::node;

TEST(VisualBounds, GrowsTheTransformedBoundsByEveryExtent) {
    struct Case {
        const char* name;
        Json extra;
        // Distance added to each side; the box 10, 20 to 40, 60 with extent 4 becomes 6, 16 to 44,
        // 64.
        double extent;
    };
    // A stroke counts its full width and a layer blur three times its radius. A shadow or glow
    // counts twice the blur plus the spread plus the larger absolute offset: blur 4, spread 2 and
    // offsets 3 and -5 give 8 + 2 + 5 = 15. Within one kind the largest wins, so blurs of 3 and 5
    // give 15 and not 24. Across kinds the extents add up, as in the last case.
    const Case cases[] = {
        {"plain", Json::object(), 0},
        {"stroke", {{"stroke", "#000"}, {"strokeWidth", 4}}, 4},
        {"stroke width without stroke", {{"strokeWidth", 4}}, 0},
        {"null stroke", {{"stroke", nullptr}, {"strokeWidth", 4}}, 0},
        {"negative stroke width", {{"stroke", "#000"}, {"strokeWidth", -4}}, 0},
        {"stroke effect", {{"effects", {{"stroke", {{"width", 6}}}}}}, 6},
        {"disabled stroke effect",
         {{"effects", {{"stroke", {{"width", 6}, {"enabled", false}}}}}},
         0},
        {"larger of stroke and effect",
         {{"stroke", "#000"}, {"strokeWidth", 9}, {"effects", {{"stroke", {{"width", 6}}}}}},
         9},
        {"layer blur", {{"layerBlur", 2}}, 6},
        {"negative layer blur", {{"layerBlur", -2}}, 0},
        {"list blurs",
         {{"effects", Json::array({{{"type", "layer-blur"}, {"blur", 3}},
                                   {{"type", "layer-blur"}, {"blur", 5}},
                                   {{"type", "layer-blur"}, {"blur", 50}, {"enabled", false}}})}},
         15},
        {"list drop shadow",
         {{"effects", Json::array({{{"type", "drop-shadow"},
                                    {"blur", 4},
                                    {"spread", 2},
                                    {"offsetX", 3},
                                    {"offsetY", -5}}})}},
         15},
        {"shadow offsets from x and offset.y",
         {{"effects",
           Json::array(
               {{{"type", "drop-shadow"}, {"x", -7}, {"offset", {{"x", 100}, {"y", 9}}}}})}},
         9},
        {"non-numeric offset counts 0",
         {{"effects", Json::array({{{"type", "drop-shadow"}, {"offsetX", "far"}, {"x", 50}}})}},
         0},
        {"record shadow",
         {{"effects", {{"shadow", {{"blur", 8}, {"offsetX", 4}, {"offsetY", 4}}}}}},
         20},
        {"record glow", {{"effects", {{"glow", {{"blur", 12}, {"spread", 3}}}}}}, 27},
        {"larger of shadow and glow",
         {{"effects", {{"shadow", {{"blur", 1}}}, {"glow", {{"blur", 2}}}}}},
         4},
        {"disabled record shadow",
         {{"effects", {{"shadow", {{"blur", 8}, {"enabled", false}}}}}},
         0},
        {"text shadow",
         {{"shadow", {{"enabled", true}, {"blur", 8}, {"offsetX", 4}, {"offsetY", 6}}}},
         22},
        {"disabled text shadow", {{"shadow", {{"enabled", false}, {"blur", 8}}}}, 0},
        {"all three",
         {{"stroke", "#000"},
          {"strokeWidth", 2},
          {"layerBlur", 1},
          {"effects", Json::array({{{"type", "drop-shadow"}, {"blur", 1}}})}},
         2 + 3 + 2},
    };
    for (const Case& c : cases) {
        doc::NodePtr n = node("n", 10, 20, 30, 40, c.extra);
        // Stops before the dereferences below, since node() hands back null for an invalid record.
        ASSERT_TRUE(n) << c.name;
        EXPECT_EQ(visualExtent(*n), c.extent) << c.name;
        Box b = visualBounds(*n);
        EXPECT_EQ(b, (Box{10 - c.extent, 20 - c.extent, 40 + c.extent, 60 + c.extent})) << c.name;
    }
}

// The stroke is added after rotating. The square's half-diagonal is about 7.07, so minX is 5 -
// 7.07 - 1 = -3.07; growing the box first would have given half of 6 times the square root of 2,
// about 8.49, instead of 8.07.
TEST(VisualBounds, FollowsRotation) {
    doc::NodePtr n =
        node("n", 0, 0, 10, 10, {{"rotation", 45}, {"stroke", "#000"}, {"strokeWidth", 1}});
    Box b = visualBounds(*n);
    double half = 5 * std::sqrt(2.0);
    EXPECT_NEAR(b.minX, 5 - half - 1, 1e-9);
    EXPECT_NEAR(b.maxX, 5 + half + 1, 1e-9);
    EXPECT_NEAR(b.maxY - b.minY, 2 * half + 2, 1e-9);
}

} // namespace
} // namespace zuv::engine
