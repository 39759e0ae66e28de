/*
 * Builds the application's main screen and keeps it in step with the project store: title bar,
 * welcome screen or editor, history panel, alert banner and loading overlay. Actions from tabs,
 * menus and buttons change the store or the shown page, and the notifier hands the resulting
 * change flags to refresh(), which updates the widgets they concern. Tab and welcome actions flush
 * the notifier right after their change. The menus are added separately through installMenus(), on
 * a bar the caller supplies.
 */
#include "root_screen.h"

#include "about_box.h"
#include "export/export_dialog.h"
#include "history/history_panel.h"
#include "i18n/localisation.h"
#include "settings/settings_store.h"
#include "shell/library/project_library.h"
#include "start_screen.h"
#include "svg/edit_svg_dialog.h"
#include "view_menu.h"

#include <QDragEnterEvent>
#include <QDropEvent>

#include "canvas/tools/image_placement.h"
#include "shell/tools/tool_bar.h"
#include <QMimeData>
#include <QUrl>
#include <fstream>

#include "canvas/render/asset_images.h"
#include "canvas/stage/bitmap_cache.h"
#include "io/svg/svg_import.h"
#include "io/svg/svg_writer.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QFileInfo>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace zuv::shell::root {

namespace ds = doc::store;

// The store service is dereferenced at once and must not be null. Library, settings and theme are
// optional: without a library no image node maker is given to the clipboard, without a theme the
// welcome screen is a bare widget, and without settings no window events are connected.
RootScreen::RootScreen(RootServices services, QWidget* parent)
    : QWidget(parent), s_(std::move(services)), store_(*s_.store) {
    setObjectName("rootScreen");
    // Filled in before the editor is built below, which is given this same function.
    if (!s_.confirm) s_.confirm = messageBoxConfirm(this);
    notifier_ = std::make_unique<StoreNotifier>(store_);

    canvas::PageCanvas::Options canvasOptions;
    canvasOptions.load = canvas::assetBitmapLoader(s_.library ? &s_.library->images() : nullptr);
    // The canvas keeps this callback, so it holds a guarded pointer and does nothing once the
    // screen is gone.
    QPointer<RootScreen> self(this);
    canvasOptions.onBitmapEvent = [self](const canvas::BitmapEvent& e) {
        if (self && e.type == canvas::kImageTooLarge) self->showAlert(t("app.imageTooLarge"));
    };
    canvas_ = std::make_unique<canvas::PageCanvas>(std::move(canvasOptions));
    canvas_->stage().setCheckerboardTransparent(true); // an empty new page still shows
    canvas::ClipboardOptions clip;
    clip.images = &canvas_->bitmaps();
    // The clipboard takes an optional and has no place for an error, so a failed export or import
    // simply becomes an empty one.
    clip.svg = [](const doc::PageDocument& page, const std::vector<std::string>& ids)
        -> std::optional<std::string> {
        auto svg = io::svg::getSelectedSvg(page, ids);
        if (!svg) return std::nullopt;
        return std::move(svg).value();
    };
    clip.svgImport = [](const std::string& text) -> std::optional<std::vector<doc::NodePtr>> {
        auto read = io::svg::parseSvgStringToNodes(text);
        if (!read) return std::nullopt;
        return std::move(read.value().nodes);
    };
    // Set only with a library, because the function uses s_.library without testing it again.
    if (s_.library)
        clip.pastedImageNode = [this](const doc::PageDocument& page, const QImage& image,
                                      std::optional<doc::Point> centre) -> std::optional<doc::NodePtr> {
            auto node = canvas::tools::storedImageNode(&s_.library->images(), page, image, centre);
            if (!node) return std::nullopt;
            return node.value();
        };
    clipboard_ = std::make_unique<canvas::LayerClipboardController>(std::move(clip));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TabActions tabs;
    tabs.activate = [this](const std::string& id) { activate(id); };
    tabs.close = [this](const std::string& id) { closeDocument(id); };
    tabs.move = [this](const std::string& id, int to) { moveDocument(id, to); };
    tabs.add = [this] { newProject(); };
    TitleBarActions bar;
    bar.home = [this] { toggleWelcome(); };
    bar.import = [this] { openWithDialog(); };
    // What the button does is decided at the click: a new project while the welcome screen is open
    // or no document exists, an export otherwise.
    bar.primary = [this] {
        if (store_.welcomeOpen() || store_.documents().empty()) newProject();
        else exportPage();
    };
    titleBar_ = new TitleBar(store_, std::move(tabs), std::move(bar), this);
    layout->addWidget(titleBar_);

    body_ = new QStackedWidget(this);
    body_->setObjectName("workspace");
    if (s_.theme)
        welcome_ = new StartScreen(s_.theme, s_.pendingFileCount, body_);
    else
        welcome_ = new QWidget(body_);
    welcome_->setObjectName("welcomeScreen");
    editor_ = new EditorScreen(store_, *canvas_, s_.confirm, body_);
    connect(editor_->toolBar(), &tools::ToolBar::insertImageRequested, this, [this] { insertImage(); });
    editor_->setSettings(s_.settings);
    body_->addWidget(welcome_);
    body_->addWidget(editor_);
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->addWidget(body_);
    history_ = new HistoryPanel(split_);
    history_->setMinimumWidth(220);
    split_->addWidget(history_);
    // Only the workspace has a stretch factor, so it takes the extra width when the window grows
    // and the history panel keeps its own.
    split_->setStretchFactor(0, 1);
    history_->hide();
    // The order of these functions matters, as they are matched by position: undo, redo, whether
    // each is possible, and the jump to a history entry.
    history_->setActions({[this] {
                              undo();
                              return true;
                          },
                          [this] {
                              redo();
                              return true;
                          },
                          [this] {
                              // With no editor shown, an empty page state is passed, so the answer
                              // then rests on the project's own undo alone.
                              const auto* e = shownEditor();
                              return doc::history::undoEnabled(projectUndo_, e ? doc::history::undoStateOf(*e)
                                                                               : doc::history::EditorUndoState{});
                          },
                          [this] {
                              const auto* e = shownEditor();
                              return doc::history::redoEnabled(projectUndo_, e ? doc::history::undoStateOf(*e)
                                                                               : doc::history::EditorUndoState{});
                          },
                          [this](int index) {
                              editShownPage([index](doc::history::PageEditor& e) {
                                  return Result<bool>(e.jumpToHistory(index));
                              });
                          }});
    projectUndo_.setOnApplied([this] { store_.setIsDirty(true); });
    layout->addWidget(split_, 1);

    // The banner and the loading overlay are in no layout, as they float over the rest;
    // placeOverlays() gives them their geometry.
    alert_ = new QLabel(this);
    alert_->setObjectName("alertBanner");
    alert_->setAlignment(Qt::AlignCenter);
    alert_->setWordWrap(true);
    alert_->setStyleSheet("QLabel#alertBanner { background: #b3261e; color: white; border-radius: 6px;"
                          " padding: 8px 14px; }");
    alert_->hide();
    alertTimer_ = new QTimer(this);
    alertTimer_->setSingleShot(true);
    connect(alertTimer_, &QTimer::timeout, alert_, &QWidget::hide);

    loading_ = new QWidget(this);
    loading_->setObjectName("loadingOverlay");
    loading_->setAttribute(Qt::WA_StyledBackground);
    loading_->setStyleSheet("QWidget#loadingOverlay { background: rgba(0, 0, 0, 140); }"
                            " QLabel { color: white; font-size: 15px; }");
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingText_ = new QLabel(loading_);
    loadingText_->setObjectName("loadingText");
    loadingText_->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(loadingText_);
    loading_->hide();

    // Announces the first useful frame once: paints with no page shown or with the editor hidden
    // do not count, and firstFrame_ stops later ones.
    connect(canvas_.get(), &canvas::PageCanvas::framePainted, this, [this] {
        if (firstFrame_ || editor_->shownPage().empty() || !editor_->isVisible()) return;
        firstFrame_ = true;
        emit firstCanvasFrame();
    });
    connect(notifier_.get(), &StoreNotifier::changed, this,
            [this](const StoreChangeSet& changes) { refresh(changes); });
    if (s_.settings)
        connect(s_.settings, &SettingsStore::windowEvent, this,
                [this](const QString& name, const QJsonObject&) {
                    if (name == "zuv:open-about") showAbout();
                    if (name == "zuv:vakro-open-files") drainPendingFiles();
                });
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [this] { titleBar_->tabs()->cycle(1); });
    // Qt reports Tab with Shift held as Backtab, so a sequence with Key_Tab would not match here.
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(previous, &QShortcut::activated, this, [this] { titleBar_->tabs()->cycle(-1); });
    setAcceptDrops(true);
    // An empty change set makes refresh() draw everything; it comes last because it uses the
    // widgets built above.
    refresh({});
}

