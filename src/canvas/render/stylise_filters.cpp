/*
 * Applies pixel filters in place to premultiplied images. Filters that change colour turn a pixel
 * into straight 0..1 channels, adjust them and store them at the pixel's old alpha, skipping
 * transparent pixels; twirl and zoom blur instead resample premultiplied values, so alpha moves
 * with the colour. Filters that read neighbours take them from an untouched copy or a precomputed
 * plane, because the image is overwritten as the loops advance. Strengths outside 0..1 are
 * clamped, except in twirl and zoom blur, which use the amount as given.
 */
#include "stylise_filters.h"

#include "blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zuv::canvas {

namespace {

using Px = std::array<float, 4>; // premultiplied a, r, g, b in 0..255

uint32_t* rowOf(QImage& image, int y) {
    return reinterpret_cast<uint32_t*>(image.scanLine(y));
}
Px unpack(uint32_t p) {
    return {float(p >> 24), float((p >> 16) & 255), float((p >> 8) & 255), float(p & 255)};
}
uint32_t packPx(const Px& p) {
    // Alpha is settled first because it is the upper bound for the colour channels: a
    // premultiplied channel above its alpha is invalid. With alpha 100, a channel of 100.6 rounds
    // to 101 and is cut to 100.
    int a = std::clamp(int(std::lround(p[0])), 0, 255);
    auto c = [a](float v) { return uint32_t(std::clamp(int(std::lround(v)), 0, a)); };
    return (uint32_t(a) << 24) | (c(p[1]) << 16) | (c(p[2]) << 8) | c(p[3]);
}
// Straight colour 0..1 of a pixel, and back at the same alpha.
std::array<float, 3> straight(uint32_t p) {
    float a = float(p >> 24);
    // A transparent pixel has no colour to recover; black is returned in place of a division by
    // zero.
    if (a <= 0) return {0, 0, 0};
    return {float((p >> 16) & 255) / a, float((p >> 8) & 255) / a, float(p & 255) / a};
}
uint32_t withAlpha(uint32_t alpha, const std::array<float, 3>& c) {
    // Clamping before the multiplication keeps the channel at or below alpha: 1.2 at alpha 128
    // stores 128, and 0.5 stores 64.
    auto ch = [alpha](float v) {
        return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * float(alpha)));
    };
    return (alpha << 24) | (ch(c[0]) << 16) | (ch(c[1]) << 8) | ch(c[2]);
}
float lumaOf(const std::array<float, 3>& c) {
    return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
}

// Bilinear sample of premultiplied pixels; outside is transparent.
Px sample(const QImage& src, double x, double y) {
    // Pixel centres lie at half coordinates, hence the 0.5. At x = 2.5 the weight falls fully on
    // pixel 2; at x = 3.0 pixels 2 and 3 share it equally.
    int x0 = int(std::floor(x - 0.5)), y0 = int(std::floor(y - 0.5));
    float fx = float(x - 0.5 - x0), fy = float(y - 0.5 - y0);
    Px out{0, 0, 0, 0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            int sx = x0 + i, sy = y0 + j;
            // Skipped neighbours still hold their share of the weight, so samples fade out across
            // the image border.
            if (sx < 0 || sy < 0 || sx >= src.width() || sy >= src.height()) continue;
            float w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            Px p = unpack(reinterpret_cast<const uint32_t*>(src.constScanLine(sy))[sx]);
            for (int k = 0; k < 4; ++k)
                out[size_t(k)] += w * p[size_t(k)];
        }
    return out;
}

