#pragma once
// Placing characters one by one along a guide path: each centred on its point of the line
// its centres follow (the guide moved off by half the glyph height, corners rounded) and
// turned to that line's tangent there, so consecutive centres lie their advances apart.

#include "document/node.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace zuv::canvas {

struct TextPathSpec {
    std::vector<QPointF> points; // node-local pixels
    bool closed = false;
    double startOffset = 0; // pixels along the path, -500..2000
    bool bottom = false;    // glyphs hang below the path instead of standing on it
    bool reverse = false;   // run the path from its end
    std::string align = "left";
};

// The node's `textPath`, or none when it has none or its guide has fewer than two distinct
// points (such text is laid out as ordinary lines). Points come from `points` or, failing
// that, the positions of `anchors` ({x, y} records or [x, y] pairs); with `coordinateSpace`
// "page" they are moved into the node's local space.
std::optional<TextPathSpec> readTextPath(const doc::Node& node);

struct PlacedGlyph {
    QString text;     // one code point
    QPointF centre;   // node-local pixels
    double angle = 0; // radians, the tangent's direction
    size_t index = 0; // position in the input lists
};

// Places characters of the given advances (pixels, letter spacing included). `rise` moves
// the centres off the path along its normal (half the glyph height: above for the top side,
// below for the bottom side); distances are measured along that centre line, so each centre
// lies half its own advance plus half the previous one past the previous centre, and its
// corners are rounded over about four rises (less where the segments are short). The run
// starts at startOffset, shifted by align: "left" 0, "center" half and "right" all of the
// centre line's length less the run's own length. Characters past the ends of an open path
// are dropped; on a closed path they wrap around (its seam stays an unrounded corner).
std::vector<PlacedGlyph> placeOnPath(const TextPathSpec& path, const std::vector<QString>& glyphs,
                                     const std::vector<double>& advances, double rise);

} // namespace zuv::canvas
