#pragma once
// Pen outlines: converting shapes to pen paths, and the bounds of pen anchors.

#include "geometry.h"
#include "node.h"

namespace zuv::doc {

// The pen path (`kind` "path", `pen` true) that traces `node`'s transformed outline:
// rectangles and other kinds by their box corners, ellipses by four cubic arcs, paths by
// their points (pen handles carried through the same transform). Its box is the
// outline's page bounds (Bezier extrema included, at least 1 x 1) with rotation and shear
// 0, `baseWidth`/`baseHeight` equal to the box, and the anchors relative to its origin.
// Paint and other keys are kept; keys that described the old shape are dropped.
NodePtr penPathOf(const Node& node);

// Box of pen anchors {x, y, in, out, close, moveTo} including the extrema of the Bezier
// segments (closing segments too).
Rect penAnchorsBounds(const Json& anchors);

} // namespace zuv::doc
