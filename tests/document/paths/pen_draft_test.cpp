/*
 * Checks the three ways of drawing a new pen path: clicked anchors, curvature anchors and freehand
 * sampling. A press places an anchor or arms closing, a drag shapes it, and the release tells
 * whether the path was closed. The caller then takes the anchors with finish, which also ends the
 * draft. Distances depend on the zoom where closing is concerned, so the tests choose points just
 * inside and just outside the limits.
 */
#include "path_test_support.h"

#include "document/paths/curvature.h"
#include "document/paths/pen_draft.h"

#include <cmath>

namespace zuv::doc::paths {
namespace {

using namespace test;

// Press and release with no drag between, so handles can come only from the smooth flag.
void click(PenDraft& d, Point p, bool shift = false, bool smooth = false, double zoom = 1) {
    d.press(p, shift, smooth, zoom);
    d.release();
}

TEST(PenDraft, ClicksPlaceCornerAnchors) {
    PenDraft d;
    click(d, {10, 10});
    click(d, {110, 10});
    click(d, {110, 90});
    ASSERT_EQ(d.anchors().size(), 3u);
    for (const PenAnchor& a : d.anchors())
        EXPECT_FALSE(a.in || a.out || a.close);
    PenAnchors done = d.finish();
    EXPECT_EQ(done.size(), 3u);
    EXPECT_FALSE(d.active());
}

TEST(PenDraft, ShiftSnapsTheDirectionFromThePreviousAnchor) {
    struct Case {
        Point press, want;
    } cases[] = {
        {{100, 10}, {std::hypot(100, 10), 0}},
        {{50, 47}, {std::hypot(50, 47) / std::sqrt(2), std::hypot(50, 47) / std::sqrt(2)}},
        {{-4, 80}, {0, std::hypot(4, 80)}},
    };
    for (const Case& c : cases) {
        PenDraft d;
        click(d, {0, 0});
        // The direction is measured from the anchor at the origin: (50, 47) lies at about 43
        // degrees and turns to 45, and its length of 68.6 gives about 48.5 on both axes.
        click(d, c.press, true);
        expectNear(d.anchors()[1].p, c.want);
    }
}

TEST(PenDraft, SmoothAnchorTypeGivesThirdHandles) {
    PenDraft d;
    click(d, {0, 0}, false, true);
    // The first anchor has no previous one to take a direction from, so it stays a corner.
    EXPECT_FALSE(d.anchors()[0].in || d.anchors()[0].out);
    click(d, {90, 30}, false, true);
    // A third of the way from (0, 0) to (90, 30) is (30, 10), and the in handle mirrors it.
    expectNear(*d.anchors()[1].out, {30, 10});
    expectNear(*d.anchors()[1].in, {-30, -10});
}

TEST(PenDraft, DragSetsHandlesPastFourUnits) {
    struct Case {
        Point to;
        PenDragOptions o;
        std::optional<Point> out, in;
    } cases[] = {
        {{103, 2}, {}, std::nullopt, std::nullopt}, // within 4 units: a click
        {{130, 20}, {}, Point{30, 20}, Point{-30, -20}},
        {{130, 20}, {true, false}, Point{30, 20}, std::nullopt},
        {{130, 4}, {false, true}, Point{std::hypot(30, 4), 0}, Point{-std::hypot(30, 4), 0}},
    };
    for (const Case& c : cases) {
        PenDraft d;
        click(d, {0, 0});
        d.press({100, 0}, false, false, 1);
        // The drag is measured from the press at (100, 0): (103, 2) is about 3.6 away and leaves a
        // corner, while (130, 20) gives the handle (30, 20). The first option drops the mirrored
        // handle, the second snaps the direction.
        d.drag(c.to, c.o);
        EXPECT_FALSE(d.release());
        const PenAnchor& a = d.anchors()[1];
        expectNear(a.p, {100, 0});
        ASSERT_EQ(a.out.has_value(), c.out.has_value());
        ASSERT_EQ(a.in.has_value(), c.in.has_value());
        if (c.out) expectNear(*a.out, *c.out);
        if (c.in) expectNear(*a.in, *c.in);
    }
}

TEST(PenDraft, PressOnTheFirstAnchorClosesAndFinishes) {
    PenDraft d;
    click(d, {0, 0});
    click(d, {100, 0});
    click(d, {100, 100});
    d.press({5, 4}, false, false, 1); // within 8 of the first anchor
    EXPECT_TRUE(d.closeArmed());
    // The press on the first anchor adds nothing; it is about 6.4 away, and the close is made on
    // release.
    EXPECT_EQ(d.anchors().size(), 3u);
    EXPECT_TRUE(d.release());
    EXPECT_TRUE(d.anchors().back().close);
    PenAnchors done = d.finish();
    ASSERT_EQ(done.size(), 3u);
    EXPECT_TRUE(done.back().close);
}

TEST(PenDraft, ClosingRadiusScalesWithZoomAndNeedsTwoAnchors) {
    PenDraft one;
    click(one, {0, 0});
    one.press({2, 0}, false, false, 1);
    // (2, 0) is near enough, but one anchor cannot form a closed path, so the press places a
    // second anchor.
    EXPECT_FALSE(one.closeArmed());
    EXPECT_EQ(one.anchors().size(), 2u);

    PenDraft d;
    click(d, {0, 0});
    click(d, {100, 0});
    d.press({6, 0}, false, false, 2); // 8 / 2 = 4 units
    EXPECT_FALSE(d.closeArmed());
    d.release();
    d.press({3, 0}, false, false, 2);
    EXPECT_TRUE(d.closeArmed());
}

TEST(PenDraft, MovingAwayWhileClosingAddsANormalAnchor) {
    PenDraft d;
    click(d, {0, 0});
    click(d, {100, 0});
    d.press({3, 3}, false, false, 1);
    d.drag({3, 30}, {});
    EXPECT_FALSE(d.closeArmed());
    EXPECT_FALSE(d.release());
    ASSERT_EQ(d.anchors().size(), 3u);
    // The anchor lands where the press was, not where the drag ended. The way from (3, 3) to (3,
    // 30) becomes its handle (0, 27).
    expectNear(d.anchors()[2].p, {3, 3});
    EXPECT_FALSE(d.anchors()[2].close);
    expectNear(*d.anchors()[2].out, {0, 27});
}

TEST(PenDraft, PopAndCancel) {
    PenDraft d;
    click(d, {0, 0});
    click(d, {50, 0});
    EXPECT_TRUE(d.popAnchor());
    EXPECT_EQ(d.anchors().size(), 1u);
    // False here does not mean that nothing was removed: the return value tells whether a draft
    // remains.
    EXPECT_FALSE(d.popAnchor()); // the only anchor: the draft is gone
    EXPECT_FALSE(d.active());
    EXPECT_FALSE(d.popAnchor());
    click(d, {0, 0});
    click(d, {1, 1});
    d.cancel();
    EXPECT_FALSE(d.active());
    click(d, {0, 0});
    EXPECT_TRUE(d.finish().empty()); // one anchor is discarded
}

TEST(PenDraft, NonFiniteInputIsIgnored) {
    PenDraft d;
    d.press({NAN, 0}, false, false, 1);
    EXPECT_FALSE(d.active());
    click(d, {0, 0});
    // The drag to infinity must leave the anchor without handles, since one bad number would spoil
    // the geometry built from it.
    d.press({10, 10}, false, false, NAN); // a broken zoom counts as 1
    d.drag({INFINITY, 0}, {});
    d.release();
    ASSERT_EQ(d.anchors().size(), 2u);
    EXPECT_FALSE(d.anchors()[1].out);
}

TEST(PenDraft, TenThousandAnchorsBuildOneNode) {
    PenDraft d;
    for (int i = 0; i < 10000; ++i)
        click(d, {double(i % 100) * 11, double(i / 100) * 9}); // apart from the first anchor's ring
    PenAnchors a = d.finish();
    ASSERT_EQ(a.size(), 10000u);
    NodePtr n = buildPenNode(a, {});
    ASSERT_TRUE(n);
    EXPECT_EQ(n->get("points")->size(), 10000u);
    expectNear(readPageAnchors(*n)[9999].p, {99 * 11, 99 * 9}, 1e-6);
}

TEST(CurvaturePen, HandlesFollowTheNeighbours) {
    PenDraft d;
    for (Point p : {Point{0, 0}, Point{100, 50}, Point{200, 0}}) {
        d.pressCurvature(p, false, 1, 1);
        d.release();
    }
    const PenAnchors& a = d.anchors();
    // Middle: (next - previous) / 6 x tension.
    expectNear(*a[1].out, {200.0 / 6, 0});
    expectNear(*a[1].in, {-200.0 / 6, 0});
    EXPECT_FALSE(a[0].in);
    EXPECT_FALSE(a[2].out);
    EXPECT_TRUE(a[0].out && a[2].in);
}

TEST(CurvaturePen, TensionCornersDragAndClose) {
    PenDraft d;
    d.pressCurvature({0, 0}, false, 1, 2);
    d.release();
    d.pressCurvature({100, 50}, true, 1, 2); // a corner
    d.release();
    d.pressCurvature({200, 0}, false, 1, 2);
    d.dragCurvature({200, 100}, 2); // moves the anchor just placed
    d.release();
    const PenAnchors& a = d.anchors();
    expectNear(a[2].p, {200, 100});
    EXPECT_FALSE(a[1].in || a[1].out);
    // The drag to (200, 100) must recompute the handle: (-100, -50) x 2 / 6 is about (-33.3,
    // -16.7).
    expectNear(*a[2].in, Point{-100, -50} * (2.0 / 6));
    // (2, 2) is within reach of the first anchor, so this closes the path and gives that anchor a
    // neighbour on both sides.
    d.pressCurvature({2, 2}, false, 1, 2);
    EXPECT_TRUE(d.release());
    // Closed: the first anchor's tangent wraps round from the last one.
    expectNear(*d.anchors()[0].out, (Point{100, 50} - Point{200, 100}) * (2.0 / 6));
    EXPECT_TRUE(d.anchors()[0].in);
}

TEST(FreeformPen, ThirtyUnitsInOneMotionGiveAtMostSixAnchors) {
    for (double step : {0.5, 1.0, 2.5, 5.9, 6.0, 7.0}) {
        SCOPED_TRACE(step);
        FreeformSampler s;
        s.start({0, 0});
        double x = 0;
        while (x + step < 30) {
            x += step;
            s.add({x, 0.1 * x});
        }
        // A step of 6 is the tightest case: anchors at x = 0, 6, 12, 18 and 24 plus the end at 30
        // make six. With a step of 7 the end is only about 2 from the last anchor, which moves
        // there instead.
        PenAnchors a = s.finish({30, 3}, 1);
        EXPECT_LE(a.size(), 6u);
        EXPECT_GE(a.size(), 2u);
        expectNear(a.back().p, {30, 3});
        for (size_t i = 1; i + 1 < a.size(); ++i)
            EXPECT_TRUE(a[i].in && a[i].out);
    }
}

TEST(FreeformPen, SpacingAndBadPoints) {
    FreeformSampler s;
    s.start({0, 0});
    // Spacing counts from the last anchor kept, and exactly 6 is enough for a new one.
    EXPECT_FALSE(s.add({5.9, 0}));
    EXPECT_TRUE(s.add({6, 0}));
    EXPECT_FALSE(s.add({NAN, 0}));
    EXPECT_FALSE(s.add({6, INFINITY}));
    EXPECT_EQ(s.anchors().size(), 2u);
    PenAnchors a = s.finish({6.4, 0}, 1); // too close for an anchor: the last one moves
    ASSERT_EQ(a.size(), 2u);
    expectNear(a.back().p, {6.4, 0});
    EXPECT_FALSE(s.active());
}

} // namespace
} // namespace zuv::doc::paths
