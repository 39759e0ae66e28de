// The root screen's file flows: new, open, recent, save, close and quit, the start actions and
// the files handed over or dropped on the window.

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

#include "canvas/page/canvas_tool_host.h"
#include "canvas/tools/image_placement.h"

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

// The last part of the path, for messages: "/work/plan.zuv" gives "plan.zuv".
QString fileNameOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName();
}

// The loading overlay follows an open's progress in whole per cent while the file is read
// and decoded; the later stages run after the library has cleared the overlay.
ProgressFn loadingProgress(QPointer<RootScreen> screen, ds::ProjectStore& store) {
    // The screen is held by a guarded pointer and the store by plain reference, so the check for
    // the screen has to come before the store is used.
    return [screen, &store](const OpenProgress& p) {
        if (!screen || (p.stage != "read" && p.stage != "decode" && p.stage != "images")) return;
        // Cut off, not rounded: a fraction of 0.426 shows 42, and 100 appears only once the
        // fraction reaches 1.
        const int percent = int(p.fraction * 100);
        store.setDocumentLoading(
            t("app.openingProgress", {{"percent", std::to_string(percent)}}).toStdString());
    };
}

} // namespace

// Turns the outcome of a flow into at most one alert. A cancelled flow shows none, and a success
// shows one only when images are missing. For "open-missing", `error` carries the file's name and
// not a code.
void RootScreen::reportFlow(const std::string& what, bool success, bool canceled,
                            const std::string& error, const std::vector<std::string>& missing) {
    if (!success && !canceled) {
        if (what == "open") {
            // The banner gives only the general text here; the error itself still goes out with
            // flowFinished.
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
    // Emitted for success, failure and cancel alike. drainPendingFiles() waits for it before
    // opening its next file, so an early return above this line would stall the queue.
    emit flowFinished(success, QString::fromStdString(error));
}

// Without a library the store makes the project itself. This does not go through reportFlow(), so
// no flowFinished follows.
void RootScreen::newProject() {
    Result<std::string> made = s_.library ? s_.library->newProject() : store_.newZuvProject();
    if (!made) showAlert(QString::fromStdString(made.error()));
    store_.setWelcomeOpen(false);
    notifier_->flush();
}

// Shows the loading text, hands the path to the library and finishes in its callback. Without a
// library nothing happens.
void RootScreen::openPath(const std::string& path) {
    if (!s_.library) return;
    QPointer<RootScreen> self(this);
    // Checked before the loading text is set, so a missing file never shows the overlay. In this
    // case flowFinished is emitted before openPath() returns, and callers that wait for it must
    // already be connected.
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        reportFlow("open-missing", false, false, fileNameOf(path).toStdString(), {});
        return;
    }
    store_.setDocumentLoading(t("app.openingDocument").toStdString());
    // Sends the loading text out before the library starts its work.
    notifier_->flush();
    s_.library->openProjectPath(path, [self](const FlowResult& r) {
        if (!self) return;
        // The store is settled and flushed before the flow is reported, so whoever listens to
        // flowFinished finds the overlay text cleared and, after a success, the welcome screen
        // closed.
        self->store_.setDocumentLoading(std::nullopt);
        if (r.success) self->store_.setWelcomeOpen(false);
        self->notifier_->flush();
        self->reportFlow("open", r.success, r.canceled, r.error, r.missingImages);
    }, loadingProgress(self, store_));
}

// Unlike openPath(), no loading text is set beforehand: it first appears with the progress of the
// chosen file. A cancelled dialog leaves the welcome screen as it was and shows no alert.
void RootScreen::openWithDialog() {
    if (!s_.library) return;
    QPointer<RootScreen> self(this);
    s_.library->openWithDialog([self](const FlowResult& r) {
        if (!self) return;
        self->store_.setDocumentLoading(std::nullopt);
        if (r.success) self->store_.setWelcomeOpen(false);
        self->notifier_->flush();
        self->reportFlow("open", r.success, r.canceled, r.error, r.missingImages);
    }, loadingProgress(self, store_));
}

void RootScreen::openRecent(const std::string& id) {
    if (!s_.library) return;
    QPointer<RootScreen> self(this);
    s_.library->openRecent(id, [self](const FlowResult& r) {
        if (!self) return;
        if (r.success) self->store_.setWelcomeOpen(false);
        self->notifier_->flush();
        // A recent entry whose file is gone is reported like a missing path. The file's name takes
        // the place of the error code, so the alert can say which file it was.
        bool missing = r.error == kRecentFileMissing;
        self->reportFlow(missing ? "open-missing" : "open", r.success, r.canceled,
                         missing ? fileNameOf(r.filePath).toStdString() : r.error, r.missingImages);
    }, loadingProgress(self, store_));
}

// A save may take several attempts. When the library reports missing images or a file changed on
// disk, the user is asked, and a yes runs the save again with the matching option set. As each
// option stays set, each question comes at most once: a save that meets both makes three attempts.
void RootScreen::save(bool saveAs) {
    if (!s_.library || !store_.active() || store_.documents().empty()) return;
    QPointer<RootScreen> self(this);
    // Shared, so the library's callback can start another attempt after save() has returned.
    auto run = std::make_shared<std::function<void(SaveOptions)>>();
    *run = [self, run](SaveOptions options) {
        if (!self) return;
        // Each attempt's callback holds its own copy of the options, and `mutable` lets it set one
        // before passing them to the next attempt. An answer given earlier is thus carried along.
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
                // A no counts as a cancel: no alert is shown, but flowFinished still goes out with
                // false.
                self->reportFlow("save", false, true, r.error, {});
                return;
            }
            // Checked after the missing images, so a retry that allowed those can still stop here
            // and ask about the changed file.
            if (!r.success && r.error == kFileChangedOnDisk && !options.overwriteChanged) {
                if (self->s_.confirm(t("app.fileChangedTitle"), t("app.fileChangedBody"))) {
                    options.overwriteChanged = true;
                    (*run)(options);
                    return;
                }
                self->reportFlow("save", false, true, r.error, {});
                return;
            }
            // The list of missing images is left empty on purpose, so a save the user allowed
            // without them does not raise the missing images alert as well.
            self->reportFlow("save", r.success, r.canceled, r.error, {});
        });
    };
    SaveOptions options;
    options.saveAs = saveAs;
    (*run)(options);
}

