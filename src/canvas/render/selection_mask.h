#pragma once
// Coverage of a pixel selection record over an image's pixel grid, for live filters limited
// by a selection (`mask`).
//
// The record is {nodeId, contours, bounds, feather}: `contours` is a list of closed rings,
// each a list of [x, y] points in page coordinates, and the inside is their even-odd fill;
// `feather` (document units, clamped to 0..kMaxSelectionFeather) softens the edge with a
// Gaussian. Only `contours` and `feather` are read; `bounds` is derived data and not trusted.

#include "path.h"

#include "document/json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zuv::canvas {

// Bounds on what a selection may cost: points read, rasterizer cells (estimated per edge
// from the rows and columns it crosses inside the grid), feather in document units and the
// feather's sigma in grid pixels (its blur pads the grid by 3 sigma on each side).
inline constexpr size_t kMaxSelectionPoints = 262144;
inline constexpr double kMaxSelectionCells = 1 << 22;
inline constexpr double kMaxSelectionFeather = 1000;
inline constexpr double kMaxSelectionSigma = 256;

struct SelectionCoverage {
    // width x height bytes, row-major, 0 outside .. 255 inside; empty when `error` is set.
    std::vector<uint8_t> data;
    int width = 0, height = 0;
    bool any = false; // some pixel of the grid is covered
    // "" on success, else "adjustment-mask-invalid" (not a record, `contours` not a list, a
    // ring or point that is not a list of finite numbers), "adjustment-mask-empty" (no ring
    // of three points or more), "adjustment-mask-too-complex" (over the point or cell
    // bounds above).
    std::string error;
};

// The even-odd fill of `mask`'s rings mapped by `pageToGrid` (page units to grid pixels)
// onto a `width` x `height` grid, antialiased, then blurred with sigma
// sqrt(f (f + 1)) x grid scale for feather f: the variance of three box passes of radius f,
// which is how the selection tools feather. Rings of fewer than three points enclose
// nothing and are skipped. Mapped coordinates are clamped to +-1e7 pixels.
SelectionCoverage selectionCoverage(const doc::Json& mask, const Affine& pageToGrid, int width,
                                    int height);

// The Gaussian sigma, in grid pixels, of feather `feather` (document units) at `scale` grid
// pixels per unit, after the clamps above; 0 for no feather. Exposed for tests.
double selectionFeatherSigma(double feather, double scale);

} // namespace zuv::canvas
