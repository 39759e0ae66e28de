// The select tool on the real page canvas widget, driven by synthetic pointer and key
// events under the offscreen platform: documents, selections and history entries after
// each gesture.

#include "canvas_interaction_support.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <functional>

namespace zuv::canvas {
namespace {

using namespace testing;
using Ids = std::vector<std::string>;

doc::Json nodes() {
    return doc::Json::array({
        rectNode("a", 100, 100, 100, 80, "#3366cc"),
        rectNode("b", 400, 100, 100, 80, "#cc6633"),
        [] {
            doc::Json l = rectNode("L", 100, 400, 80, 80, "#999999");
            l["locked"] = true;
            return l;
        }(),
        {{"id", "g"}, {"kind", "group"}, {"x", 600}, {"y", 400}, {"width", 130}, {"height", 50}},
        [] {
            doc::Json n = rectNode("ga", 600, 400, 50, 50, "#11aa55");
            n["parentId"] = "g";
            return n;
        }(),
        [] {
            doc::Json n = rectNode("gb", 680, 400, 50, 50, "#11aa55");
            n["parentId"] = "g";
            return n;
        }(),
    });
}

constexpr auto kNone = Qt::NoModifier;
constexpr auto kShift = Qt::ShiftModifier;
// During a drag Ctrl turns snapping off, so the checked offsets are the pointer's own. It also
// picks the exact member of a group, so a case that needs the whole group must do without it.
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kAlt = Qt::AltModifier;

// One gesture and what it must leave behind. Equal from and to points mean a click, different ones
// a drag; check runs on the editor after the gesture.
struct GestureCase {
    const char* name;
    std::optional<QPointF> preselect; // clicked first
    QPointF from, to;
    Qt::KeyboardModifiers mods;
    size_t entries; // history entries after the gesture (the page opens with one)
    std::function<void(Editor&)> check;
};

TEST(CanvasInteraction, GesturesWithModifiers) {
    const GestureCase cases[] = {
        {"click selects the node",
         {},
         {150, 140},
         {150, 140},
         kNone,
         1,
         [](Editor& e) { EXPECT_EQ(e.selected(), Ids{"a"}); }},
        {"a drag moves the node",
         {},
         {150, 140},
         {183, 187},
         kCtrl,
         2,
         [](Editor& e) {
             EXPECT_EQ(e.node("a").x(), 133);
             EXPECT_EQ(e.node("a").y(), 147);
             EXPECT_EQ(e.editor().getHistoryEntries().back().name,
                       "editor.history.entry.transform");
             EXPECT_EQ(e.selected(), Ids{"a"});
         }},
        {"Shift keeps the larger axis",
         {},
         {150, 140},
         {180, 150},
         kShift | kCtrl,
         2,
         [](Editor& e) {
             EXPECT_EQ(e.node("a").x(), 130);
             EXPECT_EQ(e.node("a").y(), 100);
         }},
        {"under the threshold nothing moves",
         {},
         {150, 140},
         {152, 141},
         kNone,
         1,
         [](Editor& e) {
             // An offset of (2, 1) is too short for a drag, so the press counts as a click: it
             // selects but writes no entry.
             EXPECT_EQ(e.node("a").x(), 100);
             EXPECT_EQ(e.selected(), Ids{"a"});
         }},
        {"a press on a locked node draws a marquee",
         {},
         {140, 440},
         {740, 470},
         kNone,
         1,
         [](Editor& e) {
             // The press at (140, 440) is inside L, yet the marquee starts there. It runs to (740,
             // 470) and touches L, ga and gb; L is left out as locked, and the group shows up as
             // its two members.
             EXPECT_EQ(e.node("L").x(), 100);
             EXPECT_EQ(e.selected(), (Ids{"ga", "gb"}));
         }},
        {"the marquee selects what it touches",
         {},
         {50, 50},
         {410, 150},
         kNone,
         1,
         [](Editor& e) {
             // The marquee ends at x = 410, 10 units into b, so touching is enough and b need not
             // lie inside.
             EXPECT_EQ(e.selected(), (Ids{"a", "b"}));
         }},
        {"Shift adds a clicked node",
         QPointF(150, 140),
         {450, 140},
         {450, 140},
         kShift,
         1,
         [](Editor& e) {
             EXPECT_EQ(e.selected(), (Ids{"a", "b"}));
         }},
        {"Shift on a selected node removes it",
         QPointF(150, 140),
         {150, 140},
         {150, 140},
         kShift,
         1,
         [](Editor& e) { EXPECT_EQ(e.selected(), Ids{}); }},
        {"Alt drags a duplicate",
         {},
         {150, 140},
         {150, 300},
         kAlt,
         2,
         [](Editor& e) {
             // Six nodes and the copy. The original stays at y = 100 while the copy, moved by 300
             // - 140 = 160, ends at 260 and becomes the selection; copying and moving make one
             // entry together.
             EXPECT_EQ(e.doc()->nodes.size(), 7u);
             EXPECT_EQ(e.node("a").y(), 100);
             ASSERT_EQ(e.selected().size(), 1u);
             EXPECT_NE(e.selected()[0], "a");
             EXPECT_EQ(e.node(e.selected()[0]).y(), 260);
         }},
        {"the se handle resizes",
         QPointF(150, 140),
         {200, 180},
         {230, 200},
         kCtrl,
         2,
         [](Editor& e) {
             EXPECT_EQ(e.node("a").width(), 130);
             EXPECT_EQ(e.node("a").height(), 100);
             EXPECT_EQ(e.node("a").x(), 100);
         }},
        {"Shift on a handle keeps the ratio",
         QPointF(150, 140),
         {200, 180},
         {250, 180},
         kShift | kCtrl,
         2,
         [](Editor& e) {
             // Width 100 + 50 = 150 is a factor of 1.5, so the height goes from 80 to 120 although
             // the pointer stays at y = 180.
             EXPECT_EQ(e.node("a").width(), 150);
             EXPECT_EQ(e.node("a").height(), 120);
         }},
        {"Alt on a handle resizes from the centre",
         QPointF(150, 140),
         {200, 180},
         {210, 190},
         kAlt | kCtrl,
         2,
         [](Editor& e) {
             // The offset (10, 10) counts on both sides: 100 + 2 * 10 wide, 80 + 2 * 10 high, and
             // x goes back by 10 to 90.
             EXPECT_EQ(e.node("a").x(), 90);
             EXPECT_EQ(e.node("a").width(), 120);
             EXPECT_EQ(e.node("a").height(), 100);
         }},
        {"the nw handle keeps the se corner",
         QPointF(150, 140),
         {100, 100},
         {80, 90},
         kCtrl,
         2,
         [](Editor& e) {
             // The corner moves by (-20, -10). The width grows by the same 20, so the right edge
             // stays at 80 + 120 = 200.
             EXPECT_EQ(e.node("a").x(), 80);
             EXPECT_EQ(e.node("a").y(), 90);
             EXPECT_EQ(e.node("a").width(), 120);
         }},
        {"the grip rotates in 15-degree steps with Shift",
         QPointF(150, 140),
         {150, 80},
         {212, 140},
         kShift,
         2,
         [](Editor& e) { EXPECT_EQ(e.node("a").rotation(), 90); }},
        {"a group member selects its group",
         {},
         {620, 420},
         {620, 420},
         kNone,
         1,
         [](Editor& e) {
             EXPECT_EQ(e.selected(), (Ids{"ga", "gb"}));
             EXPECT_EQ(e.ix->selection().group, "g");
         }},
        {"dragging a member moves the group",
         {},
         {620, 420},
         {620, 520},
         kNone,
         2,
         [](Editor& e) {
             // The pointer is over ga alone, yet gb and the group's own box move by the same 100.
             EXPECT_EQ(e.node("g").y(), 500);
             EXPECT_EQ(e.node("gb").y(), 500);
         }},
        {"Ctrl drags the exact member",
         {},
         {620, 420},
         {620, 520},
         kCtrl,
         2,
         [](Editor& e) {
             EXPECT_EQ(e.node("ga").y(), 500);
             EXPECT_EQ(e.node("gb").y(), 400);
         }},
        {"a second click on a selected group picks the member",
         QPointF(620, 420),
         {700, 420},
         {700, 420},
         kNone,
         1,
         [](Editor& e) { EXPECT_EQ(e.selected(), Ids{"gb"}); }},
        {"Ctrl selects the exact node",
         {},
         {620, 420},
         {620, 420},
         kCtrl,
         1,
         [](Editor& e) { EXPECT_EQ(e.selected(), Ids{"ga"}); }},
        {"an empty click clears",
         QPointF(150, 140),
         {300, 300},
         {300, 300},
         kNone,
         1,
         [](Editor& e) { EXPECT_EQ(e.selected(), Ids{}); }},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(nodes());
        // This click must not write history, since c.entries counts just the opening and the
        // gesture itself.
        if (c.preselect) e.click(*c.preselect);
        if (c.from == c.to)
            e.click(c.from, c.mods);
        else
            e.drag(c.from, c.to, c.mods);
        EXPECT_FALSE(e.ix->gestureActive());
        EXPECT_EQ(e.entries(), c.entries);
        c.check(e);
        // The editor's selection is the canvas's.
        EXPECT_EQ(e.editor().selection().ids, e.selected());
    }
}

// Escape must take back two things: the drag, and the selection made by the press. b is selected
// first so that a return to the earlier selection can be told from an empty one.
TEST(CanvasInteraction, EscapeRestoresDocumentAndSelection) {
    Editor e(nodes());
    e.click({450, 140});
    e.press({150, 140});
    e.moveTo({200, 200});
    e.moveTo({250, 260});
    EXPECT_TRUE(e.ix->gestureActive());
    EXPECT_EQ(e.node("a").x(), 200); // the preview is in the editor
    EXPECT_EQ(e.selected(), Ids{"a"});
    e.tap(Qt::Key_Escape);
    EXPECT_FALSE(e.ix->gestureActive());
    EXPECT_EQ(e.node("a").x(), 100);
    EXPECT_EQ(e.selected(), Ids{"b"});
    // The button is still down after Escape. Its release must find no gesture left to commit, so
    // the opening stays the only entry.
    e.release({250, 260});
    EXPECT_EQ(e.entries(), 1u);
    EXPECT_EQ(e.node("a").x(), 100);
}

// A gesture must not stay open when its release may go elsewhere. Each way of losing the input is
// tried in the middle of a drag and must put a back at 100.
TEST(CanvasInteraction, LosingTheWindowOrAModalDialogEndsTheGestureAsEscape) {
    for (QEvent::Type type : {QEvent::WindowDeactivate, QEvent::FocusOut}) {
        Editor e(nodes());
        e.press({150, 140});
        e.moveTo({220, 220});
        ASSERT_TRUE(e.ix->gestureActive());
        if (type == QEvent::FocusOut) {
            QFocusEvent f(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(&e.view, &f);
        } else {
            QEvent ev(type);
            QApplication::sendEvent(&e.view, &ev);
        }
        EXPECT_FALSE(e.ix->gestureActive());
        EXPECT_EQ(e.node("a").x(), 100);
        e.release({220, 220});
        EXPECT_EQ(e.entries(), 1u);
    }
    Editor e(nodes());
    e.press({150, 140});
    e.moveTo({220, 220});
    // Declared after the editor, so it is destroyed before its parent view, which would otherwise
    // try to delete a dialog on the stack.
    QDialog dialog(&e.view);
    dialog.setModal(true);
    dialog.show();
    QApplication::processEvents();
    EXPECT_FALSE(e.ix->gestureActive());
    EXPECT_EQ(e.node("a").x(), 100);
}

TEST(CanvasInteraction, AFinishedDragIsOneUndoableEntry) {
    Editor e(nodes());
    e.press({150, 140}, kCtrl);
    // Sixty moves of (1, 0.5) end at (210, 170), an offset of (60, 30). However many previews come
    // between, the release makes one entry.
    for (int i = 1; i <= 60; ++i)
        e.moveTo({150.0 + i, 140.0 + i / 2.0}, kCtrl);
    e.release({210, 170}, kCtrl);
    EXPECT_EQ(e.entries(), 2u);
    EXPECT_EQ(e.node("a").x(), 160);
    e.store.editPage(e.pageId,
                     [](doc::history::PageEditor& ed) { return Result<bool>(ed.undo()); });
    e.ix->showDocument(e.pageId, e.doc());
    EXPECT_EQ(e.node("a").x(), 100);
    EXPECT_EQ(e.ix->document(), e.doc());
}

TEST(CanvasInteraction, AnInFlowChildReturnsToItsFlowPositionOnRelease) {
    // A vertical stack: one fills y 100..150, and with the gap of 10 two starts at 160, where its
    // own y already puts it.
    doc::Json n = doc::Json::array({
        {{"id", "stack"},
         {"kind", "group"},
         {"frame", true},
         {"x", 100},
         {"y", 100},
         {"width", 200},
         {"height", 300},
         {"autoLayout", {{"direction", "vertical"}, {"gap", 10}, {"padding", 0}}}},
        [] {
            doc::Json c = rectNode("one", 100, 100, 200, 50, "#123456");
            c["parentId"] = "stack";
            return c;
        }(),
        [] {
            doc::Json c = rectNode("two", 100, 160, 200, 50, "#654321");
            c["parentId"] = "stack";
            return c;
        }(),
    });
    Editor e(n);
    const double flowY = e.node("two").y();
    e.press({200, 185}, kCtrl);
    e.moveTo({300, 400}, kCtrl);
    e.moveTo({500, 500}, kCtrl);
    // The pointer is 300 units right of the press, so the preview shows x = 400, outside the
    // stack, which ends at 300. The release hands the position back to the layout: x is the
    // stack's 100 again.
    EXPECT_EQ(e.node("two").x(), 400); // the preview follows the pointer
    e.release({500, 500}, kCtrl);
    EXPECT_EQ(e.node("two").x(), 100);
    EXPECT_EQ(e.node("two").y(), flowY);
}

TEST(CanvasInteraction, ALinesEndpointDragsAlone) {
    doc::Json n = nodes();
    // With base and actual size equal the points are unscaled, so the ends lie at (300, 300) and
    // (500, 400).
    n.push_back(
        {{"id", "l"},
         {"kind", "path"},
         {"line", true},
         {"x", 300},
         {"y", 300},
         {"width", 200},
         {"height", 100},
         {"baseWidth", 200},
         {"baseHeight", 100},
         {"points", doc::Json::array({doc::Json::array({0, 0}), doc::Json::array({200, 100})})},
         {"stroke", "#000000"},
         {"strokeWidth", 0}});
    Editor e(n);
    e.click({400, 350});
    ASSERT_EQ(e.selected(), Ids{"l"});
    e.drag({500, 400}, {520, 480}, kCtrl);
    auto ends = viewport::lineEndpoints(e.node("l"));
    ASSERT_TRUE(ends);
    EXPECT_EQ((*ends)[0], (doc::Point{300, 300}));
    EXPECT_EQ((*ends)[1], (doc::Point{520, 480}));
    EXPECT_EQ(e.entries(), 2u);
}

// An undo from outside arrives while a's drag is previewed. It must take back b's finished move,
// not just the preview, and leave no gesture that the later release could commit.
TEST(CanvasInteraction, UndoDuringADragEndsIt) {
    Editor e(nodes());
    e.drag({450, 140}, {480, 170}, kCtrl); // one entry to undo
    ASSERT_EQ(e.entries(), 2u);
    e.press({150, 140}, kCtrl);
    e.moveTo({220, 220}, kCtrl);
    ASSERT_TRUE(e.ix->gestureActive());
    e.store.editPage(e.pageId,
                     [](doc::history::PageEditor& ed) { return Result<bool>(ed.undo()); });
    e.ix->showDocument(e.pageId, e.doc());
    EXPECT_FALSE(e.ix->gestureActive());
    e.release({220, 220}, kCtrl);
    EXPECT_EQ(e.node("a").x(), 100);
    EXPECT_EQ(e.node("b").x(), 400); // the undo stands
    EXPECT_EQ(e.ix->document(), e.doc());
    // A new gesture can begin: nothing was left pending in the editor.
    e.drag({150, 140}, {160, 150}, kCtrl);
    EXPECT_EQ(e.node("a").x(), 110);
}

// Catching and letting go use different distances, so a small wobble of the pointer doesn't make
// the node jump: at 3 units it catches, at 7 it still holds, at 10 it is free.
TEST(CanvasInteraction, ASnapHoldsUntilThePointerLeavesByNinePixels) {
    Editor e(nodes());
    // a's right edge is 200; b's left edge 400. Move a so its right edge nears 400.
    e.press({150, 140});
    e.moveTo({200, 140});
    e.moveTo({347, 140}); // right edge at 397: 3 away, snaps to 400
    EXPECT_EQ(e.node("a").x(), 300);
    ASSERT_FALSE(e.ix->overlay().marks.empty());
    EXPECT_EQ(e.ix->overlay().marks.front().type, "v");
    e.moveTo({343, 140}); // 7 away, held
    EXPECT_EQ(e.node("a").x(), 300);
    e.moveTo({340, 140}); // 10 away, free
    EXPECT_EQ(e.node("a").x(), 290);
    e.release({340, 140});
    EXPECT_TRUE(e.ix->overlay().marks.empty());
}

TEST(CanvasInteraction, WheelAndZoomKeysMoveTheStoresCamera) {
    Editor e(nodes());
    {
        // One notch down, -120, pans by -100. The check reads the camera from the store, so the
        // interaction has to write it there.
        QWheelEvent w({300, 200}, e.view.mapToGlobal(QPointF(300, 200)), QPoint(0, 0),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&e.view, &w);
    }
    EXPECT_NEAR(e.store.active()->editorCamera.panY, -100, 1e-9);
    EXPECT_TRUE(e.ix->isMoving());
    {
        QWheelEvent w({300, 200}, e.view.mapToGlobal(QPointF(300, 200)), QPoint(0, 0),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        // The page point under the pointer must be the same before and after; a change of zoom
        // without a matching pan would shift it.
        doc::Point before = e.ix->toDocPoint({300, 200});
        QApplication::sendEvent(&e.view, &w);
        doc::Point after = e.ix->toDocPoint({300, 200});
        EXPECT_GT(e.ix->view().zoom, 1);
        EXPECT_NEAR(before.x, after.x, 1e-9); // zoomed at the pointer
        EXPECT_NEAR(before.y, after.y, 1e-9);
    }
    e.ix->setView({1, 0, 0});
    // More steps than the range needs, so the zoom runs into its bounds: 8 here, 0.01 in the next
    // loop. The size of a single step is not checked.
    for (int i = 0; i < 20; ++i)
        e.tap(Qt::Key_Equal, kCtrl);
    EXPECT_EQ(e.ix->view().zoom, 8);
    for (int i = 0; i < 40; ++i)
        e.tap(Qt::Key_Minus, kCtrl);
    EXPECT_EQ(e.ix->view().zoom, 0.01);
    e.tap(Qt::Key_0, kShift);
    EXPECT_EQ(e.ix->view().zoom, 1);
    e.click({150, 140});
    e.tap(Qt::Key_2, kCtrl);
    // Fits the selected node with 96 pixels to spare on each axis: 704 / 100 = 7.04 and 504 / 80 =
    // 6.3, and the smaller one wins so that both sides fit.
    EXPECT_NEAR(e.ix->view().zoom, std::min((800 - 96) / 100.0, (600 - 96) / 80.0), 1e-9);
    e.tap(Qt::Key_1, kShift);
    // The page fit has the same margin; the height decides, 504 / 600 = 0.84 against 704 / 800 =
    // 0.88.
    EXPECT_NEAR(e.ix->view().zoom, (600.0 - 96) / 600, 1e-9);
    // Non-finite requests leave the camera alone.
    viewport::View v = e.ix->view();
    e.ix->setView({NAN, 0, 0});
    e.ix->zoomAt(INFINITY, {1, 1});
    e.ix->panBy(NAN, 3);
    // NaN equals nothing, itself included, so this also fails if one got into the view.
    EXPECT_EQ(e.ix->view(), v);
    // The moving flag settles 400 ms after the last change.
    EXPECT_TRUE(e.ix->isMoving());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !e.ix->isMoving(); }, 2000));
    ASSERT_TRUE(settle(e.canvas));
    EXPECT_EQ(e.canvas.stage().lastFrame().kind, FrameKind::Full); // full quality again
}

TEST(CanvasInteraction, SpaceAndMiddleButtonDragsPan) {
    Editor e(nodes());
    e.key(Qt::Key_Space);
    e.drag({300, 300}, {340, 280});
    e.keyUp(Qt::Key_Space);
    // The pan follows the pointer one to one: 340 - 300 = 40 and 280 - 300 = -20. The middle
    // button then adds (-10, 10), which makes (30, -10).
    EXPECT_EQ(e.ix->view(), (viewport::View{1, 40, -20}));
    EXPECT_EQ(e.node("a").x(), 100);
    e.press({300, 300}, kNone, Qt::MiddleButton);
    e.mouse(QEvent::MouseMove, {290, 310}, Qt::NoButton, Qt::MiddleButton);
    e.ix->flushPointer();
    e.release({290, 310}, kNone, Qt::MiddleButton);
    EXPECT_EQ(e.ix->view(), (viewport::View{1, 30, -10}));
    EXPECT_EQ(e.entries(), 1u);
}

TEST(CanvasInteraction, HeldArrowKeysNudgeAsOneEntry) {
    Editor e(nodes());
    e.click({150, 140});
    e.key(Qt::Key_Right);
    e.key(Qt::Key_Right, kNone, true);
    // A held key may send releases marked as repeats. Such a release must not close the run, or
    // the repeats would become entries of their own; here three presses move a by 3 in one entry.
    e.keyUp(Qt::Key_Right, kNone, true);
    e.key(Qt::Key_Right, kNone, true);
    e.keyUp(Qt::Key_Right);
    EXPECT_EQ(e.node("a").x(), 103);
    EXPECT_EQ(e.entries(), 2u);
    e.tap(Qt::Key_Down, kShift);
    EXPECT_EQ(e.node("a").y(), 110);
    EXPECT_EQ(e.entries(), 3u);
    // Nothing selected: nothing moves, nothing is recorded.
    e.tap(Qt::Key_Escape);
    e.tap(Qt::Key_Left);
    EXPECT_EQ(e.entries(), 3u);
    // A locked node is not nudged.
    e.ix->setSelection(viewport::selectExactly({}, viewport::PageTree(*e.doc()), {"L"}));
    // L was put in the selection directly, since a press on a locked node doesn't select it. The
    // nudge must still skip it.
    e.tap(Qt::Key_Left);
    EXPECT_EQ(e.node("L").x(), 100);
    EXPECT_EQ(e.entries(), 3u);
}

TEST(CanvasInteraction, DoubleClickEntersAGroupAndEscapeLeavesIt) {
    Editor e(nodes());
    // The first click takes the whole group; the double click goes inside it and picks the member
    // under the pointer. From then on a plain click chooses a member.
    e.click({620, 420});
    QTest::mouseDClick(&e.view, Qt::LeftButton, {}, QPoint(620, 420));
    EXPECT_EQ(e.ix->selection().isolation, "g");
    EXPECT_EQ(e.selected(), Ids{"ga"});
    e.click({700, 420});
    EXPECT_EQ(e.selected(), Ids{"gb"});
    e.tap(Qt::Key_Escape);
    // Escape steps out by one level: the isolation ends, but the group stays selected.
    EXPECT_FALSE(e.ix->selection().isolation);
    EXPECT_EQ(e.ix->selection().group, "g");
}

TEST(CanvasInteraction, AlignmentCommandsMoveTheSelection) {
    Editor e(nodes());
    e.click({150, 140});
    e.click({450, 140}, kShift);
    e.tap(Qt::Key_D, kAlt); // right edges to the common box's
    // The common box is 100..500, so a node 100 wide ends at 500 - 100 = 400, in the same place as
    // b.
    EXPECT_EQ(e.node("a").x(), 400);
    EXPECT_EQ(e.entries(), 2u);
    EXPECT_EQ(e.editor().getHistoryEntries().back().name, "editor.history.entry.align");
    e.tap(Qt::Key_D, kAlt); // nothing moves again: no entry
    EXPECT_EQ(e.entries(), 2u);
    // a now lies under b. The click reaches b, the later one in the list, and selects it alone.
    e.click({450, 140});
    e.tap(Qt::Key_A, kAlt); // one top-level node: to the page
    EXPECT_EQ(e.node("b").x(), 0);
    EXPECT_EQ(e.entries(), 3u);
    // An empty selection: nothing moves, nothing is recorded.
    e.tap(Qt::Key_Escape);
    e.tap(Qt::Key_D, kAlt);
    EXPECT_FALSE(e.ix->distribute(viewport::Axis::Horizontal));
    EXPECT_FALSE(e.ix->nudge(1, 0));
    EXPECT_EQ(e.entries(), 3u);
}

TEST(CanvasInteraction, SeveralNodesResizeAndRotateAsOneBox) {
    Editor e(nodes());
    e.click({150, 140});
    e.click({450, 140}, kShift);
    ASSERT_EQ(e.selected(), (Ids{"a", "b"}));
    ASSERT_TRUE(e.ix->overlay().common); // the dashed common box 100..500 x 100..180
    // Its se handle: twice as wide, same height.
    e.drag({500, 180}, {900, 180}, kCtrl);
    // The box grows from 400 to 800 wide, a factor of 2 about its left edge at 100: a is 200 wide,
    // and b starts at 100 + 300 * 2 = 700.
    EXPECT_EQ(e.node("a").width(), 200);
    EXPECT_EQ(e.node("b").x(), 700);
    EXPECT_EQ(e.node("b").width(), 200);
    EXPECT_EQ(e.entries(), 2u);
    // Above the middle of the common box (100..900): a half turn about its centre.
    e.drag({500, 70}, {500, 210}, kNone);
    // On its way the pointer passes through the centre (500, 140), where it has no direction, and
    // ends straight below it.
    EXPECT_EQ(e.node("a").rotation(), 180);
    EXPECT_EQ(e.node("a").x(), 700); // its centre 200 -> 800 about 500, width 200
    EXPECT_EQ(e.entries(), 3u);
}

TEST(CanvasInteraction, AltHoverMeasuresToTheHoveredNode) {
    Editor e(nodes());
    e.click({150, 140});
    e.key(Qt::Key_Alt, kAlt);
    e.moveTo({450, 140}, kAlt, Qt::NoButton);
    const auto& m = e.ix->overlay().measures;
    // a and b share the same y range, so there is just a horizontal gap to measure: 400 - 200 =
    // 200.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].side, "horizontal");
    EXPECT_EQ(m[0].distance, 200);
    // Over empty canvas: the insets to the page.
    e.moveTo({300, 300}, kAlt, Qt::NoButton);
    EXPECT_EQ(e.ix->overlay().measures.size(), 4u);
    e.keyUp(Qt::Key_Alt);
    EXPECT_TRUE(e.ix->overlay().measures.empty());
}

TEST(CanvasInteraction, GuidesFromTheRulers) {
    Editor e(nodes());
    e.tap(Qt::Key_R, kShift);
    EXPECT_TRUE(e.ix->rulersShown());
    // Out of the top ruler: a horizontal guide at the pointer's y.
    e.drag({300, 10}, {300, 250.4});
    auto guides = viewport::guidesOf(*e.doc());
    ASSERT_EQ(guides.size(), 1u);
    // The drop at y = 250.4 is rounded to a whole unit; false marks the guide as horizontal.
    EXPECT_EQ(guides[0], (viewport::Guide{"guide-1", false, 250}));
    EXPECT_EQ(e.entries(), 2u);
    EXPECT_EQ(e.editor().getHistoryEntries().back().name, "editor.history.entry.guides");
    // Moving it, and Escape restoring it.
    e.press({300, 250});
    e.moveTo({300, 320});
    // The preview is already in the store's document, so Escape has to take it out again, without
    // an entry.
    EXPECT_EQ(viewport::guidesOf(*e.doc())[0].pos, 320);
    e.tap(Qt::Key_Escape);
    e.release({300, 320});
    EXPECT_EQ(viewport::guidesOf(*e.doc())[0].pos, 250);
    EXPECT_EQ(e.entries(), 2u);
    // Dropped on the ruler, it is deleted.
    e.drag({300, 250}, {300, 8});
    EXPECT_TRUE(viewport::guidesOf(*e.doc()).empty());
    EXPECT_EQ(e.entries(), 3u);
}

// The picture is the behaviour: handles, outline and a smart guide on the widget's pixels.
TEST(CanvasInteraction, ScreenshotOfASelectionWithHandlesAndSmartGuides) {
    Editor e(nodes());
    e.press({150, 140});
    e.moveTo({200, 140});
    e.moveTo({347, 141}); // snaps a's right edge to b's left (400) and the tops (100)
    ASSERT_TRUE(settle(e.canvas));
    QImage shot = e.view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    shot.save(QString(ZUV_SCREENSHOT_DIR) + "/canvas-drag-smart-guides.png");
    const double r = e.view.devicePixelRatioF();
    // Positions are in widget units but the grabbed image is in device pixels, so each is
    // multiplied by the ratio.
    auto px = [&](double x, double y) { return QColor(shot.pixel(int(x * r), int(y * r))); };
    const QColor selection(0xb2, 0xff, 0xd6);
    // The dragged node's box is 300..400 x 100..180; its nw handle is white inside.
    EXPECT_EQ(px(302, 102), QColor(Qt::white));
    EXPECT_EQ(px(296, 98), selection); // the handle's outline
    // The tops snapped to b's: the guide reaches 8 units past both boxes.
    EXPECT_EQ(px(505, 100), selection);
    // b ends at 500, so the guide stops at 508: 505 is on it, 512 past it.
    EXPECT_NE(px(512, 100), selection);
    // The right edge met b's left edge and the page centre: that guide crosses the stage.
    EXPECT_EQ(px(400, 500), selection);
    e.release({347, 141});
    ASSERT_TRUE(settle(e.canvas));
    QImage still = e.view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    still.save(QString(ZUV_SCREENSHOT_DIR) + "/canvas-selection-handles.png");
    auto at = [&](double x, double y) { return QColor(still.pixel(int(x * r), int(y * r))); };
    EXPECT_NE(at(400, 500), selection); // guides cleared
    EXPECT_NE(at(505, 100), selection);
    EXPECT_EQ(at(300, 100), QColor(Qt::white));
    // The size label sits 6 pixels below the box.
    EXPECT_EQ(at(350, 187), selection);
    // The box ends at 180 and the label begins near 186, so 183 is in the gap and 187 on the
    // label.
    EXPECT_NE(at(350, 183), selection);
}

// Handles on whole device pixels with outlines one stage pixel (whole device pixels) wide,
// no blended pixels around them. Run once more at ratio 2 (canvas_page_crisp_hidpi).
TEST(CanvasInteraction, MarksAreCrispAtTheDevicePixelRatio) {
    Editor e(nodes());
    e.click({150, 140});
    ASSERT_TRUE(settle(e.canvas));
    const double r = e.view.devicePixelRatioF();
    // With this variable set the test insists on ratio 2, so a run whose platform did not apply
    // the ratio fails instead of repeating the one at 1.
    if (qEnvironmentVariableIsSet("ZUV_REQUIRE_HIDPI")) {
        ASSERT_EQ(r, 2);
    }
    QImage shot = e.view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor selection(0xb2, 0xff, 0xd6), fill(0x33, 0x66, 0xcc), white(Qt::white);
    const int lw = std::max(1, int(std::lround(r)));
    // The nw handle at (100, 100): 8 stage pixels square.
    const int side = int(std::lround(8 * r));
    // The square is centred on the corner: at ratio 1 it covers 96..103, at ratio 2 it starts at
    // 200 - 8 = 192 and covers 192..207.
    const int x0 = int(std::lround(100 * r - side / 2.0)),
              y0 = int(std::lround(100 * r - side / 2.0));
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) {
            // At ratio 2 the columns 192, 193, 206 and 207 are outline, and so are the same rows;
            // the inside must be pure white. The check is an assertion, so the first wrong pixel
            // ends the test instead of printing hundreds.
            bool border = x < x0 + lw || x >= x0 + side - lw || y < y0 + lw || y >= y0 + side - lw;
            ASSERT_EQ(QColor(shot.pixel(x, y)), border ? selection : white) << x << "," << y;
        }
    // The outline of the left edge, half-way down: lw columns of the colour, then the page
    // on one side and the node on the other, nothing in between.
    const int y = int(140 * r);
    // A line of odd width starts on the edge's own pixel, one of even width lies half on each
    // side: column 100 at ratio 1, columns 199 and 200 at ratio 2.
    const int first = lw % 2 ? int(std::lround(100 * r)) : int(std::lround(100 * r)) - lw / 2;
    for (int x = first; x < first + lw; ++x)
        EXPECT_EQ(QColor(shot.pixel(x, y)), selection) << x;
    // The neighbours must be exact colours: at ratio 2 column 198 is page and 201 is fill.
    // Smoothing would mix them with the outline.
    EXPECT_EQ(QColor(shot.pixel(first - 1, y)), white);
    EXPECT_EQ(QColor(shot.pixel(first + lw, y)), fill);
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    shot.save(QString(ZUV_SCREENSHOT_DIR) + QString("/canvas-crisp-dpr%1.png").arg(r));
    // Several selected: each node's outline is as crisp, at b's left edge too.
    e.click({450, 140}, kShift);
    ASSERT_TRUE(settle(e.canvas));
    QImage many = e.view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // b's edge at 400 follows the same rule: column 400 at ratio 1, 799 and 800 at ratio 2.
    const int bx = lw % 2 ? int(std::lround(400 * r)) : int(std::lround(400 * r)) - lw / 2;
    for (int x = bx; x < bx + lw; ++x)
        EXPECT_EQ(QColor(many.pixel(x, y)), selection) << x;
    EXPECT_EQ(QColor(many.pixel(bx - 1, y)), white);
    EXPECT_EQ(QColor(many.pixel(bx + lw, y)), QColor(0xcc, 0x66, 0x33));
}

} // namespace
} // namespace zuv::canvas
