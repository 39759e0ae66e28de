/*
 * Converts a shape node into a pen path laid out in page coordinates, and measures lists of pen
 * anchors. penPathOf takes the outline in the node's own box, maps it to the page, finds its
 * bounds, and writes a new node whose points are relative to those bounds. penAnchorsBounds reads
 * anchors straight from JSON and shares the same bounds code. Handles are offsets from their
 * anchor throughout, and a missing handle leaves that end of the segment without a curve control
 * of its own.
 */
#include "pen_outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc {

namespace {

// `in` shapes the segment arriving at p and `out` the one leaving it. `close` joins this anchor to
// the start of its subpath; `moveTo` means that no segment arrives from the anchor before.
struct Anchor {
    Point p;
    std::optional<Point> in, out; // offsets from p
    bool close = false, moveTo = false;
};

// A handle is an offset, so it is scaled but never shifted. Anything without two finite leading
// numbers counts as no handle; further elements are ignored.
std::optional<Point> readHandle(const Json* v, double sx, double sy) {
    if (!v || !v->is_array() || v->size() < 2) return std::nullopt;
    auto dx = finiteNumber(&(*v)[0]), dy = finiteNumber(&(*v)[1]);
    if (!dx || !dy) return std::nullopt;
    return Point{*dx * sx, *dy * sy};
}

std::vector<Anchor> boxOutline(double w, double h) {
    std::vector<Anchor> a;
    for (Point p : {Point{0, 0}, Point{w, 0}, Point{w, h}, Point{0, h}})
        a.push_back({p, {}, {}});
    // Supplies the fourth edge, from the bottom-left corner back to the origin.
    a.back().close = true;
    return a;
}

std::vector<Anchor> ellipseOutline(double w, double h) {
    // Four quarter arcs with the usual circle constant 4/3 (sqrt 2 - 1).
    constexpr double k = 0.5522847498307936;
    // For a width of 100, rx is 50 and the top anchor's handles reach about 27.6 to either side.
    // The two handles of each anchor point in opposite directions, which keeps the joins smooth.
    double rx = w / 2, ry = h / 2;
    std::vector<Anchor> a{
        {{rx, 0}, Point{-k * rx, 0}, Point{k * rx, 0}},
        {{w, ry}, Point{0, -k * ry}, Point{0, k * ry}},
        {{rx, h}, Point{k * rx, 0}, Point{-k * rx, 0}},
        {{0, ry}, Point{0, k * ry}, Point{0, -k * ry}},
    };
    a.back().close = true;
    return a;
}

// Points are stored at baseWidth x baseHeight and drawn scaled to the box.
std::vector<Anchor> pathOutline(const Node& node) {
    std::vector<Anchor> out;
    const Json* points = node.get("points");
    if (!points || !points->is_array()) return out;
    // Without a stored base size the current size is used, giving a scale of 1. With a base width
    // of 100 and a node now 200 wide, x = 30 becomes 60 and a handle of 5 becomes 10.
    double bw = node.number("baseWidth", node.width());
    double bh = node.number("baseHeight", node.height());
    // A zero or negative base would divide by zero or mirror the path, so it counts as unscaled.
    double sx = bw > 0 ? node.width() / bw : 1;
    double sy = bh > 0 ? node.height() / bh : 1;
    for (const Json& v : *points) {
        Anchor a;
        // A plain [x, y] pair is a corner, with no handles or flags. A point with an unusable
        // coordinate is dropped, and its neighbours are then joined directly.
        if (v.is_array() && v.size() >= 2) {
            auto x = finiteNumber(&v[0]), y = finiteNumber(&v[1]);
            if (!x || !y) continue;
            a.p = {*x * sx, *y * sy};
        } else if (v.is_object()) {
            auto x = finiteNumber(v, "x"), y = finiteNumber(v, "y");
            if (!x || !y) continue;
            a.p = {*x * sx, *y * sy};
            a.in = readHandle(field(v, "in"), sx, sy);
            a.out = readHandle(field(v, "out"), sx, sy);
            a.close = isTrue(v, "close");
            a.moveTo = isTrue(v, "moveTo");
        } else {
            continue;
        }
        out.push_back(a);
    }
    // Paths without the pen flag record closing on the node, so it is moved to the last anchor
    // here; pen paths already carry it on their anchors.
    if (!out.empty() && !node.flag("pen") && (node.flag("closed") || node.flag("poly")))
        out.back().close = true;
    return out;
}

// Never returns an empty list: a path without usable points, or a node of some other kind, is
// outlined by its box.
std::vector<Anchor> localOutline(const Node& node) {
    if (node.kind() == NodeKind::Rect) return boxOutline(node.width(), node.height());
    if (node.kind() == NodeKind::Ellipse) return ellipseOutline(node.width(), node.height());
    if (node.kind() == NodeKind::Path) {
        auto a = pathOutline(node);
        if (!a.empty()) return a;
    }
    return boxOutline(node.width(), node.height());
}

// Adds the turning points of one cubic Bezier segment: per axis, the roots of its
// derivative in (0, 1).
void addCubicExtrema(Bounds& b, Point p0, Point p1, Point p2, Point p3) {
    auto at = [&](double t) {
        double u = 1 - t;
        double a = u * u * u, c1 = 3 * u * u * t, c2 = 3 * u * t * t, d = t * t * t;
        return Point{a * p0.x + c1 * p1.x + c2 * p2.x + d * p3.x,
                     a * p0.y + c1 * p1.y + c2 * p2.y + d * p3.y};
    };
    // Solves the derivative divided by 3, a t^2 + bb t + c = 0. For values 0, 10, 10, 0 this gives
    // a = 0, bb = -20, c = 10, so t = 0.5, where the curve reaches 7.5 and not the 10 of its
    // control points.
    auto roots = [&](double q0, double q1, double q2, double q3) {
        double a = -q0 + 3 * q1 - 3 * q2 + q3;
        double bb = 2 * (q0 - 2 * q1 + q2);
        double c = q1 - q0;
        // -1 lies outside (0, 1), so the callers skip slots that were not filled.
        std::array<double, 2> r{-1, -1};
        // When the cubic term vanishes the equation is linear, and the quadratic formula would
        // divide by nearly zero.
        if (std::abs(a) < 1e-12) {
            if (std::abs(bb) > 1e-12) r[0] = -c / bb;
        } else {
            double disc = bb * bb - 4 * a * c;
            if (disc >= 0) {
                double sq = std::sqrt(disc);
                r[0] = (-bb + sq) / (2 * a);
                r[1] = (-bb - sq) / (2 * a);
            }
        }
        return r;
    };
    // The ends of the segment are left out because penBounds adds each anchor itself. The whole
    // point is added, not just one axis, which is harmless as it lies on the curve.
    for (double t : roots(p0.x, p1.x, p2.x, p3.x))
        if (t > 0 && t < 1) b.add(at(t));
    for (double t : roots(p0.y, p1.y, p2.y, p3.y))
        if (t > 0 && t < 1) b.add(at(t));
}

// Page bounds of a pen outline; `close` ends a subpath back at its start, `moveTo` starts
// a new one.
Bounds penBounds(const std::vector<Anchor>& a) {
    Bounds b;
    auto segment = [&](const Anchor& from, const Anchor& to) {
        // A straight segment cannot leave the box of its two anchors.
        if (!from.out && !to.in) return;
        // A missing handle puts the control point on the anchor itself.
        Point p1 = from.out ? Point{from.p.x + from.out->x, from.p.y + from.out->y} : from.p;
        Point p2 = to.in ? Point{to.p.x + to.in->x, to.p.y + to.in->y} : to.p;
        addCubicExtrema(b, from.p, p1, p2, to.p);
    };
    size_t start = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].moveTo) start = i;
        b.add(a[i].p);
        if (a[i].close) {
            segment(a[i], a[start]);
            // Whatever follows a closed anchor starts a new subpath, even without moveTo, and no
            // segment joins the two.
            start = i + 1;
        } else if (i + 1 < a.size() && !a[i + 1].moveTo) {
            segment(a[i], a[i + 1]);
        }
    }
    return b;
}

