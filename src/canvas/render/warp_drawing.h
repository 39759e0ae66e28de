#pragma once
// Warped nodes: the node painted flat into a picture of its box, then mapped triangle by
// triangle through its warp grid (perspective corners or a warp mesh, in box fractions).

#include "mask.h"

#include "document/node.h"

#include <QImage>

#include <vector>

namespace zuv::canvas {

// (cols + 1) x (rows + 1) points row by row, in box fractions; `active` per cell (all
// drawn when empty). Empty when the node has no warp, or only an identity one.
struct WarpGrid {
    int cols = 0, rows = 0;
    std::vector<PointF> points;
    std::vector<char> active;
    bool empty() const { return points.empty(); }
};

// A page-space `perspectiveQuad` (the older form) or perspective corners give a 6 x 6
// bilinear grid; a curve mesh (3 x 3 cells, 16 points) is
// evaluated as a bicubic Bezier patch on n x n cells, n = clamp(round(12 S), 12, 48) with
// S = `drawScale` clamped to 1..8; any other valid mesh is its own grid.
WarpGrid warpGridOf(const doc::Node& node, double drawScale);

// Maps `picture` (the node's box at `pictureScale` pixels per unit) through `grid` for a
// box of `width` x `height` and composites it into `surface` with `mode`, `opacity` and the
// optional `clip`. Triangles accumulate into one scratch layer, so shared edges leave no
// seams; degenerate triangles are skipped.
void drawWarped(Rasterizer& rasterizer, const Surface& surface, const QImage& picture,
                double pictureScale, const WarpGrid& grid, double width, double height,
                const Affine& localToDevice, BlendMode mode, double opacity, const Mask* clip);

} // namespace zuv::canvas
