#include "root_screen.h"

#include "about_box.h"
#include "export/export_dialog.h"
#include "history/history_panel.h"
#include "i18n/localisation.h"
#include "settings/settings_store.h"
#include "shell/library/project_library.h"
#include "start_screen.h"
#include "svg/edit_svg_dialog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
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

namespace {

QString fileNameOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName();
}

} // namespace

RootScreen::RootScreen(RootServices services, QWidget* parent)
    : QWidget(parent), s_(std::move(services)), store_(*s_.store) {
    setObjectName("rootScreen");
    if (!s_.confirm) s_.confirm = messageBoxConfirm(this);
    notifier_ = std::make_unique<StoreNotifier>(store_);

    canvas::PageCanvas::Options canvasOptions;
    canvasOptions.load = canvas::assetBitmapLoader(s_.library ? &s_.library->images() : nullptr);
    QPointer<RootScreen> self(this);
    canvasOptions.onBitmapEvent = [self](const canvas::BitmapEvent& e) {
        if (self && e.type == canvas::kImageTooLarge) self->showAlert(t("app.imageTooLarge"));
    };
    canvas_ = std::make_unique<canvas::PageCanvas>(std::move(canvasOptions));
    canvas_->stage().setCheckerboardTransparent(true); // an empty new page still shows
    canvas::ClipboardOptions clip;
    clip.images = &canvas_->bitmaps();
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
    editor_->setSettings(s_.settings);
    body_->addWidget(welcome_);
    body_->addWidget(editor_);
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->addWidget(body_);
    history_ = new HistoryPanel(split_);
    history_->setMinimumWidth(220);
    split_->addWidget(history_);
    split_->setStretchFactor(0, 1);
    history_->hide();
    history_->setActions({[this] {
                              undo();
                              return true;
                          },
                          [this] {
                              redo();
                              return true;
                          },
                          [this] {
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
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(previous, &QShortcut::activated, this, [this] { titleBar_->tabs()->cycle(-1); });
    setAcceptDrops(true);
    refresh({});
}

RootScreen::~RootScreen() {
    canvas_->dispose();
}

bool RootScreen::autosaveDrafts() const {
    if (!s_.settings) return true;
    nlohmann::json v = s_.settings->getSetting("zuv.editor.autoSaveDrafts");
    return !(v.is_boolean() && !v.get<bool>());
}

void RootScreen::refresh(const StoreChangeSet& changes) {
    const bool welcomeOpen = store_.welcomeOpen() || !store_.active() || store_.documents().empty();
    FrameState state;
    state.width = width();
    state.welcomeOpen = welcomeOpen;
    FrameParts parts = frameParts(state);
    body_->setCurrentWidget(welcomeOpen ? welcome_ : static_cast<QWidget*>(editor_));
    editor_->refresh(changes);
    history_->setEditor(welcomeOpen ? nullptr : shownEditor());
    editor_->setPageSwitcherVisible(parts.pageSwitcher);
    titleBar_->refresh(welcomeOpen, autosaveDrafts(), parts.mobile, true);
    const std::optional<std::string>& loading = store_.documentLoading();
    setLoading(loading ? QString::fromStdString(*loading) : QString());
    if (const ds::OpenDocument* doc = store_.active(); doc && !store_.documents().empty())
        window()->setWindowTitle(tabLabel(QString::fromStdString(doc->fileName)) +
                                 (doc->isDirty ? " •" : "") + " — " + t("app.name"));
    else
        window()->setWindowTitle(t("app.name"));
}

void RootScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
    refresh({});
}

void RootScreen::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
}

void RootScreen::placeOverlays() {
    loading_->setGeometry(rect());
    int w = std::min(width() - 40, 520);
    alert_->setFixedWidth(std::max(w, 120));
    alert_->adjustSize();
    alert_->move((width() - alert_->width()) / 2, kTitleBarHeight + 12);
    alert_->raise();
}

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
    alertTimer_->start(kAlertMs);
}

void RootScreen::toggleWelcome() {
    if (store_.documents().empty()) return; // nothing to go back to
    store_.setWelcomeOpen(!store_.welcomeOpen());
    notifier_->flush();
}

