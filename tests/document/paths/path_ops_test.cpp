/*
 * Checks pen path commands at two levels. The page operations take a document and a selection, and
 * return either an error code or a result with a new document, its selection and a changed flag.
 * The session holds one node and is driven by press, drag and release, with the edited node read
 * back at the end. Most comparisons use page coordinates, so that a rotated node must give the
 * same answers as an upright one.
 */
#include "path_test_support.h"

#include "document/builders.h"
#include "document/edit/edit_errors.h"
#include "document/paths/anchor_edits.h"
#include "document/paths/curvature.h"
#include "document/paths/path_edit_session.h"
#include "document/paths/path_errors.h"
#include "document/paths/path_ops.h"

#include <cmath>
#include <numbers>

namespace zuv::doc::paths {
namespace {

using namespace test;

// Peaks and valleys are 100 units apart in y, so no anchor can be dropped within a small
// tolerance, and a rectangle can pick out alternate anchors.
PenAnchors zigzag() {
    return {corner(100, 100), corner(150, 200), corner(200, 100), corner(250, 200)};
}

PenAnchors arc() {
    PenAnchors a;
    for (int deg = 0; deg <= 90; deg += 2) {
        double r = deg * std::numbers::pi / 180;
        a.push_back(corner(200 + 150 * std::cos(r), 300 - 150 * std::sin(r)));
    }
    applyCurvatureHandles(a, 1);
    return a;
}

TEST(PathOps, SmoothAlwaysCommitsAndSelectsThePath) {
    // The rotation makes this more than a check of local numbers: new handles can change the
    // node's box, and the anchors must still land on the same page positions.
    NodePtr n = penNode(zigzag(), {{"rotation", 20}});
    PageDocument d = pageWith({n});
    auto r = smoothSelectedPath(d, {n->id()}, 1);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->changed);
    EXPECT_EQ(r->selection.ids, std::vector<std::string>{n->id()});
    PenAnchors after = readPageAnchors(*r->doc.find(n->id()));
    ASSERT_EQ(after.size(), 4u);
    EXPECT_TRUE(after[1].in && after[1].out);
    // Anchors stay where they were on the page.
    PenAnchors before = readPageAnchors(*n);
    for (size_t i = 0; i < 4; ++i)
        expectNear(after[i].p, before[i].p, 1e-9);
}

TEST(PathOps, SimplifyCommitsOnlyWhenTheCountChanges) {
    NodePtr curve = penNode(arc());
    NodePtr zig = penNode(zigzag());
    PageDocument d = pageWith({curve, zig});
    auto r = simplifySelectedPath(d, {curve->id()});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->changed);
    PenAnchors after = readPageAnchors(*r->doc.find(curve->id()));
    EXPECT_LT(after.size(), arc().size());
    // Samples of the old arc are measured against the new outline, so dropping anchors may not
    // move the curve by more than 1 unit.
    for (Point p : sampleOutline(arc(), 8))
        EXPECT_LE(distanceToOutline(after, p), 1.0);
    // No corner of the zigzag can go, so the call succeeds but reports no change.
    auto same = simplifySelectedPath(d, {zig->id()});
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->changed);
}

TEST(PathOps, Refusals) {
    NodePtr rect = createRectNode({{"width", 10}, {"height", 10}});
    NodePtr locked = penNode(zigzag(), {{"locked", true}});
    PageDocument d = pageWith({rect, locked});
    struct Case {
        std::vector<std::string> ids;
        const char* code;
    } cases[] = {
        {{}, edit::kNoSelection},
        {{"nope"}, edit::kNoSelection},
        {{rect->id()}, kNotPenPath},
        {{locked->id()}, edit::kNodeLocked},
    };
    // The operations share their refusals: an unknown id counts as no selection, and a locked path
    // is refused although its anchor 1 could be broken.
    for (const Case& c : cases) {
        EXPECT_EQ(smoothSelectedPath(d, c.ids, 1).error(), c.code);
        EXPECT_EQ(simplifySelectedPath(d, c.ids).error(), c.code);
        EXPECT_EQ(pathToShape(d, c.ids).error(), c.code);
        EXPECT_EQ(breakSelectedPathAtAnchor(d, c.ids, 1).error(), c.code);
    }
}

