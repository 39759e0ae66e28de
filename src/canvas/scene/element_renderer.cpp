#include "element_renderer.h"

#include "canvas/render/blur.h"
#include "canvas/render/node_shape.h"
#include "canvas/render/paint_shader.h"
#include "canvas/text/text_geometry.h"
#include "canvas/text/text_layout.h"
#include "canvas/text/text_measurer.h"
#include "canvas/text/text_style.h"

#include "document/paint/colour.h"
#include "document/paint/fill_layers.h"
#include "document/paint/gradient.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace zuv::canvas {

namespace dp = doc::paint;

namespace {

constexpr double kPi = 3.14159265358979323846;

QColor colourOf(std::string_view text, double opacity = 1) {
    auto c = dp::parseColour(text);
    if (!c) return Qt::transparent;
    return QColor(c->r, c->g, c->b, std::clamp(int(std::lround(c->a * opacity * 255)), 0, 255));
}

QPainterPath roundedBox(const QRectF& r, const std::array<double, 4>& radii) {
    Path p;
    if (radii == std::array<double, 4>{})
        p.addRect(r.x(), r.y(), r.width(), r.height());
    else
        p.addRoundedRect(r.x(), r.y(), r.width(), r.height(), radii);
    return p.toQt();
}

bool hasRadii(const RenderElement& e) {
    return std::any_of(e.cornerRadii.begin(), e.cornerRadii.end(), [](double r) { return r > 0; });
}

// The element's shape in its own unrotated frame, placed at its bounds, and whether it is
// closed (open paths stroke on their centre line and fill nothing).
struct ElementGeometry {
    QPainterPath path;
    bool closed = true;
};

ElementGeometry geometryOf(const RenderElement& e) {
    if (!e.source || e.kind == "frame") return {roundedBox(e.bounds, e.cornerRadii), true};
    if (e.source->kind() == doc::NodeKind::Text)
        return {textGeometry(*e.source).glyphs.translated(e.bounds.topLeft()), true};
    const NodeOutline outline = nodeOutline(*e.source);
    if (outline.path.empty()) return {roundedBox(e.bounds, e.cornerRadii), true};
    return {outline.path.toQt().translated(e.bounds.topLeft()), outline.closed};
}

QTransform elementTransform(const RenderElement& e) {
    QTransform t;
    if (e.rotation == 0 && !e.flipX && !e.flipY) return t;
    const QPointF c = e.bounds.center();
    t.translate(c.x(), c.y());
    t.rotate(e.rotation);
    t.scale(e.flipX ? -1 : 1, e.flipY ? -1 : 1);
    t.translate(-c.x(), -c.y());
    return t;
}

// Stops with their opacity (0-100) as alpha, positions clamped to 0-100.
QGradientStops stopsOf(const std::vector<dp::GradientStop>& stops, double opacity) {
    QGradientStops out;
    for (const dp::GradientStop& s : stops)
        out.push_back({std::clamp(s.position, 0.0, 100.0) / 100,
                       colourOf(s.color, std::clamp(s.opacity, 0.0, 100.0) / 100 * opacity)});
    return out;
}

QBrush brushOf(const ElementPaint& paint, const QRectF& box, const ImageSource* images) {
    const dp::FillKind kind = dp::classifyFill(paint.color);
    if (kind == dp::FillKind::Solid) return colourOf(paint.color, paint.opacity);
    if (kind == dp::FillKind::Image && images && !paint.imageUrl.empty()) {
        QImage img = images->imageFor(paint.imageUrl);
        if (img.isNull()) return Qt::NoBrush;
        QBrush b(img);
        b.setTransform(QTransform::fromTranslate(box.x(), box.y())
                           .scale(box.width() / img.width(), box.height() / img.height()));
        return b;
    }
    if (kind != dp::FillKind::Linear && kind != dp::FillKind::Radial &&
        kind != dp::FillKind::Angular)
        return Qt::NoBrush;
    const dp::GradientFill g = dp::parseGradientFill(paint.color);
    const double w = box.width(), h = box.height();
    const QPointF centre(box.x() + w * g.geometry.centerX / 100,
                         box.y() + h * g.geometry.centerY / 100);
    const double a = dp::angleDegrees(g.angle).value_or(135) * kPi / 180;
    QGradientStops stops = stopsOf(g.stops, paint.opacity);
    if (kind == dp::FillKind::Linear) {
        QLinearGradient lg;
        if (g.geometry.line) {
            const auto& l = *g.geometry.line;
            lg.setStart(box.x() + w * l.startX / 100, box.y() + h * l.startY / 100);
            lg.setFinalStop(box.x() + w * l.endX / 100, box.y() + h * l.endY / 100);
        } else {
            const QPointF dir(std::sin(a), -std::cos(a));
            const double half = std::fabs(std::sin(a)) * w / 2 + std::fabs(std::cos(a)) * h / 2;
            lg.setStart(centre - dir * half);
            lg.setFinalStop(centre + dir * half);
        }
        lg.setStops(stops);
        return lg;
    }
    if (kind == dp::FillKind::Radial) {
        const double r =
            std::max(1.0, std::max(w * g.geometry.width / 100, h * g.geometry.height / 100) / 2);
        QRadialGradient rg(centre, r);
        rg.setStops(stops);
        return rg;
    }
    // A sweep from the angle round to itself, clockwise from the top as CSS draws it.
    QConicalGradient cg(centre, 90 - a * 180 / kPi);
    QGradientStops reversed;
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        reversed.push_back({1 - it->first, it->second});
    cg.setStops(reversed);
    return cg;
}

QPen penOf(const ElementStroke& s, double width) {
    QPen pen(QBrush(colourOf(s.color, s.opacity)), width);
    pen.setCapStyle(s.lineCap == "round"    ? Qt::RoundCap
                    : s.lineCap == "square" ? Qt::SquareCap
                                            : Qt::FlatCap);
    pen.setJoinStyle(s.lineJoin == "round"   ? Qt::RoundJoin
                     : s.lineJoin == "bevel" ? Qt::BevelJoin
                                             : Qt::SvgMiterJoin);
    pen.setMiterLimit(std::max(1.0, s.miterLimit));
    if (!s.dash.empty() && width > 0) {
        QList<qreal> pattern;
        for (double d : s.dash)
            pattern << std::max(0.0, d) / width;
        pen.setDashPattern(pattern);
    }
    return pen;
}

QPainter::CompositionMode compositionOf(const std::string& mode) {
    static const std::unordered_map<std::string, QPainter::CompositionMode> modes = {
        {"multiply", QPainter::CompositionMode_Multiply},
        {"screen", QPainter::CompositionMode_Screen},
        {"overlay", QPainter::CompositionMode_Overlay},
        {"darken", QPainter::CompositionMode_Darken},
        {"lighten", QPainter::CompositionMode_Lighten},
        {"color-dodge", QPainter::CompositionMode_ColorDodge},
        {"color-burn", QPainter::CompositionMode_ColorBurn},
        {"hard-light", QPainter::CompositionMode_HardLight},
        {"soft-light", QPainter::CompositionMode_SoftLight},
        {"difference", QPainter::CompositionMode_Difference},
        {"exclusion", QPainter::CompositionMode_Exclusion},
        // No blender for linear burn on this surface: modulate.
        {"plus-darker", QPainter::CompositionMode_Multiply},
    };
    auto it = modes.find(mode);
    return it == modes.end() ? QPainter::CompositionMode_SourceOver : it->second;
}

void drawShadow(QPainter& p, const QPainterPath& shape, const ElementShadow& s) {
    // Rendered in device pixels so that the blur matches the zoom.
    const QTransform device = p.transform();
    const double scale = std::sqrt(std::fabs(device.determinant()));
    const double sigma = s.blur / 2 * scale;
    const int margin = int(std::ceil(3 * sigma + std::fabs(s.spread) * scale)) + 2;
    QRectF area = device.map(shape).boundingRect().adjusted(-margin, -margin, margin, margin);
    area.translate(s.offsetX * scale, s.offsetY * scale);
    const QRect clip = area.toAlignedRect().intersected(
        QRect(0, 0, p.device()->width() * 4, p.device()->height() * 4));
    if (clip.isEmpty() || clip.width() * double(clip.height()) > 64e6) return;
    QImage layer(clip.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.translate(-clip.topLeft() + QPointF(s.offsetX * scale, s.offsetY * scale));
        lp.setTransform(device, true);
        const uint32_t c = s.colour;
        const int a = int(c >> 24);
        QColor colour = a ? QColor(int((c >> 16) & 0xff) * 255 / a, int((c >> 8) & 0xff) * 255 / a,
                                   int(c & 0xff) * 255 / a, a)
                          : Qt::transparent;
        lp.setPen(s.spread > 0 ? QPen(colour, 2 * s.spread) : Qt::NoPen);
        lp.setBrush(colour);
        lp.drawPath(shape);
    }
    if (sigma > 0) gaussianBlur(layer, sigma);
    p.save();
    p.resetTransform();
    p.drawImage(clip.topLeft(), layer);
    p.restore();
}

void drawBackground(QPainter& p, const RenderScene& scene, const RenderViewport& v,
                    const QRectF& visible) {
    if (scene.gridMode == "none") return;
    const double z = v.zoom;
    if (z >= 4) {
        QPen pen(QColor(0, 0, 0, int(std::min(0.12, (z - 3.5) * 0.04) * 255)), 1 / z);
        p.setPen(pen);
        for (double x = std::floor(visible.left()); x <= visible.right(); x += 1)
            p.drawLine(QPointF(x, visible.top()), QPointF(x, visible.bottom()));
        for (double y = std::floor(visible.top()); y <= visible.bottom(); y += 1)
            p.drawLine(QPointF(visible.left(), y), QPointF(visible.right(), y));
    }
    if (scene.gridMode == "lines") {
        p.setPen(QPen(QColor(0, 0, 0, int(0.06 * 255)), 1 / z));
        for (double x = std::floor(visible.left() / 24) * 24; x <= visible.right(); x += 24)
            p.drawLine(QPointF(x, visible.top()), QPointF(x, visible.bottom()));
        for (double y = std::floor(visible.top() / 24) * 24; y <= visible.bottom(); y += 24)
            p.drawLine(QPointF(visible.left(), y), QPointF(visible.right(), y));
        return;
    }
    if (z < 0.3 || z > 1.5) return;
    const double r = 0.8 / std::clamp(z, 0.5, 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x71, 0x71, 0x7A, int(0.2 * 255)));
    long drawn = 0;
    for (double y = std::floor(visible.top() / 24) * 24; y <= visible.bottom(); y += 24)
        for (double x = std::floor(visible.left() / 24) * 24; x <= visible.right(); x += 24) {
            if (++drawn > 400000) return;
            p.drawEllipse(QPointF(x, y), r, r);
        }
}

} // namespace