// Returns false for an unknown id, when the user says no, or when the store does not close the
// project.
bool RootScreen::closeDocument(const std::string& id) {
    const ds::OpenDocument* doc = store_.document(id);
    if (!doc) return false;
    // Without asking only when a draft copy holds the edits of a never-saved project.
    bool held = autosaveDrafts() && doc->filePath.empty() && !doc->draftId.empty();
    // A dirty project that has a file path asks even if it also has a draft. A dirty one without a
    // path closes silently when autosave is on and it has a draft id. A project without unsaved
    // edits never asks.
    bool ask = doc->isDirty && !held;
    bool agreed = !ask || s_.confirm(t("editor.exit.confirmTitle"), t("editor.exit.confirmBody"));
    if (!agreed) return false;
    // Has to come before the close, while doc still points at an open project. When no question
    // was asked, the drafts are left alone.
    if (s_.library && ask) s_.library->forgetCrashDrafts(*doc); // the user let the edits go
    // The store's own question is answered with yes at once, as the user has already been asked
    // here.
    bool closed = store_.closeDocument(id, [] { return true; });
    notifier_->flush();
    return closed;
}

// False as well when no project is active.
bool RootScreen::closeActiveDocument() {
    std::optional<std::string> id = store_.activeDocumentId();
    return id && closeDocument(*id);
}

// Counts by the same rule as closeDocument() but asks once for all projects. With one clean
// project, one held by its draft and one edited project that has a path, the count is 1 and a
// single question appears. Nothing is closed or forgotten here.
bool RootScreen::confirmQuit() {
    bool drafts = autosaveDrafts();
    int unsaved = 0;
    for (const ds::OpenDocument* d : store_.documents())
        if (d->isDirty && !(drafts && d->filePath.empty() && !d->draftId.empty())) ++unsaved;
    if (unsaved == 0) return true;
    return s_.confirm(t("editor.exit.confirmTitle"), t("editor.exit.confirmBody"));
}

