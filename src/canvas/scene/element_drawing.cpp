/*
 * Paints the elements of a render scene one at a time with QPainter. ElementFrame::draw sets the
 * clips and the element's transform, then calls drawBody on the painter itself or, for opacity, a
 * blend mode or an alpha mask, on a DeviceLayer that it composites afterwards. drawBody stacks
 * background blur, outer shadows, depth stamps, content and noise from the bottom up; drawContent
 * paints fills, bitmap, inner shadows and strokes. Shapes are computed once per element and kept.
 * Blurs work on device pixels, so their sizes are first multiplied by the painter's scale.
 */
#include "element_drawing.h"

#include "canvas/render/blur.h"
#include "canvas/render/surface_effects.h"

#include "document/paint/colour.h"
#include "document/paint/fill_layers.h"
#include "document/paint/gradient.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace dp = doc::paint;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Ancestor chains are walked at most this deep (a corrupt scene may loop).
constexpr int kMaxAncestors = 256;
// Blur sigmas, device pixels: beyond this a blur is a flat wash anyway.
constexpr double kMaxSigmaDevice = 512;

// Text that does not parse gives a transparent colour, so a broken paint shows nothing. The
// colour's own alpha and `opacity` multiply: 0.5 and 0.5 give an alpha of 64.
QColor colourOf(std::string_view text, double opacity = 1) {
    auto c = dp::parseColour(text);
    if (!c) return Qt::transparent;
    return QColor(c->r, c->g, c->b, std::clamp(int(std::lround(c->a * opacity * 255)), 0, 255));
}

bool hasRadii(const RenderElement& e) {
    return std::any_of(e.cornerRadii.begin(), e.cornerRadii.end(), [](double r) { return r > 0; });
}

// The limit of 1e9 keeps the later conversions to whole device pixels within the range of int.
bool finiteRect(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && std::fabs(r.x()) < 1e9 && std::fabs(r.y()) < 1e9 &&
           r.width() < 1e9 && r.height() < 1e9;
}

// The square root of the area scale, so that rotation does not count: a zoom of 2 has determinant
// 4 and gives 2. A collapsed or broken transform counts as 1, which lets callers divide by the
// result.
double deviceScale(const QPainter& p) {
    const double s = std::sqrt(std::fabs(p.transform().determinant()));
    return std::isfinite(s) && s > 0 ? s : 1;
}

// Sigma is half the blur value, brought to device pixels: a blur of 8 at scale 2 gives 8. Negative
// and non-finite values mean no blur.
double sigmaOf(double blurValue, double scale) {
    const double v = std::isfinite(blurValue) ? std::max(0.0, blurValue) : 0;
    return std::min(kMaxSigmaDevice, v / 2 * scale);
}

QRect deviceRect(const QPainter& p) {
    return QRect(0, 0, p.device()->width(), p.device()->height());
}

// A scratch layer of device pixels under the painter's own transform; composited back in
// device space, so the parent's clip applies then.
class DeviceLayer {
  public:
    // An empty area gives a null image, and then the painter is not started: callers must check
    // valid() before they draw.
    DeviceLayer(QPainter& parent, const QRect& area)
        : origin_(area.topLeft()), image_(area.size(), QImage::Format_ARGB32_Premultiplied) {
        if (image_.isNull()) return;
        image_.fill(Qt::transparent);
        painter_.begin(&image_);
        painter_.setRenderHints(parent.renderHints());
        // The parent's transform followed by a shift, so that drawing code can use the same
        // element coordinates on either painter.
        painter_.setTransform(parent.transform() *
                              QTransform::fromTranslate(-origin_.x(), -origin_.y()));
    }
    bool valid() const { return !image_.isNull(); }
    QPainter& painter() { return painter_; }
    // Ends the painter first, because the pixels are about to be read or changed directly. Nothing
    // more can be drawn through painter() after this call.
    QImage& image() {
        if (painter_.isActive()) painter_.end();
        return image_;
    }
    void composite(QPainter& parent, double opacity,
                   QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) {
        QImage& img = image();
        if (img.isNull()) return;
        parent.save();
        parent.resetTransform();
        // This replaces the parent's opacity instead of multiplying with it; the restore below
        // brings the old one back.
        parent.setOpacity(opacity);
        parent.setCompositionMode(mode);
        parent.drawImage(origin_, img);
        parent.restore();
    }

  private:
    QPoint origin_;
    QImage image_;
    // Declared after image_ so that it is destroyed before it: a painter must not outlive the
    // image it paints on.
    QPainter painter_;
};

// The device rectangle an element may touch: its transformed bounds grown by `margin`
// document units, within the device.
QRect reachOf(const QPainter& p, const QRectF& local, double margin) {
    const QRectF grown = local.adjusted(-margin, -margin, margin, margin);
    const QRectF mapped = p.transform().mapRect(grown);
    if (!finiteRect(mapped)) return {};
    // Rounded outwards, with two pixels more for antialiased edges. The result is empty when the
    // element lies off the device, and a layer made from it is then not valid.
    return mapped.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(deviceRect(p));
}

