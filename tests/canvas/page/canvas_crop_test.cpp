// Cropping images on the real page canvas widget: the double-click that starts a crop, the
// frame's edges, corners and inside dragged, Enter and Escape, Ctrl on a resize handle, and
// the marks on the widget's pixels.

#include "canvas_interaction_support.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace zuv::canvas {
namespace {

using namespace testing;
using Ids = std::vector<std::string>;

constexpr auto kNone = Qt::NoModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;

// 400 x 200 pixels in four colours (red, green / blue, yellow), as a data URL.
std::string bitmapUrl(int w = 400, int h = 200) {
    QImage img(w, h, QImage::Format_ARGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, QColor(0xff, 0, 0));
    p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(0, 0xc0, 0));
    p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(0, 0, 0xff));
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(0xff, 0xff, 0));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return "data:image/png;base64," + bytes.toBase64().toStdString();
}

doc::Json imageNode(const std::string& id, double x, double y, double w, double h,
                    doc::Json extra = doc::Json::object()) {
    doc::Json n = {{"id", id},   {"kind", "image"}, {"x", x},          {"y", y},
                   {"width", w}, {"height", h},     {"src", bitmapUrl()}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        n[it.key()] = it.value();
    return n;
}

// The image at (100, 100), 200 x 100 units: half a unit per bitmap pixel.
doc::Json nodes() {
    return doc::Json::array({imageNode("img", 100, 100, 200, 100),
                             imageNode("L", 400, 300, 100, 50, {{"locked", true}}),
                             rectNode("r", 500, 100, 100, 80, "#3366cc")});
}

void doubleClick(Editor& e, QPointF at, Qt::KeyboardModifiers mods = {}) {
    e.press(at, mods);
    e.release(at, mods);
    e.mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, mods);
    e.release(at, mods);
}

doc::Json cropOf(const doc::Node& n) {
    const doc::Json* c = n.get("crop");
    return c ? *c : doc::Json();
}

doc::Json crop(int x, int y, int w, int h) {
    return {{"x", x}, {"y", y}, {"width", w}, {"height", h}};
}

// Starts cropping "img" the way a user does.
void enterCrop(Editor& e) {
    ASSERT_TRUE(settle(e.canvas)); // the bitmap is decoded
    doubleClick(e, {200, 150});
    ASSERT_TRUE(e.ix->cropping()) << e.ix->cropRefusal();
}

TEST(CanvasCrop, DoubleClickStartsCroppingAndEnterAppliesOneEntry) {
    Editor e(nodes());
    const size_t before = e.entries();
    enterCrop(e);
    EXPECT_EQ(e.selected(), Ids{"img"});
    EXPECT_EQ(e.entries(), before);
    // The right edge 50 pixels in: 100 bitmap pixels fewer.
    e.drag({300, 150}, {250, 150});
    EXPECT_TRUE(e.ix->cropping());
    EXPECT_EQ(e.entries(), before);
    e.tap(Qt::Key_Return);
    EXPECT_FALSE(e.ix->cropping());
    ASSERT_EQ(e.entries(), before + 1);
    EXPECT_EQ(e.editor().getHistoryEntries().back().name, "editor.history.entry.crop");
    const doc::Node& n = e.node("img");
    EXPECT_EQ(cropOf(n), crop(0, 0, 300, 200));
    EXPECT_EQ(n.box(), (doc::Rect{100, 100, 150, 100}));
    EXPECT_EQ(e.selected(), Ids{"img"});
    // Undo brings the whole image back.
    e.store.editPage(e.pageId, [](doc::history::PageEditor& ed) { return Result<bool>(ed.undo()); });
    EXPECT_FALSE(e.node("img").has("crop"));
    EXPECT_EQ(e.node("img").box(), (doc::Rect{100, 100, 200, 100}));
}

struct CropCase {
    const char* name;
    QPointF from, to;
    Qt::KeyboardModifiers mods;
    doc::Json crop;   // after Enter
    doc::Rect box;    // the node's box after Enter
};

