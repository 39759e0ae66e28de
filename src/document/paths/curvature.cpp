#include "curvature.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc::paths {

void setCurvatureHandles(PenAnchors& a, int i, double tension, const std::vector<bool>* corner) {
    if (i < 0 || i >= int(a.size())) return;
    PenAnchor& q = a[size_t(i)];
    q.in.reset();
    q.out.reset();
    if (corner && size_t(i) < corner->size() && (*corner)[size_t(i)]) return;
    int prev = previousConnected(a, i), next = nextConnected(a, i);
    if (prev < 0 && next < 0) return;
    Point from = prev >= 0 ? a[size_t(prev)].p : q.p;
    Point to = next >= 0 ? a[size_t(next)].p : q.p;
    Point out = (to - from) * (tension / 6);
    if (length(out) == 0) return;
    if (next >= 0) q.out = out;
    if (prev >= 0) q.in = out * -1;
}

void applyCurvatureHandles(PenAnchors& a, double tension, const std::vector<bool>* corner) {
    for (int i = 0; i < int(a.size()); ++i)
        setCurvatureHandles(a, i, tension, corner);
}

void FreeformSampler::start(Point p) {
    anchors_.clear();
    anchors_.push_back(anchorAt(p));
}

bool FreeformSampler::add(Point p) {
    if (anchors_.empty()) {
        start(p);
        return true;
    }
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    if (distance(anchors_.back().p, p) < kFreeformStep) return false;
    anchors_.push_back(anchorAt(p));
    return true;
}

PenAnchors FreeformSampler::finish(Point p, double tension) {
    // The stroke ends at the release point: a new anchor when it is clear of the last
    // one, else the last one moves there, so that the spacing stays about 6 and a stroke
    // of length L keeps at most L / 6 + 1 anchors.
    if (!anchors_.empty() && std::isfinite(p.x) && std::isfinite(p.y)) {
        double d = distance(anchors_.back().p, p);
        if (anchors_.size() >= 2 && d < kFreeformStep / 2)
            anchors_.back().p = p;
        else if (d >= 0.5)
            anchors_.push_back(anchorAt(p));
    }
    PenAnchors out = std::move(anchors_);
    anchors_.clear();
    applyCurvatureHandles(out, tension);
    return out;
}

} // namespace zuv::doc::paths