// Stops with their opacity (0-100) as alpha, positions clamped to 0-100.
QGradientStops stopsOf(const std::vector<dp::GradientStop>& stops, double opacity) {
    QGradientStops out;
    for (const dp::GradientStop& s : stops)
        out.push_back({std::clamp(s.position, 0.0, 100.0) / 100,
                       colourOf(s.color, std::clamp(s.opacity, 0.0, 100.0) / 100 * opacity)});
    return out;
}

QBrush gradientBrush(const std::string& text, double opacity, const QRectF& box) {
    const dp::FillKind kind = dp::classifyFill(text);
    if (kind != dp::FillKind::Linear && kind != dp::FillKind::Radial &&
        kind != dp::FillKind::Angular)
        return Qt::NoBrush;
    const dp::GradientFill g = dp::parseGradientFill(text);
    const double w = box.width(), h = box.height();
    const QPointF centre(box.x() + w * g.geometry.centerX / 100,
                         box.y() + h * g.geometry.centerY / 100);
    // Degrees clockwise from the top, as in CSS; an angle that cannot be read counts as 135,
    // towards the bottom right.
    const double a = dp::angleDegrees(g.angle).value_or(135) * kPi / 180;
    QGradientStops stops = stopsOf(g.stops, opacity);
    if (kind == dp::FillKind::Linear) {
        QLinearGradient lg;
        if (g.geometry.line) {
            const auto& l = *g.geometry.line;
            lg.setStart(box.x() + w * l.startX / 100, box.y() + h * l.startY / 100);
            lg.setFinalStop(box.x() + w * l.endX / 100, box.y() + h * l.endY / 100);
        } else {
            const QPointF dir(std::sin(a), -std::cos(a));
            // Half the length at which the end stops fall on the box's corners, as in CSS: a 100 x
            // 100 box at 135 degrees gives 70.7, so with the centre in the middle the line runs
            // from corner to corner.
            const double half = std::fabs(std::sin(a)) * w / 2 + std::fabs(std::cos(a)) * h / 2;
            lg.setStart(centre - dir * half);
            lg.setFinalStop(centre + dir * half);
        }
        lg.setStops(stops);
        return lg;
    }
    if (kind == dp::FillKind::Radial) {
        // A circle, not an ellipse: the larger of the two extents decides its radius, which is at
        // least 1 so that the gradient does not collapse.
        const double r =
            std::max(1.0, std::max(w * g.geometry.width / 100, h * g.geometry.height / 100) / 2);
        QRadialGradient rg(centre, r);
        rg.setStops(stops);
        return rg;
    }
    // A sweep from the angle round to itself, clockwise from the top as CSS draws it.
    QConicalGradient cg(centre, 90 - a * 180 / kPi);
    // Qt sweeps counterclockwise, so the stops are mirrored: one at 0.25 moves to 0.75, which is a
    // quarter turn clockwise. Walking the list backwards keeps the positions rising.
    QGradientStops reversed;
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        reversed.push_back({1 - it->first, it->second});
    cg.setStops(reversed);
    return cg;
}

// A solid colour, a gradient, or the first stop of a gradient where only a colour serves.
QColor flatColourOf(const std::string& text, double opacity) {
    if (dp::classifyFill(text) == dp::FillKind::Solid) return colourOf(text, opacity);
    const dp::GradientFill g = dp::parseGradientFill(text);
    if (g.stops.empty()) return Qt::transparent;
    return colourOf(g.stops.front().color,
                    std::clamp(g.stops.front().opacity, 0.0, 100.0) / 100 * opacity);
}

// An image stretched over `box`; the pattern repeats beyond it.
QBrush imageBrush(const QImage& image, const QRectF& box) {
    QBrush brush(image);
    // A texture brush starts at the origin with one image pixel per unit, so it is moved to the
    // box and scaled: a 200 pixel image over a 50 unit box is drawn at a quarter.
    QTransform t = QTransform::fromTranslate(box.x(), box.y());
    if (image.width() > 0 && image.height() > 0 && box.width() > 0 && box.height() > 0)
        t.scale(box.width() / image.width(), box.height() / image.height());
    brush.setTransform(t);
    return brush;
}

// The stroke's paint: its image (the caller applies the stroke's opacity), else its
// gradient, else its colour.
QBrush strokeBrush(const ElementStroke& s, const QRectF& box, const QImage& image) {
    if (!image.isNull()) return imageBrush(image, box);
    const std::string& paint = s.gradient.empty() ? s.color : s.gradient;
    const dp::FillKind kind = dp::classifyFill(paint);
    // An image that is not at hand paints nothing, as a missing image fill does.
    if (kind == dp::FillKind::Image || !s.imageUrl.empty()) return Qt::NoBrush;
    QBrush brush = kind == dp::FillKind::Solid ? QBrush(colourOf(paint, s.opacity))
                                               : gradientBrush(paint, s.opacity, box);
    // No brush here means that the paint is neither solid nor a gradient that can be drawn, so a
    // single colour stands in for it.
    if (brush.style() == Qt::NoBrush) brush = flatColourOf(paint, s.opacity);
    return brush;
}

