#pragma once
// Shape tests of the node hit test, in a node's local space (origin at the box's top-left
// corner, before rotation, shear and mirroring).

#include "document/geometry.h"
#include "document/json.h"
#include "document/node.h"

#include <optional>

namespace zuv::engine {

// Inside the box with its corners cut by the clamped corner radii (`cornerRadius`, or
// `cornerRadii` when that is the only one given). Closed.
bool insideRoundedBox(const doc::Node& node, doc::Point local);

// Inside the ellipse filling the box; a zero radius never contains anything.
bool insideEllipse(double width, double height, doc::Point local);

// A list of pen anchors {x, y, in, out, close, moveTo}, as opposed to brush points.
bool isPenAnchorList(const doc::Json* points);
// Some anchor closes its subpath.
bool closesSubpath(const doc::Json& anchors);

// Nearest distance from `p` to the path through the anchors, in the anchors' coordinates:
// straight segments by clamped projection, curved ones by the nearest of 16 samples at
// parameters (i + 0.5) / 16; a lone anchor counts as a dot. Nothing when there is no
// anchor.
std::optional<double> penPathDistance(const doc::Json& anchors, doc::Point p);

} // namespace zuv::engine