double visualOverflow(const RenderElement& e) {
    double stroke = 0;
    for (const ElementStroke& s : e.strokes)
        stroke = std::max(stroke, s.width);
    double shadow = 0;
    for (const ElementShadow& s : e.shadows)
        if (!s.inset)
            shadow = std::max(shadow, std::max(std::fabs(s.offsetX), std::fabs(s.offsetY)) +
                                          2 * s.blur + s.spread);
    return stroke + 2 * e.layerBlur + shadow;
}

struct SkiaRenderer::Impl {
    enum class State { Created, Ready, Disposed } state = State::Created;
    Options options;
    std::string backEnd;
    int width = 1, height = 1;
    double dpr = 1;
    QImage frame;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;

    bool startOpenGL() {
        if (!QGuiApplication::instance()) return false;
        auto s = std::make_unique<QOffscreenSurface>();
        s->create();
        if (!s->isValid()) return false;
        auto c = std::make_unique<QOpenGLContext>();
        if (!c->create() || !c->makeCurrent(s.get())) return false;
        c->doneCurrent();
        surface = std::move(s);
        context = std::move(c);
        return true;
    }

    void draw(QPainter& p, const RenderScene& scene, const RenderViewport& v);
};

void SkiaRenderer::Impl::draw(QPainter& p, const RenderScene& scene, const RenderViewport& v) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(0, 0, p.device()->width(), p.device()->height()),
               colourOf(scene.backgroundColor));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.scale(v.dpr, v.dpr);
    p.translate(v.x, v.y);
    const double zoom = v.zoom > 0 && std::isfinite(v.zoom) ? v.zoom : 1;
    p.scale(zoom, zoom);
    const QRectF visible(-v.x / zoom, -v.y / zoom, v.width / zoom, v.height / zoom);
    drawBackground(p, scene, {v.x, v.y, zoom, v.width, v.height, v.dpr}, visible);

    std::unordered_map<std::string, size_t> byId;
    for (size_t i = 0; i < scene.elements.size(); ++i)
        byId.emplace(scene.elements[i].id, i);
    // Outlines are built once per frame: an element's own, and again as the clip of each
    // descendant it clips.
    std::vector<std::optional<ElementGeometry>> geometry(scene.elements.size());
    auto geometryAt = [&](size_t i) -> const ElementGeometry& {
        if (!geometry[i]) geometry[i] = geometryOf(scene.elements[i]);
        return *geometry[i];
    };

    for (size_t index = 0; index < scene.elements.size(); ++index) {
        const RenderElement& e = scene.elements[index];
        if (!e.visible || e.isMask) continue;
        // Clipping ancestors, innermost first; one that provably holds the element is left out.
        std::vector<size_t> clips;
        const double overflow = visualOverflow(e);
        const QRectF reach = elementTransform(e).mapRect(e.bounds).adjusted(-overflow, -overflow,
                                                                            overflow, overflow);
        std::string parent = e.parentId;
        for (int depth = 0; !parent.empty() && depth < 256; ++depth) {
            auto it = byId.find(parent);
            if (it == byId.end()) break;
            const RenderElement& a = scene.elements[it->second];
            if (a.kind == "connection") break;
            if (a.clipContent) {
                const bool boxShaped = a.kind == "frame" || a.shape == "rect";
                if (a.rotation != 0 || hasRadii(a) || !boxShaped || !a.bounds.contains(reach))
                    clips.push_back(it->second);
            }
            parent = a.parentId;
        }
        p.save();
        for (size_t a : clips)
            p.setClipPath(elementTransform(scene.elements[a]).map(geometryAt(a).path),
                          Qt::IntersectClip);
        p.setTransform(elementTransform(e), true);
        p.setCompositionMode(compositionOf(e.blendMode));
        p.setOpacity(e.opacity);
        const QPainterPath& shape = geometryAt(index).path;
        const bool closed = geometryAt(index).closed;
        for (auto it = e.shadows.rbegin(); it != e.shadows.rend(); ++it)
            if (!it->inset) drawShadow(p, shape, *it);
        const bool text = e.source && e.source->kind() == doc::NodeKind::Text;
        auto strokeAll = [&] {
            for (auto it = e.strokes.rbegin(); it != e.strokes.rend(); ++it) {
                const ElementStroke& s = *it;
                if (s.width <= 0) continue;
                const std::string align = closed ? s.align : "center";
                p.save();
                if (align == "inside") {
                    p.setClipPath(shape, Qt::IntersectClip);
                } else if (align == "outside") {
                    QPainterPath outside;
                    outside.addRect(shape.boundingRect().adjusted(
                        -2 * s.width - 1, -2 * s.width - 1, 2 * s.width + 1, 2 * s.width + 1));
                    p.setClipPath(outside.subtracted(shape), Qt::IntersectClip);
                }
                p.setPen(penOf(s, align == "center" ? s.width : 2 * s.width));
                p.setBrush(Qt::NoBrush);
                p.drawPath(shape);
                p.restore();
            }
        };
        if (text) strokeAll();
        // Fills from the end of the list, so that the first entry ends on top.
        if (closed) {
            p.setPen(Qt::NoPen);
            for (auto it = e.fills.rbegin(); it != e.fills.rend(); ++it) {
                p.setBrush(brushOf(*it, e.bounds, options.images));
                p.drawPath(shape);
            }
        }
        if (e.source && e.source->kind() == doc::NodeKind::Image && options.images) {
            const QImage bitmap = options.images->bitmapOf(*e.source);
            if (!bitmap.isNull()) {
                p.save();
                p.setClipPath(shape, Qt::IntersectClip);
                p.drawImage(e.bounds, bitmap);
                p.restore();
            }
        }
        if (!text) strokeAll();
        p.restore();
        // Titles of top-level frames (not the page itself), 20/zoom above the frame.
        if (e.kind == "frame" && e.source && !e.source->parentId()) {
            p.save();
            QFont font;
            font.setPixelSize(std::max(1, int(std::lround(12 * v.dpr)))); // drawn in device pixels
            font.setWeight(QFont::DemiBold);
            p.setFont(font);
            p.setPen(QColor(e.isComponent || e.readOnly ? "#9747FF" : "#71717A"));
            const QString prefix = e.isComponent ? QStringLiteral("❖ ")
                                   : e.readOnly  ? QStringLiteral("◇ ")
                                                 : QString();
            const QPointF at = p.transform().map(QPointF(e.bounds.x(), e.bounds.y() - 20 / zoom));
            p.resetTransform();
            const QString title = QFontMetrics(font).elidedText(
                prefix + QString::fromStdString(e.title), Qt::ElideRight,
                std::max(1, int(e.bounds.width() * zoom * v.dpr)));
            p.drawText(QRectF(at, QSizeF(e.bounds.width() * zoom * v.dpr, 16 * v.dpr)),
                       Qt::AlignLeft | Qt::AlignVCenter, title);
            p.restore();
        }
    }
}