// `width` is the pen's width, which for inside and outside strokes is twice the visible one. It is
// therefore passed in and not read from the stroke.
QPen penOf(const ElementStroke& s, double width, const QRectF& box, const QImage& image) {
    QPen pen(strokeBrush(s, box, image), width);
    pen.setCapStyle(s.lineCap == "round"    ? Qt::RoundCap
                    : s.lineCap == "square" ? Qt::SquareCap
                                            : Qt::FlatCap);
    pen.setJoinStyle(s.lineJoin == "round"   ? Qt::RoundJoin
                     : s.lineJoin == "bevel" ? Qt::BevelJoin
                                             : Qt::SvgMiterJoin);
    pen.setMiterLimit(std::max(1.0, std::isfinite(s.miterLimit) ? s.miterLimit : 4));
    // QPen counts dashes in pen widths, so the lengths are divided by the width: a dash of 8 under
    // a pen of 2 becomes 4. This also keeps their length when the pen is doubled for alignment.
    if (!s.dash.empty() && width > 0) {
        QList<qreal> pattern;
        for (double d : s.dash)
            pattern << (std::isfinite(d) ? std::max(0.0, d) : 0) / width;
        pen.setDashPattern(pattern);
    }
    return pen;
}

// Names that are not in the table, the empty one included, fall back to normal drawing.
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
        {"plus-lighter", QPainter::CompositionMode_Plus},
        // No blender for linear burn on this surface: modulate.
        {"plus-darker", QPainter::CompositionMode_Multiply},
    };
    auto it = modes.find(mode);
    return it == modes.end() ? QPainter::CompositionMode_SourceOver : it->second;
}

// The colour comes premultiplied as ARGB while QColor wants straight channels: 0x80400000 has
// alpha 128 and red 64, which gives 64 x 255 / 128 = 127. Zero alpha is taken out first, as it
// cannot be divided by.
QColor shadowColour(uint32_t c) {
    const int a = int(c >> 24);
    return a ? QColor(int((c >> 16) & 0xff) * 255 / a, int((c >> 8) & 0xff) * 255 / a,
                      int(c & 0xff) * 255 / a, a)
             : QColor(Qt::transparent);
}

// An outer shadow from the silhouette, offset, grown by the spread and blurred (sigma
// blur / 2), in device pixels so that the blur follows the zoom; composited with its own
// blend mode (the nine custom modes have no composition here and draw normally).
void drawOuterShadow(QPainter& p, const QPainterPath& shape, const ElementShadow& s) {
    const QTransform device = p.transform();
    const double scale = deviceScale(p);
    const double sigma = sigmaOf(s.blur, scale);
    const double spread = std::isfinite(s.spread) ? std::clamp(s.spread, 0.0, 1e4) : 0;
    const double dx = std::isfinite(s.offsetX) ? s.offsetX : 0;
    const double dy = std::isfinite(s.offsetY) ? s.offsetY : 0;
    // A Gaussian has all but faded out at three sigmas; the spread comes on top, in device pixels,
    // and two pixels cover rounding and antialiasing.
    const int margin = int(std::ceil(3 * sigma + spread * scale)) + 2;
    QRectF area = device.map(shape).boundingRect().adjusted(-margin, -margin, margin, margin);
    area.translate(dx * scale, dy * scale);
    if (!finiteRect(area)) return;
    // The device rectangle is grown by the margin too: a part of the shadow just off the device
    // still blurs into view.
    const QRect clip =
        area.toAlignedRect().intersected(deviceRect(p).adjusted(-margin, -margin, margin, margin));
    // Caps the layer at 64 million pixels, or 256 MB at four bytes each; a larger shadow is left
    // out.
    if (clip.isEmpty() || clip.width() * double(clip.height()) > 64e6) return;
    QImage layer(clip.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        // The offset is applied after the element's transform, so it scales with the zoom but does
        // not turn with the element: a rotated element still casts its shadow the same way.
        lp.translate(-clip.topLeft() + QPointF(dx * scale, dy * scale));
        lp.setTransform(device, true);
        const QColor colour = shadowColour(s.colour);
        // The pen is centred on the outline, so half of it lies outside: a spread of 4 needs a pen
        // of 8.
        lp.setPen(spread > 0 ? QPen(colour, 2 * spread) : Qt::NoPen);
        lp.setBrush(colour);
        lp.drawPath(shape);
    }
    if (sigma > 0) gaussianBlur(layer, sigma);
    if (!s.showBehindTransparent) {
        // Cut out under the element's own silhouette: the shadow shows only around it, not
        // through its translucent parts.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        // Without the offset this time, since the cut belongs where the element itself is, not
        // where its shadow falls. It comes after the blur so that its edge stays sharp.
        lp.translate(-clip.topLeft());
        lp.setTransform(device, true);
        lp.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        lp.setPen(Qt::NoPen);
        lp.setBrush(Qt::black);
        lp.drawPath(shape);
    }
    p.save();
    p.resetTransform();
    p.setCompositionMode(compositionOf(s.blendMode));
    p.drawImage(clip.topLeft(), layer);
    p.restore();
}

