/*
 * Checks the fill that stores a diamond gradient as an SVG inside a data URL, from record to text
 * and back. Building writes the gradient twice, as drawn triangles and as data attributes. Reading
 * takes the attributes alone, so SVGs without any drawing serve as input. A fill refused here must
 * not be reported as a diamond by the general gradient parser either.
 */
#include "document/paint/diamond_fill.h"
#include "document/paint/svg_data_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuv::doc::paint {
namespace {

// Stores its arguments as given, so a record meant to survive a round trip has to be passed in
// normal form.
GradientFill diamond(std::string angle, std::vector<GradientStop> stops, GradientGeometry g) {
    GradientFill f;
    f.type = GradientType::Diamond;
    f.angle = std::move(angle);
    f.stops = std::move(stops);
    f.geometry = g;
    return f;
}

// A diamond SVG written by hand, as another writer might store it.
std::string handMade(const std::string& stopsJson, const std::string& extra = "") {
    // The JSON is full of double quotes, which would end the attribute early if they were not
    // percent-encoded.
    return svgFillUrl("<svg xmlns=\"http://www.w3.org/2000/svg\" data-gradient-type=\"diamond\" " +
                      extra + " data-stops=\"" + encodeUriComponent(stopsJson) + "\"></svg>");
}

TEST(PaintDiamondFill, BuildThenReadGivesTheRecord) {
    // Equality after reading is possible because these records are already normal: uppercase
    // six-digit colours, sorted stops, centres within -200..300 and sizes within 0..400.
    const GradientFill records[] = {
        diamond("135deg", defaultGradientStops(), {}),
        diamond("30deg", {{"#112233", 40, 10}, {"#445566", 100, 55.5}, {"#778899", 0, 100}},
                {40, 60, 50, 20, std::nullopt}),
        diamond("-90deg", {{"#000000", 100, 0}, {"#FFFFFF", 100, 100}},
                {-200, 300, 0, 400, std::nullopt}),
    };
    for (const GradientFill& g : records) {
        std::string fill = buildDiamondFill(g);
        SCOPED_TRACE(fill);
        auto read = readDiamondFill(fill);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, g);
        EXPECT_EQ(parseGradientFill(fill), g);
        EXPECT_EQ(formatGradientFill(*read), fill);
    }
}

TEST(PaintDiamondFill, SvgDrawsFourTrianglesAboutTheCentre) {
    std::string fill =
        buildDiamondFill(diamond("135deg", defaultGradientStops(), {40, 60, 50, 20, std::nullopt}));
    // Searching back from index 0 can match at the start alone, which makes this a prefix test.
    ASSERT_EQ(fill.rfind("url(\"data:image/svg+xml,", 0), 0u);
    auto svg = svgTextOfFill(fill);
    ASSERT_TRUE(svg);
    // The pieces are sought one by one, so their order is free. The right end lies at 40 + 50 / 2
    // = 65 and the top end at 60 - 20 / 2 = 50. The triangles reach from -200 to 300, far enough
    // past the 0..100 view box that turning them by 135 degrees leaves no corner bare.
    const std::string expected[] = {
        "viewBox=\"0 0 100 100\"",
        "preserveAspectRatio=\"none\"",
        "data-gradient-type=\"diamond\"",
        "data-angle=\"135deg\"",
        "data-center-x=\"40\"",
        "data-center-y=\"60\"",
        "data-width=\"50\"",
        "data-height=\"20\"",
        // Ends at the edge midpoints of the 50 x 20 box centred on (40, 60).
        "id=\"top\" gradientUnits=\"userSpaceOnUse\" x1=\"40\" y1=\"60\" x2=\"40\" y2=\"50\"",
        "id=\"right\" gradientUnits=\"userSpaceOnUse\" x1=\"40\" y1=\"60\" x2=\"65\" y2=\"60\"",
        "id=\"bottom\" gradientUnits=\"userSpaceOnUse\" x1=\"40\" y1=\"60\" x2=\"40\" y2=\"70\"",
        "id=\"left\" gradientUnits=\"userSpaceOnUse\" x1=\"40\" y1=\"60\" x2=\"15\" y2=\"60\"",
        "<polygon points=\"40,60 -200,-200 300,-200\" fill=\"url(#top)\"/>",
        "<polygon points=\"40,60 300,-200 300,300\" fill=\"url(#right)\"/>",
        "<polygon points=\"40,60 300,300 -200,300\" fill=\"url(#bottom)\"/>",
        "<polygon points=\"40,60 -200,300 -200,-200\" fill=\"url(#left)\"/>",
        "<g transform=\"rotate(135 40 60)\">",
        "<stop offset=\"100%\" stop-color=\"#A651FF\" stop-opacity=\"1\"/>",
    };
    for (const std::string& part : expected)
        EXPECT_NE(svg->find(part), std::string::npos) << part;
}

