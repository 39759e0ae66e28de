/*
 * Turns one flattened render element, or one of its effects, into painter paths, transforms and
 * lists of offsets. The functions are pure: each works from its arguments and keeps no state
 * between calls, so equal input gives equal output. elementGeometry picks the outline by kind and
 * shape and hands ellipses and polygons to their own builders, while elementTransform supplies
 * rotation and mirroring separately, so outlines stay in the unrotated frame. The remaining
 * functions answer how far an element's effects reach, where an image lies in its box and where
 * depth stamps, text stroke copies and noise dots go. Non-finite numbers from the document are
 * mostly replaced by defaults before they reach a path.
 */
#include "element_geometry.h"

#include "canvas/render/node_shape.h"
#include "canvas/render/path.h"
#include "canvas/render/surface_effects.h"
#include "canvas/text/text_geometry.h"

#include "document/paint/colour.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zuv::canvas {

namespace dp = doc::paint;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Four zero radii take the plain rectangle; a single non-zero corner is enough for the rounded
// form.
QPainterPath roundedBox(const QRectF& r, const std::array<double, 4>& radii) {
    Path p;
    if (radii == std::array<double, 4>{})
        p.addRect(r.x(), r.y(), r.width(), r.height());
    else
        p.addRoundedRect(r.x(), r.y(), r.width(), r.height(), radii);
    return p.toQt();
}

// Text that does not parse becomes transparent, so a bad colour draws nothing instead of failing.
// The scale applies before rounding: alpha 1 with scale 0.35 gives 89.25, stored as 89.
QColor colourOf(std::string_view text, double alphaScale) {
    auto c = dp::parseColour(text);
    if (!c) return Qt::transparent;
    return QColor(c->r, c->g, c->b, std::clamp(int(std::lround(c->a * alphaScale * 255)), 0, 255));
}

} // namespace

// Strokes and outer shadows each count by their largest, not their sum, while layer blur is added
// on top. Magnitudes are used, so a negative spread still widens the result. Stroke 2, layer blur
// 3 and a shadow offset (4, -6) with blur 5 and spread 1 give 2 + 6 + (6 + 10 + 1) = 25.
double visualOverflow(const RenderElement& e) {
    auto finite = [](double v) { return std::isfinite(v) ? std::fabs(v) : 0.0; };
    double stroke = 0;
    for (const ElementStroke& s : e.strokes)
        stroke = std::max(stroke, finite(s.width));
    double shadow = 0;
    for (const ElementShadow& s : e.shadows)
        if (!s.inset)
            shadow = std::max(shadow, std::max(finite(s.offsetX), finite(s.offsetY)) +
                                          2 * finite(s.blur) + finite(s.spread));
    return stroke + 2 * finite(e.layerBlur) + shadow;
}

QTransform elementTransform(const RenderElement& e) {
    QTransform t;
    if (e.kind == "connection") return t; // its points are placed already
    const double rotation = std::isfinite(e.rotation) ? e.rotation : 0;
    if (rotation == 0 && !e.flipX && !e.flipY) return t;
    const QPointF c = e.bounds.center();
    // QTransform applies the latest call to a point first: the centre moves to the origin, then
    // the point is mirrored, rotated and moved back. Swapping rotate and scale would reverse the
    // apparent rotation of an element flipped on one axis.
    t.translate(c.x(), c.y());
    t.rotate(rotation);
    t.scale(e.flipX ? -1 : 1, e.flipY ? -1 : 1);
    t.translate(-c.x(), -c.y());
    return t;
}

