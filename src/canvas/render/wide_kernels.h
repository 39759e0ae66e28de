#pragma once
// Source-over kernels on 256-bit vectors (AVX2), for processors that have them; the callers
// in blend_modes.cpp choose between these and their 128-bit forms at run time, so that the
// program itself still runs on any x86-64. The arithmetic is the 128-bit kernels' own, so
// both give the same bytes.

#include <cstddef>
#include <cstdint>

namespace zuv::canvas {
struct ArcJob;
}

namespace zuv::canvas::wide {

// Whether this processor (and its operating system) runs the kernels below, and they are
// worth it on it.
bool available();

// Whether the callers take them: available() unless switched off (setWideKernels in
// blend_modes.h).
extern bool gOn;
inline bool on() {
    return gOn;
}

// dst = s + dst x ia / 255 over the first multiple of eight pixels of `count`; returns how
// many pixels it did (the caller does the rest).
int overSource(uint32_t* dst, uint32_t s, uint32_t ia, int count);

// dst[x] = colour x cov[x] + dst[x] x (1 - alpha), per pixel, over [x0, x1), which must
// hold at least eight pixels. `dst` and `cov` are indexed by column.
void coverageRow(uint32_t* dst, uint32_t colour, const uint8_t* cov, int x0, int x1);

// Source-over of per-column sources over `rows` rows, `stride` pixels apart, of `n` pixels
// each: dst[x] = src[x] + dst[x] x ia[x] / 255, with ia[x] = 255 - alpha of src[x]. For
// rectangles, whose rows are alike: the sources are laid out once and each row is then
// whole groups of eight. Takes 8 <= n <= kRectRowMax. The `ahead` rows after the last are
// the caller's too and may be prefetched.
inline constexpr int kRectRowMax = 64;
void sourceRows(uint32_t* row, std::ptrdiff_t stride, int rows, int ahead, const uint32_t* src,
                int n);

// Coverage of the four-pixel arc jobs of round shapes (round_shape_coverage.h), two jobs
// at a time; returns how many it did (an even number; the caller does the last one).
int arcJobs(const ArcJob* jobs, std::size_t n, uint8_t* out);

} // namespace zuv::canvas::wide
