#include "text_on_path.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

// Both coordinates must be finite numbers; otherwise the point is rejected and the reader skips
// it.
std::optional<QPointF> pointOf(const doc::Json& v) {
    std::optional<double> x, y;
    if (v.is_object()) {
        x = doc::finiteNumber(v, "x");
        y = doc::finiteNumber(v, "y");
    } else if (v.is_array() && v.size() >= 2) {
        x = doc::finiteNumber(&v[0]);
        y = doc::finiteNumber(&v[1]);
    }
    if (!x || !y) return std::nullopt;
    return QPointF(*x, *y);
}

} // namespace

std::optional<TextPathSpec> readTextPath(const doc::Node& node) {
    const doc::Json* rec = node.get("textPath");
    if (!rec || !rec->is_object()) return std::nullopt;
    const doc::Json* list = doc::field(*rec, "points");
    // An empty `points` list counts as absent, so `anchors` gets its turn.
    if (!list || !list->is_array() || list->empty()) list = doc::field(*rec, "anchors");
    if (!list || !list->is_array()) return std::nullopt;
    TextPathSpec spec;
    bool page = doc::stringField(*rec, "coordinateSpace") &&
                *doc::stringField(*rec, "coordinateSpace") == "page";
    for (const doc::Json& v : *list) {
        auto p = pointOf(v);
        if (!p) continue;
        if (page) *p -= QPointF(node.x(), node.y());
        // Only neighbouring repeats are dropped, so A, B, A keeps three points and may run back
        // over itself.
        if (spec.points.empty() || spec.points.back() != *p) spec.points.push_back(*p);
    }
    if (spec.points.size() < 2) return std::nullopt;
    spec.closed = doc::isTrue(*rec, "closed");
    spec.startOffset =
        std::clamp(doc::finiteNumber(*rec, "startOffset").value_or(0), -500.0, 2000.0);
    const std::string* side = doc::stringField(*rec, "side");
    spec.bottom = side && *side == "bottom";
    spec.reverse = doc::isTrue(*rec, "reverse");
    const std::string* align = doc::stringField(*rec, "align");
    if (align && (*align == "center" || *align == "right")) spec.align = *align;
    return spec;
}

namespace {

constexpr double kRoundingPerRise = 4; // a corner's rounding radius, in rises
constexpr double kArcStep = M_PI / 36; // 5 degrees per chord of a rounded corner

double cross(QPointF a, QPointF b) {
    return a.x() * b.y() - a.y() * b.x();
}
double dot(QPointF a, QPointF b) {
    return a.x() * b.x() + a.y() * b.y();
}
QPointF unit(QPointF d) {
    return d / std::hypot(d.x(), d.y());
}
// The normal towards the glyphs' tops.
QPointF normalOf(QPointF u) {
    return {u.y(), -u.x()};
}
QPointF rotated(QPointF v, double a) {
    return {v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a)};
}

// The line through the glyph centres at one corner of the guide. Between corners it runs at
// `offset` from the guide; a corner is rounded with a radius of a few rises (as far as the
// neighbouring segments allow), so the glyphs turn over several advances instead of fanning
// open at one point. Where the centres lie inside a corner too tight for that, the two
// offset lines meet at their crossing.
void appendCorner(QPointF prev, QPointF at, QPointF next, double offset, double inLen,
                  double outLen, std::vector<QPointF>& out) {
    const QPointF u1 = unit(at - prev), u2 = unit(next - at);
    const QPointF n1 = normalOf(u1), n2 = normalOf(u2);
    const double turn = std::atan2(cross(u1, u2), dot(u1, u2));
    if (std::fabs(turn) < 1e-9 || offset == 0) {
        out.push_back(at + n1 * offset);
        return;
    }
    const double half = std::tan(std::fabs(turn) / 2);
    const double radius =
        std::min(kRoundingPerRise * std::fabs(offset), std::min(inLen, outLen) / 2 / half);
    // The rounding's centre lies on the side the guide turns to; the glyphs on the outside
    // of the turn run on a wider circle, those inside on a narrower one.
    const QPointF inward = n1 * (turn > 0 ? -1.0 : 1.0);
    const bool outside = offset * turn > 0;
    const double r = outside ? radius + std::fabs(offset) : radius - std::fabs(offset);
    if (r < 0) {
        double c = 1 + dot(n1, n2);
        out.push_back(at + (n1 + n2) * (offset / std::max(c, 0.1)));
        return;
    }
    const QPointF centre = at - u1 * (radius * half) + inward * radius;
    const int steps = std::max(1, int(std::ceil(std::fabs(turn) / kArcStep)));
    for (int k = 0; k <= steps; ++k)
        out.push_back(centre - rotated(inward, turn * k / steps) * r);
}

