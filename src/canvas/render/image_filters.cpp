/*
 * Applies one filter, chosen by name, in place to a premultiplied ARGB32 image. applyFilter checks
 * the format, bounds strength and scale, turns them into pixel sizes and mixing amounts, and
 * passes them to the matching helper. The blur-based helpers, emboss, median and motion blur read
 * from a copy, so pixels already rewritten do not feed later ones. Results that could leave the
 * premultiplied range go through pack, which holds colour channels within alpha.
 */
#include "image_filters.h"

#include "blur.h"
#include "pixel.h"
#include "stylise_filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zuv::canvas {

namespace {

// The non-const scanLine detaches shared pixel data, so writes do not reach another QImage that
// shares it.
uint32_t* rowOf(QImage& image, int y) {
    return reinterpret_cast<uint32_t*>(image.scanLine(y));
}
int channel(uint32_t p, int shift) {
    return int((p >> shift) & 255);
}
uint32_t pack(int a, int r, int g, int b) {
    // Alpha is clamped first because it is the upper bound for the colours: pack(100, 130, -5, 60)
    // stores 100, 100, 0, 60.
    a = std::clamp(a, 0, 255);
    auto c = [a](int v) { return uint32_t(std::clamp(v, 0, a)); };
    return (uint32_t(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Rewrites every pixel with alpha from itself and the same pixel of a blurred copy:
// fn(alpha, channel of the pixel, channel of the blurred pixel) -> new channel.
template <class Fn> void withBlurred(QImage& image, double sigma, Fn fn) {
    // The copy is blurred completely before the image changes. It is null when memory runs out,
    // and the image then stays as it was.
    QImage soft = image.copy();
    if (soft.isNull()) return;
    gaussianBlur(soft, sigma);
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* d = rowOf(image, y);
        const uint32_t* s = rowOf(soft, y);
        for (int x = 0; x < image.width(); ++x) {
            // Alpha comes from the sharp pixel and the blurred alpha is ignored, so the outline of
            // the shape does not soften or spread.
            int a = channel(d[x], 24);
            if (a == 0) continue;
            auto c = [&](int shift) { return fn(a, channel(d[x], shift), channel(s[x], shift)); };
            d[x] = pack(a, c(16), c(8), c(0));
        }
    }
}

// p + amount (p - blurred p), each colour channel kept within the pixel's alpha: unsharp
// masking, which serves sharpen, unsharp mask and (with a wide blur) clarity.
void unsharp(QImage& image, double sigma, double amount) {
    // With v 120, soft 100 and amount 1.5 the result is 150. A negative amount, which clarity can
    // pass, pulls towards the blur instead: -0.5 gives 110, and -1 gives the blurred value itself.
    withBlurred(image, sigma, [amount](int, int v, int soft) {
        return int(std::lround(v + amount * (v - soft)));
    });
}

void highPass(QImage& image, double sigma) {
    // Flat areas, where v equals soft, become half of alpha, a mid grey: an opaque pixel gives
    // 127, and one 20 above its surroundings gives 147.
    withBlurred(image, sigma, [](int a, int v, int soft) { return a / 2 + v - soft; });
}

// A hash of the pixel position: the same grain on every repaint.
float grain(int x, int y, uint32_t seed) {
    // The unsigned products wrap modulo 2^32, which is well defined, so the same position and seed
    // give the same value on each platform.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffffu) / 32767.5f - 1; // -1 .. 1
}

void noise(QImage& image, double strength, uint32_t seed) {
    // Strength 50 gives an amplitude of 63.75, so an opaque pixel moves by up to 64 levels.
    float amp = float(strength / 100 * 0.5 * 255);
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* d = rowOf(image, y);
        for (int x = 0; x < image.width(); ++x) {
            int a = channel(d[x], 24);
            if (a == 0) continue;
            // The offset shrinks with alpha because the colours are premultiplied: what is 64 on
            // an opaque pixel is 32 at alpha 128. Adding one n to the three colours changes
            // brightness rather than tinting the grain.
            int n = int(std::lround(grain(x, y, seed) * amp * float(a) / 255));
            d[x] = pack(a, channel(d[x], 16) + n, channel(d[x], 8) + n, channel(d[x], 0) + n);
        }
    }
}

// `cell` must be positive or the loops would not advance; applyFilter passes at least 2. Cells at
// the right and bottom edges are cut to the image and averaged over their real size.
void pixelate(QImage& image, int cell) {
    for (int y0 = 0; y0 < image.height(); y0 += cell)
        for (int x0 = 0; x0 < image.width(); x0 += cell) {
            int y1 = std::min(image.height(), y0 + cell), x1 = std::min(image.width(), x0 + cell);
            std::array<uint64_t, 4> sum{};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int i = 0; i < 4; ++i)
                        sum[size_t(i)] += (rowOf(image, y)[x] >> (8 * i)) & 255;
            // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3. Averaging
            // premultiplied channels weights colours by alpha and cannot lift a colour above the
            // averaged alpha, so pack is not needed.
            uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            uint32_t p = 0;
            for (int i = 0; i < 4; ++i)
                p |= uint32_t((sum[size_t(i)] + n / 2) / n) << (8 * i);
            for (int y = y0; y < y1; ++y)
                std::fill(rowOf(image, y) + x0, rowOf(image, y) + x1, p);
        }
}

// Relief from the luminance difference along the diagonal, mixed over the image.
void emboss(QImage& image, double amount) {
    QImage src = image.copy();
    if (src.isNull()) return;
    int w = image.width(), h = image.height();
    // Coordinates are clamped, so border pixels repeat outwards. The weights add up to 256, which
    // keeps white at 255.
    auto lum = [&](int x, int y) {
        uint32_t p = rowOf(src, std::clamp(y, 0, h - 1))[std::clamp(x, 0, w - 1)];
        return (channel(p, 16) * 54 + channel(p, 8) * 183 + channel(p, 0) * 19) / 256;
    };
    // The mix is in 256ths: at amount 0.5 k is 128, and a channel of 200 with relief 127 becomes
    // 164.
    int k = int(std::lround(amount * 256));
    for (int y = 0; y < h; ++y) {
        uint32_t* d = rowOf(image, y);
        for (int x = 0; x < w; ++x) {
            int a = channel(d[x], 24);
            if (a == 0) continue;
            // Flat areas give half of alpha. If the lower right neighbour is 20 brighter than the
            // upper left one, an opaque pixel gets 127 + 40 = 167.
            int relief = std::clamp(a / 2 + 2 * (lum(x + 1, y + 1) - lum(x - 1, y - 1)), 0, a);
            auto mixed = [&](int shift) {
                int v = channel(d[x], shift);
                return v + ((relief - v) * k) / 256;
            };
            d[x] = pack(a, mixed(16), mixed(8), mixed(0));
        }
    }
}

void median(QImage& image, int r) {
    QImage src = image.copy();
    if (src.isNull()) return;
    int w = image.width(), h = image.height();
    const int n = (2 * r + 1) * (2 * r + 1);
    // 49 samples hold the 7 by 7 window of radius 3; a larger radius would write past the arrays,
    // so raising the limit in applyFilter means enlarging them too.
    std::array<std::array<uint8_t, 49>, 4> win; // r is at most 3
    for (int y = 0; y < h; ++y) {
        uint32_t* d = rowOf(image, y);
        for (int x = 0; x < w; ++x) {
            int k = 0;
            for (int dy = -r; dy <= r; ++dy) {
                const uint32_t* s = rowOf(src, std::clamp(y + dy, 0, h - 1));
                for (int dx = -r; dx <= r; ++dx, ++k) {
                    uint32_t p = s[std::clamp(x + dx, 0, w - 1)];
                    for (int i = 0; i < 4; ++i)
                        win[size_t(i)][size_t(k)] = uint8_t(p >> (8 * i));
                }
            }
            uint32_t out = 0;
            for (int i = 0; i < 4; ++i) {
                // n is odd, so n / 2 is the true middle: index 4 of 9 for radius 1. Each channel
                // is ordered separately and the four medians may come from different pixels, so a
                // colour can exceed alpha until pack clamps it.
                auto begin = win[size_t(i)].begin(), mid = begin + n / 2;
                std::nth_element(begin, mid, begin + n);
                out |= uint32_t(*mid) << (8 * i);
            }
            d[x] = pack(channel(out, 24), channel(out, 16), channel(out, 8), channel(out, 0));
        }
    }
}

// Bright parts (luminance above 0.6) blurred and screened back over the image.
void bloom(QImage& image, double sigma, double strength) {
    QImage glow = image.copy();
    if (glow.isNull()) return;
    for (int y = 0; y < glow.height(); ++y) {
        uint32_t* g = rowOf(glow, y);
        for (int x = 0; x < glow.width(); ++x) {
            int a = channel(g[x], 24);
            int l =
                a ? (channel(g[x], 16) * 54 + channel(g[x], 8) * 183 + channel(g[x], 0) * 19) / a
                  : 0; // straight luminance, 0..255
            // A ramp rather than a hard cut: luminance 153 keeps nothing, 204 keeps 127 of 255 and
            // 255 keeps everything.
            uint32_t k = uint32_t(std::clamp((l - 153) * 255 / 102, 0, 255));
            g[x] = byteMul(g[x], k);
        }
    }
    // Blurring after the threshold lets bright parts spread over darker neighbours. Fully
    // transparent pixels are skipped below, so the glow does not spill outside the shape.
    gaussianBlur(glow, sigma);
    uint32_t s = uint32_t(std::lround(std::clamp(strength, 0.0, 1.0) * 255));
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* d = rowOf(image, y);
        const uint32_t* g = rowOf(glow, y);
        for (int x = 0; x < image.width(); ++x) {
            int a = channel(d[x], 24);
            if (a == 0) continue;
            uint32_t add = byteMul(g[x], s);
            auto screen = [&](int shift) {
                int dv = channel(d[x], shift), gv = channel(add, shift);
                // Screening brightens without passing 255: 100 with 100 gives 161. On translucent
                // pixels pack then stops the sum at alpha.
                return dv + gv - dv * gv / 255;
            };
            d[x] = pack(a, screen(16), screen(8), screen(0));
        }
    }
}

