/*
 * Drives the pen, curvature pen and freeform pen with made-up pointer and key events and checks
 * the drafts and nodes that result. Clicks and drags build a draft held inside the tool, and the
 * page gains a node only when that draft is finished: by Enter, by closing on the first anchor, by
 * deactivation or, for the freeform pen, by releasing the stroke. The host records entry names,
 * tool switches and the selection, and the selection is how the tests find the finished node.
 * Press, moves and release must reach the same tool and host in that order.
 */
#include "pen_test_host.h"

#include "canvas/tools/curvature_pen_tool.h"
#include "canvas/tools/free_pen_tool.h"
#include "canvas/tools/pen_tool.h"
#include "document/builders.h"
#include "document/paths/pen_anchor.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace zuv::canvas::tools {
namespace {

using namespace test;
using doc::Point;

doc::PageDocument emptyPage() {
    return doc::createDocument(800, 600).value();
}

// Sends no move between press and release, so the anchor it places gets no dragged handles.
void click(CanvasTool& t, PenTestHost& h, Point p, Qt::KeyboardModifiers mods = {}) {
    t.press(h, pressAt(p, mods));
    t.release(h, releaseAt(p, mods));
}

// The result is the tool's own answer on whether it used the key; the tests read false as "there
// was no draft to act on".
bool key(CanvasTool& t, PenTestHost& h, int k, Qt::KeyboardModifiers mods = {}) {
    QKeyEvent e(QEvent::KeyPress, k, mods);
    return t.keyPress(h, &e);
}

// The one pen node the entry added.
const doc::Node* added(const PenTestHost& h) {
    // Relies on the tool selecting exactly the node it committed; an empty or multiple selection
    // gives null, which callers should assert on before reading.
    if (h.sel.ids.size() != 1) return nullptr;
    return h.document()->find(h.sel.ids.front());
}

TEST(PenTool, ClickClickClickEnterMakesOneSelectedPath) {
    PenTestHost h(emptyPage());
    h.toolSettings.foreground = "#123456";
    h.toolSettings.penStrokeWidth = 3;
    PenTool pen;
    for (Point p : {Point{100, 100}, Point{200, 100}, Point{200, 200}})
        click(pen, h, p);
    EXPECT_TRUE(h.entries.empty());
    EXPECT_EQ(h.document()->nodes.size(), 0u); // the draft is only an overlay
    EXPECT_TRUE(key(pen, h, Qt::Key_Return));
    ASSERT_EQ(h.entries, std::vector<std::string>{"editor.pen.change"});
    const doc::Node* n = added(h);
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->flag("pen"));
    EXPECT_EQ(n->string("stroke"), "#123456");
    EXPECT_EQ(n->number("strokeWidth", 0), 3);
    EXPECT_EQ(n->string("fill"), "transparent");
    auto a = doc::paths::readPageAnchors(*n);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_NEAR(a[2].p.x, 200, 1e-9);
    EXPECT_NEAR(a[2].p.y, 200, 1e-9);
    EXPECT_FALSE(pen.draft().active());
    EXPECT_FALSE(key(pen, h, Qt::Key_Return)); // nothing left to finish
}

// The drag runs from (200,100) to (240,130), an offset of (40,30) and a length of 50. Shift turns
// the angle to 45 degrees but keeps the length, so both parts become 50 / sqrt(2), about 35.36.
// Alt leaves the out handle alone and drops the mirrored in handle.
TEST(PenTool, DragPullsHandlesAltAndShift) {
    struct Case {
        Qt::KeyboardModifiers mods;
        Point out;
        bool mirrored;
    } cases[] = {
        {{}, {40, 30}, true},
        {Qt::AltModifier, {40, 30}, false},
        {Qt::ShiftModifier, {50 / std::sqrt(2.0), 50 / std::sqrt(2.0)}, true}, // 37 degrees -> 45
    };
    for (const Case& c : cases) {
        PenTestHost h(emptyPage());
        PenTool pen;
        click(pen, h, {100, 100});
        pen.press(h, pressAt({200, 100}));
        // The first move stops halfway, so the final handle must come from the last move and not
        // from the first one past the drag threshold.
        pen.move(h, dragTo({220, 115}, {200, 100}, c.mods));
        pen.move(h, dragTo({240, 130}, {200, 100}, c.mods));
        pen.release(h, releaseAt({240, 130}, c.mods));
        // Read from the draft, which is still open because no Enter was sent. Handles are offsets
        // from their anchor, not page points.
        const auto& a = pen.draft().anchors()[1];
        ASSERT_TRUE(a.out);
        EXPECT_NEAR(a.out->x, c.out.x, 1e-9);
        EXPECT_NEAR(a.out->y, c.out.y, 1e-9);
        EXPECT_EQ(a.in.has_value(), c.mirrored);
    }
}

