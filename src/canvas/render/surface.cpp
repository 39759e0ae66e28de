/*
 * Wraps an image's pixels as a writable view that borrows them, so the image must outlive it, and
 * packs straight colours into premultiplied pixels.
 */
#include "surface.h"

#include "pixel.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

Surface Surface::of(QImage& image) {
    Surface s;
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) return s;
    s.bits = reinterpret_cast<uint32_t*>(image.bits());
    s.width = image.width();
    s.height = image.height();
    s.stride = int(image.bytesPerLine() / 4);
    return s;
}

uint32_t premultipliedColour(int r, int g, int b, double alpha) {
    // Written as a negation so that a NaN alpha also ends as transparent.
    if (!(alpha > 0)) return 0;
    uint32_t a = uint32_t(std::lround(std::min(alpha, 1.0) * 255));
    auto ch = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return premultiply(ch(r), ch(g), ch(b), a);
}

} // namespace zuv::canvas