SkiaRenderer::SkiaRenderer() : impl_(std::make_unique<Impl>()) {}
SkiaRenderer::~SkiaRenderer() {
    dispose();
}

SkiaRenderer::Started SkiaRenderer::initialize(const Options& options) {
    if (impl_->state == Impl::State::Ready) return {impl_->backEnd, kRendererAlreadyInitialized};
    impl_->state = Impl::State::Created;
    impl_->options = options;
    impl_->backEnd = options.allowOpenGL && impl_->startOpenGL() ? "opengl" : "software";
    impl_->state = Impl::State::Ready;
    return {impl_->backEnd, {}};
}

std::string SkiaRenderer::backEnd() const {
    return impl_->backEnd;
}
bool SkiaRenderer::ready() const {
    return impl_->state == Impl::State::Ready;
}

std::string SkiaRenderer::resize(int width, int height, double dpr) {
    if (!ready()) return kRendererNotInitialized;
    if (!(dpr > 0) || !std::isfinite(dpr)) dpr = 1;
    impl_->dpr = dpr;
    impl_->width = std::clamp(int(std::lround(std::max(0, width) * dpr)), 1, 16384);
    impl_->height = std::clamp(int(std::lround(std::max(0, height) * dpr)), 1, 16384);
    return {};
}

std::string SkiaRenderer::render(const RenderScene& scene, const RenderViewport& viewport) {
    if (!ready()) return kRendererNotInitialized;
    RenderViewport v = viewport;
    v.dpr = impl_->dpr;
    const QSize size(impl_->width, impl_->height);
    if (impl_->context && impl_->context->makeCurrent(impl_->surface.get())) {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        format.setSamples(4);
        QOpenGLFramebufferObject fbo(size, format);
        if (fbo.isValid() && fbo.bind()) {
            {
                QOpenGLPaintDevice device(size);
                QPainter p(&device);
                impl_->draw(p, scene, v);
            }
            impl_->frame = fbo.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            fbo.release();
            impl_->context->doneCurrent();
            return {};
        }
        impl_->context->doneCurrent();
    }
    if (impl_->frame.size() != size || impl_->frame.format() != QImage::Format_ARGB32_Premultiplied)
        impl_->frame = QImage(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&impl_->frame);
    impl_->draw(p, scene, v);
    return {};
}

