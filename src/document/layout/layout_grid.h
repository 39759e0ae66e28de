#pragma once
// Layout grids (`layoutGrid` on a frame): square grids, columns or rows drawn over the
// frame as guides, and their geometry in page pixels for the renderer.

#include "document/json.h"
#include "document/node.h"

#include <string>
#include <vector>

namespace zuv::doc::layout {

enum class GridType { Grid, Columns, Rows };

struct LayoutGrid {
    bool enabled = false; // false only for a missing record or `enabled` stored as false
    GridType type = GridType::Grid;
    int size = 8;    // square step, 1..512
    int count = 12;  // columns or rows, 1..64
    int gutter = 16; // 0..512
    int margin = 16; // 0..512
    std::string colour = "#FF3B30";
    bool operator==(const LayoutGrid&) const = default;
};

inline constexpr const char* DEFAULT_GRID_COLOUR = "#FF3B30";

LayoutGrid normalizeLayoutGrid(const Json* value);
Json layoutGridJson(const LayoutGrid& grid);

struct GridLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const GridLine&) const = default;
};

struct LayoutGridGeometry {
    std::vector<Rect> bands;
    std::vector<GridLine> lines;
    std::string colour = DEFAULT_GRID_COLOUR;
    double opacity = 0;
};

// Nothing (opacity 0) for a box without positive size or a disabled grid. Square grids
// give lines every `size` pixels inside the box (opacity 0.12); columns and rows give
// bands between the margins, `gutter` apart (opacity 0.08). A grid so dense that it
// would draw more than kMaxGridLines lines per axis draws none.
LayoutGridGeometry layoutGridGeometry(const Rect& frame, const LayoutGrid& grid);
inline constexpr int kMaxGridLines = 100000;

} // namespace zuv::doc::layout
