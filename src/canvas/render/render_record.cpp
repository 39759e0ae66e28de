#include "render_record.h"

#include "limits.h"
#include "surface.h"

#include "canvas/text/text_layout.h"

#include "document/effects/adjustments.h"
#include "document/normalise.h"
#include "document/paint/colour.h"
#include "engine/index/visual_bounds.h"

namespace zuv::canvas {

namespace dp = doc::paint;

namespace {

StrokeAlign alignOf(std::string_view a) {
    if (a == "inside") return StrokeAlign::Inside;
    if (a == "outside") return StrokeAlign::Outside;
    return StrokeAlign::Center;
}

FillPaint fillPaintOf(dp::FillLayer layer) {
    FillPaint f;
    f.kind = dp::classifyFill(layer.fill);
    f.nodeBlend = layer.blendMode == "source-over";
    f.mode = f.nodeBlend ? BlendMode::SourceOver : blendModeFromName(layer.blendMode);
    f.opacity = clampFinite(layer.opacity, 0, 1, 1);
    if (f.kind == dp::FillKind::Solid) f.solid = dp::parseColour(layer.fill);
    f.layer = std::move(layer);
    return f;
}

bool squareCornered(const doc::Node& node) {
    doc::CornerRadii r =
        doc::resolveCornerRadii(node.get("cornerRadius"), node.width(), node.height());
    return r.tl <= 0 && r.tr <= 0 && r.br <= 0 && r.bl <= 0;
}

} // namespace

uint32_t FillPaint::solidPixel(double alpha) const {
    if (!solid) return 0;
    return premultipliedColour(solid->r, solid->g, solid->b, solid->a * clampFinite(alpha, 0, 1, 1));
}

std::vector<StrokePaint> readStrokePaints(const doc::Node& node, bool closed) {
    std::vector<StrokePaint> out;
    const doc::Json* list = node.get("strokes");
    const bool hasList = list && list->is_array() && !list->empty();
    // Most nodes have no stroke: skip reading a style that would be dropped below.
    if (!hasList && (node.flag("strokeHidden") || dp::isNoPaint(node.string("stroke"))))
        return out;
    dp::StrokeStyle base = dp::readStrokeStyle(node.json(), closed);
    // Shapes other than paths stroke inside unless told otherwise.
    if (closed && !node.has("strokeAlign") && node.kind() != doc::NodeKind::Path)
        base.align = "inside";
    auto finish = [&](StrokePaint s) {
        s.style.width = clampFinite(s.style.width, 0, kMaxStrokeWidthDoc, 0);
        if (!(s.style.width > 0) || dp::isNoPaint(s.paint)) return;
        s.style.dashPattern = dp::buildDashPattern(node.get("strokeDash"), s.style.width);
        double period = 0;
        for (double d : s.style.dashPattern)
            period += d;
        double extent = 2 * (node.width() + node.height()) * 4; // generous path length bound
        if (period <= 0 || extent / period > kMaxDashesPerStroke) s.style.dashPattern.clear();
        s.align = alignOf(s.style.align);
        out.push_back(std::move(s));
    };
    if (hasList) {
        for (const doc::Json& e : *list) {
            if (!e.is_object()) continue;
            const doc::Json* vis = doc::field(e, "visible");
            if (vis && vis->is_boolean() && !vis->get<bool>()) continue;
            StrokePaint s{base, "", 1};
            if (const std::string* p = doc::stringField(e, "stroke")) s.paint = *p;
            if (auto w = doc::finiteNumber(e, "strokeWidth")) s.style.width = *w;
            s.opacity = clampFinite(doc::finiteNumber(e, "strokeOpacity").value_or(1), 0, 1, 1);
            if (const std::string* a = doc::stringField(e, "strokeAlign"); a && closed)
                s.style.align = *a;
            finish(std::move(s));
        }
        return out;
    }
    if (node.flag("strokeHidden")) return out;
    StrokePaint s{base, node.string("stroke"),
                  clampFinite(node.number("strokeOpacity", 1), 0, 1, 1)};
    finish(std::move(s));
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
        if (r->depthColour == 0) r->depthStamps.clear();
        r->reach += depth.distance;
    }
    r->anyEffects = r->fx.any();
    r->isolates = r->group && (r->opacity < 1 || node.clipTo() || r->fx.layerBlur > 0);
    const doc::Json* clip = node.get("clipContent");
    r->clipsContent = r->frame && !(clip && clip->is_boolean() && !clip->get<bool>());
    r->squareCorners = squareCornered(node);
    r->hasMask = node.has("maskId");
    const doc::Json* adjustments = node.get("adjustments");
    r->hasAdjustments =
        adjustments && (!adjustments->is_object() || doc::hasActiveAdjustments(*adjustments));
    r->hasWarp = node.has("perspectiveQuad") || node.has("perspectiveCorners") ||
                 node.has("warpMesh");
    r->toPage = nodeToPage(node);
    r->placeable = r->toPage.isFinite();
    r->bounds = engine::visualBounds(node);
    if (r->kind == doc::NodeKind::Text) {
        // The generation first: fonts arriving during the layout make the record stale.
        r->textGeneration = textLayoutGeneration();
        r->outline = nodeOutline(node);
        r->outlineReady = true;
        // Text strokes on the glyph outline's centre; the fills paint the glyphs.
        for (dp::FillLayer& layer : dp::readFillLayers(node.json()))
            if (layer.visible && !dp::isNoPaint(layer.fill))
                r->fills.push_back(fillPaintOf(std::move(layer)));
        r->strokes = readStrokePaints(node, true);
        r->highlight = node.string("highlight");
        return r;
    }
    r->outline = nodeOutline(node);
    r->outlineReady = true;
    if (r->kind != doc::NodeKind::Image && r->outline.closed)
        for (dp::FillLayer& layer : dp::readFillLayers(node.json()))
            if (layer.visible && !dp::isNoPaint(layer.fill))
                r->fills.push_back(fillPaintOf(std::move(layer)));
    r->strokes = readStrokePaints(node, r->outline.closed);
    return r;
}

} // namespace zuv::canvas
