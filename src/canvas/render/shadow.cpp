/*
 * Makes shadows from coverage alone: an image's alpha is pulled into an 8-bit plane, which is
 * spread, moved and blurred, then multiplied into a flat colour. Drop shadows work on the
 * silhouette itself, inner shadows on its inverse, cut back to the silhouette at the end. Both
 * return an image the size of their source, or a null one when there is nothing usable to read,
 * and leave compositing to the caller. Shadows of plain masks take the drop shadow route through a
 * temporary image and are composited here.
 */
#include "shadow.h"

#include "blur.h"
#include "limits.h"
#include "pixel.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

// Max over [i - r, i + r] along one line (Gil-Werman: block prefix and suffix maxima).
// `in` is contiguous; `out` has `step` between pixels.
void maxLine(const uint8_t* in, uint8_t* out, int n, int step, int r, uint8_t outside,
             std::vector<uint8_t>& pre, std::vector<uint8_t>& suf) {
    // A window is exactly one block long, so it touches at most two blocks: `suf` covers its part
    // in the first and `pre` its part in the second. With r = 1 and k = 3, pixel 1 has the window
    // 1..3, where suf[1] holds the maximum of 1..2 and pre[3] that of 3. The cost per pixel does
    // not grow with r.
    const int k = 2 * r + 1;
    const int padded = n + 2 * r;
    pre.resize(size_t(padded));
    suf.resize(size_t(padded));
    auto at = [&](int j) { // j in padded coordinates
        int i = j - r;
        return i < 0 || i >= n ? outside : in[i];
    };
    for (int j = 0; j < padded; ++j)
        pre[size_t(j)] = j % k == 0 ? at(j) : std::max(pre[size_t(j - 1)], at(j));
    // The last block may be cut short, so the final entry also starts a run; otherwise it would
    // read past the end of `suf`.
    for (int j = padded - 1; j >= 0; --j)
        suf[size_t(j)] =
            (j % k == k - 1 || j == padded - 1) ? at(j) : std::max(suf[size_t(j + 1)], at(j));
    for (int i = 0; i < n; ++i) // window [i, i + 2r] in padded coordinates
        out[size_t(i) * size_t(step)] = std::max(suf[size_t(i)], pre[size_t(i + 2 * r)]);
}

// Infinities and NaN become 0 rather than a bound, so the results can be rounded to int.
double safe(double v, double lo, double hi) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : 0;
}

// `colour` has to be premultiplied already, because the scaled values go straight into a
// premultiplied image.
QImage tint(const Plane& coverage, uint32_t colour) {
    QImage out(coverage.width, coverage.height, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    for (int y = 0; y < coverage.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
        const uint8_t* c = coverage.data.data() + size_t(y) * size_t(coverage.width);
        for (int x = 0; x < coverage.width; ++x)
            row[x] = byteMul(colour, c[x]);
    }
    return out;
}

} // namespace

// Any other pixel format gives an empty plane, since the alpha is read from the top byte of 32-bit
// pixels.
Plane alphaPlane(const QImage& image) {
    Plane p;
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) return p;
    p.width = image.width();
    p.height = image.height();
    p.data.resize(size_t(p.width) * size_t(p.height));
    for (int y = 0; y < p.height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < p.width; ++x)
            p.data[size_t(y) * size_t(p.width) + size_t(x)] = uint8_t(row[x] >> 24);
    }
    return p;
}

// Maximum over a square of side 2 * radius + 1, done as rows and then columns of the row result:
// with radius 2 a single lit pixel grows to 5 x 5. `outside` is the value assumed beyond the
// edges.
void dilatePlane(Plane& plane, int radius, uint8_t outside) {
    if (radius <= 0 || plane.data.empty()) return;
    // A radius equal to the longer side already reaches past both ends of a line from any pixel,
    // so a larger one would change nothing.
    radius = std::min(radius, std::max(plane.width, plane.height));
    std::vector<uint8_t> line, pre, suf;
    line.resize(size_t(std::max(plane.width, plane.height)));
    for (int y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.data.data() + size_t(y) * size_t(plane.width);
        std::copy(row, row + plane.width, line.begin());
        maxLine(line.data(), row, plane.width, 1, radius, outside, pre, suf);
    }
    for (int x = 0; x < plane.width; ++x) {
        uint8_t* col = plane.data.data() + x;
        for (int y = 0; y < plane.height; ++y)
            line[size_t(y)] = col[size_t(y) * size_t(plane.width)];
        maxLine(line.data(), col, plane.height, plane.width, radius, outside, pre, suf);
    }
}

// Positive offsets move right and down. With dx = 3, column 5 takes column 2 and columns 0..2 get
// `fill`; what leaves the plane is lost.
void shiftPlane(Plane& plane, int dx, int dy, uint8_t fill) {
    if ((dx == 0 && dy == 0) || plane.data.empty()) return;
    std::vector<uint8_t> out(plane.data.size(), fill);
    for (int y = 0; y < plane.height; ++y) {
        int sy = y - dy;
        if (sy < 0 || sy >= plane.height) continue;
        for (int x = 0; x < plane.width; ++x) {
            int sx = x - dx;
            if (sx < 0 || sx >= plane.width) continue;
            out[size_t(y) * size_t(plane.width) + size_t(x)] = plane.at(sx, sy);
        }
    }
    plane.data.swap(out);
}