// Each gesture runs on a fresh crop of the whole image; Enter applies it.
TEST(CanvasCrop, FrameGesturesWithModifiers) {
    const CropCase cases[] = {
        {"left edge in", {100, 150}, {140, 170}, kNone, crop(80, 0, 320, 200), {140, 100, 160, 100}},
        {"top edge in", {200, 100}, {210, 130}, kNone, crop(0, 60, 400, 140), {100, 130, 200, 70}},
        {"nw corner", {100, 100}, {150, 120}, kNone, crop(100, 40, 300, 160), {150, 120, 150, 80}},
        {"se corner past the bitmap stops at its edge",
         {300, 200},
         {380, 260},
         kNone,
         doc::Json(),
         {100, 100, 200, 100}},
        {"se corner with Shift keeps 2:1",
         {300, 200},
         {200, 190},
         kShift,
         crop(0, 0, 200, 100),
         {100, 100, 100, 50}},
        {"an edge dragged through the other stops 4 units short",
         {100, 150},
         {500, 150},
         kNone,
         crop(392, 0, 8, 200),
         {296, 100, 4, 100}},
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(nodes());
        enterCrop(e);
        e.drag(c.from, c.to, c.mods);
        e.tap(Qt::Key_Return);
        EXPECT_EQ(cropOf(e.node("img")), c.crop);
        EXPECT_EQ(e.node("img").box(), c.box);
        EXPECT_EQ(e.entries(), c.crop.is_null() ? 1u : 2u);
    }
}

TEST(CanvasCrop, MovingTheFrameShowsOtherPixelsInTheSameBox) {
    Editor e(nodes());
    enterCrop(e);
    e.drag({300, 150}, {200, 150}); // the right half cut off: a 100 x 100 frame
    e.drag({150, 150}, {230, 160}); // moved right by 80 (Shift off), kept inside the bitmap
    const viewport::CropSession& s = *e.ix->cropSession();
    EXPECT_EQ(s.frame, (doc::Rect{80, 0, 100, 100}));
    // With Shift only the larger axis moves.
    e.drag({230, 150}, {250, 190}, kShift);
    EXPECT_EQ(e.ix->cropSession()->frame, (doc::Rect{80, 0, 100, 100})); // y is at the edge
    e.drag({230, 150}, {180, 160}, kShift);
    EXPECT_EQ(e.ix->cropSession()->frame, (doc::Rect{30, 0, 100, 100}));
    e.tap(Qt::Key_Enter);
    EXPECT_EQ(cropOf(e.node("img")), crop(60, 0, 200, 200));
    EXPECT_EQ(e.node("img").box(), (doc::Rect{130, 100, 100, 100}));
    EXPECT_EQ(e.entries(), 2u);
}

TEST(CanvasCrop, EscapeCancelsTheDragThenTheCrop) {
    Editor e(nodes());
    enterCrop(e);
    e.drag({300, 150}, {250, 150});
    e.press({100, 150});
    e.moveTo({160, 150});
    EXPECT_EQ(e.ix->cropSession()->frame.x, 60);
    e.tap(Qt::Key_Escape); // the running drag only
    EXPECT_TRUE(e.ix->cropping());
    EXPECT_EQ(e.ix->cropSession()->frame, (doc::Rect{0, 0, 150, 100}));
    e.release({160, 150});
    e.tap(Qt::Key_Escape); // the crop itself
    EXPECT_FALSE(e.ix->cropping());
    EXPECT_FALSE(e.node("img").has("crop"));
    EXPECT_EQ(e.node("img").box(), (doc::Rect{100, 100, 200, 100}));
    EXPECT_EQ(e.entries(), 1u);
    EXPECT_EQ(e.ix->document(), e.doc());
}