void RootScreen::activate(const std::string& id) {
    store_.switchDocument(id);
    store_.setWelcomeOpen(false);
    notifier_->flush();
}

void RootScreen::moveDocument(const std::string& id, int toIndex) {
    store_.moveDocument(id, size_t(std::max(0, toIndex)));
    notifier_->flush();
}

void RootScreen::reportFlow(const std::string& what, bool success, bool canceled,
                            const std::string& error, const std::vector<std::string>& missing) {
    if (!success && !canceled) {
        if (what == "open") {
            showAlert(t("app.openFailed"));
        } else if (what == "open-missing") {
            showAlert(t("app.fileMissing", {{"name", error}}));
        } else if (what == "save") {
            showAlert(t("app.saveFailed", {{"code", error}}));
        } else {
            showAlert(QString::fromStdString(error));
        }
    } else if (success && !missing.empty()) {
        showAlert(t("app.imagesMissing", {{"count", std::to_string(missing.size())}}));
    }
    emit flowFinished(success, QString::fromStdString(error));
}

void RootScreen::newProject() {
    Result<std::string> made = s_.library ? s_.library->newProject() : store_.newZuvProject();
    if (!made) showAlert(QString::fromStdString(made.error()));
    store_.setWelcomeOpen(false);
    notifier_->flush();
}

void RootScreen::openPath(const std::string& path) {
    if (!s_.library) return;
    QPointer<RootScreen> self(this);
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        reportFlow("open-missing", false, false, fileNameOf(path).toStdString(), {});
        return;
    }
    store_.setDocumentLoading(t("app.openingDocument").toStdString());
    notifier_->flush();
    s_.library->openProjectPath(path, [self](const FlowResult& r) {
        if (!self) return;
        self->store_.setDocumentLoading(std::nullopt);
        if (r.success) self->store_.setWelcomeOpen(false);
        self->notifier_->flush();
        self->reportFlow("open", r.success, r.canceled, r.error, r.missingImages);
    });
}

void RootScreen::openWithDialog() {
    if (!s_.library) return;
    QPointer<RootScreen> self(this);
    s_.library->openWithDialog([self](const FlowResult& r) {
        if (!self) return;
        self->store_.setDocumentLoading(std::nullopt);
        if (r.success) self->store_.setWelcomeOpen(false);
        self->notifier_->flush();
        self->reportFlow("open", r.success, r.canceled, r.error, r.missingImages);
    });
}

void RootScreen::openRecent(const std::string& id) {
    if (!s_.library) return;
    QPointer<RootScreen> self(this);
    s_.library->openRecent(id, [self](const FlowResult& r) {
        if (!self) return;
        if (r.success) self->store_.setWelcomeOpen(false);
        self->notifier_->flush();
        bool missing = r.error == kRecentFileMissing;
        self->reportFlow(missing ? "open-missing" : "open", r.success, r.canceled,
                         missing ? fileNameOf(r.filePath).toStdString() : r.error, r.missingImages);
    });
}

void RootScreen::save(bool saveAs) {
    if (!s_.library || !store_.active() || store_.documents().empty()) return;
    QPointer<RootScreen> self(this);
    auto run = std::make_shared<std::function<void(SaveOptions)>>();
    *run = [self, run](SaveOptions options) {
        if (!self) return;
        self->s_.library->save(options, [self, run, options](const FlowResult& r) mutable {
            if (!self) return;
            self->notifier_->flush();
            if (!r.success && !r.missingImages.empty() && !options.allowMissingImages) {
                QString names;
                for (const std::string& id : r.missingImages) names += "\n• " + QString::fromStdString(id);
                if (self->s_.confirm(t("app.imagesMissingTitle"), t("app.imagesMissingSave") + names)) {
                    options.allowMissingImages = true;
                    (*run)(options);
                    return;
                }
                self->reportFlow("save", false, true, r.error, {});
                return;
            }
            if (!r.success && r.error == kFileChangedOnDisk && !options.overwriteChanged) {
                if (self->s_.confirm(t("app.fileChangedTitle"), t("app.fileChangedBody"))) {
                    options.overwriteChanged = true;
                    (*run)(options);
                    return;
                }
                self->reportFlow("save", false, true, r.error, {});
                return;
            }
            self->reportFlow("save", r.success, r.canceled, r.error, {});
        });
    };
    SaveOptions options;
    options.saveAs = saveAs;
    (*run)(options);
}

