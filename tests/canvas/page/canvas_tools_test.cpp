// The drawing tools on the real page canvas widget, driven by synthetic mouse, tablet and
// key events: the node each tool makes (kind, box, paint, parent), the history entries, and
// the tool set's keys.

#include "canvas_interaction_support.h"

#include "canvas/page/canvas_tool_host.h"
#include "canvas/tools/tool_settings.h"
#include "document/draw/arrowhead.h"

#include <QDir>
#include <QTabletEvent>
#include <QPointingDevice>

#include <gtest/gtest.h>

#include <cmath>

namespace zuv::canvas {
namespace {

using namespace testing;

// The page most tests start from. The frame F covers 500..700 by 300..500, and "small" has its
// centre at (25, 25). The order matters too: F is at index 0 and "small" at index 1, which the
// reordering test counts on. Drags elsewhere stay clear of F unless a case wants it as parent.
doc::Json page() {
    doc::Json frame = {{"id", "F"},     {"kind", "group"}, {"isFrame", true}, {"x", 500},
                       {"y", 300},      {"width", 200},    {"height", 200},   {"fill", "#eeeeee"}};
    return doc::Json::array({frame, rectNode("small", 20, 20, 10, 10, "#00ff00")});
}

// The nodes added since `before`.
std::vector<doc::NodePtr> added(const doc::PageDocument& before, const doc::PageDocument& after) {
    // Compares by id, so a node that was only changed is not reported, and the result follows the
    // order of the page's node list.
    std::vector<doc::NodePtr> out;
    for (const doc::NodePtr& n : after.nodes)
        if (!before.find(n->id())) out.push_back(n);
    return out;
}

// One drag and the node it must leave. `kind` is the document's kind, which is coarser than the
// tool: frames and sections are both "group", polygons, stars, lines and arrows all "path". What
// tells them apart is tested in `check`, which may be null.
struct DrawCase {
    const char* name;
    const char* tool;
    QPointF from, to;
    Qt::KeyboardModifiers mods;
    const char* kind;
    doc::Rect box; // of the created node
    const char* parent; // "" for the page
    std::function<void(const doc::Node&)> check;
};

class DrawTable : public ::testing::TestWithParam<DrawCase> {};

// Each case gets its own editor, so no drawing sees the result of another. Besides the node
// itself, the test holds the tools to a common ending: one history entry, the new node alone
// selected, and the select tool active again.
TEST_P(DrawTable, CreatesTheNodeWithOneEntry) {
    const DrawCase& c = GetParam();
    Editor ed(page());
    doc::DocumentPtr before = ed.doc();
    size_t entries = ed.entries();
    ASSERT_TRUE(ed.ix->setActiveTool(c.tool));
    ed.drag(c.from, c.to, c.mods);
    std::vector<doc::NodePtr> made = added(*before, *ed.doc());
    ASSERT_EQ(made.size(), 1u) << c.name;
    const doc::Node& n = *made[0];
    EXPECT_EQ(n.kindName(), c.kind) << c.name;
    // The tolerance is for boxes that come out of trigonometry, such as the turned line's; an
    // exact comparison could fail on rounding there.
    EXPECT_NEAR(n.x(), c.box.x, 1e-6) << c.name;
    EXPECT_NEAR(n.y(), c.box.y, 1e-6) << c.name;
    EXPECT_NEAR(n.width(), c.box.width, 1e-6) << c.name;
    EXPECT_NEAR(n.height(), c.box.height, 1e-6) << c.name;
    EXPECT_EQ(n.string("parentId"), c.parent) << c.name;
    EXPECT_EQ(ed.entries(), entries + 1) << c.name;
    EXPECT_EQ(ed.selected(), std::vector<std::string>{n.id()}) << c.name;
    EXPECT_EQ(ed.ix->activeTool(), "select") << c.name;
    if (c.check) c.check(n);
    // One undo takes the whole drawing away.
    ed.store.editPage(ed.pageId, [](doc::history::PageEditor& e) -> Result<bool> {
        return e.undo();
    });
    EXPECT_FALSE(ed.doc()->find(n.id())) << c.name;
}

const Qt::KeyboardModifiers kNone = Qt::NoModifier;

// With Shift the longer side wins: a drag of 50 x 20 gives 50 x 50. With Alt the start is the
// centre, so 30 x 20 from (200, 200) reaches 170..230 and 180..220. With both, 30 x 10 becomes 30
// x 30 to each side, a 60 x 60 box at (170, 170). The arrow with Alt runs 40 both ways from x =
// 300, and half its stroke of 1 at each end makes 259.5 and a width of 81. The ellipse in F keeps
// page coordinates although F is its parent.
INSTANTIATE_TEST_SUITE_P(
    Tools, DrawTable,
    ::testing::Values(
        DrawCase{"rect", "rect", {100, 100}, {200, 160}, kNone, "rect", {100, 100, 100, 60}, "",
                 [](const doc::Node& n) {
                     EXPECT_EQ(n.string("fill"), "#D4D4D4");
                     EXPECT_EQ(n.string("stroke"), "#FFFFFF");
                     // The fallback of -1 can't be mistaken for an expected value, so a property
                     // missing from the node fails the check instead of passing as a default.
                     EXPECT_EQ(n.number("strokeWidth", -1), 0);
                     EXPECT_EQ(n.number("opacity", -1), 1);
                 }},
        DrawCase{"rectUpLeft", "rect", {200, 200}, {150, 170}, kNone, "rect", {150, 170, 50, 30},
                 "", nullptr},
        DrawCase{"rectShift", "rect", {100, 100}, {150, 120}, Qt::ShiftModifier, "rect",
                 {100, 100, 50, 50}, "", nullptr},
        DrawCase{"rectAlt", "rect", {200, 200}, {230, 220}, Qt::AltModifier, "rect",
                 {170, 180, 60, 40}, "", nullptr},
        DrawCase{"rectShiftAlt", "rect", {200, 200}, {230, 210}, Qt::ShiftModifier | Qt::AltModifier,
                 "rect", {170, 170, 60, 60}, "", nullptr},
        // 50 right and 20 up with Shift: a 50 x 50 circle above the start.
        DrawCase{"ellipseShift", "ellipse", {100, 200}, {150, 180}, Qt::ShiftModifier, "ellipse",
                 {100, 150, 50, 50}, "", nullptr},
        DrawCase{"ellipseInFrame", "ellipse", {520, 320}, {560, 350}, kNone, "ellipse",
                 {520, 320, 40, 30}, "F", nullptr},
        DrawCase{"frame", "frame", {100, 100}, {300, 250}, kNone, "group", {100, 100, 200, 150},
                 "",
                 [](const doc::Node& n) {
                     // The kind "group" alone does not say whether this is a frame or a section,
                     // so the case asks for the flag as well.
                     EXPECT_TRUE(n.isFrame());
                     EXPECT_EQ(n.string("name"), "Frame");
                     EXPECT_EQ(n.string("fill"), "#ffffff"); // the page background
                 }},
        // The frame's Shift is not a square: only shapes square.
        DrawCase{"frameShift", "frame", {100, 100}, {300, 150}, Qt::ShiftModifier, "group",
                 {100, 100, 200, 50}, "", nullptr},
        DrawCase{"section", "section", {50, 300}, {250, 450}, kNone, "group", {50, 300, 200, 150},
                 "",
                 [](const doc::Node& n) {
                     EXPECT_TRUE(n.isSection());
                     EXPECT_EQ(n.string("name"), "Section 1");
                     EXPECT_EQ(n.string("fill"), "#000000");
                     EXPECT_DOUBLE_EQ(n.number("fillOpacity", 0), 0.14);
                     EXPECT_DOUBLE_EQ(n.number("cornerRadius", 0), 8);
                 }},
        DrawCase{"polygon", "polygon", {100, 100}, {200, 200}, kNone, "path", {100, 100, 100, 100},
                 "",
                 [](const doc::Node& n) {
                     EXPECT_TRUE(n.flag("poly"));
                     EXPECT_EQ(n.string("polyKind"), "polygon");
                     EXPECT_EQ(n.get("points")->size(), 6u);
                 }},
        // A 5-spike star in 100 x 100: 10 points, the first at the top centre.
        DrawCase{"star", "star", {100, 100}, {200, 200}, kNone, "path", {100, 100, 100, 100}, "",
                 [](const doc::Node& n) {
                     // The points are relative to the node's box, not to the page: the top centre
                     // is (50, 0) although the box starts at (100, 100).
                     const doc::Json& pts = *n.get("points");
                     ASSERT_EQ(pts.size(), 10u);
                     EXPECT_NEAR(pts[0][0].get<double>(), 50, 1e-9);
                     EXPECT_NEAR(pts[0][1].get<double>(), 0, 1e-9);
                 }},
        // Shift turns the direction to 0°, keeping the length; the box holds half the
        // stroke on each side.
        DrawCase{"lineShift", "line", {100, 100}, {200, 110}, Qt::ShiftModifier, "path",
                 {99.5, 99.5, std::hypot(100.0, 10.0) + 1, 1}, "",
                 [](const doc::Node& n) {
                     EXPECT_TRUE(n.flag("line"));
                     EXPECT_EQ(n.string("stroke"), "#D4D4D4");
                 }},
        DrawCase{"arrowAlt", "arrow", {300, 300}, {340, 300}, Qt::AltModifier, "path",
                 {259.5, 299.5, 81, 1}, "",
                 [](const doc::Node& n) {
                     EXPECT_TRUE(n.flag("arrow"));
                     EXPECT_DOUBLE_EQ(n.number("arrowSize", 0), 24);
                     // An arrow drawn with default settings has a head only where the drag ended,
                     // even when Alt lets it grow from the middle.
                     EXPECT_TRUE(doc::draw::arrowEndsOf(n).end);
                     EXPECT_FALSE(doc::draw::arrowEndsOf(n).start);
                 }}),
    [](const ::testing::TestParamInfo<DrawCase>& i) { return std::string(i.param.name); });

// Boxes and lines have different minimums. A box must be big enough on both sides, so 3 x 50 is
// dropped, while a line is judged by its length: about 50 for the first drag, which stays, and
// about 2.8 for the second, which goes.
TEST(CanvasTools, AClickOrAShortDragLeavesNoNodeAndNoEntry) {
    for (const char* tool : {"rect", "ellipse", "frame", "section", "polygon", "star", "line",
                             "arrow"}) {
        Editor ed(page());
        size_t entries = ed.entries();
        doc::DocumentPtr before = ed.doc();
        ed.ix->setActiveTool(tool);
        ed.click({300, 300});
        EXPECT_EQ(ed.doc()->nodes.size(), before->nodes.size()) << tool;
        // The tool is not chosen again after the click, so this also shows that a click without a
        // drawing leaves the tool active: the line and arrow counted below come from this drag.
        ed.drag({300, 300}, {303, 350}); // 3 wide: below the minimum for boxes
        bool line = std::string(tool) == "line" || std::string(tool) == "arrow";
        if (!line) {
            EXPECT_EQ(ed.doc()->nodes.size(), before->nodes.size()) << tool;
        }
        // A finished line has switched back to select, so the tool has to be chosen again before
        // the second drag.
        ed.ix->setActiveTool(tool);
        ed.drag({300, 300}, {302, 302}); // zero-ish length
        // A line of 50 units (the 3-wide drag) stays; the 2.8-unit one goes.
        EXPECT_EQ(ed.doc()->nodes.size(), before->nodes.size() + (line ? 1 : 0)) << tool;
        EXPECT_EQ(ed.entries(), entries + (line ? 1 : 0)) << tool;
        // A dropped draft must not stay selected: the selection is either empty or names a node
        // that is still in the document.
        EXPECT_TRUE(ed.selected().empty() || ed.doc()->find(ed.selected().front())) << tool;
    }
}

// The frame covers 10..100 on both axes and so contains the centre (25, 25) of "small".
TEST(CanvasTools, ANewFrameAdoptsTheSmallerSiblingsWhoseCentreItCovers) {
    Editor ed(page());
    ed.ix->setActiveTool("frame");
    ed.drag({10, 10}, {100, 100});
    const doc::Node& small = ed.node("small");
    // A null parentId means the node sits directly on the page, as "small" did before. The assert
    // also guards the dereference on the next line.
    ASSERT_NE(small.parentId(), nullptr);
    const doc::Node* frame = ed.doc()->find(*small.parentId());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isFrame());
    // The page starts with one entry, so two in all means that creating the frame and moving
    // "small" into it share a single entry.
    EXPECT_EQ(ed.entries(), 2u);
}

// Both corners snap, not the size: 103 and 107 go to 100 and 110, 151 and 149 both go to 150,
// which leaves 50 x 40. With Ctrl the same drag keeps its raw corners and gives 48 x 42.
TEST(CanvasTools, GridSnappingUnlessCtrl) {
    Editor ed(page());
    ed.ix->snapOptions().snapToGrid = true;
    ed.ix->snapOptions().gridSize = 10;
    ed.ix->setActiveTool("rect");
    doc::DocumentPtr before = ed.doc();
    ed.drag({103, 107}, {151, 149});
    auto made = added(*before, *ed.doc());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->box(), (doc::Rect{100, 110, 50, 40}));
    // Taken anew so that added() reports only the second rectangle.
    before = ed.doc();
    ed.ix->setActiveTool("rect");
    ed.drag({103, 107}, {151, 149}, Qt::ControlModifier);
    made = added(*before, *ed.doc());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->box(), (doc::Rect{103, 107, 48, 42}));
}

