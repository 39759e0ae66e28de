/*
 * Converts points between a node's box and the page, finds the page bounds of a transformed node,
 * and carries boxes along when their container is resized. affineOf reduces a node to one set of
 * coefficients, which apply uses forwards and pageToLocal undoes in reverse, so the two must
 * change together. The forward order is mirror, then shear, then rotate, all about the box centre.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zuv::doc {

namespace {

constexpr double kPi = 3.14159265358979323846;
double radians(double degrees) {
    return degrees * kPi / 180.0;
}
double degrees(double radians) {
    return radians * 180.0 / kPi;
}

// The node's transform, precomputed once per call.
struct Affine {
    bool identity = true;
    double cx = 0, cy = 0;
    double cosR = 1, sinR = 0, tanS = 0;
    double fh = 1, fv = 1;
};

Affine affineOf(const Node& node) {
    Affine a;
    if (node.isRegion()) return a;
    // Image flips are baked into the pixels by the flip commands, so the flags are inert.
    bool mirrors = node.kind() != NodeKind::Image;
    a.fh = mirrors && node.flipH() ? -1 : 1;
    a.fv = mirrors && node.flipV() ? -1 : 1;
    // An untransformed node keeps `identity`, so its points are merely offset, with no rounding
    // from a trip through the centre.
    if (node.rotation() == 0 && node.shear() == 0 && a.fh > 0 && a.fv > 0) return a;
    a.identity = false;
    a.cx = node.x() + node.width() / 2;
    a.cy = node.y() + node.height() / 2;
    double r = radians(node.rotation());
    a.cosR = std::cos(r);
    a.sinR = std::sin(r);
    a.tanS = std::tan(radians(node.shear()));
    return a;
}

// For a 100x50 node at the origin rotated by 90, local (0, 0) gives u = -50 and v = -25, and so
// lands on (75, -25).
Point apply(const Affine& a, const Node& node, Point local) {
    Point p{node.x() + local.x, node.y() + local.y};
    if (a.identity) return p;
    double u = (p.x - a.cx) * a.fh;
    double v = (p.y - a.cy) * a.fv;
    u += a.tanS * v;
    return {a.cx + a.cosR * u - a.sinR * v, a.cy + a.sinR * u + a.cosR * v};
}

std::optional<Point> readPoint(const Json& v) {
    auto x = finiteNumber(v, "x"), y = finiteNumber(v, "y");
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

// Exactly four well-formed points, or nothing: a partial quad describes no outline.
std::optional<std::vector<Point>> readQuad(const Json* list) {
    if (!list || !list->is_array() || list->size() != 4) return std::nullopt;
    std::vector<Point> out;
    for (const Json& v : *list) {
        auto p = readPoint(v);
        if (!p) return std::nullopt;
        out.push_back(*p);
    }
    return out;
}

Rect boundsOfFractions(const Node& node, const Affine& a, const std::vector<Point>& fractions) {
    Bounds b;
    for (Point f : fractions)
        b.add(apply(a, node, {f.x * node.width(), f.y * node.height()}));
    return b.rect();
}

} // namespace

Point localToPage(const Node& node, Point local) {
    return apply(affineOf(node), node, local);
}

Point pageToLocal(const Node& node, Point page) {
    Affine a = affineOf(node);
    if (a.identity) return {page.x - node.x(), page.y - node.y()};
    double dx = page.x - a.cx, dy = page.y - a.cy;
    // Rotating by the transpose undoes the rotation, then the shear is subtracted. The mirror
    // factors are 1 or -1 and so are their own inverses.
    double u = a.cosR * dx + a.sinR * dy;
    double v = -a.sinR * dx + a.cosR * dy;
    u -= a.tanS * v;
    return {a.cx + u * a.fh - node.x(), a.cy + v * a.fv - node.y()};
}

Rect transformedBounds(const Node& node, const std::optional<Rect>& contentBox) {
    // These points are already in page space, so the node's own rotation, shear and flips are not
    // applied to them.
    if (auto quad = readQuad(node.get("perspectiveQuad"))) {
        Bounds b;
        for (Point p : *quad)
            b.add(p);
        return b.rect();
    }
    Affine a = affineOf(node);
    if (auto corners = readQuad(node.get("perspectiveCorners")))
        return boundsOfFractions(node, a, *corners);
    if (const Json* mesh = node.get("warpMesh")) {
        const Json* points = field(*mesh, "points");
        if (points && points->is_array() && !points->empty()) {
            std::vector<Point> fractions;
            // Malformed mesh points are skipped one by one, unlike in readQuad, where a single bad
            // point rejects the list. If none is usable, the plain box is measured instead.
            for (const Json& v : *points)
                if (auto p = readPoint(v)) fractions.push_back(*p);
            if (!fractions.empty()) return boundsOfFractions(node, a, fractions);
        }
    }
    Rect local{0, 0, node.width(), node.height()};
    if (contentBox && node.kind() == NodeKind::Image) {
        local = *contentBox;
        // affineOf ignores flips on images, so a flipped image merely takes the longer path below
        // and is not mirrored.
        if (node.rotation() == 0 && node.shear() == 0 && !node.flipH() && !node.flipV())
            return {node.x() + local.x, node.y() + local.y, local.width, local.height};
    }
    // After a rotation or shear any corner can be the extreme one, so all four are added. The
    // 100x50 node rotated by 90 at the origin gives x -> 25, y -> -25, width 50, height 100.
    Bounds b;
    for (Point corner : {Point{local.x, local.y}, Point{local.x + local.width, local.y},
                         Point{local.x + local.width, local.y + local.height},
                         Point{local.x, local.y + local.height}})
        b.add(apply(a, node, corner));
    return b.rect();
}

TransformedBox remapBox(const TransformedBox& box, const Rect& oldContainer,
                        const Rect& newContainer) {
    // Replaces a zero, negative or non-finite old side with 1, which keeps the divisions below
    // finite for finite new sides.
    auto side = [](double v) { return std::isfinite(v) && v > 0 ? v : 1.0; };
    double sx = newContainer.width / side(oldContainer.width);
    double sy = newContainer.height / side(oldContainer.height);
    if (std::abs(sx - sy) < 1e-12) {
        return {newContainer.x + (box.x - oldContainer.x) * sx,
                newContainer.y + (box.y - oldContainer.y) * sy,
                box.width * sx,
                box.height * sy,
                box.rotation,
                box.shear};
    }
    // Non-uniform scaling of a rotated or sheared box: scale its edge vectors and read the
    // new width, height, rotation and shear back off the resulting parallelogram.
    double r = radians(box.rotation);
    // (ax, ay) is the scaled width edge and (bx, by) the scaled height edge. A 100x100 box rotated
    // by 45 with sx = 2, sy = 1 gives edges of about (141.4, 70.7) and (-141.4, 70.7), hence w =
    // 158.1, h = 126.5, rotation 26.6 and shear -36.9.
    double t = std::tan(radians(box.shear));
    double c = std::cos(r), s = std::sin(r);
    double ax = c * box.width * sx, ay = s * box.width * sy;
    double bx = (c * t - s) * box.height * sx, by = (s * t + c) * box.height * sy;
    double w = std::hypot(ax, ay);
    // The cross product is the parallelogram's area, so dividing by w gives the height
    // perpendicular to the width edge. A zero width has no such edge and falls back to the scaled
    // height.
    double h = w > 0 ? std::abs(ax * by - ay * bx) / w : box.height * sy;
    double cx = newContainer.x + (box.x + box.width / 2 - oldContainer.x) * sx;
    double cy = newContainer.y + (box.y + box.height / 2 - oldContainer.y) * sy;
    // The dot product over w * h is the tangent of the shear angle; a degenerate box gets 0
    // instead of a division by zero.
    double shear = w == 0 || h == 0 ? 0 : degrees(std::atan((ax * bx + ay * by) / (w * h)));
    return {cx - w / 2, cy - h / 2, w, h, degrees(std::atan2(ay, ax)), shear};
}

} // namespace zuv::doc