TEST(PenTool, ClickOnTheFirstAnchorClosesAndFinishesWithoutEnter) {
    PenTestHost h(emptyPage());
    PenTool pen;
    // The last click is (4,-3) away from the first anchor, a distance of 5, which is near enough
    // to close the path.
    for (Point p : {Point{100, 100}, Point{200, 100}, Point{150, 180}, Point{104, 97}})
        click(pen, h, p);
    ASSERT_EQ(h.entries.size(), 1u);
    auto a = doc::paths::readPageAnchors(*added(h));
    // The closing click adds no fourth anchor; it only sets the close flag on the third.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_TRUE(a.back().close);
    EXPECT_FALSE(pen.draft().active());
}

TEST(PenTool, BackspacePopsAndEscapeCancels) {
    PenTestHost h(emptyPage());
    PenTool pen;
    click(pen, h, {10, 10});
    click(pen, h, {60, 10});
    EXPECT_TRUE(key(pen, h, Qt::Key_Backspace));
    EXPECT_EQ(pen.draft().anchors().size(), 1u);
    EXPECT_TRUE(key(pen, h, Qt::Key_Backspace)); // the only anchor: cancelled
    EXPECT_FALSE(pen.draft().active());
    EXPECT_FALSE(key(pen, h, Qt::Key_Backspace));
    click(pen, h, {10, 10});
    click(pen, h, {60, 10});
    EXPECT_TRUE(key(pen, h, Qt::Key_Escape));
    EXPECT_FALSE(pen.draft().active());
    // One switch to select in the whole run: Escape makes it, while the Backspace that removed the
    // last anchor left the tool alone.
    EXPECT_EQ(h.tools, std::vector<std::string>{"select"});
    EXPECT_TRUE(h.entries.empty());
    EXPECT_EQ(h.document()->nodes.size(), 0u);
    // Enter with one anchor discards it.
    click(pen, h, {10, 10});
    EXPECT_TRUE(key(pen, h, Qt::Key_Enter));
    EXPECT_TRUE(h.entries.empty());
}

TEST(PenTool, ShapeModeParentFrameAndGrid) {
    doc::PageDocument page = emptyPage();
    doc::NodePtr frame = doc::createGroupNode({{"x", 0}, {"y", 0}, {"width", 400}, {"height", 400}})
                             ->with({{"isFrame", true}});
    page.nodes.push_back(frame);
    PenTestHost h(page);
    h.toolSettings.penMode = "shape";
    h.snap.snapToGrid = true;
    h.snap.gridSize = 10;
    PenTool pen;
    click(pen, h, {101, 104});
    click(pen, h, {207, 96});
    // With a 10 unit grid 188 would become 190, so the unchanged 188 below shows that Ctrl
    // bypassed the snap for this click only.
    click(pen, h, {150, 188}, Qt::ControlModifier); // Ctrl: no grid
    key(pen, h, Qt::Key_Return);
    const doc::Node* n = added(h);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->string("fill"), "#D4D4D4");
    EXPECT_DOUBLE_EQ(n->number("fillOpacity", 0), 0.85);
    // The frame covers (0,0) to (400,400) and so holds all three anchors; the new path becomes its
    // child.
    ASSERT_TRUE(n->parentId());
    EXPECT_EQ(*n->parentId(), frame->id());
    auto a = doc::paths::readPageAnchors(*n);
    // 101 rounds to 100 and 207 to 210, the nearest grid lines.
    EXPECT_NEAR(a[0].p.x, 100, 1e-9);
    EXPECT_NEAR(a[1].p.x, 210, 1e-9);
    EXPECT_NEAR(a[2].p.y, 188, 1e-9);
}

TEST(PenTool, ChangingToolsFinishesTheDraft) {
    PenTestHost h(emptyPage());
    PenTool pen;
    click(pen, h, {10, 10});
    click(pen, h, {60, 10});
    pen.deactivate(h);
    EXPECT_EQ(h.entries.size(), 1u);
    // A lost focus cancels instead.
    click(pen, h, {10, 10});
    click(pen, h, {60, 10});
    // Cancel discards the two anchors, so the entry count stays at the one made by deactivate; a
    // second cancel finds no draft and returns false.
    EXPECT_TRUE(pen.cancel(h));
    EXPECT_EQ(h.entries.size(), 1u);
    EXPECT_FALSE(pen.cancel(h));
}