// Two documents are compared here: `ed.doc()` is the stored one, `ed.ix->document()` is what the
// canvas works on, draft included. The draft may appear only in the second, and a rollback has to
// remove it there as well.
TEST(CanvasTools, EscapeOrALostFocusMidDrawingRollsBack) {
    Editor ed(page());
    size_t entries = ed.entries();
    size_t count = ed.doc()->nodes.size();
    ed.ix->setActiveTool("rect");
    ed.press({100, 100});
    ed.moveTo({200, 200});
    EXPECT_EQ(ed.ix->document()->nodes.size(), count + 1); // the preview shows it
    ed.tap(Qt::Key_Escape);
    // The button is still down when Escape arrives, so its release comes after the rollback and
    // must not finish the dropped rectangle.
    ed.release({200, 200});
    EXPECT_EQ(ed.doc()->nodes.size(), count);
    EXPECT_EQ(ed.ix->document()->nodes.size(), count);
    EXPECT_EQ(ed.entries(), entries);
    EXPECT_EQ(ed.ix->activeTool(), "rect"); // Escape ended the draft, not the tool
    ed.tap(Qt::Key_Escape);
    EXPECT_EQ(ed.ix->activeTool(), "select");

    ed.ix->setActiveTool("ellipse");
    ed.press({100, 100});
    ed.moveTo({200, 200});
    // Delivered directly to the view, so the focus loss lands between the move and the release. It
    // has to drop the draft just as Escape does.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&ed.view, &out);
    ed.release({200, 200});
    EXPECT_EQ(ed.doc()->nodes.size(), count);
    EXPECT_EQ(ed.entries(), entries);
}

