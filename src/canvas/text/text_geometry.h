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

// One character on a text path with its outline (node-local pixels).
struct PathGlyph {
    PlacedGlyph place;
    QPainterPath outline;
};

// What a path carries: the text after its case change, paragraphs joined by one space (a
// path is one line, so the box's wrapping does not apply).
QString pathRunText(const TextStyle& style);

// The code points of pathRunText(style) placed on `path` in `font`, with the advances the
// shaper gives them in the whole run; characters that fall off an open path are absent.
std::vector<PathGlyph> pathGlyphs(const TextStyle& style, const TextPathSpec& path,
                                  const QFont& font);

// The same from parts already at hand; `boxWidth` is the node's width used for alignment.
TextGeometry textGeometry(const TextStyle& style, const TextLayout& layout,
                          const std::optional<TextPathSpec>& path, double boxWidth);

} // namespace zuv::canvas
