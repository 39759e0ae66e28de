#pragma once
// Lines and arrows of the drawing tools: a two-point path whose end follows the pointer.
// Plain functions; page units.

#include "document/document.h"
#include "document/geometry.h"

#include <string>
#include <utility>

namespace zuv::doc::draw {

struct LineOptions {
    std::string stroke = "#D4D4D4";
    double strokeWidth = 1;
    std::string strokeDash = "solid";
    bool arrow = false; // else a plain `line`
    double arrowSize = 24;
    bool arrowStart = false, arrowEnd = true;
    std::string arrowHead = "triangle"; // stored as `arrowCap`
};

// A two-point path from `a` to `b` marked `line` or `arrow` (with its head settings).
// `id` keeps a drawn node's id across drags; empty makes a new one.
NodePtr lineNode(Point a, Point b, const LineOptions& o, const std::string& id = {},
                 const std::string* parentId = nullptr);

// The ends of a line dragged from `press` to `p`: Shift turns the direction to the nearest
// multiple of 45° (length kept), Alt makes the press point the centre.
std::pair<Point, Point> lineEnds(Point press, Point p, bool snap45, bool fromCentre);

// The length of the drawn line.
double lineLength(std::pair<Point, Point> ends);

} // namespace zuv::doc::draw