// The source needs empty margins wide enough for the shadow, as whatever passes its edges is cut
// off.
QImage dropShadow(const QImage& source, const ShadowParams& params) {
    Plane a = alphaPlane(source);
    if (a.data.empty()) return {};
    // Moving by a whole side already empties the plane, so this bound loses nothing.
    const double limit = double(std::max(a.width, a.height));
    dilatePlane(a, int(std::lround(safe(params.spread, 0, limit))), 0);
    shiftPlane(a, int(std::lround(safe(params.offsetX, -limit, limit))),
               int(std::lround(safe(params.offsetY, -limit, limit))), 0);
    gaussianBlurPlane(a.data.data(), a.width, a.height, a.width, params.sigma);
    return tint(a, params.colour);
}

QImage innerShadow(const QImage& source, const ShadowParams& params) {
    Plane a = alphaPlane(source);
    if (a.data.empty()) return {};
    Plane inv = a;
    for (uint8_t& v : inv.data)
        v = uint8_t(255 - v);
    const double limit = double(std::max(a.width, a.height));
    // Beyond the layer counts as outside the silhouette, hence 255 here and in the spread: a shape
    // touching the layer's edge is still shaded from that side.
    shiftPlane(inv, int(std::lround(safe(params.offsetX, -limit, limit))),
               int(std::lround(safe(params.offsetY, -limit, limit))), 255);
    dilatePlane(inv, int(std::lround(safe(params.spread, 0, limit))), 255);
    gaussianBlurPlane(inv.data.data(), inv.width, inv.height, inv.width, params.sigma);
    // Keeps the shadow within the silhouette, in proportion to its alpha. Half-transparent pixels
    // shade themselves even with no offset: alpha 128 has the inverse 127, giving about 64.
    for (size_t i = 0; i < inv.data.size(); ++i)
        inv.data[i] = uint8_t(mul255(inv.data[i], a.data[i]));
    return tint(inv, params.colour);
}

// One margin for all four sides, so the larger offset counts whatever its sign. Offsets 4 and -6,
// spread 2 and sigma 3 give 6 + 2 + 9 + 1 = 18, unless the cap is lower.
int shadowReach(const ShadowParams& params) {
    double r =
        std::max(std::fabs(safe(params.offsetX, -kMaxEffectReachDevice, kMaxEffectReachDevice)),
                 std::fabs(safe(params.offsetY, -kMaxEffectReachDevice, kMaxEffectReachDevice))) +
        safe(params.spread, 0, kMaxEffectReachDevice) +
        3 * safe(params.sigma, 0, kMaxEffectReachDevice) + 1;
    return int(std::ceil(std::min(r, kMaxEffectReachDevice)));
}

// `limit` bounds the work, not the result: the shadow may be drawn up to `margin` pixels past it,
// so an exact edge has to come from `clip`.
void compositeMaskShadow(const Surface& surface, const std::vector<const Mask*>& silhouette,
                         const ShadowParams& params, double opacity, const IntRect& limit,
                         const Mask* clip) {
    const int dx =
        int(std::lround(safe(params.offsetX, -kMaxEffectReachDevice, kMaxEffectReachDevice)));
    const int dy =
        int(std::lround(safe(params.offsetY, -kMaxEffectReachDevice, kMaxEffectReachDevice)));
    // Room for the spread and the blur's tail on every side of the moved silhouette, and
    // beyond `limit` so that the blur near its edges sees what lies outside.
    const int margin = shadowReach(ShadowParams{0, 0, params.sigma, params.spread, 0});
    const IntRect room{limit.x - margin, limit.y - margin, limit.width + 2 * margin,
                       limit.height + 2 * margin};
    IntRect area;
    for (const Mask* m : silhouette) {
        if (!m || m->empty()) continue;
        IntRect r{m->rect.x + dx - margin, m->rect.y + dy - margin, m->rect.width + 2 * margin,
                  m->rect.height + 2 * margin};
        // The first usable mask replaces the empty rectangle, whose position means nothing and
        // must not stretch the union.
        if (area.empty()) {
            area = r;
        } else {
            int x0 = std::min(area.x, r.x), y0 = std::min(area.y, r.y);
            area = {x0, y0, std::max(area.right(), r.right()) - x0,
                    std::max(area.bottom(), r.bottom()) - y0};
        }
    }
    area = area.intersected(room);
    if (area.empty()) return;
    // The silhouette placed at its offset already, so the shadow needs no room to move in.
    QImage source(area.width, area.height, QImage::Format_ARGB32_Premultiplied);
    if (source.isNull()) return;
    // A new QImage holds undefined pixels, and the maximum below reads them.
    source.fill(0);
    for (const Mask* m : silhouette) {
        if (!m || m->empty()) continue;
        const IntRect moved =
            IntRect{m->rect.x + dx, m->rect.y + dy, m->rect.width, m->rect.height}.intersected(
                area);
        for (int y = moved.y; y < moved.bottom(); ++y) {
            // Goes back from the moved position to the mask's own columns: with the mask at x =
            // 10, dx = 5 and `moved` cut to start at 18, reading starts at column 3.
            const uint8_t* cov = m->row(y - dy) + (moved.x - dx - m->rect.x);
            auto* out =
                reinterpret_cast<uint32_t*>(source.scanLine(y - area.y)) + (moved.x - area.x);
            // Overlapping masks count once instead of adding up. Whole pixels can be compared
            // because their colour bits are all zero.
            for (int i = 0; i < moved.width; ++i)
                out[i] = std::max(out[i], uint32_t(cov[i]) << 24);
        }
    }
    ShadowParams placed = params;
    // The offset is already in `source`; left in place it would be applied twice.
    placed.offsetX = placed.offsetY = 0;
    QImage shadow = dropShadow(source, placed);
    if (shadow.isNull()) return;
    compositeLayer(surface, Surface::of(shadow), area, BlendMode::SourceOver, opacity, clip);
}

} // namespace zuv::canvas
