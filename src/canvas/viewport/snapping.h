#pragma once
// Snapping of a moved or resized box to the page, other nodes, guides, the rectangular or
// isometric grid, whole units and equal spacing, with the smart-guide marks the canvas
// draws. Tolerances are given in stage pixels and read in document units at the current
// zoom. Plain C++.

#include "document/node.h"

#include <string>
#include <vector>

namespace zuv::canvas::viewport {

enum class GridType { Rectangular, Isometric };

struct SnapOptions {
    bool enabled = true;
    bool snapToObjects = true;
    bool snapToGuides = true;
    bool snapToGrid = false;
    bool snapToPixel = false;
    bool snapEqualSpacing = true;
    GridType gridType = GridType::Rectangular;
    double gridSize = 32;
    double tolerance = 5;        // stage pixels
    double releaseTolerance = 9; // stage pixels, while the previous frame snapped
    bool activeSnap = false;
};

struct GuideLine {
    bool vertical = true; // "v": an x position
    double pos = 0;
};

// A mark returned by snapping. `type` is "v" (x = pos from a0 to a1 on y), "h" (y = pos,
// a0..a1 on x), "gap_h" (x from a0 to a1 at y = cross), "gap_v" (y from a0 to a1 at
// x = cross) or "isometric" (the lattice point a0, a1 at 30 degrees). `across` marks run
// across the stage (page and guide snaps).
struct SnapMark {
    std::string type = {};
    double pos = 0, a0 = 0, a1 = 0, cross = 0;
    double gap = 0;
    std::string label = {}; // "{gap}px" for gaps
    bool across = false;
    bool operator==(const SnapMark&) const = default;
};

struct SnapTargets {
    doc::Rect page;
    std::vector<doc::Rect> others; // boxes of the nodes that are neither moving nor hidden
    std::vector<GuideLine> guides;
};

struct SnapResult {
    double dx = 0, dy = 0; // correction to add to the box
    bool snappedX = false, snappedY = false;
    std::vector<SnapMark> marks;
    bool snapped() const { return snappedX || snappedY; }
};

// Tolerance t = max(3, tolerance / zoom) and release r = max(t + 1, releaseTolerance / zoom),
// document units; r applies when the previous frame snapped.
double snapTolerance(const SnapOptions& o, double zoom);

// The neighbourhood whose nodes are considered: max(3 w, 3 h, 1000 / zoom) around the box.
doc::Rect snapNeighbourhood(const doc::Rect& box, double zoom);

SnapResult snapMove(const doc::Rect& box, const SnapTargets& targets, const SnapOptions& o,
                    double zoom);

// Which edges of a resized box move.
struct MovingEdges {
    bool left = false, right = false, top = false, bottom = false;
};
SnapResult snapResize(const doc::Rect& box, MovingEdges edges, const SnapTargets& targets,
                      const SnapOptions& o, double zoom);

// "{gap}px", the gap rounded to one decimal unless whole.
std::string gapLabel(double gap);

} // namespace zuv::canvas::viewport
