/*
 * Checks the edits of pen path anchor lists on small shapes whose results can be worked out by
 * hand. The edits change a PenAnchors list in place and report by a bool, an index, a count or an
 * error code, so the tests look at both the report and the list. Segments are named by their end
 * indices, and the close and moveTo flags decide which anchors connect. Where an edit must keep
 * the outline, points sampled before it are measured against the outline after it.
 */
#include "path_test_support.h"

#include "document/paths/anchor_edits.h"
#include "document/paths/curvature.h"
#include "document/paths/path_errors.h"

#include <cmath>
#include <numbers>

namespace zuv::doc::paths {
namespace {

using namespace test;

// An S curve with a straight tail: 0 -> 1 curved, 1 -> 2 straight.
PenAnchors sCurve() {
    // Handles are offsets from their anchor, so the inner control points lie at (40, -60) and (100
    // - 40, 0 + 60) = (60, 60). The {0, 0} handles are present but have no length; a corner has
    // none.
    return {smooth(0, 0, {0, 0}, {40, -60}), smooth(100, 0, {-40, 60}, {0, 0}), corner(160, 50)};
}

PenAnchors square(bool closed = true) {
    PenAnchors a{corner(0, 0), corner(100, 0), corner(100, 100), corner(0, 100)};
    a.back().close = closed;
    return a;
}

// One-sided: it tells how far pts stray from the outline, not the reverse. An empty pts gives 0,
// which proves nothing.
double maxDistance(const std::vector<Point>& pts, const PenAnchors& outline) {
    double worst = 0;
    for (Point p : pts)
        worst = std::max(worst, distanceToOutline(outline, p));
    return worst;
}

TEST(Segments, FollowCloseAndMoveTo) {
    PenAnchors a = square();
    PenAnchors second{corner(200, 0), corner(300, 0)};
    second.front().moveTo = true;
    a.insert(a.end(), second.begin(), second.end());
    std::vector<Segment> s = segmentsOf(a);
    // Four sides of the closed square plus one segment of the open pair; the moveTo on anchor 4
    // keeps 3 and 4 apart.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_TRUE(s[3].closing);
    EXPECT_EQ(s[3].from, 3);
    EXPECT_EQ(s[3].to, 0);
    EXPECT_EQ(s[4].from, 4);
    EXPECT_EQ(previousConnected(a, 0), 3);
    EXPECT_EQ(nextConnected(a, 3), 0);
    // Anchor 4 starts its subpath and anchor 5 ends it without a close, so -1 stands for no
    // neighbour on that side.
    EXPECT_EQ(previousConnected(a, 4), -1);
    EXPECT_EQ(nextConnected(a, 5), -1);
}

TEST(InsertAnchor, SplitKeepsTheCurve) {
    for (double t : {0.2, 0.5, 0.77}) {
        PenAnchors a = sCurve();
        std::vector<Point> before;
        Cubic c = cubicOf(a, {0, 1});
        for (int i = 0; i <= 40; ++i)
            before.push_back(c.at(i / 40.0));
        int k = insertAnchor(a, {0, 1}, t);
        ASSERT_EQ(k, 1);
        ASSERT_EQ(a.size(), 4u);
        Cubic left = cubicOf(a, {0, 1}), right = cubicOf(a, {1, 2});
        for (int i = 0; i <= 40; ++i) {
            double s = i / 40.0;
            // Maps the old parameter to the half that now holds it. With t = 0.2, s = 0.1 is read
            // at 0.5 of the left half and s = 0.6 at (0.6 - 0.2) / 0.8 = 0.5 of the right.
            Point got = s <= t ? left.at(s / t) : right.at((s - t) / (1 - t));
            expectNear(got, before[size_t(i)]);
        }
        // The straight tail is untouched.
        EXPECT_EQ(a[2].out, sCurve()[1].out);
        EXPECT_FALSE(a[3].in);
    }
}

TEST(InsertAnchor, OnAStraightSegmentAddsACornerAndOnTheClosingSegmentTakesTheClose) {
    PenAnchors a = square();
    // The closing segment runs from the last anchor to the first, so the new anchor goes to the
    // end of the list and must take over the close flag, or it would not be joined to anchor 0.
    int k = insertAnchor(a, {3, 0, true}, 0.5);
    ASSERT_EQ(k, 4);
    ASSERT_EQ(a.size(), 5u);
    expectNear(a[4].p, {0, 50});
    EXPECT_FALSE(a[4].in || a[4].out);
    EXPECT_TRUE(a[4].close);
    EXPECT_FALSE(a[3].close);
    EXPECT_EQ(insertAnchor(a, {0, 1}, 0), -1);
    EXPECT_EQ(insertAnchor(a, {0, 1}, 1), -1);
    EXPECT_EQ(insertAnchor(a, {0, 9}, 0.5), -1);
}

TEST(ConvertAnchor, SmoothAlongTheNeighboursAndCornerRemovesHandles) {
    PenAnchors a{corner(0, 0), corner(60, 30), corner(120, 0)};
    ASSERT_TRUE(convertAnchor(a, 1, "smooth"));
    // Along the line between the neighbours, a third of the distance to each.
    double d = std::hypot(60, 30) / 3;
    // The neighbours lie on a level line, so the handles are level too: hypot(60, 30) / 3 is about
    // 22.4, which gives (22.4, 0) and (-22.4, 0).
    expectNear(*a[1].out, {d, 0});
    expectNear(*a[1].in, {-d, 0});
    EXPECT_FALSE(convertAnchor(a, 1, "smooth")); // already so
    ASSERT_TRUE(convertAnchor(a, 1, "corner"));
    EXPECT_FALSE(a[1].in || a[1].out);
    EXPECT_FALSE(convertAnchor(a, 1, "corner"));
    EXPECT_FALSE(convertAnchor(a, 7, "smooth"));
    EXPECT_FALSE(convertAnchor(a, 1, "wavy"));
}

TEST(ConvertAnchor, NoHandleTowardsADisconnectedNeighbour) {
    // Anchor 1 ends the first subpath; anchor 2 starts another one.
    PenAnchors a{corner(0, 0), corner(30, 0), corner(60, 0), corner(90, 0)};
    a[2].moveTo = true;
    ASSERT_TRUE(convertAnchor(a, 1, "smooth"));
    EXPECT_FALSE(a[1].out);
    expectNear(*a[1].in, {-10, 0});
    ASSERT_TRUE(convertAnchor(a, 2, "smooth"));
    EXPECT_FALSE(a[2].in);
    expectNear(*a[2].out, {10, 0});
    // A closed square's first anchor wraps round to the last one.
    PenAnchors s = square();
    ASSERT_TRUE(convertAnchor(s, 0, "smooth"));
    EXPECT_TRUE(s[0].in && s[0].out);
}

TEST(ToggleAnchorType, AltPressRule) {
    PenAnchors a = sCurve();
    ASSERT_TRUE(toggleAnchorType(a, 0));
    EXPECT_FALSE(a[0].in || a[0].out);
    ASSERT_TRUE(toggleAnchorType(a, 2));
    EXPECT_TRUE(a[2].in);
    EXPECT_FALSE(a[2].out); // open end: no outer handle
}

TEST(MoveHandle, MirrorsUnlessIndependentAndSnaps) {
    struct Case {
        bool independent, constrain;
        Point to, out;
        std::optional<Point> in;
    } cases[] = {
        {false, false, {130, 20}, {30, 20}, Point{-30, -20}},
        {true, false, {130, 20}, {30, 20}, Point{-40, 60}},
        {false, true, {130, 4}, {std::hypot(30, 4), 0}, Point{-std::hypot(30, 4), 0}},
    };
    for (const Case& c : cases) {
        PenAnchors a = sCurve();
        // The target is a position, the stored handle an offset from the anchor at (100, 0): (130,
        // 20) becomes (30, 20). Mirroring replaces the old in handle (-40, 60) in length as well
        // as direction. With constrain, (30, 4) turns level and keeps its length of about 30.27.
        ASSERT_TRUE(moveHandle(a, 1, true, c.to, c.independent, c.constrain));
        expectNear(*a[1].out, c.out);
        expectNear(*a[1].in, *c.in);
    }
    PenAnchors a = sCurve();
    EXPECT_FALSE(moveHandle(a, 5, true, {0, 0}, false, false));
    EXPECT_FALSE(moveHandle(a, 1, true, {NAN, 0}, false, false));
}

TEST(BendSegment, MovesThePointAtTheParameterByTheDelta) {
    for (double t : {0.25, 0.5, 0.7}) {
        PenAnchors a{corner(0, 0), corner(100, 0)};
        Point before = cubicOf(a, {0, 1}).at(t);
        ASSERT_TRUE(bendSegment(a, {0, 1}, t, {0, 40}));
        expectNear(cubicOf(a, {0, 1}).at(t), {before.x, before.y + 40});
        expectNear(a[0].p, {0, 0});
        expectNear(a[1].p, {100, 0});
    }
    PenAnchors a{corner(0, 0), corner(100, 0)};
    EXPECT_FALSE(bendSegment(a, {0, 1}, 0.5, {0, 0}));
    EXPECT_FALSE(bendSegment(a, {0, 4}, 0.5, {0, 1}));
}

TEST(CutSegment, OpenPathBecomesTwoSubpathsOnTheSameCurve) {
    PenAnchors a = sCurve();
    std::vector<Point> before = sampleOutline(a);
    ASSERT_TRUE(cutSegment(a, {0, 1}, 0.4));
    // Three anchors plus two at the cut, one ending the first subpath and one starting the second.
    // The segments are 0-1, 2-3 and 3-4; 1-2 is the gap.
    ASSERT_EQ(a.size(), 5u);
    EXPECT_TRUE(a[2].moveTo);
    expectNear(a[1].p, a[2].p);
    EXPECT_EQ(segmentsOf(a).size(), 3u);
    EXPECT_LT(maxDistance(before, a), 1e-9);
}

TEST(CutSegment, ClosedPathOpensAtTheCut) {
    PenAnchors a = square();
    std::vector<Point> before = sampleOutline(a);
    ASSERT_TRUE(cutSegment(a, {1, 2}, 0.5));
    ASSERT_EQ(a.size(), 6u);
    // The list must now start and end at the cut with the four corners between, and a close flag
    // left behind would shut the gap again.
    expectNear(a.front().p, {100, 50});
    expectNear(a.back().p, {100, 50});
    for (const PenAnchor& q : a)
        EXPECT_FALSE(q.close);
    EXPECT_LT(maxDistance(before, a), 1e-9);
    EXPECT_FALSE(cutSegment(a, {0, 1}, 1.5));
}

TEST(BreakAtAnchor, OpensSplitsOrRefuses) {
    PenAnchors closed = square();
    // Null means the break was made; a refusal returns an error code. Anchor 2 is repeated at both
    // ends, so the four sides survive as an open path of five anchors.
    EXPECT_EQ(breakAtAnchor(closed, 2), nullptr);
    ASSERT_EQ(closed.size(), 5u);
    expectNear(closed.front().p, {100, 100});
    expectNear(closed.back().p, {100, 100});
    EXPECT_EQ(segmentsOf(closed).size(), 4u);

    PenAnchors open = square(false);
    EXPECT_EQ(breakAtAnchor(open, 1), nullptr);
    ASSERT_EQ(open.size(), 5u);
    EXPECT_TRUE(open[2].moveTo);
    EXPECT_EQ(segmentsOf(open).size(), 3u);

    PenAnchors ends = square(false);
    EXPECT_STREQ(breakAtAnchor(ends, 0), kAnchorAtEnd);
    EXPECT_STREQ(breakAtAnchor(ends, 3), kAnchorAtEnd);
    EXPECT_STREQ(breakAtAnchor(ends, 4), kAnchorMissing);
    EXPECT_STREQ(breakAtAnchor(ends, -1), kAnchorMissing);
}

TEST(DeleteAnchors, PassCloseAndMoveToOn) {
    PenAnchors a = square();
    // Index 3 is named twice but counts once. Its close flag has to pass to anchor 2, or the
    // triangle would be open.
    EXPECT_EQ(deleteAnchors(a, {3, 3}), 1);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_TRUE(a[2].close); // still a closed triangle

    PenAnchors two = square(false);
    PenAnchors tail{corner(200, 0), corner(300, 0)};
    tail.front().moveTo = true;
    two.insert(two.end(), tail.begin(), tail.end());
    EXPECT_EQ(deleteAnchors(two, {4}), 1);
    ASSERT_EQ(two.size(), 5u);
    // The deleted anchor started the second subpath. Without its moveTo, (300, 0) would be joined
    // to (0, 100) by a new segment.
    EXPECT_TRUE(two[4].moveTo);
    expectNear(two[4].p, {300, 0});

    PenAnchors none = square();
    EXPECT_EQ(deleteAnchors(none, {-1, 9}), 0);
    EXPECT_EQ(none, square());
}

TEST(LassoAndNudge, SelectInsideAndMoveOnlyThose) {
    PenAnchors a = square();
    // The corners need not be sorted: this rectangle spans x 50 to 110 and y -10 to 50, which
    // holds (100, 0) alone.
    EXPECT_EQ(anchorsInRect(a, {110, -10}, {50, 50}), (std::vector<int>{1}));
    EXPECT_EQ(anchorsInRect(a, {-1, -1}, {101, 101}).size(), 4u);
    ASSERT_TRUE(nudgeAnchors(a, {1, 1, 2}, {1, -2}));
    // Index 1 is given twice but moves once, to (101, -2) and not (102, -4).
    expectNear(a[1].p, {101, -2});
    expectNear(a[2].p, {101, 98});
    expectNear(a[0].p, {0, 0});
    EXPECT_FALSE(nudgeAnchors(a, {0}, {0, 0}));
}

TEST(HitTest, RadiusNearestAndSegments) {
    EXPECT_DOUBLE_EQ(hitRadius(1), 10);
    EXPECT_DOUBLE_EQ(hitRadius(0.5), 20);
    // Plain division would give 10 / 4 = 2.5 here; the radius stays at 8 instead.
    EXPECT_DOUBLE_EQ(hitRadius(4), 8);
    PenAnchors a = sCurve();
    PathHit h = hitTestAnchors(a, {103, 1}, 1);
    EXPECT_EQ(h.kind, HitKind::Anchor);
    EXPECT_EQ(h.index, 1);
    // The in handle of anchor 1 lies at (60, 60): nearer than any anchor.
    h = hitTestAnchors(a, {62, 58}, 1);
    EXPECT_EQ(h.kind, HitKind::InHandle);
    std::vector<int> none;
    // The last argument limits whose handles can be hit. With an empty list the handle is passed
    // over, and the curve is too far away to count.
    EXPECT_EQ(hitTestAnchors(a, {62, 58}, 1, &none).kind, HitKind::None);
    // On the straight tail, away from its anchors.
    h = hitTestAnchors(a, {130, 27}, 1);
    ASSERT_EQ(h.kind, HitKind::Segment);
    EXPECT_EQ(h.segment.from, 1);
    EXPECT_NEAR(h.t, 0.5, 0.02);
    // The point is about 15.4 units from the tail, so it misses the radius of 10 at zoom 1.
    EXPECT_EQ(hitTestAnchors(a, {130, 45}, 1).kind, HitKind::None);
    EXPECT_EQ(hitTestAnchors(a, {130, 45}, 0.5).kind, HitKind::Segment); // 20 at zoom 0.5
}

TEST(SmoothAnchors, AmountBlendsTowardsCurvatureHandles) {
    PenAnchors target = square();
    applyCurvatureHandles(target, 1);
    PenAnchors full = square();
    smoothAnchors(full, 1);
    expectSameAnchors(full, target);
    PenAnchors none = square();
    smoothAnchors(none, 0);
    EXPECT_EQ(none, square());
    PenAnchors half = square();
    smoothAnchors(half, 0.5);
    // The square starts without handles, so half the amount gives half of the target handle.
    expectNear(*half[1].out, *target[1].out * 0.5);
    PenAnchors clamped = square();
    smoothAnchors(clamped, 7);
    expectSameAnchors(clamped, target);
}

// Anchors at every 3 degrees of a half circle of radius 200, with curvature handles.
PenAnchors denseArc() {
    PenAnchors a;
    for (int deg = 0; deg <= 180; deg += 3) {
        double r = deg * std::numbers::pi / 180;
        a.push_back(corner(300 + 200 * std::cos(r), 300 - 200 * std::sin(r)));
    }
    applyCurvatureHandles(a, 1);
    return a;
}

TEST(SimplifyAnchors, ReducesAnchorsWithinTolerance) {
    for (double tolerance : {0.25, 1.0, 4.0}) {
        SCOPED_TRACE(tolerance);
        PenAnchors a = denseArc();
        PenAnchors before = a;
        int removed = simplifyAnchors(a, tolerance);
        // The arc has 61 anchors, so more than half of them must go.
        EXPECT_GT(removed, 30);
        EXPECT_EQ(int(a.size()), int(before.size()) - removed);
        expectNear(a.front().p, before.front().p);
        expectNear(a.back().p, before.back().p);
        EXPECT_LE(maxDistance(sampleOutline(before, 16), a), tolerance);
        // And the other way: the new outline does not bulge away from the old one.
        EXPECT_LE(maxDistance(sampleOutline(a, 64), before), tolerance * 1.05);
    }
}

TEST(SimplifyAnchors, KeepsCornersAndClosedShapes) {
    PenAnchors zig{corner(0, 0), corner(20, 40), corner(40, 0), corner(60, 40)};
    EXPECT_EQ(simplifyAnchors(zig, 1), 0);
    PenAnchors sq = square();
    EXPECT_EQ(simplifyAnchors(sq, 1), 0);
    EXPECT_EQ(sq, square());
    // Collinear extra anchors on a closed square's side go.
    PenAnchors extra{corner(0, 0), corner(50, 0), corner(100, 0), corner(100, 100), corner(0, 100)};
    extra.back().close = true;
    // Only (50, 0) lies on a line between its neighbours; the four real corners stay.
    EXPECT_EQ(simplifyAnchors(extra, 1), 1);
    EXPECT_EQ(extra.size(), 4u);
    EXPECT_TRUE(extra.back().close);
    EXPECT_LE(maxDistance(sampleOutline(extra), square()), 1e-6);
}

} // namespace
} // namespace zuv::doc::paths
