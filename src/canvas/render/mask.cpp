/*
 * Turns paths into 8-bit coverage masks, combines masks, and composites colours, shaders and
 * layers through them. A mask stores bytes for its rect alone and counts as zero elsewhere. The
 * compositing functions first intersect the rectangles of what they read and write, which keeps
 * the row pointers in bounds. They then fold mask, clip and opacity into one coverage byte per
 * pixel and blend row by row.
 */
#include "mask.h"

#include "pixel.h"
#include "round_shape_coverage.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

uint32_t opacityByte(double opacity) {
    // Written as a negated test so that NaN gives 0 as well. Opacity 0.5 rounds to 128.
    if (!(opacity > 0)) return 0;
    return uint32_t(std::lround(std::min(opacity, 1.0) * 255));
}

// Coverage of one row segment [x, x + n) of `mask`, times `clip` and `alpha`, into `out`.
// Returns false when it is all zero.
bool rowCoverage(const Mask& mask, const Mask* clip, uint32_t alpha, int y, int x, int n,
                 uint8_t* out) {
    // The segment must lie inside mask.rect, as nothing here checks it; callers pass the
    // intersected rectangle. The clip is tested per pixel instead, and counts as zero outside its
    // rect.
    const uint8_t* m = mask.row(y) + (x - mask.rect.x);
    bool any = false;
    if (clip) {
        if (y < clip->rect.y || y >= clip->rect.bottom()) return false;
        for (int i = 0; i < n; ++i) {
            int cx = x + i;
            uint32_t c =
                cx >= clip->rect.x && cx < clip->rect.right() ? clip->row(y)[cx - clip->rect.x] : 0;
            // The factors multiply: coverage 128 under clip 128 gives 64, and an alpha of 128
            // brings it to 32.
            out[i] = uint8_t(mul255(mul255(m[i], c), alpha));
            any |= out[i] != 0;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            out[i] = uint8_t(mul255(m[i], alpha));
            any |= out[i] != 0;
        }
    }
    // The result lets callers skip an empty row before they shade or blend it.
    return any;
}

} // namespace

uint8_t Mask::at(int x, int y) const {
    if (x < rect.x || y < rect.y || x >= rect.right() || y >= rect.bottom()) return 0;
    return row(y)[x - rect.x];
}

Mask rasterizeMask(Rasterizer& rasterizer, const Path& path, const Affine& toDevice, FillRule rule,
                   const IntRect& limit) {
    Mask out;
    if (limit.empty()) return out;
    if (DeviceRoundShape round; deviceRoundShapeOf(path, toDevice, round)) {
        IntRect r = roundShapeBounds(round, limit);
        if (r.empty()) return out;
        out.rect = r;
        // The buffer starts at zero because pixels the shape does not cover may receive no write.
        out.data.assign(size_t(r.width) * size_t(r.height), 0);
        MaskSink sink{out.data.data(), r.width, r.x, r.y};
        roundShapeCoverage(round, r, sink, rasterizer.rowScratch());
        return out;
    }
    rasterizer.reset(limit);
    rasterizer.addPath(path, toDevice);
    // The bounds are read after addPath, since they depend on the path, and cut to the limit so
    // the mask is no larger than needed.
    IntRect r = rasterizer.bounds().intersected(limit);
    if (r.empty()) return out;
    out.rect = r;
    out.data.assign(size_t(r.width) * size_t(r.height), 0);
    MaskSink sink{out.data.data(), r.width, r.x, r.y};
    // The sweep was set up for `limit`, but the buffer covers just `r`, so this adapter trims
    // columns before they reach the sink. Rows are passed on unchanged, which relies on the sweep
    // staying within the rows of r.
    struct Clipped {
        MaskSink& s;
        IntRect r;
        void prefetch(int, int, int) {}
        void run(int y, int x, int n, uint8_t c) {
            int x0 = std::max(x, r.x), x1 = std::min(x + n, r.right());
            if (x1 > x0) s.run(y, x0, x1 - x0, c);
        }
        void span(int y, int x, int n, const uint8_t* c) {
            // The coverage pointer moves with the trimmed start: a span at x 3 of 5 pixels with
            // r.x at 5 becomes 3 pixels read from c + 2.
            int x0 = std::max(x, r.x), x1 = std::min(x + n, r.right());
            if (x1 > x0) s.span(y, x0, x1 - x0, c + (x0 - x));
        }
    } clipped{sink, r};
    rasterizer.sweep(rule, clipped);
    return out;
}

Mask intersectMasks(const Mask& a, const Mask& b) {
    Mask out;
    IntRect r = a.rect.intersected(b.rect);
    if (r.empty() || a.empty() || b.empty()) return out;
    out.rect = r;
    // No zero fill is needed for its own sake, as the loop writes each byte of the overlap.
    out.data.resize(size_t(r.width) * size_t(r.height));
    for (int y = r.y; y < r.bottom(); ++y) {
        const uint8_t* pa = a.row(y) + (r.x - a.rect.x);
        const uint8_t* pb = b.row(y) + (r.x - b.rect.x);
        uint8_t* o = out.row(y);
        for (int i = 0; i < r.width; ++i)
            o[i] = uint8_t(mul255(pa[i], pb[i]));
    }
    return out;
}

Mask subtractMask(const Mask& a, const Mask& b) {
    // Starting from a copy keeps a's rect and leaves its coverage unchanged where b does not
    // reach.
    Mask out = a;
    if (a.empty()) return out;
    IntRect r = a.rect.intersected(b.rect);
    if (r.empty() || b.empty()) return out;
    for (int y = r.y; y < r.bottom(); ++y) {
        const uint8_t* pb = b.row(y) + (r.x - b.rect.x);
        uint8_t* o = out.row(y) + (r.x - a.rect.x);
        // Coverage 200 less 51 leaves 200 * 204 / 255 = 160, and b at 255 clears the pixel.
        for (int i = 0; i < r.width; ++i)
            o[i] = uint8_t(mul255(o[i], 255 - pb[i]));
    }
    return out;
}