TEST(PenTool, TenThousandAnchorsThroughTheTool) {
    PenTestHost h(emptyPage());
    PenTool pen;
    for (int i = 0; i < 10000; ++i) {
        // A grid 100 anchors wide with steps of 11 and 9 units. The anchor nearest to the first is
        // 9 units away (i = 100), so none of the clicks may be taken as closing the path, or the
        // count below would fall short.
        Point p{double(i % 100) * 11 + 20, double(i / 100) * 9 + 20};
        pen.press(h, pressAt(p));
        pen.move(h, dragTo({p.x + 1, p.y}, p)); // under the drag threshold
        pen.release(h, releaseAt(p));
    }
    key(pen, h, Qt::Key_Return);
    ASSERT_EQ(h.entries.size(), 1u);
    EXPECT_EQ(added(h)->get("points")->size(), 10000u);
}

// A smooth anchor's handle is the vector between its neighbours times tension / 6. For the second
// anchor that is (200,100) - (0,100) = (200,0), giving (200 * 1.5 / 6, 0) = (50,0).
TEST(CurvaturePenTool, ClicksGetCurvatureHandlesAndAltMakesACorner) {
    PenTestHost h(emptyPage());
    h.toolSettings.curveTension = 1.5;
    CurvaturePenTool pen;
    EXPECT_EQ(pen.id(), "curvature_pen");
    click(pen, h, {0, 100});
    click(pen, h, {100, 150});
    click(pen, h, {200, 100}, Qt::AltModifier);
    click(pen, h, {300, 150});
    const auto& a = pen.draft().anchors();
    ASSERT_EQ(a.size(), 4u);
    ASSERT_TRUE(a[1].out);
    EXPECT_NEAR(a[1].out->x, 200 * 1.5 / 6, 1e-9);
    EXPECT_NEAR(a[1].out->y, 0, 1e-9);
    EXPECT_FALSE(a[2].in || a[2].out);
    // Dragging moves the anchor just placed.
    pen.press(h, pressAt({400, 100}));
    pen.move(h, dragTo({420, 60}, {400, 100}));
    pen.release(h, releaseAt({420, 60}));
    EXPECT_NEAR(pen.draft().anchors()[4].p.x, 420, 1e-9);
    // The fourth anchor now has a neighbour on both sides, so it carries both handles.
    EXPECT_TRUE(pen.draft().anchors()[3].in && pen.draft().anchors()[3].out);
    key(pen, h, Qt::Key_Return);
    EXPECT_EQ(h.entries.size(), 1u);
}

TEST(FreePenTool, ThirtyUnitStrokeHasAtMostSixAnchorsAndNoFill) {
    PenTestHost h(emptyPage());
    h.toolSettings.penMode = "shape"; // not for the freeform pen
    FreePenTool pen;
    pen.press(h, pressAt({100, 100}));
    // Thirty samples on a straight line to (130,106), about 30.6 units long. The tool has to fit
    // them with few anchors instead of keeping one per sample.
    for (int i = 1; i <= 30; ++i)
        pen.move(h, dragTo({100.0 + i, 100.0 + 0.2 * i}, {100, 100}));
    pen.release(h, releaseAt({130, 106}));
    ASSERT_EQ(h.entries, std::vector<std::string>{"editor.pen.change"});
    const doc::Node* n = added(h);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->string("fill"), "transparent");
    auto a = doc::paths::readPageAnchors(*n);
    EXPECT_LE(a.size(), 6u);
    EXPECT_GE(a.size(), 2u);
    EXPECT_TRUE(a[1].in && a[1].out);
}

TEST(FreePenTool, TinyStrokesAndEscapeLeaveNothing) {
    PenTestHost h(emptyPage());
    FreePenTool pen;
    pen.press(h, pressAt({100, 100}));
    // The pointer ends 0.2 units from the press, too short to count as a stroke.
    pen.release(h, releaseAt({100.2, 100})); // a click
    pen.press(h, pressAt({100, 100}));
    pen.move(h, dragTo({120, 100}, {100, 100}));
    EXPECT_TRUE(key(pen, h, Qt::Key_Escape));
    // The button is still down when Escape arrives, so this late release must not commit the
    // abandoned stroke.
    pen.release(h, releaseAt({120, 100}));
    EXPECT_TRUE(h.entries.empty());
    EXPECT_EQ(h.document()->nodes.size(), 0u);
}

} // namespace
} // namespace zuv::canvas::tools