// An inner shadow: everything outside the silhouette, offset and grown inwards by the
// spread, blurred, then kept inside the silhouette.
void drawInnerShadow(QPainter& p, const QPainterPath& shape, const ElementShadow& s) {
    const double scale = deviceScale(p);
    const double sigma = sigmaOf(s.blur, scale);
    const double spread = std::isfinite(s.spread) ? std::clamp(s.spread, 0.0, 1e4) : 0;
    const double dx = std::isfinite(s.offsetX) ? s.offsetX : 0;
    const double dy = std::isfinite(s.offsetY) ? s.offsetY : 0;
    const QRect area = reachOf(p, shape.boundingRect(), 0);
    if (area.isEmpty() || area.width() * double(area.height()) > 64e6) return;
    const int margin = int(std::ceil(3 * sigma)) + 2;
    // The layer reaches past the visible area so that the blur finds shadow colour, not
    // transparency, beyond its edges.
    const QRect work = area.adjusted(-margin, -margin, margin, margin);
    QImage layer(work.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    const QColor colour = shadowColour(s.colour);
    // Starts full of the shadow colour and has the shape cleared out of it. Whatever the offset,
    // the part of the layer outside the moved shape is thus already painted.
    layer.fill(colour);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.translate(-work.topLeft() + QPointF(dx * scale, dy * scale));
        lp.setTransform(p.transform(), true);
        lp.setCompositionMode(QPainter::CompositionMode_Clear);
        lp.setPen(Qt::NoPen);
        lp.setBrush(Qt::black);
        lp.drawPath(shape);
        if (spread > 0) {
            // The spread eats into the hole: paint the rim back.
            lp.setCompositionMode(QPainter::CompositionMode_Source);
            // Half of the doubled pen falls inside the outline, and the clip keeps just that half.
            lp.setClipPath(shape);
            lp.strokePath(shape, QPen(colour, 2 * spread));
        }
    }
    if (sigma > 0) gaussianBlur(layer, sigma);
    p.save();
    // The clip is set while the element's transform is still on, as it is read in those
    // coordinates; it stays in place when the transform is reset for the layer.
    p.setClipPath(shape, Qt::IntersectClip);
    p.resetTransform();
    p.drawImage(work.topLeft(), layer);
    p.restore();
}

void drawImageFill(QPainter& p, const QPainterPath& shape, const ElementPaint& paint,
                   const QRectF& box, const QImage& img) {
    if (img.isNull()) return;
    p.save();
    p.setClipPath(shape, Qt::IntersectClip);
    p.setOpacity(p.opacity() * std::clamp(paint.opacity, 0.0, 1.0));
    // Tiles keep their natural size, one image pixel per document unit, and start at the box's top
    // left corner.
    if (paint.imageFit == "tile") {
        QBrush brush(img);
        brush.setTransform(QTransform::fromTranslate(box.x(), box.y()));
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPath(shape);
    } else {
        // The fitted rectangle may be larger than the box; the clip set above trims what hangs
        // over the shape.
        const QRectF at = imageFitRect(box, img.size(), paint.imageFit, paint.imagePosition);
        if (!at.isEmpty()) p.drawImage(at, img);
    }
    p.restore();
}

// Strokes `path` with `pen`; an image stroke instead shows `image` stretched over `box`
// grown by the pen's reach, within the stroke's outline, so that its edges do not wrap
// round as a repeating brush's would.
void strokePath(QPainter& q, const QPainterPath& path, const QPen& pen, const QImage& image,
                const QRectF& box) {
    if (image.isNull()) {
        q.setPen(pen);
        q.drawPath(path);
        return;
    }
    QPainterPathStroker stroker(pen);
    // A stroke reaches half its width past the path, so the image grows by that much on each side.
    const double reach = pen.widthF() / 2;
    q.save();
    q.setClipPath(stroker.createStroke(path), Qt::IntersectClip);
    q.drawImage(box.adjusted(-reach, -reach, reach, reach), image);
    q.restore();
}

// Image pixels per document unit when the image is stretched over `box`.
double pixelsPerUnit(const QImage& image, const QRectF& box) {
    return box.width() > 0 ? image.width() / box.width() : 1;
}

} // namespace

