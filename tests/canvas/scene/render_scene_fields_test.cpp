/*
 * Checks how document nodes turn into render elements and how SVG path text is read and written.
 * In the node tests a JSON node goes through pageOf and buildRenderScene and the element is found
 * again by its id, so the assertions see the result of a whole scene build. One test runs a table
 * of nodes, each with its own check; another feeds wrong types and extreme numbers; a third puts
 * two nodes on one page because it tests a reference between them. The path test needs no scene:
 * it round-trips one path and compares bounding boxes for a table of strings.
 */
#include "element_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zuv;
using namespace zuv::canvas;
using canvas::testing::elementById;
using canvas::testing::pageOf;

namespace {

// Starts from a 40 by 20 node at (10, 10) and lets `extra` add or overwrite keys, so a case spells
// out just what it tests. The id has to stay "n", because elementOf looks the element up by it.
doc::Json nodeWith(const char* kind, doc::Json extra) {
    doc::Json n = {{"id", "n"}, {"kind", kind}, {"x", 10},
                   {"y", 10},   {"width", 40},  {"height", 20}};
    for (auto& [k, v] : extra.items())
        n[k] = v;
    return n;
}

// Returns a copy, since the pointer from elementById leads into a scene that dies with this call.
// If the element is missing, the failure is recorded and a default element comes back, so the
// caller's checks still run without a null dereference.
RenderElement elementOf(const doc::Json& node) {
    // The page must be a named object, because the scene build is given its address.
    auto page = pageOf(doc::Json::array({node}), 100, 100);
    RenderScene scene = buildRenderScene({{&page, "p", "", {}}});
    const RenderElement* e = elementById(scene, "n");
    EXPECT_NE(e, nullptr);
    return e ? *e : RenderElement{};
}

} // namespace

