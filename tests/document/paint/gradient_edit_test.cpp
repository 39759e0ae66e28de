/*
 * Checks the edits to a gradient's stops and angle: adding a stop, suggesting where the next could
 * go, and limiting an angle. Insertion returns the sorted stops together with the index of the new
 * one, since its place depends on the sort. A suggested position is the middle of the widest gap
 * between neighbours.
 */
#include "document/paint/gradient_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zuv::doc::paint {
namespace {

using Stops = std::vector<GradientStop>;

// The new stop takes the colour and opacity that the gradient has at its position, and goes after
// stops already there: with two at 50 it lands at index 3.
TEST(PaintGradientEdit, InsertStopInterpolates) {
    const struct {
        const char* name;
        Stops stops;
        double position;
        GradientStop added;
        std::size_t index;
    } cases[] = {
        {"middle of black to white",
         {{"#000000", 100, 0}, {"#FFFFFF", 100, 100}},
         50,
         {"#808080", 100, 50},
         1},
        // r 255 -> 0 and b 0 -> 255 a quarter of the way: 191.25 and 63.75; opacity 100 -> 0.
        {"quarter way", {{"#FF0000", 100, 0}, {"#0000FF", 0, 100}}, 25, {"#BF0040", 75, 25}, 1},
        {"shared position mixes halfway",
         {{"#000000", 100, 0}, {"#000000", 100, 50}, {"#FFFFFF", 50, 50}, {"#FFFFFF", 100, 100}},
         50,
         {"#808080", 75, 50},
         3},
        {"before the first copies it",
         {{"#FF0000", 40, 20}, {"#0000FF", 100, 80}},
         10,
         {"#FF0000", 40, 10},
         0},
        {"after the last copies it",
         {{"#FF0000", 100, 20}, {"#0000FF", 60, 80}},
         90,
         {"#0000FF", 60, 90},
         2},
        {"position clamped",
         {{"#FF0000", 100, 20}, {"#0000FF", 100, 80}},
         150,
         {"#0000FF", 100, 100},
         2},
        {"unsorted input",
         {{"#FFFFFF", 100, 100}, {"#000000", 100, 0}},
         50,
         {"#808080", 100, 50},
         1},
        // White to #A651FF halfway: (255+166)/2 = 210.5, (255+81)/2 = 168, 255.
        {"empty list is the default pair", {}, 50, {"#D3A8FF", 100, 50}, 1},
        {"non-finite position is the middle",
         {{"#000000", 100, 0}, {"#FFFFFF", 100, 100}},
         NAN,
         {"#808080", 100, 50},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StopInsertion got = insertGradientStop(c.stops, c.position);
        // An empty list is first filled with the default pair, so the result holds three stops
        // rather than one.
        const std::size_t expectedSize = c.stops.empty() ? 3 : c.stops.size() + 1;
        ASSERT_EQ(got.stops.size(), expectedSize);
        // Has to pass before the index is used to reach into the stops.
        ASSERT_EQ(got.index, c.index);
        EXPECT_EQ(got.stops[got.index], c.added);
        for (std::size_t i = 1; i < got.stops.size(); ++i)
            EXPECT_LE(got.stops[i - 1].position, got.stops[i].position);
    }
}

TEST(PaintGradientEdit, SuggestStopPosition) {
    auto at = [](std::vector<double> positions) {
        Stops stops;
        for (double p : positions)
            stops.push_back({"#000000", 100, p});
        return stops;
    };
    // Fewer than two stops have no gap and give 50. For 0, 20, 100 the widest gap is 80 and its
    // middle is 20 + 40 = 60; two stops at 20 leave a gap of zero and give 20.
    const struct {
        Stops stops;
        double expected;
    } cases[] = {
        {at({}), 50},
        {at({10}), 50},
        {at({0, 100}), 50},
        {at({0, 20, 100}), 60},
        {at({0, 10, 30, 40}), 20},
        {at({0, 50, 100}), 25},        // first of equal gaps
        {at({0, 33.333, 100}), 66.67}, // rounded to two decimals
        {at({100, 0, 40}), 70},        // sorted first
        {at({20, 20}), 20},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(suggestStopPosition(c.stops), c.expected) << c.stops.size();
}

// Angles are clamped, not wrapped: 400 becomes 360 rather than 40, and 360 does not fold to 0. NaN
// has no nearer bound and becomes 0.
TEST(PaintGradientEdit, ClampAngle) {
    const struct {
        double degrees;
        std::string expected;
    } cases[] = {{-10, "0deg"},   {0, "0deg"},   {45.5, "45.5deg"},   {360, "360deg"},
                 {400, "360deg"}, {NAN, "0deg"}, {INFINITY, "360deg"}};
    for (const auto& c : cases)
        EXPECT_EQ(clampGradientAngle(c.degrees), c.expected) << c.degrees;
}

} // namespace
} // namespace zuv::doc::paint
