#pragma once
// SVG path data to pen anchors: moves start subpaths, curves become handles, closes keep
// their flag. Quadratic curves are raised to cubics, arcs split into cubic pieces of at
// most 90 degrees, smooth shorthands reflect the previous control point. Plain C++.

#include "svg_values.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace zuv::io::svg {

struct Anchor {
    double x = 0, y = 0;
    // Absolute control points (not offsets) of the segments into and out of the anchor.
    std::optional<Matrix::P> in, out;
    bool close = false;  // ends a closed subpath
    bool moveTo = false; // starts a subpath
};

struct PathData {
    std::vector<Anchor> anchors;
    bool truncated = false; // stopped at the anchor limit
};

// Reads until the first malformed command (what came before is kept, as browsers do).
// At most `maxAnchors` anchors.
PathData parsePathData(std::string_view d, size_t maxAnchors);

// Anchors through a matrix (control points included).
void transformAnchors(std::vector<Anchor>& anchors, const Matrix& m);

} // namespace zuv::io::svg
