/*
 * Checks the reading of CSS gradient text into a GradientFill record. Most tables pass their text
 * to parseGradientFill and hand the record to expectRecord, which compares it field by field. What
 * the text leaves out takes a default: 135deg, centre 50 and 50, size 100 by 100, and a default
 * pair when fewer than two stops can be read. Text that is no gradient is not an error and comes
 * back as a solid record. Angle text is also tested on its own, where refusal is possible.
 */
#include "document/paint/gradient.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::paint {
namespace {

using Stops = std::vector<GradientStop>;

// The expected stops are given sorted and normalised, as the parser returns them, not in the order
// of the text.
struct ParseCase {
    std::string fill;
    GradientType type;
    std::string angle;
    Stops stops;
    GradientGeometry geometry;
};

const Stops kBlackWhite = {{"#000000", 100, 0}, {"#FFFFFF", 100, 100}};

// Serves the cases without a gradient line; 100 by 100 is the size when the text gives none.
GradientGeometry centred(double x, double y, double w = 100, double h = 100) {
    return {x, y, w, h, std::nullopt};
}

// A failed ASSERT leaves this helper but not the calling test, so the caller's loop goes on with
// the next fill. The SCOPED_TRACE set by the caller is what ties a failure to its text.
void expectRecord(const GradientFill& got, const ParseCase& c) {
    EXPECT_EQ(got.type, c.type);
    EXPECT_EQ(got.angle, c.angle);
    // Has to come before the loop, which indexes both lists up to the expected size.
    ASSERT_EQ(got.stops.size(), c.stops.size());
    for (std::size_t i = 0; i < c.stops.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.stops[i].color, c.stops[i].color);
        EXPECT_DOUBLE_EQ(got.stops[i].opacity, c.stops[i].opacity);
        EXPECT_DOUBLE_EQ(got.stops[i].position, c.stops[i].position);
    }
    EXPECT_DOUBLE_EQ(got.geometry.centerX, c.geometry.centerX);
    EXPECT_DOUBLE_EQ(got.geometry.centerY, c.geometry.centerY);
    EXPECT_DOUBLE_EQ(got.geometry.width, c.geometry.width);
    EXPECT_DOUBLE_EQ(got.geometry.height, c.geometry.height);
    // With presence settled here, the expected side alone can decide below whether the lines may
    // be dereferenced.
    ASSERT_EQ(got.geometry.line.has_value(), c.geometry.line.has_value());
    if (c.geometry.line) {
        EXPECT_EQ(*got.geometry.line, *c.geometry.line);
    }
}

// Directions and units come out as degrees: to top left is 315, 0.25 turn is 90, and 100 grad x
// 0.9 is 90. Stops sort by position, so #000 at 80% ends up second; -10% and 150% clamp to 0 and
// 100. A repeating gradient is kept as a plain linear one. Alpha D doubles to DD, and 221 / 255
// rounds to 87 percent.
TEST(PaintGradientParse, LinearForms) {
    const ParseCase cases[] = {
        {"linear-gradient(90deg, #ff0000 0%, #0000ff 100%)",
         GradientType::Linear,
         "90deg",
         {{"#FF0000", 100, 0}, {"#0000FF", 100, 100}},
         centred(50, 50)},
        {"linear-gradient(135deg, #abc 0%, #abcd 100%)",
         GradientType::Linear,
         "135deg",
         {{"#AABBCC", 100, 0}, {"#AABBCC", 87, 100}},
         centred(50, 50)},
        {"linear-gradient(45deg, rgba(255, 0, 0, 0.5) 10%, rgb(0,128,0) 90%)",
         GradientType::Linear,
         "45deg",
         {{"#FF0000", 50, 10}, {"#008000", 100, 90}},
         centred(50, 50)},
        {"linear-gradient(90deg, #000 80%, #fff 20%)",
         GradientType::Linear,
         "90deg",
         {{"#FFFFFF", 100, 20}, {"#000000", 100, 80}},
         centred(50, 50)},
        {"linear-gradient(90deg, #000 -10%, #fff 150%)", GradientType::Linear, "90deg", kBlackWhite,
         centred(50, 50)},
        {"linear-gradient(to right, #000 0%, #fff 100%)", GradientType::Linear, "90deg",
         kBlackWhite, centred(50, 50)},
        {"linear-gradient(to top left, #000 0%, #fff 100%)", GradientType::Linear, "315deg",
         kBlackWhite, centred(50, 50)},
        {"linear-gradient(to bottom, #000 0%, #fff 100%)", GradientType::Linear, "180deg",
         kBlackWhite, centred(50, 50)},
        {"linear-gradient(0.25turn, #000 0%, #fff 100%)", GradientType::Linear, "90deg",
         kBlackWhite, centred(50, 50)},
        {"linear-gradient(100grad, #000 0%, #fff 100%)", GradientType::Linear, "90deg", kBlackWhite,
         centred(50, 50)},
        {"linear-gradient(#000 0%, #fff 100%)", GradientType::Linear, "135deg", kBlackWhite,
         centred(50, 50)},
        {"LINEAR-GRADIENT(90DEG, #000 0%, #FFF 100%)", GradientType::Linear, "90deg", kBlackWhite,
         centred(50, 50)},
        {"repeating-linear-gradient(90deg, #000 0%, #fff 100%)", GradientType::Linear, "90deg",
         kBlackWhite, centred(50, 50)},
        {"  linear-gradient( 90deg ,#000 0% ,  #fff 100% )  ", GradientType::Linear, "90deg",
         kBlackWhite, centred(50, 50)},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.fill);
        expectRecord(parseGradientFill(c.fill), c);
    }
}

