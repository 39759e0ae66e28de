// Shape variants of ellipses and rectangles (arcs, rings, triangles, polygons), the depth
// extrusion, and the outer shadow's blend mode and show-behind-transparent switch.

#include "scene_test_support.h"

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

constexpr uint32_t kBlack = 0xff000000u, kWhite = 0xffffffffu;

doc::Json shapeNode(const char* kind, doc::Json extra) {
    doc::Json n = {{"id", "s"},       {"kind", kind},       {"x", 10},        {"y", 10},
                   {"width", 80},     {"height", 80},       {"fill", "#000000"},
                   {"strokeWidth", 0}};
    for (const auto& [k, v] : extra.items())
        n[k] = v;
    return n;
}

struct Probe {
    int x, y;
    uint32_t colour;
};
struct VariantCase {
    const char* name;
    const char* kind;
    doc::Json fields;
    std::vector<Probe> probes;
};
void PrintTo(const VariantCase& c, std::ostream* os) {
    *os << c.name;
}
class ShapeVariants : public ::testing::TestWithParam<VariantCase> {};

TEST_P(ShapeVariants, DrawTheShapeTheirFieldsAskFor) {
    const VariantCase& c = GetParam();
    Rendered r = render(pageOf(doc::Json::array({shapeNode(c.kind, c.fields)}), 100, 100));
    for (const Probe& p : c.probes)
        EXPECT_TRUE(pixelNear(r.image, p.x, p.y, p.colour, 4)) << c.name;
}

// The box runs from 10 to 90 on both axes; its centre is (50, 50).
const VariantCase kVariants[] = {
        VariantCase{"PlainOval", "ellipse", doc::Json::object(),
                    {{50, 50, kBlack}, {50, 14, kBlack}, {14, 14, kWhite}}},
        // A ring with half the radius open in the middle.
        VariantCase{"Ring", "ellipse", {{"innerRadius", 50}},
                    {{50, 50, kWhite}, {50, 20, kBlack}, {80, 50, kBlack}, {50, 35, kWhite}}},
        // A quarter from the x axis clockwise: the lower right quadrant only.
        VariantCase{"QuarterPie", "ellipse", {{"startAngle", 0}, {"sweepAngle", 90}},
                    {{65, 65, kBlack}, {35, 65, kWhite}, {65, 35, kWhite}, {35, 35, kWhite}}},
        // Half an annulus below the centre.
        VariantCase{"HalfRing", "ellipse",
                    {{"innerRadius", 50}, {"startAngle", 0}, {"sweepAngle", 180}},
                    {{50, 80, kBlack}, {50, 55, kWhite}, {50, 20, kWhite}}},
        // Apex at the top centre, base along the bottom.
        VariantCase{"Triangle", "rect", {{"shape", "triangle"}},
                    {{50, 20, kBlack}, {15, 20, kWhite}, {85, 20, kWhite}, {15, 85, kBlack}}},
        // A hexagon by default: its first vertex at the top, flat sides left and right.
        VariantCase{"Hexagon", "rect", {{"shape", "polygon"}},
                    {{50, 13, kBlack}, {14, 50, kWhite}, {20, 50, kBlack}, {12, 12, kWhite}}},
        VariantCase{"Square", "rect", {{"shape", "polygon"}, {"polygonSides", 4}},
                    {{50, 13, kBlack}, {50, 50, kBlack}, {14, 14, kWhite}}},
        // Rounded corners pull the apex in.
        VariantCase{"RoundedTriangle", "rect", {{"shape", "triangle"}, {"cornerRadius", 20}},
                    {{50, 12, kWhite}, {50, 40, kBlack}}},
};

