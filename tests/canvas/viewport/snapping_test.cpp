#include "canvas/viewport/snapping.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zuv::canvas::viewport {
namespace {

SnapTargets around(std::vector<doc::Rect> others, std::vector<GuideLine> guides = {}) {
    return {{0, 0, 2000, 2000}, std::move(others), std::move(guides)};
}

SnapOptions objectsOnly() {
    SnapOptions o;
    o.snapEqualSpacing = false;
    return o;
}

TEST(Snapping, TolerancesInDocumentUnits) {
    SnapOptions o;
    EXPECT_EQ(snapTolerance(o, 1), 5);
    EXPECT_EQ(snapTolerance(o, 4), 3); // never below 3 units
    EXPECT_EQ(snapTolerance(o, 0.5), 10);
    o.activeSnap = true;
    EXPECT_EQ(snapTolerance(o, 1), 9);
    EXPECT_EQ(snapTolerance(o, 4), 4); // t + 1
    EXPECT_EQ(snapTolerance(o, 0), 9); // a broken zoom reads as 1
}

TEST(Snapping, ANeighboursEdgeHoldsUntilThePointerLeavesByNinePixels) {
    const SnapTargets t = around({{500, 500, 100, 100}});
    SnapOptions o = objectsOnly();
    struct Case {
        double x;    // the moved box's left; the neighbour's right edge is at 600
        bool active; // the previous frame snapped
        bool snapped;
    };
    const Case cases[] = {
        {603, false, true},  // 3 pixels away: snaps
        {606, false, false}, // beyond 5
        {607, true, true},   // once snapped it holds up to 9
        {609, true, true},   {610, true, false},
    };
    for (const Case& c : cases) {
        o.activeSnap = c.active;
        SnapResult r = snapMove({c.x, 1000, 50, 50}, t, o, 1);
        EXPECT_EQ(r.snappedX, c.snapped) << c.x;
        if (c.snapped) {
            EXPECT_DOUBLE_EQ(c.x + r.dx, 600);
            ASSERT_FALSE(r.marks.empty());
            EXPECT_EQ(r.marks[0].type, "v");
            EXPECT_EQ(r.marks[0].pos, 600);
            EXPECT_FALSE(r.marks[0].across);
            // The guide reaches 8 units beyond both boxes.
            EXPECT_EQ(r.marks[0].a0, 492);
            EXPECT_EQ(r.marks[0].a1, 1058);
        }
    }
}

TEST(Snapping, TheNearestTargetWinsOnEachAxis) {
    const SnapTargets t = around({{100, 100, 100, 100}}, {{true, 304}, {false, 402}});
    SnapResult r = snapMove({302, 399, 40, 40}, t, objectsOnly(), 1);
    EXPECT_DOUBLE_EQ(r.dx, 2); // the guide at 304 (2 away) beats nothing else in range
    EXPECT_DOUBLE_EQ(r.dy, 3);
    ASSERT_EQ(r.marks.size(), 2u);
    EXPECT_TRUE(r.marks[0].across);
    EXPECT_EQ(r.marks[1].type, "h");
    // The page centre (1000) against a node centre further off.
    SnapResult c = snapMove({978, 1500, 40, 40}, t, objectsOnly(), 1);
    EXPECT_DOUBLE_EQ(c.dx, 2);
    // Guides are left out when guide snapping is off.
    SnapOptions o = objectsOnly();
    o.snapToGuides = false;
    EXPECT_FALSE(snapMove({302, 399, 40, 40}, t, o, 1).snappedX);
}

TEST(Snapping, EqualSpacingContinuesTheGapAndLabelsIt) {
    // Three 100-unit boxes with 20-unit gaps; a fourth dragged near the right end.
    const SnapTargets t = around({{0, 0, 100, 100}, {120, 0, 100, 100}, {240, 0, 100, 100}});
    SnapOptions o;
    o.snapToGuides = false;
    SnapResult r = snapMove({362, 0, 100, 100}, t, o, 1);
    ASSERT_TRUE(r.snappedX);
    EXPECT_DOUBLE_EQ(362 + r.dx, 360);
    std::vector<SnapMark> gaps;
    std::copy_if(r.marks.begin(), r.marks.end(), std::back_inserter(gaps),
                 [](const SnapMark& m) { return m.type == "gap_h"; });
    ASSERT_EQ(gaps.size(), 3u);
    for (const SnapMark& m : gaps) {
        EXPECT_EQ(m.label, "20px");
        EXPECT_EQ(m.gap, 20);
    }
    // Continuing the gap to the left of the first box.
    SnapResult l = snapMove({-118, 0, 100, 100}, t, o, 1);
    EXPECT_DOUBLE_EQ(-118 + l.dx, -120);
    // Off without equal spacing.
    EXPECT_NE(snapMove({362, 0, 100, 100}, t, objectsOnly(), 1).dx, -2);
}

TEST(Snapping, EqualSpacingWorksDownTheColumnToo) {
    const SnapTargets t = around({{0, 0, 100, 100}, {0, 130, 100, 100}});
    SnapOptions o;
    SnapResult r = snapMove({0, 262, 100, 100}, t, o, 1);
    ASSERT_TRUE(r.snappedY);
    EXPECT_DOUBLE_EQ(262 + r.dy, 260);
    std::vector<SnapMark> gaps;
    std::copy_if(r.marks.begin(), r.marks.end(), std::back_inserter(gaps),
                 [](const SnapMark& m) { return m.type == "gap_v"; });
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0].label, "30px");
}