// Nearest-pixel taps along the angle, centred on each pixel; outside counts as transparent.
void motionBlur(QImage& image, double length, double angleDeg) {
    QImage src = image.copy();
    if (src.isNull()) return;
    // About one tap per pixel of length, capped at 256 to bound the cost; longer blurs space their
    // taps further apart. Length 0 leaves one tap at the pixel itself, so nothing changes.
    int taps = std::clamp(int(std::lround(length)), 1, 256);
    // Image rows grow downwards, so the sine is negated to make positive angles turn
    // anticlockwise.
    double rad = angleDeg * M_PI / 180, dx = std::cos(rad), dy = -std::sin(rad);
    std::vector<std::pair<int, int>> offsets;
    for (int i = 0; i < taps; ++i) {
        // Taps run from -length / 2 to length / 2: length 4 at angle 0 gives offsets -2, -1, 1, 2.
        // The single tap is handled apart because it would divide by zero.
        double t = taps == 1 ? 0 : (double(i) / (taps - 1) - 0.5) * length;
        offsets.emplace_back(int(std::lround(t * dx)), int(std::lround(t * dy)));
    }
    int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        uint32_t* d = rowOf(image, y);
        for (int x = 0; x < w; ++x) {
            std::array<uint32_t, 4> sum{};
            for (auto [ox, oy] : offsets) {
                int sx = x + ox, sy = y + oy;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                uint32_t p = rowOf(src, sy)[sx];
                for (int i = 0; i < 4; ++i)
                    sum[size_t(i)] += (p >> (8 * i)) & 255;
            }
            // The divisor counts taps outside the image too, which fades the edges. Alpha is
            // averaged with the colours, so the smear can extend into transparent areas.
            uint32_t n = uint32_t(offsets.size()), out = 0;
            for (int i = 0; i < 4; ++i)
                out |= ((sum[size_t(i)] + n / 2) / n) << (8 * i);
            d[x] = out;
        }
    }
}

