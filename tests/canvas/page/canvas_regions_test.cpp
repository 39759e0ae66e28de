// Region label tags on the real page canvas widget: drawn above each region, pressed to
// select and drag it, double-clicked to rename it in place.

#include "canvas_interaction_support.h"

#include "canvas/viewport/regions.h"

#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace zuv::canvas {
namespace {

using namespace testing;
using Ids = std::vector<std::string>;

doc::Json region(const std::string& id, double x, double y, double w, double h,
                 doc::Json extra = doc::Json::object()) {
    doc::Json n = {{"id", id}, {"kind", "region"}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        n[it.key()] = it.value();
    return n;
}

// The tag of a region at (x, y) spans (x, y - 20) .. (x + width, y - 2).
doc::Json nodes() {
    return doc::Json::array({rectNode("r", 100, 300, 100, 80, "#3366cc"),
                             region("sky", 100, 100, 200, 120, {{"label", "Sky\nkeep it blue"}}),
                             region("L", 400, 100, 100, 100, {{"label", "Held"}, {"locked", true}})});
}

void doubleClick(Editor& e, QPointF at) {
    e.press(at);
    e.release(at);
    e.mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    e.release(at);
}

QLineEdit* labelEditor(Editor& e) {
    return e.view.findChild<QLineEdit*>("regionLabelEditor");
}

TEST(CanvasRegions, TheTagIsHitWhereItIsDrawn) {
    Editor e(nodes());
    EXPECT_EQ(e.ix->regionLabelAt({104, 90}), "sky");
    EXPECT_EQ(e.ix->regionLabelAt({104, 97}), "sky");
    EXPECT_EQ(e.ix->regionLabelAt({104, 99}), ""); // the 2-pixel gap above the box
    EXPECT_EQ(e.ix->regionLabelAt({96, 90}), "");
    EXPECT_EQ(e.ix->regionLabelAt({404, 90}), "L");
    // The tag follows the camera.
    e.ix->setView({2, -100, -100});
    EXPECT_EQ(e.ix->regionLabelAt({104, 90}), "sky");
    EXPECT_EQ(e.ix->regionLabelAt({104, 79}), "");
}

TEST(CanvasRegions, PressingATagSelectsAndDragsTheRegion) {
    Editor e(nodes());
    e.click({110, 90});
    EXPECT_EQ(e.selected(), Ids{"sky"});
    EXPECT_EQ(e.entries(), 1u);
    e.drag({110, 90}, {140, 110}, Qt::ControlModifier);
    EXPECT_EQ(e.node("sky").box(), (doc::Rect{130, 120, 200, 120}));
    EXPECT_EQ(e.entries(), 2u);
    // Shift adds a tag's region to the selection; the locked one is selected but not moved.
    e.click({410, 90}, Qt::ShiftModifier);
    EXPECT_EQ(e.selected(), (Ids{"sky", "L"}));
    e.click({410, 90});
    e.drag({410, 90}, {450, 90}, Qt::ControlModifier);
    EXPECT_EQ(e.node("L").box(), (doc::Rect{400, 100, 100, 100}));
    EXPECT_EQ(e.entries(), 2u);
}

TEST(CanvasRegions, DoubleClickRenamesInPlaceKeepingTheDetail) {
    Editor e(nodes());
    doubleClick(e, {110, 90});
    QLineEdit* field = labelEditor(e);
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), "Sky");
    EXPECT_TRUE(e.ix->editingRegionLabel());
    field->setText("Sea");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(e.ix->editingRegionLabel());
    EXPECT_EQ(e.node("sky").string("label"), "Sea\nkeep it blue");
    ASSERT_EQ(e.entries(), 2u);
    EXPECT_EQ(e.editor().getHistoryEntries().back().name, "editor.history.entry.region");
    // A double-click inside the region opens it too; Escape keeps the label.
    doubleClick(e, {200, 160});
    field = labelEditor(e);
    ASSERT_TRUE(field);
    field->setText("Nothing");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(e.ix->editingRegionLabel());
    EXPECT_EQ(e.node("sky").string("label"), "Sea\nkeep it blue");
    EXPECT_EQ(e.entries(), 2u);
    // Locked regions are not renamed.
    EXPECT_FALSE(e.ix->beginRegionLabelEdit("L"));
    EXPECT_FALSE(e.ix->renameRegion("L", "Other"));
}

TEST(CanvasRegions, ScreenshotOfRegionTags) {
    Editor e(nodes());
    ASSERT_TRUE(settle(e.canvas));
    QImage shot = e.view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    shot.save(QString(ZUV_SCREENSHOT_DIR) + "/canvas-region-tags.png");
    const double r = e.view.devicePixelRatioF();
    auto px = [&](double x, double y) { return QColor(shot.pixel(int(x * r), int(y * r))); };
    // The first region takes the palette's red, the second green; the tag is filled with it.
    EXPECT_EQ(px(102, 84), QColor(0xff, 0, 0));
    EXPECT_EQ(px(402, 84), QColor(0, 0xff, 0));
    // Its name is written in the tag: some pixels of the tag are not the fill.
    int ink = 0;
    QRectF tag = regionLabelRect(viewport::regionMarks(viewport::PageTree(*e.doc()))[0], e.ix->view());
    for (int y = int(tag.top()); y < int(tag.bottom()); ++y)
        for (int x = int(tag.left()) + 3; x < int(tag.right()) - 3; ++x)
            if (px(x, y) != QColor(0xff, 0, 0) && px(x, y).red() > 0xc0 && px(x, y).green() > 0x80)
                ++ink;
    EXPECT_GT(ink, 10);
    // Selected, its box and handles take the region's colour, and it has no rotation grip.
    e.click({110, 90});
    ASSERT_TRUE(settle(e.canvas));
    QImage selected = e.view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    selected.save(QString(ZUV_SCREENSHOT_DIR) + "/canvas-region-selected.png");
    auto at = [&](double x, double y) { return QColor(selected.pixel(int(x * r), int(y * r))); };
    EXPECT_EQ(at(96, 100), QColor(0xff, 0, 0)); // the nw handle's rim
    EXPECT_EQ(at(98, 100), QColor(Qt::white));  // its inside
    EXPECT_EQ(at(200, 90), QColor(Qt::white));  // no grip's stalk above the top
    EXPECT_EQ(e.ix->overlay().rotatable, false);
    // The outline in the region's colour, the inside washed with it.
    EXPECT_EQ(px(200, 100), QColor(0xff, 0, 0));
    QColor wash = px(200, 160);
    EXPECT_EQ(wash.red(), 0xff);
    EXPECT_LT(wash.green(), 0xff);
    EXPECT_GT(wash.green(), 0xe0);
}

} // namespace
} // namespace zuv::canvas
