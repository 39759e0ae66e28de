#pragma once
// Coverage masks: 8-bit coverage over a device rectangle. The scene painter rasterizes
// shapes, clips and stroke alignments into masks, combines them, and composites paints
// through them.

#include "blend_modes.h"
#include "path.h"
#include "rasterizer.h"
#include "surface.h"

#include <cstdint>
#include <vector>

namespace zuv::canvas {

struct Mask {
    IntRect rect; // device pixels covered; empty means "covers nothing"
    std::vector<uint8_t> data;

    bool empty() const { return rect.empty(); }
    const uint8_t* row(int y) const {
        return data.data() + size_t(y - rect.y) * size_t(rect.width);
    }
    uint8_t* row(int y) { return data.data() + size_t(y - rect.y) * size_t(rect.width); }
    uint8_t at(int x, int y) const;
};

// The coverage of `path` mapped by `toDevice`, limited to `limit`.
Mask rasterizeMask(Rasterizer& rasterizer, const Path& path, const Affine& toDevice, FillRule rule,
                   const IntRect& limit);

// a x b per pixel; the result covers the intersection of their rectangles.
Mask intersectMasks(const Mask& a, const Mask& b);
// a x (1 - b) per pixel (stroke outside a shape).
Mask subtractMask(const Mask& a, const Mask& b);

// A premultiplied source for a device row segment.
class Shader {
  public:
    virtual ~Shader() = default;
    virtual void shade(int y, int x, int n, uint32_t* out) const = 0;
};

// Composites `colour` (premultiplied) or `shader` through `mask`, scaled by `opacity`
// (0..1), with `mode`, into `surface`; `clip` (optional) multiplies the coverage.
void compositeMask(const Surface& surface, const Mask& mask, uint32_t colour, BlendMode mode,
                   double opacity, const Mask* clip = nullptr);
void compositeMask(const Surface& surface, const Mask& mask, const Shader& shader, BlendMode mode,
                   double opacity, const Mask* clip = nullptr);

// Composites the pixels of `layer` (same device space as `surface`; `layerRect` is where
// it lies) with `mode` and `opacity`, optionally through `clip`.
void compositeLayer(const Surface& surface, const Surface& layer, const IntRect& layerRect,
                    BlendMode mode, double opacity, const Mask* clip = nullptr);

// Source-atop of `colour` (premultiplied; when `shader` is null) or `shader` over every
// pixel of `layer`: the paint lands only where the layer has alpha, scaled by it.
void overlayAtop(const Surface& layer, const Shader* shader, uint32_t colour);

// Replaces the pixels of `surface` under `mask` (times `clip`) by those of `src`, which lies
// at `srcRect`: d = s c + d (1 - c) for coverage c.
void copyThroughMask(const Surface& surface, const Surface& src, const IntRect& srcRect,
                     const Mask& mask, const Mask* clip = nullptr);

} // namespace zuv::canvas
