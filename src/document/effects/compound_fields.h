#pragma once
// Readers of the list- and record-valued fields shared by effects and adjustments:
// gradient stops, curve points and hue bands. Each accepts any stored value and never fails.

#include "document/json.h"

#include <array>
#include <string_view>

namespace zuv::doc {

inline constexpr std::array<std::string_view, 6> HUE_BAND_KEYS = {"reds",  "yellows", "greens",
                                                                  "cyans", "blues",   "magentas"};

// Stops of a gradient map or gradient overlay: [{color "#rrggbb", location 0..1}].
// Keeps entries with a "#rrggbb" colour and a numeric location (clamped), sorted by
// location (ties keep their stored order). Fewer than two: black at 0 to white at 1.
Json normalizeColourStops(const Json* value);
Json defaultColourStops();

// A curve: [{x, y}] with both in 0..1. Keeps points with numeric x and y (clamped), sorted
// by x; a point closer than 1e-6 in x to the point kept before it replaces that point.
// Fewer than two: the diagonal [(0, 0), (1, 1)].
Json normalizeCurvePoints(const Json* value);
Json defaultCurvePoints();

// Per-band hue shifts {band: {h -180..180, s, l -100..100}} for the HUE_BAND_KEYS.
// Non-numeric components count 0; bands whose three components are 0 are dropped, and the
// result is null when none remain.
Json normalizeHueBands(const Json* value);

} // namespace zuv::doc