void compositeMask(const Surface& surface, const Mask& mask, uint32_t colour, BlendMode mode,
                   double opacity, const Mask* clip) {
    uint32_t alpha = opacityByte(opacity);
    IntRect r = mask.rect.intersected(surface.rect());
    if (clip) r = r.intersected(clip->rect);
    if (r.empty() || alpha == 0 || (colour >> 24) == 0) return;
    std::vector<uint8_t> cov(size_t(r.width));
    for (int y = r.y; y < r.bottom(); ++y) {
        if (!rowCoverage(mask, clip, alpha, y, r.x, r.width, cov.data())) continue;
        // Memory is addressed by the surface's own x and y, while the blend is told the position
        // with the surface origin added.
        blendSolidSpan(mode, surface.row(y) + r.x, colour, cov.data(), r.width,
                       r.x + surface.originX, y + surface.originY);
    }
}

void compositeMask(const Surface& surface, const Mask& mask, const Shader& shader, BlendMode mode,
                   double opacity, const Mask* clip) {
    uint32_t alpha = opacityByte(opacity);
    IntRect r = mask.rect.intersected(surface.rect());
    if (clip) r = r.intersected(clip->rect);
    if (r.empty() || alpha == 0) return;
    std::vector<uint8_t> cov(size_t(r.width));
    std::vector<uint32_t> src(size_t(r.width));
    for (int y = r.y; y < r.bottom(); ++y) {
        if (!rowCoverage(mask, clip, alpha, y, r.x, r.width, cov.data())) continue;
        // Shading comes after the coverage test, so rows that are fully masked out cost no shader
        // work.
        shader.shade(y, r.x, r.width, src.data());
        blendSpan(mode, surface.row(y) + r.x, src.data(), cov.data(), r.width,
                  r.x + surface.originX, y + surface.originY);
    }
}

void compositeLayer(const Surface& surface, const Surface& layer, const IntRect& layerRect,
                    BlendMode mode, double opacity, const Mask* clip) {
    uint32_t alpha = opacityByte(opacity);
    IntRect r = layerRect.intersected(surface.rect());
    if (clip) r = r.intersected(clip->rect);
    if (r.empty() || alpha == 0) return;
    std::vector<uint8_t> cov(size_t(r.width));
    for (int y = r.y; y < r.bottom(); ++y) {
        // The layer's first pixel sits at the corner of layerRect: with layerRect.x at 10 and r.x
        // at 12, reading starts at layer column 2.
        const uint32_t* src = layer.row(y - layerRect.y) + (r.x - layerRect.x);
        // A null pointer stands for full coverage, so an unclipped layer at full opacity needs no
        // coverage row.
        const uint8_t* coverage = nullptr;
        if (clip) {
            if (y < clip->rect.y || y >= clip->rect.bottom()) continue;
            const uint8_t* c = clip->row(y) + (r.x - clip->rect.x);
            for (int i = 0; i < r.width; ++i)
                cov[size_t(i)] = uint8_t(mul255(c[i], alpha));
            coverage = cov.data();
        } else if (alpha < 255) {
            std::fill(cov.begin(), cov.end(), uint8_t(alpha));
            coverage = cov.data();
        }
        blendSpan(mode, surface.row(y) + r.x, src, coverage, r.width, r.x + surface.originX,
                  y + surface.originY);
    }
}

void overlayAtop(const Surface& layer, const Shader* shader, uint32_t colour) {
    // Without a shader this fill is the source for each row; with one, shade overwrites it row by
    // row.
    std::vector<uint32_t> src(size_t(std::max(0, layer.width)), colour);
    for (int y = 0; y < layer.height; ++y) {
        if (shader) shader->shade(y, 0, layer.width, src.data());
        uint32_t* d = layer.row(y);
        for (int x = 0; x < layer.width; ++x) {
            uint32_t a = alphaOf(d[x]);
            if (a == 0) continue;
            uint32_t s = src[size_t(x)];
            // Source-atop: the source is cut to the layer's alpha and the layer fades by the
            // source's alpha, so the layer's alpha is kept apart from rounding. An opaque source
            // over alpha 128 still gives alpha 128.
            d[x] = byteMul(s, a) + byteMul(d[x], 255 - alphaOf(s));
        }
    }
}

void copyThroughMask(const Surface& surface, const Surface& src, const IntRect& srcRect,
                     const Mask& mask, const Mask* clip) {
    IntRect r = mask.rect.intersected(srcRect).intersected(surface.rect());
    if (clip) r = r.intersected(clip->rect);
    if (r.empty()) return;
    std::vector<uint8_t> cov(size_t(r.width));
    for (int y = r.y; y < r.bottom(); ++y) {
        if (!rowCoverage(mask, clip, 255, y, r.x, r.width, cov.data())) continue;
        const uint32_t* s = src.row(y - srcRect.y) + (r.x - srcRect.x);
        uint32_t* d = surface.row(y) + r.x;
        for (int i = 0; i < r.width; ++i) {
            uint32_t c = cov[size_t(i)];
            // This mixes instead of painting over: coverage 255 replaces the pixel outright, so a
            // transparent source erases what was there. At zero coverage the destination is left
            // untouched.
            if (c) d[i] = byteMul(s[i], c) + byteMul(d[i], 255 - c);
        }
    }
}

} // namespace zuv::canvas
