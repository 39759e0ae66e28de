/*
 * Drives the path editing tool and the pen tool with made-up mouse and key events, then checks the
 * resulting anchors, history entries, requested tool switches and overlay pixels. The editing
 * tests share a fixture that holds a page with one selected pen path and one rectangle. Input goes
 * to the tool, the tool changes the host's document, and the tests read the anchors back from that
 * document. The overlay tests paint on black images at zoom 1, where a document coordinate is also
 * the pixel to look at.
 */
#include "pen_test_host.h"

#include "canvas/tools/path_edit_tool.h"
#include "canvas/tools/pen_overlay.h"
#include "canvas/tools/pen_tool.h"
#include "document/builders.h"
#include "document/paths/pen_node.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace zuv::canvas::tools {
namespace {

using namespace test;
using doc::Point;
using doc::paths::PenAnchors;

// Segment midpoints are (125, 150), (175, 150) and (225, 150); the insert, bend and cut tests
// press there.
PenAnchors zigzag() {
    return {doc::paths::anchorAt({100, 100}), doc::paths::anchorAt({150, 200}),
            doc::paths::anchorAt({200, 100}), doc::paths::anchorAt({250, 200})};
}

// The order of the members matters: the host's initialiser puts `path` and `other` into the page,
// so both must be built before it.
struct Editing {
    doc::NodePtr path = doc::paths::buildPenNode(zigzag(), {"#ffffff", 1, std::nullopt});
    doc::NodePtr other = doc::createRectNode(
        {{"x", 500}, {"y", 400}, {"width", 50}, {"height", 50}, {"fill", "#00ff00"}});
    PenTestHost host{[&] {
        doc::PageDocument d = doc::createDocument(800, 600).value();
        d.nodes = {path, other};
        return d;
    }()};
    PathEditTool tool;

