// Flattening of Path curves into lines; included by path.h.
#pragma once

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace detail {

inline bool finitePoint(PointF p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Segments for a curve whose second differences are at most `dd` device pixels (Wang's
// bound: `degreeFactor` is n (n - 1) / 8 for a curve of degree n).
inline int curveSteps(double dd, double degreeFactor, double tolerance) {
    if (!(dd > 0)) return 1;
    double n = std::ceil(std::sqrt(degreeFactor * dd / tolerance));
    return int(std::clamp(n, 1.0, 512.0));
}

inline double len(double x, double y) {
    return std::sqrt(x * x + y * y);
}

} // namespace detail

template <class LineFn>
void flattenPath(const Path& path, const Affine& m, double tolerance, LineFn&& line) {
    const auto& pts = path.points();
    size_t k = 0;
    PointF start{}, cur{};
    bool open = false;
    bool resume = false; // after a close, a segment without a move restarts at `start`
    auto closeSub = [&] {
        if (open && (cur.x != start.x || cur.y != start.y)) line(cur, start);
        open = false;
    };
    auto to = [&](PointF p) {
        if (!detail::finitePoint(p)) {
            closeSub();
            return;
        }
        if (!open && resume) {
            cur = start;
            open = true;
        }
        if (!open) {
            start = cur = p;
            open = true;
            return;
        }
        line(cur, p);
        cur = p;
    };
    for (Path::Verb v : path.verbs()) {
        switch (v) {
        case Path::Verb::Move: {
            closeSub();
            resume = false;
            PointF p = m.map(pts[k++]);
            if (detail::finitePoint(p)) {
                start = cur = p;
                open = true;
            }
            break;
        }
        case Path::Verb::Line:
            to(m.map(pts[k++]));
            break;
        case Path::Verb::Quad: {
            PointF p0 = cur, p1 = m.map(pts[k]), p2 = m.map(pts[k + 1]);
            k += 2;
            if (!open && resume) to(p0 = start);
            if (!open || !detail::finitePoint(p1)) {
                to(p2);
                break;
            }
            double dd = detail::len(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
            int n = detail::curveSteps(dd, 0.25, tolerance);
            for (int i = 1; i <= n; ++i) {
                double t = double(i) / n, u = 1 - t;
                to({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                    u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
            }
            break;
        }
        case Path::Verb::Cubic: {
            PointF p0 = cur, p1 = m.map(pts[k]), p2 = m.map(pts[k + 1]), p3 = m.map(pts[k + 2]);
            k += 3;
            if (!open && resume) to(p0 = start);
            if (!open || !detail::finitePoint(p1) || !detail::finitePoint(p2)) {
                to(p3);
                break;
            }
            double dd = std::max(detail::len(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                 detail::len(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
            int n = detail::curveSteps(dd, 0.75, tolerance);
            for (int i = 1; i <= n; ++i) {
                double t = double(i) / n, u = 1 - t;
                double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                to({a * p0.x + b * p1.x + c * p2.x + d * p3.x,
                    a * p0.y + b * p1.y + c * p2.y + d * p3.y});
            }
            break;
        }
        case Path::Verb::Close:
            resume = open;
            closeSub();
            break;
        }
    }
    closeSub();
}

} // namespace zuv::canvas