Json handleJson(const std::optional<Point>& h) {
    return h ? Json::array({h->x, h->y}) : Json(nullptr);
}

// Keys that described the replaced shape and mean nothing on a pen path.
constexpr std::string_view kShapeKeys =
    "flipH flipV cornerRadius cornerRadii arcStart arcSweep arcInnerRadius operation sources "
    "line arrow arrowSize arrowStart arrowEnd arrowCap closed poly polyKind sides spikes "
    "innerRatio imageId src maskId maskBox crop imageScaleMode imageTileScale imageTransform "
    "warpMesh perspectiveCorners perspectiveQuad puppetPins paint";

void eraseShapeKeys(Json& record) {
    std::string_view rest = kShapeKeys;
    while (!rest.empty()) {
        // find returns npos on the last key; min turns that into the remaining length, which also
        // keeps end + 1 below from overflowing. Keys must be separated by single spaces.
        size_t end = std::min(rest.find(' '), rest.size());
        record.erase(std::string(rest.substr(0, end)));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
}

} // namespace

// Works on a copy of the record, so `node` is unchanged. Returns null when the outline has no
// bounds.
NodePtr penPathOf(const Node& node) {
    std::vector<Anchor> anchors = localOutline(node);
    // Map anchors and handles to the page; the map is affine, so handles map as vectors.
    for (Anchor& a : anchors) {
        Point p = localToPage(node, a.p);
        auto mapHandle = [&](std::optional<Point>& h) {
            if (!h) return;
            Point q = localToPage(node, {a.p.x + h->x, a.p.y + h->y});
            h = Point{q.x - p.x, q.y - p.y};
        };
        mapHandle(a.in);
        mapHandle(a.out);
        // Set last, because mapHandle still needs the local a.p. It maps the tip of the handle and
        // subtracts the mapped anchor, which cancels the translation.
        a.p = p;
    }
    // Measured after mapping, so the box fits the shape as it lies on the page: a 100 x 100 square
    // turned by 45 degrees gives about 141 x 141.
    Bounds b = penBounds(anchors);
    if (b.empty()) return nullptr;
    // A flat line would have a zero side; at least 1 keeps the base size usable as a divisor in
    // pathOutline.
    double width = std::max(1.0, b.maxX - b.minX);
    double height = std::max(1.0, b.maxY - b.minY);

    Json points = Json::array();
    for (const Anchor& a : anchors)
        points.push_back({{"x", a.p.x - b.minX},
                          {"y", a.p.y - b.minY},
                          {"in", handleJson(a.in)},
                          {"out", handleJson(a.out)},
                          {"close", a.close},
                          {"moveTo", a.moveTo}});

    Json r = node.json();
    eraseShapeKeys(r);
    r["kind"] = "path";
    r["pen"] = true;
    r["x"] = b.minX;
    r["y"] = b.minY;
    r["width"] = width;
    r["height"] = height;
    // The points are already in page orientation, so a rotation or shear kept here would be
    // applied twice.
    r["rotation"] = 0;
    r["shear"] = 0;
    r["points"] = std::move(points);
    // With the base size equal to the size, pathOutline reads these points back at a scale of 1.
    r["baseWidth"] = width;
    r["baseHeight"] = height;
    // Pen defaults for what the old shape did not carry; its paint stays.
    const std::pair<const char*, Json> defaults[] = {
        {"fill", "transparent"}, {"strokeCap", "round"},
        {"strokeJoin", "round"}, {"strokeAlign", "center"},
        {"strokeMiterLimit", 4}, {"strokeWidthProfile", "uniform"},
        {"hardness", 1}};
    for (const auto& [key, value] : defaults)
        if (!field(r, key)) r[key] = value;
    return Node::make(std::move(r));
}

// Coordinates are taken as they stand, without a node's scale or mapping. No minimum size applies
// here, so a horizontal line has height 0, and a list without usable anchors gives an all-zero
// rectangle.
Rect penAnchorsBounds(const Json& anchors) {
    std::vector<Anchor> list;
    if (anchors.is_array())
        for (const Json& v : anchors) {
            auto x = finiteNumber(v, "x"), y = finiteNumber(v, "y");
            if (!x || !y) continue;
            list.push_back({{*x, *y},
                            readHandle(field(v, "in"), 1, 1),
                            readHandle(field(v, "out"), 1, 1),
                            isTrue(v, "close"),
                            isTrue(v, "moveTo")});
        }
    Bounds b = penBounds(list);
    if (b.empty()) return {0, 0, 0, 0};
    return {b.minX, b.minY, b.maxX - b.minX, b.maxY - b.minY};
}

} // namespace zuv::doc
