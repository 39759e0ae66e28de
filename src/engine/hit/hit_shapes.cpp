/*
 * Decides whether a local point lies in a rounded box or an ellipse, and how far it is from a pen
 * path stored as JSON. Path input first passes through anchorOf, which turns each usable entry
 * into an Anchor and drops the rest; the distance code then works on those values alone. Nothing
 * is kept between calls.
 */
#include "hit_shapes.h"

#include "document/normalise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zuv::engine {

namespace {

using doc::Json;
using doc::Point;

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool insideCorner(Point p, Point centre, double r) {
    return distance(p, centre) <= r;
}

struct Anchor {
    Point at;
    Point in, out; // handle offsets; zero when absent
    bool moveTo = false;
};

// Takes a handle as an [x, y] pair or an {x, y} object; anything else becomes a zero offset, which
// penPathDistance treats as no handle.
Point handleOf(const Json* h) {
    if (!h) return {};
    if (h->is_array() && h->size() >= 2 && (*h)[0].is_number() && (*h)[1].is_number())
        return {(*h)[0].get<double>(), (*h)[1].get<double>()};
    auto x = doc::finiteNumber(*h, "x"), y = doc::finiteNumber(*h, "y");
    if (x && y) return {*x, *y};
    return {};
}

std::optional<Anchor> anchorOf(const Json& v) {
    auto x = doc::finiteNumber(v, "x"), y = doc::finiteNumber(v, "y");
    if (!x || !y) return std::nullopt;
    return Anchor{{*x, *y},
                  handleOf(doc::field(v, "in")),
                  handleOf(doc::field(v, "out")),
                  doc::isTrue(v, "moveTo")};
}

double segmentDistance(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    // Coincident ends have no direction to project on, so t stays 0 and the distance is to a. For
    // a (0,0), b (10,0), p (13,4), t is 1.3, clamped to 1, and the distance is 5.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return distance(p, {a.x + t * dx, a.y + t * dy});
}

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

double curveDistance(Point p, const Anchor& from, const Anchor& to) {
    // Handles are offsets from their anchors, so they are added to them to get the curve's control
    // points.
    Point c1{from.at.x + from.out.x, from.at.y + from.out.y};
    Point c2{to.at.x + to.in.x, to.at.y + to.in.y};
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 16; ++i)
        best = std::min(best, distance(p, cubicAt(from.at, c1, c2, to.at, (i + 0.5) / 16)));
    return best;
}

bool isZero(Point v) {
    return v.x == 0 && v.y == 0;
}

} // namespace

bool insideRoundedBox(const doc::Node& node, Point p) {
    double w = node.width(), h = node.height();
    // Written as a negated conjunction so that a NaN coordinate is refused as well.
    if (!(p.x >= 0 && p.y >= 0 && p.x <= w && p.y <= h)) return false;
    const Json* value = node.get("cornerRadius");
    const Json* radii = node.get("cornerRadii");
    if ((!value || value->is_null()) && radii && radii->is_object()) value = radii;
    doc::CornerRadii r = doc::resolveCornerRadii(value, w, h);
    // Only the square at a corner needs the circle test. With radius 10, (2,2) is about 11.3 from
    // the centre (10,10) and falls outside, while (4,4) is about 8.5 away and counts. A zero
    // radius never gets here, as the box check has passed.
    if (p.x < r.tl && p.y < r.tl) return insideCorner(p, {r.tl, r.tl}, r.tl);
    if (p.x > w - r.tr && p.y < r.tr) return insideCorner(p, {w - r.tr, r.tr}, r.tr);
    if (p.x > w - r.br && p.y > h - r.br) return insideCorner(p, {w - r.br, h - r.br}, r.br);
    if (p.x < r.bl && p.y > h - r.bl) return insideCorner(p, {r.bl, h - r.bl}, r.bl);
    return true;
}

bool insideEllipse(double width, double height, Point p) {
    double rx = width / 2, ry = height / 2;
    if (rx == 0 || ry == 0) return false;
    // Scales the ellipse to a unit circle: in a 20 by 10 box, (17,8) gives 0.49 + 0.36 and is
    // inside, (19,8) gives 0.81 + 0.36 and is not.
    double u = (p.x - rx) / rx, v = (p.y - ry) / ry;
    return u * u + v * v <= 1;
}

bool isPenAnchorList(const Json* points) {
    if (!points || !points->is_array() || points->empty()) return false;
    return std::any_of(points->begin(), points->end(),
                       [](const Json& v) { return anchorOf(v).has_value(); });
}

bool closesSubpath(const Json& anchors) {
    if (!anchors.is_array()) return false;
    return std::any_of(anchors.begin(), anchors.end(),
                       [](const Json& v) { return doc::isTrue(v, "close"); });
}

std::optional<double> penPathDistance(const Json& anchors, Point p) {
    if (!anchors.is_array()) return std::nullopt;
    std::vector<Anchor> list;
    // Unusable entries are dropped before pairing, so the anchors on either side of one become
    // neighbours.
    for (const Json& v : anchors)
        if (auto a = anchorOf(v)) list.push_back(*a);
    if (list.empty()) return std::nullopt;
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < list.size(); ++i) {
        bool starts = i == 0 || list[i].moveTo;
        // The first anchor starts a subpath whatever its moveTo says. A start followed by another
        // start, or by nothing, has no segment and is measured as a dot, so every non-empty list
        // yields a measurement.
        bool lone = starts && (i + 1 == list.size() || list[i + 1].moveTo);
        if (lone) best = std::min(best, distance(p, list[i].at));
        if (starts) continue;
        const Anchor& from = list[i - 1];
        const Anchor& to = list[i];
        best = std::min(best, isZero(from.out) && isZero(to.in) ? segmentDistance(p, from.at, to.at)
                                                                : curveDistance(p, from, to));
    }
    return best;
}

} // namespace zuv::engine
