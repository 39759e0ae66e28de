#pragma once
// Device-pixel arithmetic of the stage: the dirty rectangle of a preview edit, the tile
// scale of a moving camera and the tile grid.

#include "canvas/render/rasterizer.h"
#include "canvas/render/render_options.h"

#include "document/node.h"

#include <QSize>

#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas {

// Tiles are 512 x 512 device pixels at the tile scale, drawn from images with a 1-pixel
// border on every side.
inline constexpr int kStageTileSize = 512;
inline constexpr int kStageTileBorder = 1;
inline constexpr int kStageTileImageSide = kStageTileSize + 2 * kStageTileBorder;
inline constexpr size_t kStageTileBytes = size_t(kStageTileImageSide) * kStageTileImageSide * 4;
// Tile cache and still-frame snapshot budgets.
inline constexpr size_t kStageCacheBudget = size_t(48) << 20;

// Zoom quantised to quarter octaves times the device pixel ratio capped at 2:
// 2^(round(log2(zoom) x 4) / 4) x min(dpr, 2). Non-finite or non-positive inputs read as 1.
double tileScale(double zoom, double dpr);

// "{scale}:{column}:{row}", the scale in its shortest round-trip decimal form.
std::string tileKey(double scale, int column, int row);

// The union of document-space rectangles mapped to device pixels (p x zoom + pan, times
// dpr), rounded outward and clamped to the device size. Nothing when no rectangle is
// finite and non-empty or the result is empty.
std::optional<IntRect> dirtyDeviceRect(const std::vector<doc::Rect>& rects,
                                       const Viewport& viewport, double dpr, QSize device);

// A partial repaint pays off only below half of the stage's device pixels.
bool partialRepaintPaysOff(const IntRect& rect, QSize device);

// Columns and rows of the tiles (at `scale`, device pixels per document unit) that cover
// the device rectangle of a stage seen through `viewport` at `dpr`.
struct TileRange {
    int column0 = 0, row0 = 0, column1 = -1, row1 = -1; // inclusive
    long long count() const {
        return column1 < column0 || row1 < row0
                   ? 0
                   : (long long)(column1 - column0 + 1) * (row1 - row0 + 1);
    }
};
TileRange visibleTiles(const Viewport& viewport, double dpr, QSize device, double scale);

// The document rectangle a tile image covers, its border included.
doc::Rect tileDocumentRect(double scale, int column, int row);

} // namespace zuv::canvas