TEST(CanvasCrop, APressOutsideTheFrameAppliesAndGoesOn) {
    Editor e(nodes());
    enterCrop(e);
    e.drag({300, 150}, {250, 150});
    e.click({550, 140}); // on the rectangle
    EXPECT_FALSE(e.ix->cropping());
    EXPECT_EQ(cropOf(e.node("img")), crop(0, 0, 300, 200));
    EXPECT_EQ(e.selected(), Ids{"r"});
    EXPECT_EQ(e.entries(), 2u);
}

TEST(CanvasCrop, ApplyingAnUnchangedFrameMakesNoEntry) {
    Editor e(nodes());
    enterCrop(e);
    e.tap(Qt::Key_Return);
    EXPECT_FALSE(e.ix->cropping());
    EXPECT_EQ(e.entries(), 1u);
    EXPECT_FALSE(e.node("img").has("crop"));
}

TEST(CanvasCrop, ACroppedImageOpensWithItsWholeBitmapAroundTheFrame) {
    doc::Json list = nodes();
    list[0]["crop"] = crop(100, 50, 200, 100);
    list[0]["width"] = 100;
    list[0]["height"] = 50;
    Editor e(list);
    ASSERT_TRUE(settle(e.canvas));
    doubleClick(e, {150, 125});
    ASSERT_TRUE(e.ix->cropping()) << e.ix->cropRefusal();
    // Shown uncropped while cropping: the node spans the whole bitmap.
    const doc::Node* shown = e.ix->document()->find("img");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->box(), (doc::Rect{50, 75, 200, 100}));
    EXPECT_FALSE(shown->has("crop"));
    e.drag({100, 125}, {60, 125}); // the left edge out by 40 units: 80 pixels
    e.tap(Qt::Key_Return);
    EXPECT_EQ(cropOf(e.node("img")), crop(20, 50, 280, 100));
    EXPECT_EQ(e.node("img").box(), (doc::Rect{60, 100, 140, 50}));
}

TEST(CanvasCrop, CtrlOnAResizeHandleCropsAtOnce) {
    Editor e(nodes());
    ASSERT_TRUE(settle(e.canvas));
    e.click({200, 150});
    e.drag({300, 200}, {260, 170}, kCtrl);
    EXPECT_FALSE(e.ix->cropping());
    EXPECT_EQ(cropOf(e.node("img")), crop(0, 0, 320, 140));
    EXPECT_EQ(e.node("img").box(), (doc::Rect{100, 100, 160, 70}));
    ASSERT_EQ(e.entries(), 2u);
    EXPECT_EQ(e.editor().getHistoryEntries().back().name, "editor.history.entry.crop");
    // Without Ctrl the same handle scales the image.
    e.drag({260, 170}, {300, 190});
    EXPECT_EQ(cropOf(e.node("img")), crop(0, 0, 320, 140));
    EXPECT_EQ(e.node("img").box(), (doc::Rect{100, 100, 200, 90}));
}

// A bitmap the canvas keeps downscaled for display is loaded whole before it is cropped, so
// the crop counts the image's own pixels.
TEST(CanvasCrop, ALargeImageIsCroppedInItsOwnPixels) {
    doc::Json list = nodes();
    list[0]["src"] = bitmapUrl(3000, 1500);
    Editor e(list);
    ASSERT_TRUE(settle(e.canvas));
    EXPECT_FALSE(e.ix->beginCrop("img"));
    EXPECT_EQ(e.ix->cropRefusal(), "crop-image-not-ready");
    ASSERT_TRUE(settle(e.canvas)); // the whole bitmap arrives
    ASSERT_TRUE(e.ix->beginCrop("img")) << e.ix->cropRefusal();
    EXPECT_EQ(e.ix->cropSession()->bitmapWidth, 3000);
    e.drag({300, 150}, {250, 150}); // a quarter of the width off the right
    e.tap(Qt::Key_Return);
    EXPECT_EQ(cropOf(e.node("img")), crop(0, 0, 2250, 1500));
}