    // The selection has to be set before `activate`, since the tool opens its session on the
    // selected path.
    Editing() {
        host.sel.ids = {path->id()};
        tool.activate(host);
    }
    // Reads the current document, not the tool's session, so it shows what was really stored. The
    // path must still exist: the result of `find` is dereferenced unchecked.
    PenAnchors anchors() const {
        return doc::paths::readPageAnchors(*host.document()->find(path->id()));
    }
    bool key(int k, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        return tool.keyPress(host, &e);
    }
    // One full gesture: press, a move to halfway, a move to the end, release. A refused press ends
    // only this helper, with a failure recorded; the calling test runs on.
    void drag(Point from, Point to, Qt::KeyboardModifiers mods = {}) {
        ASSERT_TRUE(tool.press(host, pressAt(from, mods)));
        tool.move(host, dragTo(lerpTo(from, to, 0.5), from, mods));
        tool.move(host, dragTo(to, from, mods));
        tool.release(host, releaseAt(to, mods));
    }
    static Point lerpTo(Point a, Point b, double t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
};

TEST(PathEditTool, DragAnAnchorIsOneEntry) {
    Editing e;
    ASSERT_TRUE(e.tool.session().valid());
    // The press is 1 px off the anchor at (150, 200). The anchor moves by the pointer's travel of
    // (20, 30) to (170, 230) and does not jump to the pointer at (171, 231).
    e.drag({151, 201}, {171, 231});
    EXPECT_EQ(e.host.entries, std::vector<std::string>{"editor.pen.change"});
    PenAnchors a = e.anchors();
    EXPECT_NEAR(a[1].p.x, 170, 1e-9);
    EXPECT_NEAR(a[1].p.y, 230, 1e-9);
    EXPECT_NEAR(a[0].p.x, 100, 1e-9);
    EXPECT_EQ(e.host.sel.ids, std::vector<std::string>{e.path->id()});
    // A click on an anchor without moving adds no entry.
    e.tool.press(e.host, pressAt({100, 100}));
    e.tool.release(e.host, releaseAt({100, 100}));
    EXPECT_EQ(e.host.entries.size(), 1u);
    EXPECT_EQ(e.tool.session().active(), 0);
}

TEST(PathEditTool, AltConvertsAndHandlesMirror) {
    Editing e;
    // An Alt click gives the corner two handles, which counts as one entry.
    e.tool.press(e.host, pressAt({150, 200}, Qt::AltModifier));
    e.tool.release(e.host, releaseAt({150, 200}, Qt::AltModifier));
    ASSERT_EQ(e.host.entries.size(), 1u);
    PenAnchors a = e.anchors();
    ASSERT_TRUE(a[1].in && a[1].out);
    // Handles are stored as offsets from their anchor, so the anchor's position is added to get
    // the point to press.
    Point handle{150 + a[1].out->x, 200 + a[1].out->y};
    // Dragging the out handle to (150, 260) makes its offset (0, 60), and the in handle mirrors it
    // to (0, -60).
    e.drag(handle, {150, 260});
    a = e.anchors();
    EXPECT_NEAR(a[1].out->x, 0, 1e-9);
    EXPECT_NEAR(a[1].out->y, 60, 1e-9);
    EXPECT_NEAR(a[1].in->y, -60, 1e-9);
    EXPECT_EQ(e.host.entries.size(), 2u);
}

TEST(PathEditTool, InsertOnASegmentThenDeleteWithBackspace) {
    Editing e;
    // The press lands in the middle of the first segment, so the new anchor gets index 1 and
    // follows the same drag.
    e.drag({125, 150}, {110, 150});
    ASSERT_EQ(e.anchors().size(), 5u);
    EXPECT_NEAR(e.anchors()[1].p.x, 110, 1e-6);
    EXPECT_EQ(e.host.entries.size(), 1u); // insert and drag: one entry
    // The inserted anchor is still selected after the drag, so Backspace removes that one.
    EXPECT_TRUE(e.key(Qt::Key_Backspace));
    EXPECT_EQ(e.anchors().size(), 4u);
    EXPECT_EQ(e.host.entries.size(), 2u);
}

TEST(PathEditTool, ArrowsNudgeAndDeletingDownToOneAnchorRemovesThePath) {
    Editing e;
    e.tool.press(e.host, pressAt({200, 100}));
    e.tool.release(e.host, releaseAt({200, 100}));
    // With Shift an arrow moves by 10, without it by 1: (200, 100) becomes (210, 100), then (210,
    // 99). Each key press is an entry of its own.
    EXPECT_TRUE(e.key(Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_TRUE(e.key(Qt::Key_Up));
    PenAnchors a = e.anchors();
    EXPECT_NEAR(a[2].p.x, 210, 1e-9);
    EXPECT_NEAR(a[2].p.y, 99, 1e-9);
    EXPECT_EQ(e.host.entries.size(), 2u);
    // Lasso everything but one anchor, delete.
    e.host.toolSettings.penSubTool = "lasso";
    // The lasso takes the first three anchors, the third now at (210, 99). The fourth at x = 250
    // lies outside.
    e.drag({90, 90}, {220, 210});
    EXPECT_EQ(e.tool.session().selected().size(), 3u);
    // One anchor would be left, which is no path, so the node itself goes and the tool asks for
    // the select tool.
    EXPECT_TRUE(e.key(Qt::Key_Delete));
    EXPECT_FALSE(e.host.document()->find(e.path->id()));
    EXPECT_EQ(e.host.tools, std::vector<std::string>{"select"});
}

TEST(PathEditTool, EscapeCtrlEnterAndAnotherNodeEndTheEdit) {
    {
        Editing e;
        EXPECT_FALSE(e.key(Qt::Key_Return)); // plain Enter is not ours
        EXPECT_TRUE(e.key(Qt::Key_Return, Qt::ControlModifier));
        EXPECT_EQ(e.host.tools, std::vector<std::string>{"select"});
        EXPECT_FALSE(e.tool.session().valid());
    }
    {
        Editing e;
        EXPECT_TRUE(e.key(Qt::Key_Escape));
        EXPECT_EQ(e.host.tools, std::vector<std::string>{"select"});
    }
    {
        Editing e;
        // The press is not consumed, and leaving the path this way adds no entry.
        EXPECT_FALSE(e.tool.press(e.host, pressAt({520, 420}))); // the rectangle
        EXPECT_EQ(e.host.tools, std::vector<std::string>{"select"});
        EXPECT_TRUE(e.host.entries.empty());
    }
}

TEST(PathEditTool, EscapeDuringADragRevertsItAndAnotherSelectionEndsTheEdit) {
    Editing e;
    e.tool.press(e.host, pressAt({150, 200}));
    e.tool.move(e.host, dragTo({190, 240}, {150, 200}));
    // During a drag Escape takes back only the drag. Outside a drag the same key ends the edit.
    EXPECT_TRUE(e.key(Qt::Key_Escape));
    EXPECT_NEAR(e.anchors()[1].p.x, 150, 1e-9);
    EXPECT_TRUE(e.host.entries.empty());
    EXPECT_TRUE(e.host.tools.empty()); // still editing
    // The late release of the cancelled drag must not commit anything.
    e.tool.release(e.host, releaseAt({190, 240}));
    EXPECT_TRUE(e.host.entries.empty());
    // The layers panel selects the rectangle: the next input ends the edit.
    e.host.sel.ids = {e.other->id()};
    EXPECT_FALSE(e.key(Qt::Key_Left));
    EXPECT_EQ(e.host.tools, std::vector<std::string>{"select"});
    EXPECT_FALSE(e.tool.session().valid());
}

TEST(PathEditTool, FollowsAnOutsideChangeAndRefusesLockedOrOtherNodes) {
    Editing e;
    // Undo or another edit replaced the path: the next press sees its anchors.
    doc::PageDocument d = *e.host.document();
    PenAnchors moved = zigzag();
    for (auto& q : moved)
        q.p = q.p + Point{0, 50};
    d.nodes[0] = doc::paths::withPageAnchors(*d.nodes[0], moved);
    // Replaces the document behind the tool's back, with the second anchor now at (150, 250).
    // Pressing there works only if the tool reads the path again.
    e.host.show(d);
    e.drag({150, 250}, {150, 280});
    EXPECT_NEAR(e.anchors()[1].p.y, 280, 1e-9);

    // An empty page without a selection: activating is allowed, but there is no session and
    // presses are refused.
    PenTestHost h(doc::createDocument(100, 100).value());
    PathEditTool none;
    none.activate(h);
    EXPECT_FALSE(none.session().valid());
    EXPECT_FALSE(none.press(h, pressAt({1, 1})));
}

TEST(PathEditTool, GridSnappingDoesNotMoveThePressOffAnAnchor) {
    Editing e;
    e.host.snap.snapToGrid = true;
    e.host.snap.gridSize = 32; // (150, 200) rounds to (160, 192)
    // Were the press rounded to the grid first, it would land about 13 px from the anchor. The
    // expected end (170, 230) is off the grid as well: the anchor follows the pointer's travel of
    // (20, 30).
    e.drag({151, 199}, {171, 229});
    EXPECT_EQ(e.host.entries.size(), 1u);
    EXPECT_NEAR(e.anchors()[1].p.x, 170, 1e-9);
    EXPECT_NEAR(e.anchors()[1].p.y, 230, 1e-9);
}

TEST(PathEditTool, BendAndCutSubTools) {
    Editing e;
    e.host.toolSettings.penSubTool = "bend";
    // Bending the second segment adds no anchor; it gives its two ends the handles that face each
    // other.
    e.drag({175, 150}, {175, 120});
    PenAnchors a = e.anchors();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_TRUE(a[1].out && a[2].in);
    e.host.toolSettings.penSubTool = "cut";
    // Cutting in the middle of the third segment raises the count from 4 to 6.
    e.tool.press(e.host, pressAt({225, 150}));
    e.tool.release(e.host, releaseAt({225, 150}));
    EXPECT_EQ(e.anchors().size(), 6u);
    EXPECT_EQ(e.host.entries.size(), 2u);
}

TEST(PathCommands, SmoothSimplifyBreakAndShapeAreEntriesWhenTheyChangeSomething) {
    Editing e;
    EXPECT_TRUE(smoothSelectedPath(e.host, 1));
    EXPECT_TRUE(e.anchors()[1].in && e.anchors()[1].out);
    EXPECT_FALSE(simplifySelectedPath(e.host)); // four far-apart anchors: nothing to remove
    EXPECT_EQ(e.host.entries.size(), 1u);
    // The break works on the active anchor, so one is clicked first. Splitting there raises the
    // count from 4 to 5.
    e.tool.press(e.host, pressAt({150, 200}));
    e.tool.release(e.host, releaseAt({150, 200}));
    EXPECT_TRUE(e.tool.breakSelectedPathAtAnchor(e.host));
    EXPECT_EQ(e.anchors().size(), 5u);
    EXPECT_TRUE(pathToShape(e.host));
    // The shape is filled with the colour the path was built with.
    EXPECT_EQ(e.host.document()->find(e.path->id())->string("fill"), "#ffffff");
    // Smooth, break and shape make three entries; the simplify that changed nothing made none.
    EXPECT_EQ(e.host.entries.size(), 3u);
    e.host.sel.ids = {e.other->id()};
    EXPECT_FALSE(smoothSelectedPath(e.host, 1)); // not a pen path
    EXPECT_EQ(e.host.entries.size(), 3u);
}

// --- Overlay marks -------------------------------------------------------------------------

// Purple of the pen marks, also where antialiasing covers the pixel in part.
bool purplish(QColor c) {
    // Rejects white, whose green equals its blue, and black, whose blue is too low.
    return c.blue() > 120 && c.red() > 80 && c.green() < c.blue() * 0.8;
}

QImage paintDraft(const PenTool& pen, double zoom) {
    QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    pen.paintOverlay(p, OverlayView{{0, 0}, zoom, 1});
    return img;
}

TEST(PenOverlay, DraftAnchorsRubberBandAndClosingRing) {
    PenTestHost h(doc::createDocument(800, 600).value());
    PenTool pen;
    // Three clicks leave the last point, (250, 200), as the active anchor. The hover at (100, 200)
    // then stretches the rubber band along one row.
    for (Point p : {Point{50, 50}, Point{250, 50}, Point{250, 200}}) {
        pen.press(h, pressAt(p));
        pen.release(h, releaseAt(p));
    }
    pen.move(h, hoverAt({100, 200}));
    QImage img = paintDraft(pen, 1);
    EXPECT_TRUE(purplish(img.pixelColor(150, 50)));        // the path
    EXPECT_EQ(img.pixelColor(250, 200), kPenPurple);       // the active anchor's centre
    EXPECT_EQ(img.pixelColor(250, 50), QColor(Qt::white)); // a plain anchor's centre
    // The dashed rubber band: both purple and black pixels along its row.
    int purple = 0, dark = 0;
    // Stays clear of the pointer at x = 100 and of the anchor's dot at x = 250, so only the dashes
    // are counted.
    for (int x = 110; x < 240; ++x) {
        // A thin line centred on y = 200 can spread over both rows, so the brighter one decides.
        int red = std::max(img.pixelColor(x, 199).red(), img.pixelColor(x, 200).red());
        purple += red > 40;
        dark += red < 10;
    }
    EXPECT_GT(purple, 20);
    EXPECT_GT(dark, 20);
    // Over the first anchor: highlighted, with its ring.
    pen.move(h, hoverAt({52, 52}));
    img = paintDraft(pen, 1);
    EXPECT_EQ(img.pixelColor(50, 50), kPenFirst);
    EXPECT_GT(img.pixelColor(50, 60).green(), 150); // the ring at radius 10
    EXPECT_LT(img.pixelColor(50, 57).green(), 60);  // nothing between
}

TEST(PenOverlay, EditMarksShowHandlesOfTheSelection) {
    Editing e;
    e.tool.press(e.host, pressAt({150, 200}, Qt::AltModifier));
    e.tool.release(e.host, releaseAt({150, 200}, Qt::AltModifier));
    QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    e.tool.paintOverlay(p, OverlayView{{0, 0}, 1, 1});
    p.end();
    PenAnchors a = e.anchors();
    // The offset may be fractional, so the knob is looked up at the nearest pixel.
    QPoint handle(int(std::lround(150 + a[1].out->x)), int(std::lround(200 + a[1].out->y)));
    EXPECT_EQ(img.pixelColor(handle), QColor(Qt::white)); // the handle's knob
    EXPECT_EQ(img.pixelColor(150, 200), kPenPurple);      // the active anchor
}

} // namespace
} // namespace zuv::canvas::tools

namespace zuv::canvas::tools {
namespace {

using namespace test;

QImage blank() {
    QImage img(600, 400, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    return img;
}

// A long draft is kept as an image between frames; what it shows must follow the draft.
TEST(PenOverlay, LongDraftLayerFollowsTheDraft) {
    PenTestHost h(doc::createDocument(800, 600).value());
    PenTool pen;
    // Five rows of twenty anchors. Anchor 85 has column 5 and row 4, so it lies at (145, 260); the
    // last one, 99, lies at (495, 260).
    for (int i = 0; i < 100; ++i) {
        doc::Point p{20.0 + (i % 20) * 25, 20.0 + (i / 20) * 60};
        pen.press(h, pressAt(p));
        pen.release(h, releaseAt(p));
    }
    OverlayView view{{0, 0}, 1, 1};
    QImage cached = blank();
    {
        QPainter p(&cached);
        pen.paintOverlay(p, view);
    }
    // The reference: the same draft state painted in one go by `paintPenDraft`, without going
    // through the tool's overlay.
    QImage direct = blank();
    {
        QPainter p(&direct);
        PenDraftMarks m;
        m.anchors = &pen.draft().anchors();
        m.pointer = pen.draft().pointer();
        m.active = pen.draft().activeIndex();
        paintPenDraft(p, view, m);
    }
    // The same marks (dots blitted on whole pixels may differ at their rims).
    int marked = 0, differ = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            QColor a = cached.pixelColor(x, y), b = direct.pixelColor(x, y);
            // Counts the reference's marked pixels. The minimum below keeps two empty images from
            // passing as equal.
            marked += b != QColor(Qt::black);
            // Small differences in shade are ignored; only a red or blue channel more than 96
            // apart counts, and at most about 2% of the marked pixels may be so.
            differ += std::abs(a.red() - b.red()) > 96 || std::abs(a.blue() - b.blue()) > 96;
        }
    EXPECT_GT(marked, 2000);
    EXPECT_LT(differ, marked / 50);
    // A plain anchor inside the kept part, then popped anchors vanish from the next frame.
    EXPECT_EQ(cached.pixelColor(45, 20), QColor(Qt::white));
    EXPECT_EQ(cached.pixelColor(495, 260), kPenPurple);        // the last anchor, active
    EXPECT_EQ(cached.pixelColor(145, 260), QColor(Qt::white)); // anchor 85
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // Removes anchors 70 to 99, which empties the row at y = 260. Anchor 1 at (45, 20) must
    // survive, so the kept image has to lose the end of the draft and still show its start.
    for (int i = 0; i < 30; ++i)
        pen.keyPress(h, &back);
    QImage after = blank();
    {
        QPainter p(&after);
        pen.paintOverlay(p, view);
    }
    EXPECT_EQ(after.pixelColor(145, 260), QColor(Qt::black));
    EXPECT_EQ(after.pixelColor(45, 20), QColor(Qt::white));
}

} // namespace
} // namespace zuv::canvas::tools