RootScreen::~RootScreen() {
    // Runs while the members still exist, among them the clipboard, whose options point at the
    // canvas's bitmaps.
    canvas_->dispose();
}

bool RootScreen::autosaveDrafts() const {
    if (!s_.settings) return true;
    nlohmann::json v = s_.settings->getSetting("zuv.editor.autoSaveDrafts");
    // Only a stored boolean false turns autosave off; a missing value or one of another type
    // leaves it on.
    return !(v.is_boolean() && !v.get<bool>());
}

void RootScreen::refresh(const StoreChangeSet& changes) {
    // The welcome screen also stands in whenever there is no document to edit, whatever the
    // store's own flag says.
    const bool welcomeOpen = store_.welcomeOpen() || !store_.active() || store_.documents().empty();
    // Only the width and the welcome flag are filled in. The assistant thus stays hidden and the
    // drawer closed, so split is false and the page switcher shows exactly when the welcome screen
    // does not. A width of 768 is mobile, 769 is not.
    FrameState state;
    state.width = width();
    state.welcomeOpen = welcomeOpen;
    FrameParts parts = frameParts(state);
    body_->setCurrentWidget(welcomeOpen ? welcome_ : static_cast<QWidget*>(editor_));
    // The editor gets every change set, camera moves included, before the early return below.
    editor_->refresh(changes);
    editor_->setPageSwitcherVisible(parts.pageSwitcher);
    // Camera moves come every frame while the user pans; only the canvas follows them.
    namespace ds = doc::store;
    const std::uint32_t frame = ds::kDocumentsChanged | ds::kPagesChanged | ds::kFocusChanged |
                                ds::kFileChanged | ds::kDirtyChanged | ds::kViewStateChanged;
    const bool all = changes.flags == 0; // a resize or the first draw
    const doc::history::PageEditor* shown = welcomeOpen ? nullptr : shownEditor();
    // Comparing the editor pointers catches a switch to another page, or to the welcome screen
    // (null), even when the content flag is not set.
    if (all || changes.has(ds::kPageContentChanged) || history_->editor() != shown)
        history_->setEditor(shown);
    // Changes outside this mask, such as page content alone, leave the title bar, loading overlay
    // and window title as they are.
    if (!all && !(changes.flags & frame)) return;
    titleBar_->refresh(welcomeOpen, autosaveDrafts(), parts.mobile, true);
    const std::optional<std::string>& loading = store_.documentLoading();
    setLoading(loading ? QString::fromStdString(*loading) : QString());
    // "logo.zuv" with unsaved changes gives "logo • — " and the application's name; without a
    // document the name stands alone.
    if (const ds::OpenDocument* doc = store_.active(); doc && !store_.documents().empty())
        window()->setWindowTitle(tabLabel(QString::fromStdString(doc->fileName)) +
                                 (doc->isDirty ? " •" : "") + " — " + t("app.name"));
    else
        window()->setWindowTitle(t("app.name"));
}

void RootScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
    // The width decides between the mobile and the wide layout, so a resize needs a full refresh
    // as well as new overlay positions.
    refresh({});
}

void RootScreen::placeOverlays() {
    loading_->setGeometry(rect());
    // A window 1000 px wide gives a banner of 520, one of 400 gives 360, and one of 100 would give
    // 60 and is held at 120.
    int w = std::min(width() - 40, 520);
    alert_->setFixedWidth(std::max(w, 120));
    // The width is fixed first because the height of a wrapped text depends on it.
    alert_->adjustSize();
    alert_->move((width() - alert_->width()) / 2, kTitleBarHeight + 12);
    alert_->raise();
}

// An empty text means nothing is loading and hides the overlay. Otherwise it is sized to the whole
// screen and raised above its siblings, so that it covers them.
void RootScreen::setLoading(const QString& text) {
    loadingText_->setText(text);
    loading_->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        loading_->setGeometry(rect());
        loading_->raise();
    }
}

void RootScreen::showAlert(const QString& text) {
    alert_->setText(text);
    alert_->show();
    placeOverlays();
    // Starting a running timer restarts it, so a second alert gets its full time instead of
    // vanishing with the first.
    alertTimer_->start(kAlertMs);
}

void RootScreen::toggleWelcome() {
    if (store_.documents().empty()) return; // nothing to go back to
    store_.setWelcomeOpen(!store_.welcomeOpen());
    notifier_->flush();
}

// Choosing a tab also leaves the welcome screen, which would otherwise keep covering the chosen
// document.
void RootScreen::activate(const std::string& id) {
    store_.switchDocument(id);
    store_.setWelcomeOpen(false);
    notifier_->flush();
}

void RootScreen::moveDocument(const std::string& id, int toIndex) {
    // Clamped before the cast: -1 as a size_t would be a huge index, not the first place.
    store_.moveDocument(id, size_t(std::max(0, toIndex)));
    notifier_->flush();
}

