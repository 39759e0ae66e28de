// The workspace canvas on a real widget: two pages side by side on the store's camera,
// wheel and drag camera input gathered per frame, page titles dragged and clicked, and
// marquees and clicks on the empty workspace selecting across the pages.

#include "page_test_support.h"

#include "canvas/page/canvas_workspace.h"
#include "document/store/project_store.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace zuv::canvas {
namespace {

using namespace testing;
using Ids = std::vector<std::string>;

// Page one: 400 x 300 with "a" and "b"; page two: 300 x 200 with "c". At zoom 1 and pan
// (100, 100) page one spans stage 100..500 and page two 580..880 (80 units apart).
struct Workspace {
    doc::store::ProjectStore store;
    std::unique_ptr<WorkspaceCanvas> canvas;
    std::string one, two;

    Workspace() {
        store.newZuvProject({"Test", 400, 300});
        one = store.active()->pages.front().id;
        auto added = store.addEditorPage({"Second", "design", 300, 200});
        EXPECT_TRUE(added.ok());
        two = added.value();
        open(one, pageOf(doc::Json::array({rectNode("a", 20, 20, 60, 40, "#3366cc"),
                                           rectNode("b", 200, 150, 60, 40, "#cc6633")}),
                         400, 300));
        open(two, pageOf(doc::Json::array({rectNode("c", 30, 30, 50, 50, "#11aa55")}), 300, 200));
        store.focusEditorPage(one);
        store.setEditorCamera(doc::store::CameraPatch{100, 100, 1});
        canvas = std::make_unique<WorkspaceCanvas>(store);
        canvas->resize(1000, 600);
        canvas->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        canvas->refresh();
    }
    void open(const std::string& id, doc::PageDocument page) {
        store.editPage(id, [&](doc::history::PageEditor& e) { return e.open(shared(page)); });
    }
    viewport::View view() const { return canvas->view(); }
    Ids selected(const std::string& id) const { return store.editor(id)->selection().ids; }
    std::string focused() const { return store.active()->editingNodeId; }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton b, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(type, at, canvas->mapToGlobal(at), b, held, mods);
        QApplication::sendEvent(canvas.get(), &e);
    }
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = {},
              Qt::MouseButton b = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, from, b, b, mods);
        for (int i = 1; i <= 4; ++i)
            mouse(QEvent::MouseMove, from + (to - from) * (i / 4.0), Qt::NoButton, b, mods);
        mouse(QEvent::MouseButtonRelease, to, b, Qt::NoButton, mods);
    }
    void click(QPointF at, Qt::KeyboardModifiers mods = {}) { drag(at, at, mods); }
    void wheel(QPoint pixels, Qt::KeyboardModifiers mods, QPointF at = {300, 300}) {
        QWheelEvent e(at, canvas->mapToGlobal(at), pixels, {}, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas.get(), &e);
    }
};

TEST(WorkspaceCanvas, PagesStandSideBySide) {
    Workspace w;
    const std::vector<doc::Rect>& boxes = w.canvas->pageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (doc::Rect{0, 0, 400, 300}));
    EXPECT_EQ(boxes[1], (doc::Rect{480, 0, 300, 200}));
    EXPECT_EQ(w.canvas->focusedIndex(), 0u);
}

