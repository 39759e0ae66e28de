#include "scene_painter_impl.h"

namespace zuv::canvas::painting {

bool Painter::skipAdjustment(int idx) const {
    const doc::Node& n = *doc_.nodes[size_t(idx)];
    return o_.bypassAdjustments || st().hidden[size_t(idx)] || st().inBoolean[size_t(idx)] ||
           (!o_.hiddenNodeId.empty() && n.id() == o_.hiddenNodeId) ||
           (o_.paintNodeIds && !o_.paintNodeIds->count(n.id()));
}

void Painter::recordFailure(const doc::Node& node, std::string code) {
    report_.adjustmentFailures.push_back({node.id(), std::move(code)});
}

namespace {

// FNV-1a of the node id: per-layer noise that stays put across repaints.
uint32_t seedOf(const doc::Node& node) {
    uint32_t h = 2166136261u;
    for (unsigned char c : node.id())
        h = (h ^ c) * 16777619u;
    return h;
}

} // namespace

// Runs a node's adjustments over its layer, whose pixels `pageToLayer` places (selection
// masks of live filters are in page units); failures are recorded on the node.
bool Painter::adjustNodeLayer(const doc::Node& node, const RenderRecord& rec, QImage& layer,
                              const Affine& pageToLayer) {
    if (rec.adjustmentsUnreadable) {
        recordFailure(node, "adjustment-unreadable");
        return false;
    }
    if (!rec.adjustments) return false;
    AdjustmentOutcome out =
        applyPreparedAdjustments(layer, *rec.adjustments, {scale_, seedOf(node), pageToLayer});
    for (const std::string& kind : out.unsupported)
        recordFailure(node, "adjustment-unsupported:" + kind);
    for (std::string& code : out.failures)
        recordFailure(node, std::move(code));
    return out.applied > 0;
}

// An adjustment layer: the pixels already painted, within the frames (and clip base) that
// clip it, are adjusted and blended back with the layer's blend mode and opacity.
void Painter::applyAdjustmentLayer(int idx, const Surface& surface) {
    const doc::Node& n = *doc_.nodes[size_t(idx)];
    if (!rec(idx).hasAdjustments) return;
    const double opacity = rec(idx).opacity;
    if (opacity <= 0) return;
    const Mask* clip = clipFor(idx, true);
    IntRect region = clip ? surface.rect().intersected(clip->rect) : surface.rect();
    if (region.empty()) return;
    QImage before(region.width, region.height, QImage::Format_ARGB32_Premultiplied);
    if (before.isNull()) {
        recordFailure(n, "adjustment-out-of-memory");
        return;
    }
    for (int y = 0; y < region.height; ++y)
        std::copy_n(surface.row(region.y + y) + region.x, region.width,
                    reinterpret_cast<uint32_t*>(before.scanLine(y)));
    QImage after = before.copy();
    if (after.isNull()) {
        recordFailure(n, "adjustment-out-of-memory");
        return;
    }
    if (!adjustNodeLayer(n, rec(idx), after, Affine::translation(-region.x, -region.y).after(view_)))
        return;
    BlendMode mode = rec(idx).blend;
    if (mode == BlendMode::SourceOver && opacity >= 1)
        before = std::move(after); // nothing to mix
    else
        blendBack(before, after, mode, opacity);
    if (clip) {
        copyThroughMask(surface, Surface::of(before), region, *clip);
    } else {
        for (int y = 0; y < region.height; ++y)
            std::copy_n(reinterpret_cast<const uint32_t*>(before.constScanLine(y)), region.width,
                        surface.row(region.y + y) + region.x);
    }
    ++report_.adjustmentLayersApplied;
}

// A node followed by adjustment layers clipped to it: the node and the run of nodes clipped
// to it are painted into one layer, the adjustments working on that layer only, which is
// then composited with the node's opacity and blend mode. False when the node paints
// normally instead.
bool Painter::paintClipGroup(int base, const Surface& surface) {
    const doc::Node& b = *doc_.nodes[size_t(base)];
    if (o_.bypassAdjustments || b.isGroup() || b.kind() == doc::NodeKind::Adjustment ||
        b.kind() == doc::NodeKind::Region || skip(base) ||
        (o_.paintNodeIds && !o_.paintNodeIds->count(b.id())) || depth_ >= kMaxLayerDepth)
        return false;
    QImage layer(surface.width, surface.height, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return false;
    layer.fill(0);
    Surface ls = Surface::of(layer).at(surface.originX, surface.originY);
    ++depth_;
    paintNode(b, rec(base), ls, nullptr, Compose::Plain);
    for (size_t j = size_t(base) + 1; j < doc_.nodes.size(); ++j) {
        const std::string* to = doc_.nodes[j]->clipTo();
        if (!to || *to != b.id()) break;
        if (done_[j]) continue;
        done_[j] = 1;
        paintOne(int(j), ls);
    }
    --depth_;
    const Mask* clip = clipFor(base);
    if (!(clip && clip->empty()))
        compositeLayer(surface, ls, surface.rect(), rec(base).blend, rec(base).opacity, clip);
    return true;
}

// Effects inside the silhouette, in their order: inner shadows and glows, satin, glass,
// gradient and colour overlays, the outline stroke, bevel, texture grain. `scale` is the
// layer's pixels per document unit.
void Painter::drawInnerEffects(const NodeEffects& fx, const doc::Node& node,
                               const NodeOutline& outline, QImage& layer, const Affine& toLayer,
                               double scale) {
    Surface ls = Surface::of(layer);
    for (const ShadowEffect& s : fx.inner) {
        QImage inner = innerShadow(layer, shadowParams(s, scale));
        if (!inner.isNull())
            compositeLayer(ls, Surface::of(inner), ls.rect(), BlendMode::SourceOver, 1);
    }
    drawSatin(layer, fx.satin, scale);
    drawGlass(fx.glass, node, ls, toLayer);
    drawOverlays(fx.overlay, node, outline, ls, toLayer);
    drawBevel(layer, fx.bevel, scale);
    drawGrain(raster_, layer, toLayer, fx.grain, node.id(), node.width(), node.height());
}

// A warped node: painted flat over its box at the drawing scale clamped to 1..4 (mask,
// adjustments and the effects inside its silhouette applied), then mapped through its
// grid. Effects reaching outside the box (shadows, glows, layer blur) are not drawn for it.
void Painter::paintWarped(const doc::Node& node, const RenderRecord& rec, const NodeOutline& outline,
                          const WarpGrid& grid,
                          const NodeEffects& fx, const Surface& surface, const Affine& m,
                          const Mask* clip, BlendMode blend, double opacity,
                          const QImage& maskImage, bool adjust) {
    double ps = std::clamp(scale_, 1.0, 4.0);
    double w = node.width(), h = node.height();
    double pw = std::ceil(w * ps), ph = std::ceil(h * ps);
    if (!(pw >= 1 && ph >= 1) || pw > kMaxDeviceSide || ph > kMaxDeviceSide) {
        ++report_.nodesRejected;
        return;
    }
    QImage picture(int(pw), int(ph), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return;
    picture.fill(0);
    Surface flat = Surface::of(picture);
    Affine toPicture = Affine::scaling(ps, ps);
    drawBody(node, rec, outline, flat, toPicture, nullptr, BlendMode::SourceOver, 1);
    if (!maskImage.isNull()) applyMask(node, rec, maskImage, flat, toPicture);
    if (adjust) adjustNodeLayer(node, rec, picture, toPicture.after(nodeToPage(node).inverted()));
    drawInnerEffects(fx, node, outline, picture, toPicture, ps);
    if (fx.drop.empty() && !(fx.layerBlur > 0)) {
        drawWarped(raster_, surface, picture, ps, grid, w, h, m, blend, opacity, clip);
        return;
    }
    // Shadows, glows and the layer blur follow the warped silhouette: warp into a device
    // layer first, then treat it as any node's effect layer.
    doc::Bounds b;
    for (PointF p : grid.points) {
        PointF d = m.map({p.x * w, p.y * h});
        b.add({d.x, d.y});
    }
    int pad = int(std::ceil(std::min(fx.reach() * scale_ + 1, kMaxEffectReachDevice)));
    std::optional<IntRect> area = effectLayerRect(b, pad);
    if (!area) return;
    QImage layer(area->width, area->height, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(0);
    Surface ls = Surface::of(layer);
    drawWarped(raster_, ls, picture, ps, grid, w, h,
               Affine::translation(-area->x, -area->y).after(m), BlendMode::SourceOver, 1, nullptr);
    if (fx.layerBlur > 0) gaussianBlur(layer, fx.layerBlur * scale_);
    for (const ShadowEffect& s : fx.drop) {
        QImage shadow = dropShadow(layer, shadowParams(s, scale_));
        if (!shadow.isNull())
            compositeLayer(surface, Surface::of(shadow), *area, BlendMode::SourceOver, opacity,
                           clip);
    }
    compositeLayer(surface, ls, *area, blend, opacity, clip);
}

// The glass tint over the whole silhouette, then a white highlight fading out halfway
// across the box from the side `angle` points away from.
void Painter::drawGlass(const GlassEffect& glass, const doc::Node& node, const Surface& layer,
                        const Affine& m) {
    if (glass.tint) overlayAtop(layer, nullptr, glass.tint);
    if (glass.highlight <= 0) return;
    dp::GradientFill g;
    g.type = dp::GradientType::Linear;
    g.angle = dp::formatAngle(glass.angle);
    g.stops = {{"#FFFFFF", glass.highlight * 100, 0}, {"#FFFFFF", 0, 50}};
    GradientShader shader(g, node.width(), node.height(), m.inverted(), 1);
    overlayAtop(layer, &shader, 0);
}

void Painter::drawOverlays(const OverlayEffects& o, const doc::Node& node,
                           const NodeOutline& outline, const Surface& layer, const Affine& m) {
    if (o.gradient) {
        dp::GradientFill g;
        g.type = dp::GradientType::Linear;
        g.angle = dp::formatAngle(o.gradientAngle);
        g.stops = o.gradientStops;
        GradientShader shader(g, node.width(), node.height(), m.inverted(), o.gradientOpacity);
        overlayAtop(layer, &shader, 0);
    }
    if (o.fillColour) overlayAtop(layer, nullptr, o.fillColour);
    if (o.strokeColour && o.strokeWidth > 0) {
        StrokeGeometry stroke;
        stroke.width = o.strokeWidth;
        stroke.join = StrokeJoin::Miter;
        bool aligned = outline.closed && o.strokePosition != StrokeAlign::Center;
        Path area = strokeOutline(outline.path, stroke, aligned ? 2 : 1);
        Mask mask = rasterizeMask(raster_, area, m, FillRule::NonZero, layer.rect());
        if (aligned) {
            Mask shape = rasterizeMask(raster_, outline.path, m, outline.rule, layer.rect());
            mask = o.strokePosition == StrokeAlign::Inside ? intersectMasks(mask, shape)
                                                           : subtractMask(mask, shape);
        }
        compositeMask(layer, mask, o.strokeColour, BlendMode::SourceOver, 1);
    }
}

// Destination-in of the layer by the mask bitmap stretched over the mask box (box-local
// {x, y, width, height}, else the node box). A mask with transparency masks by its alpha,
// an opaque one by its luminance.
void Painter::applyMask(const doc::Node& node, const RenderRecord& rec, const QImage& mask,
                        const Surface& layer, const Affine& m) {
    double bx = 0, by = 0, bw = node.width(), bh = node.height();
    if (rec.maskBox) {
        bx = rec.maskBox->x;
        by = rec.maskBox->y;
        bw = rec.maskBox->width;
        bh = rec.maskBox->height;
    }
    QImage src = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bool byAlpha = false;
    for (int y = 0; y < src.height() && !byAlpha; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x)
            byAlpha |= (row[x] >> 24) < 255;
    }
    // Coverage as the alpha of a white image, so the sampler's filtering applies to it.
    for (int y = 0; y < src.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(src.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            uint32_t p = row[x], a = p >> 24;
            uint32_t c =
                byAlpha
                    ? a
                    : (((p >> 16) & 255) * 77 + ((p >> 8) & 255) * 150 + (p & 255) * 29 + 128) >> 8;
            row[x] = c * 0x01010101u;
        }
    }
    Affine toMask = Affine::scaling(src.width() / bw, src.height() / bh)
                        .after(Affine::translation(-bx, -by))
                        .after(m.inverted());
    ImageShader shader(src, toMask, false, 1);
    std::vector<uint32_t> cov(size_t(layer.width));
    for (int y = 0; y < layer.height; ++y) {
        shader.shade(y, 0, layer.width, cov.data());
        uint32_t* d = layer.row(y);
        for (int x = 0; x < layer.width; ++x)
            d[x] = byteMul(d[x], cov[size_t(x)] >> 24);
    }
}

void Painter::blurBehind(const NodeOutline& outline, const Affine& m, const Surface& surface,
                         const Mask* clip, double blur) {
    double sigma = blur / 2 * scale_;
    IntRect limit = clip ? surface.rect().intersected(clip->rect) : surface.rect();
    Mask shape = rasterizeMask(raster_, outline.path, m, outline.rule, limit);
    if (shape.empty()) return;
    int pad = int(std::ceil(std::min(3 * sigma, kMaxEffectReachDevice)));
    IntRect region = IntRect{shape.rect.x - pad, shape.rect.y - pad, shape.rect.width + 2 * pad,
                             shape.rect.height + 2 * pad}
                         .intersected(surface.rect());
    if (region.empty()) return;
    QImage behind(region.width, region.height, QImage::Format_ARGB32_Premultiplied);
    if (behind.isNull()) return;
    for (int y = 0; y < region.height; ++y)
        std::copy_n(surface.row(region.y + y) + region.x, region.width,
                    reinterpret_cast<uint32_t*>(behind.scanLine(y)));
    gaussianBlur(behind, sigma);
    copyThroughMask(surface, Surface::of(behind), region, shape, clip);
}

} // namespace zuv::canvas::painting
