/*
 * Evaluates, splits and searches cubic curves in plain arithmetic, keeping no state between calls.
 * The nearest-point search builds on at and tangent: a scan picks a starting parameter and Newton
 * steps refine it, with both loops capped so that the cost is bounded whatever the curve.
 */
#include "bezier.h"

#include <cmath>
#include <numbers>

namespace zuv::doc::paths {

Point Cubic::at(double t) const {
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

Point Cubic::tangent(double t) const {
    double u = 1 - t;
    Point d0 = p1 - p0, d1 = p2 - p1, d2 = p3 - p2;
    return d0 * (3 * u * u) + d1 * (6 * u * t) + d2 * (3 * t * t);
}

// Both halves store the same m, the curve point at t, so they join without a gap.
std::pair<Cubic, Cubic> Cubic::split(double t) const {
    Point a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
    Point d = lerp(a, b, t), e = lerp(b, c, t);
    Point m = lerp(d, e, t);
    return {Cubic{p0, a, d, m}, Cubic{m, e, c, p3}};
}

bool Cubic::straight() const {
    return p1 == p0 && p2 == p3;
}

double length(Point v) {
    return std::hypot(v.x, v.y);
}
double distance(Point a, Point b) {
    return length(b - a);
}

Nearest nearestOnCubic(const Cubic& c, Point p) {
    constexpr int kSamples = 32;
    auto dist2 = [&](double t) {
        Point d = c.at(t) - p;
        return d.x * d.x + d.y * d.y;
    };
    double best = 0, bestD = dist2(0);
    // The distance can have several local minima, and Newton alone would settle in one near its
    // start, so the scan first picks the most promising stretch.
    for (int i = 1; i <= kSamples; ++i) {
        double t = double(i) / kSamples;
        double d = dist2(t);
        if (d < bestD) best = t, bestD = d;
    }
    // Newton on f(t) = (B(t) - p) . B'(t), whose root is the nearest point; a step that
    // overshoots is halved (near an end with a handle on its anchor B' vanishes).
    double t = best;
    for (int i = 0; i < 16; ++i) {
        Point b = c.at(t) - p;
        Point d1 = c.tangent(t);
        double u = 1 - t;
        Point d2 = (c.p2 - c.p1 * 2 + c.p0) * (6 * u) + (c.p3 - c.p2 * 2 + c.p1) * (6 * t);
        double f = b.x * d1.x + b.y * d1.y;
        double df = d1.x * d1.x + d1.y * d1.y + b.x * d2.x + b.y * d2.y;
        // A vanishing derivative would make the step unbounded, so the current parameter stands.
        if (std::abs(df) < 1e-12) break;
        double step = f / df, here = dist2(t), next = t;
        bool better = false;
        for (int k = 0; k < 12 && !better; ++k, step /= 2) {
            next = std::clamp(t - step, 0.0, 1.0);
            better = dist2(next) <= here;
        }
        if (!better || std::abs(next - t) < 1e-14) break;
        t = next;
    }
    if (dist2(t) > bestD) t = best;
    return {t, std::sqrt(dist2(t))};
}

Point snap45(Point v) {
    double len = length(v);
    if (len == 0) return v;
    constexpr double step = std::numbers::pi / 4;
    // For example, (3, 1) lies at about 18 degrees, rounds to 0 and becomes about (3.162, 0).
    double angle = std::round(std::atan2(v.y, v.x) / step) * step;
    return {std::cos(angle) * len, std::sin(angle) * len};
}

} // namespace zuv::doc::paths
