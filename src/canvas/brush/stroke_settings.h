#pragma once
// A brush stroke's parameters, read once from the tool settings at the press and clamped to
// their ranges, and the dab size a pressure gives. Plain data and math.

#include "canvas/render/blend_modes.h"
#include "canvas/tools/tool_settings.h"

#include <cstdint>

namespace zuv::canvas::brush {

// The stroke's parameters, read once from the tool settings at the press.
struct StrokeSettings {
    double width = 12, hardness = 0.6, opacity = 1, flow = 1, smoothing = 0;
    double roundness = 1, angle = 0;
    BlendMode mode = BlendMode::SourceOver;
    uint32_t colour = 0xffd4d4d4; // premultiplied, opaque
    bool pressureSize = false, pressureOpacity = false;
    bool erase = false;
};
// `tablet`: a pen device drives the stroke, so pressure sets the size.
StrokeSettings strokeSettings(const tools::ToolSettings& settings, bool erase, bool tablet);
// The dab diameter for a pressure: width x f(pressure) when pressure sets the size (f rises
// linearly from 0 to 1), at least 1.
double dabDiameter(const StrokeSettings& s, double pressure);

} // namespace zuv::canvas::brush
