#pragma once
// The layer effects the painter draws, read from a node's `effects` (record or importer
// list form) and `layerBlur`, clamped to the painter's limits. Document units.

#include "blend_modes.h"
#include "document/node.h"
#include "document/paint/gradient.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas {

struct ShadowEffect {
    double offsetX = 0, offsetY = 0;
    double blur = 0; // shadow blur; sigma is blur / 2
    double spread = 0;
    uint32_t colour = 0; // premultiplied, effect opacity included
    // Outer shadows: the mode they composite with, and whether they show through the
    // node's own translucent pixels (else they are cut out under its shape).
    BlendMode blend = BlendMode::SourceOver;
    bool showBehindTransparent = true;
};

// Colour and gradient overlays and the outline stroke, drawn over the painted node.
enum class StrokeAlign : uint8_t { Center, Inside, Outside };

struct OverlayEffects {
    uint32_t fillColour = 0; // colour overlay, premultiplied, opacity included; 0 = none
    bool gradient = false;   // gradient overlay
    std::vector<doc::paint::GradientStop> gradientStops;
    double gradientAngle = 90; // degrees, CSS direction
    double gradientOpacity = 1;
    uint32_t strokeColour = 0; // outline stroke; 0 = none
    double strokeWidth = 0;
    StrokeAlign strokePosition = StrokeAlign::Center; // "inside", "center", "outside"
    bool any() const { return fillColour || gradient || (strokeColour && strokeWidth > 0); }
};

// Satin: the silhouette moved both ways along `angle` by `distance`, blurred, their
// difference tinted inside the shape.
struct SatinEffect {
    uint32_t colour = 0; // premultiplied, opacity included; 0 = none
    double blur = 8, distance = 5, angle = 120;
    bool invert = false;
};

// Inner bevel lit from `angle`: highlights and shades from the slope of the blurred
// silhouette.
struct BevelEffect {
    bool on = false;
    double depth = 60, size = 8, angle = 135, softness = 30; // depth and softness percent
};

// Glass, besides its background blur: a tint and a highlight running in from `angle`.
struct GlassEffect {
    uint32_t tint = 0;    // premultiplied, opacity included; 0 = none
    double highlight = 0; // 0..1
    double angle = 135;
};

// Texture grain: dots of one colour, or of two picked at random.
struct GrainEffect {
    bool on = false;
    std::string colour = "#808080", secondary; // secondary empty: one colour
    double opacity = 0.18, density = 0.5, size = 2;
    uint32_t seed = 1;
    std::string blendMode = "overlay";
};

struct NodeEffects {
    std::vector<ShadowEffect> drop;  // drop shadows and outer glows, drawn under the node
    std::vector<ShadowEffect> inner; // inner shadows, drawn over the node inside its shape
    double layerBlur = 0;            // CSS blur: sigma = layerBlur
    double backgroundBlur = 0;       // blurs what lies behind the shape: sigma = value / 2
    OverlayEffects overlay;
    SatinEffect satin;
    BevelEffect bevel;
    GlassEffect glass;
    GrainEffect grain;
    // A text node's own `shadow`: the text body draws it under its stroke and glyphs, so it
    // needs no layer, but it counts in reach().
    std::optional<ShadowEffect> textShadow;
    // Effects that need the node painted into its own layer first.
    bool any() const {
        return !drop.empty() || !inner.empty() || layerBlur > 0 || overlay.any() || satin.colour ||
               bevel.on || glass.tint || glass.highlight > 0 || grain.on;
    }
    // Largest distance the effects reach beyond the node's outline.
    double reach() const;
    // Largest distance the inner effects (inner shadows and glows, satin, bevel) read across
    // the outline: a layer cut closer than this to a part of the node shows a false edge.
    double innerReach() const;
};

NodeEffects readNodeEffects(const doc::Node& node);

// A text node's `shadow` record unless it is absent, disabled (`enabled` false) or clear:
// colour (default black, its own alpha), blur 0..100 (8), offsets -200..200 (4 each), no
// spread. None for other kinds.
std::optional<ShadowEffect> readTextShadow(const doc::Node& node);

} // namespace zuv::canvas
