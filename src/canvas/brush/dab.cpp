#include "dab.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zuv::canvas::brush {

namespace {

constexpr int kLutSize = 4096; // profile samples over t² in [0, 1)

double smoothstep(double u) {
    return u * u * (3 - 2 * u);
}

// The dab's profile times its alpha in 1/65536 steps, indexed by t² (no square root per
// pixel). Kept for the last hardness and alpha: a stroke stamps thousands of alike dabs.
struct ProfileTable {
    double hardness = -1, alpha = -1;
    std::array<uint32_t, kLutSize + 1> weight{};

    const uint32_t* get(double h, double a) {
        if (h != hardness || a != alpha) {
            hardness = h;
            alpha = a;
            for (int i = 0; i <= kLutSize; ++i) {
                double t = std::sqrt((i + 0.5) / kLutSize);
                weight[size_t(i)] = uint32_t(std::lround(a * dabProfile(t, h) * 65536.0));
            }
            weight[kLutSize] = 0;
        }
        return weight.data();
    }
};

} // namespace

double dabProfile(double t, double hardness) {
    if (!(t >= 0)) return t < 0 ? 1 : 0; // NaN: outside
    if (t >= 1) return 0;
    double h = std::clamp(hardness, 0.0, 1.0);
    if (t <= h) return 1;
    return 1 - smoothstep((t - h) / (1 - h));
}

double dabSpacing(double radius) {
    double r = std::isfinite(radius) ? radius : 0;
    return std::max(0.35, 0.35 * std::max(1.0, 0.15 * r));
}

double normalisedDabAlpha(double opacity, double hardness, double radius, double spacing) {
    double o = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1;
    if (o >= 1) return 1;
    if (o <= 0) return 0;
    if (!(radius > 0) || !(spacing > 0)) return o;
    // The centre-line point halfway between two dabs: it sees the dabs at (k + ½) spacing.
    auto composite = [&](double a) {
        double keep = 1;
        for (double d = spacing / 2; d < radius; d += spacing)
            keep *= std::pow(1 - a * dabProfile(d / radius, hardness), 2.0);
        return 1 - keep;
    };
    if (composite(1) <= o) return 1; // too few dabs overlap to reach the opacity
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        double mid = (lo + hi) / 2;
        (composite(mid) < o ? lo : hi) = mid;
    }
    return hi;
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.right(), b.right()) - x0, std::max(a.bottom(), b.bottom()) - y0};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

DabShape dabShape(double radius, double roundness, double angleDeg, double j00, double j01,
                  double j10, double j11) {
    DabShape d;
    double r = std::max(radius, 1e-3);
    double rho = std::clamp(std::isfinite(roundness) ? roundness : 1.0, 0.01, 1.0);
    double a = (std::isfinite(angleDeg) ? angleDeg : 0) * M_PI / 180;
    double c = std::cos(a), s = std::sin(a);
    // Page vector -> unit disc: diag(1/r, 1/(r rho)) x rotation by -angle.
    double p00 = c / r, p01 = s / r, p10 = -s / (r * rho), p11 = c / (r * rho);
    // Pixel offset -> page vector: the inverse of the page-to-pixel Jacobian.
    double det = j00 * j11 - j01 * j10;
    if (!std::isfinite(det) || std::abs(det) < 1e-12) {
        j00 = j11 = 1;
        j01 = j10 = 0;
        det = 1;
    }
    double i00 = j11 / det, i01 = -j01 / det, i10 = -j10 / det, i11 = j00 / det;
    d.m00 = p00 * i00 + p01 * i10;
    d.m01 = p00 * i01 + p01 * i11;
    d.m10 = p10 * i00 + p11 * i10;
    d.m11 = p10 * i01 + p11 * i11;
    return d;
}

PixelRect dabBounds(const DabShape& dab) {
    // The disc's image under M⁻¹ reaches as far as the norms of M⁻¹'s rows.
    double det = dab.m00 * dab.m11 - dab.m01 * dab.m10;
    if (!std::isfinite(det) || std::abs(det) < 1e-12 || !std::isfinite(dab.centreX) ||
        !std::isfinite(dab.centreY))
        return {};
    double n00 = dab.m11 / det, n01 = -dab.m01 / det, n10 = -dab.m10 / det, n11 = dab.m00 / det;
    double ex = std::hypot(n00, n01), ey = std::hypot(n10, n11);
    constexpr double kFar = 1e6; // no layer is this large; keeps the ints sane
    if (!(ex < kFar) || !(ey < kFar) || std::abs(dab.centreX) > kFar ||
        std::abs(dab.centreY) > kFar)
        return {};
    int x0 = int(std::floor(dab.centreX - ex)), y0 = int(std::floor(dab.centreY - ey));
    int x1 = int(std::ceil(dab.centreX + ex)), y1 = int(std::ceil(dab.centreY + ey));
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect stampDab(uint16_t* mask, int width, int height, const DabShape& dab,
                   const PixelRect& clip) {
    PixelRect box = intersect(intersect(dabBounds(dab), clip), {0, 0, width, height});
    if (box.empty() || !mask || !(dab.alpha > 0)) return {};
    static thread_local ProfileTable table;
    const uint32_t* weight = table.get(dab.hardness, std::min(dab.alpha, 1.0));
    const uint32_t cap = uint32_t(std::lround(std::clamp(dab.cap, 0.0, 1.0) * kMaskOne));
    const float m00 = float(dab.m00), m01 = float(dab.m01), m10 = float(dab.m10),
                m11 = float(dab.m11);
    for (int y = box.y; y < box.bottom(); ++y) {
        uint16_t* row = mask + size_t(y) * size_t(width);
        const float qy = float(y + 0.5 - dab.centreY);
        const float qx0 = float(box.x + 0.5 - dab.centreX);
        float ux = m00 * qx0 + m01 * qy, uy = m10 * qx0 + m11 * qy;
        for (int x = box.x; x < box.right(); ++x, ux += m00, uy += m10) {
            float t2 = ux * ux + uy * uy;
            if (t2 >= 1) continue;
            uint32_t w = weight[int(t2 * kLutSize)];
            uint32_t m = row[x];
            uint32_t next = m + (((kMaskOne - m) * w + 32768) >> 16);
            if (m < cap) row[x] = uint16_t(std::min(next, cap));
        }
    }
    return box;
}

} // namespace zuv::canvas::brush
