#pragma once
// Shapes and placements the element renderer draws, in document units: an element's
// outline in its unrotated frame (placed at its bounds), the transform about its bounds
// centre, and the small geometric rules of its effects (image fits, depth stamps, text
// stroke offsets, noise dots).

#include "render_scene.h"

#include <QColor>
#include <QPainterPath>
#include <QTransform>

#include <string_view>
#include <vector>

namespace zuv::canvas {

struct ElementGeometry {
    QPainterPath path;
    bool closed = true; // open paths stroke on their centre line and fill nothing
};

// A connection is its open cubic curve from `start` to `end`.
ElementGeometry elementGeometry(const RenderElement& e);

// The room an element needs beyond its bounds: the largest stroke width + 2 x layer blur +
// the largest outer shadow extent (max(|offsetX|, |offsetY|) + 2 x blur + spread). An
// ancestor's clip is left out when the bounds grown by it lie inside the ancestor.
double visualOverflow(const RenderElement& e);

// Rotation by `rotation` degrees and mirroring, about the bounds centre; identity when
// there is neither, and for connections.
QTransform elementTransform(const RenderElement& e);

// An ellipse in `box` from `startDeg` over `sweepDeg` (clockwise, clamped to +-360) with an
// inner radius of `innerPercent` of the radii (capped at 99): a pie, an arc band or a ring;
// a full sweep without inner radius is the plain oval.
QPainterPath ellipseArcPath(const QRectF& box, double innerPercent, double startDeg,
                            double sweepDeg);

// A regular polygon of `sides` (at least 3) inscribed in `box`, first vertex at the top;
// a triangle has its apex at the top centre and its base on the bottom edge. Corners are
// rounded by `radius` (no more than half of the shorter adjacent edge).
QPainterPath polygonPath(const QRectF& box, int sides, double radius, bool triangle);

// Where the whole image lies for a fit in `box` ("fill", "cover", "contain", anything else
// at its own size; "tile" starts at the box's corner) and anchor (factors 0, 0.5, 1).
QPointF anchorFactors(std::string_view anchor);
QRectF imageFitRect(const QRectF& box, QSizeF image, std::string_view fit, std::string_view anchor);

// Depth stamps, farthest first: n = max(1, round(distance)) offsets (cos, sin)(angle) x
// distance x (n - i) / n, rounded to 0.01; none when depth is off.
std::vector<QPointF> depthOffsets(const ElementDepth& depth);

// A text stroke repeats the glyphs on a circle of radius width / 2, k = ceil(width x 4)
// clamped to 8..24 times.
std::vector<QPointF> textStrokeOffsets(double width);

// The dots of one noise layer over a w x h box (box-local), with their colours.
struct ElementNoiseDot {
    QPointF at;
    QColor colour;
};
std::vector<ElementNoiseDot> elementNoiseDots(std::string_view id, int layerIndex,
                                              const ElementNoise& noise, double width,
                                              double height);

} // namespace zuv::canvas
