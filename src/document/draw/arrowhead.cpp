/*
 * Turns the arrow settings of a path node into head outlines. arrowheadsOf finds which ends carry
 * a head, scales the end points to the node's present box and takes each direction from the end
 * segment; arrowheadOutline then builds the shape back from the tip. Input that can't give a head
 * yields an empty list.
 */
#include "arrowhead.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc::draw {

ArrowheadShape arrowheadShapeOf(const std::string& name) {
    if (name == "lines") return ArrowheadShape::Lines;
    if (name == "circle") return ArrowheadShape::Circle;
    if (name == "diamond") return ArrowheadShape::Diamond;
    return ArrowheadShape::Triangle;
}

std::vector<ArrowheadPart> arrowheadOutline(ArrowheadShape shape, Point tip, double angle,
                                            double s) {
    if (!std::isfinite(s) || s <= 0 || !std::isfinite(angle)) return {};
    const double back = angle + M_PI;
    // A point `along` back from the tip and `side` across (left of the back direction).
    auto at = [&](double along, double side) {
        // With the tip at (10, 0) and angle 0 the back direction is (-1, 0), so at(4, 1) is (6,
        // -1).
        double bx = std::cos(back), by = std::sin(back);
        return Point{tip.x + bx * along - by * side, tip.y + by * along + bx * side};
    };
    switch (shape) {
    case ArrowheadShape::Lines: {
        const double spread = 25 * M_PI / 180;
        auto barb = [&](double a) {
            return Point{tip.x + s * std::cos(back + a), tip.y + s * std::sin(back + a)};
        };
        return {{{barb(spread), tip}, false}, {{tip, barb(-spread)}, false}};
    }
    case ArrowheadShape::Triangle: {
        // Half the base is s × tan 30°, which makes the triangle equilateral: s = 24 gives 13.86
        // to each side.
        double half = s * std::tan(M_PI / 6);
        return {{{tip, at(s, half), at(s, -half)}, true}};
    }
    case ArrowheadShape::Circle: {
        ArrowheadPart c{{}, true};
        // The centre lies one radius behind the tip, so the circle touches the tip and ends 0.7 s
        // back.
        Point centre = at(0.35 * s, 0);
        for (int i = 0; i < 32; ++i) {
            double a = 2 * M_PI * i / 32;
            c.points.push_back({centre.x + 0.35 * s * std::cos(a), centre.y + 0.35 * s * std::sin(a)});
        }
        return {c};
    }
    case ArrowheadShape::Diamond: {
        double half = 0.35 * s;
        return {{{tip, at(s / 2, half), at(s, 0), at(s / 2, -half)}, true}};
    }
    }
    return {};
}

double arrowheadSize(const Node& node) {
    double set = node.number("arrowSize", 0);
    // Zero or negative counts as unset. A stroke of 2 then gives the minimum 8, a stroke of 4
    // gives 10.
    if (set > 0) return set;
    return std::max(8.0, 2.5 * std::max(0.0, node.number("strokeWidth", 0)));
}

ArrowEnds arrowEndsOf(const Node& node) {
    if (node.kind() != NodeKind::Path || !node.flag("arrow")) return {};
    ArrowEnds e;
    e.start = node.flag("arrowStart");
    const Json* end = node.get("arrowEnd");
    // Only a stored boolean false turns the end head off; a missing value or another type leaves
    // it on.
    e.end = !(end && end->is_boolean() && !end->get<bool>());
    return e;
}

std::vector<ArrowheadPart> arrowheadsOf(const Node& node) {
    ArrowEnds ends = arrowEndsOf(node);
    if (!ends.start && !ends.end) return {};
    const Json* pts = node.get("points");
    if (!pts || !pts->is_array() || pts->size() < 2) return {};
    // Without a stored base size the scale is 1. A base width of 100 in a box 200 wide doubles x.
    double bw = node.number("baseWidth", node.width()), bh = node.number("baseHeight", node.height());
    double sx = bw > 0 ? node.width() / bw : 1, sy = bh > 0 ? node.height() / bh : 1;
    auto pointAt = [&](size_t i, Point& out) {
        const Json& p = (*pts)[i];
        if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) return false;
        out = {p[0].get<double>() * sx, p[1].get<double>() * sy};
        return std::isfinite(out.x) && std::isfinite(out.y);
    };
    Point first, second, last, beforeLast;
    size_t n = pts->size();
    // With two points both ends read the same segment, from opposite sides. One malformed point
    // among these four drops both heads.
    if (!pointAt(0, first) || !pointAt(1, second) || !pointAt(n - 1, last) ||
        !pointAt(n - 2, beforeLast))
        return {};
    ArrowheadShape shape = arrowheadShapeOf(node.string("arrowCap"));
    // The size is not multiplied by sx or sy, so stretching the box moves the heads without
    // distorting them.
    double size = arrowheadSize(node);
    std::vector<ArrowheadPart> out;
    auto add = [&](Point tip, Point from) {
        // Coinciding points give no direction to aim the head along.
        if (tip == from) return;
        auto parts = arrowheadOutline(shape, tip, std::atan2(tip.y - from.y, tip.x - from.x), size);
        out.insert(out.end(), parts.begin(), parts.end());
    };
    if (ends.end) add(last, beforeLast);
    if (ends.start) add(first, second);
    return out;
}

} // namespace zuv::doc::draw
