// The root screen's edits of the shown page: undo and redo through the routing, the layer
// commands and the clipboard, Edit SVG, and export.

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

// Null when no project is active or the editor shows no page. The store's own lookup may come back
// null too, so callers test the result before using it.
const doc::history::PageEditor* RootScreen::shownEditor() const {
    if (!store_.active() || editor_->shownPage().empty()) return nullptr;
    return store_.editor(editor_->shownPage());
}

// Built afresh for each undo or redo from the active project's open pages and presentation. With
// no active project the context keeps its default values.
doc::history::UndoRoutingContext RootScreen::routingContext() const {
    doc::history::UndoRoutingContext c;
    if (const ds::OpenDocument* doc = store_.active()) {
        c.openPageIds = doc->editingNodeIds;
        c.editingPresentationId = doc->editingPresentationId;
    }
    return c;
}

// With a page shown, the step runs inside the store's editPage, which supplies the PageEditor the
// routing compares with the project stack. With no page shown the routing gets null, which leaves
// only the project stack to step back.
void RootScreen::undo() {
    if (!store_.active() || store_.documents().empty()) return;
    // Kept as a copy, so the id stays the same even if the step changes which page is shown.
    const std::string page = editor_->shownPage();
    if (page.empty()) {
        doc::history::keyboardUndo(nullptr, projectUndo_, routingContext());
    } else {
        // The stack or the page editor, whichever has the newer step.
        store_.editPage(page, [this](doc::history::PageEditor& e) {
            return Result<bool>(doc::history::keyboardUndo(&e, projectUndo_, routingContext()));
        });
    }
    // The store's changes go out first, then the history panel is brought up to date.
    notifier_->flush();
    history_->refresh();
}

// The mirror of undo(), with the same guards and the same choice between the page's history and
// the project stack.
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

// The refresh comes after the visibility change, so a panel that has just been opened shows the
// current steps.
void RootScreen::setHistoryPanelVisible(bool visible) {
    history_->setVisible(visible);
    history_->refresh();
}

// The shared path of the menu's layer commands: nothing happens without an active project and a
// shown page, or while the welcome screen is open. An error shows its code in the banner, while a
// result holding false passes silently. The flush follows in both cases.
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

// The controller's result is handed on unchanged, so a refused cut shows its code in the banner.
void RootScreen::cutSelection() {
    editShownPage([this](doc::history::PageEditor& e) { return clipboard_->cutSelected(e, *QGuiApplication::clipboard()); });
}

void RootScreen::paste() {
    editShownPage([this](doc::history::PageEditor& e) {
        Result<bool> pasted = clipboard_->paste(e, nullptr, std::nullopt);
        // An empty clipboard is no failure worth a banner.
        if (!pasted && pasted.error() == canvas::kPasteNothing) return Result<bool>(false);
        // Other errors go on to editShownPage(), which shows their code.
        return pasted;
    });
}

// The memory is a member, so what one duplicate records is there for the next.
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
    // Exactly one node must be selected; with none or several the command ends without a message.
    if (!e || e->selection().ids.size() != 1) return;
    const std::string id = e->selection().ids.front();
    auto svg = io::svg::getNodeSvg(*e->doc(), id);
    if (!svg) {
        showAlert(t("editor.editRefused", {{"code", svg.error()}}));
        return;
    }
    // The dialog's callback runs long after this method has returned. It therefore keeps the page
    // and node ids by value and asks the store for the editor again on each apply, instead of
    // holding the pointer e.
    auto* dialog = new EditSvgDialog(QString::fromStdString(svg.value()),
                                     [this, pageId, id](const std::string& text) -> std::string {
                                         // An import error goes back to the dialog as its code and
                                         // not to the alert banner.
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
    // open() returns at once, so the dialog has to delete itself when closed. If the screen goes
    // first, it deletes the dialog as its child.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void RootScreen::exportPage() {
    const doc::history::PageEditor* e = shownEditor();
    if (!e || store_.welcomeOpen()) return;
    if (findChild<ExportDialog*>()) return; // one export at a time
    ExportContext ctx;
    ctx.source.page = *e->doc();
    const ds::OpenDocument* doc = store_.active();
    const ds::StorePage* page = doc ? doc->page(editor_->shownPage()) : nullptr;
    // The title is the page's label, or the project's tab label when that is empty. Using doc here
    // is fine because shownEditor() gives an editor only while a project is active.
    ctx.source.title = page && !page->label.empty() ? page->label : tabLabel(QString::fromStdString(doc->fileName)).toStdString();
    // Decoded from the image store on the export's own thread, not the canvas's cache,
    // whose images may still be loading.
    if (s_.library) ctx.source.images = std::make_shared<canvas::AssetImages>(&s_.library->images());
    ctx.selectedIds = e->selection().ids;
    // The export can finish after the screen is gone; the guarded pointer is then null and the
    // callback does nothing.
    QPointer<RootScreen> self(this);
    ctx.onExportComplete = [self](const QString& path, const QString&) {
        if (self && self->s_.settings)
            self->s_.settings->dispatchWindowEvent("zuv:export-complete", QJsonObject{{"path", path}});
    };
    // When both are set, the native dialogs win and the picker is not handed over.
    if (s_.exportDialogs) ctx.dialogs = s_.exportDialogs;
    else ctx.pickSavePath = s_.pickExportPath;
    showExportDialog(this, std::move(ctx));
}

} // namespace zuv::shell::root