float hashUnit(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so negative lattice positions and large seeds are
    // fine, and the same x, y and seed give the same value again.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

float valueNoise(double x, double y, uint32_t seed) {
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = float(x - xi), fy = float(y - yi);
    // Smoothstep flattens the slope at the lattice points, which hides the grid that plain linear
    // blending would show. A fraction of 0.25 becomes 0.0625 x 2.5 = 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = hashUnit(xi, yi, seed), b = hashUnit(xi + 1, yi, seed);
    float c = hashUnit(xi, yi + 1, seed), d = hashUnit(xi + 1, yi + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

} // namespace

void twirl(QImage& image, double amount) {
    // The rotation reads pixels that the loop may have overwritten already, so it samples a copy.
    QImage src = image.copy();
    if (src.isNull()) return;
    double cx = image.width() / 2.0, cy = image.height() / 2.0;
    double radius = std::min(cx, cy);
    // An image without width or height stops here, before the division by the radius.
    if (!(radius > 0)) return;
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* d = rowOf(image, y);
        for (int x = 0; x < image.width(); ++x) {
            double px = x + 0.5 - cx, py = y + 0.5 - cy, dist = std::hypot(px, py);
            if (dist >= radius) continue;
            // This maps backwards, from a destination pixel to the place its colour comes from, so
            // no holes appear; that is why the angle is negated. For amount 1 halfway to the rim,
            // k is 0.5 and the angle is -pi / 4. At the rim k reaches 0, so the turned disc joins
            // the untouched pixels without a step.
            double k = 1 - dist / radius, a = -amount * M_PI * k * k;
            double sx = cx + px * std::cos(a) - py * std::sin(a);
            double sy = cy + px * std::sin(a) + py * std::cos(a);
            d[x] = packPx(sample(src, sx, sy));
        }
    }
}

void zoomBlur(QImage& image, double amount) {
    QImage src = image.copy();
    if (src.isNull()) return;
    constexpr int kTaps = 16;
    double cx = image.width() / 2.0, cy = image.height() / 2.0, reach = amount * 0.3;
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* d = rowOf(image, y);
        for (int x = 0; x < image.width(); ++x) {
            Px sum{0, 0, 0, 0};
            double px = x + 0.5, py = y + 0.5;
            for (int i = 0; i < kTaps; ++i) {
                // The first tap is the pixel itself and the last lies at the full reach. With
                // amount 1, a pixel 100 px from the centre averages a stretch of 30 px, while one
                // at the centre stays sharp.
                double f = reach * i / (kTaps - 1);
                Px s = sample(src, px + (cx - px) * f, py + (cy - py) * f);
                for (int k = 0; k < 4; ++k)
                    sum[size_t(k)] += s[size_t(k)] / kTaps;
            }
            d[x] = packPx(sum);
        }
    }
}

void clouds(QImage& image, double amount, double scale, uint32_t seed) {
    // The floor of one pixel also keeps the divisions by cell defined when scale is 0.
    double cell = std::max(1.0, 32 * scale);
    float t = float(std::clamp(amount, 0.0, 1.0));
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* d = rowOf(image, y);
        for (int x = 0; x < image.width(); ++x) {
            uint32_t a = d[x] >> 24;
            if (!a) continue;
            float n = 0, weight = 0.5f, freq = 1;
            for (int octave = 0; octave < 4; ++octave) {
                // Octaves halve in strength and double in frequency, and each takes its own seed
                // so that their patterns do not line up at the origin.
                n += weight * valueNoise(x / cell * freq, y / cell * freq, seed + uint32_t(octave));
                weight /= 2;
                freq *= 2;
            }
            // The weights 0.5 + 0.25 + 0.125 + 0.0625 add up to 0.9375; dividing by that brings
            // the noise back to 0..1.
            n /= 0.9375f;
            auto c = straight(d[x]);
            for (float& v : c)
                v += (n - v) * t;
            d[x] = withAlpha(a, c);
        }
    }
}

