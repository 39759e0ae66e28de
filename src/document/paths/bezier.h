#pragma once
// Cubic Bezier segments: evaluation, de Casteljau splitting and the nearest parameter to a
// point. Plain value maths in whatever unit the points carry; nothing here throws.

#include "document/geometry.h"

#include <utility>

// Vector arithmetic on points, beside the type so that every namespace finds it.
namespace zuv::doc {
inline Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
inline Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
inline Point operator*(Point a, double k) {
    return {a.x * k, a.y * k};
}
} // namespace zuv::doc

namespace zuv::doc::paths {

struct Cubic {
    Point p0, p1, p2, p3;
    Point at(double t) const;
    // Derivative at t (not normalised).
    Point tangent(double t) const;
    // The two halves at t in [0, 1], by de Casteljau: first covers [0, t], second [t, 1].
    std::pair<Cubic, Cubic> split(double t) const;
    bool straight() const; // control points on the anchors
};

struct Nearest {
    double t = 0;
    double distance = 0;
};

// The parameter of the point of `c` nearest to `p`: a coarse scan of 32 samples refined
// by Newton steps on the squared distance, clamped to [0, 1].
Nearest nearestOnCubic(const Cubic& c, Point p);

inline Point lerp(Point a, Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
double length(Point v);
double distance(Point a, Point b);

// `v` turned to the nearest multiple of 45 degrees, its length kept.
Point snap45(Point v);

} // namespace zuv::doc::paths
