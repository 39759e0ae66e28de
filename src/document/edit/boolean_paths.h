#pragma once
// Boolean path operations on outlines made of lines and cubic Béziers, for turning a boolean
// container into one path. The combination runs in 2Geom, which keeps the curves; because
// 2Geom gives wrong regions or fails on coincident edges, identical shapes and
// self-intersecting operands, every result is checked against Clipper's polygon result of
// the same operation (flattened to kFlattenTolerance) and Clipper's outline is used instead
// when the two disagree. Coordinates are document pixels; nothing here throws.

#include "document/json.h"
#include "document/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc::geom {

struct PathPoint {
    double x = 0, y = 0;
};

// One segment from the previous end point: a line, or a cubic with two control points.
struct PathSegment {
    bool cubic = false;
    PathPoint c1, c2, end;
};

// A closed subpath.
struct SubPath {
    PathPoint start;
    std::vector<PathSegment> segments;
};

// Filled with the non-zero rule unless a result says even-odd.
using Outline = std::vector<SubPath>;

enum class BooleanOp { Union, Subtract, Intersect, Exclude };
// "union", "subtract", "intersect", "exclude"; anything else is union.
BooleanOp parseBooleanOp(std::string_view operation);

inline constexpr double kFlattenTolerance = 0.05; // px, chord deviation for the polygon check

struct BooleanResult {
    Outline outline;
    // "2geom" (curves kept) or "clipper" (the polygon result, 2Geom having disagreed).
    std::string engine;
    // The outline's region is its even-odd fill (2Geom leaves holes in the outer outline's
    // direction); otherwise non-zero.
    bool evenOdd = false;
};

// a op b; the flags give the operands' fill rules.
BooleanResult combineOutlines(const Outline& a, const Outline& b, BooleanOp op,
                              bool aEvenOdd = false, bool bEvenOdd = false);

// The outline of one boolean source snapshot ({type, x, y, w, h, rotation, shear, flipH,
// flipV, cornerRadius, points, baseWidth, baseHeight, booleanOperation, booleanSources}) in
// its boolean's box coordinates, as the renderer draws it: rectangles with their corner
// radii, ellipses filling the box, paths closed, nested booleans evaluated.
Outline sourceOutline(const Json& source);

// The sources folded left with `operation`, as the renderer combines them. "engine" is
// "clipper" when any step used the polygon result. Errors: "boolean-sources-empty".
Result<BooleanResult> evaluateBooleanSources(const Json& sources, std::string_view operation);

// Area of the region, from a fine flattening (0.001 px).
double outlineArea(const Outline& outline, bool evenOdd = false);
size_t curveCount(const Outline& outline);

// Pen anchors {x, y, in, out, close, moveTo} relative to (originX, originY), each subpath
// closed.
Json outlineToPenPoints(const Outline& outline, double originX, double originY);

} // namespace zuv::doc::geom
