// The pens and path editing on the real page canvas widget, driven by synthetic pointer and
// key events under the offscreen platform: the nodes and history entries each sequence
// leaves, and a screenshot of a draft.

#include "canvas_interaction_support.h"

#include "canvas/tools/canvas_tool.h"
#include "canvas/tools/path_edit_tool.h"
#include "canvas/tools/pen_overlay.h"
#include "canvas/tools/pen_tool.h"
#include "canvas/tools/tool_settings.h"
#include "document/paths/pen_anchor.h"
#include "document/paths/pen_node.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

namespace zuv::canvas {
namespace {

using namespace testing;
using doc::paths::PenAnchors;

// Every test builds its own editor over the same small page, sends pointer and key events, then
// reads the result back out of the document as anchors. Expected positions are the event positions
// themselves, so the tests rely on page and view coordinates coinciding, and none of them moves
// the camera. History is checked as a difference from a count taken before the sequence. The
// screenshot tests must let the canvas settle before they grab it, since they sample single
// pixels.
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kAlt = Qt::AltModifier;

// The node comes from the same builder for page and pen data, then gets a fixed id so that tests
// can look it up by name.
doc::Json penPathJson(const std::string& id, const PenAnchors& a) {
    doc::Json n = doc::paths::buildPenNode(a, {"#ffffff", 2, std::nullopt})->json();
    n["id"] = id;
    return n;
}

// x steps by 50 while y alternates between 100 and 200. Tests depend on this: index 1 is the
// anchor at (150, 200), and (225, 150) is the midpoint of the last segment.
PenAnchors zigzag() {
    return {doc::paths::anchorAt({100, 100}), doc::paths::anchorAt({150, 200}),
            doc::paths::anchorAt({200, 100}), doc::paths::anchorAt({250, 200})};
}

// The box covers 500..620 by 300..390, clear of the zigzag, so a click at (560, 340) selects it
// and nothing of the path.
doc::Json page() {
    return doc::Json::array(
        {rectNode("box", 500, 300, 120, 90, "#3366cc"), penPathJson("zig", zigzag())});
}

// The node a pen sequence added: the one selected.
const doc::Node* drawn(const Editor& e) {
    // Anything but exactly one selected node gives null, which anchorsOf() turns into an empty
    // list, so a failed sequence shows up as a wrong size and not as a crash.
    auto ids = e.selected();
    return ids.size() == 1 ? e.doc()->find(ids.front()) : nullptr;
}

PenAnchors anchorsOf(const doc::Node* n) {
    return n ? doc::paths::readPageAnchors(*n) : PenAnchors{};
}

TEST(CanvasPen, ClickClickClickEnter) {
    Editor e(page());
    ASSERT_TRUE(e.ix->setActiveTool("pen"));
    size_t before = e.entries();
    for (QPointF p : {QPointF(100, 350), QPointF(200, 350), QPointF(200, 450)})
        e.click(p);
    EXPECT_EQ(e.entries(), before); // the draft is only marks
    e.tap(Qt::Key_Return);
    EXPECT_EQ(e.entries(), before + 1);
    const doc::Node* n = drawn(e);
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->flag("pen"));
    PenAnchors a = anchorsOf(n);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_NEAR(a[1].p.x, 200, 1e-6);
    EXPECT_NEAR(a[2].p.y, 450, 1e-6);
    EXPECT_EQ(e.ix->activeTool(), "pen"); // the pen stays for the next path
    // One undo takes the whole path away.
    std::string id = n->id();
    // The id was copied beforehand, so the lookup after the undo does not lean on a node pointer
    // taken from the earlier document.
    e.store.editPage(e.pageId,
                     [](doc::history::PageEditor& ed) { return Result<bool>(ed.undo()); });
    EXPECT_FALSE(e.doc()->find(id));
}

TEST(CanvasPen, DragsPullHandlesWithAltAndShift) {
    // out is the expected handle relative to its anchor, and mirrored tells whether an opposite in
    // handle must exist. The drag (200, 400) to (240, 430) gives (40, 30), of length 50 at about
    // 37 degrees. Shift turns it to 45 degrees and keeps the length, hence 50 / sqrt(2) on both
    // axes.
    struct Case {
        Qt::KeyboardModifiers mods;
        doc::Point out;
        bool mirrored;
    } cases[] = {
        {Qt::NoModifier, {40, 30}, true},
        {kAlt, {40, 30}, false},
        {kShift, {50 / std::sqrt(2.0), 50 / std::sqrt(2.0)}, true},
    };
    for (const Case& c : cases) {
        Editor e(page());
        ASSERT_TRUE(e.ix->setActiveTool("pen"));
        e.click({100, 400});
        // This drag makes the second anchor, index 1; the click before it only supplies the start,
        // because the finished path is expected to have two anchors.
        e.drag({200, 400}, {240, 430}, c.mods);
        e.tap(Qt::Key_Return);
        PenAnchors a = anchorsOf(drawn(e));
        ASSERT_EQ(a.size(), 2u);
        // Stops here when the handle is absent, since the next lines dereference the optional.
        ASSERT_TRUE(a[1].out);
        EXPECT_NEAR(a[1].out->x, c.out.x, 1e-6);
        EXPECT_NEAR(a[1].out->y, c.out.y, 1e-6);
        EXPECT_EQ(a[1].in.has_value(), c.mirrored);
    }
}

TEST(CanvasPen, ClickingTheFirstAnchorClosesWithoutEnter) {
    Editor e(page());
    ASSERT_TRUE(e.ix->setActiveTool("pen"));
    size_t before = e.entries();
    // The last point is about 3.6 units from the first anchor, near enough to count as a hit on
    // it, so it closes the path and adds no fourth anchor.
    for (QPointF p : {QPointF(100, 350), QPointF(200, 350), QPointF(150, 450), QPointF(103, 352)})
        e.click(p);
    EXPECT_EQ(e.entries(), before + 1);
    PenAnchors a = anchorsOf(drawn(e));
    ASSERT_EQ(a.size(), 3u);
    // Closing is recorded as a flag on the last anchor, not as a repeated first point.
    EXPECT_TRUE(a.back().close);
}

TEST(CanvasPen, ShiftSnapsTheNextAnchorTo45Degrees) {
    Editor e(page());
    ASSERT_TRUE(e.ix->setActiveTool("pen"));
    e.click({100, 400});
    // The offset (100, 12) is about 7 degrees and snaps to level, so y returns to 400. The next
    // offset, about (60, 70), snaps to the diagonal, where dx equals dy.
    e.click({200, 412}, kShift);
    e.click({260, 470}, kShift);
    e.tap(Qt::Key_Return);
    PenAnchors a = anchorsOf(drawn(e));
    ASSERT_EQ(a.size(), 3u);
    EXPECT_NEAR(a[1].p.y, 400, 1e-6);
    EXPECT_NEAR(a[2].p.x - a[1].p.x, a[2].p.y - a[1].p.y, 1e-6);
}

TEST(CanvasPen, BackspaceAndEscape) {
    Editor e(page());
    ASSERT_TRUE(e.ix->setActiveTool("pen"));
    size_t before = e.entries();
    e.click({100, 400});
    e.click({200, 400});
    e.click({200, 500});
    // Removes the anchor placed last, so Enter commits the remaining two as one entry.
    e.tap(Qt::Key_Backspace);
    e.tap(Qt::Key_Return);
    EXPECT_EQ(e.entries(), before + 1);
    EXPECT_EQ(anchorsOf(drawn(e)).size(), 2u);
    // The pen is still active after the commit, so this click starts a second draft.
    e.click({100, 500});
    e.tap(Qt::Key_Backspace); // the only anchor: the draft is gone
    e.tap(Qt::Key_Return);
    EXPECT_EQ(e.entries(), before + 1);
    e.click({100, 500});
    e.click({150, 550});
    // Escape throws the two-anchor draft away, where Enter would have committed it, and goes back
    // to the select tool.
    e.tap(Qt::Key_Escape);
    EXPECT_EQ(e.entries(), before + 1);
    EXPECT_EQ(e.ix->activeTool(), "select");
}

TEST(CanvasPen, CurvaturePen) {
    Editor e(page());
    ASSERT_TRUE(e.ix->setActiveTool("curvature_pen"));
    for (QPointF p : {QPointF(100, 400), QPointF(200, 450), QPointF(300, 400)})
        e.click(p);
    e.tap(Qt::Key_Return);
    PenAnchors a = anchorsOf(drawn(e));
    ASSERT_EQ(a.size(), 3u);
    ASSERT_TRUE(a[1].out && a[1].in);
    // The handle is one sixth of the vector between the neighbours: (300, 400) - (100, 400) =
    // (200, 0), so (33.3, 0). The end anchors lack the handle that would point out of the open
    // path.
    EXPECT_NEAR(a[1].out->x, 200.0 / 6, 1e-6);
    EXPECT_NEAR(a[1].out->y, 0, 1e-6);
    EXPECT_FALSE(a[0].in);
    EXPECT_FALSE(a[2].out);
}

TEST(CanvasPen, FreeformStrokeOfThirtyUnitsHasAtMostSixAnchors) {
    Editor e(page());
    ASSERT_TRUE(e.ix->setActiveTool("free_pen"));
    size_t before = e.entries();
    e.press({100, 400});
    // With the press this feeds 31 points on one straight line to (130, 409); the anchor limit
    // below fails if the samples are kept as they are.
    for (int i = 1; i <= 30; ++i)
        e.moveTo({100.0 + i, 400.0 + 0.3 * i});
    e.release({130, 409});
    // The release alone commits the stroke; no Enter is sent.
    EXPECT_EQ(e.entries(), before + 1);
    PenAnchors a = anchorsOf(drawn(e));
    EXPECT_GE(a.size(), 2u);
    EXPECT_LE(a.size(), 6u);
}

TEST(CanvasPen, PathEditSequence) {
    Editor e(page());
    e.click({150, 200}); // the zigzag's middle anchor lies on its outline
    ASSERT_EQ(e.selected(), std::vector<std::string>{"zig"});
    e.tap(Qt::Key_Return);
    ASSERT_EQ(e.ix->activeTool(), "path_edit");
    size_t before = e.entries();
    // Select an anchor and drag it.
    e.drag({150, 200}, {170, 230});
    // The whole drag is one entry, and the neighbouring anchor must stay where it was.
    EXPECT_EQ(e.entries(), before + 1);
    PenAnchors a = anchorsOf(e.doc()->find("zig"));
    EXPECT_NEAR(a[1].p.x, 170, 1e-6);
    EXPECT_NEAR(a[1].p.y, 230, 1e-6);
    EXPECT_NEAR(a[0].p.x, 100, 1e-6);
    // Alt converts it to smooth.
    e.click({170, 230}, kAlt);
    a = anchorsOf(e.doc()->find("zig"));
    EXPECT_TRUE(a[1].in && a[1].out);
    EXPECT_EQ(e.entries(), before + 2);
    // A press on the segment 2 -> 3 inserts an anchor there.
    e.click({225, 150});
    a = anchorsOf(e.doc()->find("zig"));
    // The new anchor goes between the old indices 2 and 3, so it is index 3 and the old last one
    // becomes 4.
    ASSERT_EQ(a.size(), 5u);
    EXPECT_NEAR(a[3].p.x, 225, 1.5);
    EXPECT_EQ(e.entries(), before + 3);
    // Backspace deletes it again.
    e.tap(Qt::Key_Backspace);
    EXPECT_EQ(anchorsOf(e.doc()->find("zig")).size(), 4u);
    EXPECT_EQ(e.entries(), before + 4);
    e.tap(Qt::Key_Escape);
    EXPECT_EQ(e.ix->activeTool(), "select");
}

TEST(CanvasPen, DoubleClickOnASelectedPenPathBeginsEditing) {
    Editor e(page());
    e.click({150, 200});
    // The earlier click supplies the first press and release of the pair; this event and the
    // release after it complete the sequence a real double-click produces.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(150, 200),
                    e.view.mapToGlobal(QPointF(150, 200)), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&e.view, &dbl);
    e.release({150, 200});
    EXPECT_EQ(e.ix->activeTool(), "path_edit");
    // Selecting another node ends the edit.
    e.click({560, 340});
    EXPECT_EQ(e.ix->activeTool(), "select");
    EXPECT_EQ(e.selected(), std::vector<std::string>{"box"});
}

