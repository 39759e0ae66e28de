/*
 * Checks boolean combinations of shapes by comparing the area of the resulting outline with a
 * value worked out by hand. Sources are plain JSON boxes, ellipses or point lists;
 * evaluateBooleanSources turns them into an outline plus a fill rule, and the area is only right
 * when it is read with that rule. The last test goes through whole documents instead: it combines
 * two nodes, flattens the result into a path and compares that with the one-step route.
 */
#include "document/edit/boolean_paths.h"
#include "document/edit/edit_errors.h"
#include "document/edit/structure_edits.h"

#include "edit_fixture.h"

#include <cmath>

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::edit;
using namespace zuv::doc::geom;
using namespace zuv::doc::testing;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The cubic quarter circle is 0.026 % larger in area than the true circle.
constexpr double kCubicCircle = 1.000259;

// x and y are the top left corner of the bounding box, so the centre is at x + d / 2.
Json ellipseSource(double x, double y, double d) {
    return {{"id", "s"}, {"type", "ellipse"}, {"x", x}, {"y", y}, {"w", d}, {"h", d}, {"rotation", 0}};
}

Json rectSource(double x, double y, double w, double h) {
    return {{"id", "s"}, {"type", "rect"}, {"x", x}, {"y", y}, {"w", w}, {"h", h}, {"rotation", 0}};
}

// Area shared by two circles of radius r whose centres are d apart, valid for d up to 2r. With r =
// 50 and d = 60 it is 5000 * acos(0.6) - 30 * 80, about 2236.5.
double lens(double r, double d) {
    return 2 * r * r * std::acos(d / (2 * r)) - 0.5 * d * std::sqrt(4 * r * r - d * d);
}

} // namespace

TEST(BooleanPaths, CirclesKeepTheirCurvesAndTheirArea) {
    const double r = 50, d = 60, circle = kPi * r * r * kCubicCircle, l = lens(r, d) * kCubicCircle;
    struct Case {
        const char* op;
        double expected;
    };
    // The two circle areas count the lens twice: union takes it off once, exclude twice because
    // the overlap is left empty.
    const Case cases[] = {{"union", 2 * circle - l},
                          {"intersect", l},
                          {"subtract", circle - l},
                          {"exclude", 2 * circle - 2 * l}};
    Json sources = Json::array({ellipseSource(0, 0, 100), ellipseSource(d, 0, 100)});
    for (const Case& c : cases) {
        auto out = evaluateBooleanSources(sources, c.op);
        ASSERT_TRUE(out.ok()) << c.op;
        EXPECT_EQ(out->engine, "2geom") << c.op;
        EXPECT_GT(curveCount(out->outline), 0u) << c.op;
        // The tolerance of 0.02 % is tighter than the 0.026 % excess of the cubic circle, so
        // results that followed the true circle would fail.
        EXPECT_NEAR(outlineArea(out->outline, out->evenOdd), c.expected, c.expected * 2e-4) << c.op;
    }
}

TEST(BooleanPaths, FallsBackToPolygonsWhereTheCurvedResultIsWrong) {
    // Shared edges: 2Geom gives a whole square for the intersection of two neighbours.
    auto touching = evaluateBooleanSources(
        Json::array({rectSource(0, 0, 100, 100), rectSource(100, 0, 100, 100)}), "intersect");
    ASSERT_TRUE(touching.ok());
    EXPECT_NEAR(outlineArea(touching->outline), 0, 1e-6);
    auto joined = evaluateBooleanSources(
        Json::array({rectSource(0, 0, 100, 100), rectSource(100, 0, 100, 100)}), "union");
    EXPECT_NEAR(outlineArea(joined->outline), 20000, 1e-3);
    // A ring keeps its curves; its hole is read even-odd.
    auto ring = evaluateBooleanSources(
        Json::array({ellipseSource(0, 0, 100), ellipseSource(25, 25, 50)}), "subtract");
    EXPECT_NEAR(outlineArea(ring->outline, ring->evenOdd), kPi * (2500 - 625) * kCubicCircle, 1);
    // A shape combined with its exact copy.
    auto same = evaluateBooleanSources(Json::array({ellipseSource(0, 0, 100), ellipseSource(0, 0, 100)}),
                                       "subtract");
    EXPECT_NEAR(outlineArea(same->outline), 0, 1e-9);
}

