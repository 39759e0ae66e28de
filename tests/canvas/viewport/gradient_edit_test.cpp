/*
 * Checks editing a gradient fill directly on the canvas. A target is read from a node, pairing the
 * gradient with the fill layer it came from and the node's placement; controls and hits are worked
 * out from it in page coordinates. A drag returns a new gradient computed from the target's own
 * one, and withGradient writes that into a copy of the page. Gradient geometry is in percent of
 * the node's box while pointers are in page units, so most expected numbers are conversions
 * between the two.
 */
#include "canvas/viewport/gradient_edit.h"

#include "viewport_test_support.h"

#include <cmath>

namespace zuv::canvas::viewport {
namespace {

using testing::page;
using testing::rect;
namespace paint = doc::paint;

constexpr const char* kLinear = "linear-gradient(90deg, #FF0000 0%, #0000FF 100%)";
constexpr const char* kThree = "linear-gradient(90deg, #FF0000 0%, #00FF00 50%, #0000FF 100%)";

void expectPoint(doc::Point p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

// Reads the target from a 200 x 100 box at the origin, so 1 % is 2 units across and 1 unit down.
// When no gradient is found the expectation fails and an empty target is returned, which lets the
// test run on without reading an empty optional.
GradientTarget targetOf(const std::string& fill, doc::Json extra = doc::Json::object()) {
    extra["fill"] = fill;
    doc::PageDocument d = page({rect("r", 0, 0, 200, 100, extra)});
    auto t = gradientTargetOf(*d.find("r"));
    EXPECT_TRUE(t) << fill;
    return t ? *t : GradientTarget{};
}

TEST(GradientEdit, TheTopmostVisibleGradientIsEdited) {
    doc::PageDocument d = page({
        rect("plain", 0, 0, 10, 10, {{"fill", kLinear}}),
        rect("solid", 0, 0, 10, 10, {{"fill", "#ff0000"}}),
        rect("hidden", 0, 0, 10, 10, {{"fill", kLinear}, {"fillHidden", true}}),
        rect("layers", 0, 0, 10, 10,
             {{"fills",
               {{{"fill", kLinear}},
                {{"fill", "radial-gradient(ellipse 50% 50% at 50% 50%, #FFFFFF 0%, #000000 100%)"}},
                {{"fill", kLinear}, {"visible", false}},
                {{"fill", "#00ff00"}}}}}),
        {{"id", "reg"}, {"kind", "region"}, {"x", 0}, {"y", 0}, {"width", 20}, {"height", 20}},
    });
    auto plain = gradientTargetOf(*d.find("plain"));
    ASSERT_TRUE(plain);
    // -1 means the gradient sits in the node's own fill, not in an entry of its fills list.
    EXPECT_EQ(plain->layer, -1);
    EXPECT_EQ(plain->gradient.type, paint::GradientType::Linear);
    EXPECT_FALSE(gradientTargetOf(*d.find("solid")));
    EXPECT_FALSE(gradientTargetOf(*d.find("hidden")));
    auto layers = gradientTargetOf(*d.find("layers"));
    ASSERT_TRUE(layers);
    // The last entry of fills is the topmost, so the search runs from index 3 down.
    EXPECT_EQ(layers->layer, 1); // the hidden one above it and the solid top are passed over
    EXPECT_EQ(layers->gradient.type, paint::GradientType::Radial);
    EXPECT_FALSE(gradientTargetOf(*d.find("reg")));
}

TEST(GradientEdit, ControlsStandWhereThePainterPutsTheGradient) {
    GradientTarget linear = targetOf(kThree);
    GradientControls c = gradientControls(linear);
    expectPoint(c.start, 0, 50);
    expectPoint(c.end, 200, 50);
    ASSERT_EQ(c.stops.size(), 3u);
    expectPoint(c.stops[1], 100, 50);
    // The node's rotation turns them about its centre.
    c = gradientControls(targetOf(kLinear, {{"rotation", 90}}));
    // Unrotated, the start is (0, 50), which is 100 left of the centre (100, 50). A quarter turn
    // clockwise puts it 100 above the centre, outside the unrotated box.
    expectPoint(c.start, 100, -50);
    expectPoint(c.end, 100, 150);
    // Radial: on the ellipse's rim to the right of the centre, its radius along x.
    c = gradientControls(
        targetOf("radial-gradient(ellipse 50% 50% at 25% 50%, #FFFFFF 0%, #000000 100%)"));
    // The centre is 25 % of 200 = 50, and the horizontal radius is 50 % of 200 = 100, which gives
    // 150 for the end.
    expectPoint(c.start, 50, 50);
    expectPoint(c.end, 150, 50);
    c = gradientControls(
        targetOf("radial-gradient(ellipse 10% 50% at 50% 50%, #FFFFFF 0%, #000000 100%)"));
    expectPoint(c.start, 100, 50);
    // The handle follows the horizontal radius, 10 % of 200 = 20, even though the vertical one is
    // larger.
    expectPoint(c.end, 120, 50);
    // Angular: towards the start angle at half the shorter side; stops around the circle.
    c = gradientControls(
        targetOf("conic-gradient(from 0deg at 50% 50%, #FFFFFF 0%, #000000 25%, #FFFFFF 100%)"));
    expectPoint(c.start, 100, 50);
    // Half the shorter side is 50, and 0deg points up. The stop at 25 % is a quarter turn
    // clockwise from there, to the right of the centre.
    expectPoint(c.end, 100, 0);
    expectPoint(c.stops[1], 150, 50);
}

TEST(GradientEdit, APressGrabsHandlesStopsOrTheLine) {
    GradientTarget t = targetOf(kThree);
    // The first and last stops lie exactly under the end handles, so a plain press takes the
    // handle and Alt is the way to reach the stop. Stops win over the line they sit on, and the
    // stop index is -1 whenever no stop was hit.
    struct Case {
        doc::Point at;
        bool alt;
        GestureKind kind;
        GradientPart part;
        int stop;
    } cases[] = {
        {{3, 52}, false, GestureKind::GradientEndpoint, GradientPart::Start, -1},
        {{3, 52}, true, GestureKind::GradientStop, GradientPart::Stop, 0}, // Alt: the stop on it
        {{196, 50}, false, GestureKind::GradientEndpoint, GradientPart::End, -1},
        {{104, 46}, false, GestureKind::GradientStop, GradientPart::Stop, 1},
        {{60, 53}, false, GestureKind::GradientLine, GradientPart::Line, -1},
        {{60, 56}, false, GestureKind::None, GradientPart::None, -1},
        {{NAN, 50}, false, GestureKind::None, GradientPart::None, -1},
    };
    for (const Case& c : cases) {
        GradientHit h = hitGradient(t, c.at, 1, c.alt);
        EXPECT_EQ(h.kind, c.kind) << c.at.x << "," << c.at.y;
        EXPECT_EQ(h.part, c.part) << c.at.x << "," << c.at.y;
        EXPECT_EQ(h.stop, c.stop) << c.at.x << "," << c.at.y;
    }
    // At 200 % the same page distance is twice as many pixels.
    EXPECT_EQ(hitGradient(t, {60, 53}, 2, false).kind, GestureKind::None);
}

TEST(GradientEdit, DraggingAnEndMakesTheLineExplicit) {
    GradientTarget t = targetOf(kLinear);
    paint::GradientFill g = dragGradientEndpoint(t, GradientPart::End, {150, 100}, false);
    ASSERT_TRUE(g.geometry.line);
    // The pointer (150, 100) is 75 % across and 100 % down; the start keeps the 0 %, 50 % it had
    // implicitly.
    EXPECT_EQ(*g.geometry.line, (paint::GradientLine{0, 50, 75, 100}));
    EXPECT_NE(paint::formatGradientFill(g).find("zuv-gradient-line: 0% 50% 75% 100%"),
              std::string::npos);
    // Shift turns the line to 15-degree steps about the fixed end, keeping its length.
    g = dragGradientEndpoint(t, GradientPart::End, {190, 60}, true);
    ASSERT_TRUE(g.geometry.line);
    // The pointer is about 3 degrees below the horizontal, so the line snaps flat to y 50 %. Its
    // length stays hypot(190, 10), about 190.3 units or 95.1 % of the width.
    EXPECT_NEAR(g.geometry.line->endY, 50, 0.01);
    EXPECT_NEAR(g.geometry.line->endX, std::hypot(190, 10) / 2, 0.01);
    // Dragging the start moves only the start.
    g = dragGradientEndpoint(t, GradientPart::Start, {20, 0}, false);
    // Drags are computed from t, which still has no explicit line, so the end is back at 100 %, 50
    // % and not where the earlier drags left it.
    EXPECT_EQ(*g.geometry.line, (paint::GradientLine{10, 0, 100, 50}));
    // Non-finite pointers change nothing.
    EXPECT_EQ(dragGradientEndpoint(t, GradientPart::End, {NAN, 0}, false), t.gradient);
}

TEST(GradientEdit, RadialAndAngularEnds) {
    GradientTarget radial =
        targetOf("radial-gradient(ellipse 50% 25% at 50% 50%, #FFFFFF 0%, #000000 100%)");
    // Radius max(200 x 100 %, 100 x 50 %) / 2 = 100; twice as far doubles both sizes.
    paint::GradientFill g = dragGradientEndpoint(radial, GradientPart::End, {300, 50}, false);
    // Sizes are stored as full widths and heights, twice the radii in the text: 50 % and 25 % are
    // held as 100 and 50, which double to 200 and 100.
    EXPECT_DOUBLE_EQ(g.geometry.width, 200);
    EXPECT_DOUBLE_EQ(g.geometry.height, 100);
    g = dragGradientEndpoint(radial, GradientPart::Start, {50, 25}, false);
    // Dragging the start of a radial gradient moves its centre: 50 of 200 and 25 of 100 are both
    // 25 %.
    EXPECT_DOUBLE_EQ(g.geometry.centerX, 25);
    EXPECT_DOUBLE_EQ(g.geometry.centerY, 25);
    GradientTarget angular =
        targetOf("conic-gradient(from 0deg at 50% 50%, #FFFFFF 0%, #000000 100%)");
    EXPECT_EQ(dragGradientEndpoint(angular, GradientPart::End, {200, 50}, false).angle, "90deg");
    // From the centre (100, 50) the pointer is 100 right and 30 down, about 106.7 degrees
    // clockwise from up; the nearest 15-degree step is 105.
    EXPECT_EQ(dragGradientEndpoint(angular, GradientPart::End, {200, 80}, true).angle, "105deg");
}

TEST(GradientEdit, TheLineMovesTheWholeGradient) {
    GradientTarget t = targetOf(kLinear);
    paint::GradientFill g = dragGradientLine(t, {20, 10});
    // The drag is a distance, not a pointer position: 20 of 200 and 10 of 100 each add 10 % to the
    // centre at 50 %.
    EXPECT_DOUBLE_EQ(g.geometry.centerX, 60);
    EXPECT_DOUBLE_EQ(g.geometry.centerY, 60);
    // A rotated node moves its gradient in its own frame.
    GradientTarget turned = targetOf(kLinear, {{"rotation", 90}});
    g = dragGradientLine(turned, {0, 20});
    // With the node turned by 90 degrees, 20 units down the page are 20 units along its own x
    // axis, so only centerX changes.
    EXPECT_NEAR(g.geometry.centerX, 60, 1e-9);
    EXPECT_NEAR(g.geometry.centerY, 50, 1e-9);
    paint::GradientFill explicitLine = dragGradientEndpoint(t, GradientPart::End, {100, 50}, false);
    // The drag must start from a gradient that already has an explicit line. Both of its ends then
    // shift by 20 of 200 = 10 %, from 0 and 50 to 10 and 60.
    GradientTarget withLine = t;
    withLine.gradient = explicitLine;
    g = dragGradientLine(withLine, {20, 0});
    EXPECT_EQ(*g.geometry.line, (paint::GradientLine{10, 50, 60, 50}));
}

TEST(GradientEdit, AStopFollowsThePointerAndIsFollowedThroughTheSort) {
    GradientTarget t = targetOf(kThree);
    // movedTo is the dragged stop's index after sorting, which the caller needs to keep hold of
    // the same stop. First row: 160 of 200 is 80 %, which passes the stop at 50 and lands at index
    // 1. Third row: the last stop is clamped to 0, ties with the first and stays behind it. Last
    // row: 16.6665 is rounded to 16.67.
    struct Case {
        int index;
        double x;
        std::vector<double> positions;
        int movedTo;
    } cases[] = {
        {0, 160, {50, 80, 100}, 1},
        {0, 250, {50, 100, 100}, 1}, // clamped; equal positions keep their order
        {2, -30, {0, 0, 50}, 1},
        {1, 33.333, {0, 16.67, 100}, 1},
    };
    for (const Case& c : cases) {
        int movedTo = -1;
        // The pointer's y of 70 is off the line at 50 and has no effect; only the position along
        // the line counts.
        paint::GradientFill g = dragGradientStop(t, c.index, {c.x, 70}, &movedTo);
        std::vector<double> got;
        for (const paint::GradientStop& s : g.stops)
            got.push_back(s.position);
        EXPECT_EQ(got, c.positions) << c.index << " to " << c.x;
        EXPECT_EQ(movedTo, c.movedTo) << c.index << " to " << c.x;
    }
    // Out of range: the gradient as it was.
    EXPECT_EQ(dragGradientStop(t, 7, {10, 10}), t.gradient);
}

TEST(GradientEdit, WritingBackTouchesOnlyTheEditedFill) {
    doc::PageDocument d = page({
        rect("r", 0, 0, 200, 100, {{"fill", kLinear}}),
        rect("L", 0, 0, 200, 100, {{"fill", kLinear}, {"locked", true}}),
        rect("layers", 0, 0, 200, 100, {{"fills", {{{"fill", kLinear}}, {{"fill", "#00ff00"}}}}}),
    });
    PageTree tree(d);
    auto r = gradientTargetOf(*d.find("r"));
    ASSERT_TRUE(r);
    paint::GradientFill moved = dragGradientLine(*r, {20, 0});
    doc::PageDocument out = withGradient(tree, *r, moved);
    EXPECT_EQ(out.find("r")->string("fill"), paint::formatGradientFill(moved));
    // Node L has the same fill text, so this shows that the write goes by the target's node and
    // not by matching fills.
    EXPECT_EQ(out.nodes[1], d.nodes[1]);
    // The same gradient, or a locked node: nothing changes.
    EXPECT_TRUE(withGradient(tree, *r, r->gradient).nodes == d.nodes);
    auto locked = gradientTargetOf(*d.find("L"));
    // A locked node still yields a target; the refusal happens when writing.
    EXPECT_TRUE(withGradient(tree, *locked, moved).nodes == d.nodes);
    auto layers = gradientTargetOf(*d.find("layers"));
    ASSERT_TRUE(layers);
    EXPECT_EQ(layers->layer, 0);
    out = withGradient(tree, *layers, moved);
    const doc::Json& fills = *out.find("layers")->get("fills");
    // The layer index in the target picks the entry to replace, and the solid fill above it keeps
    // its value.
    EXPECT_EQ(fills[0]["fill"], paint::formatGradientFill(moved));
    EXPECT_EQ(fills[1]["fill"], "#00ff00");
}

} // namespace
} // namespace zuv::canvas::viewport