bool RootScreen::closeDocument(const std::string& id) {
    const ds::OpenDocument* doc = store_.document(id);
    if (!doc) return false;
    // Without asking only when a draft copy holds the edits of a never-saved project.
    bool held = autosaveDrafts() && doc->filePath.empty() && !doc->draftId.empty();
    bool ask = doc->isDirty && !held;
    bool agreed = !ask || s_.confirm(t("editor.exit.confirmTitle"), t("editor.exit.confirmBody"));
    if (!agreed) return false;
    if (s_.library && ask) s_.library->forgetCrashDrafts(*doc); // the user let the edits go
    bool closed = store_.closeDocument(id, [] { return true; });
    notifier_->flush();
    return closed;
}

bool RootScreen::closeActiveDocument() {
    std::optional<std::string> id = store_.activeDocumentId();
    return id && closeDocument(*id);
}

bool RootScreen::confirmQuit() {
    bool drafts = autosaveDrafts();
    int unsaved = 0;
    for (const ds::OpenDocument* d : store_.documents())
        if (d->isDirty && !(drafts && d->filePath.empty() && !d->draftId.empty())) ++unsaved;
    if (unsaved == 0) return true;
    return s_.confirm(t("editor.exit.confirmTitle"), t("editor.exit.confirmBody"));
}

const doc::history::PageEditor* RootScreen::shownEditor() const {
    if (!store_.active() || editor_->shownPage().empty()) return nullptr;
    return store_.editor(editor_->shownPage());
}

doc::history::UndoRoutingContext RootScreen::routingContext() const {
    doc::history::UndoRoutingContext c;
    if (const ds::OpenDocument* doc = store_.active()) {
        c.openPageIds = doc->editingNodeIds;
        c.editingPresentationId = doc->editingPresentationId;
    }
    return c;
}

void RootScreen::undo() {
    if (!store_.active() || store_.documents().empty()) return;
    const std::string page = editor_->shownPage();
    if (page.empty()) {
        doc::history::keyboardUndo(nullptr, projectUndo_, routingContext());
    } else {
        // The stack or the page editor, whichever has the newer step.
        store_.editPage(page, [this](doc::history::PageEditor& e) {
            return Result<bool>(doc::history::keyboardUndo(&e, projectUndo_, routingContext()));
        });
    }
    notifier_->flush();
    history_->refresh();
}

void RootScreen::redo() {
    if (!store_.active() || store_.documents().empty()) return;
    const std::string page = editor_->shownPage();
    if (page.empty()) {
        doc::history::keyboardRedo(nullptr, projectUndo_, routingContext());
    } else {
        store_.editPage(page, [this](doc::history::PageEditor& e) {
            return Result<bool>(doc::history::keyboardRedo(&e, projectUndo_, routingContext()));
        });
    }
    notifier_->flush();
    history_->refresh();
}

void RootScreen::setHistoryPanelVisible(bool visible) {
    history_->setVisible(visible);
    history_->refresh();
}

void RootScreen::editShownPage(const std::function<Result<bool>(doc::history::PageEditor&)>& edit) {
    if (!store_.active() || editor_->shownPage().empty() || store_.welcomeOpen()) return;
    Result<bool> done = store_.editPage(editor_->shownPage(), edit);
    if (!done) showAlert(t("editor.editRefused", {{"code", done.error()}}));
    notifier_->flush();
}

void RootScreen::copySelection() {
    editShownPage([this](doc::history::PageEditor& e) {
        return Result<bool>(clipboard_->copySelected(e, *QGuiApplication::clipboard()));
    });
}

void RootScreen::cutSelection() {
    editShownPage([this](doc::history::PageEditor& e) { return clipboard_->cutSelected(e, *QGuiApplication::clipboard()); });
}

