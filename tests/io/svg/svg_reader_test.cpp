// The SVG reader: one table row per element kind and style rule, then the rules that need
// more than one look (groups, use, clips, gradients, text).

#include "io/svg/svg_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace zuv;
using namespace zuv::io::svg;

namespace {

// Wraps the body in an svg root, with the root argument adding attributes such as viewBox to that
// tag. A parse error is recorded as a non-fatal failure with its text, and an empty result comes
// back, so a caller must check the node count before indexing.
SvgReadResult read(const std::string& body, const std::string& root = "") {
    auto r = parseSvgStringToNodes("<svg xmlns=\"http://www.w3.org/2000/svg\" " + root + ">" +
                                   body + "</svg>");
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : SvgReadResult{};
}

// The pointer is borrowed from the result's own node list, so it is good only while that result
// lives. Order matters: with two nodes of a kind, the earlier one in the list is returned, which
// may be a clip base rather than the drawn shape.
const doc::Node* firstOfKind(const SvgReadResult& r, std::string_view kind) {
    for (const auto& n : r.nodes)
        if (n->kindName() == kind) return n.get();
    return nullptr;
}

struct ShapeCase {
    // Goes into failure messages alone; it plays no part in what is parsed or expected.
    const char* name;
    const char* markup;
    const char* kind; // "" when nothing is made
    // The expected box after transforms and stroke growth. Rows with an empty kind carry zeros
    // here that are not compared.
    double x, y, w, h;
};

class ElementKinds : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ElementKinds, MakeTheirNode) {
    const ShapeCase& c = GetParam();
    SvgReadResult r = read(c.markup);
    // Markup that draws nothing must leave the list empty, not hold a node of zero size. The
    // return keeps the box checks below from indexing that empty list.
    if (std::string(c.kind).empty()) {
        EXPECT_TRUE(r.nodes.empty()) << c.name;
        return;
    }
    // Fatal on purpose: the next line takes element 0, which would be out of range if the reader
    // made nothing. Exactly one node is required, so a stray wrapper or clip base fails the row
    // too.
    ASSERT_EQ(r.nodes.size(), 1u) << c.name;
    const doc::Node& n = *r.nodes[0];
    EXPECT_EQ(n.kindName(), c.kind);
    EXPECT_NEAR(n.x(), c.x, 0.01) << c.name;
    EXPECT_NEAR(n.y(), c.y, 0.01) << c.name;
    EXPECT_NEAR(n.width(), c.w, 0.01) << c.name;
    EXPECT_NEAR(n.height(), c.h, 0.01) << c.name;
}

// The boxes follow from the markup. A circle at 50 with radius 10 starts at 40 and is 20 wide. The
// stroked path runs from 10 to 30 with width 4, so half the stroke on either side gives 8 and 24;
// its height of 5 is the stroke plus 1 for a flat path. The line has no stroke width, yet its box
// grows by 0.5 on each side, as for a width of 1. One inch and 72 points both come to 96 units.
INSTANTIATE_TEST_SUITE_P(
    Svg, ElementKinds,
    ::testing::Values(
        ShapeCase{"rect", R"~(<rect x="10" y="20" width="30" height="40"/>)~", "rect", 10, 20, 30, 40},
        ShapeCase{"rect zero height", R"~(<rect x="0" y="0" width="10" height="0"/>)~", "", 0, 0, 0, 0},
        ShapeCase{"circle", R"~(<circle cx="50" cy="50" r="10"/>)~", "ellipse", 40, 40, 20, 20},
        ShapeCase{"circle r 0", R"~(<circle cx="50" cy="50" r="0"/>)~", "", 0, 0, 0, 0},
        ShapeCase{"ellipse", R"~(<ellipse cx="50" cy="40" rx="20" ry="10"/>)~", "ellipse", 30, 30, 40, 20},
        ShapeCase{"path box", R"~(<path d="M10 10 L30 10 L30 40 Z"/>)~", "path", 10, 10, 20, 30},
        ShapeCase{"path with stroke grows", R"~(<path d="M10 10 H30" fill="none" stroke="#000" stroke-width="4"/>)~",
                  "path", 8, 8, 24, 5},
        ShapeCase{"line", R"~(<line x1="0" y1="0" x2="10" y2="0"/>)~", "path", -0.5, -0.5, 11, 2},
        ShapeCase{"polygon", R"~(<polygon points="0,0 10,0 10,10"/>)~", "path", 0, 0, 10, 10},
        ShapeCase{"polyline one point", R"~(<polyline points="0,0"/>)~", "", 0, 0, 0, 0},
        ShapeCase{"image data url",
                  R"~(<image x="1" y="2" width="8" height="8" preserveAspectRatio="none" href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="/>)~",
                  "image", 1, 2, 8, 8},
        ShapeCase{"image from network", R"~(<image width="8" height="8" href="https://example.com/a.png"/>)~",
                  "", 0, 0, 0, 0},
        ShapeCase{"foreignObject ignored", R"~(<foreignObject width="9" height="9"><rect width="5" height="5"/></foreignObject>)~",
                  "", 0, 0, 0, 0},
        ShapeCase{"defs not drawn", R"~(<defs><rect width="5" height="5"/></defs>)~", "", 0, 0, 0, 0},
        ShapeCase{"display none", R"~(<rect width="5" height="5" display="none"/>)~", "", 0, 0, 0, 0},
        ShapeCase{"translate", R"~(<rect transform="translate(5 6)" width="5" height="5"/>)~", "rect", 5, 6, 5, 5},
        ShapeCase{"scale", R"~(<rect transform="scale(2)" x="1" y="1" width="5" height="5"/>)~", "rect", 2, 2, 10, 10},
        ShapeCase{"units", R"~(<rect width="1in" height="72pt"/>)~", "rect", 0, 0, 96, 96}));