// Darkens towards the corners: colour x (1 - s smoothstep(0.35, 1, d)), d the distance to
// the centre over the half diagonal.
void vignette(QImage& image, double strength) {
    double cx = image.width() / 2.0, cy = image.height() / 2.0, r = std::hypot(cx, cy);
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* d = rowOf(image, y);
        for (int x = 0; x < image.width(); ++x) {
            double t =
                std::clamp((std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r - 0.35) / 0.65, 0.0, 1.0);
            // Halfway along the ramp, t = 0.5, the smoothstep is 0.5, so full strength halves the
            // colour there. Strength within 0..1 keeps k in that range.
            double k = 1 - strength * t * t * (3 - 2 * t);
            uint32_t a = d[x] & 0xff000000u;
            // byteMul scales alpha as well, so its result is masked and the original alpha put
            // back.
            d[x] = a | (byteMul(d[x], uint32_t(std::lround(k * 255))) & 0x00ffffffu);
        }
    }
}

} // namespace

bool applyFilter(QImage& image, std::string_view kind, const doc::Json& params, double strength,
                 const FilterContext& context) {
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) return false;
    // Clamping does not remove NaN, so non-finite strengths become 0 first.
    double s = std::isfinite(strength) ? std::clamp(strength, -100.0, 100.0) : 0;
    double scale = std::isfinite(context.scale) ? std::clamp(context.scale, 1e-3, 64.0) : 1;
    // Only clarity and twirl read a signed strength; the other filters take 0..100.
    if (kind != "clarity" && kind != "twirl") s = std::max(0.0, s);
    double t = s / 100;
    if (kind == "blur") {
        gaussianBlur(image, t * 20 * scale);
    } else if (kind == "sharpen") {
        // The sharpening kinds keep a fixed radius per scale and let strength set the amount,
        // whereas blur above turns strength into the radius: 50 at scale 2 gives sigma 20.
        unsharp(image, 1 * scale, t * 2);
    } else if (kind == "unsharpMask") {
        unsharp(image, 2 * scale, t * 1.5);
    } else if (kind == "clarity") {
        unsharp(image, 10 * scale, t);
    } else if (kind == "highPass") {
        // The lower bound keeps some blur at strength 0; with none, the copy would equal the image
        // and leave flat grey.
        highPass(image, std::max(0.5, t * 10 * scale));
    } else if (kind == "noise") {
        noise(image, s, context.seed);
    } else if (kind == "pixelate") {
        pixelate(image, std::clamp(int(std::lround(t * 24 * scale)), 2, 4096));
    } else if (kind == "emboss") {
        emboss(image, t);
    } else if (kind == "median") {
        // Strength 10 at scale 1 rounds to 0 and is raised to 1; the upper bound of 3 is what
        // median's window arrays can hold.
        median(image, std::clamp(int(std::lround(t * 3 * scale)), 1, 3));
    } else if (kind == "bloom") {
        bloom(image, 8 * scale, t);
    } else if (kind == "motionBlur") {
        double angle = doc::finiteNumber(params, "angle").value_or(0);
        motionBlur(image, t * 40 * scale, angle);
    } else if (kind == "vignette") {
        vignette(image, t);
    } else if (kind == "twirl") {
        twirl(image, t);
    } else if (kind == "zoomBlur") {
        zoomBlur(image, t);
    } else if (kind == "clouds") {
        clouds(image, t, scale, context.seed);
    } else if (kind == "halftone") {
        halftone(image, t, scale);
    } else if (kind == "diffuseGlow") {
        diffuseGlow(image, t, scale);
    } else if (kind == "denoise") {
        denoise(image, t);
    } else if (kind == "defringe") {
        defringe(image, t);
    } else if (kind == "hazeRemoval") {
        removeHaze(image, t);
    } else {
        return false;
    }
    return true;
}

} // namespace zuv::canvas
