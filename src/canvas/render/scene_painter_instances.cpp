// Canvas instances in the scene painter: the source page drawn live through the instance's
// fit, with its background and clipped to its size, by a nested painter over the expanded
// (overridden) source; a source that cannot be found shows a placeholder.
#include "scene_painter_impl.h"

#include "document/components/errors.h"
#include "document/components/instance.h"

#include <QGuiApplication>
#include <QPainter>

namespace zuv::canvas::painting {

namespace {

// The whole pixels a `w` x `h` box covers once mapped by `m`, within `limit`.
IntRect boxOnSurface(const Affine& m, double w, double h, const IntRect& limit) {
    doc::Bounds b;
    for (PointF c : {PointF{0, 0}, PointF{w, 0}, PointF{w, h}, PointF{0, h}}) {
        PointF d = m.map(c);
        b.add({d.x, d.y});
    }
    IntRect rect{int(std::floor(std::max(b.minX, -1e9))), int(std::floor(std::max(b.minY, -1e9))),
                 0, 0};
    rect.width = int(std::ceil(std::min(b.maxX, 1e9))) - rect.x;
    rect.height = int(std::ceil(std::min(b.maxY, 1e9))) - rect.y;
    return rect.intersected(limit);
}

} // namespace

const doc::InstanceExpansion* Painter::expansionOf(const doc::Node& node) {
    if (!instancesIndexed_) {
        instancesIndexed_ = true;
        const doc::CanvasExpansion* expansion = o_.instances;
        if (!expansion && nesting_ == 0) {
            // Nothing given: the page's own components map is all there is to resolve against.
            doc::CanvasResolver resolver(std::vector<const doc::PageDocument*>{&doc_});
            ownExpansion_ = doc::expandInstances(doc_, resolver);
            expansion = ownExpansion_.get();
        }
        if (expansion)
            for (const doc::InstanceExpansion& e : expansion->instances)
                if (e.instance) instanceById_.emplace(e.instance->id(), &e);
    }
    auto it = instanceById_.find(node.id());
    return it == instanceById_.end() ? nullptr : it->second;
}

void Painter::paintInstance(const doc::Node& node, const Affine& m, const Surface& surface,
                            const Mask* clip, BlendMode blend, double opacity,
                            const IntRect& limit) {
    const doc::InstanceExpansion* e = expansionOf(node);
    if (!e || e->status == doc::InstanceStatus::Unavailable) {
        paintInstancePlaceholder(node, m, surface, clip, blend, opacity, limit);
        return;
    }
    // A loop, too deep a nesting or a spent budget: not drawn again.
    if (e->status != doc::InstanceStatus::Resolved || !e->content) return;
    const doc::PageDocument& source = *e->content;
    // Source point -> page point: offset + scale within the layout box (the instance's own
    // box, or the page in "fill" layout); through the instance's own transform for its box.
    const bool ownBox = e->box.x == node.x() && e->box.y == node.y() &&
                        e->box.width == node.width() && e->box.height == node.height();
    const Affine pageToSurface = m.after(nodeToPage(node).inverted());
    const Affine boxToSurface =
        ownBox ? m : pageToSurface.after(Affine::translation(e->box.x, e->box.y));
    const Affine sourceToSurface =
        boxToSurface.after(Affine::translation(e->fit.offsetX, e->fit.offsetY))
            .after(Affine::scaling(e->fit.scaleX, e->fit.scaleY));
    if (!sourceToSurface.isFinite()) return;

    const IntRect rect = boxOnSurface(sourceToSurface, std::max(1.0, source.width()),
                                      std::max(1.0, source.height()), limit);
    if (rect.empty()) return;
    QImage layer(rect.width, rect.height, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;

    RenderOptions nested;
    nested.doc = &source;
    nested.images = o_.images;
    nested.bypassAdjustments = o_.bypassAdjustments;
    nested.directSolidFills = o_.directSolidFills;
    nested.instances = e->nested.get();
    nested.originX = surface.originX + rect.x;
    nested.originY = surface.originY + rect.y;
    // The source draws its own background and clips to its outline, as a page does.
    Painter inner(layer, nested, Affine::translation(-rect.x, -rect.y).after(sourceToSurface),
                  nesting_ + 1);
    RenderReport r = inner.run();
    report_.adjustmentLayersApplied += r.adjustmentLayersApplied;
    for (auto& f : r.adjustmentFailures)
        report_.adjustmentFailures.push_back(std::move(f));
    compositeLayer(surface, Surface::of(layer).at(nested.originX, nested.originY), rect, blend,
                   opacity, clip);
}

void Painter::paintInstancePlaceholder(const doc::Node& node, const Affine& m,
                                       const Surface& surface, const Mask* clip, BlendMode blend,
                                       double opacity, const IntRect& limit) {
    const double w = node.width(), h = node.height();
    const IntRect rect = boxOnSurface(m, w, h, limit);
    if (rect.empty()) return;
    QImage layer(rect.width, rect.height, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(0);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(Affine::translation(-rect.x, -rect.y).after(m).toQt());
        const QRectF box(0, 0, w, h);
        p.fillRect(box, QColor(0xf1, 0xf3, 0xf5));
        QPen pen(QColor(0x9a, 0xa3, 0xad));
        pen.setCosmetic(true);
        pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawRect(box.adjusted(0.5 / scale_, 0.5 / scale_, -0.5 / scale_, -0.5 / scale_));
        // Fonts need the application object; a painter run without one draws the box alone.
        if (QGuiApplication::instance()) {
            QFont font;
            font.setPixelSize(std::max(1, int(std::lround(std::clamp(h / 8, 6.0, 24.0)))));
            p.setFont(font);
            p.setPen(QColor(0x5f, 0x6b, 0x76));
            p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, doc::errors::kSourceUnavailable);
        }
    }
    compositeLayer(surface, Surface::of(layer).at(surface.originX + rect.x, surface.originY + rect.y),
                   rect, blend, opacity, clip);
}

} // namespace zuv::canvas::painting