// The release decides the end point, not the last move: 950 - 700 and 750 - 500 give 250 x 250,
// where the move to (900, 700) would have given 200 x 200. Neither point is clamped to the widget.
TEST(CanvasTools, AGestureLeavingTheWindowEndsWhereTheReleaseIs) {
    Editor ed(page());
    doc::DocumentPtr before = ed.doc();
    ed.ix->setActiveTool("rect");
    ed.press({700, 500});
    ed.moveTo({900, 700}); // past the widget's edge
    ed.release({950, 750});
    auto made = added(*before, *ed.doc());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->box(), (doc::Rect{700, 500, 250, 250}));
    // A lost release: the next press finishes the drawing before starting its own.
    before = ed.doc();
    ed.ix->setActiveTool("rect");
    ed.press({100, 300});
    ed.moveTo({160, 360});
    // No release came before this press, so the open drawing ends at the last known position,
    // (160, 360), and gives 60 x 60. The second press is released where it began and adds no node.
    ed.press({300, 300});
    ed.release({300, 300});
    made = added(*before, *ed.doc());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->box(), (doc::Rect{100, 300, 60, 60}));
}

// Sends one synthetic pen event straight to the view. `buttons` is what is held after the event,
// so a release passes NoButton. The button that caused the event is worked out from the type,
// because a move is caused by none.
void tablet(Editor& ed, QEvent::Type type, QPointF at, double pressure,
            Qt::MouseButtons buttons) {
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    QTabletEvent e(type, pen, at, ed.view.mapToGlobal(at), pressure, 0, 0, 0, 0, 0, {},
                   type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton, buttons);
    QApplication::sendEvent(&ed.view, &e);
}

