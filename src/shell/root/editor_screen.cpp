/*
 * Shows the store's active page on the canvas and keeps the camera, tools, page switcher and zoom
 * control in step with it. The constructor builds the widgets and ends with a first refresh; later
 * refreshes read the store again, choose the page, hand its document to the interaction and apply
 * the stored camera. Fitting a page writes the camera into the store and remembers it in fitted_,
 * so that a resize refits only a view that has not been moved since. Settings come in through
 * listeners that lead to applySetting.
 */
#include "editor_screen.h"

#include "canvas/page/canvas_tool_host.h"
#include "shell/tools/pie_menu.h"
#include "shell/tools/tool_bar.h"
#include "shell/tools/tool_options_bar.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zuv::shell::root {

namespace ds = doc::store;

doc::Camera fitCamera(double pageWidth, double pageHeight, int stageWidth, int stageHeight) {
    doc::Camera c;
    // Written as a negated comparison so that a NaN page size is caught too; the default camera is
    // the answer for any size that cannot be fitted.
    if (!(pageWidth > 0) || !(pageHeight > 0) || stageWidth <= 0 || stageHeight <= 0) return c;
    canvas::viewport::View v =
        canvas::viewport::zoomToFit({}, pageWidth, pageHeight, stageWidth, stageHeight);
    c.zoom = v.zoom;
    // Only the pan is rounded, to whole numbers: 40.5 becomes 41. The zoom stays exact.
    c.panX = std::round(v.panX);
    c.panY = std::round(v.panY);
    return c;
}

EditorScreen::EditorScreen(ds::ProjectStore& store, canvas::PageCanvas& canvas, ConfirmFn confirm,
                           QWidget* parent)
    : QWidget(parent), store_(store), canvas_(canvas) {
    setObjectName("editorScreen");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new canvas::PageCanvasView(&canvas_, this);
    view_->setObjectName("pageCanvas");
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(view_, 1);
    // Shares the layout slot with the page canvas: the hidden one of the two takes no room. It
    // also uses the canvas's bitmap cache.
    workspace_ = new canvas::WorkspaceCanvas(store_, &canvas_.bitmaps(), this);
    workspace_->hide();
    body->addWidget(workspace_, 1);
    layout->addLayout(body, 1);
    interaction_ = new canvas::CanvasInteraction(store_, canvas_, *view_, this);
    // The tools: their bar beside the canvas, the active tool's settings above it, and a
    // family's ring at the pointer when its key asks for it.
    toolBar_ = new tools::ToolBar(*interaction_, this);
    // The bar needs the interaction, which needs the view, so it is made last and inserted at
    // index 0 to stand to the left of the canvas.
    body->insertWidget(0, toolBar_);
    toolOptions_ = new tools::ToolOptionsBar(*interaction_, this);
    layout->insertWidget(0, toolOptions_);
    interaction_->toolHost().onMenuRequested([this](const std::string& family) {
        auto* pie = new tools::PieMenu(*interaction_, family, this);
        pie->popupAt(QCursor::pos());
    });
    switcher_ = new PageSwitcher(store_, std::move(confirm), this);
    switcher_->raise();
    connect(switcher_, &PageSwitcher::geometryChanged, this, [this] { placeSwitcher(); });
    zoom_ = new ZoomControl(*interaction_, this);
    zoom_->setWorkspace(workspace_);
    zoom_->raise();
    refresh({});
}

EditorScreen::~EditorScreen() {
    // The listeners hold a pointer to this screen, and the settings store outlives it, so they
    // must be removed here.
    for (auto& remove : settingListeners_)
        remove();
}