INSTANTIATE_TEST_SUITE_P(Variants, ShapeVariants, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShapeDepth, StampsTheShapeTowardsTheAngleUnderIt) {
    doc::Json n = shapeNode("rect", {{"width", 40},
                                     {"height", 40},
                                     {"fill", "#ff0000"},
                                     {"depth",
                                      {{"enabled", true},
                                       {"distance", 10},
                                       {"angle", 0},
                                       {"color", "#0000ff"}}}});
    Rendered r = render(pageOf(doc::Json::array({n}), 100, 100));
    EXPECT_TRUE(pixelNear(r.image, 30, 30, 0xffff0000u)); // the shape itself on top
    EXPECT_TRUE(pixelNear(r.image, 55, 30, 0xff0000ffu)); // the extrusion to its right
    EXPECT_TRUE(pixelNear(r.image, 65, 30, kWhite));
    EXPECT_TRUE(pixelNear(r.image, 30, 55, kWhite)); // nothing below at angle 0
    // Disabled, nothing is stamped.
    n["depth"]["enabled"] = false;
    EXPECT_TRUE(pixelNear(render(pageOf(doc::Json::array({n}), 100, 100)).image, 55, 30, kWhite));
}

doc::Json shadowed(bool showBehind, const char* mode) {
    doc::Json n = shapeNode("rect", {{"width", 40}, {"height", 40}, {"fill", "#ff000040"}});
    n["effects"] = doc::Json::array({{{"type", "drop-shadow"},
                                      {"offsetX", 10},
                                      {"offsetY", 0},
                                      {"blur", 0},
                                      {"spread", 0},
                                      {"color", "#0000ff"},
                                      {"blendMode", mode},
                                      {"showBehindTransparent", showBehind}}});
    return n;
}

TEST(ShapeShadows, ShowBehindTransparentAndBlendMode) {
    // The shadow of a quarter-opaque red square is a quarter-opaque blue (the shadow follows
    // the painted pixels), offset 10 to the right.
    Rendered behind = render(pageOf(doc::Json::array({shadowed(true, "normal")}), 100, 100));
    Rendered cut = render(pageOf(doc::Json::array({shadowed(false, "normal")}), 100, 100));
    // Inside the square over the shadow (x 20..50): red over blue over white, or the shadow cut
    // out under the square's shape and only red over white.
    EXPECT_TRUE(pixelNear(behind.image, 40, 30, 0xffcf8fbfu, 3));
    EXPECT_TRUE(pixelNear(cut.image, 40, 30, 0xffffbfbfu, 3));
    // Beside the square both show the shadow alone.
    EXPECT_TRUE(pixelNear(behind.image, 55, 30, 0xffbfbfffu, 3));
    EXPECT_TRUE(pixelNear(cut.image, 55, 30, 0xffbfbfffu, 3));
    // The shadow's own blend mode: lighten over a yellow page keeps yellow's red and green and
    // lifts its blue a quarter of the way; source-over would darken it to 0xffbfbf40.
    doc::PageDocument page = pageOf(doc::Json::array({shadowed(true, "lighten")}), 100, 100,
                                    "#ffff00");
    EXPECT_TRUE(pixelNear(render(page).image, 55, 30, 0xffffff40u, 3));
}

} // namespace

namespace {

// An inner shadow without offset darkens the inside of the edge by about half (a blurred
// half-plane), however little room the node's layer leaves around it; the middle of a wide
// box stays untouched.
TEST(InnerEffects, ReachFullStrengthAtTheEdge) {
    doc::Json n = shapeNode("rect", {{"fill", "#ffffff"}});
    n["effects"] = {{"innerShadow",
                     {{"enabled", true},
                      {"color", "#000000"},
                      {"blur", 8},
                      {"offsetX", 0},
                      {"offsetY", 0},
                      {"spread", 0},
                      {"opacity", 100}}}};
    Rendered r = render(pageOf(doc::Json::array({n}), 100, 100, "#ffffff"));
    const int edge = int(qRed(pixelAt(r.image, 10, 50)));
    EXPECT_NEAR(edge, 128, 30);
    EXPECT_GT(int(qRed(pixelAt(r.image, 14, 50))), edge);
    EXPECT_TRUE(pixelNear(r.image, 50, 50, kWhite, 2));
}

} // namespace