// A NaN pressure must neither block the gesture nor reach the geometry. The box follows the
// release at (180, 140), not the last move.
TEST(CanvasTools, TabletInputWithNaNPressureDraws) {
    Editor ed(page());
    doc::DocumentPtr before = ed.doc();
    ed.ix->setActiveTool("rect");
    const double nan = std::nan("");
    tablet(ed, QEvent::TabletPress, {100, 100}, nan, Qt::LeftButton);
    tablet(ed, QEvent::TabletMove, {150, 130}, nan, Qt::LeftButton);
    tablet(ed, QEvent::TabletRelease, {180, 140}, nan, Qt::NoButton);
    auto made = added(*before, *ed.doc());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->box(), (doc::Rect{100, 100, 80, 40}));
}

// Records what the host hands a tool.
struct ProbeTool : tools::CanvasTool {
    // Borrowed from the test. The tool itself is handed over to the host, so this pointer is how
    // the test still gets at the events afterwards.
    std::vector<tools::ToolEvent>* seen;
    explicit ProbeTool(std::vector<tools::ToolEvent>* s) : seen(s) {}
    std::string id() const override { return "probe"; }
    bool press(tools::ToolHost&, const tools::ToolEvent& e) override {
        seen->push_back(e);
        return true;
    }
    void move(tools::ToolHost&, const tools::ToolEvent& e) override { seen->push_back(e); }
    void release(tools::ToolHost&, const tools::ToolEvent& e) override { seen->push_back(e); }
};

