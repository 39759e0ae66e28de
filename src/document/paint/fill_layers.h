#pragma once
// What a fill string is, and the fill layers a node paints (bottom first).

#include "../json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc::paint {

enum class FillKind {
    None,
    Solid,
    Linear,
    Radial,
    Angular,
    Diamond,
    Mesh,
    Texture,
    Image,
    Unknown
};

// None for "", "transparent" and "none"; Unknown for text that is no fill form (including a
// diamond SVG with fewer than two stops).
FillKind classifyFill(std::string_view fill);

struct FillLayer {
    std::string fill;   // the layer's fill value ("fill", else "color")
    double opacity = 1; // 0..1
    bool visible = true;
    std::string blendMode = "source-over"; // one of BLEND_MODES
    Json gradient;                         // stored gradient record; null when absent
    std::string imageId;                   // image layers: own, else the node's
    std::string imageScaleMode;            // image layers: own, else the node's
    Json imageTransform;                   // null when absent
    std::optional<double> imageTileScale;
};

// The node's fill layers in paint order. A `fills` list replaces `fill`: its object entries
// become layers (others are dropped). Without one, `fill` is the only layer, with
// `fillOpacity`, `fillHidden` and `fillBlendMode`; a missing or empty `fill` gives none.
// Hidden layers are included with visible false; callers skip them.
std::vector<FillLayer> readFillLayers(const Json& node);

} // namespace zuv::doc::paint
