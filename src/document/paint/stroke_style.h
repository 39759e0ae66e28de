#pragma once
// How a node's stroke is drawn, derived from its stroke fields. Widths and dash lengths are
// document pixels.

#include "../json.h"

#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc::paint {

struct StrokeStyle {
    double width = 0;                     // strokeWidth, finite and >= 0
    std::string cap = "round";            // "butt", "round", "square"; dotted forces "round"
    std::string join = "round";           // "miter", "round", "bevel"
    std::string dash = "solid";           // "solid", "dashed", "dotted" or "custom"
    std::vector<double> dashPattern;      // on/off lengths, even count; empty draws solid
    double miterLimit = 4;                // >= 1
    std::string align = "center";         // "center", "inside", "outside"
    std::string widthProfile = "uniform"; // "uniform", "taperIn", "taperOut", "taperBoth"
};

// Unknown values take the defaults above. `closedShape` false (an open path) always
// strokes on the centre line.
StrokeStyle readStrokeStyle(const Json& node, bool closedShape);

// The dash pattern of a `strokeDash` value at width w (w <= 0 or non-finite counts as 1):
// "dashed" [3w, 2w], "dotted" [0, 2w], a list keeps its finite non-negative numbers and
// repeats an odd count once; solid, unknown values, an empty result and an all-zero list
// (which would never advance along the path) give an empty pattern.
std::vector<double> buildDashPattern(const Json* strokeDash, double width);

// s(u) = u^2 (3 - 2u) on u clamped to [0, 1].
double taperCurve(double u);
// Width factor at path parameter t in [0, 1]: taperIn s(t), taperOut s(1 - t),
// taperBoth s(sin(pi t)), anything else 1.
double strokeWidthScale(std::string_view profile, double t);

} // namespace zuv::doc::paint