TEST(PathOps, BreakAndPathToShape) {
    NodePtr n = penNode(zigzag());
    PageDocument d = pageWith({n});
    auto broken = breakSelectedPathAtAnchor(d, {n->id()}, 1);
    ASSERT_TRUE(broken);
    PenAnchors a = readPageAnchors(*broken->doc.find(n->id()));
    ASSERT_EQ(a.size(), 5u);
    // Anchor 1 is doubled, giving five anchors, and the moveTo on the second copy separates the
    // two parts.
    EXPECT_TRUE(a[2].moveTo);
    EXPECT_EQ(breakSelectedPathAtAnchor(d, {n->id()}, 0).error(), kAnchorAtEnd);

    auto shape = pathToShape(d, {n->id()});
    ASSERT_TRUE(shape);
    const Node* s = shape->doc.find(n->id());
    // The fill takes the colour that penNode gives as the first value of its style, and the open
    // path gets a close. A second conversion finds both done and changes nothing.
    EXPECT_EQ(s->string("fill"), "#ff0000");
    EXPECT_TRUE(readPageAnchors(*s).back().close);
    auto again = pathToShape(shape->doc, {n->id()});
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->changed);
}

// --- The editing session: what the path-edit tool drives ---------------------------------

TEST(PathEditSession, SelectDragMovesTheSelectedAnchors) {
    NodePtr n = penNode(zigzag(), {{"rotation", 45}});
    PathEditSession s(n);
    ASSERT_TRUE(s.valid());
    PenAnchors page = s.anchors();
    // The press lands (2, 1) off the anchor. The drag counts from the pressed point, so going to
    // (32, 21) moves the anchor by (30, 20) without a jump to the pointer.
    EXPECT_EQ(s.press(page[1].p + Point{2, 1}, 1, PathSubTool::Move, {}),
              PathEditSession::Press::Selected);
    EXPECT_EQ(s.active(), 1);
    EXPECT_TRUE(s.drag(page[1].p + Point{32, 21}, {}));
    s.release();
    PenAnchors after = readPageAnchors(*s.node());
    expectNear(after[1].p, page[1].p + Point{30, 20}, 1e-9);
    expectNear(after[0].p, page[0].p, 1e-9);
    expectNear(after[3].p, page[3].p, 1e-9);
}

TEST(PathEditSession, AltPressConvertsAndHandleDragMirrors) {
    PathEditSession s(penNode(zigzag()));
    Point a1 = s.anchors()[1].p;
    EXPECT_EQ(s.press(a1, 1, PathSubTool::Move, {true, false}), PathEditSession::Press::Changed);
    s.release();
    ASSERT_TRUE(s.anchors()[1].out);
    // Handles are stored as offsets, so the anchor must be added to get the place to press.
    Point handle = a1 + *s.anchors()[1].out;
    EXPECT_EQ(s.press(handle, 1, PathSubTool::Move, {}), PathEditSession::Press::Dragging);
    s.drag(a1 + Point{0, 40}, {});
    s.release();
    expectNear(*s.anchors()[1].out, {0, 40});
    expectNear(*s.anchors()[1].in, {0, -40});
    // Alt while dragging: only the dragged handle moves.
    s.press(a1 + Point{0, 40}, 1, PathSubTool::Move, {});
    // The first flag is Alt. The dragged handle goes to (25, 25) while the other keeps (0, -40)
    // from the mirrored drag before.
    s.drag(a1 + Point{25, 25}, {true, false});
    s.release();
    expectNear(*s.anchors()[1].out, {25, 25});
    expectNear(*s.anchors()[1].in, {0, -40});
    // Alt on an anchor with handles makes it a corner again.
    s.press(a1, 1, PathSubTool::Move, {true, false});
    EXPECT_FALSE(s.anchors()[1].in || s.anchors()[1].out);
}

