// The editor screen's canvas as the place where the user works: a drag on the real widget
// becomes one history entry through the store, undo comes back through the screen, and the
// canvas follows and stores the editor's local settings.
#include "root/editor_screen.h"

#include "settings/local_storage.h"

#include "document/serialise.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::shell;
using namespace zuv::shell::root;

namespace {

// Drives a live editor screen over a page with one rectangle, sending mouse and key events to the
// real canvas widget and reading the result from the store, the canvas interaction and the
// settings. A drag goes from the widget through the interaction into the store; after the test
// undoes it in the store, it calls refresh so that the screen takes up the store's document.
// Settings need no refresh: a change reaches the canvas as soon as it is set. The last test checks
// the camera arithmetic alone.
doc::DocumentPtr pageWithRect() {
    doc::Json d = {{"version", 2},
                   {"width", 800},
                   {"height", 600},
                   {"backgroundColor", "#ffffff"},
                   {"nodes", doc::Json::array({{{"id", "r"},
                                                {"kind", "rect"},
                                                {"x", 100},
                                                {"y", 100},
                                                {"width", 100},
                                                {"height", 80},
                                                {"fill", "#3366cc"},
                                                {"strokeWidth", 0}}})}};
    auto r = doc::deserialiseDocument(std::move(d));
    EXPECT_TRUE(r.ok());
    return std::make_shared<const doc::PageDocument>(r.value());
}

// The screen is built on references to store and canvas, so both are declared before it and
// outlive it.
struct Screen {
    doc::store::ProjectStore store;
    canvas::PageCanvas canvas{canvas::PageCanvas::Options{}};
    std::unique_ptr<EditorScreen> screen;
    std::string pageId;

    Screen() {
        store.newZuvProject({"Test", 800, 600});
        pageId = store.active()->pages.front().id;
        // The new project's first page gets the rectangle document before the screen is built, so
        // the screen starts on it.
        store.editPage(pageId, [&](doc::history::PageEditor& e) { return e.open(pageWithRect()); });
        screen = std::make_unique<EditorScreen>(store, canvas, [](auto&, auto&) { return true; });
        screen->resize(1000, 800);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        screen->refresh({});
    }
    ~Screen() { screen.reset(); }
    QWidget* view() { return screen->canvasView(); }
    const doc::Node& rect() { return *store.active()->pages.front().doc()->find("r"); }
    // Tests name points in page units; converting here keeps them independent of the camera's zoom
    // and offset.
    QPointF at(double x, double y) { return screen->interaction()->toScreenPoint({x, y}); }
    // b is the button that changed and held the buttons down after the event: a move has no button
    // of its own, and a release no longer lists the left one. The flush makes the interaction
    // handle the event before the caller goes on.
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(type, p, view()->mapToGlobal(p), b, held, Qt::ControlModifier);
        QApplication::sendEvent(view(), &e);
        screen->interaction()->flushPointer();
    }
};

TEST(EditorScreen, ADragOnTheCanvasIsOneEntryAndUndoComesBack) {
    Screen s;
    ASSERT_EQ(s.screen->shownPage(), s.pageId);
    const size_t before = s.store.editor(s.pageId)->getHistoryEntries().size();
    // (150, 140) is the centre of the rectangle, which spans 100 to 200 by 100 to 180. The drag is
    // 40 right and 30 down, so x ends at 140.
    QPointF from = s.at(150, 140), to = s.at(190, 170);
    s.mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Dividing by 5.0 keeps the fraction; the last step lands on the target.
    for (int i = 1; i <= 5; ++i)
        s.mouse(QEvent::MouseMove, from + (to - from) * (i / 5.0), Qt::NoButton, Qt::LeftButton);
    // The store's notices come back through refresh while the drag goes on: it keeps going.
    s.screen->refresh({});
    EXPECT_TRUE(s.screen->interaction()->gestureActive());
    s.mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(s.rect().x(), 140, 1e-6);
    // Five moves and a release add a single history entry.
    EXPECT_EQ(s.store.editor(s.pageId)->getHistoryEntries().size(), before + 1);
    EXPECT_EQ(s.screen->interaction()->selection().ids, std::vector<std::string>{"r"});
    s.store.editPage(s.pageId, [](doc::history::PageEditor& e) { return Result<bool>(e.undo()); });
    s.screen->refresh({});
    EXPECT_EQ(s.rect().x(), 100);
    EXPECT_EQ(s.screen->interaction()->document(), s.store.active()->pages.front().doc());
}

TEST(EditorScreen, TheCanvasFollowsAndStoresTheLocalSettings) {
    auto storage = LocalStorage::openInMemory();
    SettingsStore settings(*storage);
    settings.setSetting("zuv.editor.showRulers", true);
    settings.setSetting("zuv.editor.gridSize", 16);
    Screen s;
    canvas::CanvasInteraction& ix = *s.screen->interaction();
    EXPECT_FALSE(ix.rulersShown());
    // Handing over the settings applies what was stored earlier; until then the rulers are hidden
    // although the store says true.
    s.screen->setSettings(&settings);
    EXPECT_TRUE(ix.rulersShown());
    EXPECT_TRUE(ix.guidesShown()); // absent: shown
    EXPECT_EQ(ix.snapOptions().gridSize, 16);
    settings.setSetting("zuv.editor.snapToGrid", true);
    EXPECT_TRUE(ix.snapOptions().snapToGrid);
    settings.setSetting("zuv.editor.gridSize", "huge"); // unreadable: the default
    EXPECT_EQ(ix.snapOptions().gridSize, 32);
    // Shift+R on the canvas hides the rulers and stores it.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_R, Qt::ShiftModifier);
    QApplication::sendEvent(s.view(), &key);
    EXPECT_FALSE(ix.rulersShown());
    EXPECT_EQ(settings.getSetting("zuv.editor.showRulers"), false);
    // Null detaches the screen. Shift+R left the rulers hidden, so they would reappear if the next
    // change were still followed.
    s.screen->setSettings(nullptr);
    settings.setSetting("zuv.editor.showRulers", true);
    EXPECT_FALSE(ix.rulersShown()); // no longer followed
}

TEST(EditorScreen, FitFollowsTheFitRule) {
    doc::Camera c = fitCamera(390, 844, 1000, 700);
    // The height decides: 700 less 96 leaves 604, and 604 / 844 is about 0.716, while the width
    // has room for more. The small page below could be enlarged but stays at 1.
    EXPECT_NEAR(c.zoom, (700.0 - 96) / 844, 1e-12);
    EXPECT_EQ(fitCamera(100, 100, 1000, 700).zoom, 1);
    EXPECT_EQ(fitCamera(0, 100, 1000, 700).zoom, 1); // nothing to fit: the default camera
}

} // namespace
