#pragma once
// The layer effects the painter draws, read from a node's `effects` (record or importer
// list form) and `layerBlur`, clamped to the painter's limits. Document units.

#include "document/node.h"

#include <cstdint>
#include <vector>

namespace zuv::canvas {

struct ShadowEffect {
    double offsetX = 0, offsetY = 0;
    double blur = 0; // shadow blur; sigma is blur / 2
    double spread = 0;
    uint32_t colour = 0; // premultiplied, effect opacity included
};

struct NodeEffects {
    std::vector<ShadowEffect> drop;  // drop shadows and outer glows, drawn under the node
    std::vector<ShadowEffect> inner; // inner shadows, drawn over the node inside its shape
    double layerBlur = 0;            // CSS blur: sigma = layerBlur
    bool any() const { return !drop.empty() || !inner.empty() || layerBlur > 0; }
    // Largest distance the effects reach beyond the node's outline.
    double reach() const;
};

NodeEffects readNodeEffects(const doc::Node& node);

} // namespace zuv::canvas