// The first and last stop take 0 and 100 when they have no position, and those between are spaced
// evenly: four stops give steps of 100 / 3. A given position in the middle, such as 20, is kept.
TEST(PaintGradientParse, StopsWithoutPositionsSpreadEvenly) {
    const struct {
        std::string fill;
        std::vector<double> positions;
    } cases[] = {
        {"linear-gradient(90deg, #000, #fff, #f00)", {0, 50, 100}},
        {"linear-gradient(#000, #fff, #f00, #00f)", {0, 100.0 / 3, 200.0 / 3, 100}},
        {"linear-gradient(#000, #fff 20%, #f00)", {0, 20, 100}},
        {"radial-gradient(#000, #fff)", {0, 100}},
        // A colour hint between stops is skipped, not counted as a stop.
        {"linear-gradient(#000, 30%, #fff)", {0, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fill);
        GradientFill g = parseGradientFill(c.fill);
        ASSERT_EQ(g.stops.size(), c.positions.size());
        for (std::size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_DOUBLE_EQ(g.stops[i].position, c.positions[i]) << i;
    }
}

// A line sets the centre to its midpoint: (10 + 30) / 2 = 20 and (20 + 41) / 2 = 30.5. It wins
// even where the centre comment stands first, so order does not decide. A comment that cannot be
// read leaves the centre at 50, 50 and the rest of the gradient intact.
TEST(PaintGradientParse, LinearComments) {
    const ParseCase cases[] = {
        {"linear-gradient(90deg, #000 0%, #fff 100%) /* zuv-gradient-line: 10% 20% 30% 41% */",
         GradientType::Linear,
         "90deg",
         kBlackWhite,
         {20, 30.5, 100, 100, GradientLine{10, 20, 30, 41}}},
        {"linear-gradient(90deg, #000 0%, #fff 100%) /* zuv-gradient-center: 25% 75% */",
         GradientType::Linear, "90deg", kBlackWhite, centred(25, 75)},
        // Clamped to -200..300 and rounded to two decimals; the centre is the midpoint.
        {"linear-gradient(90deg, #000 0%, #fff 100%) "
         "/* zuv-gradient-line: -500% 12.3456% 400% 1.6544% */",
         GradientType::Linear,
         "90deg",
         kBlackWhite,
         {50, 7, 100, 100, GradientLine{-200, 12.35, 300, 1.65}}},
        {"linear-gradient(90deg, #000 0%, #fff 100%) /* zuv-gradient-center: 999% -1.239% */",
         GradientType::Linear, "90deg", kBlackWhite, centred(300, -1.24)},
        // The line wins over a centre comment.
        {"linear-gradient(90deg, #000 0%, #fff 100%) /* zuv-gradient-center: 1% 2% */ "
         "/* zuv-gradient-line: 0% 0% 100% 50% */",
         GradientType::Linear,
         "90deg",
         kBlackWhite,
         {50, 25, 100, 100, GradientLine{0, 0, 100, 50}}},
        // Incomplete or unreadable comments are ignored.
        {"linear-gradient(90deg, #000 0%, #fff 100%) /* zuv-gradient-line: 1% 2% */",
         GradientType::Linear, "90deg", kBlackWhite, centred(50, 50)},
        {"linear-gradient(90deg, #000 0%, #fff 100%) /* zuv-gradient-center: a% b% */",
         GradientType::Linear, "90deg", kBlackWhite, centred(50, 50)},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.fill);
        expectRecord(parseGradientFill(c.fill), c);
    }
}

// Text gives radii and the record holds full sizes, so 30% by 20% becomes 60 by 40, and a single
// radius counts for both axes. Doubling comes before rounding: 1.004 x 2 = 2.008 becomes 2.01,
// where rounding first would give 2. A radius of 300 doubles to 600 and is cut to 400. Position
// words work in either order, and a lone bottom leaves x at 50.
TEST(PaintGradientParse, RadialAndConicGeometry) {
    const ParseCase cases[] = {
        {"radial-gradient(ellipse 30% 20% at 40% 60%, #000 0%, #fff 100%)", GradientType::Radial,
         "135deg", kBlackWhite, centred(40, 60, 60, 40)},
        {"radial-gradient(circle 25% at 10% 90%, #000 0%, #fff 100%)", GradientType::Radial,
         "135deg", kBlackWhite, centred(10, 90, 50, 50)},
        {"radial-gradient(ellipse 15% at 0% 0%, #000 0%, #fff 100%)", GradientType::Radial,
         "135deg", kBlackWhite, centred(0, 0, 30, 30)},
        {"radial-gradient(circle at center, #000 0%, #fff 100%)", GradientType::Radial, "135deg",
         kBlackWhite, centred(50, 50)},
        {"radial-gradient(at right top, #000 0%, #fff 100%)", GradientType::Radial, "135deg",
         kBlackWhite, centred(100, 0)},
        {"radial-gradient(ellipse at top right, #000 0%, #fff 100%)", GradientType::Radial,
         "135deg", kBlackWhite, centred(100, 0)},
        {"radial-gradient(ellipse at bottom, #000 0%, #fff 100%)", GradientType::Radial, "135deg",
         kBlackWhite, centred(50, 100)},
        {"radial-gradient(ellipse 300% 1.004% at 400% -300%, #000 0%, #fff 100%)",
         GradientType::Radial, "135deg", kBlackWhite, centred(300, -200, 400, 2.01)},
        {"conic-gradient(from 45deg at 20% 30%, #000 0%, #fff 100%)", GradientType::Angular,
         "45deg", kBlackWhite, centred(20, 30)},
        {"conic-gradient(at 70% 10%, #000 0%, #fff 100%)", GradientType::Angular, "135deg",
         kBlackWhite, centred(70, 10)},
        {"conic-gradient(from 0.5turn, #000, #fff)", GradientType::Angular, "180deg", kBlackWhite,
         centred(50, 50)},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.fill);
        expectRecord(parseGradientFill(c.fill), c);
    }
}

