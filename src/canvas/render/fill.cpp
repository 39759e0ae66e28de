/*
 * Paints a path in one premultiplied colour by the cheapest route its shape allows. fillPath first
 * tries an axis-aligned rectangle, then a round shape with directly computed coverage, and gives
 * the rest to the rasterizer's reset, addPath and sweep, in that order. A rectangle is cut into
 * pixel cells with fractional edges and composited in rows. On each route source-over has its own
 * faster code, while the other blend modes go through SolidSink.
 */
#include "fill.h"

#include "round_shape_coverage.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zuv::canvas {

namespace {

// The device rectangle of a path that is one axis-aligned rectangle after `m`.
bool deviceRectOf(const Path& path, const Affine& m, double& x0, double& y0, double& x1,
                  double& y1) {
    if (m.b != 0 || m.c != 0) return false;
    const auto& v = path.verbs();
    // Exactly four corners and a Close are accepted, so a rectangle that also draws its last edge
    // back to the start takes a later route in fillPath.
    if (v.size() != 5 || v[0] != Path::Verb::Move || v[1] != Path::Verb::Line ||
        v[2] != Path::Verb::Line || v[3] != Path::Verb::Line || v[4] != Path::Verb::Close)
        return false;
    PointF p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = m.map(path.points()[size_t(i)]);
    // The first edge may run either way: (0,0), (4,0), (4,3), (0,3) passes this test, and the same
    // corners listed down the left side first pass the next one.
    bool horizontalFirst =
        p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    bool verticalFirst =
        p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (!horizontalFirst && !verticalFirst) return false;
    // p[0] and p[2] are opposite corners, but mirroring or the drawing direction can put either
    // one first, hence min and max.
    x0 = std::min(p[0].x, p[2].x);
    x1 = std::max(p[0].x, p[2].x);
    y0 = std::min(p[0].y, p[2].y);
    y1 = std::max(p[0].y, p[2].y);
    return std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1);
}

// The pixels an axis-aligned rectangle touches within a clip: columns cx0..cx1 and rows
// ry0..ry1, with the horizontal coverage of the first and last column (one column when they
// coincide) and `inner` whole columns between them.
struct RectCells {
    double y0, y1;
    int cx0, cx1, ry0, ry1, inner;
    double left, right;
    // The share of row y's height inside the rectangle.
    double heightOf(int y) const { return std::min(y1, double(y + 1)) - std::max(y0, double(y)); }
};

std::optional<RectCells> rectCells(double x0, double y0, double x1, double y1,
                                   const IntRect& clip) {
    x0 = std::max(x0, double(clip.x));
    y0 = std::max(y0, double(clip.y));
    x1 = std::min(x1, double(clip.right()));
    y1 = std::min(y1, double(clip.bottom()));
    // The negated comparisons also reject NaN edges, which would pass a plain `x1 <= x0` test.
    if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
    RectCells r;
    r.y0 = y0, r.y1 = y1;
    // Clipping has already bounded the values, so the int conversions cannot overflow. An edge
    // exactly on 5.0 ends in column 4, because ceil(5.0) - 1 adds no empty column.
    r.cx0 = int(std::floor(x0)), r.cx1 = int(std::ceil(x1)) - 1;
    r.ry0 = int(std::floor(y0)), r.ry1 = int(std::ceil(y1)) - 1;
    // For x from 1.25 to 4.5, columns 1 to 4 are touched: left is 0.75, right 0.5 and inner 2.
    // When both edges share a column, left holds the full width and right is 0, so that column is
    // not painted twice.
    r.left = r.cx0 == r.cx1 ? x1 - x0 : (r.cx0 + 1) - x0;
    r.right = r.cx0 == r.cx1 ? 0 : x1 - r.cx1;
    r.inner = std::max(0, r.cx1 - r.cx0 - 1);
    return r;
}

template <class Sink>
void rectCoverage(const RectCells& r, Sink& sink) {
    // Primes the first rows; the main loop then requests one row kPrefetchRows further down, so
    // each row is prefetched once.
    for (int y = r.ry0; y < r.ry0 + Rasterizer::kPrefetchRows && y <= r.ry1; ++y)
        sink.prefetch(y, r.cx0, r.cx1);
    for (int y = r.ry0; y <= r.ry1; ++y) {
        if (y + Rasterizer::kPrefetchRows <= r.ry1)
            sink.prefetch(y + Rasterizer::kPrefetchRows, r.cx0, r.cx1);
        double v = r.heightOf(y);
        // Width times height share, rounded to a byte: a corner pixel half covered both ways gives
        // 0.25 * 255 + 0.5, so 64.
        uint8_t cl = uint8_t(r.left * v * 255 + 0.5);
        if (cl) sink.span(y, r.cx0, 1, &cl);
        if (r.inner) {
            uint8_t ci = uint8_t(v * 255 + 0.5);
            if (ci) sink.run(y, r.cx0 + 1, r.inner, ci);
        }
        if (r.cx1 > r.cx0) {
            uint8_t cr = uint8_t(r.right * v * 255 + 0.5);
            if (cr) sink.span(y, r.cx1, 1, &cr);
        }
    }
}

// rectCoverage for source-over, as whole rows: the rows between the first and the last
// have the same coverage, so their sources are worked out once (solidOverRectRows).
void rectSourceOver(const Surface& surface, const RectCells& r, uint32_t colour) {
    for (int y = r.ry0; y < r.ry0 + Rasterizer::kPrefetchRows && y <= r.ry1; ++y)
        surface.prefetch(y, r.cx0, r.cx1);
    // The fourth argument is the number of rows still to come after this block: for rows 10 to 14,
    // the middle block of three from row 11 leaves 1.
    auto rowsOf = [&](int y, int count, double v) {
        auto c = [v](double h) { return uint8_t(h * v * 255 + 0.5); };
        solidOverRectRows(surface.row(y) + r.cx0, surface.stride, count, r.ry1 + 1 - y - count,
                          colour, c(r.left), r.inner, c(1), r.cx1 > r.cx0, c(r.right));
    };
    // The first and last rows may be partly covered; the rows between are whole.
    rowsOf(r.ry0, 1, r.heightOf(r.ry0));
    // A rectangle one row high is finished by the call above, and one two rows high has no middle
    // block.
    if (r.ry1 > r.ry0 + 1) rowsOf(r.ry0 + 1, r.ry1 - r.ry0 - 1, 1.0);
    if (r.ry1 > r.ry0) rowsOf(r.ry1, 1, r.heightOf(r.ry1));
}

} // namespace

void fillDeviceRect(const Surface& surface, double x0, double y0, double x1, double y1,
                    uint32_t colour, BlendMode mode, const IntRect& clip) {
    IntRect area = surface.rect().intersected(clip);
    if (area.empty() || (colour >> 24) == 0) return;
    const std::optional<RectCells> cells = rectCells(x0, y0, x1, y1, area);
    if (!cells) return;
    if (mode == BlendMode::SourceOver) {
        rectSourceOver(surface, *cells, colour);
    } else {
        SolidSink sink{surface, colour, mode};
        rectCoverage(*cells, sink);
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
    // The fill rule matters on this route alone; the two shortcuts above take none. The reset must
    // come before addPath, as it sets the area the path is added for.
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