void RootScreen::showAbout() {
    // An open About box is a child of this screen, so finding one prevents a second. It deletes
    // itself on closing, which lets the next call open a new one.
    if (findChild<AboutBox*>()) return;
    auto* box = new AboutBox(s_.version, s_.legalDocumentsDir, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void RootScreen::installMenus(QMenuBar* bar) {
    // Texts follow the interface language.
    auto titled = [](QMenu* menu, const char* key) {
        bindText(menu, key, [menu](const QString& s) { menu->setTitle(s); });
        return menu;
    };
    // The screen is the receiver of each action, so the connections end with it. The handler's
    // type is left open because the history item takes the checked state while the others take
    // nothing.
    auto add = [this](QMenu* menu, const char* key, const QKeySequence& keys, auto fn) {
        QAction* a = menu->addAction(QString(), keys, this, fn);
        bindText(a, key, [a](const QString& s) { a->setText(s); });
        return a;
    };
    QMenu* file = titled(bar->addMenu(QString()), ZUV_TEXT_KEY("menu.file"));
    file->setObjectName("fileMenu");
    add(file, ZUV_TEXT_KEY("menu.new"), QKeySequence::New, [this] { newProject(); });
    add(file, ZUV_TEXT_KEY("menu.open"), QKeySequence::Open, [this] { openWithDialog(); });
    QMenu* recent = titled(file->addMenu(QString()), ZUV_TEXT_KEY("menu.openRecent"));
    recent->setObjectName("recentMenu");
    // Filled each time it is about to open, so the entries reflect that moment and not the time
    // the menus were built.
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentMenu(recent); });
    file->addSeparator();
    add(file, ZUV_TEXT_KEY("menu.save"), QKeySequence::Save, [this] { save(false); });
    add(file, ZUV_TEXT_KEY("menu.saveAs"), QKeySequence::SaveAs, [this] { save(true); });
    add(file, ZUV_TEXT_KEY("menu.export"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] { exportPage(); });
    file->addSeparator();
    add(file, ZUV_TEXT_KEY("menu.closeTab"), QKeySequence::Close, [this] { closeActiveDocument(); });
    // Quit closes the window instead of ending the application directly, so the window's close
    // handling still runs. The role lets macOS move the item to the application menu.
    QAction* quit = add(file, ZUV_TEXT_KEY("menu.quit"), QKeySequence::Quit, [this] { window()->close(); });
    quit->setMenuRole(QAction::QuitRole);
    QMenu* edit = titled(bar->addMenu(QString()), ZUV_TEXT_KEY("menu.edit"));
    edit->setObjectName("editMenu");
    add(edit, ZUV_TEXT_KEY("menu.undo"), QKeySequence::Undo, [this] { undo(); });
    add(edit, ZUV_TEXT_KEY("menu.redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { redo(); });
    edit->addSeparator();
    add(edit, ZUV_TEXT_KEY("menu.cut"), QKeySequence::Cut, [this] { cutSelection(); });
    add(edit, ZUV_TEXT_KEY("menu.copy"), QKeySequence::Copy, [this] { copySelection(); });
    add(edit, ZUV_TEXT_KEY("menu.paste"), QKeySequence::Paste, [this] { paste(); });
    add(edit, ZUV_TEXT_KEY("menu.duplicate"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { duplicateSelection(); });
    add(edit, ZUV_TEXT_KEY("menu.delete"), QKeySequence::Delete, [this] { deleteSelection(); });
    add(edit, ZUV_TEXT_KEY("menu.editSvg"), QKeySequence(), [this] { editSelectedSvg(); });
    edit->addSeparator();
    add(edit, ZUV_TEXT_KEY("menu.group"), QKeySequence(Qt::CTRL | Qt::Key_G), [this] { groupSelection(); });
    add(edit, ZUV_TEXT_KEY("menu.ungroup"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), [this] { ungroupSelection(); });
    QMenu* view = titled(bar->addMenu(QString()), ZUV_TEXT_KEY("menu.view"));
    view->setObjectName("viewMenu");
    // As the item is checkable, each use flips its mark and passes the new state on as the panel's
    // visibility.
    QAction* history = add(view, ZUV_TEXT_KEY("menu.history"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H),
                           [this](bool on) { setHistoryPanelVisible(on); });
    history->setCheckable(true);
    addCanvasViewItems(view, *editor_);
    QMenu* help = titled(bar->addMenu(QString()), ZUV_TEXT_KEY("menu.help"));
    QAction* about = add(help, ZUV_TEXT_KEY("release.about"), QKeySequence(), [this] { showAbout(); });
    about->setMenuRole(QAction::AboutRole);
}

} // namespace zuv::shell::root