// Tells whether a noise layer comes later in the effect order than the layer blur, in which case
// it is painted into the blurred layer and softened with it. With the order noise, layer-blur the
// answer is false and the dots stay sharp. A missing blur or noise entry gives false as well.
bool noiseAfterLayerBlur(const RenderElement& e, size_t i) {
    auto blur = std::find(e.effectOrder.begin(), e.effectOrder.end(), "layer-blur");
    if (blur == e.effectOrder.end() || i >= e.noise.size()) return false;
    const std::string& key = e.noise[i].effectKey.empty() ? "noise" : e.noise[i].effectKey;
    auto at = std::find(e.effectOrder.begin(), e.effectOrder.end(), key);
    return at != e.effectOrder.end() && at > blur;
}

ElementFrame::ElementFrame(const RenderScene& scene, const ImageSource* images,
                           std::function<QImage(const QRect&)> backdrop)
    : scene_(scene), images_(images), backdrop_(std::move(backdrop)),
      geometry_(scene.elements.size()) {
    for (size_t i = 0; i < scene.elements.size(); ++i)
        byId_.emplace(scene.elements[i].id, i);
}

std::optional<size_t> ElementFrame::find(const std::string& id) const {
    auto it = byId_.find(id);
    if (it == byId_.end()) return std::nullopt;
    return it->second;
}

// Computed on first use, as a scene may hold many elements that are not drawn. The list was given
// its full size in the constructor, so filling one slot does not move the others and a returned
// reference stays good while more are asked for.
const ElementGeometry& ElementFrame::geometry(size_t i) {
    if (!geometry_[i]) geometry_[i] = elementGeometry(scene_.elements[i]);
    return *geometry_[i];
}

// Collects the ancestors that have to clip this element, nearest first. Positions are compared
// directly, because an element's transform places it in the scene without going through its
// parents.
std::vector<size_t> ElementFrame::clipsOf(size_t index) const {
    const RenderElement& e = scene_.elements[index];
    std::vector<size_t> clips;
    if (e.kind == "connection" || e.kind == "overlay") return clips;
    // Shadows, strokes and the like reach past the bounds, so the test must use the grown
    // rectangle or they would escape the clip.
    const double overflow = visualOverflow(e);
    const QRectF reach =
        elementTransform(e).mapRect(e.bounds).adjusted(-overflow, -overflow, overflow, overflow);
    std::string parent = e.parentId;
    // The walk ends at a missing or unknown parent, at the element itself, at a connection, or at
    // the depth limit.
    for (int depth = 0; !parent.empty() && depth < kMaxAncestors; ++depth) {
        auto it = byId_.find(parent);
        if (it == byId_.end() || it->second == index) break;
        const RenderElement& a = scene_.elements[it->second];
        if (a.kind == "connection") break;
        if (a.clipContent) {
            const bool boxShaped = a.kind == "frame" || a.shape == "rect";
            // A plain upright box that holds the whole reach cuts nothing off, so its clip is
            // saved: inside a 100 x 100 frame, something reaching to 90 needs none while something
            // reaching to 120 does. Rounded, rotated and other shapes can cut even then, so they
            // always clip.
            if (a.rotation != 0 || hasRadii(a) || !boxShaped || !a.bounds.contains(reach))
                clips.push_back(it->second);
        }
        parent = a.parentId;
    }
    return clips;
}

void ElementFrame::draw(QPainter& p, size_t index) {
    const RenderElement& e = scene_.elements[index];
    // A mask is not painted for itself: it acts through the elements that name it.
    if (!e.visible || e.isMask || !finiteRect(e.bounds)) return;
    // Connections and overlays lie over the page: no ancestor clips them, no mask applies.
    const bool direct = e.kind == "connection" || e.kind == "overlay";
    if (e.kind == "connection" &&
        !finiteRect(QRectF(e.start, e.end).united(QRectF(e.controlStart, e.controlEnd))))
        return;
    const double overflow = visualOverflow(e);
    const std::vector<size_t> clips =
        ancestorClips_ && !direct ? clipsOf(index) : std::vector<size_t>{};
    p.save();
    // Done before the element's own transform is set, because each ancestor's path is placed by
    // that ancestor's transform. The clips intersect, so their order does not matter.
    for (size_t a : clips)
        p.setClipPath(elementTransform(scene_.elements[a]).map(geometry(a).path),
                      Qt::IntersectClip);
    if (e.maskType == "clip" && !direct) {
        // An id that is not found, or that names the element itself, leaves the element without
        // this clip.
        if (auto m = find(e.maskId); m && *m != index)
            p.setClipPath(elementTransform(scene_.elements[*m]).map(geometry(*m).path),
                          Qt::IntersectClip);
    }
    p.setTransform(elementTransform(e), true);
    const ElementGeometry& g = geometry(index);

    QImage alphaMask;
    if (e.maskType == "alpha" && images_ && !direct) alphaMask = images_->imageFor(e.maskId);
    const double opacity = std::clamp(std::isfinite(e.opacity) ? e.opacity : 1, 0.0, 1.0);
    const bool blended = !e.blendMode.empty() && e.blendMode != "pass-through" &&
                         e.blendMode != "source-over" && e.blendMode != "normal";
    // Nothing would show, so the work is skipped; the painter's state still has to be given back.
    if (opacity <= 0) {
        p.restore();
        return;
    }
    // The common case draws straight onto the target and saves a layer.
    if (!blended && alphaMask.isNull() && opacity >= 1) {
        drawBody(p, p, e, g);
    } else {
        // Opacity, blend and mask apply to the element as a whole: drawn apart, then
        // composited.
        const double depth = e.depth.enabled ? 24 : 0;
        // Glyphs may reach past an auto-sized text box.
        const QRectF extent = g.path.boundingRect().united(e.bounds);
        DeviceLayer layer(p, reachOf(p, extent, overflow + depth));
        if (layer.valid()) {
            // The real painter goes along as the parent, because the backdrop has to be taken from
            // the device and not from this still empty layer.
            drawBody(layer.painter(), p, e, g);
            if (!alphaMask.isNull()) {
                layer.painter().setCompositionMode(QPainter::CompositionMode_DestinationIn);
                layer.painter().drawImage(e.bounds, alphaMask);
            }
            layer.composite(p, opacity,
                            blended ? compositionOf(e.blendMode)
                                    : QPainter::CompositionMode_SourceOver);
        }
    }
    p.restore();
}

