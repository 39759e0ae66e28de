/*
 * Drives the brush tool with made-up pointer events and checks what reaches the page, the undo
 * history and the overlay. Each test pairs a fresh tool with a fake host; settings are changed on
 * the host, and results are read back from its document, history and cached pixels. A stroke runs
 * press, moves, release, and only a finished one may add a history entry. Cancelling or
 * deactivating the tool ends a stroke without a release.
 */
#include "brush_test_support.h"

#include "canvas/tools/brush_tool.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace zuv::canvas::testing {
namespace {

// Stage and page positions are the same here, as at zoom 1 with no pan. The press point is also
// set to the current point, so a move doesn't carry where its drag began.
tools::ToolEvent event(doc::Point p, Qt::MouseButton button, Qt::MouseButtons held,
                       Qt::KeyboardModifiers mods = {}) {
    tools::ToolEvent e;
    e.stage = QPointF(p.x, p.y);
    e.doc = e.pressDoc = p;
    e.button = button;
    e.buttons = held;
    e.mods = mods;
    return e;
}

// Sends ten evenly spaced moves, the last one on `b`; with `a` equal to `b` it paints a dab in
// place. The press has to be accepted, so a caller can't use this for a press the tool refuses.
void drag(tools::BrushTool& tool, FakeToolHost& host, doc::Point a, doc::Point b,
          Qt::KeyboardModifiers mods = {}) {
    EXPECT_TRUE(tool.press(host, event(a, Qt::LeftButton, Qt::LeftButton, mods)));
    for (int i = 1; i <= 10; ++i)
        tool.move(host, event({a.x + (b.x - a.x) * i / 10, a.y + (b.y - a.y) * i / 10},
                              Qt::NoButton, Qt::LeftButton));
    // The button that changed is the left one, but none is held any more, as Qt reports a release.
    tool.release(host, event(b, Qt::LeftButton, Qt::NoButton));
}

TEST(BrushTool, APressDragReleaseIsOneStrokeAndOneEntry) {
    FakeToolHost host(brushPage());
    tools::BrushTool tool;
    EXPECT_EQ(tool.id(), "brush");
    drag(tool, host, {50, 50}, {250, 150});
    ASSERT_EQ(host.history.size(), 1u);
    EXPECT_EQ(host.history[0].name, "editor.paint.change");
    EXPECT_FALSE(host.drawingActive());
    ASSERT_TRUE(tool.lastBrushPoint());
    EXPECT_NEAR(tool.lastBrushPoint()->x, 250, 1e-9);
}

TEST(BrushTool, SettingsAreReadAtEachPress) {
    FakeToolHost host(brushPage());
    tools::BrushTool tool;
    host.settings().brushWidth = 10;
    drag(tool, host, {100, 100}, {100, 100});
    // Copied before the second stroke, which widens this same layer.
    double small = host.document()->nodes.back()->width();
    host.settings().brushWidth = 10 + 4 * 5; // as five presses of ] leave it
    drag(tool, host, {300, 100}, {300, 100});
    const doc::Node& layer = *host.document()->nodes.back();
    EXPECT_EQ(host.document()->nodes.size(), 1u); // the same layer, grown
    EXPECT_NEAR(small, 11, 1.01);
    // Width 30 reaches 15 past the centre at 300, and one pixel of margin puts the right edge near
    // 316.
    EXPECT_NEAR(layer.x() + layer.width(), 300 + 15 + 1, 1.01);
}

TEST(BrushTool, OtherButtonsAndOtherModesPaintNothing) {
    FakeToolHost host(brushPage());
    tools::BrushTool tool;
    EXPECT_FALSE(tool.press(host, event({50, 50}, Qt::RightButton, Qt::RightButton)));
    host.settings().brushMode = "smudge";
    // The press is still accepted in this mode, unlike the right button's, yet leaves no layer or
    // entry.
    drag(tool, host, {50, 50}, {200, 100});
    EXPECT_TRUE(host.document()->nodes.empty());
    EXPECT_TRUE(host.history.empty());
}

TEST(BrushTool, EscapeDropsTheStrokeAndDeactivatingFinishesIt) {
    FakeToolHost host(brushPage());
    tools::BrushTool tool;
    ASSERT_TRUE(tool.press(host, event({50, 50}, Qt::LeftButton, Qt::LeftButton)));
    tool.move(host, event({150, 80}, Qt::NoButton, Qt::LeftButton));
    EXPECT_TRUE(tool.cancel(host));
    EXPECT_FALSE(tool.cancel(host)); // nothing left to cancel
    // A release arriving after the cancel must not commit the dropped stroke.
    tool.release(host, event({150, 80}, Qt::LeftButton, Qt::NoButton));
    EXPECT_TRUE(host.document()->nodes.empty());
    EXPECT_TRUE(host.history.empty());
    ASSERT_TRUE(tool.press(host, event({50, 50}, Qt::LeftButton, Qt::LeftButton)));
    tool.move(host, event({150, 80}, Qt::NoButton, Qt::LeftButton));
    tool.deactivate(host);
    EXPECT_EQ(host.history.size(), 1u);
}

TEST(BrushTool, TheOutlineFollowsThePointerAtTheBrushSize) {
    FakeToolHost host(brushPage());
    tools::BrushTool tool;
    host.settings().brushWidth = 40;
    tool.move(host, event({100, 100}, Qt::NoButton, Qt::NoButton)); // hover
    QImage stage(400, 300, QImage::Format_ARGB32_Premultiplied);
    stage.fill(0xff808080u);
    {
        QPainter p(&stage);
        // Page point (100, 100) lands at 100 * 2 + 10 = 210 across and 200 down; the radius is 40
        // / 2 * 2 = 40.
        tool.paintOverlay(p, {QPointF(10, 0), 2, 1}); // zoom 2, panned 10 right
    }
    // The centre sits at (210, 200); the outline at radius 40 stage pixels.
    EXPECT_EQ(stage.pixel(210, 200), 0xff808080u);
    EXPECT_NE(stage.pixel(250, 200), 0xff808080u);
    EXPECT_NE(stage.pixel(210, 160), 0xff808080u);
    // Halfway out, so the outline is a ring and not a filled disc.
    EXPECT_EQ(stage.pixel(230, 200), 0xff808080u);
    tool.deactivate(host);
    QImage after(400, 300, QImage::Format_ARGB32_Premultiplied);
    after.fill(0xff808080u);
    {
        QPainter p(&after);
        tool.paintOverlay(p, {QPointF(10, 0), 2, 1});
    }
    EXPECT_EQ(after.pixel(250, 200), 0xff808080u); // gone with the tool
}

TEST(BrushTool, TheEraserToolErases) {
    FakeToolHost host(brushPage());
    std::string id = addPaintLayer(host, {0, 0, 400, 300}, 0xff000000u);
    tools::BrushTool eraser(true);
    EXPECT_EQ(eraser.id(), "eraser");
    drag(eraser, host, {50, 150}, {350, 150});
    // The fifth move falls exactly on (200, 150).
    EXPECT_EQ(alphaAt(host.pixelsOf(id), 200, 150), 0);
    EXPECT_EQ(host.history.size(), 1u);
}

} // namespace
} // namespace zuv::canvas::testing
