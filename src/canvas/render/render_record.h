#pragma once
// A node read once for painting: kind, blend, opacity, effects, paints, strokes, outline,
// placement and bounds resolved into types, with the painter's defaults and clamps applied.
// Nodes are immutable, so a record stays right for as long as its node lives; the painter
// works on records and leaves the node's JSON alone on the common paths (plain shapes,
// frames and text). Text outlines depend on the fonts loaded: a text record is built again
// once fonts change.

#include "blend_modes.h"
#include "colour_adjustments.h"
#include "node_effects.h"
#include "node_shape.h"
#include "paint_shader.h"
#include "shape_outlines.h"
#include "warp_drawing.h"

#include "document/document.h"
#include "document/paint/colour.h"
#include "document/paint/fill_layers.h"
#include "document/paint/stroke_style.h"
#include "engine/index/spatial_index.h"

#include <memory>
#include <optional>
#include <vector>

namespace zuv::canvas {

// A paint prepared for drawing: classified, its colour or gradient parsed, a mesh
// gradient's tile drawn, an image layer's key and fit resolved.
struct FillPaint {
    doc::paint::FillLayer layer;
    doc::paint::FillKind kind = doc::paint::FillKind::None;
    // The layer's own mode; nodeBlend: the layer says "source-over" and takes the node's.
    BlendMode mode = BlendMode::SourceOver;
    bool nodeBlend = true;
    double opacity = 1; // 0..1
    // Solid layers: the parsed colour (none: it paints nothing).
    std::optional<doc::paint::Rgba> solid;
    std::shared_ptr<const doc::paint::GradientFill> gradient; // linear, radial, angular, diamond
    std::shared_ptr<const QImage> meshTile;                   // mesh, at full opacity
    std::string imageKey;                                     // image: image id, else URL
    ImageFit imageFit;                                        // image
    // The premultiplied pixel of a solid layer at `alpha` (0..1) times its colour's alpha.
    uint32_t solidPixel(double alpha) const;
};

// Prepares a fill layer; an image layer without its own scale mode, position or tile
// scale takes `nodeFit`'s.
FillPaint fillPaintOf(doc::paint::FillLayer layer, const ImageFit& nodeFit = {});
// A paint given as a fill string (stroke and highlight paints).
FillPaint paintOf(std::string fill, const ImageFit& nodeFit = {});

struct StrokePaint {
    StrokeGeometry geometry; // width clamped, dash pattern built (empty: solid)
    FillPaint paint;
    double opacity = 1;
    StrokeAlign align = StrokeAlign::Center;
};

// Laid out for the draw loop: what every node's frame reads comes first, the effects
// (read only by nodes that have some) last.
inline constexpr uint8_t kSideTop = 1, kSideRight = 2, kSideBottom = 4, kSideLeft = 8;
inline constexpr uint8_t kAllSides = 15;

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
    std::optional<FillPaint> highlight; // text: the paint behind its lines
    std::vector<FillPaint> fills; // only for closed outlines, as drawn
    std::vector<StrokePaint> strokes;
    uint8_t strokeSides = kAllSides; // box-like nodes: the sides their strokes draw

    // Images: how the bitmap fills the box, its crop (bitmap pixels) and the stored unit
    // transform (`imageTransform`, invertible), which wins over the fit.
    ImageFit imageFit;
    std::optional<IntRect> imageCrop;
    std::optional<Affine> imageUnit;
    std::optional<doc::Rect> maskBox; // box-local; none: the node box
    std::shared_ptr<const WarpSpec> warp; // hasWarp
    // Adjustments (hasAdjustments): prepared once; a stored value that is no record is
    // reported as unreadable each time it would apply.
    std::shared_ptr<const AdjustmentProgram> adjustments;
    bool adjustmentsUnreadable = false;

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
