#pragma once
// A view of ARGB32 premultiplied pixels: a QImage, a scratch layer or a bench target.

#include "pixel.h"
#include "rasterizer.h"

#include <QImage>

#include <cstdint>

namespace zuv::canvas {

struct Surface {
    uint32_t* bits = nullptr;
    int width = 0, height = 0;
    int stride = 0; // pixels per row
    // The device position of pixel (0, 0) on the stage: dissolve picks its pixels by stage
    // position, so that a repainted part shows the same ones as the whole.
    int originX = 0, originY = 0;

    // `image` must be Format_ARGB32_Premultiplied; it is detached (written to) here.
    static Surface of(QImage& image);
    uint32_t* row(int y) const { return bits + size_t(y) * size_t(stride); }
    // This surface placed with its pixel (0, 0) at (x, y) on the stage.
    Surface at(int x, int y) const {
        Surface s = *this;
        s.originX = x, s.originY = y;
        return s;
    }
    IntRect rect() const { return {0, 0, width, height}; }
    // Hints the cache about pixels [x0, x1] of row y, which are about to be blended.
    void prefetch(int y, int x0, int x1) const { prefetchPixels(row(y) + x0, x1 - x0 + 1); }
};

// Premultiplied pixel of a straight colour with channels 0..255 and alpha 0..1 (clamped).
uint32_t premultipliedColour(int r, int g, int b, double alpha);

} // namespace zuv::canvas
