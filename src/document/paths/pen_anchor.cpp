/*
 * Converts pen points between stored JSON and anchors in box or page units, and works out the
 * segments, subpaths and bounds of an anchor list. Reading goes from JSON through the scaling to
 * the box and then the page transform; anchorsJson undoes neither, so its caller picks the units.
 * Subpaths follow from the close and moveTo flags alone, which segmentsOf and subpathOf have to
 * read alike.
 */
#include "pen_anchor.h"

#include <array>
#include <cmath>

namespace zuv::doc::paths {

namespace {

std::optional<Point> readHandle(const Json* v) {
    if (!v || !v->is_array() || v->size() < 2) return std::nullopt;
    auto dx = finiteNumber(&(*v)[0]), dy = finiteNumber(&(*v)[1]);
    if (!dx || !dy) return std::nullopt;
    return Point{*dx, *dy};
}

Json handleJson(const std::optional<Point>& h) {
    return h ? Json::array({h->x, h->y}) : Json(nullptr);
}

PenAnchors scaled(PenAnchors a, double sx, double sy) {
    for (PenAnchor& q : a) {
        q.p = {q.p.x * sx, q.p.y * sy};
        if (q.in) q.in = Point{q.in->x * sx, q.in->y * sy};
        if (q.out) q.out = Point{q.out->x * sx, q.out->y * sy};
    }
    return a;
}

// Per axis, the roots in (0, 1) of a cubic's derivative.
void addExtrema(Bounds& b, const Cubic& c) {
    // Solves a*t^2 + bb*t + k = 0, the derivative divided by 3. For 0, 4, 4, 0 this gives a = 0,
    // bb = -8 and k = 4, so t = 0.5, where the curve reaches 3 and not the 4 of its control
    // points.
    auto roots = [](double q0, double q1, double q2, double q3) {
        double a = -q0 + 3 * q1 - 3 * q2 + q3, bb = 2 * (q0 - 2 * q1 + q2), k = q1 - q0;
        // -1 stands for no root; the (0, 1) tests below drop it.
        std::array<double, 2> r{-1, -1};
        if (std::abs(a) < 1e-12) {
            if (std::abs(bb) > 1e-12) r[0] = -k / bb;
        } else if (double disc = bb * bb - 4 * a * k; disc >= 0) {
            r[0] = (-bb + std::sqrt(disc)) / (2 * a);
            r[1] = (-bb - std::sqrt(disc)) / (2 * a);
        }
        return r;
    };
    for (double t : roots(c.p0.x, c.p1.x, c.p2.x, c.p3.x))
        if (t > 0 && t < 1) b.add(c.at(t));
    for (double t : roots(c.p0.y, c.p1.y, c.p2.y, c.p3.y))
        if (t > 0 && t < 1) b.add(c.at(t));
}

} // namespace

std::vector<Segment> segmentsOf(const PenAnchors& a) {
    std::vector<Segment> out;
    int start = 0, n = int(a.size());
    for (int i = 0; i < n; ++i) {
        if (a[i].moveTo) start = i;
        if (a[i].close) {
            // A closed subpath of one anchor has no segment. Three anchors with close on the last
            // give 0-1, 1-2 and the closing 2-0.
            if (i > start) out.push_back({i, start, true});
            // The anchor after a close starts a new subpath even without moveTo.
            start = i + 1;
        } else if (i + 1 < n && !a[i + 1].moveTo) {
            out.push_back({i, i + 1, false});
        }
    }
    return out;
}

Cubic cubicOf(const PenAnchors& a, const Segment& s) {
    const PenAnchor &f = a[s.from], &t = a[s.to];
    return {f.p, f.out ? f.p + *f.out : f.p, t.in ? t.p + *t.in : t.p, t.p};
}

// `i` must be a valid index, as the flags are read without a range check.
std::pair<int, int> subpathOf(const PenAnchors& a, int i) {
    int n = int(a.size());
    int first = i;
    while (first > 0 && !a[first].moveTo && !a[first - 1].close)
        --first;
    int last = i;
    while (last + 1 < n && !a[last].close && !a[last + 1].moveTo)
        ++last;
    return {first, last};
}

int previousConnected(const PenAnchors& a, int i) {
    auto [first, last] = subpathOf(a, i);
    if (i > first) return i - 1;
    // Only a closed subpath of two or more anchors wraps round: with three, the anchor before 0 is
    // 2.
    return a[last].close && last > first ? last : -1;
}

int nextConnected(const PenAnchors& a, int i) {
    auto [first, last] = subpathOf(a, i);
    if (i < last) return i + 1;
    return a[last].close && last > first ? first : -1;
}

PenAnchors anchorsFromJson(const Json& points) {
    PenAnchors out;
    if (!points.is_array()) return out;
    out.reserve(points.size());
    for (const Json& v : points) {
        if (!v.is_object()) continue;
        auto x = finiteNumber(v, "x"), y = finiteNumber(v, "y");
        if (!x || !y) continue;
        out.push_back({{*x, *y},
                       readHandle(field(v, "in")),
                       readHandle(field(v, "out")),
                       isTrue(v, "close"),
                       isTrue(v, "moveTo")});
    }
    return out;
}

PenAnchors readLocalAnchors(const Node& node) {
    const Json* points = node.get("points");
    if (!points) return {};
    double bw = node.number("baseWidth", node.width());
    double bh = node.number("baseHeight", node.height());
    // A box 200 wide over a base of 100 doubles x values and x offsets. A base of zero or less
    // gives scale 1, which avoids dividing by it.
    double sx = bw > 0 ? node.width() / bw : 1, sy = bh > 0 ? node.height() / bh : 1;
    return scaled(anchorsFromJson(*points), sx, sy);
}

PenAnchors readPageAnchors(const Node& node) {
    PenAnchors a = readLocalAnchors(node);
    for (PenAnchor& q : a) {
        Point p = localToPage(node, q.p);
        auto map = [&](std::optional<Point>& h) {
            // A handle is an offset, so its end point is mapped and the mapped anchor subtracted;
            // mapping the offset itself would add the node's position to it.
            if (h) h = localToPage(node, q.p + *h) - p;
        };
        map(q.in);
        map(q.out);
        // Set last, because map() still needs the local q.p.
        q.p = p;
    }
    return a;
}

// Only the anchor points move with the origin; handles are relative to them.
Json anchorsJson(const PenAnchors& a, Point origin) {
    Json out = Json::array();
    for (const PenAnchor& q : a)
        out.push_back({{"x", q.p.x - origin.x},
                       {"y", q.p.y - origin.y},
                       {"in", handleJson(q.in)},
                       {"out", handleJson(q.out)},
                       {"close", q.close},
                       {"moveTo", q.moveTo}});
    return out;
}

Bounds outlineBounds(const PenAnchors& a) {
    Bounds b;
    for (const PenAnchor& q : a)
        b.add(q.p);
    // The anchors are in already, so only curved segments can reach further, at their extrema.
    for (const Segment& s : segmentsOf(a))
        if (Cubic c = cubicOf(a, s); !c.straight()) addExtrema(b, c);
    return b;
}

bool isPenPath(const Node& node) {
    return node.kind() == NodeKind::Path && node.flag("pen");
}

} // namespace zuv::doc::paths
