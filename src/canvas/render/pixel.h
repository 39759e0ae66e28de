#pragma once
// Packed ARGB32 premultiplied pixel helpers shared by the kernels.

#include <cstdint>

namespace zuv::canvas {

inline uint32_t alphaOf(uint32_t p) {
    return p >> 24;
}

// x * a / 255 on all four channels at once, rounded exactly like mul255 and the vector
// kernels (two channels per 32-bit lane; no lane overflows).
inline uint32_t byteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ffu) * a + 0x800080u;
    t = ((t + ((t >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
    uint32_t u = ((x >> 8) & 0xff00ffu) * a + 0x800080u;
    u = (u + ((u >> 8) & 0xff00ffu)) & 0xff00ff00u;
    return u | t;
}

// Hints the cache that pixels [p, p + n) (n >= 1) are about to be blended: one hint per
// 64-byte line, and one for the last pixel, which the step may pass over.
inline void prefetchPixels(const uint32_t* p, int n) {
    for (int x = 0; x < n; x += 16)
        __builtin_prefetch(p + x, 1);
    __builtin_prefetch(p + n - 1, 1);
}

// Porter-Duff source-over of premultiplied pixels.
inline uint32_t sourceOver(uint32_t dst, uint32_t src) {
    return src + byteMul(dst, 255 - alphaOf(src));
}

// Rounded 8-bit product a * b / 255.
inline uint32_t mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Premultiplied pixel of straight channels 0..255 and alpha 0..255.
inline uint32_t premultiply(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return (a << 24) | (mul255(r, a) << 16) | (mul255(g, a) << 8) | mul255(b, a);
}

} // namespace zuv::canvas
