#pragma once
// Normalisers: each takes a raw stored value and returns a valid one; none fails.

#include "json.h"
#include "node.h"

#include <array>
#include <string>
#include <string_view>

namespace zuv::doc {

inline constexpr std::array<std::string_view, 25> BLEND_MODES = {
    "source-over",  "multiply",    "screen",      "overlay",      "darken",
    "lighten",      "color-dodge", "color-burn",  "hard-light",   "soft-light",
    "difference",   "exclusion",   "hue",         "saturation",   "color",
    "luminosity",   "dissolve",    "linear-burn", "linear-dodge", "vivid-light",
    "linear-light", "pin-light",   "hard-mix",    "subtract",     "divide"};
inline constexpr const char* DEFAULT_BLEND_MODE = "source-over";

inline constexpr std::array<std::string_view, 4> BOOLEAN_OPERATIONS = {"union", "subtract",
                                                                       "intersect", "exclude"};
inline constexpr std::array<std::string_view, 3> REGION_INTENTS = {"place", "keep", "clear"};
inline constexpr const char* DEFAULT_REGION_INTENT = "place";

inline constexpr double DEFAULT_BRUSH_HARDNESS = 1.0;
inline constexpr double DEFAULT_SOFT_BRUSH_HARDNESS = 0.6;
inline constexpr double DEFAULT_FONT_SIZE = 32;
inline constexpr const char* DEFAULT_FONT_FAMILY =
    "system-ui, -apple-system, 'Segoe UI', sans-serif";
inline constexpr double LINE_HEIGHT_RATIO = 1.25;
inline constexpr double MIN_REGION_SIZE = 12;
inline constexpr const char* REGION_COLOR = "#FF0000";

std::string normalizeBlendMode(const Json* value);

struct NodeTransform {
    double rotation = 0;
    double shear = 0;
};
// Rotation into (-180, 180], shear clamped to +-80; regions get 0 and 0.
NodeTransform normalizeNodeTransform(const Json* rotation, const Json* shear, bool isRegion);
double normalizeRotation(double degrees);

// A number (finite, > 0, else 0) or {tl, tr, br, bl} collapsed to one number when equal.
Json normalizeCornerRadius(const Json* value);

struct CornerRadii {
    double tl = 0, tr = 0, br = 0, bl = 0;
    bool uniform = true;
    double radius = 0; // the uniform radius, 0 when not uniform
    std::array<double, 4> list() const { return {tl, tr, br, bl}; }
};
// Radii for drawing: clamped to half the shorter side and scaled down where two corners
// on one side would overlap.
CornerRadii resolveCornerRadii(const Json* value, double width, double height);

// Every text style field of a text node, with defaults, clamps and allowed values applied.
// Keys of `node` that are not text style fields are left alone.
void normalizeTextStyle(Json& node);
Json normalizeTextShadow(const Json* value);
double normalizePathHardness(const Json* value);
std::string normalizeRegionIntent(const Json* value);
// Trimmed name, or a discarded (null) value when empty or not a string.
Json normalizeNodeName(const Json* value);
// warpMesh, perspectiveCorners and puppetPins of an image node, as box fractions.
// `legacy` converts version-1 absolute coordinates (outside 0..1) into fractions.
void normalizeWarpControls(Json& node, bool legacy);

// Clamps `value` when numeric, else `fallback`.
double clampNumeric(const Json* value, double lo, double hi, double fallback);

bool isBlobUrl(const Json* value);

// Hex colour with 3, 4, 6 or 8 digits after '#'.
bool isHexColour(std::string_view s);

} // namespace zuv::doc
