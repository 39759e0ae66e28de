#pragma once
// Drop and inner shadows from a layer's painted silhouette (its alpha), on the blur kernels.
//
// Offsets, spread and sigma are device pixels of the layer image; the caller scales the
// document values and pads the layer by |offset| + spread + 3 sigma so nothing is cut.

#include "mask.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace zuv::canvas {

struct ShadowParams {
    double offsetX = 0, offsetY = 0;
    double sigma = 0;
    double spread = 0;   // grows (drop) or chokes into (inner) the silhouette
    uint32_t colour = 0; // premultiplied, opacity included
};

// An 8-bit plane the size of an image.
struct Plane {
    int width = 0, height = 0;
    std::vector<uint8_t> data;
    uint8_t at(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
};

Plane alphaPlane(const QImage& image);
// Square max filter of radius r (Gil-Werman, linear in the pixel count); `outside` is the
// value beyond the borders.
void dilatePlane(Plane& plane, int radius, uint8_t outside);
// Moves the plane by whole pixels; uncovered pixels take `fill`.
void shiftPlane(Plane& plane, int dx, int dy, uint8_t fill);

// The drop shadow of `source`: its alpha grown by `spread`, moved, blurred and tinted.
// Same size and origin as `source`; Format_ARGB32_Premultiplied.
QImage dropShadow(const QImage& source, const ShadowParams& params);

// The inner shadow of `source`: the inverse of its alpha, moved, grown by `spread`, blurred,
// tinted and kept inside the silhouette (multiplied by the alpha). Drawn over the layer.
QImage innerShadow(const QImage& source, const ShadowParams& params);

// Device pixels a drop shadow reaches beyond its silhouette: the larger offset, the spread
// and three sigma (capped at the effect reach limit).
int shadowReach(const ShadowParams& params);

// Composites, source-over at `opacity` (0..1) and through `clip` when given, the drop shadow
// of a silhouette given as coverage masks (per pixel the largest of their coverages) into
// `surface` within `limit`. Masks that stop at `limit` lose the shadows cast into it from
// outside: rasterize them shadowReach() beyond it.
void compositeMaskShadow(const Surface& surface, const std::vector<const Mask*>& silhouette,
                         const ShadowParams& params, double opacity, const IntRect& limit,
                         const Mask* clip = nullptr);

} // namespace zuv::canvas