// `q` receives the drawing and may be a layer; `parent` is the painter of the device itself. The
// two are the same when no layer is needed.
void ElementFrame::drawBody(QPainter& q, QPainter& parent, const RenderElement& e,
                            const ElementGeometry& g) {
    q.setRenderHint(QPainter::Antialiasing);
    const QPainterPath& shape = g.path;
    const double scale = deviceScale(q);
    // Background blur: what lies behind the closed shape, blurred, within the shape.
    if (g.closed && e.backgroundBlur > 0 && backdrop_) {
        const double sigma = sigmaOf(e.backgroundBlur, scale);
        const int margin = int(std::ceil(3 * sigma)) + 1;
        const QRect area = reachOf(parent, shape.boundingRect(), 0);
        // More than the shape is fetched, so that colours just outside it take part in the blur;
        // the clip below then hides the surplus.
        const QRect grab =
            area.adjusted(-margin, -margin, margin, margin).intersected(deviceRect(parent));
        if (!area.isEmpty() && grab.width() * double(grab.height()) <= 64e6) {
            QImage behind = backdrop_(grab);
            if (!behind.isNull()) {
                behind = behind.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                if (sigma > 0) gaussianBlur(behind, sigma);
                // In the parent's device space; a layer's own origin is folded in by
                // mapping through the painters' transforms.
                const QTransform toQ = parent.transform().inverted() * q.transform();
                // Both transforms end in device pixels and differ by the layer's origin alone, so
                // the product is a plain shift: none when drawing directly, minus the origin on a
                // layer. The clip must come first, while the element's coordinates still apply.
                q.save();
                q.setClipPath(shape, Qt::IntersectClip);
                q.setTransform(QTransform::fromTranslate(toQ.dx(), toQ.dy()));
                q.drawImage(grab.topLeft(), behind);
                q.restore();
            }
        }
    }
    // Backwards, so that the first shadow in the list ends on top.
    for (auto it = e.shadows.rbegin(); it != e.shadows.rend(); ++it)
        if (!it->inset) drawOuterShadow(q, shape, *it);
    // Depth: the shape stamped towards the angle, farthest first.
    if (const std::vector<QPointF> stamps = depthOffsets(e.depth); !stamps.empty()) {
        q.save();
        q.setPen(Qt::NoPen);
        q.setBrush(colourOf(e.depth.color));
        for (const QPointF& o : stamps)
            q.drawPath(shape.translated(o));
        q.restore();
    }
    const double layerBlur = std::isfinite(e.layerBlur) ? std::max(0.0, e.layerBlur) : 0;
    if (layerBlur > 0) {
        const double sigma = sigmaOf(layerBlur, scale);
        // The margin is wanted in document units, so sigma is divided by the scale again: a blur
        // of 10 at scale 2 has sigma 10 and needs 15 units, plus what the element itself
        // overflows.
        const double margin = 3 * sigma / scale + visualOverflow(e);
        DeviceLayer blurred(q, reachOf(q, shape.boundingRect().united(e.bounds), margin));
        if (blurred.valid()) {
            drawContent(blurred.painter(), e, g, true);
            // Taking the image ends the layer's painter, so all content, the blurred noise
            // included, has to be drawn before this point.
            QImage& img = blurred.image();
            gaussianBlur(img, sigma);
            blurred.composite(q, 1);
        }
    } else {
        drawContent(q, e, g, false);
    }
    // Noise that is not part of the layer blur goes on last and stays sharp.
    drawNoise(q, e, shape, false);
}