// Covers the whole range of pressures in one pen drag, then a mouse click. The probe tool is
// activated directly as an object, so it needs no entry in the tool set.
TEST(CanvasTools, TabletPressureReachesTheToolNaNAsTheMiddle) {
    Editor ed(page());
    std::vector<tools::ToolEvent> seen;
    ASSERT_TRUE(ed.ix->toolHost().activate(std::make_unique<ProbeTool>(&seen)));
    const double nan = std::nan("");
    tablet(ed, QEvent::TabletPress, {100, 100}, 0.8, Qt::LeftButton);
    tablet(ed, QEvent::TabletMove, {110, 100}, nan, Qt::LeftButton);
    tablet(ed, QEvent::TabletMove, {120, 100}, 3.0, Qt::LeftButton);
    tablet(ed, QEvent::TabletRelease, {130, 100}, -1, Qt::NoButton);
    ed.press({200, 200});
    ed.release({200, 200});
    ASSERT_EQ(seen.size(), 6u);
    // In order: 0.8 passes unchanged, NaN becomes 0.5, 3.0 is cut to 1 and -1 raised to 0. The
    // last two are the mouse press and release, which have no pressure of their own and report the
    // middle.
    const double want[] = {0.8, 0.5, 1.0, 0.0, 0.5, 0.5};
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_DOUBLE_EQ(seen[i].pressure, want[i]) << i;
    EXPECT_TRUE(seen[0].tablet);
    EXPECT_FALSE(seen[4].tablet);
    EXPECT_EQ(seen[1].buttons, Qt::LeftButton);
    EXPECT_EQ(seen[1].pressDoc, (doc::Point{100, 100})); // the drag's press travels along
    EXPECT_EQ(seen[3].doc, (doc::Point{130, 100}));
}

