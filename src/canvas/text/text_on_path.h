#pragma once
// Placing characters one by one along a guide path: each centred on its point of the path
// and turned to the path's tangent there.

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
};

// Places characters of the given advances (pixels, letter spacing included). The run starts
// at startOffset, shifted by align: "left" 0, "center" half and "right" all of the path
// length less the run's own length. Characters past the ends of an open path are dropped; on
// a closed path they wrap around. `rise` moves each centre off the path along its normal
// (half the glyph height: above for the top side, below for the bottom side).
std::vector<PlacedGlyph> placeOnPath(const TextPathSpec& path, const std::vector<QString>& glyphs,
                                     const std::vector<double>& advances, double rise);

} // namespace zuv::canvas
