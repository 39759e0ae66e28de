// The zoom control over the canvas and the View menu's canvas items on a real editor
// screen: buttons and menu items move the store's camera and the canvas settings, and the
// grid sizes and toggles are stored as the user's local settings.
#include "root/editor_screen.h"
#include "root/view_menu.h"

#include "i18n/localisation.h"
#include "settings/local_storage.h"

#include "canvas/viewport/guides.h"
#include "document/serialise.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zuv;
using namespace zuv::shell;
using namespace zuv::shell::root;

namespace {

// Puts an EditorScreen in a shown window and drives it with mouse clicks, triggered menu actions
// and a key event, then reads the outcome back from the store's camera, the canvas interaction and
// the settings store. Screen supplies the project, canvas and window and opens the page built
// here, whose 2000 x 1500 size and single guide the fit, workspace and guide tests count on. The
// menus are not popped up, so the tests emit aboutToShow themselves before reading a check or
// enabled state that has to be current.
doc::DocumentPtr page() {
    doc::Json d = {{"version", 2},
                   {"width", 2000},
                   {"height", 1500},
                   {"backgroundColor", "#ffffff"},
                   {"guides", doc::Json::array({{{"id", "guide-1"}, {"type", "v"}, {"pos", 200}}})},
                   {"nodes", doc::Json::array({{{"id", "r"},
                                                {"kind", "rect"},
                                                {"x", 100},
                                                {"y", 100},
                                                {"width", 100},
                                                {"height", 80},
                                                {"fill", "#3366cc"}}})}};
    auto r = doc::deserialiseDocument(std::move(d));
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_TRUE(r.ok());
    return std::make_shared<const doc::PageDocument>(r.value());
}

// The English texts, as the editor loads them at start-up.
void loadEnglish() {
    // The dictionary stays loaded in the shared localisation object, so later tests in the same
    // process return here.
    if (localisation().hasDictionary("en")) return;
    bool done = false;
    localisation().activate("en", false, [&](bool, const QString&) { done = true; });
    // qWait runs the event loop, which lets an activation that finishes later call back. 500 turns
    // of 10 ms cap the wait at about 5 seconds.
    for (int i = 0; i < 500 && !done; ++i)
        QTest::qWait(10);
    EXPECT_TRUE(done);
}

// The screen works on the store and the canvas by reference, so both are declared before it and
// destroyed after it.
struct Screen {
    doc::store::ProjectStore store;
    canvas::PageCanvas canvas{canvas::PageCanvas::Options{}};
    std::unique_ptr<EditorScreen> screen;
    std::string pageId;