// A solid record still carries the default angle and stops. A bare name keeps its type, and a
// readable angle survives even when the stops are replaced. Colour names are not read, so red to
// blue falls back to the default pair.
TEST(PaintGradientParse, NonGradientsAndBareNamesGiveDefaults) {
    const Stops defaults = defaultGradientStops();
    const ParseCase cases[] = {
        {"#fff", GradientType::Solid, "135deg", defaults, centred(50, 50)},
        {"", GradientType::Solid, "135deg", defaults, centred(50, 50)},
        {"url(https://example.com/a.png)", GradientType::Solid, "135deg", defaults,
         centred(50, 50)},
        {"gradient(90deg, #000, #fff)", GradientType::Solid, "135deg", defaults, centred(50, 50)},
        {"linear-gradient", GradientType::Linear, "135deg", defaults, centred(50, 50)},
        {"radial-gradient   ", GradientType::Radial, "135deg", defaults, centred(50, 50)},
        {"conic-gradient", GradientType::Angular, "135deg", defaults, centred(50, 50)},
        // One readable stop is not a gradient's worth: the default pair stands in.
        {"linear-gradient(90deg, #000 0%)", GradientType::Linear, "90deg", defaults,
         centred(50, 50)},
        {"linear-gradient(90deg, red 0%, blue 100%)", GradientType::Linear, "90deg", defaults,
         centred(50, 50)},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.fill);
        expectRecord(parseGradientFill(c.fill), c);
    }
    // Pins the default pair to literal values; the table above takes it from defaultGradientStops
    // and would follow any change there.
    EXPECT_EQ(defaults, (Stops{{"#FFFFFF", 100, 0}, {"#A651FF", 100, 100}}));
}

// A bare 0 is accepted, while px, nan and an overflow such as 1e400 give no value. 0.5 x 360 and
// 200 x 0.9 both make 180.
TEST(PaintGradientParse, AngleUnits) {
    const struct {
        std::string text;
        std::optional<double> degrees;
    } cases[] = {{"135deg", 135},
                 {"-45deg", -45},
                 {"0.5turn", 180},
                 {"200grad", 180},
                 {"0", 0},
                 {" 10DEG ", 10},
                 {"12px", std::nullopt},
                 {"deg", std::nullopt},
                 {"nandeg", std::nullopt},
                 {"1e400deg", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = angleDegrees(c.text);
        ASSERT_EQ(got.has_value(), c.degrees.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.degrees);
        }
    }
    auto rad = angleDegrees("3.141592653589793rad");
    ASSERT_TRUE(rad);
    // The literal is pi cut to double precision, so the result may miss 180 by a rounding error.
    EXPECT_NEAR(*rad, 180, 1e-9);
}

} // namespace
} // namespace zuv::doc::paint