TEST(WorkspaceCanvas, TheWheelPansAndCtrlZoomsOncePerFrame) {
    Workspace w;
    w.wheel({-30, -40}, Qt::NoModifier);
    w.wheel({-10, 0}, Qt::NoModifier);
    EXPECT_EQ(w.view(), (viewport::View{1, 100, 100})); // gathered, not applied yet
    w.canvas->flushCamera();
    EXPECT_EQ(w.view(), (viewport::View{1, 60, 60}));
    // Ctrl zooms about the pointer; the point under it stays.
    doc::Point under = viewport::toDocPoint(w.view(), {300, 300});
    w.wheel({0, 100}, Qt::ControlModifier);
    w.canvas->flushCamera();
    EXPECT_NEAR(w.view().zoom, std::pow(0.999, -100), 1e-9);
    doc::Point still = viewport::toDocPoint(w.view(), {300, 300});
    EXPECT_NEAR(still.x, under.x, 1e-9);
    EXPECT_NEAR(still.y, under.y, 1e-9);
    // Alt alone does not zoom here; Shift turns a vertical wheel sideways.
    double zoom = w.view().zoom;
    w.wheel({0, -20}, Qt::AltModifier | Qt::ShiftModifier);
    w.canvas->flushCamera();
    EXPECT_EQ(w.view().zoom, zoom);
    // The camera steps of a real frame arrive by the timer too.
    w.wheel({-5, 0}, Qt::NoModifier);
    viewport::View before = w.view();
    QTest::qWait(60);
    EXPECT_NE(w.view(), before);
}

