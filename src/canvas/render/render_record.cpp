/*
 * Turns a document node into a render record whose loosely typed JSON properties are already
 * parsed, range-checked and converted for painting. The small readers at the top each take one
 * property and fall back to a default or to nothing when it is malformed. Fill layers, stroke
 * paints and text highlights all end in fillPaintOf, which prepares whatever their kind needs: a
 * colour, a gradient, a mesh tile or an image key. buildRenderRecord calls these and adds flags,
 * effects, transform and bounds; text nodes take a separate, earlier exit.
 */
#include "render_record.h"

#include "limits.h"
#include "surface.h"

#include "canvas/text/text_layout.h"

#include "document/effects/adjustments.h"
#include "document/normalise.h"
#include "document/paint/colour.h"
#include "document/paint/image_fill.h"
#include "engine/index/visual_bounds.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace dp = doc::paint;

namespace {

// Unknown or empty names fall back to centre.
StrokeAlign alignOf(std::string_view a) {
    if (a == "inside") return StrokeAlign::Inside;
    if (a == "outside") return StrokeAlign::Outside;
    return StrokeAlign::Center;
}

bool squareCornered(const doc::Node& node) {
    doc::CornerRadii r =
        doc::resolveCornerRadii(node.get("cornerRadius"), node.width(), node.height());
    return r.tl <= 0 && r.tr <= 0 && r.br <= 0 && r.bl <= 0;
}

// `strokeSides`: a side draws unless false.
uint8_t strokeSidesOf(const doc::Node& node) {
    const doc::Json* sides = node.get("strokeSides");
    // A missing or malformed record means all four sides, not none.
    if (!sides || !sides->is_object()) return kAllSides;
    uint8_t bits = 0;
    const std::pair<const char*, uint8_t> keys[] = {
        {"top", kSideTop}, {"right", kSideRight}, {"bottom", kSideBottom}, {"left", kSideLeft}};
    for (auto [key, bit] : keys) {
        const doc::Json* v = doc::field(*sides, key);
        // Only a literal boolean false removes a side: {"top": false, "left": 0} still draws
        // right, bottom and left.
        if (!(v && v->is_boolean() && !v->get<bool>())) bits |= bit;
    }
    return bits;
}

// All or nothing: one missing or non-finite number, or a size of zero or less, discards the whole
// crop.
std::optional<IntRect> imageCropOf(const doc::Node& node) {
    const doc::Json* crop = node.get("crop");
    if (!crop) return std::nullopt;
    auto x = doc::finiteNumber(*crop, "x"), y = doc::finiteNumber(*crop, "y");
    auto cw = doc::finiteNumber(*crop, "width"), ch = doc::finiteNumber(*crop, "height");
    if (!(x && y && cw && ch && *cw > 0 && *ch > 0)) return std::nullopt;
    // Past the int range nothing of a bitmap is left anyway.
    auto clampInt = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    // The position is truncated and the size rounded up: x 10.7 and width 20.2 become 10 and 21.
    // The clamp also keeps x + width within int, at most 2e9.
    return IntRect{clampInt(*x), clampInt(*y), clampInt(std::ceil(*cw)), clampInt(std::ceil(*ch))};
}

std::optional<Affine> imageUnitOf(const doc::Node& node) {
    const doc::Json* t = node.get("imageTransform");
    if (!t || !t->is_array() || t->size() != 6) return std::nullopt;
    double v[6];
    for (size_t i = 0; i < 6; ++i) {
        auto n = doc::finiteNumber(&(*t)[i]);
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    Affine unit{v[0], v[1], v[2], v[3], v[4], v[5]};
    // A singular matrix inverts to NaN and is refused here, so users of the result can invert it.
    // [1, 0, 2, 0, 0, 0] has determinant 1 * 0 - 0 * 2 = 0 and gives nothing.
    if (!unit.inverted().isFinite()) return std::nullopt;
    return unit;
}

std::optional<doc::Rect> maskBoxOf(const doc::Node& node) {
    const doc::Json* box = node.get("maskBox");
    if (!box) return std::nullopt;
    auto x = doc::finiteNumber(*box, "x"), y = doc::finiteNumber(*box, "y");
    auto w = doc::finiteNumber(*box, "width"), h = doc::finiteNumber(*box, "height");
    if (!(x && y && w && h && *w > 0 && *h > 0)) return std::nullopt;
    return doc::Rect{*x, *y, *w, *h};
}

ImageFit nodeImageFit(const doc::Node& node, const char* defaultMode) {
    return readImageFit(node.string("imageScaleMode", defaultMode),
                        node.string("imagePosition", "center"), node.number("imageTileScale", 1));
}

} // namespace

// Takes the layer by value because it ends up stored inside the paint. A fill that fails to parse
// still yields a paint, with the member for its kind left unset.
FillPaint fillPaintOf(dp::FillLayer layer, const ImageFit& nodeFit) {
    FillPaint f;
    f.kind = dp::classifyFill(layer.fill);
    f.nodeBlend = layer.blendMode == "source-over";
    f.mode = f.nodeBlend ? BlendMode::SourceOver : blendModeFromName(layer.blendMode);
    f.opacity = clampFinite(layer.opacity, 0, 1, 1);
    switch (f.kind) {
    case dp::FillKind::Solid:
        f.solid = dp::parseColour(layer.fill);
        break;
    case dp::FillKind::Linear:
    case dp::FillKind::Radial:
    case dp::FillKind::Angular:
    case dp::FillKind::Diamond:
        f.gradient = std::make_shared<const dp::GradientFill>(dp::parseGradientFill(layer.fill));
        break;
    case dp::FillKind::Mesh:
        // Built at opacity 1: the layer's opacity stays in f.opacity and is not baked into the
        // tile.
        if (QImage tile = meshTile(layer.fill, 1); !tile.isNull())
            f.meshTile = std::make_shared<const QImage>(std::move(tile));
        break;
    case dp::FillKind::Image: {
        f.imageKey = layer.imageId;
        // An explicit image id wins; the URL inside the fill string is only the fallback.
        if (auto url = dp::imageFillUrl(layer.fill); f.imageKey.empty() && url) f.imageKey = *url;
        f.imageFit = nodeFit;
        // Only the mode is taken from the layer, so the node's anchor survives; the empty anchor
        // passed here is discarded.
        if (!layer.imageScaleMode.empty())
            f.imageFit.mode = readImageFit(layer.imageScaleMode, "", 1).mode;
        // Passed through readImageFit so that the layer's scale obeys the same finite and positive
        // rule as the node's.
        if (layer.imageTileScale)
            f.imageFit.tileScale = readImageFit("", "", *layer.imageTileScale).tileScale;
        break;
    }
    default:
        break;
    }
    // Must come last: the cases above still read the layer's strings.
    f.layer = std::move(layer);
    return f;
}

FillPaint paintOf(std::string fill, const ImageFit& nodeFit) {
    dp::FillLayer layer;
    layer.fill = std::move(fill);
    return fillPaintOf(std::move(layer), nodeFit);
}

// Gives 0, a clear pixel, when there is no parsed colour. The paint's own opacity is not applied
// here, so callers include it in `alpha`.
uint32_t FillPaint::solidPixel(double alpha) const {
    if (!solid) return 0;
    return premultipliedColour(solid->r, solid->g, solid->b, solid->a * clampFinite(alpha, 0, 1, 1));
}

std::vector<StrokePaint> readStrokePaints(const doc::Node& node, bool closed) {
    std::vector<StrokePaint> out;
    // Shapes other than paths stroke inside unless told otherwise.
    std::vector<dp::StrokeLayer> layers =
        dp::readStrokeLayers(node.json(), closed, node.kind() != doc::NodeKind::Path);
    if (layers.empty()) return out;
    const ImageFit fit = nodeImageFit(node, "fill");
    for (dp::StrokeLayer& s : layers) {
        s.style.width = clampFinite(s.style.width, 0, kMaxStrokeWidthDoc, 0);
        if (!(s.style.width > 0) || dp::isNoPaint(s.paint)) continue;
        // One node-wide dash setting serves every stroke layer, but the pattern is built per layer
        // from its clamped width.
        s.style.dashPattern = dp::buildDashPattern(node.get("strokeDash"), s.style.width);
        double period = 0;
        for (double d : s.style.dashPattern)
            period += d;
        double extent = 2 * (node.width() + node.height()) * 4; // generous path length bound
        // Too many dashes make the stroke solid instead of dropping it. A 100 x 50 node gives an
        // extent of 2 * 150 * 4 = 1200, so a period of 6 counts as 200 repeats. Testing the period
        // first avoids dividing by zero.
        if (period <= 0 || extent / period > kMaxDashesPerStroke) s.style.dashPattern.clear();
        StrokePaint p;
        // Taken only now, once width and dashes have their final values.
        p.geometry = strokeGeometryOf(s.style);
        p.paint = paintOf(std::move(s.paint), fit);
        p.opacity = s.opacity;
        p.align = alignOf(s.style.align);
        out.push_back(std::move(p));
    }
    return out;
}

std::shared_ptr<const RenderRecord> buildRenderRecord(const doc::Node& node) {
    auto r = std::make_shared<RenderRecord>();
    r->kind = node.kind();
    r->group = node.isGroup();
    r->frame = node.isFrame();
    r->container = node.isContainer();
    const doc::Json* vis = node.get("visible");
    r->ownHidden = vis && vis->is_boolean() && !vis->get<bool>();
    r->blend = blendModeFromName(node.string("blendMode"));
    r->opacity = clampFinite(node.number("opacity", 1), 0, 1, 1);
    r->fx = readNodeEffects(node);
    r->reach = r->fx.reach();
    if (DepthEffect depth = readDepth(node); depth.enabled && r->kind != doc::NodeKind::Text) {
        r->depthStamps = depthOffsets(depth);
        if (auto c = dp::parseColour(depth.colour))
            r->depthColour = premultipliedColour(c->r, c->g, c->b, c->a);
        // A pixel of 0 adds nothing when composited, so the stamps are not worth keeping.
        if (r->depthColour == 0) r->depthStamps.clear();
        r->reach += depth.distance;
    }
    r->anyEffects = r->fx.any();
    // Such a group must be composited as one picture first. Two overlapping opaque children faded
    // separately to 0.5 would reach 0.75 where they overlap.
    r->isolates = r->group && (r->opacity < 1 || node.clipTo() || r->fx.layerBlur > 0);
    const doc::Json* clip = node.get("clipContent");
    // Frames clip unless `clipContent` is exactly false; other kinds never do.
    r->clipsContent = r->frame && !(clip && clip->is_boolean() && !clip->get<bool>());
    r->squareCorners = squareCornered(node);
    r->hasMask = node.has("maskId");
    const doc::Json* adjustments = node.get("adjustments");
    // A null record is no adjustments; another value that is no record is unreadable.
    r->hasAdjustments = adjustments && !adjustments->is_null() &&
                        (!adjustments->is_object() || doc::hasActiveAdjustments(*adjustments));
    r->hasWarp = node.has("perspectiveQuad") || node.has("perspectiveCorners") ||
                 node.has("warpMesh");
    if (r->hasAdjustments) {
        if (adjustments->is_object()) r->adjustments = prepareAdjustments(*adjustments);
        else r->adjustmentsUnreadable = true;
    }
    if (r->hasMask) r->maskBox = maskBoxOf(node);
    if (r->hasWarp) r->warp = std::make_shared<const WarpSpec>(readWarp(node));
    r->toPage = nodeToPage(node);
    // A non-finite transform only clears this flag; the rest of the record is still filled in.
    r->placeable = r->toPage.isFinite();
    r->bounds = engine::visualBounds(node);
    if (r->kind == doc::NodeKind::Text) {
        // The generation first: fonts arriving during the layout make the record stale.
        r->textGeneration = textLayoutGeneration();
        r->outline = nodeOutline(node);
        r->outlineReady = true;
        // Text strokes on the glyph outline's centre; the fills paint the glyphs.
        const ImageFit fit = nodeImageFit(node, "fill");
        for (dp::FillLayer& layer : dp::readFillLayers(node.json()))
            if (layer.visible && !dp::isNoPaint(layer.fill))
                r->fills.push_back(fillPaintOf(std::move(layer), fit));
        r->strokes = readStrokePaints(node, true);
        if (std::string h = node.string("highlight"); !h.empty()) r->highlight = paintOf(std::move(h), fit);
        return r;
    }
    r->outline = nodeOutline(node);
    r->outlineReady = true;
    const ImageFit fit = nodeImageFit(node, "fill");
    // Open outlines and image nodes get no fills, though their strokes are still read below.
    if (r->kind != doc::NodeKind::Image && r->outline.closed)
        for (dp::FillLayer& layer : dp::readFillLayers(node.json()))
            if (layer.visible && !dp::isNoPaint(layer.fill))
                r->fills.push_back(fillPaintOf(std::move(layer), fit));
    r->strokes = readStrokePaints(node, r->outline.closed);
    if (!r->strokes.empty()) r->strokeSides = strokeSidesOf(node);
    if (r->kind == doc::NodeKind::Image) {
        // Image nodes stretch their bitmap by default, whereas image paints in fills and strokes
        // default to "fill".
        r->imageFit = nodeImageFit(node, "stretch");
        r->imageCrop = imageCropOf(node);
        r->imageUnit = imageUnitOf(node);
    }
    return r;
}

} // namespace zuv::canvas
