#pragma once
// Strokes whose width follows a width profile (`strokeWidthProfile` "taperIn", "taperOut",
// "taperBoth"): the width at path parameter t (arc length over the whole path's length)
// is the stroke width times the profile's factor. Joins and ends are round, dash ends too;
// dashes restart at each subpath.

#include "node_shape.h"

namespace zuv::canvas {

// The area covered by the stroke, for the non-zero rule, in the path's own units;
// `widthScale` multiplies the width (2 for inside and outside alignment). A uniform
// profile gives the ordinary stroke outline.
Path strokeArea(const Path& path, const StrokeGeometry& stroke, double widthScale);

} // namespace zuv::canvas
