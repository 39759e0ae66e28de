#pragma once
// Texture patterns: a small SVG tile repeated over the box, with its settings carried in a
// data-zuv-texture attribute.

#include "../json.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc::paint {

inline constexpr std::array<std::string_view, 3> TEXTURE_PATTERNS = {"dots", "lines", "grid"};
inline constexpr const char* DEFAULT_TEXTURE_COLOR = "#757575";

struct TexturePattern {
    std::string pattern = "dots";              // one of TEXTURE_PATTERNS
    std::string color = DEFAULT_TEXTURE_COLOR; // "#rrggbb"
    double scale = 100;                        // percent, 25..400
    bool operator==(const TexturePattern&) const = default;
};

// Settings record to pattern: unknown patterns give "dots", colours other than "#rrggbb"
// the default, scale is clamped to 25..400 (non-numeric: 100).
TexturePattern normalizeTexture(const Json& settings);
Json textureToJson(const TexturePattern& texture);

// Tile edge in pixels: 16 x scale / 100.
double textureTileSize(double scale);

// The fill string of a tile e pixels square: dots draw a circle of radius e/8 at the
// centre, grid the top and left edges, lines three diagonal strokes from lower left to
// upper right; strokes are max(1, e/16) wide. The pattern is normalised first.
std::string buildTextureFill(const TexturePattern& texture);

// The settings of a texture fill; std::nullopt when `fill` carries no data-zuv-texture.
// Undecodable settings read as the defaults.
std::optional<TexturePattern> readTextureFill(std::string_view fill);

} // namespace zuv::doc::paint
