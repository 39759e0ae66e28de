/*
 * Turns presses, drags and key commands into changes of a page-unit copy of a path's anchors;
 * node() builds a new node from that copy. press() hit-tests the point, picks a drag mode and
 * keeps the anchors in start_. The anchor, handle and bend drags then rebuild the copy from start_
 * at each step, so moves do not add up. drag() does nothing until press() or beginLasso() has set
 * a mode. selected_ and active_ are indices into anchors_, so an edit that adds or removes anchors
 * has to put them right.
 */
#include "path_edit_session.h"

#include "pen_node.h"

#include <algorithm>
#include <set>

namespace zuv::doc::paths {

PathSubTool parseSubTool(std::string_view name) {
    if (name == "bend") return PathSubTool::Bend;
    if (name == "cut") return PathSubTool::Cut;
    if (name == "lasso") return PathSubTool::Lasso;
    return PathSubTool::Move;
}

PathEditSession::PathEditSession(NodePtr node) {
    rebase(std::move(node));
}

void PathEditSession::rebase(NodePtr node) {
    if (!node || !isPenPath(*node)) {
        node_.reset();
        anchors_.clear();
        selected_.clear();
        active_ = -1;
        return;
    }
    node_ = std::move(node);
    id_ = node_->id();
    anchors_ = readPageAnchors(*node_);
    int n = int(anchors_.size());
    // Indices past the new end go: with 3 anchors left, a selection {1, 3} becomes {1} and an
    // active 3 becomes -1. The rest are kept by number, so they may name other anchors than
    // before.
    std::erase_if(selected_, [n](int i) { return i >= n; });
    if (active_ >= n) active_ = -1;
    // A running drag ends here, since start_ still holds the anchors read earlier and the next
    // step would write them back.
    drag_ = Drag::None;
}

NodePtr PathEditSession::node() const {
    if (!node_ || anchors_.empty()) return nullptr;
    return withPageAnchors(*node_, anchors_);
}

// The set sorts and removes duplicates: in an open path 0..3 with 1 selected the result is {0, 1,
// 2}, in a closed one with 0 selected it is {0, 1, 3}.
std::vector<int> PathEditSession::handleAnchors() const {
    std::set<int> out;
    for (int i : selected_) {
        if (i < 0 || i >= int(anchors_.size())) continue;
        out.insert(i);
        if (int p = previousConnected(anchors_, i); p >= 0) out.insert(p);
        if (int q = nextConnected(anchors_, i); q >= 0) out.insert(q);
    }
    return {out.begin(), out.end()};
}

void PathEditSession::selectOnly(int i) {
    selected_ = {i};
    active_ = i;
}

PathEditSession::Press PathEditSession::press(Point p, double zoom, PathSubTool tool,
                                              PressOptions o) {
    drag_ = Drag::None;
    if (!node_) return Press::None;
    pressPoint_ = p;
    start_ = anchors_;
    std::vector<int> shown = handleAnchors();
    PathHit hit = hitTestAnchors(anchors_, p, zoom, &shown);
    switch (hit.kind) {
    case HitKind::Anchor:
        if (tool == PathSubTool::Cut) {
            // breakAtAnchor gives an error code when it refuses and null when it has cut, so a
            // non-null result means no change.
            if (breakAtAnchor(anchors_, hit.index)) return Press::None;
            selectOnly(hit.index);
            return Press::Changed;
        }
        if (o.convert) {
            selectOnly(hit.index);
            return toggleAnchorType(anchors_, hit.index) ? Press::Changed : Press::Selected;
        }
        // A press on an anchor that is already selected keeps the whole selection, so a group can
        // be dragged by one of its anchors. An unselected anchor replaces the selection, or joins
        // it when additive.
        if (o.additive && std::ranges::find(selected_, hit.index) == selected_.end())
            selected_.push_back(hit.index);
        else if (std::ranges::find(selected_, hit.index) == selected_.end())
            selected_ = {hit.index};
        active_ = hit.index;
        drag_ = Drag::Anchors;
        return Press::Selected;
    case HitKind::InHandle:
    case HitKind::OutHandle:
        active_ = hit.index;
        handleOut_ = hit.kind == HitKind::OutHandle;
        drag_ = Drag::Handle;
        return Press::Dragging;
    case HitKind::Segment:
        if (tool == PathSubTool::Bend) {
            bendSegment_ = hit.segment;
            bendT_ = hit.t;
            drag_ = Drag::Bend;
            return Press::Dragging;
        }
        if (tool == PathSubTool::Cut) {
            if (!cutSegment(anchors_, hit.segment, hit.t)) return Press::None;
            selected_.clear();
            active_ = -1;
            return Press::Changed;
        }
        if (int k = insertAnchor(anchors_, hit.segment, hit.t); k >= 0) {
            for (int& i : selected_)
                if (i >= k) ++i;
            selectOnly(k);
            // The drag has to start from the anchors with the new one in place; with the start_
            // taken above, the first drag step would drop it.
            start_ = anchors_;
            drag_ = Drag::Anchors;
            return Press::Changed;
        }
        return Press::None;
    case HitKind::None:
        break;
    }
    if (tool == PathSubTool::Lasso) {
        beginLasso(p, o.additive);
        return Press::Lasso;
    }
    return Press::None;
}

void PathEditSession::beginLasso(Point p, bool additive) {
    pressPoint_ = lassoEnd_ = p;
    lassoBase_ = additive ? selected_ : std::vector<int>{};
    if (!additive) {
        selected_.clear();
        active_ = -1;
    }
    drag_ = Drag::Lasso;
}

bool PathEditSession::drag(Point p, PenDragOptions o) {
    switch (drag_) {
    case Drag::None:
        return false;
    case Drag::Lasso: {
        lassoEnd_ = p;
        // Each step starts again from lassoBase_, so anchors that a shrinking rectangle leaves
        // drop out: with base {2}, covering 4 gives {2, 4} and moving off it gives {2} again.
        std::set<int> s(lassoBase_.begin(), lassoBase_.end());
        for (int i : anchorsInRect(anchors_, pressPoint_, p))
            s.insert(i);
        selected_.assign(s.begin(), s.end());
        active_ = selected_.empty() ? -1 : selected_.front();
        return false;
    }
    case Drag::Anchors: {
        Point delta = p - pressPoint_;
        if (o.constrain) delta = snap45(delta);
        PenAnchors next = start_;
        nudgeAnchors(next, selected_, delta);
        bool changed = !(next == anchors_);
        anchors_ = std::move(next);
        return changed;
    }
    case Drag::Handle: {
        PenAnchors next = start_;
        moveHandle(next, active_, handleOut_, p, o.independent, o.constrain);
        bool changed = !(next == anchors_);
        anchors_ = std::move(next);
        return changed;
    }
    case Drag::Bend: {
        PenAnchors next = start_;
        bendSegment(next, bendSegment_, bendT_, p - pressPoint_);
        bool changed = !(next == anchors_);
        anchors_ = std::move(next);
        return changed;
    }
    }
    return false;
}

void PathEditSession::release() {
    drag_ = Drag::None;
}

std::optional<std::pair<Point, Point>> PathEditSession::lassoRect() const {
    if (drag_ != Drag::Lasso) return std::nullopt;
    return std::pair{pressPoint_, lassoEnd_};
}

bool PathEditSession::nudge(Point delta) {
    std::vector<int> which = selected_;
    if (which.empty() && active_ >= 0) which = {active_};
    return nudgeAnchors(anchors_, which, delta);
}

bool PathEditSession::deleteSelection() {
    std::vector<int> which = selected_;
    // The active anchor may be in selected_ too, so the list can name it twice.
    if (active_ >= 0) which.push_back(active_);
    if (!deleteAnchors(anchors_, which)) return false;
    selected_.clear();
    active_ = -1;
    return true;
}

bool PathEditSession::convertActive(std::string_view type) {
    return convertAnchor(anchors_, active_, type);
}

void PathEditSession::selectAll() {
    selected_.clear();
    for (int i = 0; i < int(anchors_.size()); ++i)
        selected_.push_back(i);
}

std::optional<Point> PathEditSession::insertionPreview(Point p, double zoom) const {
    // Same hit test and same shown handles as in press(), so the preview appears only where a
    // press would hit the segment too.
    std::vector<int> shown = handleAnchors();
    PathHit hit = hitTestAnchors(anchors_, p, zoom, &shown);
    if (hit.kind != HitKind::Segment) return std::nullopt;
    return cubicOf(anchors_, hit.segment).at(hit.t);
}

} // namespace zuv::doc::paths
