#pragma once
// Neighbourhood filters of adjustments and live filters (blur, sharpen, noise, ...), in
// place over ARGB32 premultiplied pixels. Sizes are document units times the context's
// scale, so a filter looks the same at every zoom.

#include "colour_adjustments.h"

#include "document/json.h"

#include <QImage>

#include <string_view>

namespace zuv::canvas {

// Applies filter `kind` at `strength` (0..100; clamped) with its extra fields read from
// `params` (motion blur `angle`). False, and `image` untouched, for a kind not drawn here.
bool applyFilter(QImage& image, std::string_view kind, const doc::Json& params, double strength,
                 const FilterContext& context);

} // namespace zuv::canvas