void halftone(QImage& image, double amount, double scale) {
    // Fewer than 3 pixels could not show a dot. A scale of 1 gives 6-pixel cells, and a scale of
    // 0.2 rounds to 1 and is raised to 3.
    int cell = std::clamp(int(std::lround(6 * scale)), 3, 256);
    float t = float(std::clamp(amount, 0.0, 1.0));
    for (int y0 = 0; y0 < image.height(); y0 += cell)
        for (int x0 = 0; x0 < image.width(); x0 += cell) {
            int y1 = std::min(image.height(), y0 + cell), x1 = std::min(image.width(), x0 + cell);
            // The whole cell is measured before any of its pixels is written. Cells do not
            // overlap, so the filter needs no copy of the image.
            float dark = 0;
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x, ++n)
                    dark += 1 - lumaOf(straight(rowOf(image, y)[x]));
            dark /= float(std::max(1, n));
            // A dot whose area is `dark` of the cell's.
            float r = std::sqrt(dark * float(cell * cell) / float(M_PI));
            // Cells cut off by the right or bottom border centre their dot in the part that is
            // left, while the radius still comes from the full cell area.
            float cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    uint32_t* p = rowOf(image, y) + x;
                    uint32_t a = *p >> 24;
                    if (!a) continue;
                    // The half pixel gives the dot a rim one pixel wide instead of a hard step.
                    // With dark = 0.5 and a 6-pixel cell, r is 2.39, so a pixel centre 2.55 away
                    // is covered by 0.34.
                    float cover =
                        std::clamp(r - std::hypot(x + 0.5f - cx, y + 0.5f - cy) + 0.5f, 0.0f, 1.0f);
                    auto c = straight(*p);
                    for (float& v : c)
                        v += ((1 - cover) - v) * t;
                    *p = withAlpha(a, c);
                }
        }
}

void diffuseGlow(QImage& image, double amount, double scale) {
    QImage glow = image.copy();
    if (glow.isNull()) return;
    for (int y = 0; y < glow.height(); ++y) {
        uint32_t* g = rowOf(glow, y);
        for (int x = 0; x < glow.width(); ++x) {
            float l = lumaOf(straight(g[x]));
            // Luma up to 0.5 gives no glow and the range above is stretched to 0..1: luma 0.75 at
            // alpha 255 gives k = 128. Multiplying by alpha makes the result a valid premultiplied
            // white, with k repeated in the four bytes.
            uint32_t k =
                uint32_t(std::lround(std::clamp((l - 0.5f) * 2, 0.0f, 1.0f) * float(g[x] >> 24)));
            g[x] = k * 0x01010101u; // white of the light parts' strength
        }
    }
    gaussianBlur(glow, 4 * scale);
    float t = float(std::clamp(amount, 0.0, 1.0));
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* d = rowOf(image, y);
        const uint32_t* g = reinterpret_cast<const uint32_t*>(glow.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            uint32_t a = d[x] >> 24;
            if (!a) continue;
            // Since the glow is white, its alpha alone tells its strength. It is read after the
            // blur, so light also spreads to pixels that were dark.
            float k = float(g[x] >> 24) / 255 * t;
            auto c = straight(d[x]);
            for (float& v : c)
                v += (1 - v) * k;
            d[x] = withAlpha(a, c);
        }
    }
}

void denoise(QImage& image, double amount) {
    QImage src = image.copy();
    if (src.isNull()) return;
    int w = image.width(), h = image.height();
    float t = float(std::clamp(amount, 0.0, 1.0));
    const float sigma = 0.1f; // colour distance at which a neighbour's weight falls to e^-0.5
    // exp(-d2 / (2 sigma^2)) tabulated over the squared distance 0..3.
    constexpr int kBins = 1024;
    // The table spares an exponential for each of the 25 neighbours. Straight channels differ by
    // at most 1, so the squared distance over three channels ends at 3; a distance of 0.01 lands
    // in bin 3 and weighs about 0.64.
    std::array<float, kBins + 1> weight;
    for (int i = 0; i <= kBins; ++i)
        weight[size_t(i)] = std::exp(-(3.0f * float(i) / kBins) / (2 * sigma * sigma));
    for (int y = 0; y < h; ++y) {
        uint32_t* d = rowOf(image, y);
        for (int x = 0; x < w; ++x) {
            uint32_t centre = reinterpret_cast<const uint32_t*>(src.constScanLine(y))[x];
            if (!(centre >> 24)) continue;
            auto c0 = straight(centre);
            std::array<float, 3> sum{0, 0, 0};
            float total = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    // Neighbours beyond the border repeat the edge pixel, so the window keeps 25
                    // taps everywhere.
                    int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
                    auto c = straight(reinterpret_cast<const uint32_t*>(src.constScanLine(sy))[sx]);
                    float dist2 = 0;
                    for (int k = 0; k < 3; ++k)
                        dist2 += (c[size_t(k)] - c0[size_t(k)]) * (c[size_t(k)] - c0[size_t(k)]);
                    float wgt = weight[size_t(std::min(kBins, int(dist2 * (kBins / 3.0f))))];
                    for (int k = 0; k < 3; ++k)
                        sum[size_t(k)] += wgt * c[size_t(k)];
                    total += wgt;
                }
            // The centre tap has distance 0 and weight 1, so total is at least 1 and the division
            // is defined.
            for (int k = 0; k < 3; ++k)
                c0[size_t(k)] += (sum[size_t(k)] / total - c0[size_t(k)]) * t;
            d[x] = withAlpha(centre >> 24, c0);
        }
    }
}

