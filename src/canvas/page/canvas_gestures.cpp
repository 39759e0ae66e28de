// The select tool's pointer gestures and commands of CanvasInteraction (see its header).

#include "canvas_interaction.h"
#include "canvas_text_editor.h"
#include "canvas_tool_host.h"

#include "canvas/text/layout_measurer.h"
#include "canvas/viewport/guides.h"
#include "document/edit/duplicate.h"
#include "document/history/history_labels.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zuv::canvas {

namespace vp = viewport;
using vp::GestureKind;

namespace {

constexpr int kFrameMs = 8; // heavy pointer moves are applied at most this often
// Upper bound on the boxes handed to the snapping code; snapTargets keeps the ones whose centres
// are nearest the moving box.
constexpr size_t kMaxSnapNeighbours = 300;

// Both points are in screen coordinates, so the drag thresholds it is compared with feel the same
// at any zoom.
double stageDistance(doc::Point a, QPointF b) {
    return std::hypot(a.x - b.x(), a.y - b.y());
}

// Takes the corners in any order and gives a non-negative size: a press at (50, 80) dragged to
// (20, 100) becomes x 20, y 80, width 30, height 20.
doc::Rect rectOf(doc::Point a, doc::Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

// The screen distance the pointer must travel before a press turns into a drag. applyDrag tests
// for less than this, so the kinds that return 0 start with the first position applied, while a
// Move below its threshold stays a click.
double thresholdOf(GestureKind k) {
    switch (k) {
    case GestureKind::Move:
        return vp::kDragThreshold;
    case GestureKind::Marquee:
        return 3;
    case GestureKind::Guide:
        return vp::kGuideDragStart;
    case GestureKind::Pan:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// --- Press -------------------------------------------------------------------------

void CanvasInteraction::mousePress(QMouseEvent* e) {
    view_.setFocus(Qt::MouseFocusReason);
    // The active tool gets the press first. What follows runs only when it declines, and a gesture
    // or nudge already under way then blocks a second one from starting.
    if (tools_->mousePress(e, space_)) return;
    if (gestureActive() || nudging_) return;
    QPointF s = e->position();
    if (!std::isfinite(s.x()) || !std::isfinite(s.y()) || !doc_) return;
    doc::Point d = toDocPoint(s);
    Qt::KeyboardModifiers mods = e->modifiers();
    // Panning is decided before rulers, guides and nodes, so the middle button or Space with the
    // left button pans wherever the press lands.
    if (e->button() == Qt::MiddleButton || (e->button() == Qt::LeftButton && space_)) {
        startGesture(GestureKind::Pan, s, e->button());
        view_.setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    // The comparison is an exclusive or: the press lies on one ruler but not on the square where
    // the two meet. That square is caught just below and swallows the press.
    if (rulers_ && (s.x() < vp::kRulerThickness) != (s.y() < vp::kRulerThickness)) {
        startGesture(GestureKind::Guide, s, e->button());
        g_.guideNew = true;
        g_.guideVertical = s.x() < vp::kRulerThickness; // the left ruler gives vertical guides
        return;
    }
    if (rulers_ && s.x() < vp::kRulerThickness && s.y() < vp::kRulerThickness) return;
    if (guidesShown_ && pressGuide(s)) return;
    // pressCrop also returns false after it has applied the crop, so the same press goes on to
    // labels, handles and nodes. Those read the document and tree afresh, which matters because
    // applying the crop replaces them.
    if (crop_ && pressCrop(d, mods)) return;
    if (pressRegionLabel(s, mods)) return; // tags lie over everything, handles included
    if (pressHandles(d, mods)) return;
    pressNode(d, mods);
}

// Wipes the record before filling it, so callers must set their own fields (ids, handle, corner)
// after this call. The document, tree, selection and view captured here are the base each drag
// step is computed from and what cancelGesture returns to.
void CanvasInteraction::startGesture(GestureKind kind, QPointF s, Qt::MouseButton button) {
    g_ = {};
    g_.kind = kind;
    g_.button = int(button);
    g_.pressStage = {s.x(), s.y()};
    g_.lastStage = g_.pressStage;
    g_.pressDoc = toDocPoint(s);
    g_.startDoc = doc_;
    g_.baseDoc = doc_;
    g_.startTree = sharedTree();
    g_.startSelection = sel_;
    g_.startView = view();
    // With no valid time stored, the first drag position is applied at once instead of waiting out
    // the frame interval.
    lastApplied_.invalidate();
}

// Goes through the guides from last to first, so where two hit zones overlap the later one in the
// list is taken.
bool CanvasInteraction::pressGuide(QPointF s) {
    const double half = vp::kGuideHitWidth / 2;
    std::vector<vp::Guide> guides = vp::guidesOf(*doc_);
    for (auto it = guides.rbegin(); it != guides.rend(); ++it) {
        // The position fills both coordinates, because only the one across the guide is read: x
        // for a vertical guide, y for a horizontal one.
        QPointF at = toScreenPoint({it->pos, it->pos});
        if (std::abs((it->vertical ? s.x() - at.x() : s.y() - at.y())) > half) continue;
        startGesture(GestureKind::Guide, s, Qt::LeftButton);
        g_.guideId = it->id;
        g_.guideVertical = it->vertical;
        g_.guideStartPos = it->pos;
        return true;
    }
    return false;
}

// Tries the grips of the selection in order of priority: the common box of several nodes, or for a
// single node its line ends, gradient, corner dots and then resize and rotation zones. True means
// the press is used up. Distances are taken in document units and multiplied by the zoom, so 4
// units at zoom 2 count as 8 pixels and hit zones keep their size on screen.
bool CanvasInteraction::pressHandles(doc::Point d, Qt::KeyboardModifiers mods) {
    const vp::PageTree& t = tree();
    std::vector<const doc::Node*> roots = vp::transformRoots(sel_, t);
    if (roots.empty()) return false;
    const double zoom = view().zoom;
    // Several roots share one box and one set of handles; the per-node grips further down are not
    // offered for them.
    if (roots.size() > 1) {
        std::optional<doc::Rect> box = vp::unionBounds(roots);
        if (!box) return false;
        vp::HandleHit hit = vp::hitMultiHandles(*box, d, zoom);
        if (hit.kind == GestureKind::None) return false;
        startGesture(hit.kind, toScreenPoint(d), Qt::LeftButton);
        g_.multi = true;
        g_.handle = hit.handle;
        g_.startBox = *box;
        for (const doc::Node* n : roots)
            g_.ids.push_back(n->id());
        return true;
    }
    const doc::Node& n = *roots[0];
    if (n.kind() == doc::NodeKind::Adjustment) return false;
    vp::Frame f = vp::frameOf(n);
    if (auto ends = vp::lineEndpoints(n)) {
        for (int i = 0; i < 2; ++i) {
            const doc::Point& q = (*ends)[size_t(i)];
            if (std::hypot(q.x - d.x, q.y - d.y) * zoom > vp::kEndpointHit) continue;
            startGesture(GestureKind::Endpoint, toScreenPoint(d), Qt::LeftButton);
            g_.ids = {n.id()};
            g_.corner = i;
            return true;
        }
    }
    if (pressGradient(n, d, mods)) return true;
    if (gradientEditing_ && n.id() == gradientId_) return false; // no handles while editing
    if (n.kind() == doc::NodeKind::Rect &&
        std::min(n.width(), n.height()) * zoom >= vp::kCornerDotMinSide) {
        double r = n.number("cornerRadius", 0);
        for (int c = 0; c < 4; ++c) {
            doc::Point dot = vp::cornerDot(f, c, r);
            if (std::hypot(dot.x - d.x, dot.y - d.y) * zoom > vp::kCornerDotHit) continue;
            startGesture(GestureKind::CornerRadius, toScreenPoint(d), Qt::LeftButton);
            g_.ids = {n.id()};
            g_.startFrame = f;
            g_.corner = c;
            g_.startRadius = r;
            // A rectangle that already has separate radii changes just the grabbed corner, as if
            // Alt were held; see dragCornerRadius.
            g_.cornerAlone = n.has("cornerRadii");
            return true;
        }
    }
    bool rotatable = !n.isFrame() && !n.isSection() && !n.isRegion();
    vp::HandleHit hit = vp::hitSingleHandles(f, d, zoom, rotatable);
    if (hit.kind == GestureKind::None) return false;
    // A true result can also mean that the bitmap is still loading: the press is then used up
    // without a gesture. On false, as for a node that is not an image, Ctrl falls through to an
    // ordinary resize.
    if (hit.kind == GestureKind::Resize && (mods & Qt::ControlModifier) &&
        pressCropHandle(n, hit.handle, d))
        return true;
    if (hit.kind == GestureKind::Rotate && hit.handle != vp::Handle::None) {
        // A corner's rotation zone gives way to a node drawn above the pointer.
        if (doc::NodePtr above = hitTest(d)) {
            const doc::Node* parent = t.parent(n);
            // The node's own parent is exempt, so a container found under the pointer does not
            // take the rotation zone away from its child.
            if (t.position(above->id()) > t.position(n.id()) && above.get() != parent) return false;
        }
    }
    startGesture(hit.kind, toScreenPoint(d), Qt::LeftButton);
    g_.ids = {n.id()};
    g_.handle = hit.handle;
    g_.startFrame = f;
    g_.startRotation = n.rotation();
    return true;
}

// Finds the pressed node, updates the selection by the modifiers and collects what a drag would
// move. The gesture begins as a Move even when the user only clicks; finishGesture tells the two
// apart on release.
void CanvasInteraction::pressNode(doc::Point d, Qt::KeyboardModifiers mods) {
    const vp::PageTree& t = tree();
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier,
               alt = mods & Qt::AltModifier;
    doc::NodePtr hitPtr;
    if (ctrl && alt) {
        // Repeated presses cycle through every node under the point.
        std::vector<doc::NodePtr> all = hitsAt(d);
        if (!all.empty()) {
            size_t next = 0;
            // The node after the current primary is chosen, wrapping at the end: with three hits
            // and the last one primary, (2 + 1) % 3 gives the first. If the primary is not under
            // the point, the first hit is used.
            for (size_t i = 0; i < all.size(); ++i)
                if (sel_.primary() && all[i]->id() == *sel_.primary()) next = (i + 1) % all.size();
            hitPtr = all[next];
        }
    } else {
        hitPtr = hitTest(d);
    }
    // The hit is looked up again by id, because the ancestor, lock and click-unit queries below
    // work on the tree's nodes. A hit the tree does not hold counts as none.
    const doc::Node* hit = hitPtr ? t.find(hitPtr->id()) : nullptr;
    if (!hit) {
        // A selection can be dragged from inside even where it is transparent.
        for (const std::string& id : sel_.ids) {
            const doc::Node* n = t.find(id);
            if (!n || t.hidden(*n) || t.positionLocked(*n)) continue;
            // The point is tested in the node's local frame, so a rotated node is matched by its
            // own box rather than by its outer bounds. The edges count as inside.
            doc::Point l = vp::frameLocal(vp::frameOf(*n), d);
            if (l.x >= 0 && l.y >= 0 && l.x <= n->width() && l.y <= n->height()) {
                hit = n;
                break;
            }
        }
    }
    // Must come before the setSelection calls below: it records the selection as it was before the
    // press, and cancelling the gesture restores that one.
    startGesture(hit ? GestureKind::Move : GestureKind::Marquee, toScreenPoint(d), Qt::LeftButton);
    if (!hit) {
        g_.additive = shift;
        // An empty press clears the selection at once, not on release; with Shift it is kept so
        // that the marquee can add to it.
        if (!shift) setSelection(vp::select(sel_, t, std::nullopt));
        return;
    }
    g_.clickedId = hit->id();
    vp::SelectionState next = sel_;
    if (shift && ctrl) {
        next = vp::toggleExactly(sel_, t, hit->id());
    } else if (shift) {
        next = vp::toggleSelect(sel_, t, hit->id());
    } else if (ctrl) {
        next = vp::selectExactly(sel_, t, {hit->id()});
    } else {
        // A plain press on something already selected, or inside a selected ancestor that is not
        // locked, leaves the selection alone. Otherwise pressing one of several selected nodes
        // would drop the rest before they could be dragged. Narrowing the selection waits for
        // clickWithoutDrag.
        bool ancestor = false;
        for (const doc::Node* a : t.ancestors(*hit))
            if ((sel_.isSelected(a->id()) || sel_.group == a->id()) && !t.locked(*a))
                ancestor = true;
        const doc::Node* unit = t.clickUnit(*hit, sel_.isolation.value_or(""));
        bool unitSelected = sel_.isSelected(unit->id()) || sel_.group == unit->id();
        g_.draggingAncestor = ancestor;
        if (!ancestor && !unitSelected) next = vp::select(sel_, t, hit->id());
    }
    setSelection(next);
    // Worked out again because setSelection may have changed the isolation that decides which unit
    // a click stands for.
    const doc::Node* unit = t.clickUnit(*hit, sel_.isolation.value_or(""));
    bool selected = sel_.isSelected(hit->id()) || sel_.isSelected(unit->id()) ||
                    (sel_.group && (*sel_.group == unit->id() || t.isAncestor(*sel_.group, *hit)));
    if (!selected) {
        g_ = {}; // toggled off: nothing to drag
        return;
    }
    // Only a flag at this point: dragMove makes the copies on the first applied move, so an Alt
    // click without a drag duplicates nothing. Ctrl with Alt is left out because it cycles through
    // the nodes under the point.
    g_.duplicate = alt && !ctrl;
    std::vector<const doc::Node*> roots = vp::transformRoots(sel_, t);
    for (const doc::Node* n : roots)
        g_.ids.push_back(n->id());
    // The roots are what the move is planned for; their descendants are added here so that
    // snapTargets does not offer parts of the selection as targets for itself.
    g_.moving = vp::withDescendants(t, g_.ids);
    if (auto box = vp::unionBounds(roots)) g_.startBox = *box;
}

void CanvasInteraction::mouseDoubleClick(QMouseEvent* e) {
    if (tools_->mouseDoubleClick(e)) return;
    if (gestureActive() || e->button() != Qt::LeftButton || !doc_) return;
    // Tested before the crop check, so a region tag can be renamed during a crop session while
    // other double clicks are ignored.
    if (std::string tag = regionLabelAt(e->position()); !tag.empty()) {
        beginRegionLabelEdit(tag);
        return;
    }
    if (crop_) return;
    doc::NodePtr hit = nodeAt(e->position());
    if (!hit) return;
    const vp::PageTree& t = tree();
    const doc::Node* n = t.find(hit->id());
    if (!n) return;
    const doc::Node* unit = t.clickUnit(*n, sel_.isolation.value_or(""));
    // A plain group is entered, and the node under the pointer is selected inside it. Anything
    // else goes straight to editing, with text tried first and doubleClickEdit as the fallback.
    if (!vp::isPlainGroup(*unit)) {
        // A text node is edited in place.
        if (n->kind() == doc::NodeKind::Text && !t.locked(*n) && textEditor() &&
            textEditor()->begin(n->id()))
            return;
        doubleClickEdit(*n, e->position());
        return;
    }
    vp::SelectionState s = vp::enterGroup(sel_, t, unit->id());
    setSelection(vp::select(s, t, n->id()));
}

// --- Drag ----------------------------------------------------------------------------

void CanvasInteraction::mouseMove(QMouseEvent* e) {
    if (tools_->mouseMove(e)) return;
    QPointF s = e->position();
    if (!std::isfinite(s.x()) || !std::isfinite(s.y())) return;
    pointer_ = s;
    if (!gestureActive()) {
        // Hover follows the pointer at most once per frame, like the gestures.
        pendingStage_ = s;
        pendingMods_ = e->modifiers();
        hoverPending_ = true;
        // Only the remainder of the interval is waited: 3 ms after the last applied position the
        // timer gets 5 ms. Positions that arrive meanwhile overwrite the pending one.
        if (lastApplied_.isValid() && lastApplied_.elapsed() < kFrameMs) {
            if (!pointerTimer_.isActive())
                pointerTimer_.start(int(kFrameMs - lastApplied_.elapsed()));
            return;
        }
        flushPointer();
        return;
    }
    // Without the gesture's own button held the move is ignored, but the gesture stays open.
    if (!(e->buttons() & Qt::MouseButton(g_.button))) return; // a lost release
    dragTo(s, e->modifiers());
}

// Keeps only the newest position, which is enough because drag steps are computed from the press
// and pan from its last applied position. Marquee and guide drags skip the frame limit.
void CanvasInteraction::dragTo(QPointF s, Qt::KeyboardModifiers mods) {
    pendingStage_ = s;
    pendingMods_ = mods;
    hasPending_ = true;
    bool heavy = g_.kind != GestureKind::Marquee && g_.kind != GestureKind::Guide;
    if (heavy && lastApplied_.isValid() && lastApplied_.elapsed() < kFrameMs) {
        if (!pointerTimer_.isActive()) pointerTimer_.start(int(kFrameMs - lastApplied_.elapsed()));
        return;
    }
    flushPointer();
}

// Applies whatever is waiting, hover or drag, and restarts the frame clock. mouseRelease calls it
// directly, so a final position held back by the limit is not lost.
void CanvasInteraction::flushPointer() {
    pointerTimer_.stop();
    if (hoverPending_) {
        hoverPending_ = false;
        // A hover still waiting when a gesture starts is dropped, so it cannot change the
        // highlight or cursor in the middle of a drag.
        if (!gestureActive()) {
            lastApplied_.start();
            updateHover(pendingStage_, pendingMods_);
            updateCursor(pendingStage_, pendingMods_);
        }
    }
    if (!hasPending_ || !gestureActive()) {
        hasPending_ = false;
        return;
    }
    hasPending_ = false;
    lastApplied_.start();
    applyDrag();
}

// Applies the pending position to the current gesture. Apart from pan and marquee, the kinds
// handled here derive a result from the state at the press and not from the previous preview, so
// rounding and snapping errors do not build up.
void CanvasInteraction::applyDrag() {
    QPointF s = pendingStage_;
    Qt::KeyboardModifiers mods = pendingMods_;
    // The threshold is tested until it is passed once; after that, dragging back close to the
    // press still updates the result.
    if (!g_.started) {
        if (stageDistance(g_.pressStage, s) < thresholdOf(g_.kind)) return;
        g_.started = true;
    }
    doc::Point d = toDocPoint(s);
    switch (g_.kind) {
    case GestureKind::Pan: {
        // Pan works with screen steps because moving the view changes which document point lies
        // under the pointer. The first step runs from the press, so the distance spent on the
        // threshold is not lost.
        QPointF delta = s - QPointF(g_.lastStage.x, g_.lastStage.y);
        g_.lastStage = {s.x(), s.y()};
        panBy(delta.x(), delta.y());
        return;
    }
    case GestureKind::Marquee:
        g_.marquee = rectOf(g_.pressDoc, d);
        rebuildOverlay();
        return;
    case GestureKind::Move:
        dragMove(d, mods);
        break;
    case GestureKind::Resize:
        dragResize(d, mods);
        break;
    case GestureKind::Rotate:
        dragRotate(d, mods);
        break;
    case GestureKind::CornerRadius:
        dragCornerRadius(d, mods);
        break;
    case GestureKind::Guide:
        dragGuide(s);
        break;
    case GestureKind::Endpoint:
        preview(vp::moveLineEndpoint(*g_.startTree, g_.ids.front(), g_.corner, d));
        break;
    case GestureKind::CropMove:
    case GestureKind::CropResize:
        dragCrop(d, mods);
        break;
    case GestureKind::GradientEndpoint:
    case GestureKind::GradientStop:
    case GestureKind::GradientLine:
        dragGradient(d, mods);
        break;
    default:
        break;
    }
    // mouseRelease compares the release point with this to avoid applying the same position twice.
    g_.lastStage = {s.x(), s.y()};
}

// Collects what a moving box may snap to: the page, the guides and the bounds of nearby nodes.
// Positions come from the current document, while the hidden and group checks use the tree the
// gesture started from.
vp::SnapTargets CanvasInteraction::snapTargets(const doc::Rect& box,
                                               const std::vector<const doc::Node*>&) const {
    vp::SnapTargets t;
    t.page = {0, 0, doc_->width(), doc_->height()};
    if (snap_.snapToGuides)
        for (const vp::Guide& g : vp::guidesOf(*doc_))
            t.guides.push_back({g.vertical, g.pos});
    if (!snap_.snapToObjects) return t;
    // The views borrow the strings held in g_, which stay unchanged while this local set exists.
    std::unordered_set<std::string_view> moving(g_.moving.begin(), g_.moving.end());
    for (const std::string& id : g_.ids)
        moving.insert(id);
    doc::Rect area = vp::snapNeighbourhood(box, view().zoom);
    std::vector<const doc::Node*> near;
    // A larger page asks the spatial index for the neighbourhood; a small one simply lists its
    // nodes. Both lists pass through the same overlap test below.
    if (doc_->nodes.size() > 32) {
        engine::Box q{area.x, area.y, area.x + area.width, area.y + area.height};
        for (const engine::IndexItem* item : canvas_.stage().spatialIndex().searchUnordered(q))
            if (item->node) near.push_back(item->node.get());
    } else {
        for (const doc::NodePtr& n : doc_->nodes)
            near.push_back(n.get());
    }
    const vp::PageTree& tr = g_.startTree ? *g_.startTree : tree();
    std::vector<std::pair<double, doc::Rect>> boxes;
    double cx = box.x + box.width / 2, cy = box.y + box.height / 2;
    for (const doc::Node* n : near) {
        // Without this check the selection would find its own nodes, at their last previewed
        // place, and stick to them.
        if (moving.count(n->id()) || n->isRegion()) continue;
        const doc::Node* start = tr.find(n->id());
        if (!start || tr.hidden(*start) || vp::isPlainGroup(*start)) continue;
        doc::Rect r = doc::transformedBounds(*n);
        if (r.x > area.x + area.width || r.y > area.y + area.height || r.x + r.width < area.x ||
            r.y + r.height < area.y)
            continue;
        double dist = std::hypot(r.x + r.width / 2 - cx, r.y + r.height / 2 - cy);
        boxes.push_back({dist, r});
    }
    if (boxes.size() > kMaxSnapNeighbours) {
        // Puts the nearest boxes in front without sorting the whole list. Their order among
        // themselves is unspecified.
        std::nth_element(boxes.begin(), boxes.begin() + long(kMaxSnapNeighbours), boxes.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        boxes.resize(kMaxSnapNeighbours);
    }
    for (auto& [dist, r] : boxes)
        t.others.push_back(r);
    return t;
}

// Moves the selection by the whole distance since the press, after making copies when Alt was held
// and correcting the distance by snapping.
void CanvasInteraction::dragMove(doc::Point d, Qt::KeyboardModifiers mods) {
    if (g_.ids.empty()) return;
    if (g_.duplicate && !g_.duplicated) {
        g_.duplicated = true;
        doc::edit::EditSelection es{sel_.ids, sel_.group};
        auto dup = doc::edit::duplicateSelected(*g_.startDoc, es, {}, false);
        if (!dup) {
            cancelGesture();
            return;
        }
        auto copy = std::make_shared<const doc::PageDocument>(dup->edit.doc);
        // Only the base changes. startDoc remains the page without the copies, so cancelling the
        // gesture removes them again.
        g_.baseDoc = copy;
        auto t = std::make_shared<vp::PageTree>(*copy);
        g_.startTree = t;
        vp::SelectionState s = sel_;
        s.ids = dup->edit.selection.ids;
        s.group = dup->edit.selection.groupId;
        // Set directly instead of through setSelection, because until the preview below is pushed
        // the canvas document does not contain the copied nodes.
        sel_ = s;
        g_.ids.clear();
        std::vector<const doc::Node*> roots = vp::transformRoots(sel_, *t);
        for (const doc::Node* n : roots)
            g_.ids.push_back(n->id());
        g_.moving = vp::withDescendants(*t, g_.ids);
        if (auto box = vp::unionBounds(roots)) g_.startBox = *box;
    }
    doc::Point delta = vp::moveDelta(g_.pressDoc, d, mods & Qt::ShiftModifier);
    doc::Rect box{g_.startBox.x + delta.x, g_.startBox.y + delta.y, g_.startBox.width,
                  g_.startBox.height};
    g_.marks.clear();
    // Ctrl held during the drag turns snapping off for as long as it is down. The marks were
    // cleared just before, so no old snap lines remain.
    if (!(mods & Qt::ControlModifier) && snap_.enabled) {
        snap_.activeSnap = g_.snapped;
        vp::SnapResult r = vp::snapMove(box, snapTargets(box, {}), snap_, view().zoom);
        // The correction is added to the pointer distance: a box at x 100 dragged by 47 lies at
        // 147, and a target at 150 gives dx 3 and a final move of 50.
        delta.x += r.dx;
        delta.y += r.dy;
        g_.marks = std::move(r.marks);
        g_.snapped = r.snapped();
    }
    // Planned once, after any duplication, because the ids and the start tree must be those of the
    // copies. Later steps reuse the plan with a new total distance.
    if (g_.movePlan.empty()) g_.movePlan = vp::planMove(*g_.startTree, g_.ids);
    auto next = vp::applyMove(*g_.baseDoc, g_.movePlan, delta.x, delta.y);
    preview(std::move(next));
}

void CanvasInteraction::dragResize(doc::Point d, Qt::KeyboardModifiers mods) {
    const bool shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier,
               ctrl = mods & Qt::ControlModifier;
    doc::Point delta{d.x - g_.pressDoc.x, d.y - g_.pressDoc.y};
    // Several nodes are resized through their common box, treated as an unrotated frame;
    // resizeNodes then fits each one from the old box to the new.
    vp::Frame start = g_.multi ? vp::Frame{g_.startBox, 0} : g_.startFrame;
    const doc::Node* node = g_.multi ? nullptr : g_.startTree->find(g_.ids.front());
    bool keep = shift || (node && node->flag("lockRatio"));
    vp::Frame f = vp::resizeFrame(start, g_.handle, delta, keep, alt);
    g_.marks.clear();
    // Page, guide and neighbour edges are upright, so snapping makes sense only when the node's
    // edges are too. A kept ratio also rules it out, since width and height could not take
    // separate corrections.
    bool plain = start.rotation == 0 && (!node || node->shear() == 0);
    if (plain && !ctrl && !keep && snap_.enabled) {
        // Only the dragged handle's edges snap; each moves with the pointer delta, from the
        // centre too, so the correction adds to the delta as it is.
        vp::MovingEdges e;
        // The handles are corners, so one vertical and one horizontal edge move: NW gives left and
        // top, SE gives right and bottom.
        e.left = g_.handle == vp::Handle::NW || g_.handle == vp::Handle::SW;
        e.right = !e.left;
        e.top = g_.handle == vp::Handle::NW || g_.handle == vp::Handle::NE;
        e.bottom = !e.top;
        snap_.activeSnap = g_.snapped;
        vp::SnapResult r = vp::snapResize(f.box, e, snapTargets(f.box, {}), snap_, view().zoom);
        if (r.snapped()) {
            delta.x += r.dx;
            delta.y += r.dy;
            // Resized again from the start frame with the corrected distance, not by shifting the
            // edges, so the rules of resizeFrame also hold for the snapped result.
            f = vp::resizeFrame(start, g_.handle, delta, keep, alt);
        }
        g_.marks = std::move(r.marks);
        g_.snapped = r.snapped();
    }
    if (g_.multi)
        preview(vp::resizeNodes(*g_.startTree, g_.ids, g_.startBox, f.box));
    else
        preview(vp::resizeNode(*g_.startTree, g_.ids.front(), f));
}

void CanvasInteraction::dragRotate(doc::Point d, Qt::KeyboardModifiers mods) {
    const bool shift = mods & Qt::ShiftModifier;
    if (g_.multi) {
        doc::Point c{g_.startBox.x + g_.startBox.width / 2, g_.startBox.y + g_.startBox.height / 2};
        // The starting angle is 0, so the result is a change of angle that rotateNodes applies
        // about the common centre. For a single node below, the result is its new absolute
        // rotation.
        double delta = vp::rotationAngle(0, c, g_.pressDoc, d, shift);
        preview(vp::rotateNodes(*g_.startTree, g_.ids, c, delta));
        return;
    }
    const vp::Frame& f = g_.startFrame;
    doc::Point c{f.box.x + f.box.width / 2, f.box.y + f.box.height / 2};
    double angle = vp::rotationAngle(g_.startRotation, c, g_.pressDoc, d, shift);
    preview(vp::setNodeRotation(*g_.startTree, g_.ids.front(), angle));
}

void CanvasInteraction::dragCornerRadius(doc::Point d, Qt::KeyboardModifiers mods) {
    doc::Point delta{d.x - g_.pressDoc.x, d.y - g_.pressDoc.y};
    double r = vp::draggedRadius(g_.startFrame, g_.corner, g_.startRadius, delta);
    // Left empty, the radius applies to all corners; Alt, or radii that are already separate,
    // limits it to the grabbed one.
    std::optional<int> corner;
    if ((mods & Qt::AltModifier) || g_.cornerAlone) corner = g_.corner;
    preview(vp::setCornerRadius(*g_.startTree, g_.ids.front(), r, corner));
}

// Starts from the guides of the start document at each step. A new guide is therefore added once
// per preview instead of leaving a trail, and its id is stored for the release. Positions are
// rounded to whole document units.
void CanvasInteraction::dragGuide(QPointF s) {
    doc::Point d = toDocPoint(s);
    double pos = std::round(g_.guideVertical ? d.x : d.y);
    std::vector<vp::Guide> guides = vp::guidesOf(*g_.startDoc);
    if (g_.guideNew) {
        auto id = vp::addGuide(guides, g_.guideVertical, pos);
        if (!id) return;
        g_.guideId = *id;
    } else {
        vp::moveGuide(guides, g_.guideId, pos);
    }
    preview(vp::withGuides(*g_.startDoc, guides));
}

// Opened by the first preview and not by the press, so a plain click leaves the history untouched.
// It can be called repeatedly: once open, it returns true at once.
bool CanvasInteraction::beginHistoryGesture() {
    if (g_.historyOpen) return true;
    // The key stays in the record because commit and cancel must name the same gesture.
    g_.historyKey = std::string("canvas-") + vp::gestureKindName(g_.kind);
    doc::history::GestureContext context{"editor.pointer.transform", ""};
    if (g_.kind == GestureKind::Guide) context = {"", doc::history::historyEntryName("guides")};
    if (g_.kind == GestureKind::CropMove || g_.kind == GestureKind::CropResize)
        context = {"editor.crop.change", ""};
    if (g_.gradient) context = {"", doc::history::historyEntryName("gradient")};
    bool begun = false;
    store_.editPage(pageId_, [&](doc::history::PageEditor& e) -> Result<bool> {
        auto r = e.beginGesture(g_.historyKey, context);
        // The lambda returns false either way; whether the gesture really began is carried out
        // through this variable.
        begun = r.ok() && r.value();
        return false;
    });
    g_.historyOpen = begun;
    return begun;
}

// Shows a candidate document without making a history entry, so a drag of many steps ends as one
// entry on release. If the history gesture cannot begin or the update fails, the whole gesture is
// cancelled, so callers must not assume g_ is still active afterwards.
void CanvasInteraction::preview(doc::PageDocument next) {
    if (!beginHistoryGesture()) {
        cancelGesture();
        return;
    }
    auto ptr = std::make_shared<const doc::PageDocument>(std::move(next));
    bool ok = true;
    store_.editPage(pageId_, [&](doc::history::PageEditor& e) {
        auto r = e.setDoc(ptr, {.commit = false, .name = {}, .preview = true});
        ok = r.ok();
        return r;
    });
    if (!ok) {
        cancelGesture(); // a failed update rolls back to the start
        return;
    }
    pushDocument(ptr, true);
}

// --- Release ---------------------------------------------------------------------

void CanvasInteraction::mouseRelease(QMouseEvent* e) {
    if (tools_->mouseRelease(e)) return;
    if (!gestureActive() || int(e->button()) != g_.button) return;
    QPointF s = e->position();
    // The release may come at a point no move event reported, so that point is applied first;
    // flushPointer then runs it even inside the frame interval.
    if (std::isfinite(s.x()) && std::isfinite(s.y()) &&
        s != QPointF(g_.lastStage.x, g_.lastStage.y))
        dragTo(s, e->modifiers());
    flushPointer();
    finishGesture(s, e->modifiers());
}

// Closes the gesture by kind. Pan and marquee end without a history entry, as do crop frames
// inside a session; a drag that never started is treated as a click, and the rest is laid out and
// committed.
void CanvasInteraction::finishGesture(QPointF s, Qt::KeyboardModifiers mods) {
    vp::GestureRecord g = g_;
    if (g.kind == GestureKind::Pan) {
        g_ = {};
        view_.setCursor(space_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return;
    }
    if (g.kind == GestureKind::Marquee) {
        g_ = {};
        if (g.started && g.marquee) {
            const doc::Rect& r = *g.marquee;
            // The index takes corners instead of a size: x 20, y 80, width 30, height 20 becomes
            // 20, 80, 50, 100.
            engine::Box q{r.x, r.y, r.x + r.width, r.y + r.height};
            std::vector<int> candidates;
            for (const engine::IndexItem* item : canvas_.stage().spatialIndex().searchUnordered(q))
                candidates.push_back(tree().position(item->id));
            setSelection(vp::selectWithin(sel_, tree(), r, g.additive, &candidates));
        } else {
            rebuildOverlay();
        }
        return;
    }
    // Must come before the history steps: inside a crop session the open history gesture belongs
    // to the session, and this drag has none of its own.
    if (finishCropGesture(g)) return;
    if (g.kind == GestureKind::Guide && g.started && rulers_ && !g.guideId.empty()) {
        bool overRuler =
            g.guideVertical ? s.x() < vp::kRulerThickness : s.y() < vp::kRulerThickness;
        if (overRuler) {
            // A guide dropped on its ruler is removed, starting from the guides as they were at
            // the press. One created by this same drag is not among them, so the page returns to
            // its earlier state.
            std::vector<vp::Guide> guides = vp::guidesOf(*g.startDoc);
            vp::removeGuide(guides, g.guideId);
            preview(vp::withGuides(*g.startDoc, guides));
        }
    }
    if (!gestureActive()) return; // the last preview failed and rolled back
    // Copied again because the ruler preview above may have opened the history gesture and stored
    // its key since the first copy.
    g = g_;
    g_ = {};
    if (!g.started || !g.historyOpen) {
        if (g.historyOpen)
            store_.editPage(pageId_, [&](doc::history::PageEditor& e) {
                return Result<bool>(e.cancelGesture(g.historyKey));
            });
        if (g.kind == GestureKind::Move) {
            g_ = g; // the click rules read the press
            clickWithoutDrag(mods);
            g_ = {};
        }
        rebuildOverlay();
        return;
    }
    std::vector<std::string> ids = sel_.ids;
    std::optional<std::string> group = sel_.group;
    bool failed = false;
    store_.editPage(pageId_, [&](doc::history::PageEditor& e) {
        // Previews were not laid out: in-flow children go back to their flow position and
        // resized text is measured before the one entry is made.
        if (g.kind != GestureKind::Guide) {
            doc::layout::TextLayoutPass pass(std::make_shared<CanvasTextMeasurer>());
            pass.startPage(*g.startDoc);
            auto laid = pass.run(e.doc());
            if (!laid) {
                // Failed layout cancels the history gesture instead of committing a page that is
                // only half arranged.
                failed = true;
                e.cancelGesture(g.historyKey);
                return Result<bool>(Error{laid.error()});
            }
            if (laid.value() != e.doc())
                e.setDoc(laid.value(), {.commit = false, .name = {}, .preview = true});
        }
        // Has to precede the commit, so that the selection is in place when the entry is made.
        e.setSelection(ids, group);
        auto r = e.commitGesture(g.historyKey);
        failed = !r.ok();
        return r;
    });
    // Runs after success and failure alike, replacing the last preview on the canvas with the
    // document the store actually holds.
    if (const doc::store::StorePage* page =
            store_.active() ? store_.active()->page(pageId_) : nullptr)
        pushDocument(page->doc(), false);
    if (failed) {
        // After a rollback the current selection may name copies that no longer exist, so the one
        // from before the press comes back.
        sel_ = g.startSelection;
        emit selectionChanged();
    }
    syncEditorSelection();
    rebuildOverlay();
}

// Finishes the selection change that pressNode put off. It reads the clicked id and the ancestor
// flag from g_, which finishGesture restores for this call. Shift and Ctrl presses already changed
// the selection and are left as they are.
void CanvasInteraction::clickWithoutDrag(Qt::KeyboardModifiers mods) {
    if (mods & (Qt::ShiftModifier | Qt::ControlModifier)) return;
    const vp::PageTree& t = tree();
    const doc::Node* hit = t.find(g_.clickedId);
    if (!hit) return;
    // The press landed inside a selected ancestor and did not drag it, so the click goes down to
    // the node itself.
    if (g_.draggingAncestor) {
        setSelection(vp::selectExactly(sel_, t, {hit->id()}));
        return;
    }
    // Several selected: a plain click keeps only the clicked unit.
    if (vp::transformRoots(sel_, t).size() > 1) setSelection(vp::select(sel_, t, hit->id()));
}

// Undoes the gesture completely: view or history, document, then selection. The record is cleared
// first, so gestureActive is already false for whatever the later calls trigger. Does nothing when
// no gesture is active.
void CanvasInteraction::cancelGesture() {
    if (!gestureActive()) return;
    vp::GestureRecord g = g_;
    g_ = {};
    pointerTimer_.stop();
    hasPending_ = false;
    if (crop_ && !g.cropSession &&
        (g.kind == GestureKind::CropMove || g.kind == GestureKind::CropResize))
        crop_->frame = g.cropStart; // the frame goes back; the session stays
    if (g.kind == GestureKind::Pan) {
        setView(g.startView);
    } else if (g.historyOpen) {
        store_.editPage(pageId_, [&](doc::history::PageEditor& e) {
            return Result<bool>(e.cancelGesture(g.historyKey));
        });
    }
    // Skipped when no preview replaced the document. It comes before the selection is restored,
    // because those ids belong to the start document.
    if (g.startDoc && g.startDoc != doc_) pushDocument(g.startDoc, false);
    setSelection(g.startSelection);
    view_.unsetCursor();
}

} // namespace zuv::canvas
