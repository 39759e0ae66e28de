#pragma once
// Mesh gradients: colour blobs blended over the first point's colour, stored as an SVG data
// URL whose data attributes carry the points and blur.

#include "../result.h"
#include "colour.h"
#include "gradient.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc::paint {

struct MeshGradient {
    std::vector<MeshPoint> points;
    double blur = DEFAULT_MESH_BLUR; // percent of the box; builders keep it in 10..100
};

inline constexpr std::array<std::string_view, 4> MESH_PRESET_NAMES = {"aurora", "sunset", "ocean",
                                                                      "neon"};
inline constexpr double MIN_MESH_BLUR = 10;
inline constexpr double MAX_MESH_BLUR = 100;
inline constexpr int MESH_TILE_SIZE = 256;       // pixels of the rasterised tile
inline constexpr int MESH_TILE_CACHE_LIMIT = 32; // tiles kept, least recently used first out

// The points of a named preset; std::nullopt for an unknown name.
std::optional<std::vector<MeshPoint>> meshPreset(std::string_view name);

// The fill string. Fewer than two usable points (finite x and y) use the aurora preset;
// blur is clamped to 10..100 (non-finite: 45); colours become "#RRGGBB" (unreadable: white)
// with their alpha folded into the opacity, which is clamped to 0..100.
std::string buildMeshFill(const std::vector<MeshPoint>& points, double blur);

// The stored points and blur as they are. std::nullopt when `fill` is not a mesh SVG; a
// mesh whose point data cannot be decoded reads as the aurora preset with blur 45.
std::optional<MeshGradient> readMeshFill(std::string_view fill);

// Stored point records: objects with numeric x and y (others dropped), `color` (a string,
// else white) and `opacity` (numeric, else 100). Anything but a list gives none.
std::vector<MeshPoint> meshPointsFromJson(const Json* list);

// What the renderer needs to rasterise one mesh tile, all in tile pixels.
struct MeshBlob {
    double x = 0, y = 0;
    double radius = 0; // round(blur x 1.5) x 256 / 100
    Rgba color;        // alpha = point opacity x colour alpha
};
struct MeshRaster {
    int size = MESH_TILE_SIZE;
    Rgba background; // first point's colour, opaque
    std::vector<MeshBlob> blobs;
    double layerOpacity = 1; // applied by a final destination-in pass when below 1
};

// Fails with "Invalid mesh gradient points" when fewer than two points are stored.
// Blur outside 10..100 is clamped; unreadable colours draw white.
Result<MeshRaster> meshRasterInputs(const MeshGradient& mesh, double layerOpacity = 1);

} // namespace zuv::doc::paint
