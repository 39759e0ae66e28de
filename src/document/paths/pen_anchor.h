#pragma once
// Pen anchors as the editing code works with them, and their link to a pen path node.
//
// A pen node stores `points` as records {x, y, in, out, close, moveTo} relative to its box
// origin at baseWidth x baseHeight (drawn scaled to the box); `in`/`out` are handle offsets
// from the anchor or null. `close` ends a subpath back at its first anchor, `moveTo`
// starts a new subpath. The editing code holds anchors in page units (the node's
// transform applied), so hit testing and snapping see what the user sees.

#include "bezier.h"

#include "document/node.h"

#include <optional>
#include <vector>

namespace zuv::doc::paths {

struct PenAnchor {
    Point p;
    std::optional<Point> in, out; // offsets from p; none: the segment leaves straight
    bool close = false, moveTo = false;
    bool operator==(const PenAnchor&) const = default;
};
using PenAnchors = std::vector<PenAnchor>;

// An anchor without handles.
inline PenAnchor anchorAt(Point p) {
    PenAnchor a;
    a.p = p;
    return a;
}

// A drawn segment between two anchors; `closing` when it runs back to the subpath start.
struct Segment {
    int from = 0, to = 0;
    bool closing = false;
};

// The segments in drawing order.
std::vector<Segment> segmentsOf(const PenAnchors& a);
Cubic cubicOf(const PenAnchors& a, const Segment& s);
// First and last index of the subpath holding anchor `i`.
std::pair<int, int> subpathOf(const PenAnchors& a, int i);
// The anchors connected to `i` by a segment (before, after); -1 when none.
int previousConnected(const PenAnchors& a, int i);
int nextConnected(const PenAnchors& a, int i);

// Anchors of a pen node in box-local units (stored points scaled to the box); anchors with
// a non-finite coordinate are dropped, a malformed handle reads as none.
PenAnchors readLocalAnchors(const Node& node);
// The same in page units, through the node's transform.
PenAnchors readPageAnchors(const Node& node);
// Anchor records {x, y, in, out, close, moveTo} of `a`, shifted by -origin.
Json anchorsJson(const PenAnchors& a, Point origin = {});
// Records in any unit back to anchors (the reader used for stored and pasted points).
PenAnchors anchorsFromJson(const Json& points);

// Page bounds of the outline (segment extrema included); empty when no anchors.
Bounds outlineBounds(const PenAnchors& a);

bool isPenPath(const Node& node);

} // namespace zuv::doc::paths