TEST(WorkspaceCanvas, MiddleDragPansAndEscapeRestores) {
    Workspace w;
    w.drag({700, 400}, {650, 380}, {}, Qt::MiddleButton);
    EXPECT_EQ(w.view(), (viewport::View{1, 50, 80}));
    w.mouse(QEvent::MouseButtonPress, {700, 400}, Qt::MiddleButton, Qt::MiddleButton);
    w.mouse(QEvent::MouseMove, {600, 400}, Qt::NoButton, Qt::MiddleButton);
    w.canvas->flushCamera();
    EXPECT_EQ(w.view().panX, -50);
    QTest::keyClick(w.canvas.get(), Qt::Key_Escape);
    EXPECT_EQ(w.view(), (viewport::View{1, 50, 80}));
    w.mouse(QEvent::MouseButtonRelease, {600, 400}, Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(w.view(), (viewport::View{1, 50, 80}));
}

TEST(WorkspaceCanvas, ATitleDragsItsPageAndAClickFocusesIt) {
    Workspace w;
    // Page two's title band: stage x 580..880, y 80..96.
    w.drag({600, 88}, {640, 108});
    EXPECT_EQ(w.canvas->pageBoxes()[1], (doc::Rect{520, 20, 300, 200}));
    const auto& layouts = w.store.active()->editorArtboardLayouts;
    ASSERT_TRUE(layouts.count(w.two));
    EXPECT_EQ(layouts.at(w.two).x, 520);
    EXPECT_EQ(w.focused(), w.one); // a drag does not focus
    // Two pixels is no drag: the click focuses the page without moving the camera.
    viewport::View v = w.view();
    w.drag({650, 108}, {651, 109});
    EXPECT_EQ(w.focused(), w.two);
    EXPECT_EQ(w.canvas->pageBoxes()[1], (doc::Rect{520, 20, 300, 200}));
    EXPECT_EQ(w.view(), v);
    // Escape during a drag leaves the page where it was.
    w.mouse(QEvent::MouseButtonPress, {650, 108}, Qt::LeftButton, Qt::LeftButton);
    w.mouse(QEvent::MouseMove, {750, 108}, Qt::NoButton, Qt::LeftButton);
    QTest::keyClick(w.canvas.get(), Qt::Key_Escape);
    w.mouse(QEvent::MouseButtonRelease, {750, 108}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.canvas->pageBoxes()[1], (doc::Rect{520, 20, 300, 200}));
}

TEST(WorkspaceCanvas, AnEmptySpotOfAFixedPageDragsThePage) {
    Workspace w;
    w.drag({400, 350}, {400, 300}); // page one at (300, 250): no node there
    EXPECT_EQ(w.canvas->pageBoxes()[0], (doc::Rect{0, -50, 400, 300}));
    // A press on a node ("a", now at stage 120..180 x 70..110) leaves the page to its canvas.
    w.drag({150, 90}, {200, 90});
    EXPECT_EQ(w.canvas->pageBoxes()[0], (doc::Rect{0, -50, 400, 300}));
}

TEST(WorkspaceCanvas, AMarqueeSelectsAcrossPagesAndAClickSelectsTheBackground) {
    Workspace w;
    // From the empty space below the pages up over "b" (page one) and "c" (page two).
    w.drag({330, 560}, {700, 150});
    EXPECT_EQ(w.selected(w.one), Ids{"b"});
    EXPECT_EQ(w.selected(w.two), Ids{"c"});
    EXPECT_EQ(w.focused(), w.one); // the focused page had something: it stays focused
    // Over page two only: page one's selection is replaced (empty), page two takes focus.
    w.drag({560, 560}, {700, 150});
    EXPECT_TRUE(w.selected(w.one).empty());
    EXPECT_EQ(w.selected(w.two), Ids{"c"});
    EXPECT_EQ(w.focused(), w.two);
    EXPECT_FALSE(w.canvas->marquee());
    // A click on the empty workspace clears every selection.
    w.click({950, 550});
    EXPECT_TRUE(w.selected(w.one).empty());
    EXPECT_TRUE(w.selected(w.two).empty());
}

TEST(WorkspaceCanvas, FitFramesEveryPageAndHundredCentresTheFocusedOne) {
    Workspace w;
    w.canvas->zoomToFit();
    // The union is 780 x 300 in a 1000 x 600 stage: never above 100 %.
    EXPECT_EQ(w.view().zoom, 1);
    viewport::StagePoint l = viewport::toScreenPoint(w.view(), {0, 0});
    viewport::StagePoint r = viewport::toScreenPoint(w.view(), {780, 300});
    EXPECT_NEAR(l.x + r.x, 1000, 1e-6);
    w.store.focusEditorPage(w.two, {.rememberCamera = true, .exclusive = false, .preserveCamera = true});
    w.canvas->zoomStep(2);
    w.canvas->zoomToHundred();
    EXPECT_EQ(w.view(), (viewport::View{1, 500 - 630, 300 - 100}));
}

// The picture: the dot grid, both pages, the titles (the focused one in blue), a marquee.
TEST(WorkspaceCanvas, ScreenshotOfTheWorkspace) {
    Workspace w;
    QPalette dark = w.canvas->palette();
    dark.setColor(QPalette::Window, QColor(0x26, 0x26, 0x26));
    w.canvas->setPalette(dark);
    w.mouse(QEvent::MouseButtonPress, {950, 560}, Qt::LeftButton, Qt::LeftButton);
    w.mouse(QEvent::MouseMove, {700, 150}, Qt::NoButton, Qt::LeftButton);
    QImage shot = w.canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(ZUV_SCREENSHOT_DIR);
    shot.save(QString(ZUV_SCREENSHOT_DIR) + "/workspace-pages.png");
    w.mouse(QEvent::MouseButtonRelease, {700, 150}, Qt::LeftButton, Qt::NoButton);
    const double r = w.canvas->devicePixelRatioF();
    auto px = [&](double x, double y) { return QColor(shot.pixel(int(x * r), int(y * r))); };
    EXPECT_EQ(px(150, 140), QColor(0x33, 0x66, 0xcc)); // "a" on page one
    EXPECT_EQ(px(300, 300), QColor(Qt::white));        // page one's background
    // A dot at a 20-pixel crossing of the pan, lighter than the workspace around it.
    EXPECT_GT(px(40, 40).lightness(), px(50, 50).lightness());
    // The focused title is blue somewhere in its band, the other grey.
    int blue = 0, grey = 0;
    for (int y = 80; y < 96; ++y)
        for (int x = 100; x < 880; ++x) {
            QColor c = px(x, y);
            if (c.blue() > 0xc0 && c.red() < 0x90) ++blue;
            if (x > 580 && c.red() > 0x50 && std::abs(c.red() - c.blue()) < 16) ++grey;
        }
    EXPECT_GT(blue, 5);
    EXPECT_GT(grey, 5);
}

} // namespace
} // namespace zuv::canvas
