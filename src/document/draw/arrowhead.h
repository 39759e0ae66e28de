#pragma once
// The heads of drawn arrows, shared by the renderer and the SVG writer. Plain geometry in
// the units of the line they end.

#include "document/document.h"
#include "document/geometry.h"

#include <string>
#include <vector>

namespace zuv::doc::draw {

enum class ArrowheadShape { Lines, Triangle, Circle, Diamond };

// "lines", "triangle", "circle", "diamond"; anything else is a triangle.
ArrowheadShape arrowheadShapeOf(const std::string& name);

struct ArrowheadPart {
    std::vector<Point> points;
    bool closed = false; // closed parts are filled; open ones are stroked like the line
};

// The head of size `size` at `tip`, for a line arriving with direction `angleRad` (the head
// points back along angle + 180°): "lines" two barbs of length s at ±25°, "triangle" a
// triangle of length s and half-width s × tan 30°, "circle" a circle of radius 0.35 s centred
// 0.35 s back (as a 32-gon), "diamond" a diamond of length s and half-width 0.35 s.
std::vector<ArrowheadPart> arrowheadOutline(ArrowheadShape shape, Point tip, double angleRad,
                                            double size);

// The head size of a node: `arrowSize`, else max(8, 2.5 × stroke width).
double arrowheadSize(const Node& node);

struct ArrowEnds {
    bool start = false, end = false;
};
// Which ends of an `arrow` node carry heads (arrowStart off, arrowEnd on unless stored);
// none for other nodes.
ArrowEnds arrowEndsOf(const Node& node);

// The heads of an arrow node in its box-local coordinates (points scaled from baseWidth
// and baseHeight as the outline is); empty for other nodes.
std::vector<ArrowheadPart> arrowheadsOf(const Node& node);

} // namespace zuv::doc::draw
