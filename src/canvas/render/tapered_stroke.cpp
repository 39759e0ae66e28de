#include "tapered_stroke.h"

#include "node_shape.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zuv::canvas {

namespace {

constexpr int kSamples = 128; // width samples along the whole path, at least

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

void addDisc(Path& out, PointF c, double r) {
    constexpr int kSides = 24;
    std::vector<PointF> pts(kSides);
    for (int i = 0; i < kSides; ++i) {
        double a = 2 * M_PI * i / kSides;
        pts[size_t(i)] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
    }
    addPiece(out, pts);
}

} // namespace

Path strokeArea(const Path& path, const doc::paint::StrokeStyle& style, double widthScale) {
    const std::string& profile = style.widthProfile;
    if (profile != "taperIn" && profile != "taperOut" && profile != "taperBoth")
        return strokeOutline(path, style, widthScale);
    QList<QPolygonF> lines = path.toQt().toSubpathPolygons();
    double total = 0;
    for (const QPolygonF& l : lines)
        for (qsizetype i = 1; i < l.size(); ++i)
            total += std::hypot(l[i].x() - l[i - 1].x(), l[i].y() - l[i - 1].y());
    if (!(total > 0) || !std::isfinite(total)) return {};
    double half = style.width * widthScale / 2;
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
                                 doc::paint::strokeWidthScale(profile, (run + len * f) / total));
            }
            run += len;
        }
        for (size_t i = 0; i < pts.size(); ++i) {
            if (halves[i] > 0) addDisc(out, pts[i], halves[i]);
            if (i == 0) continue;
            PointF a = pts[i - 1], b = pts[i];
            double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            if (!(len > 0) || (halves[i - 1] <= 0 && halves[i] <= 0)) continue;
            double nx = -dy / len, ny = dx / len;
            std::vector<PointF> quad = {{a.x + nx * halves[i - 1], a.y + ny * halves[i - 1]},
                                        {b.x + nx * halves[i], b.y + ny * halves[i]},
                                        {b.x - nx * halves[i], b.y - ny * halves[i]},
                                        {a.x - nx * halves[i - 1], a.y - ny * halves[i - 1]}};
            addPiece(out, quad);
        }
    }
    return out;
}

} // namespace zuv::canvas