    Screen() {
        loadEnglish();
        store.newZuvProject({"Test", 800, 600});
        pageId = store.active()->pages.front().id;
        // The project starts with an 800 x 600 page; opening page() in its place gives the tests
        // their known size, guide and rectangle.
        store.editPage(pageId, [&](doc::history::PageEditor& e) { return e.open(page()); });
        screen = std::make_unique<EditorScreen>(store, canvas, [](auto&, auto&) { return true; });
        screen->resize(1000, 800);
        screen->show();
        // Clicks and geometry checks need a window that is really up and laid out, so wait for it
        // before any test body runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        screen->refresh({});
    }
    ~Screen() { screen.reset(); }
    canvas::CanvasInteraction& ix() { return *screen->interaction(); }
    // Read from the store and not from the canvas, so a passing check shows that the change
    // reached the project's camera.
    double zoom() const { return store.active()->editorCamera.zoom; }
    QToolButton* button(const char* name) {
        return screen->findChild<QToolButton*>(name);
    }
};

// Looks the action up by object name. findChild searches nested children too, which is how the
// entries of the grid size submenu are found from the top menu.
QAction* item(QMenu& menu, const char* name) {
    QAction* a = menu.findChild<QAction*>(name);
    EXPECT_TRUE(a) << name;
    return a;
}

TEST(ZoomControl, ButtonsStepTheCameraAndThePercentFollows) {
    Screen s;
    ZoomControl* zoom = s.screen->zoomControl();
    ASSERT_TRUE(zoom);
    // In the canvas's bottom-right corner.
    EXPECT_GT(zoom->geometry().left(), s.screen->width() / 2);
    EXPECT_GT(zoom->geometry().top(), s.screen->height() / 2);
    s.ix().setView({1, 0, 0});
    EXPECT_EQ(zoom->percentText(), "100%");
    QTest::mouseClick(s.button("zoomIn"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(s.zoom(), 1.25);
    EXPECT_EQ(zoom->percentText(), "125%");
    QTest::mouseClick(s.button("zoomOut"), Qt::LeftButton);
    QTest::mouseClick(s.button("zoomOut"), Qt::LeftButton);
    // One step in and two steps out leave the zoom one step below 1, and 1 / 1.25 = 0.8.
    EXPECT_DOUBLE_EQ(s.zoom(), 0.8);
    EXPECT_EQ(zoom->percentText(), "80%");
    // A 2000 x 1500 page fits the stage (the screen less the tool bars) with 48 units a side.
    QTest::mouseClick(s.button("zoomFit"), Qt::LeftButton);
    const QSize stage = s.screen->canvasView()->size();
    // The smaller ratio wins so that both sides fit; 96 is the 48 unit margin taken twice. A stage
    // of 1000 x 700 would give min(904 / 2000, 604 / 1500) = min(0.452, 0.403), so the height
    // would decide.
    EXPECT_NEAR(s.zoom(), std::min((stage.width() - 96) / 2000.0, (stage.height() - 96) / 1500.0),
                1e-9);
    EXPECT_EQ(zoom->percentText(), zoomPercentText(s.zoom()));
    // The percent's menu: 100 % and zoom to selection.
    QMenu* menu = s.button("zoomPercent")->menu();
    ASSERT_TRUE(menu);
    // The entry below is picked by position, so the size is asserted first. Adding an action above
    // it in this menu shifts the index.
    ASSERT_GE(menu->actions().size(), 5);
    menu->actions()[4]->trigger(); // zoom to 100 %
    EXPECT_DOUBLE_EQ(s.zoom(), 1);
    EXPECT_EQ(zoom->percentText(), "100%");
    // The buttons never take the keyboard from the canvas.
    EXPECT_EQ(s.button("zoomIn")->focusPolicy(), Qt::NoFocus);
}

TEST(ZoomControl, PercentTextsAreWholeAndAtLeastOne) {
    loadEnglish();
    // 71.6 is rounded to the nearest whole percent, not cut down to 71.
    EXPECT_EQ(zoomPercentText(0.716), "72%");
    EXPECT_EQ(zoomPercentText(8), "800%");
    // 0.1 % would round to 0, so the text is held at 1. A zoom that is not a number reads as 100%.
    EXPECT_EQ(zoomPercentText(0.001), "1%");
    EXPECT_EQ(zoomPercentText(NAN), "100%");
}

TEST(ViewMenu, ItemsToggleTheCanvasAndStoreTheSettings) {
    // Storage and settings are declared before the Screen, which is handed a pointer to the
    // settings, so they are destroyed after it.
    auto storage = LocalStorage::openInMemory();
    SettingsStore settings(*storage);
    Screen s;
    s.screen->setSettings(&settings);
    QMenu menu;
    addCanvasViewItems(&menu, *s.screen);
    emit menu.aboutToShow();
    QAction* rulers = item(menu, "menu.view.rulers");
    QAction* guides = item(menu, "menu.view.guides");
    QAction* snapGrid = item(menu, "menu.view.snapToGrid");
    ASSERT_TRUE(rulers && guides && snapGrid);
    // With nothing stored yet the menu shows the defaults: rulers off, guides on.
    EXPECT_FALSE(rulers->isChecked());
    EXPECT_TRUE(guides->isChecked());
    rulers->trigger();
    EXPECT_TRUE(s.ix().rulersShown());
    EXPECT_EQ(settings.getSetting("zuv.editor.showRulers"), true);
    guides->trigger();
    EXPECT_FALSE(s.ix().guidesShown());
    EXPECT_EQ(settings.getSetting("zuv.editor.showGuides"), false);
    snapGrid->trigger();
    EXPECT_TRUE(s.ix().snapOptions().snapToGrid);
    EXPECT_EQ(settings.getSetting("zuv.editor.snapToGrid"), true);
    // The checks follow what the canvas shows when the menu opens again.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_R, Qt::ShiftModifier);
    // Shift+R turns the rulers off without going through the menu, so the unchecked state below
    // has to come from the canvas.
    QApplication::sendEvent(s.screen->canvasView(), &key);
    emit menu.aboutToShow();
    EXPECT_FALSE(rulers->isChecked());
    // Grid and snapping are the canvas's own toggles.
    item(menu, "menu.view.grid")->trigger();
    EXPECT_TRUE(s.ix().gridShown());
    item(menu, "menu.view.snapping")->trigger();
    emit menu.aboutToShow();
    // Compared with the canvas's own option instead of a fixed value, so the check holds whichever
    // way snapping started.
    EXPECT_EQ(item(menu, "menu.view.snapping")->isChecked(), s.ix().snapOptions().enabled);
    // Zoom items act on the store's camera.
    s.ix().setView({1, 0, 0});
    item(menu, "editor.zoom.in")->trigger();
    EXPECT_DOUBLE_EQ(s.zoom(), 1.25);
    item(menu, "editor.zoom.hundred")->trigger();
    EXPECT_DOUBLE_EQ(s.zoom(), 1);
    // No selection: zoom to selection is disabled.
    EXPECT_FALSE(item(menu, "editor.zoom.selection")->isEnabled());
}

TEST(ViewMenu, GridSizesAreOfferedAndStored) {
    auto storage = LocalStorage::openInMemory();
    SettingsStore settings(*storage);
    Screen s;
    s.screen->setSettings(&settings);
    QMenu menu;
    addCanvasViewItems(&menu, *s.screen);
    QMenu* sizes = menu.findChild<QMenu*>("gridSizeMenu");
    ASSERT_TRUE(sizes);
    ASSERT_EQ(sizes->actions().size(), 4);
    QStringList texts;
    for (QAction* a : sizes->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"8 px", "16 px", "32 px", "64 px"}));
    emit menu.aboutToShow();
    EXPECT_TRUE(item(menu, "gridSize32")->isChecked()); // the default
    item(menu, "gridSize16")->trigger();
    EXPECT_EQ(s.ix().snapOptions().gridSize, 16);
    EXPECT_EQ(settings.getSetting("zuv.editor.gridSize"), 16);
    emit menu.aboutToShow();
    EXPECT_TRUE(item(menu, "gridSize16")->isChecked());
    EXPECT_FALSE(item(menu, "gridSize32")->isChecked());
    // Without a settings store the size is applied directly.
    s.screen->setSettings(nullptr);
    item(menu, "gridSize64")->trigger();
    EXPECT_EQ(s.ix().snapOptions().gridSize, 64);
}

TEST(ViewMenu, ClearGuidesRemovesThePagesGuidesAsOneEntry) {
    Screen s;
    QMenu menu;
    addCanvasViewItems(&menu, *s.screen);
    emit menu.aboutToShow();
    QAction* clear = item(menu, "menu.view.clearGuides");
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isEnabled());
    // Only the difference counts, because opening the page in Screen may already have left entries
    // in the history.
    const size_t before = s.store.editor(s.pageId)->getHistoryEntries().size();
    clear->trigger();
    EXPECT_TRUE(canvas::viewport::guidesOf(*s.store.active()->pages.front().doc()).empty());
    EXPECT_EQ(s.store.editor(s.pageId)->getHistoryEntries().size(), before + 1);
    emit menu.aboutToShow();
    EXPECT_FALSE(clear->isEnabled());
}

