/*
 * Checks how stroke settings become values ready for drawing. buildDashPattern turns a JSON dash
 * setting and a width into dash lengths, and readStrokeStyle gathers a node's stroke fields, with
 * fallbacks for missing or unusable ones. strokeWidthScale gives the share of the full width at a
 * position t along the stroke.
 */
#include "document/paint/stroke_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zuv::doc::paint {
namespace {

using Pattern = std::vector<double>;

// Named dashes scale with the width: dashed is 3 and 2 times, so width 2 gives {6, 4}, and dotted
// is 0 and 2 times. A width of 0, below 0 or NAN counts as 1. Lists ignore the width, drop
// negative and non-numeric entries, and repeat when an odd number remains: [4, -1, 2, 6] becomes
// 4, 2, 6 twice. A list of zeros gives no pattern.
TEST(PaintStrokeStyle, DashPatterns) {
    const struct {
        const char* dash;
        double width;
        Pattern expected;
    } cases[] = {
        {R"("dashed")", 2, {6, 4}},
        {R"("dotted")", 3, {0, 6}},
        {R"("dashed")", 0, {3, 2}},
        {R"("dashed")", -5, {3, 2}},
        {R"("dotted")", 0, {0, 2}},
        {R"("solid")", 2, {}},
        {R"("wavy")", 2, {}},
        {"null", 2, {}},
        {"7", 2, {}},
        {"[4, -1, 2, 6]", 1, {4, 2, 6, 4, 2, 6}},
        {"[4, -1, 2, 6]", 10, {4, 2, 6, 4, 2, 6}},
        {"[5, 3]", 2, {5, 3}},
        {R"([5, "x", null, true, 1])", 2, {5, 1}},
        {"[2]", 2, {2, 2}},
        {"[]", 2, {}},
        {"[-1, -2]", 2, {}},
        {"[0, 0]", 2, {}},
        {"[0, 4]", 2, {0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dash) + " at " + std::to_string(c.width));
        Json dash = Json::parse(c.dash);
        EXPECT_EQ(buildDashPattern(&dash, c.width), c.expected);
    }
    // A null pointer, meaning no dash setting at all, gives the same empty pattern as JSON null.
    EXPECT_EQ(buildDashPattern(nullptr, 2), Pattern{});
    Json dashed = "dashed";
    EXPECT_EQ(buildDashPattern(&dashed, NAN), (Pattern{3, 2}));
}

// An open path turns "outside" alignment into center. Dotted with butt caps reads as round, since
// zero-length dashes leave no mark with butt ends. A list that yields a pattern is named "custom",
// but [0,0] yields none and reads as "solid". Miter limit 0.5 rises to 1, while "abc" gives the
// default 4.
TEST(PaintStrokeStyle, ReadsNodeFields) {
    const struct {
        const char* json;
        bool closed;
        std::string cap, join, dash;
        Pattern pattern;
        double miter, width;
        std::string align, profile;
    } cases[] = {
        {"{}", true, "round", "round", "solid", {}, 4, 0, "center", "uniform"},
        {R"({"strokeWidth":2,"strokeCap":"square","strokeJoin":"miter","strokeDash":"dashed",
             "strokeMiterLimit":10,"strokeAlign":"inside","strokeWidthProfile":"taperBoth"})",
         true,
         "square",
         "miter",
         "dashed",
         {6, 4},
         10,
         2,
         "inside",
         "taperBoth"},
        {R"({"strokeWidth":3,"strokeCap":"butt","strokeDash":"dotted"})",
         true,
         "round",
         "round",
         "dotted",
         {0, 6},
         4,
         3,
         "center",
         "uniform"},
        {R"({"strokeAlign":"outside"})",
         false,
         "round",
         "round",
         "solid",
         {},
         4,
         0,
         "center",
         "uniform"},
        {R"({"strokeWidth":-4,"strokeCap":"bogus","strokeJoin":5,"strokeMiterLimit":0.5,
             "strokeAlign":"diagonal","strokeWidthProfile":"zigzag","strokeDash":[4,-1,2,6]})",
         true,
         "round",
         "round",
         "custom",
         {4, 2, 6, 4, 2, 6},
         1,
         0,
         "center",
         "uniform"},
        {R"({"strokeMiterLimit":"abc","strokeDash":[0,0],"strokeJoin":"bevel"})",
         true,
         "round",
         "bevel",
         "solid",
         {},
         4,
         0,
         "center",
         "uniform"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        StrokeStyle s = readStrokeStyle(Json::parse(c.json), c.closed);
        EXPECT_EQ(s.cap, c.cap);
        EXPECT_EQ(s.join, c.join);
        EXPECT_EQ(s.dash, c.dash);
        EXPECT_EQ(s.dashPattern, c.pattern);
        EXPECT_DOUBLE_EQ(s.miterLimit, c.miter);
        EXPECT_DOUBLE_EQ(s.width, c.width);
        EXPECT_EQ(s.align, c.align);
        EXPECT_EQ(s.widthProfile, c.profile);
    }
}

// The taper curve s(t) is t x t x (3 - 2t). taperIn uses s(t), taperOut uses s(1 - t), and
// taperBoth follows sin(pi x t). Positions outside 0 to 1 are clamped, so taperIn at 2 gives 1,
// and an unknown profile keeps the full width.
TEST(PaintStrokeStyle, TaperProfiles) {
    const struct {
        std::string profile;
        double t, expected;
    } cases[] = {
        {"uniform", 0.3, 1},         {"other", 0, 1},
        {"taperIn", 0, 0},           {"taperIn", 1, 1},
        {"taperIn", 0.5, 0.5},       {"taperIn", 0.25, 0.15625}, // 0.0625 x 2.5
        {"taperIn", -1, 0},          {"taperIn", 2, 1},
        {"taperOut", 0, 1},          {"taperOut", 0.25, 0.84375}, // s(0.75) = 0.5625 x 1.5
        {"taperOut", 1, 0},          {"taperBoth", 0.5, 1},
        {"taperBoth", 1.0 / 6, 0.5}, // sin(pi / 6) = 0.5
        {"taperBoth", NAN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile + " at " + std::to_string(c.t));
        EXPECT_NEAR(strokeWidthScale(c.profile, c.t), c.expected, 1e-12);
    }
    // Needs a tolerance because sin(pi) in floating point is a tiny number and not exactly zero.
    EXPECT_NEAR(strokeWidthScale("taperBoth", 1), 0, 1e-12);
    EXPECT_DOUBLE_EQ(taperCurve(0.5), 0.5);
}

} // namespace
} // namespace zuv::doc::paint