TEST(Snapping, AWideGapOffersTheCentre) {
    const SnapTargets t = around({{0, 0, 100, 100}, {300, 0, 100, 100}});
    SnapOptions o;
    SnapResult r = snapMove({173, 0, 50, 100}, t, o, 1);
    EXPECT_DOUBLE_EQ(173 + r.dx, 175); // (200 - 50) / 2 on each side
    ASSERT_GE(r.marks.size(), 2u);
    EXPECT_EQ(r.marks[0].label, "75px");
}

TEST(Snapping, GridsAndPixels) {
    SnapOptions o;
    o.snapToObjects = false;
    o.snapToGrid = true;
    o.gridSize = 32;
    SnapResult r = snapMove({50, 70, 20, 20}, around({}), o, 1);
    // Nearest of left 50, centre 60, right 70 to a multiple of 32: the centre, 4 from 64.
    EXPECT_DOUBLE_EQ(r.dx, 4);
    EXPECT_DOUBLE_EQ(r.dy, -6); // bottom 90 -> 96 is 6 away, top 70 -> 64 too: top first
    EXPECT_TRUE(r.marks.empty());
    o.gridType = GridType::Isometric;
    SnapResult iso = snapMove({28.5, 1, 10, 10}, around({}), o, 1);
    ASSERT_TRUE(iso.snapped());
    EXPECT_NEAR(28.5 + iso.dx, 32 * std::sqrt(3.0) / 2, 1e-9);
    EXPECT_NEAR(1 + iso.dy, 0, 1e-9);
    EXPECT_EQ(iso.marks.at(0).type, "isometric");
    EXPECT_FALSE(snapMove({20, 30, 10, 10}, around({}), o, 1).snapped()); // too far
    SnapOptions px;
    px.snapToObjects = false;
    px.snapToPixel = true;
    SnapResult p = snapMove({10.4, 20.6, 5, 5}, around({}), px, 1);
    EXPECT_DOUBLE_EQ(10.4 + p.dx, 10);
    EXPECT_DOUBLE_EQ(20.6 + p.dy, 21);
}

TEST(Snapping, ResizingComparesOnlyTheMovingEdges) {
    const SnapTargets t = around({{300, 300, 100, 100}});
    MovingEdges right;
    right.right = true;
    // The left edge sits 2 from the neighbour's left but does not move.
    SnapResult r = snapResize({298, 100, 150, 50}, right, t, objectsOnly(), 1);
    EXPECT_FALSE(r.snappedX);
    SnapResult s = snapResize({100, 100, 297, 50}, right, t, objectsOnly(), 1);
    EXPECT_TRUE(s.snappedX);
    EXPECT_DOUBLE_EQ(s.dx, 3);
}

// A bottom edge dragged to a neighbour's top: the horizontal guide runs past both boxes,
// from the targets it was found among (which must outlive the snap).
TEST(Snapping, ResizingTheBottomEdgeMarksAGuideAcrossBothBoxes) {
    const SnapTargets t = around({{400, 300, 100, 100}});
    MovingEdges bottom;
    bottom.bottom = true;
    SnapResult r = snapResize({100, 100, 150, 198}, bottom, t, objectsOnly(), 1);
    ASSERT_TRUE(r.snappedY);
    EXPECT_DOUBLE_EQ(r.dy, 2);
    ASSERT_EQ(r.marks.size(), 1u);
    EXPECT_EQ(r.marks[0].type, "h");
    EXPECT_DOUBLE_EQ(r.marks[0].pos, 300);
    EXPECT_LT(r.marks[0].a0, 100);
    EXPECT_GT(r.marks[0].a1, 500);
}

TEST(Snapping, DisabledOrBrokenInputSnapsNothing) {
    SnapOptions off;
    off.enabled = false;
    EXPECT_FALSE(snapMove({603, 0, 10, 10}, around({{500, 0, 100, 100}}), off, 1).snapped());
    EXPECT_FALSE(
        snapMove({NAN, 0, 10, 10}, around({{500, 0, 100, 100}}), SnapOptions{}, 1).snapped());
}

TEST(Snapping, NeighbourhoodAndLabels) {
    doc::Rect n = snapNeighbourhood({0, 0, 10, 10}, 1);
    EXPECT_EQ(n.x, -1000);
    EXPECT_EQ(snapNeighbourhood({0, 0, 1000, 10}, 1).x, -3000);
    EXPECT_EQ(gapLabel(20), "20px");
    EXPECT_EQ(gapLabel(12.34), "12.3px");
    EXPECT_EQ(gapLabel(-0.01), "0px");
}

} // namespace
} // namespace zuv::canvas::viewport