// The neighbour spans y 400..450 and the frame ends at 250, so the two never touch: the snap goes
// by the x position of the edge alone. The dragged right edge moves from 297 to 300 while the left
// stays at 100.
TEST(CanvasTools, AFrameSnapsItsDraggedCornerToANeighbour) {
    Editor ed(doc::Json::array({rectNode("n", 300, 400, 50, 50, "#123456")}));
    doc::DocumentPtr before = ed.doc();
    ed.ix->setActiveTool("frame");
    ed.drag({100, 100}, {297, 250}); // 3 short of the neighbour's left edge
    auto made = added(*before, *ed.doc());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_DOUBLE_EQ(made[0]->x() + made[0]->width(), 300);
    // With Ctrl it does not snap.
    before = ed.doc();
    ed.ix->setActiveTool("frame");
    // Again 3 short of x = 300, where the neighbour's left edge and now the first frame's right
    // edge both lie, so without Ctrl there would be something to snap to.
    ed.drag({100, 500}, {297, 560}, Qt::ControlModifier);
    made = added(*before, *ed.doc());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_DOUBLE_EQ(made[0]->x() + made[0]->width(), 297);
}

TEST(CanvasTools, ToolKeysAndTheReturnToThePreviousTool) {
    Editor ed(page());
    std::vector<QString> seen;
    QObject::connect(ed.ix.get(), &CanvasInteraction::activeToolChanged,
                     [&](const QString& id) { seen.push_back(id); });
    ed.tap(Qt::Key_R);
    EXPECT_EQ(ed.ix->activeTool(), "rect");
    ed.tap(Qt::Key_O);
    EXPECT_EQ(ed.ix->activeTool(), "ellipse");
    ed.tap(Qt::Key_O); // the active tool's key: back to the one before
    EXPECT_EQ(ed.ix->activeTool(), "rect");
    ed.tap(Qt::Key_L, Qt::ShiftModifier);
    EXPECT_EQ(ed.ix->activeTool(), "arrow");
    ed.tap(Qt::Key_H);
    EXPECT_EQ(ed.ix->activeTool(), "hand");
    ed.tap(Qt::Key_V);
    EXPECT_EQ(ed.ix->activeTool(), "select");
    // Pressing V in select must be a true no-op. It emits no signal, which is why `seen` ends with
    // a single "select", and it leaves the previous tool at "hand" instead of overwriting it with
    // "select".
    ed.tap(Qt::Key_V); // select stays select
    EXPECT_EQ(ed.ix->activeTool(), "select");
    EXPECT_EQ(ed.ix->toolHost().previousId(), "hand");
    EXPECT_EQ(seen, (std::vector<QString>{"rect", "ellipse", "rect", "arrow", "hand", "select"}));
    // A tool not built yet does not switch; its family's menu is asked for instead.
    std::string menu;
    ed.ix->toolHost().onMenuRequested([&](const std::string& f) { menu = f; });
    ed.tap(Qt::Key_M);
    EXPECT_EQ(ed.ix->activeTool(), "select");
    EXPECT_EQ(menu, "marquee");
    // A held family key (the key repeating) opens the family's ring once.
    menu.clear();
    int menus = 0;
    ed.ix->toolHost().onMenuRequested([&](const std::string& f) {
        menu = f;
        ++menus;
    });
    // The key goes down here without coming up. The third argument below marks the presses that
    // follow as repeats; without that mark a second O would toggle back to the previous tool, as
    // it did above.
    ed.key(Qt::Key_O);
    EXPECT_EQ(ed.ix->activeTool(), "ellipse");
    ed.key(Qt::Key_O, {}, true);
    ed.key(Qt::Key_O, {}, true);
    ed.keyUp(Qt::Key_O);
    EXPECT_EQ(menu, "shapes");
    // Two repeats arrive but only the first may open the ring, otherwise holding the key would
    // open it again and again.
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(ed.ix->activeTool(), "ellipse"); // the repeats switch nothing
    // An id whose tool is not built and an id nobody knows are both answered with false.
    EXPECT_FALSE(ed.ix->setActiveTool("puppet_warp"));
    EXPECT_FALSE(ed.ix->setActiveTool("no-such-tool"));
}

