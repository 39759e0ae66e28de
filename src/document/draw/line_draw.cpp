/*
 * Computes the two ends of a dragged line and builds the path node between two points. The ends
 * are plain points in page units, and the node builder takes them as they are, so snapping and
 * centring have to happen before it is called.
 */
#include "line_draw.h"

#include "document/builders.h"

#include <cmath>

namespace zuv::doc::draw {

NodePtr lineNode(Point a, Point b, const LineOptions& o, const std::string& id,
                 const std::string* parentId) {
    // A non-finite stroke width becomes 1 and a negative one 0.
    Json opts = {{"points", Json::array({Json::array({a.x, a.y}), Json::array({b.x, b.y})})},
                 {"stroke", o.stroke},
                 {"strokeWidth", std::isfinite(o.strokeWidth) ? std::max(0.0, o.strokeWidth) : 1},
                 {"strokeDash", o.strokeDash}};
    if (o.arrow) {
        opts["arrow"] = true;
        opts["arrowSize"] = o.arrowSize;
        opts["arrowStart"] = o.arrowStart;
        opts["arrowEnd"] = o.arrowEnd;
        opts["arrowCap"] = o.arrowHead;
    } else {
        opts["line"] = true;
    }
    NodePtr n = createPathNode(opts);
    if (!n) return nullptr;
    Json patch = Json::object();
    if (!id.empty()) patch["id"] = id;
    if (parentId) patch["parentId"] = *parentId;
    if (o.arrow) patch["arrowStart"] = o.arrowStart; // kept even when off
    return patch.empty() ? n : n->with(patch);
}

std::pair<Point, Point> lineEnds(Point press, Point p, bool snap45, bool fromCentre) {
    double dx = p.x - press.x, dy = p.y - press.y;
    if (snap45) {
        double len = std::hypot(dx, dy);
        double step = M_PI / 4;
        // A drag of (10, 4) points at 21.8°, which is 0.48 steps and rounds to 0, so the line lies
        // flat with its full length of 10.77.
        double a = std::round(std::atan2(dy, dx) / step) * step;
        dx = len * std::cos(a);
        dy = len * std::sin(a);
        // Exact zeros on the axes, so that a horizontal line is not 1e-15 tall.
        if (std::abs(dx) < 1e-9) dx = 0;
        if (std::abs(dy) < 1e-9) dy = 0;
    }
    Point end{press.x + dx, press.y + dy};
    // Mirrors the offset after snapping, so both halves share one direction and the line is twice
    // as long as the drag.
    Point start = fromCentre ? Point{press.x - dx, press.y - dy} : press;
    return {start, end};
}

double lineLength(std::pair<Point, Point> e) {
    return std::hypot(e.second.x - e.first.x, e.second.y - e.first.y);
}

} // namespace zuv::doc::draw
