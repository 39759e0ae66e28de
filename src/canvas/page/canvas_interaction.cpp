/*
 * Routes the view's input events to camera, selection and nudge actions, and keeps the shown
 * document, the store's editor and the drawn marks in step. Input arrives through eventFilter;
 * camera changes run through setView, which writes the store's camera, then the canvas viewport,
 * then restarts the settle timer. Documents reach the canvas through pushDocument, which replaces
 * doc_ under a new version and rebuilds the overlay, while the page tree and hit lookup are
 * rebuilt lazily when doc_ is a different pointer. A nudge opens a history gesture on the first
 * arrow press, previews each step and must be closed by endNudge.
 */
#include "canvas_interaction.h"

#include "canvas_text_editor.h"
#include "canvas_tool_host.h"

#include "canvas/tools/path_edit_tool.h"
#include "canvas/viewport/guides.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace vp = viewport;

namespace {

// Screens out NaN and infinite positions before they enter the camera or hit-test arithmetic.
bool finitePoint(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Browser-style wheel deltas (positive: the content moves up / left): a notch is 100.
QPointF wheelDeltas(const QWheelEvent* e) {
    // Pixel deltas win when the device reports them; otherwise angle deltas are scaled. One notch
    // of 120 on the y axis gives -120 * 100 / 120 = -100, so the content moves down.
    if (!e->pixelDelta().isNull()) return QPointF(-e->pixelDelta().x(), -e->pixelDelta().y());
    return QPointF(-e->angleDelta().x() * 100.0 / 120, -e->angleDelta().y() * 100.0 / 120);
}

} // namespace

// The order of the steps matters: the chrome painter calls into tools_, so it is installed after
// the tool host exists, and the destructor removes it before the host goes.
CanvasInteraction::CanvasInteraction(doc::store::ProjectStore& store, PageCanvas& canvas,
                                     PageCanvasView& view, QObject* parent)
    : QObject(parent), store_(store), canvas_(canvas), canvasAlive_(&canvas), view_(view) {
    view_.setFocusPolicy(Qt::StrongFocus);
    view_.setMouseTracking(true);
    view_.installEventFilter(this);
    // After this filter, so that its own filter (a press outside ends the edit) runs first.
    textEditor_ = new CanvasTextEditor(store_, canvas_, view_, *this);
    settleTimer_.setSingleShot(true);
    // Each camera change restarts this single-shot timer, so it fires once, after the last change
    // of a burst.
    connect(&settleTimer_, &QTimer::timeout, this, [this] { settle(cameraSequence_); });
    pointerTimer_.setSingleShot(true);
    connect(&pointerTimer_, &QTimer::timeout, this, [this] { flushPointer(); });
    tools_ = std::make_unique<CanvasToolHost>(*this);
    tools_->onToolChanged([this](const std::string& id) {
        emit activeToolChanged(QString::fromStdString(id));
    });
    canvas_.stage().setChromePainter([this](QImage& stage, const RenderOptions& frame) {
        // The selection marks are painted first, so a tool's own marks lie on top of them.
        paintSelectionOverlay(stage, frame, overlay_);
        tools_->paintOverlay(stage, frame);
    });
}

// The pointer is held as a plain QObject, but the constructor stores a CanvasTextEditor in it, so
// the static cast holds. The result is null once the view has deleted the editor.
CanvasTextEditor* CanvasInteraction::textEditor() const {
    return static_cast<CanvasTextEditor*>(textEditor_.data());
}

CanvasInteraction::~CanvasInteraction() {
    // An edit still open ends by its rules while the canvas stands.
    if (CanvasTextEditor* t = textEditor()) {
        // finish() has to come before the delete, because ending the edit still uses the store and
        // this object.
        t->finish();
        delete t;
    }
    // The painter captures this object, so it must not outlive it; if the canvas has already gone,
    // there is nothing to detach from.
    if (canvasAlive_) canvas_.stage().setChromePainter({});
    tools_.reset(); // a tool's last draft ends while the canvas still stands
}

// --- Drawing tools -----------------------------------------------------------------------

bool CanvasInteraction::setActiveTool(const std::string& id) {
    return tools_->activate(id);
}

const std::string& CanvasInteraction::activeTool() const {
    return tools_->activeId();
}

tools::CanvasTool* CanvasInteraction::tool() const {
    return tools_->active();
}

tools::ToolSettings& CanvasInteraction::toolSettings() {
    return tools_->settings();
}

// --- Document ----------------------------------------------------------------------

void CanvasInteraction::showDocument(const std::string& pageId, doc::DocumentPtr doc) {
    if (pageId != pageId_) {
        // Everything still running is ended while pageId_ names the old page, since endNudge
        // commits to the page in pageId_. Only then do the id and the empty selection take over.
        tools_->interrupted();
        if (gestureActive()) cancelGesture();
        if (crop_) cancelCrop();
        endGradientEdit();
        if (nudging_) endNudge();
        pageId_ = pageId;
        sel_ = {};
    }
    // A document this object pushed itself comes back as the same pointer and stops here. A null
    // document stops here too, though a page change above has already taken effect.
    if (!doc || doc == doc_) return;
    tools_->documentReplaced();
    // A document from outside while a gesture runs (undo, reload): the gesture ends as
    // Escape would, and what the editor then holds is shown.
    if (gestureActive() || nudging_ || crop_) {
        // A nudge is committed rather than cancelled. Either ending can change what the store
        // holds, so the argument may be stale and the page's document is read again below.
        if (nudging_) endNudge();
        if (gestureActive()) cancelGesture();
        if (crop_) cancelCrop();
        const doc::store::OpenDocument* open = store_.active();
        const doc::store::StorePage* page = open ? open->page(pageId) : nullptr;
        if (page) doc = page->doc();
        // The canvas may already show the store's document after the cancel; then only the
        // selection needs syncing.
        if (!doc || doc == doc_) {
            syncEditorSelection();
            return;
        }
    }
    pushDocument(std::move(doc), false);
    syncEditorSelection();
}

void CanvasInteraction::showEditedDocument(const std::string& pageId, doc::DocumentPtr doc) {
    // Preview drawing is valid only on the same page with no gesture or nudge running; every other
    // case takes the full path, which ends those first.
    if (pageId != pageId_ || !doc || gestureActive() || nudging_) return showDocument(pageId, doc);
    if (doc == doc_) return;
    pushDocument(std::move(doc), true);
}

void CanvasInteraction::pushDocument(doc::DocumentPtr doc, bool preview) {
    doc_ = std::move(doc);
    // The counter grows with each push, giving "i1", "i2" and so on, so a preview and the document
    // that follows it never share a version.
    std::string version = "i" + std::to_string(++version_);
    if (preview)
        canvas_.setPreviewDocument(doc_, version);
    else
        canvas_.setDocument(doc_, version);
    // The overlay is rebuilt after doc_ is replaced, so that its marks are computed from the new
    // document.
    rebuildOverlay();
}

void CanvasInteraction::syncEditorSelection() {
    const doc::history::PageEditor* e = store_.editor(pageId_);
    if (!e || !doc_) return;
    // Starts from the present selection so that the fields the editor does not supply, such as
    // hover and isolation, carry over. Pruning then checks the result against the new tree.
    vp::SelectionState s = sel_;
    s.ids = e->selection().ids;
    s.group = e->selection().groupId;
    s = vp::pruneSelection(s, tree());
    if (!(s == sel_)) {
        // Assigned directly instead of through setSelection, which would write the same ids back
        // to the editor they came from.
        sel_ = s;
        emit selectionChanged();
    }
    rebuildOverlay();
}

// Caches one tree per document, compared by pointer. treeDoc_ keeps its document alive, so a new
// document cannot reuse the address and pass for the old one. The shared pointer lets a holder
// keep a tree after the cache has moved on; with no document, the tree is of an empty page.
std::shared_ptr<const vp::PageTree> CanvasInteraction::sharedTree() const {
    static const doc::PageDocument kEmpty;
    if (!tree_ || treeDoc_ != doc_) {
        treeDoc_ = doc_;
        tree_ = std::make_shared<vp::PageTree>(doc_ ? *doc_ : kEmpty);
    }
    return tree_;
}

// The reference lasts only until a call after a document change replaces the cached tree. Code
// that needs the tree across documents must hold sharedTree() instead.
const vp::PageTree& CanvasInteraction::tree() const {
    return *sharedTree();
}

// Follows the same pointer-keyed caching as sharedTree, with a separate key, so each index is
// built only when it is asked for.
const engine::PageLookup& CanvasInteraction::lookup() const {
    static const doc::PageDocument kEmpty;
    if (!lookup_ || lookupDoc_ != doc_) {
        lookupDoc_ = doc_;
        lookup_ = std::make_unique<engine::PageLookup>(doc_ ? *doc_ : kEmpty);
    }
    return *lookup_;
}

const doc::Node* CanvasInteraction::current(std::string_view id) const {
    if (!doc_) return nullptr;
    if (gestureActive() && g_.startTree) {
        // The start position is only a guess for the present document, so the index is
        // bounds-checked and the id compared. If a preview reordered or removed nodes, the search
        // falls through to the tree.
        int at = g_.startTree->position(id);
        if (at >= 0 && size_t(at) < doc_->nodes.size() && doc_->nodes[size_t(at)]->id() == id)
            return doc_->nodes[size_t(at)].get();
    }
    return tree().find(id);
}

// The point is in document coordinates; zoom is passed along for the hit test. A missing document
// or a non-finite point gives null.
doc::NodePtr CanvasInteraction::hitTest(doc::Point p) const {
    if (!doc_ || !std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
    engine::HitOptions o;
    o.spatialIndex = &canvas_.stage().spatialIndex();
    o.zoom = view().zoom;
    o.lookup = &lookup();
    return engine::nodeAtPoint(*doc_, p, o);
}

std::vector<doc::NodePtr> CanvasInteraction::hitsAt(doc::Point p) const {
    if (!doc_ || !std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    engine::HitOptions o;
    o.spatialIndex = &canvas_.stage().spatialIndex();
    o.zoom = view().zoom;
    o.lookup = &lookup();
    return engine::nodesAtPoint(*doc_, p, o);
}

doc::NodePtr CanvasInteraction::nodeAt(QPointF stage) const {
    if (!finitePoint(stage)) return nullptr;
    return hitTest(toDocPoint(stage));
}

// --- Camera --------------------------------------------------------------------------

vp::View CanvasInteraction::view() const {
    const doc::store::OpenDocument* d = store_.active();
    if (!d) return {};
    return {d->editorCamera.zoom, d->editorCamera.panX, d->editorCamera.panY};
}

QSizeF CanvasInteraction::stageSize() const {
    return QSizeF(view_.width(), view_.height());
}

void CanvasInteraction::setView(const vp::View& next) {
    vp::View cur = view();
    // The requested view goes through the camera rules before it is compared, so a request that
    // they turn back into the current view writes nothing, restarts no timer and emits no signal.
    vp::View v = vp::setView(cur, next);
    if (v == cur || !store_.active()) return;
    store_.setEditorCamera(doc::store::CameraPatch{v.panX, v.panY, v.zoom});
    canvas_.setViewport({v.panX, v.panY, v.zoom});
    cameraChanged();
}

void CanvasInteraction::cameraChanged() {
    // The stage is told once, at the first change of a burst; later changes only extend the wait.
    if (!moving_) {
        moving_ = true;
        canvas_.stage().setCameraMoving(true);
    }
    ++cameraSequence_;
    settleTimer_.start(vp::kSettleMs);
    canvas_.requestRender();
    emit viewChanged();
}

void CanvasInteraction::settle(uint64_t sequence) {
    if (sequence != cameraSequence_ || !moving_) return; // a newer change is pending
    moving_ = false;
    canvas_.stage().setCameraMoving(false);
    canvas_.requestRender();
    emit viewSettled();
}

void CanvasInteraction::zoomAt(double factor, QPointF p) {
    setView(vp::zoomAt(view(), factor, {p.x(), p.y()}));
}

void CanvasInteraction::zoomStep(double n) {
    QSizeF s = stageSize();
    setView(vp::zoomStep(view(), n, s.width(), s.height()));
}

void CanvasInteraction::zoomToFit() {
    if (!doc_) return;
    QSizeF s = stageSize();
    vp::Insets in;
    // Visible rulers cover the left and top edges, so the fit leaves that strip free.
    if (rulers_) in.left = in.top = vp::kRulerThickness;
    setView(vp::zoomToFit(view(), doc_->width(), doc_->height(), s.width(), s.height(), in));
}

void CanvasInteraction::zoomToSelection() {
    std::vector<doc::Rect> boxes;
    for (const std::string& id : sel_.ids)
        if (const doc::Node* n = current(id)) boxes.push_back(doc::transformedBounds(*n));
    if (boxes.empty()) return;
    QSizeF s = stageSize();
    setView(vp::zoomToSelection(view(), boxes, s.width(), s.height()));
}

void CanvasInteraction::zoomToHundred() {
    if (!doc_) return;
    QSizeF s = stageSize();
    setView(vp::zoomToHundred(view(), doc_->width(), doc_->height(), s.width(), s.height()));
}

void CanvasInteraction::panBy(double dx, double dy) {
    setView(vp::panBy(view(), dx, dy));
}

doc::Point CanvasInteraction::toDocPoint(QPointF s) const {
    return vp::toDocPoint(view(), {s.x(), s.y()});
}

QPointF CanvasInteraction::toScreenPoint(doc::Point d) const {
    vp::StagePoint s = vp::toScreenPoint(view(), d);
    return {s.x, s.y};
}

// --- Selection ---------------------------------------------------------------------

void CanvasInteraction::setSelection(const vp::SelectionState& s) {
    // Only ids and group count as a change. A new hover or isolation is still stored and redrawn,
    // but it neither reaches the editor nor emits selectionChanged.
    bool same = s.ids == sel_.ids && s.group == sel_.group;
    sel_ = s;
    if (!same && !pageId_.empty()) {
        std::vector<std::string> ids = s.ids;
        std::optional<std::string> group = s.group;
        store_.editPage(pageId_, [&](doc::history::PageEditor& e) -> Result<bool> {
            e.setSelection(ids, group);
            return false;
        });
    }
    rebuildOverlay();
    if (!same) emit selectionChanged();
}

// --- Settings ------------------------------------------------------------------------

void CanvasInteraction::setRulersShown(bool on) {
    // The setters do not emit settingToggled; keyPress does so after a user's toggle, so applying
    // a stored setting from outside is not reported back.
    if (on == rulers_) return;
    rulers_ = on;
    rebuildOverlay();
}

void CanvasInteraction::setGridShown(bool on) {
    if (on == gridShown_) return;
    gridShown_ = on;
    rebuildOverlay();
}

void CanvasInteraction::setGuidesShown(bool on) {
    if (on == guidesShown_) return;
    guidesShown_ = on;
    // Snapping follows visibility, so hidden guides do not attract a drag.
    snap_.snapToGuides = on;
    rebuildOverlay();
}

// --- Events ------------------------------------------------------------------------

bool CanvasInteraction::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &view_ || !canvasAlive_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePress(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseRelease(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        mouseDoubleClick(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::Wheel:
        wheel(static_cast<QWheelEvent*>(event));
        return true;
    case QEvent::NativeGesture:
        pinch(static_cast<QNativeGestureEvent*>(event));
        return true;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        // Taken by a drawing tool, or left to become mouse events for the select rules.
        return tools_->tablet(static_cast<QTabletEvent*>(event), space_);
    case QEvent::ShortcutOverride: {
        auto* k = static_cast<QKeyEvent*>(event);
        // Keys the canvas acts on are not taken by the window's shortcuts first.
        if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Space ||
            (crop_ && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) ||
            (k->key() >= Qt::Key_Left && k->key() <= Qt::Key_Down)) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress:
        return keyPress(static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        return keyRelease(static_cast<QKeyEvent*>(event));
    case QEvent::FocusOut:
        // The in-place text editor taking the focus goes on with what the canvas started.
        if (textEditor() && QApplication::focusWidget() == textEditor())
            return false;
        [[fallthrough]];
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
    case QEvent::Hide:
        interrupted();
        return false;
    case QEvent::Leave:
        pointer_.reset();
        // During a gesture the hover mark is left alone, because a drag may leave the view and
        // come back.
        if (sel_.hovered && !gestureActive()) {
            sel_.hovered.reset();
            rebuildOverlay();
        }
        return false;
    default:
        return false;
    }
}

// A nudge is kept as a history entry, while a gesture is rolled back. The Space and Alt flags are
// cleared because their key releases may go to another window and would otherwise leave them
// stuck.
void CanvasInteraction::interrupted() {
    tools_->interrupted();
    if (nudging_) endNudge();
    if (gestureActive()) cancelGesture();
    space_ = false;
    alt_ = false;
    view_.unsetCursor();
}

void CanvasInteraction::wheel(QWheelEvent* e) {
    QPointF d = wheelDeltas(e);
    QPointF at = e->position();
    if (!finitePoint(at) || !finitePoint(d)) return;
    bool zoom = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    // Some platforms turn an Alt-held wheel sideways.
    if (zoom && d.y() == 0) d = QPointF(0, d.x());
    setView(vp::applyWheel(view(), d.x(), d.y(), {at.x(), at.y()}, zoom,
                           e->modifiers() & Qt::ShiftModifier));
    e->accept();
}

void CanvasInteraction::pinch(QNativeGestureEvent* e) {
    if (e->gestureType() != Qt::ZoomNativeGesture) return;
    // The event carries a relative change: 0.1 becomes a factor of 1.1. A value of -1 or less
    // would give a zero or negative factor and is dropped.
    double f = 1 + e->value();
    QPointF at = view_.mapFromGlobal(e->globalPosition());
    if (!std::isfinite(f) || f <= 0) return;
    zoomAt(f, at);
}

// The order of the tests sets the priority: Alt and Space come first, then the active tool, then
// Enter and Escape, arrows and shortcuts. False leaves the key to others.
bool CanvasInteraction::keyPress(QKeyEvent* e) {
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier,
               alt = m & Qt::AltModifier;
    const int k = e->key();
    if (k == Qt::Key_Alt) {
        alt_ = true;
        // Hover depends on the modifiers, so it is refreshed at the last pointer position without
        // waiting for a mouse move. False is returned so that Alt still works elsewhere.
        if (pointer_) updateHover(*pointer_, m);
        return false;
    }
    if (k == Qt::Key_Space) {
        // Auto-repeat does not set the flag, so a Space still held after interrupted() does not
        // switch panning back on.
        if (!e->isAutoRepeat()) space_ = true;
        if (!gestureActive()) view_.setCursor(Qt::OpenHandCursor);
        return true;
    }
    if (tools_->keyPress(e)) return true;
    // With a gesture running, Escape skips the tool's own exit and reaches cancelGesture below.
    if (k == Qt::Key_Escape && !gestureActive() && tools_->escape()) return true;
    // Enter tries path editing first. If the node's path cannot be edited or the tool does not
    // start, the next test offers the same node to the text editor.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !ctrl && !gestureActive() && !crop_ &&
        sel_.ids.size() == 1 && current(sel_.ids.front()) &&
        tools::canEditPath(*current(sel_.ids.front()), tree()) && setActiveTool("path_edit"))
        return true;
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !ctrl && !gestureActive() && !crop_ &&
        sel_.ids.size() == 1 && textEditor() && textEditor()->begin(sel_.ids.front()))
        return true;
    if (crop_ && (k == Qt::Key_Return || k == Qt::Key_Enter) && !gestureActive()) {
        applyCrop();
        return true;
    }
    if (k == Qt::Key_Escape) {
        // Each press undoes one layer, innermost first: gesture, crop, gradient controls, isolated
        // group, selection. Escape is consumed even when nothing is left to undo.
        if (gestureActive())
            cancelGesture();
        else if (crop_)
            cancelCrop();
        else if (gradientEditing_)
            endGradientEdit();
        else if (sel_.isolation)
            setSelection(vp::exitGroup(sel_, tree()));
        else if (!sel_.ids.empty())
            setSelection(vp::select(sel_, tree(), std::nullopt));
        return true;
    }
    if (k >= Qt::Key_Left && k <= Qt::Key_Down && !ctrl && !alt) {
        // An arrow moves the selection by 1 document unit, or 10 with Shift.
        double step = shift ? 10 : 1;
        double dx = k == Qt::Key_Left ? -step : k == Qt::Key_Right ? step : 0;
        double dy = k == Qt::Key_Up ? -step : k == Qt::Key_Down ? step : 0;
        // The arrow is swallowed during a gesture, so a nudge cannot mix its previews with those
        // of the drag.
        if (gestureActive()) return true;
        if (!nudging_) {
            if (vp::transformRoots(sel_, tree()).empty()) return true;
            // The key is borrowed from g_ only for this call and cleared below; g_.kind stays
            // None, so gestureActive() remains false during a nudge. endNudge commits with the
            // same literal, and the two must match.
            g_.historyKey = "canvas-nudge";
            bool begun = false;
            store_.editPage(pageId_, [&](doc::history::PageEditor& ed) -> Result<bool> {
                auto r = ed.beginGesture(g_.historyKey, {"editor.pointer.transform", ""});
                begun = r.ok() && r.value();
                return false;
            });
            g_.historyKey.clear();
            // If the editor refuses the gesture, the key is consumed without moving anything,
            // since there would be no open entry to commit.
            if (!begun) return true;
            nudging_ = true;
        }
        std::vector<std::string> ids;
        for (const doc::Node* n : vp::transformRoots(sel_, tree()))
            ids.push_back(n->id());
        // Each step starts from the document now shown, which includes the earlier previews.
        // Holding Right for five repeats moves the nodes 5 units and still makes one history entry
        // on release.
        doc::PageDocument next = vp::moveNodesBy(tree(), ids, dx, dy);
        auto ptr = std::make_shared<const doc::PageDocument>(std::move(next));
        store_.editPage(pageId_, [&](doc::history::PageEditor& ed) {
            return ed.setDoc(ptr, {.commit = false, .name = {}, .preview = true});
        });
        // The editor and the canvas receive the same pointer, so when this document comes back
        // through showDocument it is recognised and skipped.
        pushDocument(ptr, true);
        return true;
    }
    // Zoom keys; Shift+digit arrives as the shifted character on most layouts.
    if ((shift && !ctrl && (k == Qt::Key_1 || k == Qt::Key_Exclam)) || (ctrl && k == Qt::Key_0)) {
        zoomToFit();
        return true;
    }
    if ((shift && !ctrl && (k == Qt::Key_2 || k == Qt::Key_At)) || (ctrl && k == Qt::Key_2)) {
        zoomToSelection();
        return true;
    }
    // The digits swap meaning with the modifier: Shift+1 and Ctrl+0 fit the page, while Shift+0
    // and Ctrl+1 go to 100 percent.
    if ((shift && !ctrl && (k == Qt::Key_0 || k == Qt::Key_ParenRight)) ||
        (ctrl && k == Qt::Key_1)) {
        zoomToHundred();
        return true;
    }
    if (ctrl && (k == Qt::Key_Plus || k == Qt::Key_Equal)) {
        zoomStep(1);
        return true;
    }
    if (ctrl && (k == Qt::Key_Minus || k == Qt::Key_Underscore)) {
        zoomStep(-1);
        return true;
    }
    if (shift && !ctrl && !alt && k == Qt::Key_R) {
        setRulersShown(!rulers_);
        emit settingToggled("zuv.editor.showRulers", rulers_);
        return true;
    }
    // Colon and double quote are the shifted forms of the same two keys. Shift is tested first and
    // toggles snapping as a whole for either key. With Alt, semicolon clears the guides and
    // apostrophe toggles grid snapping; alone, they toggle the guides and the grid.
    if (ctrl && (k == Qt::Key_Semicolon || k == Qt::Key_Colon || k == Qt::Key_Apostrophe ||
                 k == Qt::Key_QuoteDbl)) {
        bool semicolon = k == Qt::Key_Semicolon || k == Qt::Key_Colon;
        if (shift) {
            snap_.enabled = !snap_.enabled;
        } else if (alt && semicolon) {
            clearGuides();
        } else if (alt) {
            snap_.snapToGrid = !snap_.snapToGrid;
            emit settingToggled("zuv.editor.snapToGrid", snap_.snapToGrid);
        } else if (semicolon) {
            setGuidesShown(!guidesShown_);
            emit settingToggled("zuv.editor.showGuides", guidesShown_);
        } else {
            setGridShown(!gridShown_);
        }
        return true;
    }
    if (alt && !ctrl && !shift) {
        static const std::pair<int, vp::AlignMode> keys[] = {
            {Qt::Key_A, vp::AlignMode::Left},
            {Qt::Key_D, vp::AlignMode::Right},
            {Qt::Key_W, vp::AlignMode::Top},
            {Qt::Key_S, vp::AlignMode::Bottom},
            {Qt::Key_H, vp::AlignMode::HorizontalCentre},
            {Qt::Key_V, vp::AlignMode::VerticalCentre}};
        for (auto& [key, mode] : keys)
            if (k == key) {
                align(mode);
                // The key counts as handled whatever align returns, so a selection that cannot be
                // aligned does not pass the key on.
                return true;
            }
    }
    if (ctrl && !shift && !alt && k == Qt::Key_A) {
        setSelection(vp::selectAll(sel_, tree()));
        return true;
    }
    return false;
}

bool CanvasInteraction::keyRelease(QKeyEvent* e) {
    const int k = e->key();
    // Space and Alt releases bypass the tool, so it cannot swallow them and leave space_ or alt_
    // set.
    if (k != Qt::Key_Space && k != Qt::Key_Alt && tools_->keyRelease(e)) return true;
    if (k == Qt::Key_Alt) {
        alt_ = false;
        // Measures depend on Alt being held; rebuilding with alt_ now false takes them off the
        // overlay.
        if (!overlay_.measures.empty()) rebuildOverlay();
        return false;
    }
    if (k == Qt::Key_Space && !e->isAutoRepeat()) {
        space_ = false;
        if (!gestureActive()) {
            // The open hand gives way to the active tool's cursor if it has one. During a gesture
            // the cursor is left as it is.
            if (auto c = tools_->cursor())
                view_.setCursor(*c);
            else
                view_.unsetCursor();
        }
        return true;
    }
    // Auto-repeat can deliver a release before each repeated press; ending the nudge on those
    // would split one long press into many history entries.
    if (k >= Qt::Key_Left && k <= Qt::Key_Down && !e->isAutoRepeat()) {
        if (nudging_) endNudge();
        return true;
    }
    return false;
}

void CanvasInteraction::endNudge() {
    if (!nudging_) return;
    // Cleared before the commit, so a document change arriving during it does not find a nudge
    // still running.
    nudging_ = false;
    store_.editPage(pageId_,
                    [&](doc::history::PageEditor& e) { return e.commitGesture("canvas-nudge"); });
    if (const doc::store::StorePage* page =
            store_.active() ? store_.active()->page(pageId_) : nullptr)
        if (page->doc() != doc_) pushDocument(page->doc(), false);
}

} // namespace zuv::canvas
