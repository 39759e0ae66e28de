#pragma once
// The layout of a text node: lines, their widths and tops, the baseline; shared by the
// painter, auto size, hit testing and the exporters. Coordinates are pixels from the node's
// top-left corner.

#include "text_measurer.h"
#include "text_style.h"

#include <cstdint>
#include <vector>

namespace zuv::canvas {

struct TextLayout {
    std::vector<QString> lines;
    std::vector<int> paragraphIndexes; // paragraph of each line
    std::vector<double> widths;        // measured width of each line, letter spacing included
    std::vector<double> lineOffsets;   // top of each line
    double baseline = 0;               // from a line's top to its baseline
    double lineStep = 0;
};

// Width of `text` in the measurer's font, plus letterSpacing per UTF-16 unit when the
// measurer does not apply it itself.
double measureText(const TextMeasurer& measurer, const QString& text, double letterSpacing);

// Lays out `style.text`: case applied, split into paragraphs at line feeds, each wrapped
// at boxWidth when it is > 0 (one line per paragraph otherwise, and always when vertical).
// Paragraph breaks are cached per font, spacing and width, so an edit re-breaks only the
// paragraphs it changed.
TextLayout layoutText(const TextStyle& style, const TextMeasurer& measurer);

struct TextSize {
    double width = 0, height = 0;
};
// The box a text needs, rounded up: horizontal, max(boxWidth, longest line) by the last
// line's bottom; vertical, one line step per column by the longest column's characters at
// fontSize + letterSpacing each. Stroked text adds the stroke width to both.
TextSize autoSize(const TextStyle& style, const TextLayout& layout);

// What auto layout asks of a text child: the size the node's text takes when its box may
// be at most `maxWidth` wide. A node that wraps (boxWidth > 0) reflows at
// min(boxWidth, maxWidth); an auto-width node keeps its lines unless they pass maxWidth, and
// then wraps at it. maxWidth <= 0 or not finite means no limit. Vertical text is not
// reflowed. The same layout (and cache) the painter uses, so measured is drawn.
TextSize measureTextNode(const doc::Node& node, double maxWidth);

// Drops every cached paragraph break; called whenever a font finishes loading or fails.
void clearTextLayoutCache();
// Counts the cache's clearings: a text laid out under an older count may have other fonts now.
uint64_t textLayoutGeneration();
// Paragraph breaks held in the cache (for tests and the benchmark).
size_t textLayoutCacheSize();
// Paragraphs broken (not found in the cache) since start-up.
uint64_t paragraphsBroken();

} // namespace zuv::canvas
