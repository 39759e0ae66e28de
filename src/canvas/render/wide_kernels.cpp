#include "wide_kernels.h"

#include "pixel.h"
#include "rasterizer.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZUV_WIDE_KERNELS 1
#include <immintrin.h>

#include <cstddef>
#endif

namespace zuv::canvas::wide {

bool gOn = available();

#ifdef ZUV_WIDE_KERNELS

// Only these functions carry the instruction set: the rest of the program, inline library
// code included, stays on the baseline.
#define ZUV_AVX2 __attribute__((target("avx2")))

namespace {

// (a b + 128) x 257 >> 16 on 16-bit lanes: the exact rounded a b / 255 of two bytes.
ZUV_AVX2 inline __m256i mul255(__m256i a, __m256i b) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// One premultiplied pixel as four 16-bit lanes, in every 64-bit quarter.
ZUV_AVX2 inline __m256i widePixel(uint32_t p) {
    const uint64_t q = uint64_t(p & 0xff) | uint64_t((p >> 8) & 0xff) << 16 |
                       uint64_t((p >> 16) & 0xff) << 32 | uint64_t(p >> 24) << 48;
    return _mm256_set1_epi64x(int64_t(q));
}

ZUV_AVX2 inline __m256i alphas(__m256i px16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, 0xff), 0xff);
}

// Source-over of eight pixels d given as two halves of 16-bit lanes, as unpacking gives
// them: each half is s + d x ia / 255.
ZUV_AVX2 inline __m256i overEight(__m256i d, __m256i sLo, __m256i sHi, __m256i iaLo,
                                  __m256i iaHi) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_add_epi16(sLo, mul255(_mm256_unpacklo_epi8(d, zero), iaLo));
    const __m256i hi = _mm256_add_epi16(sHi, mul255(_mm256_unpackhi_epi8(d, zero), iaHi));
    return _mm256_packus_epi16(lo, hi);
}

// Eight pixels (two 128-bit lanes of four) under coverage bytes c8: unpacking a lane gives
// its pixels 0-1 (low) and 2-3 (high), so each half takes its coverage bytes by a shuffle.
ZUV_AVX2 inline __m256i coverEight(__m256i d, uint64_t c8, __m256i col16) {
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i cb = _mm256_set1_epi64x(int64_t(c8));
    const char z = char(0x80);
    const __m256i pickLo = _mm256_setr_epi8(0, z, 0, z, 0, z, 0, z, 1, z, 1, z, 1, z, 1, z, //
                                            4, z, 4, z, 4, z, 4, z, 5, z, 5, z, 5, z, 5, z);
    const __m256i pickHi = _mm256_setr_epi8(2, z, 2, z, 2, z, 2, z, 3, z, 3, z, 3, z, 3, z, //
                                            6, z, 6, z, 6, z, 6, z, 7, z, 7, z, 7, z, 7, z);
    const __m256i sLo = mul255(col16, _mm256_shuffle_epi8(cb, pickLo));
    const __m256i sHi = mul255(col16, _mm256_shuffle_epi8(cb, pickHi));
    return overEight(d, sLo, sHi, _mm256_sub_epi16(full, alphas(sLo)),
                     _mm256_sub_epi16(full, alphas(sHi)));
}

ZUV_AVX2 inline __m256i load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ZUV_AVX2 inline void store(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
inline uint64_t eightBytes(const uint8_t* p) {
    uint64_t v;
    __builtin_memcpy(&v, p, 8);
    return v;
}

} // namespace

bool available() {
    __builtin_cpu_init();
    // First-generation Zen splits each 256-bit operation in two: measured there, 256-bit
    // forms of these kernels gained nothing over the 128-bit ones.
    return __builtin_cpu_supports("avx2") && !__builtin_cpu_is("znver1");
}

ZUV_AVX2 int overSource(uint32_t* dst, uint32_t s, uint32_t ia, int count) {
    const __m256i s16 = widePixel(s), ia16 = _mm256_set1_epi16(short(ia));
    int i = 0;
    for (; i + 8 <= count; i += 8)
        store(dst + i, overEight(load(dst + i), s16, s16, ia16, ia16));
    return i;
}

ZUV_AVX2 void coverageRow(uint32_t* dst, uint32_t colour, const uint8_t* cov, int x0, int x1) {
    const __m256i col16 = widePixel(colour);
    // The last eight pixels are read before any store, so the groups before them may
    // overlap them: the overlapped pixels are stored last, from their original values.
    uint32_t* last = dst + x1 - 8;
    const uint64_t cLast = eightBytes(cov + x1 - 8);
    const __m256i dLast = load(last);
    for (int i = x0; i < x1 - 8; i += 8)
        store(dst + i, coverEight(load(dst + i), eightBytes(cov + i), col16));
    store(last, coverEight(dLast, cLast, col16));
}

