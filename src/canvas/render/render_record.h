#pragma once
// A node read once for painting: kind, blend, opacity, effects, paints, strokes, outline,
// placement and bounds resolved into types, with the painter's defaults and clamps applied.
// Nodes are immutable, so a record stays right for as long as its node lives; the painter
// works on records and leaves the node's JSON alone on the common paths (plain shapes,
// frames and text). Text outlines depend on the fonts loaded: a text record is built again
// once fonts change.

#include "blend_modes.h"
#include "node_effects.h"
#include "node_shape.h"
#include "shape_outlines.h"

#include "document/document.h"
#include "document/paint/colour.h"
#include "document/paint/fill_layers.h"
#include "document/paint/stroke_style.h"
#include "engine/index/spatial_index.h"

#include <memory>
#include <optional>
#include <vector>

namespace zuv::canvas {

enum class StrokeAlign : uint8_t { Center, Inside, Outside };

struct FillPaint {
    doc::paint::FillLayer layer;
    doc::paint::FillKind kind = doc::paint::FillKind::None;
    // The layer's own mode; nodeBlend: the layer says "source-over" and takes the node's.
    BlendMode mode = BlendMode::SourceOver;
    bool nodeBlend = true;
    double opacity = 1; // 0..1
    // Solid layers: the parsed colour (none: it paints nothing).
    std::optional<doc::paint::Rgba> solid;
    // The premultiplied pixel of a solid layer at `alpha` (0..1) times its colour's alpha.
    uint32_t solidPixel(double alpha) const;
};

struct StrokePaint {
    doc::paint::StrokeStyle style; // width clamped, dash pattern built (empty: solid)
    std::string paint;
    double opacity = 1;
    StrokeAlign align = StrokeAlign::Center;
};

// Laid out for the draw loop: what every node's frame reads comes first, the effects
// (read only by nodes that have some) last.
struct RenderRecord {
    doc::NodeKind kind = doc::NodeKind::Rect;
    bool group = false, frame = false, container = false;
    bool ownHidden = false; // `visible` false on the node itself
    bool isolates = false;
    bool clipsContent = false; // a frame that clips its members
    bool squareCorners = true;
    bool hasMask = false, hasAdjustments = false, hasWarp = false;
    bool anyEffects = false; // fx.any()
    bool placeable = false;  // toPage is finite
    bool outlineReady = false;
    BlendMode blend = BlendMode::SourceOver;
    double opacity = 1;
    double reach = 0;     // fx.reach()
    engine::Box bounds{}; // visual bounds on the page
    Affine toPage;

    // The outline, built once; text's with the fonts of `textGeneration`
    // (textLayoutGeneration()), after which the record is built again.
    NodeOutline outline;
    uint64_t textGeneration = 0;
    std::string highlight; // text: the highlight paint behind its lines, empty for none
    std::vector<FillPaint> fills; // only for closed outlines, as drawn
    std::vector<StrokePaint> strokes;

    // A `depth` extrusion: where the outline is stamped (farthest first) and in what colour
    // (premultiplied); none when off.
    std::vector<PointF> depthStamps;
    uint32_t depthColour = 0;

    NodeEffects fx;
};

std::shared_ptr<const RenderRecord> buildRenderRecord(const doc::Node& node);

// The strokes the painter draws for a node whose outline is `closed` or not: visible ones
// with a width and a paint, dash patterns too fine to draw dropped.
std::vector<StrokePaint> readStrokePaints(const doc::Node& node, bool closed);

} // namespace zuv::canvas
