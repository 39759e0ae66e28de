/*
 * Generates regular polygons and stars around the origin and fits them into a node's box.
 * rebuildPoly reads the shape settings from a node, picks the generator, fits its points and
 * stores them with the box size they were made for. polyNodeAt creates a node of zero size and
 * sends it through the same rebuild, so new and resized shapes share one path.
 */
#include "poly_points.h"

#include "document/builders.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc::draw {

namespace {

constexpr int kMaxVertices = 1000; // a stored sides count past this is a typing slip

Point onCircle(double radius, double angle) {
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

} // namespace

std::vector<Point> polygonPoints(int sides) {
    sides = std::clamp(sides, 3, kMaxVertices);
    std::vector<Point> out;
    out.reserve(size_t(sides));
    // Starts at -90°, so the first vertex has the smallest y: four sides give (0, -1), (1, 0), (0,
    // 1), (-1, 0).
    for (int i = 0; i < sides; ++i)
        out.push_back(onCircle(1, -M_PI / 2 + 2 * M_PI * i / sides));
    return out;
}

std::vector<Point> starPoints(int spikes, double innerRatio) {
    // Each spike takes two points, so half of kMaxVertices keeps the total within the limit.
    spikes = std::clamp(spikes, 2, kMaxVertices / 2);
    // Finiteness is tested first because std::clamp would pass NaN through.
    innerRatio = std::isfinite(innerRatio) ? std::clamp(innerRatio, 0.02, 0.98) : 0.382;
    std::vector<Point> out;
    out.reserve(size_t(2 * spikes));
    for (int i = 0; i < 2 * spikes; ++i)
        out.push_back(onCircle(i % 2 ? innerRatio : 1, -M_PI / 2 + M_PI * i / spikes));
    return out;
}

std::vector<Point> fitPoints(const std::vector<Point>& unit, double width, double height,
                             double strokeWidth) {
    if (unit.empty()) return {};
    // The real extent is measured because a shape need not fill its circle: a triangle's y runs
    // only from -1 to 0.5.
    double minX = unit[0].x, maxX = minX, minY = unit[0].y, maxY = minY;
    for (const Point& p : unit) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // Insets the outline by half the stroke so that the stroke's outer edge meets the box: width
    // 100 with stroke 10 puts x between 5 and 95.
    double half = std::isfinite(strokeWidth) ? std::max(0.0, strokeWidth) / 2 : 0;
    // A stroke wider than the box leaves a point, not an inside-out shape.
    double w = std::max(0.0, width - 2 * half), h = std::max(0.0, height - 2 * half);
    // With width 4 and stroke 10, w is 0 and ox is 2, so each point lands on the middle of the
    // box.
    double ox = std::min(half, width / 2), oy = std::min(half, height / 2);
    double sx = maxX > minX ? w / (maxX - minX) : 0, sy = maxY > minY ? h / (maxY - minY) : 0;
    std::vector<Point> out;
    out.reserve(unit.size());
    for (const Point& p : unit)
        out.push_back({ox + (p.x - minX) * sx, oy + (p.y - minY) * sy});
    return out;
}

NodePtr rebuildPoly(const Node& node) {
    if (node.kind() != NodeKind::Path || !node.flag("poly")) return nullptr;
    bool star = node.string("polyKind") == "star";
    // Clamped as a double before rounding, so a huge stored number can't overflow the int.
    int sides = int(std::lround(std::clamp(node.number("sides", 6), 3.0, double(kMaxVertices))));
    int spikes = int(std::lround(std::clamp(node.number("spikes", 5), 2.0, kMaxVertices / 2.0)));
    double inner = std::clamp(node.number("innerRatio", 0.382), 0.02, 0.98);
    std::vector<Point> unit = star ? starPoints(spikes, inner) : polygonPoints(sides);
    double w = node.width(), h = node.height();
    Json pts = Json::array();
    for (const Point& p : fitPoints(unit, w, h, node.number("strokeWidth", 0)))
        pts.push_back(Json::array({p.x, p.y}));
    // The points already fit the present box, so the base size must change with them; a stale one
    // would make readers such as arrowheadsOf scale them again.
    Json patch = {{"points", std::move(pts)}, {"baseWidth", w}, {"baseHeight", h}};
    if (star)
        patch["innerRatio"] = inner, patch["spikes"] = spikes;
    else
        patch["sides"] = sides;
    return node.with(patch);
}

NodePtr polyNodeAt(Point p, const std::string& polyKind, int sides, int spikes, double innerRatio,
                   const std::string& fill, const std::string& stroke, double strokeWidth) {
    bool star = polyKind == "star";
    // The single point is a placeholder that rebuildPoly replaces.
    Json o = {{"points", Json::array({Json::array({p.x, p.y})})},
              {"poly", true},
              {"polyKind", star ? "star" : "polygon"},
              {"closed", true},
              {"fill", fill},
              {"stroke", stroke.empty() ? fill : stroke},
              {"strokeWidth", std::isfinite(strokeWidth) ? std::max(0.0, strokeWidth) : 0}};
    if (star) {
        o["spikes"] = std::max(2, spikes);
        o["innerRatio"] = std::isfinite(innerRatio) ? std::clamp(innerRatio, 0.02, 0.98) : 0.382;
    } else {
        o["sides"] = std::max(3, sides);
    }
    NodePtr n = createPathNode(o);
    if (!n) return nullptr;
    // In a zero-sized box fitPoints puts all points at (0, 0); the shape appears once the node has
    // a size and is rebuilt.
    n = n->with({{"x", p.x}, {"y", p.y}, {"width", 0}, {"height", 0}});
    return n ? rebuildPoly(*n) : nullptr;
}

} // namespace zuv::doc::draw
