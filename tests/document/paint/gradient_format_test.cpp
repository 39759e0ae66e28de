/*
 * Checks how a gradient record turns into its stored text and its JSON form, and how loose input
 * settles into one canonical spelling. Formatting normalises the record first, so stops are sorted
 * and geometry is clamped before text is written. The centre or line of a linear gradient has no
 * place in CSS and travels in a trailing comment that the parser reads back. The round trips rest
 * on normal form being stable: what has passed through once comes out the same the next time.
 */
#include "document/paint/gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zuv::doc::paint {
namespace {

using Stops = std::vector<GradientStop>;
// Already in normal form, so it can stand both as input and as the result expected back.
const Stops kBlackWhite = {{"#000000", 100, 0}, {"#FFFFFF", 100, 100}};

GradientFill record(GradientType type, std::string angle, Stops stops, GradientGeometry g = {}) {
    GradientFill f;
    f.type = type;
    f.angle = std::move(angle);
    f.stops = std::move(stops);
    f.geometry = g;
    return f;
}

// A linear gradient gets a comment when its centre differs from 50, 50 or it has a line, and the
// line takes precedence: the case with centre 1, 2 and a line writes no centre.
TEST(PaintGradientFormat, CanonicalStrings) {
    // Radial text holds radii, half the stored size: width 60 is written as 30% and 33.33 as
    // 16.665%. In the case normalised first, the stop at -3 moves to 0 and comes first, and its
    // alpha 0.5 ends as 80. A solid record is written as its first stop: 40 percent of 255 is 102,
    // or 66 in hex.
    const struct {
        const char* name;
        GradientFill gradient;
        std::string expected;
    } cases[] = {
        {"default linear has no comment",
         record(GradientType::Linear, "135deg", defaultGradientStops()),
         "linear-gradient(135deg, #FFFFFF 0%, #A651FF 100%)"},
        {"translucent stop",
         record(GradientType::Linear, "90deg", {{"#AABBCC", 87, 0}, {"#000000", 0, 100}}),
         "linear-gradient(90deg, #AABBCCDE 0%, #00000000 100%)"},
        {"centre comment",
         record(GradientType::Linear, "90deg", kBlackWhite, {30, 40, 100, 100, std::nullopt}),
         "linear-gradient(90deg, #000000 0%, #FFFFFF 100%) /* zuv-gradient-center: 30% 40% */"},
        {"line comment",
         record(GradientType::Linear, "90deg", kBlackWhite,
                {1, 2, 100, 100, GradientLine{10, 20, 90, 80}}),
         "linear-gradient(90deg, #000000 0%, #FFFFFF 100%) "
         "/* zuv-gradient-line: 10% 20% 90% 80% */"},
        {"radial",
         record(GradientType::Radial, "135deg", kBlackWhite, {40, 60, 60, 40, std::nullopt}),
         "radial-gradient(ellipse 30% 20% at 40% 60%, #000000 0%, #FFFFFF 100%)"},
        {"radial odd size",
         record(GradientType::Radial, "0deg", kBlackWhite, {50, 50, 33.33, 5, std::nullopt}),
         "radial-gradient(ellipse 16.665% 2.5% at 50% 50%, #000000 0%, #FFFFFF 100%)"},
        {"conic",
         record(GradientType::Angular, "45deg", kBlackWhite, {20, 30, 100, 100, std::nullopt}),
         "conic-gradient(from 45deg at 20% 30%, #000000 0%, #FFFFFF 100%)"},
        {"normalised first",
         record(GradientType::Linear, "garbage", {{"#fff", 100, 150}, {"rgba(0,0,0,0.5)", 100, -3}},
                {12.3456, 50, 100, 100, std::nullopt}),
         "linear-gradient(135deg, #00000080 0%, #FFFFFF 100%) "
         "/* zuv-gradient-center: 12.35% 50% */"},
        {"unit converted", record(GradientType::Linear, "0.5turn", kBlackWhite),
         "linear-gradient(180deg, #000000 0%, #FFFFFF 100%)"},
        {"one stop gives the default pair",
         record(GradientType::Angular, "10deg", {{"#123456", 100, 0}}),
         "conic-gradient(from 10deg at 50% 50%, #FFFFFF 0%, #A651FF 100%)"},
        {"solid gives the first colour",
         record(GradientType::Solid, "0deg", {{"#123456", 40, 0}, {"#000", 100, 1}}), "#12345666"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatGradientFill(c.gradient), c.expected);
    }
}

// These strings are fixed points. Their alpha bytes survive because they match whole percents: 03
// is 1.18 percent, which rounds to 1, and 2.55 rounds back to 3. Stop positions keep full double
// precision, while geometry is held to two decimals; 16.665% fits because it is half of 33.33.
TEST(PaintGradientFormat, CanonicalStringsRoundTrip) {
    const std::string canonical[] = {
        "linear-gradient(135deg, #FFFFFF 0%, #A651FF 100%)",
        "linear-gradient(90deg, #AABBCCDE 0%, #00000000 37.5%, #FFFFFF 100%)",
        "linear-gradient(-30deg, #000000 0%, #FFFFFF 100%) /* zuv-gradient-center: 30% 40% */",
        "linear-gradient(90deg, #000000 0%, #FFFFFF 100%) "
        "/* zuv-gradient-line: -200% 20.5% 300% 80% */",
        "radial-gradient(ellipse 16.665% 2.5% at -10% 250%, #000000 0%, #FFFFFF 100%)",
        "conic-gradient(from 45.25deg at 20% 30%, #00000003 0%, #FFFFFF 100%)",
        "linear-gradient(90deg, #000000 0%, #FFFFFF 33.333333333333336%, #FF0000 100%)",
    };
    for (const std::string& s : canonical) {
        SCOPED_TRACE(s);
        EXPECT_EQ(formatGradientFill(parseGradientFill(s)), s);
    }
}

// Missing parts are filled in: one circle radius serves both axes, left means 0% 50%, and an
// absent conic angle is 135deg. #abcd carries alpha DD, which is 87 percent once rounded, and so
// comes out as DE.
TEST(PaintGradientFormat, LooseInputBecomesCanonicalOnce) {
    const struct {
        std::string loose, canonical;
    } cases[] = {
        {"linear-gradient(to right, #abc, #abcd)",
         "linear-gradient(90deg, #AABBCC 0%, #AABBCCDE 100%)"},
        {"radial-gradient(circle 10% at left, rgb(255,0,0), rgba(0,0,255,.25) 80%)",
         "radial-gradient(ellipse 10% 10% at 0% 50%, #FF0000 0%, #0000FF40 80%)"},
        {"conic-gradient(#000, #fff, #f00)",
         "conic-gradient(from 135deg at 50% 50%, #000000 0%, #FFFFFF 50%, #FF0000 100%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loose);
        std::string once = formatGradientFill(parseGradientFill(c.loose));
        EXPECT_EQ(once, c.canonical);
        // A second pass must change nothing, otherwise a fill would drift each time it was read
        // and written.
        EXPECT_EQ(formatGradientFill(parseGradientFill(once)), once);
    }
}

// Centres and line ends are held to -200..300 and sizes to 0..400, with two decimals. Infinity
// clamps to the nearer bound, whereas NaN has none and takes a default: 50 for a centre, 100 for a
// size or the line's end y. The centre is not recomputed from the line: the midpoint y would be
// 50.065, yet 50 is kept.
TEST(PaintGradientFormat, GeometryIsClampedAndRounded) {
    const struct {
        GradientGeometry in, out;
    } cases[] = {
        {{-500, 900, -1, 1000, std::nullopt}, {-200, 300, 0, 400, std::nullopt}},
        {{1.234, 5.678, 9.1011, 99.999, std::nullopt}, {1.23, 5.68, 9.1, 100, std::nullopt}},
        {{std::nan(""), INFINITY, std::nan(""), -INFINITY, std::nullopt},
         {50, 300, 100, 0, std::nullopt}},
        {{50, 50, 100, 100, GradientLine{-1000, 0.126, 1000, std::nan("")}},
         {50, 50, 100, 100, GradientLine{-200, 0.13, 300, 100}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeGeometry(c.in), c.out);
}

// NAN marks a position that was not given, and such stops spread from 0 to 100. Alpha 0x80 folds
// into opacity as 50, leaving a six-digit colour. Order at equal positions has to be kept, since
// two stops at one place form a hard edge whose sides would otherwise swap.
TEST(PaintGradientFormat, StopsAreNormalised) {
    const struct {
        const char* name;
        Stops in, out;
    } cases[] = {
        {"sorted and clamped",
         {{"#FFF", 120, 80}, {"#000", -1, -20}},
         {{"#000000", 0, 0}, {"#FFFFFF", 100, 80}}},
        {"alpha folds into opacity",
         {{"#00000080", 100, 0}, {"#fff", 50, 100}},
         {{"#000000", 50, 0}, {"#FFFFFF", 50, 100}}},
        {"unreadable colour is white",
         {{"blue", 100, 0}, {"#000", 100, 100}},
         {{"#FFFFFF", 100, 0}, {"#000000", 100, 100}}},
        {"missing positions spread",
         {{"#000", 100, NAN}, {"#111", 100, NAN}, {"#222", 100, NAN}},
         {{"#000000", 100, 0}, {"#111111", 100, 50}, {"#222222", 100, 100}}},
        {"equal positions keep order",
         {{"#111", 100, 50}, {"#000", 100, 50}},
         {{"#111111", 100, 50}, {"#000000", 100, 50}}},
        {"empty gives default", {}, defaultGradientStops()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalizeStops(c.in), c.out);
    }
}

TEST(PaintGradientFormat, RecordJsonRoundTrip) {
    const GradientFill records[] = {
        record(GradientType::Linear, "90deg", kBlackWhite, {30, 40, 100, 100, std::nullopt}),
        record(GradientType::Linear, "12.5deg", {{"#AABBCC", 87, 12.5}, {"#000000", 0, 100}},
               {50, 50, 100, 100, GradientLine{1, 2, 3, 4}}),
        record(GradientType::Radial, "135deg", kBlackWhite, {10, 20, 30, 40, std::nullopt}),
        record(GradientType::Diamond, "45deg", kBlackWhite, {-10, 0, 5, 400, std::nullopt}),
    };
    for (const GradientFill& g : records) {
        Json stored = gradientToJson(g);
        EXPECT_EQ(gradientFromJson(stored), g) << stored.dump();
    }
    Json stored = gradientToJson(records[1]);
    EXPECT_EQ(stored["type"], "linear");
    // The line's start x lies directly in the geometry object, not in a nested line.
    EXPECT_EQ(stored["geometry"]["startX"], 1);
    EXPECT_EQ(stored["stops"][0]["position"], 12.5);
}

// Bad fields fall back one at a time, so an unknown type does not cost a usable angle: spiral
// turns solid while the number 45 becomes 45deg. An empty object in the list still counts as a
// stop, which gives three in the linear case.
TEST(PaintGradientFormat, RecordJsonReaderFallsBack) {
    const struct {
        const char* json;
        GradientType type;
        std::string angle;
        std::size_t stops;
    } cases[] = {
        {"null", GradientType::Solid, "135deg", 2},
        {R"({"type":"spiral","angle":45})", GradientType::Solid, "45deg", 2},
        {R"({"type":"radial","angle":"sideways","stops":[1,{"color":"#000"}]})",
         GradientType::Radial, "135deg", 2},
        {R"({"type":"linear","stops":[{"color":"#000"},{"color":"#fff"},{}]})",
         GradientType::Linear, "135deg", 3},
        {R"({"type":"mesh","points":[{"x":1,"y":2},{"x":"a","y":2}],"blur":"x"})",
         GradientType::Mesh, "135deg", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        GradientFill g = gradientFromJson(Json::parse(c.json));
        EXPECT_EQ(g.type, c.type);
        EXPECT_EQ(g.angle, c.angle);
        EXPECT_EQ(g.stops.size(), c.stops);
    }
    // A point whose x is text is dropped, while a point without colour or opacity gets white and
    // 100.
    GradientFill mesh = gradientFromJson(
        Json::parse(R"({"type":"mesh","points":[{"x":1,"y":2},{"x":"a","y":2}],"blur":"x"})"));
    ASSERT_EQ(mesh.points.size(), 1u);
    EXPECT_EQ(mesh.points[0], (MeshPoint{1, 2, "#FFFFFF", 100}));
    EXPECT_EQ(mesh.blur, DEFAULT_MESH_BLUR);
}

} // namespace
} // namespace zuv::doc::paint