TEST(CanvasPen, ScreenshotOfADraftWithAnchorsAndRubberBand) {
    Editor e(page());
    ASSERT_TRUE(e.ix->setActiveTool("pen"));
    e.click({100, 350});
    e.drag({250, 350}, {290, 380});
    e.click({250, 500});
    // A move with no button held is a hover, which makes the rubber band reach for the pointer.
    e.moveTo({120, 520}, {}, Qt::NoButton);
    ASSERT_TRUE(settle(e.canvas));
    QImage shot = e.view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    shot.save(QString(ZUV_SCREENSHOT_DIR) + "/canvas-pen-draft.png");
    // The grabbed image is in device pixels, so px() scales view coordinates by this ratio before
    // it samples.
    const double r = e.view.devicePixelRatioF();
    auto px = [&](double x, double y) { return QColor(shot.pixel(int(x * r), int(y * r))); };
    EXPECT_EQ(px(250, 500), tools::kPenPurple); // the active anchor
    EXPECT_EQ(px(100, 350), QColor(Qt::white)); // the first anchor
    EXPECT_EQ(px(250, 350), QColor(Qt::white)); // a plain anchor
    int purple = 0;
    for (int x = 140; x < 240; ++x) {
        // Follows the straight line from the active anchor (250, 500) to the pointer (120, 520):
        // at x = 185 it samples y = 510. Of the 100 samples some must be purple and some not,
        // because the band is dashed.
        QColor c = px(x, 500 + (520 - 500) * (250 - x) / 130.0);
        purple += c.blue() > 150 && c.green() < c.blue();
    }
    EXPECT_GT(purple, 15); // the dashed rubber band towards the pointer
    EXPECT_LT(purple, 95);
}