void RootScreen::paste() {
    editShownPage([this](doc::history::PageEditor& e) {
        Result<bool> pasted = clipboard_->paste(e, nullptr, std::nullopt);
        // An empty clipboard is no failure worth a banner.
        if (!pasted && pasted.error() == canvas::kPasteNothing) return Result<bool>(false);
        return pasted;
    });
}

void RootScreen::duplicateSelection() {
    editShownPage([this](doc::history::PageEditor& e) { return doc::edit::duplicateSelected(e, duplicateMemory_); });
}

void RootScreen::deleteSelection() {
    editShownPage([](doc::history::PageEditor& e) { return doc::edit::deleteSelected(e); });
}

void RootScreen::groupSelection() {
    editShownPage([](doc::history::PageEditor& e) { return doc::edit::groupSelection(e); });
}

void RootScreen::ungroupSelection() {
    editShownPage([](doc::history::PageEditor& e) { return doc::edit::ungroupSelection(e); });
}

void RootScreen::editSelectedSvg() {
    if (!store_.active() || editor_->shownPage().empty() || store_.welcomeOpen()) return;
    const std::string pageId = editor_->shownPage();
    const doc::history::PageEditor* e = store_.editor(pageId);
    if (!e || e->selection().ids.size() != 1) return;
    const std::string id = e->selection().ids.front();
    auto svg = io::svg::getNodeSvg(*e->doc(), id);
    if (!svg) {
        showAlert(t("editor.editRefused", {{"code", svg.error()}}));
        return;
    }
    auto* dialog = new EditSvgDialog(QString::fromStdString(svg.value()),
                                     [this, pageId, id](const std::string& text) -> std::string {
                                         std::string error;
                                         store_.editPage(pageId, [&](doc::history::PageEditor& ed) {
                                             Result<bool> r = io::svg::updateNodeFromSvg(ed, id, text);
                                             if (!r) error = r.error();
                                             return r;
                                         });
                                         notifier_->flush();
                                         return error;
                                     },
                                     this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void RootScreen::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void RootScreen::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (paths.isEmpty()) return;
    dropFiles(paths, event->position().toPoint());
    event->acceptProposedAction();
}

void RootScreen::dropFiles(const QStringList& paths, QPoint at) {
    const bool onPage = !store_.welcomeOpen() && store_.active() && !editor_->shownPage().empty() &&
                        editor_->rect().contains(editor_->mapFrom(this, at));
    for (const QString& path : paths) {
        const std::string p = path.toStdString();
        if (onPage && io::svg::isSvgFileName(p)) {
            // Outside input, bounded like a paste before it is read.
            std::string text;
            if (QFileInfo(path).size() <= canvas::kMaxPastedTextBytes) {
                std::ifstream in(p, std::ios::binary);
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            QPoint local = editor_->canvasView()->mapFrom(this, at);
            const doc::Camera& cam = store_.active()->editorCamera;
            doc::Point docAt{(local.x() - cam.panX) / cam.zoom, (local.y() - cam.panY) / cam.zoom};
            bool added = false;
            if (!text.empty())
                store_.editPage(editor_->shownPage(), [&](doc::history::PageEditor& ed) {
                    auto ids = io::svg::insertSvg(ed, text, docAt);
                    added = ids.ok();
                    return ids ? Result<bool>(true) : Result<bool>(Error{ids.error()});
                });
            if (!added) showAlert(t("app.dropFailed", {{"name", QFileInfo(path).fileName().toStdString()}}));
            notifier_->flush();
            continue;
        }
        openPath(p);
    }
}

void RootScreen::exportPage() {
    const doc::history::PageEditor* e = shownEditor();
    if (!e || store_.welcomeOpen()) return;
    if (findChild<ExportDialog*>()) return; // one export at a time
    ExportContext ctx;
    ctx.source.page = *e->doc();
    const ds::OpenDocument* doc = store_.active();
    const ds::StorePage* page = doc ? doc->page(editor_->shownPage()) : nullptr;
    ctx.source.title = page && !page->label.empty() ? page->label : tabLabel(QString::fromStdString(doc->fileName)).toStdString();
    // Decoded from the image store on the export's own thread, not the canvas's cache,
    // whose images may still be loading.
    if (s_.library) ctx.source.images = std::make_shared<canvas::AssetImages>(&s_.library->images());
    ctx.selectedIds = e->selection().ids;
    QPointer<RootScreen> self(this);
    ctx.onExportComplete = [self](const QString& path, const QString&) {
        if (self && self->s_.settings)
            self->s_.settings->dispatchWindowEvent("zuv:export-complete", QJsonObject{{"path", path}});
    };
    if (s_.exportDialogs) ctx.dialogs = s_.exportDialogs;
    else ctx.pickSavePath = s_.pickExportPath;
    showExportDialog(this, std::move(ctx));
}

void RootScreen::showAbout() {
    if (findChild<AboutBox*>()) return;
    auto* box = new AboutBox(s_.version, s_.legalDocumentsDir, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void RootScreen::runStartActions() {
    if (started_) return;
    started_ = true;
    if (s_.library && s_.library->pendingRecovery()) {
        Result<std::string> restored = s_.library->restoreRecovery();
        if (!restored) showAlert(t("app.recoveryFailed"));
        else store_.setWelcomeOpen(false);
        notifier_->flush();
    }
    drainPendingFiles();
}

void RootScreen::drainPendingFiles() {
    if (!s_.takePendingFiles) return;
    if (draining_) {
        drainAgain_ = true;
        return;
    }
    draining_ = true;
    auto queue = std::make_shared<std::vector<std::string>>(s_.takePendingFiles());
    auto step = std::make_shared<std::function<void()>>();
    QPointer<RootScreen> self(this);
    *step = [self, queue, step] {
        if (!self) return;
        if (queue->empty()) {
            self->draining_ = false;
            if (self->drainAgain_) {
                self->drainAgain_ = false;
                self->drainPendingFiles();
            }
            return;
        }
        std::string path = queue->front();
        queue->erase(queue->begin());
        // Each file in turn: the next opens once this one has finished, failed or not.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(self, &RootScreen::flowFinished, self, [connection, step](bool, const QString&) {
            disconnect(*connection);
            QTimer::singleShot(0, [step] { (*step)(); });
        });
        self->openPath(path);
    };
    (*step)();
}

void RootScreen::fillRecentMenu(QMenu* menu) {
    menu->clear();
    if (!s_.library) return;
    RecentFilter filter;
    std::vector<RecentFile> recents = s_.library->recents().list(filter);
    if (recents.size() > 10) recents.resize(10);
    for (const RecentFile& r : recents) {
        QAction* a = menu->addAction(QString::fromStdString(r.name));
        a->setToolTip(QString::fromStdString(r.path));
        std::string id = r.id;
        connect(a, &QAction::triggered, this, [this, id] { openRecent(id); });
    }
    if (recents.empty()) menu->addAction(t("menu.noRecent"))->setEnabled(false);
}

void RootScreen::installMenus(QMenuBar* bar) {
    // Texts follow the interface language.
    auto titled = [](QMenu* menu, const char* key) {
        bindText(menu, key, [menu](const QString& s) { menu->setTitle(s); });
        return menu;
    };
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
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentMenu(recent); });
    file->addSeparator();
    add(file, ZUV_TEXT_KEY("menu.save"), QKeySequence::Save, [this] { save(false); });
    add(file, ZUV_TEXT_KEY("menu.saveAs"), QKeySequence::SaveAs, [this] { save(true); });
    add(file, ZUV_TEXT_KEY("menu.export"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] { exportPage(); });
    file->addSeparator();
    add(file, ZUV_TEXT_KEY("menu.closeTab"), QKeySequence::Close, [this] { closeActiveDocument(); });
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
    QAction* history = add(view, ZUV_TEXT_KEY("menu.history"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H),
                           [this](bool on) { setHistoryPanelVisible(on); });
    history->setCheckable(true);
    QMenu* help = titled(bar->addMenu(QString()), ZUV_TEXT_KEY("menu.help"));
    QAction* about = add(help, ZUV_TEXT_KEY("release.about"), QKeySequence(), [this] { showAbout(); });
    about->setMenuRole(QAction::AboutRole);
}

} // namespace zuv::shell::root