const QImage& SkiaRenderer::frame() const {
    return impl_->frame;
}

std::vector<TextLayoutReport>
SkiaRenderer::inspectTextLayouts(const std::vector<RenderElement>& elements,
                                 const std::vector<std::string>& ids) const {
    std::vector<TextLayoutReport> out;
    const bool anyFont = !QFontDatabase::families().isEmpty();
    for (const RenderElement& e : elements) {
        if (e.shape != "text" || !e.source) continue;
        if (!ids.empty() && std::find(ids.begin(), ids.end(), e.id) == ids.end()) continue;
        TextLayoutReport r;
        r.nodeId = e.id;
        r.text = e.text;
        r.fontFamily = e.fontFamily;
        r.fontWeight = e.fontWeight;
        if (!anyFont) {
            r.status = "unsupported";
            r.reason = kNoFontCanShape;
            out.push_back(std::move(r));
            continue;
        }
        r.status = "measured";
        TextStyle style = readTextStyle(*e.source);
        const bool autoWidth = style.boxWidth <= 0;
        r.availableWidth = autoWidth ? 1000000 : e.bounds.width();
        r.availableHeight = e.bounds.height();
        auto measurer = makeQtMeasurer(style);
        const TextLayout layout = layoutText(style, *measurer);
        for (double w : layout.widths)
            r.measuredWidth = std::max(r.measuredWidth, w);
        TextStyle unbounded = style;
        unbounded.boxWidth = 0;
        for (double w : layoutText(unbounded, *measurer).widths)
            r.intrinsicWidth = std::max(r.intrinsicWidth, w);
        r.lineCount = int(layout.lines.size());
        int shown = r.lineCount;
        if (e.maxLines > 0 && r.lineCount > e.maxLines) {
            r.maxLinesExceeded = true;
            shown = e.maxLines;
        }
        r.measuredHeight = shown * lineStepOf(style);
        r.clipped = r.maxLinesExceeded || r.measuredHeight > r.availableHeight + 0.5 ||
                    (!autoWidth && r.measuredWidth > r.availableWidth + 0.5);
        // Characters that no face of the stack, nor the system's fallbacks, can draw.
        const QFont font = fontForStyle(style);
        const QString text = QString::fromStdString(e.text);
        // Each distinct character is shaped once; repeats reuse the answer.
        std::unordered_map<uint32_t, bool> missingOf;
        for (uint32_t cp : text.toUcs4()) {
            if (cp == '\n' || cp == '\r' || cp == '\t' || cp == ' ') continue;
            auto [it, first] = missingOf.try_emplace(cp, false);
            if (first) {
                if (missingOf.size() > 4096) break; // a bound on hostile text
                QTextLayout probe(QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1),
                                  font);
                probe.beginLayout();
                probe.createLine();
                probe.endLayout();
                for (const QGlyphRun& run : probe.glyphRuns())
                    for (quint32 glyph : run.glyphIndexes())
                        it->second = it->second || glyph == 0;
                if (it->second) r.unresolvedCodepoints.push_back(cp);
            }
            if (it->second) ++r.missingGlyphs;
        }
        out.push_back(std::move(r));
    }
    return out;
}

void SkiaRenderer::dispose() {
    if (!impl_) return;
    impl_->frame = QImage();
    impl_->context.reset();
    impl_->surface.reset();
    impl_->backEnd.clear();
    impl_->state = Impl::State::Disposed;
}

} // namespace zuv::canvas
