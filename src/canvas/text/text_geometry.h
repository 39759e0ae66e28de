#pragma once
// What a text node draws, as geometry in node-local pixels (0,0 = the node's top-left): the
// glyph outlines that the fill and the stroke (round joins) paint, the underline bars, and
// the highlight bands behind the lines. The scene painter fills these with the node's paints
// and effects like any other shape.

#include "text_layout.h"
#include "text_on_path.h"

#include <QPainterPath>
#include <QRectF>

#include <vector>

namespace zuv::canvas {

struct TextGeometry {
    QPainterPath glyphs;
    QPainterPath underline;
    std::vector<QRectF> highlights;
};

// Lays the text out (through the shared layout cache) and builds its geometry: on the node's
// text path when it has one, in columns from right to left when vertical, else in lines
// aligned within the node's width.
TextGeometry textGeometry(const doc::Node& node);

// The same from parts already at hand; `boxWidth` is the node's width used for alignment.
TextGeometry textGeometry(const TextStyle& style, const TextLayout& layout,
                          const std::optional<TextPathSpec>& path, double boxWidth);

} // namespace zuv::canvas