ZUV_AVX2 void sourceRows(uint32_t* row, std::ptrdiff_t stride, int rows, int ahead,
                         const uint32_t* src, int n) {
    constexpr int kGroups = kRectRowMax / 8;
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    // Groups at 0, 8, 16, ... and the last at n - 8, which may overlap the one before it:
    // it is read before the row's stores and stored last.
    const int groups = (n + 7) / 8, lastAt = n - 8;
    __m256i sLo[kGroups], sHi[kGroups], iaLo[kGroups], iaHi[kGroups];
    for (int g = 0; g < groups; ++g) {
        const __m256i s = load(src + (g + 1 < groups ? 8 * g : lastAt));
        sLo[g] = _mm256_unpacklo_epi8(s, zero), sHi[g] = _mm256_unpackhi_epi8(s, zero);
        iaLo[g] = _mm256_sub_epi16(full, alphas(sLo[g]));
        iaHi[g] = _mm256_sub_epi16(full, alphas(sHi[g]));
    }
    constexpr int kAhead = 4;
    for (int r = 0; r < rows; ++r, row += stride) {
        if (r + kAhead < rows + ahead) prefetchPixels(row + kAhead * stride, n);
        const __m256i dLast = load(row + lastAt);
        for (int g = 0; g + 1 < groups; ++g)
            store(row + 8 * g, overEight(load(row + 8 * g), sLo[g], sHi[g], iaLo[g], iaHi[g]));
        const int g = groups - 1;
        store(row + lastAt, overEight(dLast, sLo[g], sHi[g], iaLo[g], iaHi[g]));
    }
}

ZUV_AVX2 int arcJobs(const ArcJob* jobs, std::size_t n, uint8_t* out) {
    // The 128-bit form's arithmetic on two jobs, one per lane; no fused multiply-adds, so
    // that both forms give the same bytes.
    const __m256 half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.f), tiny = _mm256_set1_ps(1e-30f);
    const __m256 scale = _mm256_set1_ps(255.f);
    const __m256 lanes = _mm256_setr_ps(0.f, 1.f, 2.f, 3.f, 0.f, 1.f, 2.f, 3.f);
    static_assert(offsetof(ArcJob, dx0) == 0 && offsetof(ArcJob, ia2) == 12);
    std::size_t j = 0;
    for (; j + 2 <= n; j += 2) {
        const ArcJob& a = jobs[j];
        const ArcJob& b = jobs[j + 1];
        // Lane k holds job k's dx0, yy, gy2, ia2; each is spread over its lane.
        const __m256 ab = _mm256_set_m128(_mm_loadu_ps(&b.dx0), _mm_loadu_ps(&a.dx0));
        const __m256 dx = _mm256_add_ps(_mm256_permute_ps(ab, 0x00), lanes);
        const __m256 yy = _mm256_permute_ps(ab, 0x55), gy2 = _mm256_permute_ps(ab, 0xaa);
        const __m256 gx = _mm256_mul_ps(dx, _mm256_permute_ps(ab, 0xff));
        const __m256 f = _mm256_add_ps(_mm256_mul_ps(gx, dx), yy);
        const __m256 g2 = _mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(gx, gx), gy2), tiny);
        const __m256 d = _mm256_mul_ps(_mm256_mul_ps(f, half), _mm256_rsqrt_ps(g2));
        const __m256 c = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(half, d), zero), one);
        __m256i q = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, scale), half));
        q = _mm256_packs_epi32(q, q);
        q = _mm256_packus_epi16(q, q);
        const int32_t fa = _mm256_cvtsi256_si32(q);
        const int32_t fb = _mm_cvtsi128_si32(_mm256_extracti128_si256(q, 1));
        __builtin_memcpy(out + a.dest, &fa, 4);
        __builtin_memcpy(out + b.dest, &fb, 4);
    }
    return int(j);
}

#else

bool available() {
    return false;
}
int overSource(uint32_t*, uint32_t, uint32_t, int) {
    return 0;
}
void coverageRow(uint32_t*, uint32_t, const uint8_t*, int, int) {}
void sourceRows(uint32_t*, std::ptrdiff_t, int, int, const uint32_t*, int) {}
int arcJobs(const ArcJob*, std::size_t, uint8_t*) {
    return 0;
}

#endif

} // namespace zuv::canvas::wide
