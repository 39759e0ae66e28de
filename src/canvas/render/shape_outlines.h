#pragma once
// Outlines of the shape variants a node's fields ask for, in box-local units: ellipse arcs
// and rings (`innerRadius` percent, `startAngle`, `sweepAngle`), triangles and regular
// polygons (a rectangle's `shape`, with `polygonSides` or `sides`, corners rounded by the
// corner radius), and the stamps of a `depth` extrusion.

#include "path.h"

#include "document/document.h"

#include <QPainterPath>
#include <QRectF>

#include <string>
#include <vector>

namespace zuv::canvas {

// Inner radius 0..99 % of the box, sweep clamped to +-360 degrees, angles clockwise from the
// x axis. A full sweep with an inner radius is a ring (even-odd); callers keep a plain oval
// for a full sweep without one.
QPainterPath ellipseArcPath(const QRectF& box, double innerPercent, double startDeg,
                            double sweepDeg);

// `sides` 3..256 about the box centre, the first vertex at the top; `triangle`: apex at the
// top centre, base along the bottom. Corners are cut by `radius` (at most half the shorter
// adjacent edge) and bridged by a curve through the corner.
QPainterPath polygonPath(const QRectF& box, int sides, double radius, bool triangle);

// `depth`: {enabled, distance 0..24 (8), angle in degrees (45), color ("#00000040")}.
struct DepthEffect {
    bool enabled = false;
    double distance = 8;
    double angle = 45;
    std::string colour = "#00000040";
};
DepthEffect readDepth(const doc::Node& node);

// Where the shape is stamped, farthest first: n = max(1, round(distance)) offsets of
// distance * (n - i) / n towards the angle, rounded to 0.01.
std::vector<PointF> depthOffsets(const DepthEffect& depth);

} // namespace zuv::canvas