QPainterPath ellipseArcPath(const QRectF& box, double innerPercent, double startDeg,
                            double sweepDeg) {
    QPainterPath path;
    const double inner =
        std::clamp(std::isfinite(innerPercent) ? innerPercent : 0, 0.0, 99.0) / 100;
    // A non-finite sweep counts as a full turn; a negative one runs counter-clockwise from the
    // start.
    const double sweep = std::clamp(std::isfinite(sweepDeg) ? sweepDeg : 360, -360.0, 360.0);
    const double start = std::isfinite(startDeg) ? std::fmod(startDeg, 360.0) : 0;
    const bool full = std::fabs(sweep) >= 360;
    if (full && inner == 0) {
        path.addEllipse(box);
        return path;
    }
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    const QRectF innerBox(c.x() - rx * inner, c.y() - ry * inner, 2 * rx * inner, 2 * ry * inner);
    // Qt measures angles counter-clockwise on screen; the element's run clockwise.
    auto at = [&](double deg, double k) {
        const double a = deg * kPi / 180;
        return QPointF(c.x() + rx * k * std::cos(a), c.y() + ry * k * std::sin(a));
    };
    if (full) { // a ring
        path.addEllipse(box);
        // Both ellipses run the same way round, so a winding fill would cover the hole; the
        // odd-even rule leaves it empty.
        path.addEllipse(innerBox);
        path.setFillRule(Qt::OddEvenFill);
        return path;
    }
    path.moveTo(at(start, 1));
    // With y pointing down, at() already runs clockwise, so only the angles given to Qt change
    // sign. Start 0 and sweep 90 go from the right-hand middle to the bottom centre.
    path.arcTo(box, -start, -sweep);
    if (inner > 0) {
        path.lineTo(at(start + sweep, inner));
        // The inner arc runs back with the opposite sign and ends at the start angle, so closing
        // the subpath adds the second radial edge of the band.
        path.arcTo(innerBox, -(start + sweep), sweep);
    } else {
        path.lineTo(c);
    }
    path.closeSubpath();
    return path;
}

// The side count is clamped to 3..256, which bounds the vertex list, and is ignored for a
// triangle.
QPainterPath polygonPath(const QRectF& box, int sides, double radius, bool triangle) {
    sides = std::clamp(sides, 3, 256);
    std::vector<QPointF> v;
    if (triangle) {
        v = {QPointF(box.center().x(), box.top()), box.bottomRight(), box.bottomLeft()};
    } else {
        const QPointF c = box.center();
        for (int i = 0; i < sides; ++i) {
            // Starting at -90 degrees puts the first vertex on top; four sides give top, right,
            // bottom, left.
            const double a = -kPi / 2 + 2 * kPi * i / sides;
            v.emplace_back(c.x() + box.width() / 2 * std::cos(a),
                           c.y() + box.height() / 2 * std::sin(a));
        }
    }
    QPainterPath path;
    const size_t n = v.size();
    const double r = std::isfinite(radius) ? std::max(0.0, radius) : 0;
    if (r == 0) {
        path.addPolygon(QPolygonF(QList<QPointF>(v.begin(), v.end())));
        path.closeSubpath();
        return path;
    }
    // Each corner is cut at distance d along both edges and bridged by a curve through it.
    auto cut = [&](size_t i, bool towardsNext) {
        // Both cuts of a corner use the same k, at most half the shorter edge, so cuts from two
        // corners cannot overlap on a shared edge. Radius 8 between edges of 10 and 6 gives k = 3.
        // A zero-length edge returns the vertex itself and avoids dividing by zero.
        const QPointF& p = v[i];
        // Adding n - 1 steps back one vertex without taking the unsigned index below zero at i =
        // 0.
        const QPointF& q = towardsNext ? v[(i + 1) % n] : v[(i + n - 1) % n];
        const QPointF d = q - p;
        const double length = std::hypot(d.x(), d.y());
        const QPointF& other = towardsNext ? v[(i + n - 1) % n] : v[(i + 1) % n];
        const double otherLength = std::hypot(other.x() - p.x(), other.y() - p.y());
        const double k = std::min(r, std::min(length, otherLength) / 2);
        return length > 0 ? p + d * (k / length) : p;
    };
    for (size_t i = 0; i < n; ++i) {
        const QPointF in = cut(i, false), out = cut(i, true);
        if (i == 0)
            path.moveTo(in);
        else
            path.lineTo(in);
        path.quadTo(v[i], out);
    }
    path.closeSubpath();
    return path;
}

