// Gradient controls on the real page canvas widget: the double-click that shows them, the
// handles, stops and line dragged with modifiers, Escape, and the marks on the pixels.

#include "canvas_interaction_support.h"

#include "document/paint/gradient.h"

#include <QDir>

#include <cmath>

#include <gtest/gtest.h>

namespace zuv::canvas {
namespace {

using namespace testing;
using Ids = std::vector<std::string>;
namespace paint = doc::paint;

constexpr auto kNone = Qt::NoModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kAlt = Qt::AltModifier;

constexpr const char* kThree = "linear-gradient(90deg, #FF0000 0%, #00FF00 50%, #0000FF 100%)";

// "g" spans 100..300 x 100..200: its gradient runs from (100, 150) to (300, 150).
doc::Json nodes() {
    return doc::Json::array({rectNode("g", 100, 100, 200, 100, kThree),
                             rectNode("plain", 400, 100, 100, 100, "#3366cc")});
}

void doubleClick(Editor& e, QPointF at) {
    e.press(at);
    e.release(at);
    e.mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    e.release(at);
}

paint::GradientFill gradientOf(Editor& e) {
    return paint::parseGradientFill(e.node("g").string("fill"));
}

void enterGradient(Editor& e) {
    doubleClick(e, {200, 120});
    ASSERT_TRUE(e.ix->gradientEditing());
    ASSERT_EQ(e.selected(), Ids{"g"});
}

struct GradientCase {
    const char* name;
    QPointF from, to;
    Qt::KeyboardModifiers mods;
    std::function<void(const paint::GradientFill&)> check;
};

TEST(CanvasGradient, DragsOfHandlesStopsAndLine) {
    const GradientCase cases[] = {
        {"the end handle", {300, 150}, {250, 200}, kNone,
         [](const paint::GradientFill& g) {
             ASSERT_TRUE(g.geometry.line);
             EXPECT_EQ(*g.geometry.line, (paint::GradientLine{0, 50, 75, 100}));
         }},
        {"the start handle with Shift turns in 15-degree steps", {100, 150}, {120, 104}, kShift,
         [](const paint::GradientFill& g) {
             ASSERT_TRUE(g.geometry.line);
             // From the end the pointer lies at 284.3 degrees: the start goes to 285.
             double dx = (g.geometry.line->startX - g.geometry.line->endX) * 2;
             double dy = g.geometry.line->startY - g.geometry.line->endY;
             double deg = std::atan2(dx, -dy) * 180 / M_PI + 360;
             EXPECT_NEAR(deg, 285, 0.1);
             EXPECT_EQ(g.geometry.line->endX, 100);
         }},
        {"the middle stop", {200, 150}, {250, 140}, kNone,
         [](const paint::GradientFill& g) {
             ASSERT_EQ(g.stops.size(), 3u);
             EXPECT_EQ(g.stops[1].position, 75);
             EXPECT_EQ(g.stops[1].color, "#00FF00");
         }},
        {"Alt takes the stop under the end handle", {300, 150}, {150, 150}, kAlt,
         [](const paint::GradientFill& g) {
             EXPECT_FALSE(g.geometry.line);
             ASSERT_EQ(g.stops.size(), 3u);
             EXPECT_EQ(g.stops[1].color, "#0000FF");
             EXPECT_EQ(g.stops[1].position, 25);
         }},
        {"the line moves the centre", {150, 151}, {170, 171}, kNone,
         [](const paint::GradientFill& g) {
             EXPECT_EQ(g.geometry.centerX, 60);
             EXPECT_EQ(g.geometry.centerY, 70);
         }},
    };
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(nodes());
        enterGradient(e);
        e.drag(c.from, c.to, c.mods);
        ASSERT_EQ(e.entries(), 2u);
        EXPECT_EQ(e.editor().getHistoryEntries().back().name, "editor.history.entry.gradient");
        EXPECT_EQ(e.node("g").box(), (doc::Rect{100, 100, 200, 100})); // the node stays
        c.check(gradientOf(e));
        EXPECT_TRUE(e.ix->gradientEditing());
        e.store.editPage(e.pageId, [](doc::history::PageEditor& ed) { return Result<bool>(ed.undo()); });
        EXPECT_EQ(e.node("g").string("fill"), kThree);
    }
}

TEST(CanvasGradient, APressOffTheControlsMovesTheNode) {
    Editor e(nodes());
    enterGradient(e);
    e.drag({200, 110}, {230, 115}, Qt::ControlModifier); // no control there; Ctrl: no snapping
    EXPECT_EQ(e.node("g").box(), (doc::Rect{130, 105, 200, 100}));
    EXPECT_EQ(e.node("g").string("fill"), kThree);
    EXPECT_TRUE(e.ix->gradientEditing());
    // No resize handles while editing: the corner drags the node too.
    e.drag({130, 105}, {120, 105}, Qt::ControlModifier);
    EXPECT_EQ(e.node("g").box(), (doc::Rect{120, 105, 200, 100}));
}

TEST(CanvasGradient, EscapeRestoresThenLeaves) {
    Editor e(nodes());
    enterGradient(e);
    e.press({300, 150});
    e.moveTo({260, 190});
    EXPECT_NE(e.ix->document()->find("g")->string("fill"), kThree); // the preview
    e.tap(Qt::Key_Escape);
    e.release({260, 190});
    EXPECT_EQ(e.node("g").string("fill"), kThree);
    EXPECT_EQ(e.entries(), 1u);
    EXPECT_TRUE(e.ix->gradientEditing());
    e.tap(Qt::Key_Escape);
    EXPECT_FALSE(e.ix->gradientEditing());
    EXPECT_EQ(e.selected(), Ids{"g"});
}

TEST(CanvasGradient, SelectingAnotherNodeEndsEditing) {
    Editor e(nodes());
    enterGradient(e);
    e.click({450, 150});
    EXPECT_EQ(e.selected(), Ids{"plain"});
    EXPECT_FALSE(e.ix->gradientEditing());
    // A solid fill has no controls to show.
    EXPECT_FALSE(e.ix->beginGradientEdit());
    doubleClick(e, {450, 150});
    EXPECT_FALSE(e.ix->gradientEditing());
}

TEST(CanvasGradient, LockedNodesShowNoControls) {
    doc::Json list = nodes();
    list[0]["locked"] = true;
    Editor e(list);
    viewport::PageTree tree(*e.doc());
    e.ix->setSelection(viewport::selectExactly(e.ix->selection(), tree, {"g"}));
    ASSERT_EQ(e.selected(), Ids{"g"});
    EXPECT_FALSE(e.ix->beginGradientEdit());
    EXPECT_FALSE(e.ix->gradientEditing());
}

// The picture is the behaviour: the line, the ring handles and the stop dots.
TEST(CanvasGradient, ScreenshotOfTheGradientHandles) {
    Editor e(nodes());
    enterGradient(e);
    e.press({200, 150});
    e.moveTo({250, 150}); // the green stop dragged, drawn active
    ASSERT_TRUE(settle(e.canvas));
    QImage shot = e.view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    shot.save(QString(ZUV_SCREENSHOT_DIR) + "/canvas-gradient-handles.png");
    e.release({250, 150});
    const double r = e.view.devicePixelRatioF();
    auto px = [&](double x, double y) { return QColor(shot.pixel(int(x * r), int(y * r))); };
    const QColor selection(0xb2, 0xff, 0xd6);
    // The end handle is a ring of radius 7 in the selection colour; the start's is white.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
               std::abs(a.blue() - b.blue()) < 12;
    };
    EXPECT_TRUE(near(px(300, 143), selection)) << px(300, 143).name().toStdString();
    EXPECT_TRUE(near(px(100, 157), QColor(Qt::white))) << px(100, 157).name().toStdString();
    // The stops are dots of their own colours: green at 75 % (x = 250), blue at the end.
    EXPECT_EQ(px(250, 150), QColor(0, 0xff, 0));
    EXPECT_EQ(px(300, 150), QColor(0, 0, 0xff));
    // The line between them is white (with a dark halo beside it).
    EXPECT_EQ(px(175, 150), QColor(Qt::white));
    QColor halo = px(175, 149);
    QColor fill = px(175, 130);
    EXPECT_LT(halo.lightness(), fill.lightness());
    // No resize handles: the nw corner shows only the outline.
    EXPECT_NE(px(103, 103), QColor(Qt::white));
}

} // namespace
} // namespace zuv::canvas
