/*
 * Works out what dragging does to nodes: move deltas, resized frames, handle hits, rotation
 * angles, corner radii and line ends. The first half runs on plain frames and points, with a frame
 * being an unrotated box plus an angle about its centre. The second half passes a PageTree to
 * functions that return a new document and leave the old one as it was. In both, a NaN in the
 * pointer or delta must leave the geometry unchanged.
 */
#include "canvas/viewport/transform.h"

#include "viewport_test_support.h"

#include <cmath>

namespace zuv::canvas::viewport {
namespace {

using testing::group;
using testing::page;
using testing::rect;

// The results come out of floating-point arithmetic, so they are compared within 1e-9 and not for
// equality.
void expectRect(const doc::Rect& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x, x, 1e-9);
    EXPECT_NEAR(r.y, y, 1e-9);
    EXPECT_NEAR(r.width, w, 1e-9);
    EXPECT_NEAR(r.height, h, 1e-9);
}

TEST(Transform, ShiftMovesAlongTheLargerAxis) {
    // Shift compares the sizes of the two parts without their signs and sets the smaller to 0: 30
    // beats 10 here, and 12 beats -5 below.
    EXPECT_EQ(moveDelta({0, 0}, {30, 10}, true), (doc::Point{30, 0}));
    EXPECT_EQ(moveDelta({0, 0}, {-5, 12}, true), (doc::Point{0, 12}));
    EXPECT_EQ(moveDelta({1, 1}, {31, 11}, false), (doc::Point{30, 10}));
    // One unreadable coordinate cancels the whole move, including the valid y of 1.
    EXPECT_EQ(moveDelta({0, 0}, {NAN, 1}, false), (doc::Point{0, 0}));
}

TEST(Transform, ResizeFromEveryHandle) {
    const Frame f{{100, 100, 200, 100}, 0};
    struct Case {
        Handle h;
        doc::Point delta;
        bool shift, alt;
        doc::Rect want;
    };
    // A handle moves only its own two edges: NW by (10, 20) shifts the origin and takes the same
    // amount off the size. In the last case right and bottom stay at 300 and 200, so a size of 4
    // puts the origin at (296, 196).
    const Case cases[] = {
        {Handle::SE, {10, 20}, false, false, {100, 100, 210, 120}},
        {Handle::NW, {10, 20}, false, false, {110, 120, 190, 80}},
        {Handle::NE, {10, 20}, false, false, {100, 120, 210, 80}},
        {Handle::SW, {10, 20}, false, false, {110, 100, 190, 120}},
        // Shift: x moved more relative to the ratio (20/2 = 10 > 0), height follows.
        {Handle::SE, {20, 0}, true, false, {100, 100, 220, 110}},
        // y drives: 30 > 5/2.
        {Handle::SE, {5, 30}, true, false, {100, 100, 260, 130}},
        // Alt: from the centre, the delta counts twice.
        {Handle::SE, {10, 10}, false, true, {90, 90, 220, 120}},
        // Never below 4 units; the opposite corner stays.
        {Handle::SE, {-500, -500}, false, false, {100, 100, 4, 4}},
        {Handle::NW, {500, 500}, false, false, {296, 196, 4, 4}},
    };
    for (const Case& c : cases) {
        // Cases start from the same frame f, since the delta is measured from the press and not
        // from the previous step.
        Frame r = resizeFrame(f, c.h, c.delta, c.shift, c.alt);
        expectRect(r.box, c.want.x, c.want.y, c.want.width, c.want.height);
    }
    EXPECT_EQ(resizeFrame(f, Handle::SE, {NAN, 0}, false, false).box, f.box);
}

TEST(Transform, RotatedResizeKeepsTheOppositeCorner) {
    const Frame f{{0, 0, 100, 50}, 90};
    // In page coordinates: the centre is (50, 25) and the corner offset (-50, -25) turns into (25,
    // -50), which gives (75, -25).
    doc::Point fixed = handlePoint(f, Handle::NW);
    // The node is turned a quarter: its own x axis points down the page.
    Frame r = resizeFrame(f, Handle::SE, {0, 30}, false, false);
    // The page delta (0, 30) reads as (30, 0) in the node's own axes, so only the width grows.
    EXPECT_NEAR(r.box.width, 130, 1e-9);
    EXPECT_NEAR(r.box.height, 50, 1e-9);
    // Holding this corner moves the centre down by 15 to (50, 40), so the unrotated box starts at
    // (-15, 15) although only the width was dragged. Keeping x and y instead would make the corner
    // drift.
    doc::Point after = handlePoint(r, Handle::NW);
    EXPECT_NEAR(after.x, fixed.x, 1e-9);
    EXPECT_NEAR(after.y, fixed.y, 1e-9);
}

TEST(Transform, HandlesOfSmallNodesGiveWayToMoving) {
    const Frame small{{0, 0, 10, 10}, 0};
    // A 10 x 10 node at 100 %: a press on its corner from inside moves it.
    EXPECT_EQ(hitSingleHandles(small, {9, 9}, 1, true).kind, GestureKind::None);
    // From outside the corner is still a handle.
    EXPECT_EQ(hitSingleHandles(small, {12, 12}, 1, true).kind, GestureKind::Resize);
    EXPECT_EQ(hitSingleHandles(small, {12, 12}, 1, true).handle, Handle::SE);
    // Zoomed in, the same node is large enough for its handles.
    EXPECT_EQ(hitSingleHandles(small, {9.5, 9.5}, 4, true).kind, GestureKind::Resize);
    // The grip stands above the middle of the top edge. The last argument switches rotation on,
    // and without it the same point hits nothing.
    const Frame big{{0, 0, 200, 100}, 0};
    EXPECT_EQ(hitSingleHandles(big, {100, -20}, 1, true).kind, GestureKind::Rotate); // grip
    EXPECT_EQ(hitSingleHandles(big, {100, -20}, 1, false).kind, GestureKind::None);
    // 20 beyond the corner on both axes still rotates, while 40 beyond is out of reach.
    EXPECT_EQ(hitSingleHandles(big, {220, 120}, 1, true).kind, GestureKind::Rotate); // corner zone
    EXPECT_EQ(hitSingleHandles(big, {240, 140}, 1, true).kind, GestureKind::None);   // too far
    EXPECT_EQ(hitSingleHandles(big, {100, 50}, 1, true).kind, GestureKind::None);
    // Several nodes: handles on the common box, the rotation zone above its middle.
    EXPECT_EQ(hitMultiHandles({0, 0, 200, 100}, {0, 0}, 1).handle, Handle::NW);
    // The rotation zone is centred on x = 100: 10 to the side is inside it, 50 to the side is not.
    EXPECT_EQ(hitMultiHandles({0, 0, 200, 100}, {110, -45}, 1).kind, GestureKind::Rotate);
    EXPECT_EQ(hitMultiHandles({0, 0, 200, 100}, {150, -45}, 1).kind, GestureKind::None);
}

TEST(Transform, RotationSnaps) {
    const doc::Point c{0, 0}, press{100, 0};
    // Gives the pointer on a circle of radius 100 round c, so with the press at angle 0 the
    // argument is the angle turned.
    auto at = [](double deg) {
        double r = deg * M_PI / 180;
        return doc::Point{100 * std::cos(r), 100 * std::sin(r)};
    };
    // 87 is 3 degrees from a right angle and is pulled to it; 85 is 5 away and stays free.
    EXPECT_NEAR(rotationAngle(0, c, press, at(87), false), 90, 1e-9);
    EXPECT_NEAR(rotationAngle(0, c, press, at(85), false), 85, 1e-9);
    EXPECT_NEAR(rotationAngle(0, c, press, at(2), false), 0, 1e-9);
    // Shift rounds to steps of 15: 37 is nearer to 30 than to 45, and 38 is nearer to 45.
    EXPECT_NEAR(rotationAngle(0, c, press, at(37), true), 30, 1e-9);
    EXPECT_NEAR(rotationAngle(0, c, press, at(38), true), 45, 1e-9);
    // 170 + 20 = 190, which is written as -170.
    EXPECT_NEAR(rotationAngle(170, c, press, at(20), false), -170, 1e-9);
    // Angles stay above -180 and at most 180, so a half turn has just one spelling.
    EXPECT_EQ(normaliseAngle(-180), 180);
    EXPECT_EQ(normaliseAngle(540), 180);
    EXPECT_EQ(normaliseAngle(-190), 170);
}

TEST(Transform, CornerRadiusFollowsTheDiagonal) {
    const Frame f{{0, 0, 100, 60}, 0};
    // The dot sits 18 inward even for a square corner and moves further in as the radius grows.
    EXPECT_EQ(cornerDotInset(f, 0), 18);
    EXPECT_EQ(cornerDotInset(f, 10), 24);
    EXPECT_EQ(cornerDotInset(f, 40), 30); // capped at half the shorter side
    // Inward along the nw diagonal by (10, 10): the projection is 10 * sqrt 2.
    EXPECT_EQ(draggedRadius(f, 0, 0, {10, 10}), std::round(10 * std::sqrt(2.0)));
    // Corners count clockwise from the top left, so 2 is the bottom right, where a drag by (10,
    // 10) points away from the node. The start radius of 5 less about 14 falls below 0.
    EXPECT_EQ(draggedRadius(f, 2, 5, {10, 10}), 0); // outward from se: clamped at 0
    // The projection is about 141, but the radius stops at half the height, 60 / 2.
    EXPECT_EQ(draggedRadius(f, 0, 0, {100, 100}), 30);
}

TEST(Transform, MovingAGroupMovesItsDescendantsAndSparesLockedOnes) {
    auto d = page(doc::Json::array(
        {group("g", 0, 0, 100, 100), rect("a", 0, 0, 10, 10, {{"parentId", "g"}}),
         rect("l", 20, 0, 10, 10, {{"parentId", "g"}, {"locked", true}}),
         rect("p", 50, 50, 10, 10, {{"lockPosition", true}}), rect("o", 200, 0, 10, 10)}));
    PageTree t(d);
    // Only g is named, yet a moves with it. l stays behind although its group moves, and p stays
    // although it is named.
    doc::PageDocument m = moveNodesBy(t, {"g", "p"}, 5, 7);
    EXPECT_EQ(m.find("g")->x(), 5);
    EXPECT_EQ(m.find("a")->y(), 7);
    EXPECT_EQ(m.find("l")->x(), 20);
    EXPECT_EQ(m.find("p")->x(), 50);
    EXPECT_EQ(m.nodes[4], d.nodes[4]); // untouched nodes are shared
    // A zero move and an unreadable one both return the node list as it was.
    EXPECT_EQ(moveNodesBy(t, {"o"}, 0, 0).nodes, d.nodes);
    EXPECT_EQ(moveNodesBy(t, {"o"}, NAN, 1).nodes, d.nodes);
}

TEST(Transform, APlannedMoveEqualsThePlainMove) {
    // Enough nodes for the parallel build, with a group, a locked child and a pinned node.
    doc::Json nodes = doc::Json::array(
        {group("g", 0, 0, 10, 10), rect("gl", 0, 0, 5, 5, {{"parentId", "g"}, {"locked", true}}),
         rect("gc", 5, 5, 5, 5, {{"parentId", "g"}}),
         rect("pin", 0, 0, 5, 5, {{"lockPosition", true}})});
    std::vector<std::string> ids = {"g", "pin"};
    for (int i = 0; i < 700; ++i) {
        nodes.push_back(rect("r" + std::to_string(i), i, i * 2, 3, 3));
        // Only the odd rectangles are chosen, so moved and unmoved nodes alternate and a slip by
        // one position would show.
        if (i % 2) ids.push_back("r" + std::to_string(i));
    }
    auto d = page(nodes);
    PageTree t(d);
    doc::PageDocument plain = moveNodesBy(t, ids, 3.5, -2);
    std::vector<size_t> plan = planMove(t, ids);
    // gl is locked and pin is pinned, so neither is planned. applyMove gets no tree, so
    // descendants and locks have to be settled here.
    EXPECT_EQ(plan.size(), 2u + 350u); // g, gc and the odd rectangles
    doc::PageDocument fast = applyMove(d, plan, 3.5, -2);
    ASSERT_EQ(fast.nodes.size(), plain.nodes.size());
    // Comparing index by index also checks that the fast build keeps the node order.
    for (size_t i = 0; i < fast.nodes.size(); ++i)
        EXPECT_EQ(fast.nodes[i]->json(), plain.nodes[i]->json()) << i;
    EXPECT_EQ(applyMove(d, plan, 0, 0).nodes, d.nodes);
    EXPECT_EQ(applyMove(d, plan, NAN, 0).nodes, d.nodes);
}

TEST(Transform, ResizingNodesByKind) {
    auto d = page(doc::Json::array({
        rect("r", 0, 0, 100, 50),
        {{"id", "t"},
         {"kind", "text"},
         {"x", 0},
         {"y", 100},
         {"width", 80},
         {"height", 20},
         {"text", "Hi"},
         {"fontSize", 16}},
        {{"id", "w"},
         {"kind", "text"},
         {"x", 0},
         {"y", 200},
         {"width", 80},
         {"height", 20},
         {"text", "Hi"},
         {"fontSize", 16},
         {"boxWidth", 80}},
        group("f", 300, 0, 200, 100, {{"frame", true}}),
        rect("c", 450, 10, 40, 40,
             {{"parentId", "f"}, {"constraints", {{"horizontal", "right"}, {"vertical", "top"}}}}),
    }));
    PageTree t(d);
    doc::PageDocument r = resizeNode(t, "r", {{0, 0, 120, 60}, 0});
    EXPECT_EQ(r.find("r")->width(), 120);
    doc::PageDocument auto_ = resizeNode(t, "t", {{0, 100, 160, 40}, 0});
    // t has no boxWidth, so its size comes from the font: the height goes from 20 to 40 and 16
    // doubles to 32.
    EXPECT_EQ(auto_.find("t")->number("fontSize", 0), 32); // follows the height
    doc::PageDocument fixed = resizeNode(t, "w", {{0, 200, 120, 40}, 0});
    // w has a boxWidth, so a resize sets the width for the text and leaves the font size alone,
    // even though the height doubles here too.
    EXPECT_EQ(fixed.find("w")->number("boxWidth", 0), 120);
    EXPECT_EQ(fixed.find("w")->number("fontSize", 0), 16);
    // A frame's right-constrained child keeps its distance to the right edge.
    doc::PageDocument frame = resizeNode(t, "f", {{300, 0, 300, 100}, 0});
    EXPECT_EQ(frame.find("f")->width(), 300);
    // The child ended at 490, 10 short of the frame's edge at 500. The edge is now at 600, so x =
    // 600 - 10 - 40.
    EXPECT_EQ(frame.find("c")->x(), 550);
}

TEST(Transform, SeveralNodesScaleInTheirCommonBox) {
    auto d = page(doc::Json::array({rect("a", 0, 0, 10, 10), rect("b", 90, 40, 10, 10)}));
    PageTree t(d);
    // The third argument is the common box before and the fourth the box after. Both axes scale by
    // 2, so b goes from (90, 40) to (180, 80) and its sides double.
    doc::PageDocument r = resizeNodes(t, {"a", "b"}, {0, 0, 100, 50}, {0, 0, 200, 100});
    EXPECT_EQ(r.find("b")->x(), 180);
    EXPECT_EQ(r.find("b")->y(), 80);
    EXPECT_EQ(r.find("b")->width(), 20);
    // Both the place and the node's own angle turn: a's centre (5, 5) goes to (95, 45), which puts
    // its box at (90, 40).
    doc::PageDocument turned = rotateNodes(t, {"a", "b"}, {50, 25}, 180);
    EXPECT_NEAR(turned.find("a")->x(), 90, 1e-9);
    EXPECT_NEAR(turned.find("a")->y(), 40, 1e-9);
    EXPECT_EQ(turned.find("a")->rotation(), 180);
}

TEST(Transform, CornerRadiiChangeOneCorner) {
    auto d = page(doc::Json::array({rect("r", 0, 0, 100, 60, {{"cornerRadius", 8}})}));
    PageTree t(d);
    // Without a corner index the shared radius is set, and 99 is cut to half the shorter side.
    EXPECT_EQ(setCornerRadius(t, "r", 99, std::nullopt).find("r")->number("cornerRadius", 0), 30);
    // Giving one corner its own value means storing all of them, so the others have to take over
    // the shared 8 or they would lose their rounding.
    doc::PageDocument one = setCornerRadius(t, "r", 12, 1);
    const doc::Json& radii = *one.find("r")->get("cornerRadii");
    EXPECT_EQ(radii["topRight"], 12);
    EXPECT_EQ(radii["topLeft"], 8);
}

TEST(Transform, LineEndpointsMoveAlone) {
    doc::Json line = {
        {"id", "l"},
        {"kind", "path"},
        {"line", true},
        {"x", 100},
        {"y", 300},
        {"width", 200},
        {"height", 100},
        {"baseWidth", 100},
        {"baseHeight", 50},
        {"points", doc::Json::array({doc::Json::array({0, 0}), doc::Json::array({100, 50})})},
        {"stroke", "#000000"},
        {"strokeWidth", 2}};
    auto d = page(doc::Json::array({line, rect("r", 0, 0, 10, 10)}));
    PageTree t(d);
    // The points are stored for a base size of 100 x 50 and shown at 200 x 100, so (100, 50)
    // counts twice and lands at (300, 400).
    auto ends = lineEndpoints(*d.find("l"));
    ASSERT_TRUE(ends);
    EXPECT_EQ((*ends)[0], (doc::Point{100, 300}));
    EXPECT_EQ((*ends)[1], (doc::Point{300, 400})); // scaled by width / baseWidth
    EXPECT_FALSE(lineEndpoints(*d.find("r")));
    doc::PageDocument moved = moveLineEndpoint(t, "l", 1, {150, 250});
    auto after = lineEndpoints(*moved.find("l"));
    ASSERT_TRUE(after);
    // The end that was not dragged must stay put although the node's box is laid out anew around
    // both ends.
    EXPECT_NEAR((*after)[0].x, 100, 1e-9);
    EXPECT_NEAR((*after)[0].y, 300, 1e-9);
    EXPECT_NEAR((*after)[1].x, 150, 1e-9);
    EXPECT_NEAR((*after)[1].y, 250, 1e-9);
    // The leftmost point is at 100 and the stroke is 2 wide, so the box starts 1 further left.
    EXPECT_EQ(moved.find("l")->x(), 99); // half the stroke around the points
    EXPECT_EQ(moveLineEndpoint(t, "l", 0, {NAN, 0}).nodes, d.nodes);
}

TEST(Transform, GestureKindsCarryTheirNames) {
    // EXPECT_STREQ compares the text; comparing the pointers would not show whether the names
    // match.
    EXPECT_STREQ(gestureKindName(GestureKind::CornerRadius), "cornerRadius");
    EXPECT_STREQ(gestureKindName(GestureKind::CropResize), "cropResize");
    EXPECT_STREQ(gestureKindName(GestureKind::Marquee), "marquee");
}

} // namespace
} // namespace zuv::canvas::viewport
