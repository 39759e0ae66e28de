#pragma once
// Filling paths with one colour: the rasterizer's runs and spans composited straight into
// the surface (source-over vectorised, other modes through the blend kernels).

#include "blend_modes.h"
#include "path.h"
#include "pixel.h"
#include "rasterizer.h"
#include "surface.h"

namespace zuv::canvas {

// Source-over of one colour, the common case, inlined: edge pixels come one or two at a
// time, so call overhead matters more than vector width there.
struct SolidOverSink {
    Surface surface;
    uint32_t colour; // premultiplied
    void prefetch(int y, int x0, int x1) { surface.prefetch(y, x0, x1); }
    void run(int y, int x, int n, uint8_t c) {
        blendSolidRun(BlendMode::SourceOver, surface.row(y) + x, colour, c, n, x, y);
    }
    void span(int y, int x, int n, const uint8_t* c) {
        uint32_t* d = surface.row(y) + x;
        if (n >= 4) {
            blendSolidSpan(BlendMode::SourceOver, d, colour, c, n, x, y);
            return;
        }
        for (int i = 0; i < n; ++i) {
            if (!c[i]) continue;
            uint32_t s = byteMul(colour, c[i]);
            d[i] = s + byteMul(d[i], 255 - (s >> 24));
        }
    }
    // `count` rows alike from row y: see solidOverRectRows.
    void rectRows(int y, int count, int ahead, int x, uint8_t left, int inner, uint8_t mid,
                  bool hasRight, uint8_t right) {
        solidOverRectRows(surface.row(y) + x, surface.stride, count, ahead, colour, left, inner,
                          mid, hasRight, right);
    }
    // A round shape's row: see solidOverShapeRow; `c` is indexed by column and holds the
    // run's coverage too.
    void shapeRow(int y, int x0, int run0, int run1, int x1, const uint8_t* c, uint8_t runCov) {
        solidOverShapeRow(surface.row(y), colour, c, x0, run0, run1, x1, runCov);
    }
};

struct SolidSink {
    Surface surface;
    uint32_t colour; // premultiplied
    BlendMode mode;
    void prefetch(int y, int x0, int x1) { surface.prefetch(y, x0, x1); }
    void run(int y, int x, int n, uint8_t c) {
        blendSolidRun(mode, surface.row(y) + x, colour, c, n, x + surface.originX,
                      y + surface.originY);
    }
    void span(int y, int x, int n, const uint8_t* c) {
        blendSolidSpan(mode, surface.row(y) + x, colour, c, n, x + surface.originX,
                       y + surface.originY);
    }
};

// Fills `path` (mapped by `toDevice`) with `colour` (premultiplied) on `surface`, within
// `clip` when given. `rasterizer` is scratch state, reused between calls to avoid
// allocation.
void fillPath(Rasterizer& rasterizer, const Surface& surface, const Path& path,
              const Affine& toDevice, FillRule rule, uint32_t colour,
              BlendMode mode = BlendMode::SourceOver, const IntRect* clip = nullptr);

// An axis-aligned rectangle in device pixels, filled by exact coverage without the
// rasterizer (fractional edges give partial rows and columns).
void fillDeviceRect(const Surface& surface, double x0, double y0, double x1, double y1,
                    uint32_t colour, BlendMode mode, const IntRect& clip);

} // namespace zuv::canvas
