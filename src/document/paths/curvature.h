#pragma once
// Curvature handles (the curvature pen, the freeform pen on release, path smoothing) and
// the freeform pen's sampling of a pointer stroke.

#include "pen_anchor.h"

#include <vector>

namespace zuv::doc::paths {

// Handles of anchor i from its neighbours: the tangent runs from the previous connected
// anchor to the next one (wrapping round a closed subpath), and both handles have length
// |next - previous| / 6 x tension along it (in = -out). An end of an open subpath has no
// outer handle; its inner one follows the direction to its only neighbour. `corner`
// anchors (when given, indexed like `a`) and single anchors get no handles.
void setCurvatureHandles(PenAnchors& a, int i, double tension,
                         const std::vector<bool>* corner = nullptr);
// The rule for every anchor.
void applyCurvatureHandles(PenAnchors& a, double tension,
                           const std::vector<bool>* corner = nullptr);

// The freeform pen: an anchor at the first point, then one whenever the pointer is at
// least kFreeformStep units from the last anchor. finish() ends the stroke at the release
// point (a new anchor, or the last one moved there when it is nearer than half a step)
// and applies the curvature handles.
class FreeformSampler {
  public:
    static constexpr double kFreeformStep = 6;
    void start(Point p);
    // True when an anchor was added.
    bool add(Point p);
    PenAnchors finish(Point p, double tension);
    const PenAnchors& anchors() const { return anchors_; }
    bool active() const { return !anchors_.empty(); }
    void clear() { anchors_.clear(); }

  private:
    PenAnchors anchors_;
};

} // namespace zuv::doc::paths