// One markup, the field to look up on the resulting node, and the value it must hold. Adding a
// rule means adding a row, not a test.
struct StyleCase {
    const char* name;
    const char* markup;
    const char* key;
    // The JSON type picks the comparison: numbers are compared with a tolerance, while strings and
    // arrays must match exactly, including the letter case of a colour.
    doc::Json expected;
};

class StyleRules : public ::testing::TestWithParam<StyleCase> {};

TEST_P(StyleRules, GiveTheField) {
    const StyleCase& c = GetParam();
    SvgReadResult r = read(c.markup);
    ASSERT_FALSE(r.nodes.empty()) << c.name;
    // The last node is examined, so a row still reads the drawn shape if the reader places other
    // nodes before it.
    const doc::Node& n = *r.nodes.back();
    const doc::Json* v = n.get(c.key);
    // A missing field stops the row here, before v is dereferenced, and the node's whole JSON is
    // printed to show what was written instead.
    ASSERT_TRUE(v) << c.name << ": no " << c.key << " in " << n.json().dump();
    if (c.expected.is_number())
        EXPECT_NEAR(v->get<double>(), c.expected.get<double>(), 1e-6) << c.name;
    else
        EXPECT_EQ(*v, c.expected) << c.name;
}

// Opacity is replaced, not multiplied: 0.8 inside a group of 0.5 stays 0.8, not 0.4. Stroke width
// follows the transform, 2 times 3 giving 6, and a radius of 40 on a 20 square stops at half the
// side, 10. Named colours come out as lower-case hex, but hex input keeps its own case. In the
// child selector row the first rule wins over a later one because it names three elements against
// two.
INSTANTIATE_TEST_SUITE_P(
    Svg, StyleRules,
    ::testing::Values(
        StyleCase{"default fill black", R"~(<rect width="5" height="5"/>)~", "fill", "#000000"},
        StyleCase{"fill none", R"~(<rect width="5" height="5" fill="none"/>)~", "fill", "transparent"},
        StyleCase{"named colour", R"~(<rect width="5" height="5" fill="orange"/>)~", "fill", "#ffa500"},
        StyleCase{"wider named colour", R"~(<rect width="5" height="5" fill="navy"/>)~", "fill", "#000080"},
        StyleCase{"hsl", R"~(<rect width="5" height="5" fill="hsl(120, 100%, 50%)"/>)~", "fill", "#00ff00"},
        StyleCase{"hex passes", R"~(<rect width="5" height="5" fill="#AbC"/>)~", "fill", "#AbC"},
        StyleCase{"attribute beats style", R"~(<rect width="5" height="5" fill="red" style="fill:blue"/>)~", "fill", "#ff0000"},
        StyleCase{"style attribute", R"~(<rect width="5" height="5" style="fill: blue; stroke: red"/>)~", "stroke", "#ff0000"},
        StyleCase{"inherited fill", R"~(<g fill="red"><rect width="5" height="5"/></g>)~", "fill", "#ff0000"},
        StyleCase{"stroke width default 1", R"~(<rect width="5" height="5" stroke="red"/>)~", "strokeWidth", 1.0},
        StyleCase{"no stroke width 0", R"~(<rect width="5" height="5"/>)~", "strokeWidth", 0.0},
        StyleCase{"stroke scales", R"~(<rect transform="scale(3)" width="5" height="5" stroke="red" stroke-width="2"/>)~", "strokeWidth", 6.0},
        StyleCase{"round cap default", R"~(<rect width="5" height="5" stroke="red"/>)~", "strokeCap", "round"},
        StyleCase{"round join default", R"~(<rect width="5" height="5" stroke="red"/>)~", "strokeJoin", "round"},
        StyleCase{"butt cap", R"~(<path d="M0 0H9" stroke="red" stroke-linecap="butt"/>)~", "strokeCap", "butt"},
        StyleCase{"opacity replaces", R"~(<g opacity="0.5"><rect width="5" height="5" opacity="0.8"/></g>)~", "opacity", 0.8},
        StyleCase{"opacity inherited", R"~(<g opacity="0.5"><rect width="5" height="5"/></g>)~", "opacity", 0.5},
        StyleCase{"opacity clamped", R"~(<rect width="5" height="5" opacity="0.25" style="opacity:7"/>)~", "opacity", 0.25},
        StyleCase{"dash list", R"~(<path d="M0 0H9" stroke="red" stroke-dasharray="4 2"/>)~", "strokeDash", doc::Json::array({4.0, 2.0})},
        StyleCase{"dash unreadable", R"~(<path d="M0 0H9" stroke="red" stroke-dasharray="x"/>)~", "strokeDash", "dashed"},
        StyleCase{"fill opacity", R"~(<rect width="5" height="5" fill-opacity="0.3"/>)~", "fillOpacity", 0.3},
        StyleCase{"current colour", R"~(<g color="#123456"><rect width="5" height="5" fill="currentColor"/></g>)~", "fill", "#123456"},
        StyleCase{"sheet by element", R"~(<style>rect { fill: #00ff00 }</style><rect width="5" height="5"/>)~", "fill", "#00ff00"},
        StyleCase{"sheet by class", R"~(<style><![CDATA[.st0{fill:#FF0000;}]]></style><rect class="a st0" width="5" height="5"/>)~", "fill", "#FF0000"},
        StyleCase{"sheet by id beats class", R"~(<style>#r{fill:blue} .c{fill:red}</style><rect id="r" class="c" width="5" height="5"/>)~", "fill", "#0000ff"},
        StyleCase{"style attr beats sheet", R"~(<style>rect{fill:blue}</style><rect style="fill:red" width="5" height="5"/>)~", "fill", "#ff0000"},
        StyleCase{"corner radius", R"~(<rect width="50" height="20" rx="4"/>)~", "cornerRadius", 4.0},
        StyleCase{"radius clamped", R"~(<rect width="20" height="20" rx="40"/>)~", "cornerRadius", 10.0},
        StyleCase{"sheet beats attribute", R"~(<style>.c{fill:blue}</style><rect class="c" fill="red" width="5" height="5"/>)~", "fill", "#0000ff"},
        StyleCase{"attribute beats style attr", R"~(<rect fill="red" style="fill:blue" width="5" height="5"/>)~", "fill", "#ff0000"},
        StyleCase{"descendant selector", R"~(<style>g.k rect{fill:#00ff00}</style><g class="k"><g><rect width="5" height="5"/></g></g>)~", "fill", "#00ff00"},
        StyleCase{"child selector", R"~(<style>svg > g > rect{fill:#00ff00} g rect{fill:red}</style><g><rect width="5" height="5"/></g>)~", "fill", "#00ff00"},
        StyleCase{"child selector refuses a grandchild", R"~(<style>svg > rect{fill:#00ff00}</style><g><rect width="5" height="5"/></g>)~", "fill", "#000000"},
        StyleCase{"sibling selector skipped", R"~(<style>g + rect{fill:red}</style><g/><rect width="5" height="5"/>)~", "fill", "#000000"},
        StyleCase{"polyline not filled", R"~(<polyline points="0,0 5,5 9,0" fill="red"/>)~", "fill", "transparent"},
        StyleCase{"unstroked line", R"~(<line x2="9" fill="#00ff00"/>)~", "stroke", "#00ff00"},
        StyleCase{"blend mode", R"~(<rect width="5" height="5" style="mix-blend-mode:multiply"/>)~", "blendMode", "multiply"}));

// Corners that stay elliptical after SVG's clamping (rx 40 on a 50 x 20 box gives 25 by 10)
// are no corner radius: the rectangle becomes the path SVG defines, here an ellipse.
TEST(SvgReader, EllipticalCornersBecomeTheirPath) {
    // Only rx is given, so ry starts from the same 40; half the width and half the height then
    // limit them to 25 and 10. As the two differ, one cornerRadius number could not describe the
    // corner.
    SvgReadResult r = read(R"~(<rect x="10" y="5" width="50" height="20" rx="40" fill="red"/>)~");
    ASSERT_EQ(r.nodes.size(), 1u);
    const doc::Node& n = *r.nodes[0];
    EXPECT_EQ(n.kindName(), "path");
    EXPECT_NEAR(n.x(), 10, 1e-6);
    EXPECT_NEAR(n.y(), 5, 1e-6);
    EXPECT_NEAR(n.width(), 50, 1e-6);
    EXPECT_NEAR(n.height(), 20, 1e-6);
    EXPECT_EQ(n.string("fill"), "#ff0000");
    // Every anchor lies on the ellipse of radii 25 and 10 about the box's centre.
    const doc::Json* pts = n.get("points");
    // Requiring four points keeps the loop below from passing on an empty list, and the null and
    // array checks come first because the loop dereferences pts.
    ASSERT_TRUE(pts && pts->is_array() && pts->size() >= 4);
    for (const doc::Json& p : *pts) {
        // Points are measured from the node's own corner, not the page, so the centre is (25, 10)
        // although the box starts at (10, 5). An anchor at (25, 0) gives u = 0 and v = -1, whose
        // squares add up to 1.
        double u = (p["x"].get<double>() - 25) / 25, v = (p["y"].get<double>() - 10) / 10;
        EXPECT_NEAR(u * u + v * v, 1, 1e-6) << p.dump();
    }
}

// The rotation centre (50, 50) is also the centre of the box, 40 plus half of 20, so x must remain
// 40. The node stores its unrotated box with the angle beside it; reporting the bounds of the
// turned square would give a smaller x and a larger width.
TEST(SvgReader, RotatedRectStaysARectangle) {
    SvgReadResult r = read(R"~(<rect x="40" y="40" width="20" height="20" rx="2" transform="rotate(30 50 50)"/>)~");
    ASSERT_EQ(r.nodes.size(), 1u);
    const doc::Node& n = *r.nodes[0];
    EXPECT_EQ(n.kindName(), "rect");
    EXPECT_NEAR(n.rotation(), 30, 1e-6);
    EXPECT_NEAR(n.x(), 40, 1e-6);
    EXPECT_NEAR(n.width(), 20, 1e-6);
    EXPECT_NEAR(n.number("cornerRadius", 0), 2, 1e-6);
}

// A skew has to end up in the shear field alone. The rotation check catches a matrix split that
// shares the slant between an angle and a shear.
TEST(SvgReader, SkewBecomesShear) {
    SvgReadResult r = read(R"~(<rect width="10" height="10" transform="skewX(20)"/>)~");
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_NEAR(r.nodes[0]->shear(), 20, 1e-6);
    EXPECT_NEAR(r.nodes[0]->rotation(), 0, 1e-6);
}

// The matrix has determinant -1, a mirror image that no rotation and shear can produce together,
// so the split must set a flip flag. The vertical flag is the one expected here.
TEST(SvgReader, NegativeDeterminantFlips) {
    SvgReadResult r = read(R"~(<rect width="10" height="10" transform="rotate(10) scale(1 -1)"/>)~");
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_TRUE(r.nodes[0]->flipV());
}

// The scale is 200 / 20 = 10, and the viewBox origin is subtracted before scaling: x becomes (10 -
// 10) * 10 = 0 and the width 10 * 10 = 100. Scaling without the subtraction would leave x at 100.
TEST(SvgReader, ViewBoxMapsToThePage) {
    SvgReadResult r = read(R"~(<rect x="10" y="10" width="10" height="10"/>)~",
                           R"~(viewBox="10 10 20 20" width="200" height="200")~");
    EXPECT_DOUBLE_EQ(r.width, 200);
    EXPECT_DOUBLE_EQ(r.height, 200);
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_NEAR(r.nodes[0]->x(), 0, 1e-9);
    EXPECT_NEAR(r.nodes[0]->width(), 100, 1e-9);
}

// With no width or height on the root, the page size is taken from the viewBox and then limited by
// the default maxPageSide. The content has to shrink by the same factor, so a rectangle as wide as
// the viewBox still ends exactly as wide as the page.
TEST(SvgReader, HugeViewBoxIsCapped) {
    SvgReadResult r = read(R"~(<rect width="1000000" height="1000000"/>)~",
                           R"~(viewBox="0 0 1000000 1000000")~");
    EXPECT_LE(r.width, SvgReadOptions{}.maxPageSide);
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_NEAR(r.nodes[0]->width(), r.width, 1e-6);
}

TEST(SvgReader, NamedGroupHoldsItsPathsAndNestedOnesFlatten) {
    const char* svg = R"~(<g id="Logo"><path d="M0 0H5V5Z"/><g id="Inner"><path d="M9 9H12V12Z"/></g><path d="M1 1H2V2Z"/></g>)~";
    SvgReadResult r = read(svg);
    // One group and three paths: by default Inner makes no node of its own.
    ASSERT_EQ(r.nodes.size(), 4u);
    EXPECT_EQ(r.nodes[0]->kindName(), "group");
    EXPECT_EQ(r.nodes[0]->string("name"), "Logo");
    // The path from Inner must also point at Logo, so flattening hands children to the nearest
    // kept group instead of leaving them without a parent.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(*r.nodes[i]->parentId(), r.nodes[0]->id());
    // A group's box is the union of its children: the paths reach from x 0 to x 12.
    EXPECT_NEAR(r.nodes[0]->width(), 12, 1e-9);

    SvgReadOptions o;
    // The same markup with named groups kept gives two group nodes, Logo and Inner. The root here
    // has no xmlns, which the reader accepts.
    o.preserveNamedGroups = true;
    auto kept = parseSvgStringToNodes(std::string("<svg>") + svg + "</svg>", o);
    ASSERT_TRUE(kept.ok());
    int groups = 0;
    for (const auto& n : kept->nodes)
        groups += n->isGroup();
    EXPECT_EQ(groups, 2);
}

// The two deviations must become one blur radius. The expected 4 is the geometric mean, the square
// root of 2 * 8; a plain average would be 5, so the uneven pair tells the two apart. The blur sits
// on a group node placed ahead of the rectangle, and the filter element itself makes no node.
TEST(SvgReader, GaussianBlurGroup) {
    SvgReadOptions o;
    o.preserveGaussianBlur = true;
    auto r = parseSvgStringToNodes(R"~(<svg><filter id="f"><feGaussianBlur stdDeviation="2 8"/></filter>
        <g filter="url(#f)"><rect width="5" height="5"/></g></svg>)~", o);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->nodes.size(), 2u);
    EXPECT_EQ(r->nodes[0]->string("name"), "Blur");
    EXPECT_NEAR(r->nodes[0]->number("layerBlur", 0), 4, 1e-9);
}

TEST(SvgReader, UseTranslatesAndCyclesEnd) {
    SvgReadResult r = read(R"~(<defs><rect id="a" width="5" height="5"/></defs>
        <use href="#a" x="10" y="20"/><use xlink:href="#a" x="30"/>
        <g id="loop"><use href="#loop"/></g>)~");
    // Two rectangles and nothing else: the definition is not drawn, and the group that refers to
    // itself must end without a node and without endless recursion. Both href and xlink:href are
    // followed, and the latter works although its prefix is not declared on the root.
    ASSERT_EQ(r.nodes.size(), 2u);
    EXPECT_DOUBLE_EQ(r.nodes[0]->x(), 10);
    EXPECT_DOUBLE_EQ(r.nodes[0]->y(), 20);
    EXPECT_DOUBLE_EQ(r.nodes[1]->x(), 30);
}

TEST(SvgReader, SymbolThroughUse) {
    SvgReadResult r = read(R"~(<symbol id="s" viewBox="0 0 10 10"><rect width="10" height="10"/></symbol>
        <use href="#s" x="5" y="5" width="20" height="20"/>)~");
    // Shows only that some rectangle came out; it may be the clip base, so the loop below does the
    // real check.
    const doc::Node* rect = firstOfKind(r, "rect");
    ASSERT_TRUE(rect);
    bool found = false;
    // The symbol's viewport can add a rectangle as clip base, so nodes flagged maskBase are passed
    // over. The drawn one is scaled by 20 / 10 = 2, which makes it 20 wide at x 5. Without found,
    // the loop would pass when no drawn rectangle exists.
    for (const auto& n : r.nodes)
        if (n->kindName() == "rect" && !n->flag("maskBase")) {
            EXPECT_DOUBLE_EQ(n->x(), 5);
            EXPECT_DOUBLE_EQ(n->width(), 20);
            found = true;
        }
    EXPECT_TRUE(found);
}

// The viewBox of 10 shown in 50 gives a scale of 5, so the rectangle of 20 becomes 100 wide, twice
// the viewport. It is kept whole and clipped by a base of width 50 instead of being cut, and the
// base stands before the shape that names it.
TEST(SvgReader, NestedSvgViewportScalesAndClips) {
    SvgReadResult r = read(R"~(<svg x="10" y="10" width="50" height="50" viewBox="0 0 10 10">
        <rect width="20" height="5"/></svg>)~");
    ASSERT_EQ(r.nodes.size(), 2u);
    const doc::Node& base = *r.nodes[0];
    const doc::Node& shape = *r.nodes[1];
    EXPECT_TRUE(base.flag("maskBase"));
    EXPECT_EQ(*shape.clipTo(), base.id());
    EXPECT_DOUBLE_EQ(shape.x(), 10);
    EXPECT_DOUBLE_EQ(shape.width(), 100);
    EXPECT_DOUBLE_EQ(base.width(), 50);
}

TEST(SvgReader, ClipPathWithOneShapeIsTheBase) {
    SvgReadResult r = read(R"~(<clipPath id="c"><circle cx="5" cy="5" r="5" fill="none"/></clipPath>
        <rect width="20" height="20" clip-path="url(#c)"/>)~");
    ASSERT_EQ(r.nodes.size(), 2u);
    EXPECT_EQ(r.nodes[0]->kindName(), "ellipse");
    EXPECT_TRUE(r.nodes[0]->flag("maskBase"));
    // For a clip the geometry counts and the paint does not. The circle has fill none, which would
    // leave a base that covers nothing, so the base must be given a solid white.
    EXPECT_EQ(r.nodes[0]->string("fill"), "#ffffff");
    EXPECT_EQ(*r.nodes[1]->clipTo(), r.nodes[0]->id());
}

TEST(SvgReader, ClipPathWithSeveralShapesIsAUnion) {
    SvgReadResult r = read(R"~(<clipPath id="c"><rect width="5" height="5"/><rect x="10" width="5" height="5"/></clipPath>
        <g clip-path="url(#c)"><rect width="20" height="20"/><circle cx="3" cy="3" r="3"/></g>)~");
    // The boolean base comes first, then its two operands, then the two shapes of the group. Both
    // shapes name the boolean as their clip, not an operand and not each other, which is why
    // indexes 3 and 4 are checked against index 0.
    ASSERT_EQ(r.nodes.size(), 5u);
    const doc::Node& base = *r.nodes[0];
    EXPECT_EQ(base.kindName(), "boolean");
    EXPECT_EQ(base.string("operation"), "union");
    EXPECT_EQ(*r.nodes[1]->parentId(), base.id());
    EXPECT_EQ(*r.nodes[3]->clipTo(), base.id());
    EXPECT_EQ(*r.nodes[4]->clipTo(), base.id());
}

// White shows and black hides, so a black circle over a white rectangle is read as the rectangle
// minus the circle. The mask-type attribute has to travel along to the base, since alpha and
// luminance masks read the same shapes differently.
TEST(SvgReader, MaskIsASubtractBooleanWithItsType) {
    SvgReadResult r = read(R"~(<mask id="m" mask-type="alpha"><rect width="9" height="9" fill="white"/><circle cx="3" cy="3" r="2" fill="black"/></mask>
        <rect width="20" height="20" mask="url(#m)"/>)~");
    ASSERT_FALSE(r.nodes.empty());
    EXPECT_EQ(r.nodes[0]->string("operation"), "subtract");
    EXPECT_EQ(r.nodes[0]->string("maskType"), "alpha");
}

// clipTo gives a single id, so two nested clips cannot both be listed on the rectangle. The inner
// base is clipped by the outer one and the shape by the inner one, which leaves the overlap of the
// two. Both bases must precede the rectangle.
TEST(SvgReader, NestedClipsChain) {
    SvgReadResult r = read(R"~(<clipPath id="a"><rect width="50" height="50"/></clipPath>
        <clipPath id="b"><rect width="30" height="30"/></clipPath>
        <g clip-path="url(#a)"><rect width="99" height="99" clip-path="url(#b)"/></g>)~");
    ASSERT_EQ(r.nodes.size(), 3u);
    EXPECT_EQ(*r.nodes[1]->clipTo(), r.nodes[0]->id());
    EXPECT_EQ(*r.nodes[2]->clipTo(), r.nodes[1]->id());
}

// An opacity of 0.5 becomes the alpha byte 80, as 0.5 * 255 = 127.5 rounds up to 128. The opaque
// blue stop keeps six digits. Offsets may be written as 0 or as 100%, and both come out as
// percentages.
TEST(SvgReader, GradientStopOpacityFoldsIntoTheColour) {
    SvgReadResult r = read(R"~(<linearGradient id="g"><stop offset="0" stop-color="#ff0000" stop-opacity="0.5"/>
        <stop offset="100%" stop-color="blue"/></linearGradient><rect width="10" height="10" fill="url(#g)"/>)~");
    ASSERT_EQ(r.nodes.size(), 1u);
    std::string fill = r.nodes[0]->string("fill");
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. A gradient without coordinates runs left to right, which is 90deg in CSS terms.
    EXPECT_EQ(fill.rfind("linear-gradient(90deg", 0), 0u) << fill;
    EXPECT_NE(fill.find("#FF000080 0%"), std::string::npos) << fill;
    EXPECT_NE(fill.find("#0000FF 100%"), std::string::npos) << fill;
}

// The gradient v has no stops of its own and must take them from base through href, while its own
// x2 and y2 stay in force. From (0, 0) to (0, 1) points down, and CSS counts angles clockwise from
// up, hence 180deg.
TEST(SvgReader, GradientHrefChainAndVerticalAngle) {
    SvgReadResult r = read(R"~(<linearGradient id="base"><stop offset="0" stop-color="white"/><stop offset="1" stop-color="black"/></linearGradient>
        <linearGradient id="v" href="#base" x2="0" y2="1"/><rect width="10" height="10" fill="url(#v)"/>)~");
    // at() throws on an empty list, so a reader that makes no node fails the test instead of
    // reading past the end.
    std::string fill = r.nodes.at(0)->string("fill");
    EXPECT_EQ(fill.rfind("linear-gradient(180deg, #FFFFFF 0%, #000000 100%)", 0), 0u) << fill;
}

TEST(SvgReader, RadialGradientCentreAndRadius) {
    SvgReadResult r = read(R"~(<radialGradient id="g" cx="0.25" cy="0.5" r="0.25"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/></radialGradient>
        <rect width="10" height="10" fill="url(#g)"/>)~");
    std::string fill = r.nodes.at(0)->string("fill");
    EXPECT_EQ(fill.rfind("radial-gradient(ellipse 25% 25% at 25% 50%", 0), 0u) << fill;
}

TEST(SvgReader, TextWithAnchorAndFont) {
    SvgReadOptions o;
    // A fixed 10 units per byte replaces real font metrics, so the expected numbers do not depend
    // on the fonts installed.
    o.measure = [](const TextMeasureRequest& q) { return double(q.text.size()) * 10; };
    auto r = parseSvgStringToNodes(R"~(<svg><text x="100" y="50" font-size="20" font-family="'Inter', sans-serif"
        font-weight="bold" text-anchor="middle" font-style="italic">Hello</text></svg>)~", o);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->nodes.size(), 1u);
    const doc::Node& t = *r->nodes[0];
    EXPECT_EQ(t.string("text"), "Hello");
    // Hello measures 5 * 10 = 50, and a middle anchor at 100 puts the left edge at 100 - 25 = 75.
    // SVG gives the baseline, so the top is one font size higher, 50 - 20 = 30, and the height of
    // 25 is 1.25 times the font size.
    EXPECT_DOUBLE_EQ(t.x(), 75);
    EXPECT_DOUBLE_EQ(t.y(), 30);
    EXPECT_DOUBLE_EQ(t.width(), 50);
    EXPECT_DOUBLE_EQ(t.height(), 25);
    // The quotes around the family are dropped but the fallback list is kept, and the keyword bold
    // is stored as the string 700.
    EXPECT_EQ(t.string("fontFamily"), "Inter, sans-serif");
    EXPECT_EQ(t.string("fontWeight"), "700");
    EXPECT_EQ(t.string("align"), "center");
    EXPECT_TRUE(t.flag("italic"));
    EXPECT_EQ(t.string("fill"), "#000000");
}

// A tspan with its own position starts a new node, and the one holding just a space makes none.
// One takes red from the text element, while Two overrides it. With no font-size the default 16
// applies, so the top of Two is 40 - 16 = 24.
TEST(SvgReader, PositionedTspansBecomeNodes) {
    SvgReadResult r = read(R"~(<text x="0" y="20" fill="red"><tspan x="0" y="20">One</tspan><tspan x="0" y="40" fill="blue">Two</tspan><tspan x="0" y="60"> </tspan></text>)~");
    ASSERT_EQ(r.nodes.size(), 2u);
    EXPECT_EQ(r.nodes[0]->string("text"), "One");
    EXPECT_EQ(r.nodes[0]->string("fill"), "#ff0000");
    EXPECT_EQ(r.nodes[1]->string("text"), "Two");
    EXPECT_EQ(r.nodes[1]->string("fill"), "#0000ff");
    EXPECT_DOUBLE_EQ(r.nodes[1]->y(), 40 - 16);
}

// Tspans without a position stay in one run, and the spaces on both sides of the inner element
// must survive the join.
TEST(SvgReader, UnpositionedTspansJoin) {
    SvgReadResult r = read(R"~(<text y="20">Big <tspan font-weight="bold">bold</tspan> words</text>)~");
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_EQ(r.nodes[0]->string("text"), "Big bold words");
}

// After Z the current point returns to the start of the subpath, so m 100 100 lands on (100, 100)
// and h 5 ends at 105, the right edge checked last. Counting on from the arc's end at 50 would
// give 155. The end points number six and three; the arc may add more, so nine is a lower limit.
TEST(SvgReader, PathDataCommands) {
    SvgReadResult r = read(R"~(<path d="M0 0 C 0 10 10 10 10 0 S 20 -10 20 0 Q 25 10 30 0 T 40 0 A 5 5 0 0 1 50 0 Z m 100 100 h 5 v 5 z"/>)~");
    ASSERT_EQ(r.nodes.size(), 1u);
    const doc::Json& pts = *r.nodes[0]->get("points");
    int moves = 0, closes = 0;
    for (const auto& p : pts) {
        // An absent flag reads as false, so points that carry no moveTo or close key add nothing.
        moves += p.value("moveTo", false);
        closes += p.value("close", false);
    }
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(closes, 2);
    EXPECT_GE(pts.size(), 9u);
    EXPECT_NEAR(r.nodes[0]->x() + r.nodes[0]->width(), 105, 1e-6);
}

// With neither viewBox nor size the page takes the extent of the content: x runs from 10 to 40,
// giving 30. A drawing without shapes has no extent, and its bounds fall back to a width of 100
// instead of zero.
TEST(SvgReader, BoundsAndSizeWithoutViewBox) {
    SvgReadResult r = read(R"~(<rect x="10" y="10" width="10" height="10"/><rect x="30" y="5" width="10" height="10"/>)~");
    EXPECT_DOUBLE_EQ(r.bounds.x, 10);
    EXPECT_DOUBLE_EQ(r.bounds.y, 5);
    EXPECT_DOUBLE_EQ(r.bounds.width, 30);
    EXPECT_DOUBLE_EQ(r.width, 30);
    SvgReadResult empty = read("");
    EXPECT_DOUBLE_EQ(empty.bounds.width, 100);
}

// Four references lead outside: the import, the use, the image and the paint server. They must
// share one warning, and none may make a node. The rectangle survives because its fill names red
// as the fallback after the url.
TEST(SvgReader, ExternalReferencesWarnOnce) {
    SvgReadResult r = read(R"~(<style>@import url(https://example.com/a.css);</style>
        <use href="other.svg#x"/><image href="file:///etc/passwd" width="5" height="5"/>
        <rect width="5" height="5" fill="url(https://example.com/p.svg#g) red"/>)~");
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_EQ(r.nodes[0]->string("fill"), "#ff0000");
    int external = 0;
    for (const auto& w : r.warnings)
        external += w == kWarnExternalReference;
    EXPECT_EQ(external, 1);
}

// Validation refuses the whole file, not just the offending part, and the message separates an
// active attribute from an unsupported element. The plain file at the end shows that the option
// does not refuse everything.
TEST(SvgReader, ValidateTreeRejectsActiveContent) {
    SvgReadOptions o;
    o.validateTree = true;
    auto bad = parseSvgStringToNodes(R"~(<svg onload="x()"><rect width="5" height="5"/></svg>)~", o);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Active SVG attributes are not supported.");
    auto element = parseSvgStringToNodes(R"~(<svg><script/></svg>)~", o);
    EXPECT_EQ(element.error(), "Unsupported SVG element <script>.");
    auto fine = parseSvgStringToNodes(R"~(<svg><rect width="5" height="5"/></svg>)~", o);
    EXPECT_TRUE(fine.ok());
}

} // namespace