TEST(CanvasPen, ScreenshotOfPathEditingWithHandles) {
    Editor e(page());
    e.click({150, 200});
    e.tap(Qt::Key_Return);
    ASSERT_EQ(e.ix->activeTool(), "path_edit");
    e.click({150, 200}, kAlt);              // smooth: its handles show
    e.moveTo({225, 150}, {}, Qt::NoButton); // over a segment: the insertion point
    ASSERT_TRUE(settle(e.canvas));
    QImage shot = e.view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    shot.save(QString(ZUV_SCREENSHOT_DIR) + "/canvas-pen-edit.png");
    const double r = e.view.devicePixelRatioF();
    auto px = [&](double x, double y) { return QColor(shot.pixel(int(x * r), int(y * r))); };
    PenAnchors a = anchorsOf(e.doc()->find("zig"));
    ASSERT_TRUE(a[1].out);
    EXPECT_EQ(px(150, 200), tools::kPenPurple);                             // the active anchor
    // The knob position is taken from the stored handle, so the check holds whatever length the
    // conversion chose.
    EXPECT_EQ(px(150 + a[1].out->x, 200 + a[1].out->y), QColor(Qt::white)); // its handle knob
    EXPECT_EQ(px(100, 100), QColor(Qt::white));                             // a plain anchor
    // No selection box or size label over the path's own marks.
    const QColor selection(0xb2, 0xff, 0xd6);
    int boxPixels = 0;
    // The rows around y = 100 cover the top edge a selection box would have, and 215 lies just
    // below the path's bottom at 200. Starting at x = 110 keeps clear of the first anchor's mark.
    for (int x = 110; x < 240; ++x)
        for (int y : {98, 99, 100, 101, 215})
            boxPixels += px(x, y) == selection;
    EXPECT_EQ(boxPixels, 0);
}

} // namespace
} // namespace zuv::canvas