// The centre line of a guide's glyphs as a polyline, from the guide's start to its end.
// A closed guide keeps its seam as a corner left unrounded, so its start stays put.
std::vector<QPointF> centreLine(const std::vector<QPointF>& pts, double offset) {
    std::vector<QPointF> out;
    auto len = [&](size_t i) {
        return std::hypot(pts[i + 1].x() - pts[i].x(), pts[i + 1].y() - pts[i].y());
    };
    out.push_back(pts[0] + normalOf(unit(pts[1] - pts[0])) * offset);
    for (size_t i = 1; i + 1 < pts.size(); ++i)
        appendCorner(pts[i - 1], pts[i], pts[i + 1], offset, len(i - 1), len(i), out);
    const size_t n = pts.size();
    out.push_back(pts[n - 1] + normalOf(unit(pts[n - 1] - pts[n - 2])) * offset);
    return out;
}

} // namespace

std::vector<PlacedGlyph> placeOnPath(const TextPathSpec& path, const std::vector<QString>& glyphs,
                                     const std::vector<double>& advances, double rise) {
    std::vector<QPointF> guide = path.points;
    if (path.closed) guide.push_back(guide.front());
    if (path.reverse) std::reverse(guide.begin(), guide.end());
    // Zero-length steps have no direction.
    guide.erase(std::unique(guide.begin(), guide.end()), guide.end());
    std::vector<PlacedGlyph> out;
    if (guide.size() < 2 || !std::isfinite(rise)) return out;
    std::vector<QPointF> pts = centreLine(guide, path.bottom ? -rise : rise);
    std::vector<double> at(pts.size(), 0); // distance along the centre line at each point
    for (size_t i = 1; i < pts.size(); ++i) {
        QPointF d = pts[i] - pts[i - 1];
        at[i] = at[i - 1] + std::hypot(d.x(), d.y());
    }
    const double length = at.back();
    if (!(length > 0) || !std::isfinite(length)) return out;
    double run = 0;
    for (double a : advances)
        run += a;
    double start = path.startOffset;
    if (path.align == "center")
        start += (length - run) / 2;
    else if (path.align == "right")
        start += length - run;
    double cursor = start;
    for (size_t g = 0; g < glyphs.size() && g < advances.size(); ++g) {
        double d = cursor + advances[g] / 2;
        cursor += advances[g];
        if (path.closed)
            d = std::fmod(std::fmod(d, length) + length, length);
        else if (d < 0 || d > length)
            continue;
        size_t seg = size_t(std::upper_bound(at.begin(), at.end(), d) - at.begin());
        seg = std::clamp<size_t>(seg, 1, pts.size() - 1);
        while (seg > 1 && at[seg] == at[seg - 1])
            --seg; // zero-length steps have no tangent
        QPointF a = pts[seg - 1], b = pts[seg];
        double span = at[seg] - at[seg - 1];
        double t = span > 0 ? (d - at[seg - 1]) / span : 0;
        double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
        out.push_back({glyphs[g], a + (b - a) * t, angle, g});
    }
    return out;
}

} // namespace zuv::canvas