void defringe(QImage& image, double amount) {
    QImage src = image.copy();
    if (src.isNull()) return;
    int w = image.width(), h = image.height();
    float t = float(std::clamp(amount, 0.0, 1.0));
    // Reads the copy, so pixels already desaturated do not weaken the edge measured at their
    // neighbours. At the border the clamp repeats the edge pixel.
    auto luma = [&](int x, int y) {
        return lumaOf(straight(reinterpret_cast<const uint32_t*>(
            src.constScanLine(std::clamp(y, 0, h - 1)))[std::clamp(x, 0, w - 1)]));
    };
    for (int y = 0; y < h; ++y) {
        uint32_t* d = rowOf(image, y);
        for (int x = 0; x < w; ++x) {
            uint32_t a = d[x] >> 24;
            if (!a) continue;
            float edge =
                std::hypot(luma(x + 1, y) - luma(x - 1, y), luma(x, y + 1) - luma(x, y - 1));
            // A luma difference of 0.25 or more counts as a full edge; 0.1 takes out 40 % of the
            // colour at full strength. Moving the channels towards their own luma keeps the
            // brightness.
            float k = std::clamp(edge * 4, 0.0f, 1.0f) * t; // how much colour to take out
            auto c = straight(d[x]);
            float l = lumaOf(c);
            for (float& v : c)
                v += (l - v) * k;
            d[x] = withAlpha(a, c);
        }
    }
}

void removeHaze(QImage& image, double amount) {
    int w = image.width(), h = image.height();
    float t = float(std::clamp(amount, 0.0, 1.0));
    // Darkest channel per pixel, then its minimum over 7 x 7 (two separable passes).
    std::vector<float> dark(size_t(w) * size_t(h)), tmp(dark.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto c = straight(rowOf(image, y)[x]);
            dark[size_t(y) * size_t(w) + size_t(x)] = std::min({c[0], c[1], c[2]});
        }
    // A horizontal minimum followed by a vertical one equals the minimum over the square, at 14
    // reads a pixel instead of 49. The passes need the second buffer, since working in place would
    // feed results back into later windows. Windows are cut at the border.
    constexpr int r = 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float m = 1;
            for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i)
                m = std::min(m, dark[size_t(y) * size_t(w) + size_t(i)]);
            tmp[size_t(y) * size_t(w) + size_t(x)] = m;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float m = 1;
            for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r); ++j)
                m = std::min(m, tmp[size_t(j) * size_t(w) + size_t(x)]);
            dark[size_t(y) * size_t(w) + size_t(x)] = m;
        }
    for (int y = 0; y < h; ++y) {
        uint32_t* d = rowOf(image, y);
        for (int x = 0; x < w; ++x) {
            uint32_t a = d[x] >> 24;
            if (!a) continue;
            // The floor limits the gain to ten: at full strength a fully white neighbourhood would
            // give 0.05 and is held at 0.1.
            float tr = std::max(0.1f, 1 - 0.95f * t * dark[size_t(y) * size_t(w) + size_t(x)]);
            auto c = straight(d[x]);
            // Stretches the distance from white, so white itself stays put. At full strength with
            // a dark value of 0.5, tr is 0.525: a channel of 0.8 drops to 0.62 and one of 0.5 to
            // 0.05.
            for (float& v : c)
                v = (v - 1) / tr + 1;
            d[x] = withAlpha(a, c);
        }
    }
}

} // namespace zuv::canvas
