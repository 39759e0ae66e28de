#pragma once
// The box a node may paint into, in page units: its transformed bounds grown on every side
// by stroke extent + 3 x blur extent + shadow extent. The whole stroke width is added, not
// half, so the box is a conservative superset of the painted area.

#include "document/node.h"

namespace zuv::engine {

struct Box {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool operator==(const Box&) const = default;
};

// Stroke: the larger of `strokeWidth` (when the node has a `stroke`) and the width of an
// enabled record-form `effects.stroke`. Blur: `layerBlur` and list-form "layer-blur"
// entries. Shadow: 2 * blur + spread + max(|dx|, |dy|) over the `shadow` record, list-form
// "drop-shadow" entries and record-form `shadow` and `glow`. Each part is at least 0.
double visualExtent(const doc::Node& node);
Box visualBounds(const doc::Node& node);

} // namespace zuv::engine
