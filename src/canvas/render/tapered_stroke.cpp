#include "tapered_stroke.h"

#include "document/paint/stroke_style.h"

#include "node_shape.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zuv::canvas {

namespace {

// The profile's width factor at path parameter t (see strokeWidthScale).
double widthFactor(WidthProfile profile, double t) {
    namespace dp = doc::paint;
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0;
    switch (profile) {
    case WidthProfile::TaperIn:
        return dp::taperCurve(t);
    case WidthProfile::TaperOut:
        return dp::taperCurve(1 - t);
    case WidthProfile::TaperBoth:
        return dp::taperCurve(std::sin(3.14159265358979323846 * t));
    default:
        return 1;
    }
}

constexpr int kSamples = 128; // width samples along the whole path, at least
// A dash pattern whose cycles along the path would pass this draws solid: past it the
// dashes are finer than anything the stroke can show.
constexpr double kMaxDashCycles = 20000;

// Adds a closed polygon turning the same way as every other piece, so overlapping pieces
// add up under the non-zero rule instead of cancelling.
void addPiece(Path& out, std::vector<PointF>& pts) {
    double area = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const PointF& a = pts[i];
        const PointF& b = pts[(i + 1) % pts.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(pts.begin(), pts.end());
    out.moveTo(pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i)
        out.lineTo(pts[i].x, pts[i].y);
    out.close();
}

// A straight piece from a (half width ha) to b (half width hb).
void addTrapezoid(Path& out, PointF a, double ha, PointF b, double hb) {
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (!(len > 0) || (ha <= 0 && hb <= 0)) return;
    double nx = -dy / len, ny = dx / len;
    std::vector<PointF> quad = {{a.x + nx * ha, a.y + ny * ha},
                                {b.x + nx * hb, b.y + ny * hb},
                                {b.x - nx * hb, b.y - ny * hb},
                                {a.x - nx * ha, a.y - ny * ha}};
    addPiece(out, quad);
}

void addDisc(Path& out, PointF c, double r) {
    constexpr int kSides = 24;
    std::vector<PointF> pts(kSides);
    for (int i = 0; i < kSides; ++i) {
        double a = 2 * M_PI * i / kSides;
        pts[size_t(i)] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
    }
    addPiece(out, pts);
}

// The parts of arc positions [s0, s1] that a dash pattern (on, off, on, off, ... with an
// even count, restarting at each subpath) leaves drawn, in order.
std::vector<std::pair<double, double>> dashedParts(const std::vector<double>& pattern,
                                                   double period, double s0, double s1) {
    std::vector<std::pair<double, double>> out;
    if (pattern.empty() || !(period > 0)) {
        out.push_back({s0, s1});
        return out;
    }
    double cycle = std::floor(s0 / period) * period;
    // Enough cycles for any segment; a pattern shorter than a sampled piece is bounded by
    // the piece count, not by this loop.
    for (int guard = 0; cycle <= s1 && guard < 4096; cycle += period, ++guard) {
        double at = cycle;
        for (size_t k = 0; k < pattern.size(); ++k) {
            double end = at + pattern[k];
            if (k % 2 == 0) {
                double a = std::max(at, s0), b = std::min(end, s1);
                if (b > a || (b == a && pattern[k] == 0 && at >= s0 && at <= s1))
                    out.push_back({a, b});
            }
            at = end;
        }
    }
    return out;
}

} // namespace

Path strokeArea(const Path& path, const StrokeGeometry& style, double widthScale) {
    if (style.profile == WidthProfile::Uniform) return strokeOutline(path, style, widthScale);
    QList<QPolygonF> lines = path.toQt().toSubpathPolygons();
    double total = 0;
    for (const QPolygonF& l : lines)
        for (qsizetype i = 1; i < l.size(); ++i)
            total += std::hypot(l[i].x() - l[i - 1].x(), l[i].y() - l[i - 1].y());
    if (!(total > 0) || !std::isfinite(total)) return {};
    double half = style.width * widthScale / 2;
    double period = 0;
    for (double d : style.dashPattern)
        period += std::isfinite(d) && d > 0 ? d : 0;
    // A pattern of zero total length (all dots) or a broken one draws solid.
    const bool dashed = !style.dashPattern.empty() && style.dashPattern.size() % 2 == 0 &&
                        period > 0 && period * kMaxDashCycles > total;
    Path out;
    double run = 0;
    // Long straight pieces are cut so the width is sampled along them too.
    const double step = total / kSamples;
    for (const QPolygonF& l : lines) {
        std::vector<PointF> pts;
        std::vector<double> halves;
        for (qsizetype i = 0; i < l.size(); ++i) {
            int pieces = 1;
            double len = 0;
            if (i > 0) {
                len = std::hypot(l[i].x() - l[i - 1].x(), l[i].y() - l[i - 1].y());
                pieces = std::clamp(int(std::ceil(len / step)), 1, kSamples);
            }
            for (int k = i > 0 ? 1 : pieces; k <= pieces; ++k) {
                double f = double(k) / pieces;
                QPointF p = i > 0 ? l[i - 1] + (l[i] - l[i - 1]) * f : l[i];
                pts.push_back({p.x(), p.y()});
                halves.push_back(half *
                                 widthFactor(style.profile, (run + len * f) / total));
            }
            run += len;
        }
        if (!dashed) {
            for (size_t i = 0; i < pts.size(); ++i) {
                if (halves[i] > 0) addDisc(out, pts[i], halves[i]);
                if (i > 0) addTrapezoid(out, pts[i - 1], halves[i - 1], pts[i], halves[i]);
            }
            continue;
        }
        // Dashes measured along this subpath; each drawn part gets round ends.
        double along = 0;
        for (size_t i = 1; i < pts.size(); ++i) {
            PointF a = pts[i - 1], b = pts[i];
            double len = std::hypot(b.x - a.x, b.y - a.y);
            if (!(len > 0)) continue;
            for (auto [u0, u1] : dashedParts(style.dashPattern, period, along, along + len)) {
                double f0 = (u0 - along) / len, f1 = (u1 - along) / len;
                PointF p0{a.x + (b.x - a.x) * f0, a.y + (b.y - a.y) * f0};
                PointF p1{a.x + (b.x - a.x) * f1, a.y + (b.y - a.y) * f1};
                double h0 = halves[i - 1] + (halves[i] - halves[i - 1]) * f0;
                double h1 = halves[i - 1] + (halves[i] - halves[i - 1]) * f1;
                if (h0 > 0) addDisc(out, p0, h0);
                if (h1 > 0 && u1 > u0) addDisc(out, p1, h1);
                if (u1 > u0) addTrapezoid(out, p0, h0, p1, h1);
            }
            along += len;
        }
    }
    return out;
}

} // namespace zuv::canvas