void ElementFrame::drawContent(QPainter& q, const RenderElement& e, const ElementGeometry& g,
                               bool blurredNoise) {
    const QPainterPath& shape = g.path;
    const bool text = e.shape == "text";
    auto strokeAll = [&] {
        for (auto it = e.strokes.rbegin(); it != e.strokes.rend(); ++it) {
            const ElementStroke& s = *it;
            // A non-finite width counts as none, and the cap keeps outlines and layers within
            // bounds.
            const double width = std::isfinite(s.width) ? std::min(s.width, 1e4) : 0;
            if (width <= 0) continue;
            const QImage image =
                images_ && !s.imageUrl.empty() ? images_->imageFor(s.imageUrl) : QImage();
            if (text) {
                // Glyphs repeated round a circle, the stroke's opacity over them as one.
                DeviceLayer stamps(q, reachOf(q, shape.boundingRect(), width));
                if (!stamps.valid()) continue;
                QPainter& sp = stamps.painter();
                sp.setPen(Qt::NoPen);
                // The stamps overlap heavily, so they are painted at full strength; the stroke's
                // opacity is applied once when the layer is composited, or it would build up where
                // they cross. Gradients are reduced to their first colour here.
                sp.setBrush(image.isNull()
                                ? QBrush(flatColourOf(s.gradient.empty() ? s.color : s.gradient, 1))
                                : imageBrush(image, e.bounds));
                for (const QPointF& o : textStrokeOffsets(width))
                    sp.drawPath(shape.translated(o));
                stamps.composite(q, std::clamp(s.opacity, 0.0, 1.0));
                continue;
            }
            // An open path has no inside or outside, so its strokes are centred whatever they ask
            // for.
            const std::string align = g.closed ? s.align : "center";
            // A pen straddles the path, so inside and outside strokes are drawn at double width
            // and the clip removes the unwanted half: a width of 3 uses a pen of 6 and shows 3.
            const double scaled = align == "center" ? width : 2 * width;
            q.save();
            if (align == "inside") {
                q.setClipPath(shape, Qt::IntersectClip);
            } else if (align == "outside") {
                // The area around the shape as a rectangle with the shape cut out. It is grown by
                // more than the doubled pen reaches, so the straight edges are not trimmed.
                QPainterPath outside;
                outside.addRect(shape.boundingRect().adjusted(-2 * width - 1, -2 * width - 1,
                                                              2 * width + 1, 2 * width + 1));
                q.setClipPath(outside.subtracted(shape), Qt::IntersectClip);
            }
            q.setBrush(Qt::NoBrush);
            // A colour or gradient brush already carries the stroke's opacity, an image does not.
            if (!image.isNull()) q.setOpacity(q.opacity() * std::clamp(s.opacity, 0.0, 1.0));
            if (s.sideWidths && g.closed) {
                // Each side its own segment, at its own width.
                const QRectF& b = e.bounds;
                const std::array<std::pair<QLineF, double>, 4> sides = {{
                    {QLineF(b.topLeft(), b.topRight()), s.sideWidths->top},
                    {QLineF(b.topRight(), b.bottomRight()), s.sideWidths->right},
                    {QLineF(b.bottomRight(), b.bottomLeft()), s.sideWidths->bottom},
                    {QLineF(b.bottomLeft(), b.topLeft()), s.sideWidths->left},
                }};
                for (const auto& [line, w] : sides) {
                    if (!(w > 0) || !std::isfinite(w)) continue;
                    QPen pen = penOf(s, align == "center" ? w : 2 * w, e.bounds, image);
                    // Square caps carry each side past its ends by half the pen, which fills the
                    // corners where two sides meet.
                    pen.setCapStyle(Qt::SquareCap);
                    QPainterPath segment(line.p1());
                    segment.lineTo(line.p2());
                    strokePath(q, segment, pen, image, e.bounds);
                }
            } else {
                strokePath(q, shape, penOf(s, scaled, e.bounds, image), image, e.bounds);
            }
            q.restore();
        }
    };
    // Text strokes go under the fills, so that the part of a stroke inside the letters is covered;
    // other shapes get theirs last, on top.
    if (text) strokeAll();
    // Fills from the end of the list, so that the first entry ends on top.
    if (g.closed && (!text || e.textVisible)) {
        q.save();
        // This affects the fills alone: the strokes above were drawn without it, and the restore
        // below ends it.
        if (text) q.setOpacity(q.opacity() * std::clamp(e.textOpacity, 0.0, 1.0));
        q.setPen(Qt::NoPen);
        for (auto it = e.fills.rbegin(); it != e.fills.rend(); ++it) {
            const ElementPaint& paint = *it;
            const dp::FillKind kind = dp::classifyFill(paint.color);
            if (kind == dp::FillKind::Image || !paint.imageUrl.empty()) {
                if (images_ && !paint.imageUrl.empty()) {
                    const QImage img = images_->imageFor(paint.imageUrl);
                    drawImageFill(
                        q, shape, paint, e.bounds,
                        adjusted_->get(img, paint.imageAdjustments, pixelsPerUnit(img, e.bounds)));
                }
                // An image paint ends here even when no picture came back, so that its text is not
                // read as a colour.
                continue;
            }
            QBrush brush = kind == dp::FillKind::Solid
                               ? QBrush(colourOf(paint.color, paint.opacity))
                               : gradientBrush(paint.color, paint.opacity, e.bounds);
            // A paint that gives no brush leaves this layer out; the others are still drawn.
            if (brush.style() == Qt::NoBrush) continue;
            q.setBrush(brush);
            q.drawPath(shape);
        }
        q.restore();
    }
    // The bitmap of an image node lies over its fills, so a fill shows through where the picture
    // is transparent.
    if (e.source && e.source->kind() == doc::NodeKind::Image && images_) {
        QImage bitmap = images_->bitmapOf(*e.source);
        bitmap = adjusted_->get(bitmap, e.imageAdjustments, pixelsPerUnit(bitmap, e.bounds));
        if (!bitmap.isNull()) {
            q.save();
            q.setClipPath(shape, Qt::IntersectClip);
            q.drawImage(e.bounds, bitmap);
            q.restore();
        }
    }
    if (!text) {
        // Inner shadows follow the fills and the bitmap, which would otherwise cover them, and
        // come before the strokes so that those stay clear.
        if (g.closed)
            for (const ElementShadow& s : e.shadows)
                if (s.inset) drawInnerShadow(q, shape, s);
        strokeAll();
    }
    // Set when drawing into the blurred layer: these dots must be there before the blur runs.
    if (blurredNoise) drawNoise(q, e, shape, true);
}

