/*
 * Shows the pages of the active document on one stage and turns mouse, wheel and keys into store
 * changes. refresh() copies page ids and boxes out of the store, and painting, hit tests and drags
 * then use them by page index, so it has to run again after pages or layouts change. The camera
 * itself stays in the store: wheel and pan steps gather in pending_ until the frame timer or a
 * release flushes them through setCamera(). A press picks one drag mode, moves update it, and the
 * release commits it unless cancelDrag() has dropped it.
 */
#include "canvas_workspace.h"

#include "selection_overlay.h"

#include "engine/hit/hit_test.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace zuv::canvas {

namespace vp = viewport;
namespace ws = workspace;

namespace {

constexpr int kFrameMs = 16; // camera steps are gathered into one change per frame

bool finite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Browser-style wheel deltas (positive: the content moves up / left), a notch being 100.
QPointF wheelDeltas(const QWheelEvent* e) {
    // Pixel deltas win when the device sends them. Qt's signs are the reverse of the browser's,
    // hence the minus: one notch away from the user is an angle delta of 120 and gives -100.
    if (!e->pixelDelta().isNull()) return QPointF(-e->pixelDelta().x(), -e->pixelDelta().y());
    return QPointF(-e->angleDelta().x() * 100.0 / 120, -e->angleDelta().y() * 100.0 / 120);
}

// Takes the corners in any order, so a marquee can be drawn in every direction: (30, 40) and (10,
// 60) give x 10, y 40, width 20, height 20.
doc::Rect rectOf(doc::Point a, doc::Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

} // namespace

WorkspaceCanvas::WorkspaceCanvas(doc::store::ProjectStore& store, const ImageSource* images,
                                 QWidget* parent)
    : QWidget(parent), store_(store), images_(images) {
    setObjectName("workspaceCanvas");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    frame_.setSingleShot(true);
    connect(&frame_, &QTimer::timeout, this, [this] { flushCamera(); });
    refresh();
}

// boxes_ and ids_ are rebuilt together so that one index names the same page in both. Without an
// open document both stay empty.
void WorkspaceCanvas::refresh() {
    boxes_.clear();
    ids_.clear();
    const doc::store::OpenDocument* d = store_.active();
    if (d) {
        std::vector<ws::PagePlacementInput> in;
        for (const doc::store::StorePage& p : d->pages) {
            ws::PagePlacementInput one;
            // A page with no stored layout goes in without a position, which leaves its place to
            // placePages.
            if (auto it = d->editorArtboardLayouts.find(p.id); it != d->editorArtboardLayouts.end())
                one.layout = doc::Point{it->second.x, it->second.y};
            if (const doc::DocumentPtr& doc = p.doc())
                one.size = doc::Rect{0, 0, doc->width(), doc->height()};
            in.push_back(one);
            ids_.push_back(p.id);
        }
        boxes_ = ws::placePages(in);
    }
    update();
}

vp::View WorkspaceCanvas::view() const {
    const doc::store::OpenDocument* d = store_.active();
    if (!d) return {};
    return {d->editorCamera.zoom, d->editorCamera.panX, d->editorCamera.panY};
}

std::optional<size_t> WorkspaceCanvas::focusedIndex() const {
    const doc::store::OpenDocument* d = store_.active();
    if (!d) return std::nullopt;
    for (size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == d->editingNodeId) return i;
    return std::nullopt;
}

void WorkspaceCanvas::setCamera(const vp::View& v) {
    // setView settles the wanted view against the current one; if the outcome equals the current
    // view, the store is not written.
    vp::View next = vp::setView(view(), v);
    if (next == view()) return;
    store_.setEditorCamera(doc::store::CameraPatch{next.panX, next.panY, next.zoom});
    update();
}

void WorkspaceCanvas::flushCamera() {
    // The release of a pan calls this directly, so a timer still running is stopped first.
    frame_.stop();
    if (pending_.pending()) setCamera(pending_.take(view()));
}

void WorkspaceCanvas::zoomToFit() {
    const doc::store::OpenDocument* d = store_.active();
    bool presenting = d && d->editingPresentationId.has_value();
    setCamera(ws::fitPages(view(), boxes_, focusedIndex(), presenting, width(), height()));
}

void WorkspaceCanvas::zoomToHundred() {
    // Guards the index below: with no focused page the first box is used, which needs at least
    // one.
    if (boxes_.empty()) return;
    setCamera(ws::hundredOnPage(view(), boxes_[focusedIndex().value_or(0)], width(), height()));
}

void WorkspaceCanvas::zoomStep(double n) {
    setCamera(vp::zoomStep(view(), n, width(), height()));
}

// --- Drawing -----------------------------------------------------------------------------

void WorkspaceCanvas::paintEvent(QPaintEvent*) {
    const doc::store::OpenDocument* d = store_.active();
    WorkspaceFrameInput in;
    if (d) {
        // Both bounds are checked because boxes_ dates from the last refresh() while the pages are
        // read from the store now.
        for (size_t i = 0; i < d->pages.size() && i < boxes_.size(); ++i) {
            doc::Point at{boxes_[i].x, boxes_[i].y};
            // A dragged page is only drawn at its new place; the store learns of it on release.
            if (drag_ == Drag::Page && dragTo_ && i == dragPage_) at = *dragTo_;
            in.pages.push_back({d->pages[i].doc(), QPointF(at.x, at.y)});
            in.titles.push_back(d->pages[i].label);
        }
    }
    vp::View v = view();
    in.viewport = {v.panX, v.panY, v.zoom};
    in.stageWidth = width();
    in.stageHeight = height();
    in.dpr = devicePixelRatioF();
    in.surfaceColour = palette().color(QPalette::Window);
    in.images = images_;
    in.dotGrid = true;
    in.selectedTitle = focusedIndex();
    view_.draw(in);
    QPainter p(this);
    p.drawImage(QRectF(0, 0, width(), height()), view_.frame());
    if (marquee_) {
        // The marquee is kept in workspace units and mapped with the current view, so it stays
        // over the same spot if the wheel moves the camera during the drag.
        vp::StagePoint a = vp::toScreenPoint(v, {marquee_->x, marquee_->y});
        vp::StagePoint b =
            vp::toScreenPoint(v, {marquee_->x + marquee_->width, marquee_->y + marquee_->height});
        QColor fill = kSelectionColour;
        fill.setAlphaF(0.12f);
        QRectF r(QPointF(a.x, a.y), QPointF(b.x, b.y));
        p.fillRect(r, fill);
        p.setPen(QPen(kSelectionColour, 1));
        // The half-pixel inset centres the one-pixel pen on whole pixels inside the filled area.
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void WorkspaceCanvas::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    update();
}

// --- Input -----------------------------------------------------------------------------

void WorkspaceCanvas::wheelEvent(QWheelEvent* e) {
    QPointF d = wheelDeltas(e), at = e->position();
    if (!finite(d) || !finite(at)) return;
    if (e->modifiers() & Qt::ControlModifier) {
        // The factor is exponential, so steps multiply and opposite ones cancel out: a notch of
        // -100 gives about 1.105, one of +100 about 0.905.
        pending_.zoom(std::pow(0.999, d.y()), {at.x(), at.y()});
    } else {
        double dx = d.x(), dy = d.y();
        if ((e->modifiers() & Qt::ShiftModifier) && dx == 0) std::swap(dx, dy);
        // A positive delta moves the content up or left, so the pan takes the opposite sign.
        pending_.pan(-dx, -dy);
    }
    // A running timer is not restarted; steady wheeling would otherwise keep putting the frame
    // off.
    if (!frame_.isActive()) frame_.start(kFrameMs);
    e->accept();
}

std::optional<size_t> WorkspaceCanvas::pageAt(doc::Point p) const {
    // Runs from the last page to the first, so where boxes overlap the later page wins. Edges
    // count as inside.
    for (size_t i = boxes_.size(); i-- > 0;) {
        const doc::Rect& b = boxes_[i];
        if (p.x >= b.x && p.y >= b.y && p.x <= b.x + b.width && p.y <= b.y + b.height) return i;
    }
    return std::nullopt;
}

// A fixed page drags by any spot where no node is hit; a canvas root only by its title.
bool WorkspaceCanvas::emptySpotOfFixedPage(size_t page, doc::Point p) const {
    const doc::store::OpenDocument* d = store_.active();
    if (!d || page >= d->pages.size()) return false;
    const doc::DocumentPtr& doc = d->pages[page].doc();
    if (!doc || doc->isCanvasRoot()) return false;
    engine::HitOptions o;
    o.zoom = view().zoom;
    // The hit test works in the page's own units, so the box origin is taken off: with a page at x
    // 1200, a press at 1250 tests x 50.
    return !engine::nodeAtPoint(*doc, {p.x - boxes_[page].x, p.y - boxes_[page].y}, o);
}

void WorkspaceCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    // A second button pressed during a drag is ignored, so press_, last_ and the mode stay those
    // of the first.
    if (drag_ != Drag::None || !finite(e->position())) return;
    press_ = last_ = e->position();
    // Kept so that cancelDrag() can put the camera back.
    pressView_ = view();
    moved_ = false;
    const vp::View v = view();
    doc::Point at = vp::toDocPoint(v, {press_.x(), press_.y()});
    ws::EmptyPress kind = ws::classifyEmptyPress(int(e->button()), space_, "select");
    if (kind == ws::EmptyPress::Pan) {
        drag_ = Drag::Pan;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    std::optional<size_t> title = ws::titleAt(v, boxes_, {press_.x(), press_.y()});
    std::optional<size_t> page = pageAt(at);
    if (!title && page && emptySpotOfFixedPage(*page, at)) title = page;
    if (title) {
        drag_ = Drag::Page;
        dragPage_ = *title;
        dragStart_ = {boxes_[*title].x, boxes_[*title].y};
        // Still empty on release means the page was not moved, and the press then counts as a
        // focus click.
        dragTo_.reset();
        return;
    }
    if (page) return; // the page's own content: the page canvas edits it
    drag_ = Drag::Marquee;
    pressPage_ = focusedIndex();
}

void WorkspaceCanvas::mouseMoveEvent(QMouseEvent* e) {
    if (drag_ == Drag::None || !finite(e->position())) return;
    QPointF s = e->position();
    const vp::View v = view();
    switch (drag_) {
    case Drag::Pan:
        // Returning here leaves last_ at the press point, so the first step past the threshold
        // pans by the whole distance and the content doesn't lag behind the pointer.
        if (!moved_ && std::hypot(s.x() - press_.x(), s.y() - press_.y()) < ws::kPanStart) return;
        moved_ = true;
        pending_.pan(s.x() - last_.x(), s.y() - last_.y());
        if (!frame_.isActive()) frame_.start(kFrameMs);
        break;
    case Drag::Page:
        dragTo_ = ws::draggedPagePosition(dragStart_, {press_.x(), press_.y()}, {s.x(), s.y()},
                                          v.zoom);
        if (dragTo_) moved_ = true;
        update();
        break;
    case Drag::Marquee:
        if (!moved_ && std::hypot(s.x() - press_.x(), s.y() - press_.y()) <= ws::kDragStart) return;
        moved_ = true;
        marquee_ = rectOf(vp::toDocPoint(v, {press_.x(), press_.y()}), vp::toDocPoint(v, {s.x(), s.y()}));
        update();
        break;
    default:
        break;
    }
    last_ = s;
}

void WorkspaceCanvas::mouseReleaseEvent(QMouseEvent* e) {
    Drag drag = drag_;
    if (drag == Drag::None) return;
    // The release may come at a point no move event reported. It is replayed as a move, with the
    // released button added back, so the commit uses the final position. This must precede
    // clearing drag_, since mouseMoveEvent() returns at once when there is no drag.
    if (finite(e->position()) && e->position() != last_) {
        QMouseEvent move(QEvent::MouseMove, e->position(), e->globalPosition(), Qt::NoButton,
                         e->buttons() | e->button(), e->modifiers());
        mouseMoveEvent(&move);
    }
    drag_ = Drag::None;
    if (drag == Drag::Pan) {
        flushCamera();
        setCursor(space_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return;
    }
    if (drag == Drag::Page) {
        // Copied, because refresh() below rebuilds ids_.
        const std::string id = ids_[dragPage_];
        if (dragTo_) {
            doc::store::ArtboardMove m;
            m.x = dragTo_->x;
            m.y = dragTo_->y;
            store_.moveEditorArtboard(id, m);
        } else {
            store_.focusEditorPage(id, {.rememberCamera = true, .exclusive = false, .preserveCamera = true});
            emit pageFocused(QString::fromStdString(id));
        }
        dragTo_.reset();
        refresh();
        return;
    }
    finishMarquee(moved_, e->modifiers() & Qt::ShiftModifier);
}

// Takes a snapshot of each page's tree and selection, lets the workspace rules work out the new
// selections from the marquee or the plain click, writes back those that changed, and moves the
// focus last.
void WorkspaceCanvas::finishMarquee(bool moved, bool shift) {
    const doc::store::OpenDocument* d = store_.active();
    std::optional<doc::Rect> rect = marquee_;
    marquee_.reset();
    update();
    if (!d) return;
    std::vector<std::unique_ptr<vp::PageTree>> trees;
    std::vector<ws::PageSelection> pages;
    for (size_t i = 0; i < d->pages.size() && i < boxes_.size(); ++i) {
        const doc::store::StorePage& p = d->pages[i];
        static const doc::PageDocument kEmpty;
        // PageSelection holds a plain pointer to its tree; separate heap objects keep those
        // pointers valid while the vector grows.
        trees.push_back(std::make_unique<vp::PageTree>(p.doc() ? *p.doc() : kEmpty));
        ws::PageSelection s{trees.back().get(), boxes_[i], {}};
        s.selection.ids = p.editor->selection().ids;
        s.selection.group = p.editor->selection().groupId;
        pages.push_back(std::move(s));
    }
    ws::MarqueeResult r = moved && rect
                              ? ws::marqueeAcrossPages(pages, focusedIndex(), *rect, pressPage_, shift)
                              : ws::clickEmpty(pages, focusedIndex());
    std::vector<std::string> ids = ids_;
    for (size_t i = 0; i < r.selections.size() && i < ids.size(); ++i) {
        const vp::SelectionState& s = r.selections[i];
        // Pages whose selection stays the same are skipped, so they get no store edit.
        if (s.ids == pages[i].selection.ids && s.group == pages[i].selection.group) continue;
        store_.editPage(ids[i], [&](doc::history::PageEditor& e) -> Result<bool> {
            e.setSelection(s.ids, s.group);
            return false;
        });
    }
    if (r.focused && *r.focused < ids.size() && r.focused != focusedIndex()) {
        store_.focusEditorPage(ids[*r.focused],
                               {.rememberCamera = true, .exclusive = false, .preserveCamera = true});
        emit pageFocused(QString::fromStdString(ids[*r.focused]));
    }
    update();
}

void WorkspaceCanvas::cancelDrag() {
    Drag drag = drag_;
    drag_ = Drag::None;
    if (drag == Drag::Pan) {
        // take() is called just to empty the accumulator. Steps of earlier frames are already in
        // the store, so the view from the press is set again as well.
        pending_.take(view()); // dropped
        frame_.stop();
        setCamera(pressView_);
    }
    dragTo_.reset();
    marquee_.reset();
    unsetCursor();
    update();
}

void WorkspaceCanvas::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        if (!e->isAutoRepeat()) space_ = true;
        if (drag_ == Drag::None) setCursor(Qt::OpenHandCursor);
        return;
    }
    if (e->key() == Qt::Key_Escape && drag_ != Drag::None) {
        cancelDrag();
        return;
    }
    // The zoom keys of the page canvas, on the shared camera.
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier;
    const int k = e->key();
    if (ctrl && (k == Qt::Key_Plus || k == Qt::Key_Equal)) return zoomStep(1);
    if (ctrl && (k == Qt::Key_Minus || k == Qt::Key_Underscore)) return zoomStep(-1);
    // Shift with a digit may arrive as the digit or as its shifted symbol, depending on platform
    // and layout, so both are accepted.
    if ((shift && !ctrl && (k == Qt::Key_1 || k == Qt::Key_Exclam)) || (ctrl && k == Qt::Key_0))
        return zoomToFit();
    if ((shift && !ctrl && (k == Qt::Key_0 || k == Qt::Key_ParenRight)) || (ctrl && k == Qt::Key_1))
        return zoomToHundred();
    QWidget::keyPressEvent(e);
}

void WorkspaceCanvas::keyReleaseEvent(QKeyEvent* e) {
    // A held key can send repeated releases, which must not end the pan mode.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        space_ = false;
        if (drag_ == Drag::None) unsetCursor();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void WorkspaceCanvas::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    // Once focus is gone the release of Space goes elsewhere, so the flag is cleared here or it
    // would stick.
    space_ = false;
    if (drag_ != Drag::None) cancelDrag();
}

} // namespace zuv::canvas
