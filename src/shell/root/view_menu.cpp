/*
 * Fills a menu with the canvas view commands and keeps their check marks in step with the canvas.
 * Each entry goes through addItem(), which binds its label, shows its key and forwards the click.
 * Commands flow one way, from the menu to the zoom control, the editor screen or the canvas
 * interaction. State flows back only in the aboutToShow handler, which reads it afresh each time
 * the menu opens.
 */
#include "view_menu.h"

#include "i18n/localisation.h"

#include "canvas/viewport/guides.h"

#include <QActionGroup>
#include <QMenu>

namespace zuv::shell::root {

namespace {

// `key` serves both as the text key and as the object name, so renaming a text key also changes
// the name under which the action can be found. `fn` gets the new check state, which is false for
// an item that is not checkable.
QAction* addItem(QMenu* menu, const char* key, std::function<void(bool)> fn,
                 const QKeySequence& hint = {}) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(key));
    bindText(a, key, [a](const QString& s) { a->setText(s); });
    // The canvas takes these keys itself; the menu only names them.
    if (!hint.isEmpty()) {
        a->setShortcut(hint);
        // Widget context limits the shortcut to the menu itself. With the default window context
        // the action would compete with the canvas for the same key.
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    QObject::connect(a, &QAction::triggered, menu, [fn](bool on) { fn(on); });
    return a;
}

} // namespace

void addCanvasViewItems(QMenu* menu, EditorScreen& editor) {
    canvas::CanvasInteraction* ix = editor.interaction();
    // The handlers below run long after this function returns, so they capture plain pointers.
    // `ix` is fetched once, which means the editor has to keep the same interaction object while
    // the menu lives.
    EditorScreen* screen = &editor;
    menu->addSeparator();
    // The zoom steps, fit and 100 % go through the zoom control rather than `ix`, because the
    // control picks between the page and the workspace.
    addItem(menu, ZUV_TEXT_KEY("editor.zoom.in"), [screen](bool) { screen->zoomControl()->step(1); },
            QKeySequence(Qt::CTRL | Qt::Key_Equal));
    addItem(menu, ZUV_TEXT_KEY("editor.zoom.out"), [screen](bool) { screen->zoomControl()->step(-1); },
            QKeySequence(Qt::CTRL | Qt::Key_Minus));
    addItem(menu, ZUV_TEXT_KEY("editor.zoom.fit"), [screen](bool) { screen->zoomControl()->fit(); },
            QKeySequence(Qt::SHIFT | Qt::Key_1));
    addItem(menu, ZUV_TEXT_KEY("editor.zoom.hundred"), [screen](bool) { screen->zoomControl()->hundred(); },
            QKeySequence(Qt::SHIFT | Qt::Key_0));
    QAction* toSelection =
        addItem(menu, ZUV_TEXT_KEY("editor.zoom.selection"), [ix](bool) { ix->zoomToSelection(); },
                QKeySequence(Qt::SHIFT | Qt::Key_2));
    QAction* workspace = addItem(menu, ZUV_TEXT_KEY("menu.view.workspace"),
                                 [screen](bool on) { screen->setWorkspaceShown(on); });
    workspace->setCheckable(true);
    menu->addSeparator();
    QAction* rulers = addItem(
        menu, ZUV_TEXT_KEY("menu.view.rulers"),
        [screen](bool on) { screen->setEditorSetting("zuv.editor.showRulers", on); },
        QKeySequence(Qt::SHIFT | Qt::Key_R));
    QAction* guides = addItem(
        menu, ZUV_TEXT_KEY("menu.view.guides"),
        [screen](bool on) { screen->setEditorSetting("zuv.editor.showGuides", on); },
        QKeySequence(Qt::CTRL | Qt::Key_Semicolon));
    QAction* clear = addItem(menu, ZUV_TEXT_KEY("menu.view.clearGuides"),
                             [ix](bool) { ix->clearGuides(); },
                             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Semicolon));
    menu->addSeparator();
    QAction* grid = addItem(menu, ZUV_TEXT_KEY("menu.view.grid"),
                            [ix](bool on) { ix->setGridShown(on); },
                            QKeySequence(Qt::CTRL | Qt::Key_Apostrophe));
    QMenu* sizes = menu->addMenu(QString());
    sizes->setObjectName("gridSizeMenu");
    bindText(sizes, ZUV_TEXT_KEY("menu.view.gridSize"), [sizes](const QString& s) { sizes->setTitle(s); });
    // An action group is exclusive by default, so choosing one size unticks the one before.
    auto* group = new QActionGroup(sizes);
    std::vector<std::pair<QAction*, double>> sizeItems;
    for (double size : kGridMenuSizes) {
        QAction* a = sizes->addAction(QString());
        // The number is written without decimals: size 16 gives the name "gridSize16".
        a->setObjectName(QStringLiteral("gridSize%1").arg(size));
        a->setCheckable(true);
        group->addAction(a);
        bindText(a, ZUV_TEXT_KEY("menu.view.gridSizeItem"), [a](const QString& s) { a->setText(s); },
                 {{"size", std::to_string(int(size))}});
        QObject::connect(a, &QAction::triggered, sizes,
                         [screen, size] { screen->setEditorSetting("zuv.editor.gridSize", size); });
        sizeItems.push_back({a, size});
    }
    QAction* snapGrid = addItem(
        menu, ZUV_TEXT_KEY("menu.view.snapToGrid"),
        [screen](bool on) { screen->setEditorSetting("zuv.editor.snapToGrid", on); },
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Apostrophe));
    // Changes the canvas options directly, unlike snap to grid above, which goes through an editor
    // setting.
    QAction* snapping = addItem(menu, ZUV_TEXT_KEY("menu.view.snapping"),
                                [ix](bool on) { ix->snapOptions().enabled = on; },
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Semicolon));
    for (QAction* a : {rulers, guides, grid, snapGrid, snapping})
        a->setCheckable(true);
    // Copies the action pointers and the size list, since the locals are gone when the menu opens.
    // setChecked() emits toggled but not triggered, so bringing the marks up to date here never
    // runs the commands or writes a setting.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [=] {
        rulers->setChecked(ix->rulersShown());
        guides->setChecked(ix->guidesShown());
        grid->setChecked(ix->gridShown());
        snapGrid->setChecked(ix->snapOptions().snapToGrid);
        snapping->setChecked(ix->snapOptions().enabled);
        // Without a document the test stops at the first operand, so guidesOf() is not reached
        // with a null pointer.
        clear->setEnabled(ix->document() && !canvas::viewport::guidesOf(*ix->document()).empty());
        // Zooming to the selection acts on the page canvas, so it is off while the workspace is
        // shown, even with nodes selected.
        toSelection->setEnabled(!ix->selection().ids.empty() && !screen->workspaceShown());
        workspace->setChecked(screen->workspaceShown());
        // Exact comparison works because the menu's sizes are whole numbers. A grid size outside
        // the list, such as 10, leaves all of them unticked.
        for (auto& [a, size] : sizeItems)
            a->setChecked(ix->snapOptions().gridSize == size);
    });
}

} // namespace zuv::shell::root
