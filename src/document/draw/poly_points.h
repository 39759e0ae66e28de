#pragma once
// Points of drawn polygons and stars: vertices on the unit circle from the top (−90°),
// stretched into a box. Plain functions.

#include "document/document.h"
#include "document/geometry.h"

#include <vector>

namespace zuv::doc::draw {

// `sides` (at least 3) vertices at equal angles, the first at the top.
std::vector<Point> polygonPoints(int sides);
// 2 × `spikes` points alternating between radius 1 and `innerRatio` (0.02 … 0.98).
std::vector<Point> starPoints(int spikes, double innerRatio);
// The points stretched so that their bounding box fills (0, 0, width, height) inset by
// half the stroke width on every side (box-local coordinates).
std::vector<Point> fitPoints(const std::vector<Point>& unit, double width, double height,
                             double strokeWidth);

// A poly node's points for its current box, sides, spikes and inner ratio (clamped), as
// the node stores them (box-local, with baseWidth and baseHeight the box). Null for a node
// that is not a poly path.
NodePtr rebuildPoly(const Node& node);
// A new poly path node ("polygon" or "star") with a zero box at `p`.
NodePtr polyNodeAt(Point p, const std::string& polyKind, int sides, int spikes, double innerRatio,
                   const std::string& fill, const std::string& stroke, double strokeWidth);

} // namespace zuv::doc::draw