// The first matching case wins, so the order of the tests matters. A connection's points are used
// as they are, while boolean, text and path outlines are local and are shifted to the bounds'
// top-left corner.
ElementGeometry elementGeometry(const RenderElement& e) {
    const QRectF& b = e.bounds;
    if (e.kind == "connection") {
        QPainterPath curve(e.start);
        curve.cubicTo(e.controlStart, e.controlEnd, e.end);
        return {curve, false};
    }
    if (e.kind == "frame" || e.shape == "rect" || e.shape == "card" || e.shape == "button") {
        // A box shape whose source is neither a rectangle nor an image falls through, so that its
        // path data or its node's own outline can be used below.
        if (!e.source || e.kind == "frame" || e.source->kind() == doc::NodeKind::Rect ||
            e.source->kind() == doc::NodeKind::Image)
            return {roundedBox(b, e.cornerRadii), true};
    }
    if (e.shape == "ellipse")
        return {ellipseArcPath(b, e.ellipseInnerRadius, e.ellipseStartAngle, e.ellipseSweep), true};
    if (e.shape == "polygon" || e.shape == "triangle")
        return {polygonPath(b, e.shape == "triangle" ? 3 : (e.polygonSides ? e.polygonSides : 6),
                            e.cornerRadii[0], e.shape == "triangle"),
                true};
    if (e.shape == "boolean" && e.booleanSources.is_array() && !e.booleanSources.empty()) {
        QPainterPath shape = booleanShape(e.booleanSources, e.booleanOperation);
        return {shape.translated(b.topLeft()), true};
    }
    if (e.source && e.source->kind() == doc::NodeKind::Text)
        return {textGeometry(*e.source).glyphs.translated(b.topLeft()), true};
    if (!e.pathData.empty()) {
        QPainterPath path = parseSvgPath(e.pathData).translated(b.topLeft());
        path.setFillRule(e.fillRule == "evenodd" ? Qt::OddEvenFill : Qt::WindingFill);
        return {path, e.pathClosed};
    }
    if (e.source) {
        const NodeOutline outline = nodeOutline(*e.source);
        if (!outline.path.empty()) {
            QPainterPath path = outline.path.toQt().translated(b.topLeft());
            path.setFillRule(outline.rule == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
            return {path, outline.closed};
        }
    }
    // Last resort for an element with no usable outline: its bounds as a box.
    return {roundedBox(b, e.cornerRadii), true};
}

// Words are found anywhere in the text and later tests override earlier ones: "top-left" gives (0,
// 0), "bottom" gives (0.5, 1) and empty text the centre.
QPointF anchorFactors(std::string_view anchor) {
    double x = 0.5, y = 0.5;
    if (anchor.find("left") != std::string_view::npos) x = 0;
    if (anchor.find("right") != std::string_view::npos) x = 1;
    if (anchor.find("top") != std::string_view::npos) y = 0;
    if (anchor.find("bottom") != std::string_view::npos) y = 1;
    return {x, y};
}

QRectF imageFitRect(const QRectF& box, QSizeF image, std::string_view fit,
                    std::string_view anchor) {
    const double w = box.width(), h = box.height(), iw = image.width(), ih = image.height();
    // The negated comparisons also reject NaN, which keeps the divisions below from running on it.
    if (!(iw > 0) || !(ih > 0) || !(w > 0) || !(h > 0)) return {};
    if (fit == "fill") return box;
    if (fit == "tile") return QRectF(box.topLeft(), image);
    double s = 1;
    if (fit == "cover")
        s = std::max(w / iw, h / ih);
    else if (fit == "contain")
        s = std::min(w / iw, h / ih);
    const QPointF a = anchorFactors(anchor);
    // The anchor shares out the leftover space, which is negative when the image overhangs. A 100
    // x 100 image covering a 200 x 100 box has s = 2 and, centred, starts 50 above the box;
    // contained, it has s = 1 and starts 50 in from the left.
    return QRectF(box.x() + (w - iw * s) * a.x(), box.y() + (h - ih * s) * a.y(), iw * s, ih * s);
}

std::vector<QPointF> depthOffsets(const ElementDepth& depth) {
    std::vector<QPointF> out;
    if (!depth.enabled) return out;
    const double distance =
        std::clamp(std::isfinite(depth.distance) ? depth.distance : 8, 0.0, 24.0);
    const double angle = (std::isfinite(depth.angle) ? depth.angle : 45) * kPi / 180;
    // Distance 3 at angle 0 gives x offsets 3, 2, 1. Distance 0 still yields one stamp, at no
    // offset.
    const int n = std::max(1, int(std::lround(distance)));
    auto round2 = [](double v) { return std::round(v * 100) / 100; };
    for (int i = 0; i < n; ++i) {
        const double k = distance * (n - i) / n;
        out.emplace_back(round2(std::cos(angle) * k), round2(std::sin(angle) * k));
    }
    return out;
}

std::vector<QPointF> textStrokeOffsets(double width) {
    std::vector<QPointF> out;
    if (!(width > 0) || !std::isfinite(width)) return out;
    // Clamping before the cast keeps a huge width from overflowing int. Width 1 asks for 4 copies
    // and gets 8; width 3 gets 12 on a circle of radius 1.5.
    const int k = int(std::clamp(std::ceil(width * 4), 8.0, 24.0));
    for (int i = 0; i < k; ++i) {
        const double a = 2 * kPi * i / k;
        out.emplace_back(std::cos(a) * width / 2, std::sin(a) * width / 2);
    }
    return out;
}

std::vector<ElementNoiseDot> elementNoiseDots(std::string_view id, int layerIndex,
                                              const ElementNoise& noise, double width,
                                              double height) {
    static const std::array<const char*, 7> kPalette = {"#E55934", "#3A86FF", "#06A77D", "#F0A202",
                                                        "#9B5DE5", "#F15BB5", "#00BBF9"};
    std::vector<ElementNoiseDot> out;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return out;
    // The seed depends on the layer index and the id alone, so a repaint at the same size puts the
    // dots in the same places. The unsigned arithmetic relies on wrapping at 32 bits.
    uint32_t h = 2166136261u + uint32_t(layerIndex) * 2654435761u;
    for (unsigned char c : id)
        h = h * 31 + c;
    auto next = [&h] {
        h = h * 1664525u + 1013904223u;
        // Dividing by 2^32 gives a value from 0 up to, but not including, 1.
        return double(h) / 4294967296.0;
    };
    const double density = std::clamp(std::isfinite(noise.density) ? noise.density : 0.5, 0.0, 1.0);
    const double opacity =
        std::clamp(std::isfinite(noise.opacity) ? noise.opacity : 0.25, 0.0, 1.0);
    // Dual mode dims both colours by density; in the single-colour case the colour keeps its own
    // alpha. The opacity setting affects multicolor dots alone.
    const QColor primary = colourOf(noise.color, noise.mode == "dual" ? 0.7 * density : 1);
    const QColor secondary = colourOf(noise.secondaryColor, 0.7 * density);
    const int count = noiseDotCount(width, height);
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        ElementNoiseDot d;
        // C++ does not fix the order in which arguments are evaluated, so drawing both coordinates
        // inside one call could swap them between compilers.
        const double x = next() * width; // x draws first
        d.at = QPointF(x, next() * height);
        // Dual and multicolor take a third number per dot, so switching to or from them moves the
        // dots after the first.
        if (noise.mode == "dual") {
            d.colour = next() < 0.5 ? primary : secondary;
        } else if (noise.mode == "multicolor") {
            const size_t pick = std::min(kPalette.size() - 1, size_t(next() * kPalette.size()));
            d.colour = colourOf(kPalette[pick], opacity * density);
        } else {
            d.colour = primary;
        }
        out.push_back(d);
    }
    return out;
}

} // namespace zuv::canvas