// With a layer blur this runs twice, once into the blurred layer and once over the result, and
// each noise layer draws in exactly one of the two. Without a blur there is just the second call.
void ElementFrame::drawNoise(QPainter& q, const RenderElement& e, const QPainterPath& shape,
                             bool afterLayerBlur) {
    const bool blurred = std::isfinite(e.layerBlur) && e.layerBlur > 0;
    // At most two noise layers are drawn; further entries are ignored.
    const size_t layers = std::min<size_t>(2, e.noise.size());
    for (size_t i = 0; i < layers; ++i) {
        // Without a layer blur every layer draws here, over the element.
        if (blurred && noiseAfterLayerBlur(e, i) != afterLayerBlur) continue;
        if (!blurred && afterLayerBlur) continue;
        const ElementNoise& n = e.noise[i];
        const double r = noiseDotRadius(n.size);
        q.save();
        q.setClipPath(shape, Qt::IntersectClip);
        q.setCompositionMode(compositionOf(n.blendMode));
        q.setPen(Qt::NoPen);
        // The dots are placed relative to the bounds' top left corner, and the clip trims those
        // that reach past the outline.
        for (const ElementNoiseDot& d :
             elementNoiseDots(e.id, int(i), n, e.bounds.width(), e.bounds.height())) {
            q.setBrush(d.colour);
            q.drawEllipse(e.bounds.topLeft() + d.at, r, r);
        }
        q.restore();
    }
}

// Draws the name above a frame at a constant size on screen: the place follows the zoom, the text
// does not.
void ElementFrame::drawTitle(QPainter& p, size_t index, double zoom, double dpr) {
    const RenderElement& e = scene_.elements[index];
    // Titles of top-level frames (not the page itself), 20/zoom above the frame.
    if (e.kind != "frame" || !e.source || e.source->parentId() || !e.visible ||
        !finiteRect(e.bounds))
        return;
    p.save();
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(12 * dpr)))); // drawn in device pixels
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(QColor(e.isComponent || e.readOnly ? "#9747FF" : "#71717A"));
    const QString prefix = e.isComponent ? QStringLiteral("❖ ")
                           : e.readOnly  ? QStringLiteral("◇ ")
                                         : QString();
    // The gap is divided by the zoom so that it comes out constant: at zoom 2 it is 10 units,
    // which is 20 screen pixels again. The point is mapped before the transform is reset, as the
    // text is drawn in device pixels.
    const QPointF at = p.transform().map(QPointF(e.bounds.x(), e.bounds.y() - 20 / zoom));
    p.resetTransform();
    // The title may be as wide as the frame is on the device and is shortened with an ellipsis
    // beyond that; the cap keeps the conversion to int within range.
    const double width = std::min(e.bounds.width() * zoom * dpr, 1e6);
    const QString title = QFontMetrics(font).elidedText(prefix + QString::fromStdString(e.title),
                                                        Qt::ElideRight, std::max(1, int(width)));
    p.drawText(QRectF(at, QSizeF(width, 16 * dpr)), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.restore();
}

} // namespace zuv::canvas
