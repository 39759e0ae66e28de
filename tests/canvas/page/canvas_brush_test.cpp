// The brush and the eraser on the real page canvas widget, through mouse and tablet events.

#include "canvas_interaction_support.h"

#include "canvas/brush/paint_target.h"
#include "canvas/tools/tool_settings.h"
#include "document/ids.h"

#include <QDir>
#include <QPointingDevice>
#include <QTabletEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zuv::canvas::testing {
namespace {

const doc::Node* paintLayer(const Editor& ed) {
    const doc::DocumentPtr d = ed.doc();
    // Walking from the back finds the paint layer that comes last in the node list. The result is
    // a borrowed pointer that keeps nothing alive, so look the layer up again after an edit.
    for (auto it = d->nodes.rbegin(); it != d->nodes.rend(); ++it)
        if (brush::isPaintLayer(**it)) return it->get();
    return nullptr;
}

int alphaAtPage(Editor& ed, const doc::Node& layer, double x, double y) {
    QImage img = ed.canvas.bitmaps().get(layer);
    // Floor rather than a plain cast: a point half a unit left of the layer gives -1 and is
    // rejected below, where a cast would give 0 and read the first column. For a layer at x = 90,
    // page x 200.5 is column 110.
    int px = int(std::floor(x - layer.x())), py = int(std::floor(y - layer.y()));
    // -1 means no bitmap or a point outside it, which keeps both apart from a transparent pixel's
    // 0.
    if (img.isNull() || px < 0 || py < 0 || px >= img.width() || py >= img.height()) return -1;
    return qAlpha(img.pixel(px, py));
}

// The entry of the "editor.paint.change" action carries the action's label, "brush".
constexpr const char* kPaintEntry = "editor.history.entry.brush";

std::string lastEntryName(const Editor& ed) {
    // The newest entry is at the back; the empty case is handled first because back() on an empty
    // list is undefined.
    auto entries = ed.editor().getHistoryEntries();
    return entries.empty() ? std::string() : entries.back().name;
}

// A page with one page-sized paint layer whose pixels (`fill`) are in the canvas's cache.
std::string addLayer(Editor& ed, uint32_t fill, const doc::Json& patch = doc::Json::object()) {
    std::string imageId = doc::newImageId("paint-");
    QImage pixels(800, 600, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(fill);
    // The pixels go in before the page refers to their id, so they are there when the canvas first
    // shows the node.
    ed.canvas.bitmaps().put(imageId, pixels);
    doc::NodePtr n = brush::makePaintLayerNode({0, 0, 800, 600}, imageId, "Layer")->with(patch);
    ed.store.editPage(ed.pageId, [&](doc::history::PageEditor& e) {
        // The edit works on a copy and then replaces the document, so snapshots held elsewhere
        // keep their old node list.
        doc::PageDocument next = *e.doc();
        next.nodes.push_back(n);
        return e.setDoc(std::move(next));
    });
    // The edit went straight to the store, so the canvas is handed the new document explicitly.
    ed.ix->showDocument(ed.pageId, ed.doc());
    settle(ed.canvas);
    return n->id();
}

TEST(CanvasBrush, ADragOnAnEmptyPageMakesAPaintLayerInOneEntryThatUndoes) {
    Editor ed(doc::Json::array());
    ASSERT_TRUE(ed.ix->setActiveTool("brush"));
    ed.ix->toolSettings().brushWidth = 20;
    size_t before = ed.entries();
    ed.drag({100, 100}, {300, 200});
    settle(ed.canvas);
    const doc::Node* layer = paintLayer(ed);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->string("name"), "Paint");
    EXPECT_EQ(ed.entries(), before + 1);
    EXPECT_EQ(lastEntryName(ed), kPaintEntry);
    // A brush 20 wide reaches 10 beyond each end of the drag: 100 - 10 = 90 on the left and 300 +
    // 10 = 310 on the right.
    EXPECT_NEAR(layer->x(), 90, 1.5);
    EXPECT_NEAR(layer->x() + layer->width(), 310, 1.5);
    EXPECT_EQ(alphaAtPage(ed, *layer, 200.5, 150.5), 255);
    // The picture shows it: the page is white, the brush #D4D4D4.
    QImage frame = ed.canvas.frame();
    EXPECT_EQ(QColor(frame.pixel(200, 150)).red(), 0xd4);
    ed.store.editPage(ed.pageId,
                      [](doc::history::PageEditor& e) { return Result<bool>(e.undo()); });
    // A single undo removes the layer itself, so creating it and painting on it share one entry.
    EXPECT_EQ(paintLayer(ed), nullptr);
}

TEST(CanvasBrush, WhilePaintingOnlyTheDabsRectangleIsRepainted) {
    Editor ed(doc::Json::array({rectNode("r", 50, 50, 300, 200, "#ff0000")}));
    std::string id = addLayer(ed, 0);
    ASSERT_TRUE(ed.ix->setActiveTool("brush"));
    ed.press({100, 300});
    // This takes the press's own repaint out of the way, so the first frame measured in the loop
    // belongs to the first move.
    ed.canvas.stage().paintNow();
    int partial = 0, moves = 0;
    for (int x = 110; x < 600; x += 10) {
        ed.moveTo({double(x), 300 + 20 * std::sin(x / 50.0)});
        // Painting after each move stops several moves from merging into one frame with a larger
        // rectangle.
        ed.canvas.stage().paintNow();
        ++moves;
        const StageFrame& f = ed.canvas.stage().lastFrame();
        // The rectangle is optional and is tested before it is read. The limit of 80 is far below
        // the 800 x 600 page but leaves room for a 10-unit step plus the brush.
        if (f.kind == FrameKind::Partial && f.repainted && f.repainted->width < 80 &&
            f.repainted->height < 80)
            ++partial;
    }
    EXPECT_EQ(partial, moves);
    ed.release({600, 300});
    ed.canvas.stage().paintNow();
    // The layer moved to its new image id, which shows the same pixels: no full repaint.
    EXPECT_NE(ed.canvas.stage().lastFrame().kind, FrameKind::Full);
    settle(ed.canvas);
    EXPECT_EQ(lastEntryName(ed), kPaintEntry);
    // The path at x = 300 used sin(300 / 50), so this samples the stroke's centre, at about y =
    // 294.4.
    EXPECT_GT(alphaAtPage(ed, ed.node(id), 300, 300 + 20 * std::sin(6.0)), 200);
}

TEST(CanvasBrush, ShiftPressDrawsAStraightStrokeFromTheLastBrushPoint) {
    Editor ed(doc::Json::array());
    std::string id = addLayer(ed, 0);
    ASSERT_TRUE(ed.ix->setActiveTool("brush"));
    ed.click({100, 100});
    // Still clear after the first click, so the ink found here later must come from the Shift
    // click.
    EXPECT_EQ(alphaAtPage(ed, ed.node(id), 300, 100), 0);
    ed.click({500, 100}, Qt::ShiftModifier);
    settle(ed.canvas);
    for (double x : {200.0, 300.0, 400.0})
        EXPECT_EQ(alphaAtPage(ed, ed.node(id), x, 100), 255) << x;
    EXPECT_EQ(alphaAtPage(ed, ed.node(id), 300, 130), 0);
}

TEST(CanvasBrush, ALockedLayerIsNotPaintedAndLeavesNoEntry) {
    Editor ed(doc::Json::array());
    std::string id = addLayer(ed, 0, {{"locked", true}});
    ASSERT_TRUE(ed.ix->setActiveTool("brush"));
    // Taken after addLayer, so the setup's own edit is not counted.
    size_t before = ed.entries();
    doc::DocumentPtr doc = ed.doc();
    ed.drag({100, 100}, {300, 200});
    settle(ed.canvas);
    EXPECT_EQ(ed.entries(), before);
    // This compares pointers: the very same snapshot must still be current, not merely one with
    // equal content.
    EXPECT_EQ(ed.doc(), doc);
    // 0 rather than -1 also shows that the layer's bitmap is still there and covers the point.
    EXPECT_EQ(alphaAtPage(ed, ed.node(id), 200, 150), 0);
}

TEST(CanvasBrush, AStrokeThatLeavesTheWindowIsClippedToThePage) {
    Editor ed(doc::Json::array());
    ASSERT_TRUE(ed.ix->setActiveTool("brush"));
    ed.press({700, 300});
    // The path leaves on the right, jumps beyond the top left corner and comes back in; the
    // release is outside again, past the left and bottom edges.
    for (QPointF p : {QPointF(780, 300), QPointF(900, 320), QPointF(1500, 350), QPointF(-400, -300),
                      QPointF(60, 60)})
        ed.moveTo(p);
    ed.release({-50, 700});
    settle(ed.canvas);
    const doc::Node* layer = paintLayer(ed);
    ASSERT_TRUE(layer);
    EXPECT_GE(layer->x(), 0);
    EXPECT_GE(layer->y(), 0);
    EXPECT_LE(layer->x() + layer->width(), 800);
    EXPECT_LE(layer->y() + layer->height(), 600);
    EXPECT_EQ(lastEntryName(ed), kPaintEntry);
    EXPECT_FALSE(ed.canvas.bitmaps().get(*layer).isNull());
}

TEST(CanvasBrush, ATabletWithNaNPressurePaintsAtHalfTheWidth) {
    Editor ed(doc::Json::array());
    ASSERT_TRUE(ed.ix->setActiveTool("brush"));
    ed.ix->toolSettings().brushWidth = 40;
    QPointingDevice pen(
        "test pen", 7, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton b, Qt::MouseButtons held) {
        // The NaN sits in the pressure argument. The last two arguments are the button that
        // changed and those still held, so the release passes NoButton for the latter.
        QTabletEvent e(type, &pen, at, ed.view.mapToGlobal(at), nan, 0, 0, 0, 0, 0, {}, b, held);
        QApplication::sendEvent(&ed.view, &e);
    };
    send(QEvent::TabletPress, {400.5, 300.5}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::TabletRelease, {400.5, 300.5}, Qt::LeftButton, Qt::NoButton);
    settle(ed.canvas);
    const doc::Node* layer = paintLayer(ed);
    ASSERT_TRUE(layer);
    EXPECT_NEAR(layer->width(), 21, 1.5); // 40 x 0.5, the pressure a NaN stands for
    EXPECT_EQ(lastEntryName(ed), kPaintEntry);
}

TEST(CanvasBrush, TheEraserClearsTheLayerUnderThePointer) {
    Editor ed(doc::Json::array());
    std::string id = addLayer(ed, 0xff202020u);
    ASSERT_TRUE(ed.ix->setActiveTool("eraser"));
    // A copy of the id, taken before the drag replaces the node.
    std::string oldImage = ed.node(id).string("imageId");
    ed.drag({100, 300}, {700, 300});
    settle(ed.canvas);
    EXPECT_NE(ed.node(id).string("imageId"), oldImage);
    EXPECT_EQ(alphaAtPage(ed, ed.node(id), 400, 300), 0);
    // This point is 200 units above the eraser's path and must keep its full alpha.
    EXPECT_EQ(alphaAtPage(ed, ed.node(id), 400, 100), 255);
    EXPECT_EQ(lastEntryName(ed), kPaintEntry);
}

// The bracket keys change the brush's settings; the next press paints with them.
TEST(CanvasBrush, BracketKeysSetTheWidthAndHardnessTheNextStrokeUses) {
    Editor ed(doc::Json::array());
    ASSERT_TRUE(ed.ix->setActiveTool("brush"));
    for (int i = 0; i < 3; ++i)
        ed.tap(Qt::Key_BracketRight);
    ed.tap(Qt::Key_BracketLeft, Qt::ShiftModifier);
    EXPECT_EQ(ed.ix->toolSettings().brushWidth, 12 + 3 * 4);
    EXPECT_NEAR(ed.ix->toolSettings().brushHardness, 0.5, 1e-9);
    // Clicking at .5 puts the dab's centre on a pixel centre, so the samples below lie exactly 6
    // and 9 units from it.
    ed.click({400.5, 300.5});
    settle(ed.canvas);
    const doc::Node* layer = paintLayer(ed);
    ASSERT_TRUE(layer);
    // The 24-unit dab spans 388.5 to 412.5, which touches 25 whole pixels.
    EXPECT_NEAR(layer->width(), 25, 1.5);
    // Hardness 0.5: full alpha to 6 px out, half way down the falloff at 9 px.
    EXPECT_EQ(alphaAtPage(ed, *layer, 406.5, 300.5), 255);
    EXPECT_NEAR(alphaAtPage(ed, *layer, 409.5, 300.5), 128, 3);
}

// The picture is the behaviour: a soft translucent stroke over a red rectangle, the brush's
// outline at the pointer after it.
TEST(CanvasBrush, ScreenshotOfAStrokeAndTheBrushOutline) {
    Editor ed(doc::Json::array({rectNode("r", 200, 150, 200, 200, "#ff0000")}));
    ASSERT_TRUE(ed.ix->setActiveTool("brush"));
    // A reference, so these assignments change the live settings; they are made before the press
    // that uses them.
    tools::ToolSettings& s = ed.ix->toolSettings();
    s.brushWidth = 48;
    s.brushHardness = 0.2;
    s.brushOpacity = 0.5;
    s.foreground = "#0050ff";
    ed.press({100, 250});
    for (int x = 120; x <= 500; x += 12)
        ed.moveTo({double(x), 250 + 60 * std::sin(x / 60.0)});
    ed.release({500, 250 + 60 * std::sin(500 / 60.0)});
    ed.moveTo({600, 450}, {}, Qt::NoButton); // hover: the outline follows
    ASSERT_TRUE(settle(ed.canvas));
    QImage shot = ed.view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    shot.save(QString(ZUV_SCREENSHOT_DIR) + "/canvas-brush-stroke.png");
    // The grab is in device pixels while the test thinks in widget units, so px scales each
    // position by this ratio.
    const double r = ed.view.devicePixelRatioF();
    auto px = [&](double x, double y) { return QColor(shot.pixel(int(x * r), int(y * r))); };
    // Half the blue over the red rectangle, half over the white page; untouched red elsewhere.
    double y = 250 + 60 * std::sin(300 / 60.0);
    QColor overRed = px(300, y), overPage = px(140, 250 + 60 * std::sin(140 / 60.0));
    // At opacity 0.5, red 255 under a brush with red 0 gives about 128, and blue rises from 0 to
    // about 128. Over white, red also halves but blue stays at 255.
    EXPECT_NEAR(overRed.red(), 128, 6);
    EXPECT_NEAR(overRed.blue(), 128, 6);
    EXPECT_NEAR(overPage.red(), 128, 6);
    EXPECT_NEAR(overPage.blue(), 255, 3);
    // Inside the rectangle, yet well below the stroke, which passes x = 380 near y = 253 with a
    // radius of 24.
    EXPECT_EQ(px(380, 330), QColor(255, 0, 0));
    // The outline: light at the brush's radius from the pointer, nothing at the centre.
    EXPECT_EQ(px(600, 450), QColor(255, 255, 255)); // the page under the pointer
    // 624 is the pointer's 600 plus half the brush width of 48.
    QColor ring = px(624, 450);
    EXPECT_NE(ring, QColor(255, 255, 255));
}

} // namespace
} // namespace zuv::canvas::testing
