/*
 * Builds Qt paths for ellipse slices, rings and polygons, and works out the offsets at which a
 * depth effect repeats a shape. The functions share no state, and non-finite radii, angles and
 * distances are replaced by defaults before any geometry is computed. Depth is the one two-step
 * flow: readDepth turns the node's JSON into a DepthEffect, and depthOffsets turns that into a
 * list of displacements, which is empty while the effect is disabled.
 */
#include "shape_outlines.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zuv::canvas {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

QPainterPath ellipseArcPath(const QRectF& box, double innerPercent, double startDeg,
                            double sweepDeg) {
    QPainterPath path;
    // Capping at 99 keeps the hole smaller than the box, so a ring or slice never loses its whole
    // thickness; 40 gives a hole 0.4 times the box in both directions.
    const double inner =
        std::clamp(std::isfinite(innerPercent) ? innerPercent : 0, 0.0, 99.0) / 100;
    const double sweep = std::clamp(std::isfinite(sweepDeg) ? sweepDeg : 360, -360.0, 360.0);
    const double start = std::isfinite(startDeg) ? std::fmod(startDeg, 360.0) : 0;
    const bool full = std::fabs(sweep) >= 360;
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    const QRectF innerBox(c.x() - rx * inner, c.y() - ry * inner, 2 * rx * inner, 2 * ry * inner);
    if (full) { // a ring
        path.addEllipse(box);
        path.addEllipse(innerBox);
        path.setFillRule(Qt::OddEvenFill);
        return path;
    }
    // Angles run clockwise on screen from the x axis; Qt's run counter-clockwise.
    auto at = [&](double deg, double k) {
        const double a = deg * kPi / 180;
        return QPointF(c.x() + rx * k * std::cos(a), c.y() + ry * k * std::sin(a));
    };
    // One closed outline: out along the rim from start, across to the hole at start + sweep, then
    // back along the hole with the opposite sweep. Without a hole the way back goes through the
    // centre, giving a pie slice.
    path.moveTo(at(start, 1));
    path.arcTo(box, -start, -sweep);
    if (inner > 0) {
        path.lineTo(at(start + sweep, inner));
        path.arcTo(innerBox, -(start + sweep), sweep);
    } else {
        path.lineTo(c);
    }
    path.closeSubpath();
    return path;
}

QPainterPath polygonPath(const QRectF& box, int sides, double radius, bool triangle) {
    sides = std::clamp(sides, 3, 256);
    std::vector<QPointF> v;
    if (triangle) {
        v = {QPointF(box.center().x(), box.top()), box.bottomRight(), box.bottomLeft()};
    } else {
        const QPointF c = box.center();
        for (int i = 0; i < sides; ++i) {
            // Starting at -90 degrees puts vertex 0 at the top, and y pointing down makes the
            // order clockwise. With 4 sides the vertices are the top, right, bottom and left
            // midpoints of the box, a diamond.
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
        const QPointF& p = v[i];
        const QPointF& q = towardsNext ? v[(i + 1) % n] : v[(i + n - 1) % n];
        const QPointF d = q - p;
        const double length = std::hypot(d.x(), d.y());
        const QPointF& other = towardsNext ? v[(i + n - 1) % n] : v[(i + 1) % n];
        const double otherLength = std::hypot(other.x() - p.x(), other.y() - p.y());
        // Both edges at a corner get the same cut, limited by the shorter one: edges of 10 and 6
        // with radius 5 are cut at 3. As no corner takes more than half an edge, neighbouring cuts
        // can meet but not overlap.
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

std::vector<PointF> depthOffsets(const DepthEffect& depth) {
    std::vector<PointF> out;
    if (!depth.enabled) return out;
    const double distance =
        std::clamp(std::isfinite(depth.distance) ? depth.distance : 8, 0.0, 24.0);
    const double angle = (std::isfinite(depth.angle) ? depth.angle : 45) * kPi / 180;
    const int n = std::max(1, int(std::lround(distance)));
    auto round2 = [](double v) { return std::round(v * 100) / 100; };
    for (int i = 0; i < n; ++i) {
        // k stops one step short of zero: distance 2.4 gives n = 2 and lengths 2.4 and 1.2.
        // Distance 0 still yields one stamp, at (0, 0).
        const double k = distance * (n - i) / n;
        out.push_back({round2(std::cos(angle) * k), round2(std::sin(angle) * k)});
    }
    return out;
}

DepthEffect readDepth(const doc::Node& node) {
    DepthEffect d;
    const doc::Json* v = node.get("depth");
    if (!v || !v->is_object()) return d;
    d.enabled = doc::isTrue(*v, "enabled");
    d.distance = std::clamp(doc::finiteNumber(*v, "distance").value_or(8), 0.0, 24.0);
    d.angle = doc::finiteNumber(*v, "angle").value_or(45);
    // A missing or empty colour keeps the default of DepthEffect.
    if (const std::string* c = doc::stringField(*v, "color"); c && !c->empty()) d.colour = *c;
    return d;
}

} // namespace zuv::canvas