TEST(BooleanPaths, SelfIntersectingPathSourceFillsNonZero) {
    // A pentagram drawn as one closed five-point outline.
    Json points = Json::array();
    for (int i = 0; i < 5; ++i) {
        // Steps of 144 degrees visit every second corner, which makes the outline cross itself
        // around a central pentagon.
        double a = -kPi / 2 + i * 4 * kPi / 5;
        points.push_back(Json::array({100 + 80 * std::cos(a), 100 + 80 * std::sin(a)}));
    }
    Json star = {{"id", "p"}, {"type", "path"}, {"x", 0}, {"y", 0}, {"w", 200}, {"h", 200},
                 {"points", points}, {"baseWidth", 200}, {"baseHeight", 200}};
    // The second source lies far away and only adds its area of 1.
    auto out = evaluateBooleanSources(Json::array({star, rectSource(500, 500, 1, 1)}), "union");
    ASSERT_TRUE(out.ok());
    // Radius of the inner corners, about 30.6. The star is ten triangles of half * 80 * rIn *
    // sin(36°), about 7184 in total; an even-odd fill would leave out the pentagon, some 2220 of
    // it.
    double rIn = 80 * std::cos(2 * kPi / 5) / std::cos(kPi / 5);
    EXPECT_NEAR(outlineArea(out->outline, out->evenOdd), 5 * 80 * rIn * std::sin(kPi / 5) + 1, 0.5);
}

TEST(BooleanPaths, TransformedSourcesAndPenPointsRoundTrip) {
    Json rotated = rectSource(0, 0, 100, 20);
    rotated["rotation"] = 90; // about its centre (50, 10): x 40..60, y -40..60
    auto out = evaluateBooleanSources(Json::array({rotated, rectSource(40, 50, 20, 20)}), "union");
    ASSERT_TRUE(out.ok());
    // The 20 by 20 square spans y 50 to 70 and the turned bar ends at 60, so half of the square is
    // already covered and only 200 is added.
    EXPECT_NEAR(outlineArea(out->outline), 2000 + 200, 1e-3);
    // The outline as pen anchors, read back as a path source, covers the same region.
    Json again = {{"id", "p"}, {"type", "path"}, {"x", 0}, {"y", 0}, {"w", 1}, {"h", 1},
                  {"points", outlineToPenPoints(out->outline, 0, 0)}, {"baseWidth", 1}, {"baseHeight", 1}};
    // The base size equals w and h, so the points are taken at scale 1 and may reach far beyond
    // the 1 by 1 box.
    EXPECT_NEAR(outlineArea(sourceOutline(again)), 2200, 1e-3);
    EXPECT_EQ(evaluateBooleanSources(Json::array(), "union").error(), "boolean-sources-empty");
}

TEST(BooleanPaths, FlatteningABooleanKeepsItsIdAndPaintAndDropsItsMembers) {
    PageDocument doc = page({node("ellipse", "a", {{"fill", "#00ff00"}}, 0, 0, 100, 100),
                             node("ellipse", "b", {}, 60, 0, 100, 100), rect("z", {{"clipTo", "a"}})});
    auto combined = combineSelected(doc, sel({"a", "b"}), "union");
    ASSERT_TRUE(combined.ok());
    const std::string id = combined->selection.ids.front();
    auto flat = flattenBoolean(combined->doc, id);
    ASSERT_TRUE(flat.ok()) << flat.error();
    EXPECT_EQ(order(flat->doc), id + " z");
    const Node* path = flat->doc.find(id);
    EXPECT_EQ(path->kind(), NodeKind::Path);
    EXPECT_TRUE(path->flag("pen"));
    EXPECT_EQ(path->string("fill"), "#00ff00");
    // The circles span x 0 to 100 and 60 to 160, and the path takes their joint bounds.
    EXPECT_EQ(path->box(), (Rect{0, 0, 160, 100}));
    EXPECT_FALSE(path->has("sources"));
    EXPECT_EQ(flattenBoolean(doc, "a").error(), kCannotCombine);
    // At once from the selection: the same outline.
    auto at = destructiveBoolean(doc, sel({"a", "b"}), "union");
    ASSERT_TRUE(at.ok());
    EXPECT_EQ(at->doc.nodes.size(), 2u);
    EXPECT_EQ(*at->doc.nodes[0]->get("points"), *path->get("points"));
    PageDocument locked = combined->doc;
    for (NodePtr& n : locked.nodes)
        if (n->id() == "b") n = n->with({{"locked", true}});
    // Only a member is locked, not the boolean itself; flattening would delete that member, so it
    // is refused.
    EXPECT_EQ(flattenBoolean(locked, id).error(), kNodeLocked);
}