TEST(CanvasCrop, LockedImagesAndOtherNodesDoNotCrop) {
    Editor e(nodes());
    ASSERT_TRUE(settle(e.canvas));
    EXPECT_FALSE(e.ix->beginCrop("L"));
    EXPECT_EQ(e.ix->cropRefusal(), "crop-locked");
    EXPECT_FALSE(e.ix->beginCrop("r"));
    EXPECT_EQ(e.ix->cropRefusal(), "crop-not-image");
    doubleClick(e, {550, 140});
    EXPECT_FALSE(e.ix->cropping());
    EXPECT_EQ(e.entries(), 1u);
}

TEST(CanvasCrop, UndoFromOutsideEndsTheCrop) {
    Editor e(nodes());
    e.drag({550, 140}, {560, 140}, kCtrl); // one entry to undo
    ASSERT_EQ(e.entries(), 2u);
    enterCrop(e);
    e.drag({300, 150}, {250, 150});
    e.store.editPage(e.pageId, [](doc::history::PageEditor& ed) { return Result<bool>(ed.undo()); });
    e.ix->showDocument(e.pageId, e.doc());
    EXPECT_FALSE(e.ix->cropping());
    EXPECT_FALSE(e.node("img").has("crop"));
    EXPECT_EQ(e.node("r").x(), 500); // the undo itself took place
    EXPECT_EQ(e.ix->document(), e.doc());
}

TEST(CanvasCrop, LosingTheWindowEndsTheFrameDragButKeepsTheCrop) {
    Editor e(nodes());
    enterCrop(e);
    e.press({300, 150});
    e.moveTo({260, 150});
    EXPECT_EQ(e.ix->cropSession()->frame.width, 160);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&e.view, &deactivate);
    EXPECT_FALSE(e.ix->gestureActive());
    ASSERT_TRUE(e.ix->cropping());
    EXPECT_EQ(e.ix->cropSession()->frame.width, 200);
    e.release({260, 150});
    EXPECT_EQ(e.ix->cropSession()->frame.width, 200);
    e.tap(Qt::Key_Return);
    EXPECT_EQ(e.entries(), 1u); // nothing changed
}

// The picture is the behaviour: shade outside the frame, the frame's white line and grips.
TEST(CanvasCrop, ScreenshotOfTheCropMarks) {
    Editor e(nodes());
    enterCrop(e);
    e.drag({300, 200}, {250, 170}); // frame 100..250 x 100..170
    ASSERT_TRUE(settle(e.canvas));
    QImage shot = e.view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    shot.save(QString(ZUV_SCREENSHOT_DIR) + "/canvas-crop-marks.png");
    const double r = e.view.devicePixelRatioF();
    auto px = [&](double x, double y) { return QColor(shot.pixel(int(x * r), int(y * r))); };
    // Inside the frame the bitmap shows as it is (green quadrant at 230, 120).
    EXPECT_EQ(px(230, 120), QColor(0, 0xc0, 0));
    // Outside the frame, still over the image, it is shaded to half.
    QColor shaded = px(280, 120);
    EXPECT_NEAR(shaded.green(), 0xc0 / 2, 3);
    EXPECT_EQ(shaded.red(), 0);
    QColor below = px(150, 190); // the blue quadrant under the frame's bottom
    EXPECT_NEAR(below.blue(), 0xff / 2, 3);
    // The frame's line and the grips are white; the thirds are lighter than the bitmap.
    EXPECT_EQ(px(175, 170), QColor(Qt::white));
    EXPECT_EQ(px(251, 101), QColor(Qt::white)); // the ne corner grip, outside the frame
    EXPECT_EQ(px(98, 135), QColor(Qt::white));  // the west edge grip
    QColor third = px(150, 130);
    EXPECT_GT(third.green(), 0);
    EXPECT_GT(third.blue(), 0); // white blended over red
    // No selection handles while cropping.
    EXPECT_NE(px(300, 200), QColor(0xb2, 0xff, 0xd6));
}

} // namespace
} // namespace zuv::canvas