void EditorScreen::setSettings(SettingsStore* settings) {
    // The old listeners and the old connection go first; otherwise a second call would leave
    // changes handled twice, or still coming from the previous store.
    for (auto& remove : settingListeners_)
        remove();
    settingListeners_.clear();
    disconnect(interaction_, &canvas::CanvasInteraction::settingToggled, this, nullptr);
    settings_ = settings;
    if (!settings_) return;
    for (const char* key : {"zuv.editor.showRulers", "zuv.editor.showGuides",
                            "zuv.editor.snapToGrid", "zuv.editor.gridSize"}) {
        std::string k = key;
        // The current value is applied at once; the listener takes care of later changes.
        applySetting(k, settings_->getSetting(k));
        settingListeners_.push_back(settings_->onSettingChange(
            k, [this, k](const nlohmann::json& value) { applySetting(k, value); }));
    }
    connect(interaction_, &canvas::CanvasInteraction::settingToggled, this,
            [this](const QString& key, bool value) {
                if (settings_) settings_->setEditorPreference(key.toStdString(), value);
            });
}

// Absent or unreadable values keep the defaults: rulers hidden, guides shown, grid snapping
// off, grid size 32.
void EditorScreen::applySetting(const std::string& key, const nlohmann::json& value) {
    if (key == "zuv.editor.gridSize") {
        double size = value.is_number() ? value.get<double>() : 32;
        // Zero, negative and non-finite sizes fall back to 32, just as a value that is not a
        // number does.
        interaction_->snapOptions().gridSize = std::isfinite(size) && size > 0 ? size : 32;
        return;
    }
    // A value that is not a boolean counts as off for every key but the guides.
    bool on = value.is_boolean() ? value.get<bool>() : key == "zuv.editor.showGuides";
    if (key == "zuv.editor.showRulers")
        interaction_->setRulersShown(on);
    else if (key == "zuv.editor.showGuides")
        interaction_->setGuidesShown(on);
    else if (key == "zuv.editor.snapToGrid")
        interaction_->snapOptions().snapToGrid = on;
}

void EditorScreen::setPageSwitcherVisible(bool visible) {
    switcherVisible_ = visible;
    switcher_->setVisible(visible);
}

void EditorScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A page first shown before the screen had a size is fitted once it has one.
    const ds::OpenDocument* doc = store_.active();
    if (shownDoc_ && doc) {
        // Still at the fit the screen chose: the fit follows the new size.
        if (cameraUntouched(doc->editorCamera) && view_->width() > 0) fitPage(*shownDoc_);
    }
    placeSwitcher();
}

void EditorScreen::placeSwitcher() {
    switcher_->adjustSize();
    QSize s = switcher_->sizeHint();
    // Over the canvas's corners, not the tool bars'.
    const QRect c = view_->geometry();
    // QRect's bottom is y + height - 1, hence the + 1. For a canvas at y 40 and 600 high it is
    // 639, so a switcher 30 high goes to 639 + 1 - 30 - 12 = 598, which leaves 12 pixels below it.
    switcher_->setGeometry(c.x() + 12, c.bottom() + 1 - s.height() - 12, s.width(), s.height());
    switcher_->raise();
    // The switcher's signal is connected before the zoom control is made, so this can still be
    // null.
    if (zoom_) {
        zoom_->adjustSize();
        QSize z = zoom_->sizeHint();
        zoom_->setGeometry(c.right() + 1 - z.width() - 12, c.bottom() + 1 - z.height() - 12,
                           z.width(), z.height());
        zoom_->raise();
    }
}

void EditorScreen::setWorkspaceShown(bool shown) {
    if (shown == workspaceShown()) return;
    // Ends any gesture in progress before the canvas that receives its input is hidden.
    if (shown) interaction_->cancelGesture();
    view_->setVisible(!shown);
    workspace_->setVisible(shown);
    if (shown) {
        workspace_->refresh();
        workspace_->setFocus(Qt::OtherFocusReason);
    } else {
        // A change set without flags counts as a full refresh, so the page switcher is brought up
        // to date as well.
        refresh({});
        view_->setFocus(Qt::OtherFocusReason);
    }
    zoom_->refresh();
}

