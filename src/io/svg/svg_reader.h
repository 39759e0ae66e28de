#pragma once
// SVG text to document nodes (the format tree of svg_tree.h walked into page nodes).
//
// Coordinates come out in page pixels: the root's viewBox maps onto the page (translated by
// its origin, scaled to `width` x `height` when both are given). Nodes are in paint order
// with `parentId` and `clipTo` links, every id new. The reader never fetches or opens
// anything the markup names: http(s):, file: and other non-local references (image hrefs
// other than data URLs, external `use`, CSS @import, url() to files) produce nothing and one
// warning each. Work is bounded: `use` expansion, nodes and path anchors have budgets;
// past them the rest is left out with a warning, never a hang. Plain C++, no Qt.

#include "svg_values.h"

#include "document/node.h"
#include "document/result.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::io::svg {

// Warning codes (each reported once per read).
inline constexpr const char* kWarnExternalReference = "svg-external-reference-ignored";
inline constexpr const char* kWarnWorkLimit = "svg-work-limit-reached";
inline constexpr const char* kWarnPatternPaint = "svg-pattern-paint-ignored";
inline constexpr const char* kWarnUnsupportedImage = "svg-image-unsupported";

// Advance width in pixels of `text` in a font; when absent, estimateTextSize's rule.
struct TextMeasureRequest {
    std::string_view text, fontFamily, fontWeight;
    double fontSize = 16;
    bool italic = false;
    double letterSpacing = 0;
};
using TextMeasure = std::function<double(const TextMeasureRequest&)>;

struct SvgReadOptions {
    // The checks applied to SVG from the image vectoriser: element whitelist, at most 8192
    // elements and depth 64, no event attributes or xml:base, only "#id" references, no
    // active styles, no circular references. A failure is the read's error.
    bool validateTree = false;
    bool preserveNamedGroups = false;
    bool preserveGaussianBlur = false;
    TextMeasure measure;
    // Budgets: elements walked (with `use` expansion), nodes made, path anchors in all.
    std::size_t maxWork = 2000000;
    std::size_t maxNodes = 250000;
    std::size_t maxAnchors = 1000000;
    // Largest page side; a larger viewBox or size is scaled down to fit.
    double maxPageSide = 100000;
};

struct SvgReadResult {
    std::vector<doc::NodePtr> nodes;
    doc::Rect bounds;     // union of the non-group boxes; else the viewBox; else 100 x 100
    ViewBox viewBox;      // as written (origin and size), else 0 0 width height
    double width = 0;     // page size: the viewBox mapped onto the page, else the bounds'
    double height = 0;
    std::vector<std::string> warnings;
};

// Errors: those of scanSvg (svg_tree.h); with validateTree, the vectoriser's messages
// ("Unsupported SVG element <{tag}>.", "SVG exceeds the editable layer limit.", ...).
Result<SvgReadResult> parseSvgStringToNodes(std::string_view text,
                                            const SvgReadOptions& options = {});

} // namespace zuv::io::svg