// Qt delivers the drop only if the drag was accepted here. Any URL is enough at this point;
// dropEvent() keeps the local files.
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

// Sorts each file in turn. Over a shown page, images are collected and SVG files inserted at the
// drop point; everything else, and every file dropped elsewhere, goes to openPath().
void RootScreen::dropFiles(const QStringList& paths, QPoint at) {
    // `at` is in this widget's coordinates, so it is mapped into the editor before the test. A
    // drop on the title bar therefore counts as being off the page.
    const bool onPage = !store_.welcomeOpen() && store_.active() && !editor_->shownPage().empty() &&
                        editor_->rect().contains(editor_->mapFrom(this, at));
    QStringList images;
    for (const QString& path : paths) {
        const std::string p = path.toStdString();
        // Tested before the SVG check, so a name both would accept is placed as an image.
        if (onPage && canvas::tools::isPlaceableImageName(QFileInfo(path).fileName().toStdString())) {
            images << path;
            continue;
        }
        if (onPage && io::svg::isSvgFileName(p)) {
            // Outside input, bounded like a paste before it is read.
            std::string text;
            // A file over the limit is not read. The text then stays empty, and the file ends in
            // the same alert as an empty or unreadable one.
            if (QFileInfo(path).size() <= canvas::kMaxPastedTextBytes) {
                std::ifstream in(p, std::ios::binary);
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            QPoint local = editor_->canvasView()->mapFrom(this, at);
            const doc::Camera& cam = store_.active()->editorCamera;
            // From view pixels to page units: the pan is taken off first, then the zoom divided
            // out. At x = 500 with a pan of 100 and a zoom of 2, the point is (500 - 100) / 2 =
            // 200.
            doc::Point docAt{(local.x() - cam.panX) / cam.zoom, (local.y() - cam.panY) / cam.zoom};
            bool added = false;
            if (!text.empty())
                store_.editPage(editor_->shownPage(), [&](doc::history::PageEditor& ed) {
                    // Success is noted in `added` as well as returned: the store gets the result,
                    // and the alert below also covers the case where this callback never ran.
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
    // All images go into one call after the loop, because a call for each would give separate
    // history entries.
    if (!images.isEmpty()) {
        QPoint local = editor_->canvasView()->mapFrom(this, at);
        const doc::Camera& cam = store_.active()->editorCamera;
        placeImageFiles(images, doc::Point{(local.x() - cam.panX) / cam.zoom,
                                           (local.y() - cam.panY) / cam.zoom});
    }
}

namespace {

// Any code other than the two tested is shown as a decoding failure.
QString imageErrorText(const std::string& code) {
    if (code == doc::draw::kImagePersistenceUnavailable)
        return t("editor.tools.error.imagePersistenceUnavailable");
    if (code == doc::draw::kImageCanvasUnavailable)
        return t("editor.tools.error.imageCanvasUnavailable");
    return t("editor.tools.error.imageDecodeFailed");
}

} // namespace

// `done` hears false when there is no page to place on or the page has changed meanwhile, and
// otherwise whether the insertion succeeded.
void RootScreen::placeImageFiles(const QStringList& paths, std::optional<doc::Point> at,
                                 std::function<void(bool)> done) {
    if (store_.welcomeOpen() || !store_.active() || editor_->shownPage().empty()) {
        showAlert(imageErrorText(doc::draw::kImageCanvasUnavailable));
        if (done) done(false);
        return;
    }
    std::vector<canvas::tools::ImageInput> inputs;
    // The layer's name drops only the last suffix: "trip.day1.png" becomes "trip.day1".
    for (const QString& path : paths)
        inputs.push_back({QFileInfo(path).completeBaseName().toStdString(), path.toStdString(), {}, {}});
    // Remembered now, because the prepared images arrive later and the user may have switched
    // pages by then.
    const std::string page = editor_->shownPage();
    canvas::tools::prepareImageInsertion(
        std::move(inputs), this,
        [this, at, page, done](std::vector<Result<canvas::tools::PreparedImage>> prepared) {
            // Stale: the page the files were dropped on is no longer the one shown.
            if (editor_->shownPage() != page) {
                // Dropped without an alert; only `done` hears of it.
                if (done) done(false);
                return;
            }
            auto placed = canvas::tools::insertPreparedImages(
                editor_->interaction()->toolHost(), s_.library ? &s_.library->images() : nullptr,
                prepared, at);
            if (!placed) showAlert(imageErrorText(placed.error()));
            notifier_->flush();
            if (done) done(placed.ok());
        });
}

void RootScreen::insertImage() {
    if (!s_.exportDialogs) return;
    std::optional<std::string> picked =
        s_.exportDialogs->pickOpenFile(t("editor.tools.image.title").toStdString());
    if (!picked) return;
    QString path = QString::fromStdString(*picked);
    if (path.startsWith("file:")) path = QUrl(path).toLocalFile();
    placeImageFiles({path}, std::nullopt);
}

// The flag is set first, so a second call does nothing. Recovery comes before the pending files,
// and these are opened even when it fails.
void RootScreen::runStartActions() {
    if (started_) return;
    started_ = true;
    if (s_.library && s_.library->workspaceFallback()) {
        // Projects can still be kept: the virtual workspace stands in for the folder.
        const auto& fallback = *s_.library->workspaceFallback();
        showAlert(t("app.workspaceFallback",
                    {{"folder", fallback.folder}, {"reason", fallback.reason}}));
    }
    if (s_.library && s_.library->pendingRecovery()) {
        Result<std::string> restored = s_.library->restoreRecovery();
        if (!restored) showAlert(t("app.recoveryFailed"));
        else store_.setWelcomeOpen(false);
        notifier_->flush();
    }
    drainPendingFiles();
}

// Opens the pending files one after another. Each step takes a path off the queue, starts the open
// and continues when flowFinished arrives.
void RootScreen::drainPendingFiles() {
    if (!s_.takePendingFiles) return;
    // A call during a running drain only leaves a note. However many arrive, one more drain
    // follows and takes whatever files have gathered by then.
    if (draining_) {
        drainAgain_ = true;
        return;
    }
    draining_ = true;
    // The queue and the step are shared because the opens go on after this method has returned.
    auto queue = std::make_shared<std::vector<std::string>>(s_.takePendingFiles());
    auto step = std::make_shared<std::function<void()>>();
    QPointer<RootScreen> self(this);
    *step = [self, queue, step] {
        if (!self) return;
        if (queue->empty()) {
            // Cleared before the repeat below; otherwise that call would only set drainAgain_
            // again and return.
            self->draining_ = false;
            if (self->drainAgain_) {
                self->drainAgain_ = false;
                self->drainPendingFiles();
            }
            return;
        }
        // Copied out, since erasing the front element ends the life of the original.
        std::string path = queue->front();
        queue->erase(queue->begin());
        // Each file in turn: the next opens once this one has finished, failed or not.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(self, &RootScreen::flowFinished, self, [connection, step](bool, const QString&) {
            // Serves one file only. Left connected, it would advance the queue on every later open
            // or save too.
            disconnect(*connection);
            // The next step starts from the event loop, not inside the signal, so a row of missing
            // files does not nest one open in another.
            QTimer::singleShot(0, [step] { (*step)(); });
        });
        // Called after connecting, because a missing file emits flowFinished before openPath()
        // returns.
        self->openPath(path);
    };
    (*step)();
}

// Rebuilt from scratch on each call, with at most ten entries. Without a library the menu stays
// empty.
void RootScreen::fillRecentMenu(QMenu* menu) {
    menu->clear();
    if (!s_.library) return;
    RecentFilter filter;
    std::vector<RecentFile> recents = s_.library->recents().list(filter);
    if (recents.size() > 10) recents.resize(10);
    for (const RecentFile& r : recents) {
        QAction* a = menu->addAction(QString::fromStdString(r.name));
        a->setToolTip(QString::fromStdString(r.path));
        // A copy for the action, which is triggered long after the local list is gone.
        std::string id = r.id;
        connect(a, &QAction::triggered, this, [this, id] { openRecent(id); });
    }
    if (recents.empty()) menu->addAction(t("menu.noRecent"))->setEnabled(false);
}

} // namespace zuv::shell::root
