#pragma once
// Warped nodes: the node painted flat into a picture of its box, then mapped triangle by
// triangle through its warp grid (perspective corners or a warp mesh, in box fractions).

#include "mask.h"

#include "document/node.h"

#include <QImage>

#include <array>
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

// A node's warp as read from its record: perspective corners (from a page-space
// `perspectiveQuad`, the older form, or `perspectiveCorners`) in box fractions, a warp mesh,
// or a curve mesh (3 x 3 cells, 16 control points). None for no warp or an identity one.
struct WarpSpec {
    enum class Kind : uint8_t { None, Corners, Mesh, Curve };
    Kind kind = Kind::None;
    std::array<PointF, 4> corners{};
    WarpGrid mesh; // Mesh: the grid; Curve: the control points
};
WarpSpec readWarp(const doc::Node& node);

// Corners give a 6 x 6 bilinear grid; a curve mesh is evaluated as a bicubic Bezier patch
// on n x n cells, n = clamp(round(12 S), 12, 48) with S = `drawScale` clamped to 1..8; any
// other mesh is its own grid.
WarpGrid warpGridOf(const WarpSpec& warp, double drawScale);
WarpGrid warpGridOf(const doc::Node& node, double drawScale);

// Maps `picture` (the node's box at `pictureScale` pixels per unit) through `grid` for a
// box of `width` x `height` and composites it into `surface` with `mode`, `opacity` and the
// optional `clip`. Triangles accumulate into one scratch layer, so shared edges leave no
// seams; degenerate triangles are skipped.
void drawWarped(Rasterizer& rasterizer, const Surface& surface, const QImage& picture,
                double pictureScale, const WarpGrid& grid, double width, double height,
                const Affine& localToDevice, BlendMode mode, double opacity, const Mask* clip);

} // namespace zuv::canvas
