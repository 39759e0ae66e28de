#pragma once
// Diamond gradients: an SVG data URL that draws the gradient and carries the record in its
// data attributes, so readers never interpret the drawing itself.

#include "gradient.h"

#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc::paint {

// The fill string for the angle, stops and geometry of `gradient` (normalised first; the
// type is ignored). The SVG is 100 x 100, stretched over the box, with four linear
// gradients from the centre to the geometry box's edge midpoints, each filling one triangle
// between the centre and two corners of the square -200..300, rotated by the angle.
std::string buildDiamondFill(const GradientFill& gradient);

// The record of a diamond fill, read from its data attributes only. Stop colours that are
// not 6- or 8-digit hex read as "#FFFFFF". std::nullopt when `fill` is not a diamond SVG or
// carries fewer than two stops.
std::optional<GradientFill> readDiamondFill(std::string_view fill);

} // namespace zuv::doc::paint