TEST(RenderSceneFields, ReadFromTheNodes) {
    struct Case {
        const char* name;
        doc::Json node;
        // The checks return void because ASSERT macros need that. A failed ASSERT leaves just the
        // lambda, so the remaining cases still run.
        std::function<void(const RenderElement&)> check;
    };
    const Case cases[] = {
        {"texture as a noise layer",
         nodeWith("rect", {{"fill", "#ff0000"},
                           {"effects",
                            {{"texture",
                              {{"enabled", true},
                               {"color", "#000000"},
                               {"secondaryColor", "#ffffff"},
                               {"opacity", 0.5},
                               {"density", 0.4},
                               {"size", 6}}}}}}),
         [](const RenderElement& e) {
             // The count is asserted first, since indexing an empty vector is undefined.
             ASSERT_EQ(e.noise.size(), 1u);
             // The node names neither a mode nor a blend mode. The scene build supplies "dual" and
             // "overlay" and tags the layer with the key of the effect it came from.
             EXPECT_EQ(e.noise[0].mode, "dual");
             EXPECT_DOUBLE_EQ(e.noise[0].size, 6);
             EXPECT_DOUBLE_EQ(e.noise[0].density, 0.4);
             EXPECT_EQ(e.noise[0].effectKey, "texture");
             EXPECT_EQ(e.noise[0].blendMode, "overlay");
         }},
        {"effect order", nodeWith("rect", {{"effectOrder", {"texture", "layer-blur", 3}}}),
         [](const RenderElement& e) {
             // The number 3 is dropped from the list instead of being turned into text, and the
             // two names keep their order.
             EXPECT_EQ(e.effectOrder, (std::vector<std::string>{"texture", "layer-blur"}));
         }},
        {"depth clamped",
         nodeWith("rect", {{"depth", {{"enabled", true}, {"distance", 90}, {"angle", 10}}}}),
         [](const RenderElement& e) {
             EXPECT_TRUE(e.depth.enabled);
             // The distance of 90 is cut to the upper limit of 24, while the angle of 10 passes
             // unchanged. The node gives no colour, so the one checked below is the default.
             EXPECT_DOUBLE_EQ(e.depth.distance, 24);
             EXPECT_DOUBLE_EQ(e.depth.angle, 10);
             EXPECT_EQ(e.depth.color, "#00000040");
         }},
        {"negative depth distance",
         nodeWith("rect", {{"depth", {{"enabled", true}, {"distance", -5}}}}),
         [](const RenderElement& e) { EXPECT_DOUBLE_EQ(e.depth.distance, 0); }},
        {"alpha mask", nodeWith("image", {{"imageId", "img"}, {"maskId", "m1"}}),
         [](const RenderElement& e) {
             // A plain maskId gives the type "alpha". A clipTo reference gives "clip" instead, as
             // ClipToNamesTheBaseAsAClipMask checks.
             EXPECT_EQ(e.maskId, "m1");
             EXPECT_EQ(e.maskType, "alpha");
             EXPECT_EQ(e.imageUrl, "img");
         }},
        {"path data and rule",
         nodeWith(
             "path",
             {{"points", {{0, 0}, {40, 0}, {40, 20}}}, {"closed", true}, {"fillRule", "evenodd"}}),
         [](const RenderElement& e) {
             EXPECT_EQ(e.shape, "path");
             // The three points become one move and two lines. Closing the path adds an explicit
             // line back to (0, 0) before the Z.
             EXPECT_EQ(e.pathData, "M0 0 L40 0 L40 20 L0 0 Z");
             EXPECT_TRUE(e.pathClosed);
             EXPECT_EQ(e.fillRule, "evenodd");
         }},
        {"open path", nodeWith("path", {{"points", {{0, 0}, {40, 20}}}}),
         [](const RenderElement& e) { EXPECT_FALSE(e.pathClosed); }},
        {"polygon sides", nodeWith("rect", {{"shape", "polygon"}, {"sides", 5}}),
         [](const RenderElement& e) { EXPECT_EQ(e.polygonSides, 5); }},
        {"polygon sides at least 3", nodeWith("rect", {{"shape", "polygon"}, {"polygonSides", 1}}),
         [](const RenderElement& e) { EXPECT_EQ(e.polygonSides, 3); }},
        {"boolean sources",
         nodeWith(
             "boolean",
             {{"operation", "subtract"},
              {"sources",
               {{{"id", "a"}, {"type", "rect"}, {"x", 0}, {"y", 0}, {"w", 40}, {"h", 20}},
                {{"id", "b"}, {"type", "ellipse"}, {"x", 10}, {"y", 0}, {"w", 20}, {"h", 20}}}}}),
         [](const RenderElement& e) {
             EXPECT_EQ(e.booleanOperation, "subtract");
             // The array check comes before the count, because size() on a JSON object would count
             // its keys.
             ASSERT_TRUE(e.booleanSources.is_array());
             EXPECT_EQ(e.booleanSources.size(), 2u);
         }},
        {"ellipse arc clamped",
         nodeWith("ellipse", {{"innerRadius", 150}, {"startAngle", 30}, {"sweepAngle", -900}}),
         [](const RenderElement& e) {
             // An inner radius of 150 stops at 99 and a sweep of -900 stops at -360, so the sweep
             // keeps its sign. The start angle of 30 passes unchanged.
             EXPECT_DOUBLE_EQ(e.ellipseInnerRadius, 99);
             EXPECT_DOUBLE_EQ(e.ellipseStartAngle, 30);
             EXPECT_DOUBLE_EQ(e.ellipseSweep, -360);
         }},
        {"image fill fit and anchor",
         nodeWith("rect",
                  {{"fills",
                    {{{"fill", "url(img-1)"}, {"imageId", "img-1"}, {"imageScaleMode", "fill"}}}},
                   {"imagePosition", "top-right"}}),
         [](const RenderElement& e) {
             ASSERT_EQ(e.fills.size(), 1u);
             EXPECT_EQ(e.fills[0].imageUrl, "img-1");
             // The document's scale mode "fill" is called "cover" in the element. The position is
             // taken from the node itself, as the fill entry has none.
             EXPECT_EQ(e.fills[0].imageFit, "cover");
             EXPECT_EQ(e.fills[0].imagePosition, "top-right");
         }},
        {"per-side stroke widths",
         nodeWith("rect", {{"stroke", "#000000"},
                           {"strokeWidth", 3},
                           {"strokeSides", {{"top", true}, {"left", false}, {"bottom", 7}}}}),
         [](const RenderElement& e) {
             ASSERT_EQ(e.strokes.size(), 1u);
             ASSERT_TRUE(e.strokes[0].sideWidths.has_value());
             // With a strokeWidth of 3, `top` set to true and the unnamed right side both take 3.
             // `left` set to false becomes 0, and the number given for `bottom` is used as its own
             // width.
             EXPECT_DOUBLE_EQ(e.strokes[0].sideWidths->top, 3);
             EXPECT_DOUBLE_EQ(e.strokes[0].sideWidths->right, 3);
             EXPECT_DOUBLE_EQ(e.strokes[0].sideWidths->bottom, 7);
             EXPECT_DOUBLE_EQ(e.strokes[0].sideWidths->left, 0);
         }},
        {"strokes list",
         nodeWith("rect",
                  {{"strokes",
                    {{{"stroke", "#00ff00"}, {"strokeWidth", 2}, {"strokeAlign", "outside"}},
                     {{"stroke", "#0000ff"}, {"strokeWidth", 1}, {"visible", false}}}}}),
         [](const RenderElement& e) {
             // The second stroke has `visible` set to false and is left out, so just the green one
             // remains.
             ASSERT_EQ(e.strokes.size(), 1u);
             EXPECT_EQ(e.strokes[0].color, "#00ff00");
             EXPECT_EQ(e.strokes[0].align, "outside");
         }},
        {"text fields",
         nodeWith("text", {{"text", "Hi"},
                           {"fontSize", 20},
                           {"italic", true},
                           {"underline", true},
                           {"letterSpacing", 2},
                           {"align", "center"},
                           {"lineHeight", 1.5},
                           {"stroke", "#ff0000"},
                           {"strokeWidth", 3}}),
         [](const RenderElement& e) {
             EXPECT_EQ(e.text, "Hi");
             EXPECT_TRUE(e.italic);
             EXPECT_TRUE(e.underline);
             EXPECT_DOUBLE_EQ(e.letterSpacing, 2);
             EXPECT_EQ(e.textAlign, "center");
             // The node's line height is a multiple of the font size, and the element holds the
             // product: 1.5 * 20 = 30.
             EXPECT_DOUBLE_EQ(e.lineHeight, 30);
             // Auto width holds here although nodeWith gives the node a width of 40.
             EXPECT_TRUE(e.textAutoWidth);
             ASSERT_EQ(e.strokes.size(), 1u);
             EXPECT_DOUBLE_EQ(e.strokes[0].width, 3);
         }},
        {"inset shadow",
         nodeWith("rect",
                  {{"effects",
                    {{"innerShadow",
                      {{"enabled", true}, {"offsetX", 2}, {"blur", 4}, {"color", "#000000"}}}}}}),
         [](const RenderElement& e) {
             ASSERT_EQ(e.shadows.size(), 1u);
             EXPECT_TRUE(e.shadows[0].inset);
             EXPECT_DOUBLE_EQ(e.shadows[0].offsetX, 2);
             EXPECT_EQ(visualOverflow(e), 0) << "inset shadows reach nowhere outside";
         }},
        {"blend names", nodeWith("rect", {{"blendMode", "linear-dodge"}}),
         [](const RenderElement& e) { EXPECT_EQ(e.blendMode, "plus-lighter"); }},
        {"normal blend is pass-through", nodeWith("rect", {{"blendMode", "normal"}}),
         [](const RenderElement& e) { EXPECT_EQ(e.blendMode, "pass-through"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own page and scene, so no case can influence the next.
        c.check(elementOf(c.node));
    }
}

// Two rules are tested on bad input: a value of the wrong JSON type gives the default, and a
// number outside the range goes to the nearest limit.
TEST(RenderSceneFields, HostileValuesAreClampedOrDefaulted) {
    const RenderElement ellipse = elementOf(nodeWith(
        "ellipse", {{"innerRadius", "wide"}, {"startAngle", 1e308}, {"sweepAngle", -1e308}}));
    EXPECT_DOUBLE_EQ(ellipse.ellipseInnerRadius, 0);
    EXPECT_DOUBLE_EQ(ellipse.ellipseSweep, -360);
    const RenderElement polygon =
        elementOf(nodeWith("rect", {{"shape", "polygon"}, {"sides", -1e9}}));
    EXPECT_EQ(polygon.polygonSides, 3);
    const RenderElement r = elementOf(nodeWith(
        "rect",
        {{"depth", {{"enabled", true}, {"distance", "far"}, {"angle", 1e308}}},
         {"stroke", "#000000"},
         {"strokeWidth", 2},
         {"strokeSides", "yes"},
         {"effectOrder", 5},
         {"effects",
          {{"texture", {{"enabled", true}, {"size", 1e6}, {"density", -3}, {"opacity", 9}}}}}}));
    // The text "far" gives the default of 8. That differs from a negative number, which is clamped
    // to 0 in the table above.
    EXPECT_DOUBLE_EQ(r.depth.distance, 8);
    EXPECT_TRUE(r.effectOrder.empty());
    ASSERT_EQ(r.strokes.size(), 1u);
    // A strokeSides value that is not an object leaves the side widths unset, and the stroke
    // itself is kept.
    EXPECT_FALSE(r.strokes[0].sideWidths.has_value());
    ASSERT_EQ(r.noise.size(), 1u);
    // The size of 1e6 falls to 12, the density of -3 rises to 0 and the opacity of 9 falls to 1.
    EXPECT_DOUBLE_EQ(r.noise[0].size, 12);
    EXPECT_DOUBLE_EQ(r.noise[0].density, 0);
    EXPECT_DOUBLE_EQ(r.noise[0].opacity, 1);
}

TEST(RenderSceneFields, ClipToNamesTheBaseAsAClipMask) {
    auto page = pageOf({{{"id", "base"},
                         {"kind", "ellipse"},
                         {"x", 0},
                         {"y", 0},
                         {"width", 20},
                         {"height", 20},
                         {"maskBase", true}},
                        {{"id", "n"},
                         {"kind", "rect"},
                         {"x", 0},
                         {"y", 0},
                         {"width", 20},
                         {"height", 20},
                         {"clipTo", "base"}}},
                       40, 40);
    RenderScene scene = buildRenderScene({{&page, "p", "", {}}});
    // Both pointers lead into scene.elements, so the scene must stay alive and unchanged while
    // they are used.
    const RenderElement* base = elementById(scene, "base");
    const RenderElement* n = elementById(scene, "n");
    ASSERT_TRUE(base && n);
    EXPECT_TRUE(base->isMask);
    EXPECT_EQ(n->maskId, "base");
    EXPECT_EQ(n->maskType, "clip");
}

TEST(SvgPathText, ReadsBackWhatItWritesAndSurvivesBadText) {
    QPainterPath p;
    p.moveTo(0.5, 1);
    p.lineTo(10, 1);
    p.cubicTo(12, 2, 14, 6, 10, 10);
    p.closeSubpath();
    const std::string text = svgPathText(p);
    // Text is compared with text: what was written must come out the same after being parsed and
    // written again.
    EXPECT_EQ(svgPathText(parseSvgPath(text)), text);

    struct Case {
        const char* text;
        QRectF bounds;
    };
    // The expected boxes follow from the points reached. "m1 1 h9 v9 h-9 z" goes from (1, 1) to
    // (10, 1), (10, 10) and (1, 10), a box of 9 by 9 at (1, 1). "L 5 5" has no move before it and
    // starts at the origin. The arc case keeps the line to (10, 10) and drops everything from the
    // A on. Numbers that are not finite, such as nan or 1e400, give an empty box.
    const Case cases[] = {
        {"M0 0 L10 0 L10 10 Z", QRectF(0, 0, 10, 10)},
        {"m1 1 h9 v9 h-9 z", QRectF(1, 1, 9, 9)},
        {"M0 0 10 0 10 5", QRectF(0, 0, 10, 5)}, // implicit lines after a move
        {"M0 0 Q 10 0 10 10 T 20 20", QRectF(0, 0, 20, 20)},
        {"M0 0 L10 10 A 5 5 0 0 1 90 90", QRectF(0, 0, 10, 10)}, // an arc ends the path
        {"M0 0 L10 x", QRectF()},                                // malformed: stops there
        {"", QRectF()},
        {"L 5 5", QRectF(0, 0, 5, 5)},
        {"M nan 3", QRectF()},
        {"M 1e400 0", QRectF()},
    };
    for (const Case& c : cases) {
        const QPainterPath path = parseSvgPath(c.text);
        EXPECT_EQ(path.boundingRect(), c.bounds) << c.text;
    }
}