TEST(ViewMenu, TheWorkspaceShowsEveryPageAndTheZoomActsOnIt) {
    Screen s;
    auto added = s.store.addEditorPage({"Second", "design", 500, 500});
    ASSERT_TRUE(added.ok());
    // The page was added straight to the store, so the screen is refreshed before the workspace is
    // shown.
    s.screen->refresh({});
    QMenu menu;
    addCanvasViewItems(&menu, *s.screen);
    QAction* workspace = item(menu, "menu.view.workspace");
    ASSERT_TRUE(workspace);
    emit menu.aboutToShow();
    EXPECT_FALSE(workspace->isChecked());
    workspace->trigger();
    ASSERT_TRUE(s.screen->workspaceShown());
    EXPECT_TRUE(s.screen->canvasView()->isHidden());
    canvas::WorkspaceCanvas* ws = s.screen->workspace();
    ASSERT_EQ(ws->pageBoxes().size(), 2u);
    // Pages stand in a row: the second starts at 2080, which is the first page's width of 2000
    // plus a gap of 80.
    EXPECT_EQ(ws->pageBoxes()[1], (doc::Rect{2080, 0, 500, 500}));
    // Fit frames both pages, not the focused page alone.
    QTest::mouseClick(s.button("zoomFit"), Qt::LeftButton);
    // The expected view is worked out from the workspace's actual size and boxes, so the test does
    // not depend on how the window was laid out.
    canvas::viewport::View want = canvas::workspace::fitPages(
        s.ix().view(), ws->pageBoxes(), ws->focusedIndex(), false, ws->width(), ws->height());
    EXPECT_DOUBLE_EQ(s.zoom(), want.zoom);
    EXPECT_EQ(s.screen->zoomControl()->percentText(), zoomPercentText(want.zoom));
    // The menu's zoom items follow the workspace too.
    item(menu, "editor.zoom.hundred")->trigger();
    EXPECT_DOUBLE_EQ(s.zoom(), 1);
    emit menu.aboutToShow();
    EXPECT_TRUE(workspace->isChecked());
    EXPECT_FALSE(item(menu, "editor.zoom.selection")->isEnabled());
    workspace->trigger();
    EXPECT_FALSE(s.screen->workspaceShown());
    EXPECT_FALSE(s.screen->canvasView()->isHidden());
}

} // namespace