// This reader is stricter on colour than the CSS one: three digits and names turn into white.
// Alpha 0x80 is 50.2 percent and rounds to opacity 50. A missing opacity is 100, and the stray
// number in the last list is dropped.
TEST(PaintDiamondFill, ReadsOnlyTheDataAttributes) {
    const struct {
        const char* name;
        std::string fill;
        std::vector<GradientStop> stops;
    } cases[] = {
        {"short hex and names become white",
         handMade(R"([{"color":"#abc","opacity":100,"position":0},)"
                  R"({"color":"red","opacity":50,"position":100}])"),
         {{"#FFFFFF", 100, 0}, {"#FFFFFF", 50, 100}}},
        {"eight digits fold alpha",
         handMade(R"([{"color":"#11223380","opacity":100,"position":0},)"
                  R"({"color":"#aabbcc","position":100}])"),
         {{"#112233", 50, 0}, {"#AABBCC", 100, 100}}},
        {"positions missing spread",
         handMade(R"([{"color":"#000000"},{"color":"#ffffff"},5])"),
         {{"#000000", 100, 0}, {"#FFFFFF", 100, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = readDiamondFill(c.fill);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->stops, c.stops);
        EXPECT_EQ(read->angle, "135deg");
        EXPECT_EQ(read->geometry, GradientGeometry{});
    }
    // 0.5 turn is 180 degrees, 500 clamps to 300, 12.345678 rounds to 12.35, and an unreadable
    // width falls back to 100 as the absent height does.
    auto placed = readDiamondFill(handMade(R"([{"color":"#000000"},{"color":"#ffffff"}])",
                                           "data-angle=\"0.5turn\" data-center-x=\"500\" "
                                           "data-center-y=\"12.345678\" data-width=\"abc\""));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->angle, "180deg");
    EXPECT_EQ(placed->geometry, (GradientGeometry{300, 12.35, 100, 100, std::nullopt}));
}

// A diamond needs the diamond type and a JSON array with at least two stops; a broken percent
// escape in the stops also rules it out.
TEST(PaintDiamondFill, NotADiamond) {
    const std::string fills[] = {
        handMade(R"([{"color":"#000000","position":0}])"),
        handMade(R"([])"),
        handMade(R"({"color":"#000000"})"),
        svgFillUrl("<svg data-gradient-type=\"diamond\" data-stops=\"%ZZ\"/>"),
        svgFillUrl("<svg data-gradient-type=\"diamond\"/>"),
        svgFillUrl("<svg data-gradient-type=\"mesh\" data-stops=\"" +
                   encodeUriComponent(R"([{"color":"#000"},{"color":"#fff"}])") + "\"/>"),
        "linear-gradient(90deg, #000 0%, #fff 100%)",
        "#000",
    };
    for (const std::string& f : fills) {
        SCOPED_TRACE(f);
        EXPECT_FALSE(readDiamondFill(f));
        EXPECT_NE(parseGradientFill(f).type, GradientType::Diamond);
    }
}

} // namespace
} // namespace zuv::doc::paint
