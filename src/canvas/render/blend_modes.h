#pragma once
// The 25 node blend modes and their per-pixel kernels over ARGB32 premultiplied pixels.
//
// Sixteen modes are the separable and non-separable modes of the W3C compositing model:
// result = cs (1 - ab) + cb (1 - as) + as ab B(Cb, Cs) on premultiplied channels. The nine
// custom modes ("dissolve", "linear-burn", ... "divide") composite as
// result = as B(Cb, Cs) + cb (1 - as) with alpha as + ab (1 - as), so a transparent
// backdrop takes B(0, Cs), not the source colour. Channels are clamped to 0..1.

#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zuv::canvas {

enum class BlendMode : uint8_t {
    SourceOver,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity,
    Dissolve,
    LinearBurn,
    LinearDodge,
    VividLight,
    LinearLight,
    PinLight,
    HardMix,
    Subtract,
    Divide,
};
inline constexpr int kBlendModeCount = 25;

// Stored names; "normal" and "pass-through" read as source-over, as does anything unknown.
BlendMode blendModeFromName(std::string_view name);
std::string_view blendModeName(BlendMode mode);

// The nine modes composited with the custom formula above.
bool isCustomBlend(BlendMode mode);
bool isSeparable(BlendMode mode);

// B(Cb, Cs) of a separable mode on unpremultiplied channels in 0..1, clamped to 0..1.
// Dissolve has no formula and returns Cs.
float blendChannel(BlendMode mode, float cb, float cs);

// The non-separable modes (hue, saturation, color, luminosity) on unpremultiplied RGB.
struct Rgbf {
    float r = 0, g = 0, b = 0;
};
Rgbf blendNonSeparable(BlendMode mode, Rgbf cb, Rgbf cs);

// The dissolve threshold at device pixel (x, y): fract(sin(x 127.1 + y 311.7) 43758.5453).
// A source pixel whose alpha exceeds it is taken whole.
float dissolveNoise(int x, int y);

// Composites `count` premultiplied source pixels onto `dst`, each source pixel first scaled
// by coverage[i] / 255 (null coverage: 255). `x`, `y` are the device position of dst[0]
// (dissolve only). Source-over takes a vectorised path.
void blendSpan(BlendMode mode, uint32_t* dst, const uint32_t* src, const uint8_t* coverage,
               int count, int x, int y);

// Same for one premultiplied colour under per-pixel coverage (null coverage: 255).
void blendSolidSpan(BlendMode mode, uint32_t* dst, uint32_t colour, const uint8_t* coverage,
                    int count, int x, int y);

// Same for one premultiplied colour under one coverage value over `count` pixels.
void blendSolidRun(BlendMode mode, uint32_t* dst, uint32_t colour, uint32_t coverage, int count,
                   int x, int y);

// Source-over of one colour (premultiplied) over `rows` rows of a rectangle, `stride` pixels
// apart: per row, one pixel at coverage `left`, `inner` pixels at `mid`, then one more at
// `right` when `hasRight`. The rows `rows` .. `rows + ahead` - 1 after the first are the
// rectangle's too and may be prefetched. Rows of a rectangle are alike, so the sources are
// worked out once rather than per row and per pixel.
void solidOverRectRows(uint32_t* row, ptrdiff_t stride, int rows, int ahead, uint32_t colour,
                       uint8_t left, int inner, uint8_t mid, bool hasRight, uint8_t right);

// Source-over of one colour (premultiplied) over one row of a shape, `dst` and `cov` both
// indexed by column: coverage cov[x] over [x0, x1), where the inner run [run0, run1) holds
// `runCov` throughout (a long run is blended without reading it).
void solidOverShapeRow(uint32_t* dst, uint32_t colour, const uint8_t* cov, int x0, int run0,
                       int run1, int x1, uint8_t runCov);

// Whether the source-over kernels may use 256-bit vectors where the processor has them (on
// by default); off, they keep to 128 bits. The bytes are the same either way: tests and
// benchmarks switch to compare. Returns whether the wide forms are now in use. Not for use
// while another thread paints.
bool setWideKernels(bool on);

// The QPainter composition mode that matches our formula for `mode` within one or two
// levels, if there is one. Modes QPainter lacks, or computes differently, return nothing and
// must go through blendSpan.
std::optional<QPainter::CompositionMode> nativeCompositionMode(BlendMode mode);

} // namespace zuv::canvas