TEST(PathEditSession, PressOnASegmentInsertsAndDragsTheNewAnchor) {
    PathEditSession s(penNode(zigzag()));
    Point mid = lerp(s.anchors()[0].p, s.anchors()[1].p, 0.5);
    // The press already inserts the anchor and makes it active, so the drag moves it without a
    // second press.
    EXPECT_EQ(s.press(mid, 1, PathSubTool::Move, {}), PathEditSession::Press::Changed);
    ASSERT_EQ(s.anchors().size(), 5u);
    EXPECT_EQ(s.active(), 1);
    expectNear(s.anchors()[1].p, mid, 1e-6);
    s.drag(mid + Point{-20, 0}, {});
    s.release();
    expectNear(s.anchors()[1].p, mid + Point{-20, 0}, 1e-6);
    // Delete it again.
    EXPECT_TRUE(s.deleteSelection());
    EXPECT_EQ(s.anchors().size(), 4u);
    EXPECT_FALSE(s.deleteSelection());
}

TEST(PathEditSession, SubToolsBendCutLasso) {
    PathEditSession bend(penNode(zigzag()));
    Point mid = lerp(bend.anchors()[1].p, bend.anchors()[2].p, 0.5);
    EXPECT_EQ(bend.press(mid, 1, PathSubTool::Bend, {}), PathEditSession::Press::Dragging);
    EXPECT_TRUE(bend.drag(mid + Point{0, 30}, {}));
    EXPECT_EQ(bend.anchors().size(), 4u);
    EXPECT_TRUE(bend.anchors()[1].out && bend.anchors()[2].in);

    PathEditSession cut(penNode(zigzag()));
    EXPECT_EQ(cut.press(mid, 1, PathSubTool::Cut, {}), PathEditSession::Press::Changed);
    // The cut adds two anchors at one spot and splits one of the three segments, which gives 4 + 2
    // = 6 anchors and 3 + 1 = 4 segments.
    EXPECT_EQ(cut.anchors().size(), 6u);
    EXPECT_EQ(segmentsOf(cut.anchors()).size(), 4u);

    PathEditSession lasso(penNode(zigzag()));
    EXPECT_EQ(lasso.press({90, 90}, 1, PathSubTool::Lasso, {}), PathEditSession::Press::Lasso);
    lasso.drag({210, 150}, {});
    // The rectangle from (90, 90) to (210, 150) holds the anchors at y = 100 and leaves out those
    // at y = 200.
    EXPECT_EQ(lasso.selected(), (std::vector<int>{0, 2}));
    ASSERT_TRUE(lasso.lassoRect());
    lasso.release();
    EXPECT_FALSE(lasso.lassoRect());
    // The release removes the rectangle but keeps the selection, which the nudge needs.
    EXPECT_TRUE(lasso.nudge({1, 0}));
    PenAnchors page = readPageAnchors(*lasso.node());
    expectNear(page[0].p, {101, 100}, 1e-9);
    expectNear(page[2].p, {201, 100}, 1e-9);
    expectNear(page[1].p, {150, 200}, 1e-9);
}

TEST(PathEditSession, RebaseAndInvalidNodes) {
    PathEditSession none(nullptr);
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.press({0, 0}, 1, PathSubTool::Move, {}), PathEditSession::Press::None);
    EXPECT_FALSE(PathEditSession(createRectNode({{"width", 5}, {"height", 5}})).valid());
    PathEditSession s(penNode(zigzag()));
    s.selectAll();
    s.rebase(penNode({corner(0, 0), corner(10, 0)}));
    // Four anchors were selected, but the new node has two, so indices 2 and 3 must drop out or
    // later edits would point past the list.
    EXPECT_EQ(s.selected(), (std::vector<int>{0, 1}));
    EXPECT_EQ(s.press({500, 500}, 1, PathSubTool::Move, {}), PathEditSession::Press::None);
}

} // namespace
} // namespace zuv::doc::paths
