#include "fill.h"

#include "round_shape_coverage.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

// The device rectangle of a path that is one axis-aligned rectangle after `m`.
bool deviceRectOf(const Path& path, const Affine& m, double& x0, double& y0, double& x1,
                  double& y1) {
    if (m.b != 0 || m.c != 0) return false;
    const auto& v = path.verbs();
    if (v.size() != 5 || v[0] != Path::Verb::Move || v[1] != Path::Verb::Line ||
        v[2] != Path::Verb::Line || v[3] != Path::Verb::Line || v[4] != Path::Verb::Close)
        return false;
    PointF p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = m.map(path.points()[size_t(i)]);
    bool horizontalFirst =
        p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    bool verticalFirst =
        p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (!horizontalFirst && !verticalFirst) return false;
    x0 = std::min(p[0].x, p[2].x);
    x1 = std::max(p[0].x, p[2].x);
    y0 = std::min(p[0].y, p[2].y);
    y1 = std::max(p[0].y, p[2].y);
    return std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1);
}

template <class Sink>
void rectCoverage(double x0, double y0, double x1, double y1, const IntRect& clip, Sink& sink) {
    x0 = std::max(x0, double(clip.x));
    y0 = std::max(y0, double(clip.y));
    x1 = std::min(x1, double(clip.right()));
    y1 = std::min(y1, double(clip.bottom()));
    if (!(x1 > x0) || !(y1 > y0)) return;
    int cx0 = int(std::floor(x0)), cx1 = int(std::ceil(x1)) - 1;
    int ry0 = int(std::floor(y0)), ry1 = int(std::ceil(y1)) - 1;
    // Horizontal coverage of the first and last column; one column when they coincide.
    double left = cx0 == cx1 ? x1 - x0 : (cx0 + 1) - x0;
    double right = cx0 == cx1 ? 0 : x1 - cx1;
    int inner = std::max(0, cx1 - cx0 - 1);
    for (int y = ry0; y < ry0 + Rasterizer::kPrefetchRows && y <= ry1; ++y)
        sink.prefetch(y, cx0, cx1);
    for (int y = ry0; y <= ry1; ++y) {
        if (y + Rasterizer::kPrefetchRows <= ry1)
            sink.prefetch(y + Rasterizer::kPrefetchRows, cx0, cx1);
        double v = std::min(y1, double(y + 1)) - std::max(y0, double(y));
        uint8_t cl = uint8_t(left * v * 255 + 0.5);
        if (cl) sink.span(y, cx0, 1, &cl);
        if (inner) {
            uint8_t ci = uint8_t(v * 255 + 0.5);
            if (ci) sink.run(y, cx0 + 1, inner, ci);
        }
        if (cx1 > cx0) {
            uint8_t cr = uint8_t(right * v * 255 + 0.5);
            if (cr) sink.span(y, cx1, 1, &cr);
        }
    }
}

// rectCoverage for source-over, as whole rows: the rows between the first and the last
// have the same coverage, so their sources are worked out once (solidOverRectRows).
void rectSourceOver(const Surface& surface, double x0, double y0, double x1, double y1,
                    const IntRect& clip, uint32_t colour) {
    x0 = std::max(x0, double(clip.x));
    y0 = std::max(y0, double(clip.y));
    x1 = std::min(x1, double(clip.right()));
    y1 = std::min(y1, double(clip.bottom()));
    if (!(x1 > x0) || !(y1 > y0)) return;
    const int cx0 = int(std::floor(x0)), cx1 = int(std::ceil(x1)) - 1;
    const int ry0 = int(std::floor(y0)), ry1 = int(std::ceil(y1)) - 1;
    const double left = cx0 == cx1 ? x1 - x0 : (cx0 + 1) - x0;
    const double right = cx0 == cx1 ? 0 : x1 - cx1;
    const int inner = std::max(0, cx1 - cx0 - 1);
    for (int y = ry0; y < ry0 + Rasterizer::kPrefetchRows && y <= ry1; ++y)
        surface.prefetch(y, cx0, cx1);
    const ptrdiff_t stride = surface.stride;
    auto rowsOf = [&](int y, int count, double v) {
        auto c = [v](double h) { return uint8_t(h * v * 255 + 0.5); };
        solidOverRectRows(surface.row(y) + cx0, stride, count, ry1 + 1 - y - count, colour,
                          c(left), inner, c(1), cx1 > cx0, c(right));
    };
    auto heightOf = [&](int y) { return std::min(y1, double(y + 1)) - std::max(y0, double(y)); };
    // The first and last rows may be partly covered; the rows between are whole.
    rowsOf(ry0, 1, heightOf(ry0));
    if (ry1 > ry0 + 1) rowsOf(ry0 + 1, ry1 - ry0 - 1, 1.0);
    if (ry1 > ry0) rowsOf(ry1, 1, heightOf(ry1));
}

} // namespace

void fillDeviceRect(const Surface& surface, double x0, double y0, double x1, double y1,
                    uint32_t colour, BlendMode mode, const IntRect& clip) {
    IntRect area = surface.rect().intersected(clip);
    if (area.empty() || (colour >> 24) == 0) return;
    if (mode == BlendMode::SourceOver) {
        rectSourceOver(surface, x0, y0, x1, y1, area, colour);
    } else {
        SolidSink sink{surface, colour, mode};
        rectCoverage(x0, y0, x1, y1, area, sink);
    }
}

void fillPath(Rasterizer& rasterizer, const Surface& surface, const Path& path,
              const Affine& toDevice, FillRule rule, uint32_t colour, BlendMode mode,
              const IntRect* clip) {
    if (!surface.bits || (colour >> 24) == 0) return;
    IntRect area = clip ? surface.rect().intersected(*clip) : surface.rect();
    if (area.empty()) return;
    double x0, y0, x1, y1;
    if (deviceRectOf(path, toDevice, x0, y0, x1, y1)) {
        fillDeviceRect(surface, x0, y0, x1, y1, colour, mode, area);
        return;
    }
    if (DeviceRoundShape round; deviceRoundShapeOf(path, toDevice, round)) {
        RowScratch& buf = rasterizer.rowScratch();
        if (mode == BlendMode::SourceOver) {
            SolidOverSink sink{surface, colour};
            roundShapeCoverage(round, area, sink, buf);
        } else {
            SolidSink sink{surface, colour, mode};
            roundShapeCoverage(round, area, sink, buf);
        }
        return;
    }
    rasterizer.reset(area);
    rasterizer.addPath(path, toDevice);
    if (mode == BlendMode::SourceOver) {
        SolidOverSink sink{surface, colour};
        rasterizer.sweep(rule, sink);
    } else {
        SolidSink sink{surface, colour, mode};
        rasterizer.sweep(rule, sink);
    }
}

} // namespace zuv::canvas
