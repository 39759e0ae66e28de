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

// One stroke a node draws: the style, the paint text and its opacity (0 … 1).
struct StrokeLayer {
    StrokeStyle style;
    std::string paint;
    double opacity = 1;
};

// The strokes of a node, bottom first: the visible entries of a non-empty `strokes` list
// (each may set `stroke`, `strokeWidth`, `strokeOpacity`, and on closed shapes
// `strokeAlign`, over the node's own style), else the node's `stroke` unless `strokeHidden`.
// `closedShape` as for readStrokeStyle; `defaultInside` makes a node without `strokeAlign`
// stroke inside (closed shapes other than paths). Layers without paint or width are kept:
// callers drop them by their own limits. Width and dash are not clamped here.
std::vector<StrokeLayer> readStrokeLayers(const Json& node, bool closedShape, bool defaultInside);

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
