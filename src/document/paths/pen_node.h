#pragma once
// Pen path nodes from anchors: the node a finished pen draft becomes, and a pen node with
// edited anchors written back.
//
// The box of a pen node is the outline's bounds (segment extrema included), grown by half
// the stroke width on every side when the path is stroked, at least 1 x 1; points are
// stored at the box size (baseWidth/baseHeight equal to the box).

#include "pen_anchor.h"

#include "document/document.h"
#include "document/result.h"

#include <string>

namespace zuv::doc::paths {

struct PenStyle {
    std::string stroke = "#D4D4D4";
    double strokeWidth = 1;
    // Pen mode "shape": filled with this colour at fill opacity 0.85.
    std::optional<std::string> fill;
};

// A new pen node from page anchors (the last anchor's `close` closes it). Null with fewer
// than two anchors.
NodePtr buildPenNode(const PenAnchors& pageAnchors, const PenStyle& style);

// The document with the new pen node inserted into the frame under the first anchor.
// Errors: kTooFewAnchors, or the insertion's refusal.
struct AddedPen {
    PageDocument doc;
    std::string id;
};
Result<AddedPen> addPenNode(const PageDocument& doc, const PenAnchors& pageAnchors,
                            const PenStyle& style);

// `node` with its anchors replaced by `pageAnchors` (page units). The box is recomputed in
// the node's own unrotated frame and its position moved so that the node's rotation,
// shear and flips map every anchor to the page point given: a transformed path does not
// jump. Null when the node is not a pen path, no anchor is left, or its transform has no
// inverse.
NodePtr withPageAnchors(const Node& node, const PenAnchors& pageAnchors);

// Whether the node's stroke paints (a colour other than none/transparent, width > 0).
bool isStroked(const Node& node);

// `doc` with node `id` replaced by `node`; unchanged when absent.
PageDocument replaceNode(const PageDocument& doc, const std::string& id, NodePtr node);

} // namespace zuv::doc::paths
