/*
 * Builds a path anchor by anchor from press, drag and release. A press near the first anchor adds
 * nothing but arms closing; release() then closes the path, while a drag past the threshold turns
 * that press into an ordinary anchor. anchors_ and corner_ run in parallel and have to grow and
 * shrink together. The curvature calls take the same steps but let the curvature rule set the
 * handles, and their drag moves the anchor itself.
 */
#include "pen_draft.h"

#include "curvature.h"

#include <cmath>

namespace zuv::doc::paths {

namespace {
bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
} // namespace

std::optional<Point> PenDraft::lastPoint() const {
    if (anchors_.empty()) return std::nullopt;
    return anchors_.back().p;
}

bool PenDraft::nearFirst(Point p, double zoom) const {
    if (anchors_.size() < 2) return false;
    // At zoom 2 the radius is 8 / 2 = 4 page units; a zoom that is zero, negative or not finite
    // counts as 1.
    double z = zoom > 0 && std::isfinite(zoom) ? zoom : 1;
    return distance(anchors_.front().p, p) <= kCloseRadius / z;
}

void PenDraft::addAnchor(Point p, bool constrain, bool smooth) {
    PenAnchor a = anchorAt(p);
    if (!anchors_.empty()) {
        Point prev = anchors_.back().p;
        if (constrain) a.p = prev + snap45(p - prev);
        if (smooth) {
            // Uses the snapped point: from (0, 0) to (9, 0) gives out (3, 0) and in (-3, 0). An
            // anchor placed on the previous one gets no handles.
            Point v = a.p - prev;
            if (length(v) > 0) {
                a.out = v * (1.0 / 3);
                a.in = v * (-1.0 / 3);
            }
        }
    }
    anchors_.push_back(a);
    corner_.push_back(false);
    ++revision_;
}

void PenDraft::press(Point p, bool constrain, bool smooth, double zoom) {
    if (!finite(p)) return;
    curvature_ = false;
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = p;
    pointer_ = p;
    closeArmed_ = nearFirst(p, zoom);
    if (closeArmed_) return;
    addAnchor(p, constrain, smooth && !anchors_.empty());
    // Snapping may have moved the anchor away from the pointer, so the drag threshold is measured
    // from the anchor.
    pressPoint_ = anchors_.back().p;
}

void PenDraft::drag(Point p, PenDragOptions o) {
    if (!finite(p)) return;
    pointer_ = p;
    if (!pressed_ || anchors_.empty()) return;
    // Once past the threshold the drag goes on, even back within 4 units.
    if (!dragging_ && distance(p, pressPoint_) <= kDragThreshold) return;
    if (closeArmed_) {
        closeArmed_ = false;
        addAnchor(pressPoint_, false, false);
    }
    dragging_ = true;
    PenAnchor& a = anchors_.back();
    Point v = p - a.p;
    if (o.constrain) v = snap45(v);
    // Dragging back onto the anchor removes its handles rather than storing zero offsets.
    if (length(v) == 0) {
        a.out.reset();
        if (!o.independent) a.in.reset();
        return;
    }
    a.out = v;
    if (!o.independent) a.in = v * -1;
}

bool PenDraft::release() {
    bool closing = pressed_ && closeArmed_ && anchors_.size() >= 2;
    pressed_ = dragging_ = false;
    closeArmed_ = false;
    if (closing) {
        ++revision_;
        // Has to be set before refreshCurvature, which reads it to take in both ends.
        anchors_.back().close = true;
        if (curvature_) refreshCurvature(activeIndex(), tension_);
    }
    return closing;
}

// Needs at least one anchor. The indices on either side of `around` can fall outside the list,
// which setCurvatureHandles has to accept.
void PenDraft::refreshCurvature(int around, double tension) {
    // Only the changed anchor and its neighbours change; a full pass per click would make
    // long drafts quadratic.
    for (int i = around - 1; i <= around + 1; ++i)
        setCurvatureHandles(anchors_, i, tension, &corner_);
    // Closing makes the first and last anchors neighbours, so both need new handles.
    if (anchors_.back().close || closeArmed_) {
        setCurvatureHandles(anchors_, 0, tension, &corner_);
        setCurvatureHandles(anchors_, int(anchors_.size()) - 1, tension, &corner_);
    }
}

void PenDraft::pressCurvature(Point p, bool corner, double zoom, double tension) {
    if (!finite(p)) return;
    curvature_ = true;
    tension_ = tension;
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = p;
    pointer_ = p;
    closeArmed_ = nearFirst(p, zoom);
    if (closeArmed_) return;
    anchors_.push_back(anchorAt(p));
    corner_.push_back(corner);
    ++revision_;
    refreshCurvature(activeIndex(), tension);
}

void PenDraft::dragCurvature(Point p, double tension) {
    if (!finite(p)) return;
    pointer_ = p;
    if (!pressed_ || anchors_.empty()) return;
    if (!dragging_ && distance(p, pressPoint_) <= kDragThreshold) return;
    if (closeArmed_) {
        closeArmed_ = false;
        anchors_.push_back(anchorAt(pressPoint_));
        corner_.push_back(false);
        ++revision_;
    }
    dragging_ = true;
    anchors_.back().p = p;
    refreshCurvature(activeIndex(), tension);
}

bool PenDraft::popAnchor(double tension) {
    if (anchors_.empty()) return false;
    anchors_.pop_back();
    corner_.pop_back();
    ++revision_;
    // Ends a running press, or the next drag would reshape the anchor before the removed one.
    pressed_ = dragging_ = closeArmed_ = false;
    if (curvature_ && !anchors_.empty()) refreshCurvature(activeIndex(), tension);
    return !anchors_.empty();
}

void PenDraft::cancel() {
    // Counts on rather than restarting, so a drawing kept from this draft does not match the next.
    ++revision_;
    anchors_.clear();
    corner_.clear();
    pressed_ = dragging_ = closeArmed_ = false;
    pointer_.reset();
}

PenAnchors PenDraft::finish() {
    PenAnchors out = std::move(anchors_);
    cancel();
    if (out.size() < 2) out.clear();
    return out;
}

} // namespace zuv::doc::paths