// The bracket keys depend on the active tool: with the brush they change its width, or with Shift
// its hardness, and with select they move the selected node in the page's order.
TEST(CanvasTools, XSwapsTheColoursAndBracketsChangeTheBrushOrTheOrder) {
    Editor ed(page());
    tools::ToolSettings& s = ed.ix->toolSettings();
    ed.tap(Qt::Key_X);
    EXPECT_EQ(s.foreground, "#000000");
    EXPECT_EQ(s.background, "#D4D4D4");
    ed.ix->setActiveTool("brush");
    ed.tap(Qt::Key_BracketRight);
    EXPECT_EQ(s.brushWidth, 16);
    ed.tap(Qt::Key_BracketLeft, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(s.brushHardness, 0.5);
    ed.ix->setActiveTool("select");
    // Without a brush: the selected node one step forward.
    ed.click({25, 25});
    ASSERT_EQ(ed.selected(), std::vector<std::string>{"small"});
    // "small" is the second of two nodes and already at the front, so the test goes backward
    // first; a step forward from here could not change the index.
    EXPECT_EQ(ed.doc()->indexOf("small"), 1);
    ed.tap(Qt::Key_BracketLeft);
    EXPECT_EQ(ed.doc()->indexOf("small"), 0);
    ed.tap(Qt::Key_BracketRight);
    EXPECT_EQ(ed.doc()->indexOf("small"), 1);
}

// Two digits typed quickly form one percentage. 5 then 0 must give 50 %: read one by one, the 5
// would set 0.5 and the 0 would then set it to 1, so the first check tells the two readings apart.
TEST(CanvasTools, DigitsSetTheSelectedNodesOpacity) {
    Editor ed(page());
    ed.click({25, 25});
    ASSERT_EQ(ed.selected(), std::vector<std::string>{"small"});
    ed.tap(Qt::Key_5);
    ed.tap(Qt::Key_0);
    EXPECT_DOUBLE_EQ(ed.node("small").number("opacity", -1), 0.5);
    // Waits until the time for a second digit is over, so that the next 0 counts as a number of
    // its own, which stands for 100 %.
    QTest::qWait(int(tools::kOpacityDigitMs) + 50);
    ed.tap(Qt::Key_0);
    EXPECT_DOUBLE_EQ(ed.node("small").number("opacity", -1), 1.0);
    QTest::qWait(int(tools::kOpacityDigitMs) + 50);
    ed.tap(Qt::Key_3);
    EXPECT_DOUBLE_EQ(ed.node("small").number("opacity", -1), 0.3);
    // With the brush, the digits set its opacity instead.
    ed.ix->setActiveTool("brush");
    // "small" is still selected and the 3 was typed just before. The wait keeps the 7 from joining
    // it, and the last check shows that the digit went to the brush alone.
    QTest::qWait(int(tools::kOpacityDigitMs) + 50);
    ed.tap(Qt::Key_7);
    EXPECT_DOUBLE_EQ(ed.ix->toolSettings().brushOpacity, 0.7);
    EXPECT_DOUBLE_EQ(ed.node("small").number("opacity", -1), 0.3);
}

TEST(CanvasTools, TheHandToolPansAndTheEyedropperPicksTheShownColour) {
    Editor ed(page());
    ed.ix->setActiveTool("hand");
    ed.drag({300, 300}, {340, 280});
    EXPECT_DOUBLE_EQ(ed.ix->view().panX, 40);
    EXPECT_DOUBLE_EQ(ed.ix->view().panY, -20);
    size_t entries = ed.entries();
    // Undoes the pan. With it, the green rectangle would be drawn 40 to the right and 20 higher,
    // and the click at (25, 25) would miss it.
    ed.ix->setView({1, 0, 0});
    ed.ix->setActiveTool("dropper");
    ed.click({25, 25}); // the green rect
    // The picked colour is written in upper case although the node's fill is "#00ff00", so the
    // text is not simply the node's own.
    EXPECT_EQ(ed.ix->toolSettings().foreground, "#00FF00");
    ed.click({600, 400}); // the frame's fill
    EXPECT_EQ(ed.ix->toolSettings().foreground, "#EEEEEE");
    // Picking a colour changes the tool settings, not the page, so it must leave no history entry.
    EXPECT_EQ(ed.entries(), entries);
}

TEST(CanvasTools, ADrawnArrowShowsItsHead) {
    Editor ed(doc::Json::array());
    tools::ToolSettings& s = ed.ix->toolSettings();
    s.foreground = "#FF0000";
    s.penStrokeWidth = 2;
    s.arrowSize = 40;
    ed.ix->setActiveTool("arrow");
    ed.drag({100, 300}, {400, 300});
    ed.tap(Qt::Key_Escape); // no selection marks over it
    ASSERT_TRUE(ed.selected().empty());
    settle(ed.canvas);
    QImage shot = ed.view.grab().toImage();
    // QImage::save does not create missing folders, so the directory has to exist first.
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    shot.save(QString(ZUV_SCREENSHOT_DIR) + "/canvas-tool-arrow.png");
    // The grabbed image is in device pixels while the points below are in widget units, so each is
    // multiplied by the ratio before it is read.
    const double r = ed.view.devicePixelRatioF();
    auto px = [&](double x, double y) { return QColor(shot.pixel(int(x * r), int(y * r))); };
    const QColor red(0xff, 0, 0), white(0xff, 0xff, 0xff);
    EXPECT_EQ(px(250, 300), red);   // the shaft
    EXPECT_EQ(px(250, 312), white); // beside the shaft
    // The tip is at x = 400 and the base at 360. At 375, 25 from the tip, the head reaches 23 * 25
    // / 40, about 14, to each side, so 12 above or below is still inside. At 355 only the shaft is
    // left, which is 2 thick.
    EXPECT_EQ(px(375, 312), red);   // inside the head's triangle, 40 long, 23 wide each side
    EXPECT_EQ(px(375, 288), red);
    EXPECT_EQ(px(355, 312), white); // past its base
    EXPECT_EQ(px(100, 312), white); // no head at the start
}

// Each shape tool's result as the canvas shows it: filled (or stroked) where the shape is,
// the page where the box's corner lies outside it. Screenshots are kept for a look.
TEST(CanvasTools, EachShapeToolsResultShowsOnTheCanvas) {
    // The box runs from 200 to 360, so (280, 280) is its centre. The ellipse's outside point is
    // about 105 from there against a radius of 80. The star is tested at the lower left corner,
    // and the line at a point about 28 from the diagonal, well beyond half its stroke of 6.
    struct Case {
        const char* tool;
        QPointF inside, outside; // stage points, for a drag from (200, 200) to (360, 360)
    } cases[] = {
        {"rect", {280, 280}, {380, 380}},     {"ellipse", {280, 280}, {206, 206}},
        {"polygon", {280, 280}, {204, 204}},  {"star", {280, 280}, {206, 354}},
        {"line", {280, 280}, {280, 240}},
    };
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    for (const Case& c : cases) {
        // A new, empty page for each tool, so that white outside the shape can only be the page
        // itself.
        Editor ed(doc::Json::array());
        tools::ToolSettings& s = ed.ix->toolSettings();
        s.foreground = "#FF0000";
        s.penStrokeWidth = 6;
        ASSERT_TRUE(ed.ix->setActiveTool(c.tool)) << c.tool;
        ed.drag({200, 200}, {360, 360});
        // The selection frame would otherwise be drawn over the shape and could colour the pixels
        // that are compared exactly below.
        ed.tap(Qt::Key_Escape); // no selection marks over it
        settle(ed.canvas);
        QImage shot = ed.view.grab().toImage();
        shot.save(QString(ZUV_SCREENSHOT_DIR) + "/canvas-tool-" + c.tool + ".png");
        const double r = ed.view.devicePixelRatioF();
        auto px = [&](QPointF p) { return QColor(shot.pixel(int(p.x() * r), int(p.y() * r))); };
        EXPECT_EQ(px(c.inside), QColor(0xff, 0, 0)) << c.tool;
        EXPECT_EQ(px(c.outside), QColor(0xff, 0xff, 0xff)) << c.tool;
    }
}

} // namespace
} // namespace zuv::canvas