bool EditorScreen::workspaceShown() const {
    // Tests the explicit hide, not visibility, which would also be false while the screen itself
    // is not on show.
    return !workspace_->isHidden();
}

void EditorScreen::setEditorSetting(const std::string& key, const nlohmann::json& value) {
    if (settings_)
        settings_->setEditorPreference(key, value);
    else
        applySetting(key, value);
}

void EditorScreen::fitPage(const doc::PageDocument& page) {
    doc::Camera c = fitCamera(page.width(), page.height(), view_->width(), view_->height());
    // Remembered before the store is written, so anything that write sets off already recognises
    // this camera as the fit.
    fitted_ = c;
    store_.setEditorCamera(ds::CameraPatch{c.panX, c.panY, c.zoom});
}

bool EditorScreen::cameraUntouched(const doc::Camera& cam) const {
    // Exact comparison: the smallest change of zoom or pan counts as the user's own view.
    auto same = [](const doc::Camera& a, const doc::Camera& b) {
        return a.zoom == b.zoom && a.panX == b.panX && a.panY == b.panY;
    };
    return same(cam, doc::Camera{}) || (fitted_ && same(cam, *fitted_));
}

void EditorScreen::refresh(const StoreChangeSet& changes) {
    const ds::OpenDocument* doc = store_.active();
    const ds::StorePage* page = nullptr;
    if (doc && !doc->pages.empty()) {
        // The focused id may match no page of this document; the first page is then shown.
        page = doc->page(doc->editingNodeId);
        if (!page) page = &doc->pages.front();
    }
    std::string docId = doc ? doc->id : std::string();
    std::string pageId = page ? page->id : std::string();
    // Compared by id, so an edit that replaces the page's document does not make it a new page,
    // and its camera is kept.
    bool newPage = docId != shownDocument_ || pageId != shownPage_;
    shownDocument_ = docId;
    shownPage_ = pageId;
    if (!page) {
        shownDoc_.reset();
        interaction_->showDocument({}, nullptr);
        // The counter gives each clearing of the canvas a version text this screen has not used
        // before.
        canvas_.setDocument(nullptr, std::to_string(++version_));
    } else if (newPage || page->doc() != shownDoc_) {
        shownDoc_ = page->doc();
        // The interaction shows it (a document its own gesture pushed is not shown twice).
        interaction_->showDocument(pageId, shownDoc_);
        // A page seen for the first time, with the store's default camera, is fitted.
        const doc::Camera& cam = doc->editorCamera;
        // With no width yet the fit waits for resizeEvent, where the default camera still counts
        // as untouched. A new page that is not fitted here forgets the previous fit, so a resize
        // cannot mistake that camera for its own.
        if (newPage && cam.zoom == 1 && cam.panX == 0 && cam.panY == 0 && view_->width() > 0)
            fitPage(*shownDoc_);
        else if (newPage)
            fitted_.reset();
    }
    if (doc) {
        // Taken after the step above, which may just have stored a fitted camera.
        const doc::Camera& cam = doc->editorCamera;
        canvas_.setViewport({cam.panX, cam.panY, cam.zoom});
        zoom_->refresh();
        if (workspaceShown()) workspace_->refresh();
        // The canvas around and under the page's nodes.
        QColor surface(QString::fromStdString(doc->canvasBackgroundColor));
        // Text that is not a colour leaves the palette as it is, and an unchanged colour costs no
        // repaint.
        if (surface.isValid() && view_->palette().color(QPalette::Window) != surface) {
            QPalette p = view_->palette();
            p.setColor(QPalette::Window, surface);
            view_->setPalette(p);
            view_->update();
        }
    }
    // Other changes, such as a camera move, skip the switcher's refresh, but it is still put back
    // in its place below.
    if (newPage || changes.has(ds::kPagesChanged) || changes.has(ds::kFocusChanged) ||
        changes.has(ds::kDocumentsChanged) || changes.flags == 0)
        switcher_->refresh();
    placeSwitcher();
}

} // namespace zuv::shell::root
