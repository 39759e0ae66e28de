/*
 * Blends premultiplied ARGB32 pixels over spans, constant-coverage runs, rectangle rows and shape
 * rows. Solid source-over takes integer kernels that work out s + dst * (255 - alpha of s) / 255
 * in wide vectors, SSE2 or scalar code; modes other than source-over go pixel by pixel through
 * blendPixel, which works on unpremultiplied floats and packs the result. Coverage is multiplied
 * into the source first, so the blend itself sees an ordinary premultiplied pixel. The kernels
 * rely on no colour channel exceeding its alpha. The mode tests and the name table depend on the
 * order of the BlendMode enumerators.
 */
#include "blend_modes.h"

#include "pixel.h"
#include "wide_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zuv::canvas {

namespace {

// Indexed by the enumerator's value, so the order must be that of BlendMode. Too few names would
// still compile and leave empty entries at the end.
constexpr std::array<std::string_view, kBlendModeCount> kNames = {
    "source-over",  "multiply",    "screen",      "overlay",      "darken",
    "lighten",      "color-dodge", "color-burn",  "hard-light",   "soft-light",
    "difference",   "exclusion",   "hue",         "saturation",   "color",
    "luminosity",   "dissolve",    "linear-burn", "linear-dodge", "vivid-light",
    "linear-light", "pin-light",   "hard-mix",    "subtract",     "divide"};

float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Burns with 2 cs up to one half and dodges with 2 cs - 1 above it. For example cb 0.75 under cs
// 0.25 gives 1 - 0.25 / 0.5 = 0.5. The backdrop tests come before the source tests in both halves,
// so a white backdrop stays white at cs 0 and a black one stays black at cs 1; the source tests
// then keep the divisors above zero.
float vividLight(float cb, float cs) {
    if (cs <= 0.5f) {
        if (cb >= 1) return 1;
        if (cs <= 0) return 0;
        return clamp01(1 - (1 - cb) / (2 * cs));
    }
    if (cb <= 0) return 0;
    if (cs >= 1) return 1;
    return clamp01(cb / (2 * (1 - cs)));
}

float lum(Rgbf c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Pulls out-of-range channels towards the luminance l, which keeps l while bringing the extreme
// channel to the limit. For (1.2, 0.5, 0.5), l is 0.71: red becomes 0.71 + 0.49 * 0.29 / 0.49 = 1
// and the others about 0.586, and the luminance is still 0.71. The 1e-9 tests avoid dividing by a
// vanishing distance.
Rgbf clipColour(Rgbf c) {
    float l = lum(c);
    float n = std::min({c.r, c.g, c.b});
    float x = std::max({c.r, c.g, c.b});
    if (n < 0 && l - n > 1e-9f) {
        c.r = l + (c.r - l) * l / (l - n);
        c.g = l + (c.g - l) * l / (l - n);
        c.b = l + (c.b - l) * l / (l - n);
    }
    if (x > 1 && x - l > 1e-9f) {
        c.r = l + (c.r - l) * (1 - l) / (x - l);
        c.g = l + (c.g - l) * (1 - l) / (x - l);
        c.b = l + (c.b - l) * (1 - l) / (x - l);
    }
    return {clamp01(c.r), clamp01(c.g), clamp01(c.b)};
}

// Adding d to each channel shifts the luminance by exactly d, because the weights in lum add up to
// 1. The shift can leave 0..1, hence the clipping.
Rgbf setLum(Rgbf c, float l) {
    float d = l - lum(c);
    return clipColour({c.r + d, c.g + d, c.b + d});
}

float sat(Rgbf c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

// Stretches the channels so that the smallest is 0 and the largest is s. Sorting pointers rather
// than values lets each result land in its own channel: (0.2, 0.6, 1.0) with s 0.4 becomes (0,
// 0.2, 0.4). A grey has no spread to scale and becomes black.
Rgbf setSat(Rgbf c, float s) {
    float* ch[3] = {&c.r, &c.g, &c.b};
    std::sort(ch, ch + 3, [](float* a, float* b) { return *a < *b; });
    float& mn = *ch[0];
    float& mid = *ch[1];
    float& mx = *ch[2];
    if (mx > mn) {
        // The middle channel goes first, since it needs the old values of mx and mn.
        mid = (mid - mn) * s / (mx - mn);
        mx = s;
    } else {
        mid = mx = 0;
    }
    mn = 0;
    return c;
}

struct Straight {
    float r, g, b, a;
};

Straight unpack(uint32_t p) {
    float a = float(p >> 24) / 255.f;
    // A transparent pixel has no colour to recover; zeros avoid the division by its alpha.
    if (a <= 0) return {0, 0, 0, 0};
    // 1 / (255 a) is one over the alpha byte: red 64 under alpha 128 comes out as 0.5.
    float k = 1.f / (255.f * a);
    return {float((p >> 16) & 255) * k, float((p >> 8) & 255) * k, float(p & 255) * k, a};
}

uint32_t toByte(float v) {
    return uint32_t(std::lround(clamp01(v) * 255.f));
}

// Premultiplied channels in 0..1 -> packed pixel.
uint32_t packPremultiplied(float r, float g, float b, float a) {
    uint32_t ab = toByte(a);
    // Alpha and colour are rounded separately and some formulas can exceed alpha, so the cap keeps
    // the premultiplied rule that the integer kernels need.
    auto ch = [&](float v) { return std::min(ab, toByte(v)); };
    return (ab << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

uint32_t blendPixel(BlendMode mode, uint32_t dst, uint32_t src, int x, int y) {
    uint32_t sa = alphaOf(src);
    // Holds for all modes: a source with no alpha, or with coverage 0, leaves the backdrop's bytes
    // exactly as they were.
    if (sa == 0) return dst;
    if (mode == BlendMode::SourceOver) return sourceOver(dst, src);
    if (mode == BlendMode::Dissolve) {
        Straight s = unpack(src);
        // Coverage has already lowered the alpha, so soft edges dissolve too. With alpha 0.5, a
        // threshold of 0.3 writes the unpremultiplied colour fully opaque and one of 0.7 keeps
        // dst.
        if (dissolveNoise(x, y) < s.a)
            return 0xff000000u | (toByte(s.r) << 16) | (toByte(s.g) << 8) | toByte(s.b);
        return dst;
    }
    Straight s = unpack(src);
    Straight b = unpack(dst);
    Rgbf mixed;
    if (isSeparable(mode)) {
        mixed = {blendChannel(mode, b.r, s.r), blendChannel(mode, b.g, s.g),
                 blendChannel(mode, b.b, s.b)};
    } else {
        mixed = blendNonSeparable(mode, {b.r, b.g, b.b}, {s.r, s.g, s.b});
    }
    float ao = s.a + b.a * (1 - s.a);
    // The source's whole alpha is given to the mixed colour here. An opaque 0.6 over a transparent
    // backdrop gives max(0, 0.6 - 1) = 0 under linear burn, while multiply, in the branch below,
    // would keep 0.6.
    if (isCustomBlend(mode)) {
        float keep = b.a * (1 - s.a);
        return packPremultiplied(mixed.r * s.a + b.r * keep, mixed.g * s.a + b.g * keep,
                                 mixed.b * s.a + b.b * keep, ao);
    }
    // Three areas: source alone, backdrop alone and their overlap, which add up to ao. With both
    // alphas at 0.5 each area is 0.25 and ao is 0.75.
    float onlySrc = s.a * (1 - b.a), onlyDst = b.a * (1 - s.a), both = s.a * b.a;
    return packPremultiplied(s.r * onlySrc + b.r * onlyDst + mixed.r * both,
                             s.g * onlySrc + b.g * onlyDst + mixed.g * both,
                             s.b * onlySrc + b.b * onlyDst + mixed.b * both, ao);
}

#ifdef __SSE2__
// t = a b + 128, then (t + (t >> 8)) >> 8, which equals (t x 257) >> 16 for every product
// of two bytes: one high multiply instead of two shifts and an add.
inline __m128i mul255x16(__m128i a, __m128i b) {
    // The largest sum, 255 * 255 + 128 = 65153, fits 16 bits only as an unsigned value, so the
    // high multiply must be the unsigned one. For 200 * 100 the sum is 20128 and the result 78,
    // the rounded value of 20000 / 255.
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}
// Alpha is the top byte of a pixel and so the highest of its four 16-bit lanes; this copies it
// over all four, for both pixels in the register.
inline __m128i broadcastAlpha(__m128i px16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}
#endif

// dst = s + dst * ia / 255 over `count` pixels, for the premultiplied source s and its
// inverse alpha ia: four pixels at a time, then two, then one.
inline void overSource(uint32_t* dst, uint32_t s, uint32_t ia, int count) {
    // An opaque source hides dst entirely, so nothing needs to be read.
    if (ia == 0) {
        std::fill(dst, dst + count, s);
        return;
    }
    // The wide kernel returns how many pixels it has done, and the narrower loops carry on from
    // there.
    int i = wide::on() && count >= 8 ? wide::overSource(dst, s, ia, count) : 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(s)), zero);
    const __m128i ia16 = _mm_set1_epi16(short(ia));
    for (; i + 4 <= count; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i lo = _mm_add_epi16(s16, mul255x16(_mm_unpacklo_epi8(d, zero), ia16));
        __m128i hi = _mm_add_epi16(s16, mul255x16(_mm_unpackhi_epi8(d, zero), ia16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    // Loads and stores just eight bytes, so nothing beyond the span is touched.
    if (i + 2 <= count) {
        __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + i));
        __m128i lo = _mm_add_epi16(s16, mul255x16(_mm_unpacklo_epi8(d, zero), ia16));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, zero));
        i += 2;
    }
#endif
    // The bytes can be added as one integer: a channel of s is at most 255 - ia and a scaled
    // channel of dst at most ia, so no sum carries into the next channel.
    for (; i < count; ++i)
        dst[i] = s + byteMul(dst[i], ia);
}

// dst = colour * c + dst * (1 - alpha * c) for a constant coverage c.
void solidOverConstant(uint32_t* dst, uint32_t colour, uint32_t c, int count) {
    // The inverse alpha must come from the scaled source: an opaque colour at coverage 128 has
    // alpha 128 and leaves 127 / 255 of dst.
    const uint32_t s = byteMul(colour, c);
    overSource(dst, s, 255 - alphaOf(s), count);
}

// Takes coverage four bytes at a time and sorts the groups into empty, full and mixed; only mixed
// groups need a source worked out for each pixel. The scalar loop finishes the last pixels, or
// does the whole span without SSE2.
void solidOverCoverage(uint32_t* dst, uint32_t colour, const uint8_t* cov, int count) {
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i col16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero);
    const __m128i full = _mm_set1_epi16(255);
    // Shapes' insides arrive here as full coverage between their outline pixels.
    const __m128i ia16 = _mm_set1_epi16(short(255 - alphaOf(colour)));
    for (; i + 4 <= count; i += 4) {
        uint32_t c4;
        // Copying the bytes lets the group start at any address, and the loop bound keeps the read
        // inside cov.
        __builtin_memcpy(&c4, cov + i, 4);
        if (c4 == 0) continue;
        // At full coverage the scaled source is the colour itself, so the values prepared before
        // the loop serve.
        if (c4 == 0xffffffffu) {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            __m128i lo = _mm_add_epi16(col16, mul255x16(_mm_unpacklo_epi8(d, zero), ia16));
            __m128i hi = _mm_add_epi16(col16, mul255x16(_mm_unpackhi_epi8(d, zero), ia16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
            continue;
        }
        __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c4)), zero); // c0..c3 as 16 bit
        c = _mm_unpacklo_epi16(c, c);                                    // c0 c0 c1 c1 ...
        __m128i cLo = _mm_unpacklo_epi32(c, c);                          // c0 x4, c1 x4
        __m128i cHi = _mm_unpackhi_epi32(c, c);                          // c2 x4, c3 x4
        // Each pixel's four lanes are scaled by its own coverage, and the inverse alpha below is
        // then read from the scaled result.
        __m128i sLo = mul255x16(col16, cLo);
        __m128i sHi = mul255x16(col16, cHi);
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i lo = _mm_add_epi16(
            sLo, mul255x16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, broadcastAlpha(sLo))));
        __m128i hi = _mm_add_epi16(
            sHi, mul255x16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, broadcastAlpha(sHi))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < count; ++i) {
        if (cov[i] == 0) continue;
        uint32_t s = byteMul(colour, cov[i]);
        dst[i] = s + byteMul(dst[i], 255 - alphaOf(s));
    }
}

} // namespace

BlendMode blendModeFromName(std::string_view name) {
    for (int i = 0; i < kBlendModeCount; ++i)
        if (kNames[size_t(i)] == name) return BlendMode(i);
    return BlendMode::SourceOver; // "normal", "pass-through" and unknown names
}

// Indexes without a range check, so mode must be one of the enumerators.
std::string_view blendModeName(BlendMode mode) {
    return kNames[size_t(mode)];
}

// Relies on Dissolve being the first of the custom modes and on nothing else following them in the
// enum.
bool isCustomBlend(BlendMode mode) {
    return mode >= BlendMode::Dissolve;
}

// Relies on the four non-separable modes being adjacent in the enum, from Hue to Luminosity.
// Dissolve counts as separable, though blendPixel handles it before asking.
bool isSeparable(BlendMode mode) {
    return mode < BlendMode::Hue || mode > BlendMode::Luminosity;
}

float blendChannel(BlendMode mode, float cb, float cs) {
    switch (mode) {
    case BlendMode::SourceOver:
    case BlendMode::Dissolve:
        return cs;
    case BlendMode::Multiply:
        return cb * cs;
    case BlendMode::Screen:
        return cb + cs - cb * cs;
    case BlendMode::Overlay:
        // Overlay is hard light with the roles swapped, so the backdrop decides between
        // multiplying and screening.
        return blendChannel(BlendMode::HardLight, cs, cb);
    case BlendMode::Darken:
        return std::min(cb, cs);
    case BlendMode::Lighten:
        return std::max(cb, cs);
    case BlendMode::ColorDodge:
        // The backdrop is tested first, so black stays black even under a white source, where the
        // division would be 0 / 0.
        if (cb <= 0) return 0;
        if (cs >= 1) return 1;
        return std::min(1.f, cb / (1 - cs));
    case BlendMode::ColorBurn:
        // The mirror case of the dodge: a white backdrop stays white even under a black source.
        if (cb >= 1) return 1;
        if (cs <= 0) return 0;
        return 1 - std::min(1.f, (1 - cb) / cs);
    case BlendMode::HardLight:
        // The source is doubled to fill each half: cb 0.5 under cs 0.75 is screened with 0.5 and
        // gives 0.75.
        return cs <= 0.5f ? cb * 2 * cs : blendChannel(BlendMode::Screen, cb, 2 * cs - 1);
    case BlendMode::SoftLight: {
        if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
        // The polynomial and the square root meet at cb 0.25, where both give 0.5, so there is no
        // step in the tones.
        float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        return cb + (2 * cs - 1) * (d - cb);
    }
    case BlendMode::Difference:
        return std::fabs(cb - cs);
    case BlendMode::Exclusion:
        return cb + cs - 2 * cb * cs;
    case BlendMode::LinearBurn:
        return clamp01(cb + cs - 1);
    case BlendMode::LinearDodge:
        return clamp01(cb + cs);
    case BlendMode::VividLight:
        return vividLight(cb, cs);
    case BlendMode::LinearLight:
        // Both branches come to cb + 2 cs - 1; for example 0.5 under 0.6 gives 0.7.
        return clamp01(cs <= 0.5f ? cb + 2 * cs - 1 : cb + 2 * (cs - 0.5f));
    case BlendMode::PinLight:
        // A dark source can only lower the backdrop and a light one only raise it: cs 0.25 caps it
        // at 0.5, and cs 0.75 lifts it to at least 0.5.
        return cs <= 0.5f ? std::min(cb, 2 * cs) : std::max(cb, 2 * cs - 1);
    case BlendMode::HardMix:
        return vividLight(cb, cs) >= 0.5f ? 1.f : 0.f;
    case BlendMode::Subtract:
        return clamp01(cb - cs);
    case BlendMode::Divide:
        // Any backdrop above zero divided by black counts as white, while 0 / 0 stays black.
        if (cs <= 0) return cb > 0 ? 1.f : 0.f;
        return clamp01(cb / cs);
    default:
        return cs;
    }
}

Rgbf blendNonSeparable(BlendMode mode, Rgbf cb, Rgbf cs) {
    switch (mode) {
    case BlendMode::Hue:
        // Saturation is set before luminance, because setSat changes the luminance that setLum
        // must fix at the end.
        return setLum(setSat(cs, sat(cb)), lum(cb));
    case BlendMode::Saturation:
        return setLum(setSat(cb, sat(cs)), lum(cb));
    case BlendMode::Color:
        return setLum(cs, lum(cb));
    case BlendMode::Luminosity:
        // The Color case with the two arguments exchanged: the backdrop keeps its hue and takes
        // the source's lightness.
        return setLum(cb, lum(cs));
    default:
        return cs;
    }
}

// Depends on the position alone, so painting a pixel again gives the same choice. Doubles keep
// enough fraction digits after the large multiplier, and subtracting the floor also brings
// negative products into range. At (0, 0) the value is 0, so any source with alpha is taken there.
float dissolveNoise(int x, int y) {
    double v = std::sin(double(x) * 127.1 + double(y) * 311.7) * 43758.5453;
    return float(v - std::floor(v));
}

void blendSpan(BlendMode mode, uint32_t* dst, const uint32_t* src, const uint8_t* coverage,
               int count, int x, int y) {
    if (mode == BlendMode::SourceOver) {
        if (coverage) {
            for (int i = 0; i < count; ++i)
                dst[i] = sourceOver(dst[i], byteMul(src[i], coverage[i]));
        } else {
            for (int i = 0; i < count; ++i)
                dst[i] = sourceOver(dst[i], src[i]);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Scales alpha along with the colour, so the source stays premultiplied.
        uint32_t s = coverage ? byteMul(src[i], coverage[i]) : src[i];
        dst[i] = blendPixel(mode, dst[i], s, x + i, y);
    }
}

void blendSolidSpan(BlendMode mode, uint32_t* dst, uint32_t colour, const uint8_t* coverage,
                    int count, int x, int y) {
    if (alphaOf(colour) == 0) return;
    if (mode == BlendMode::SourceOver) {
        if (coverage)
            solidOverCoverage(dst, colour, coverage, count);
        else
            solidOverConstant(dst, colour, 255, count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        uint32_t s = coverage ? byteMul(colour, coverage[i]) : colour;
        dst[i] = blendPixel(mode, dst[i], s, x + i, y);
    }
}

void blendSolidRun(BlendMode mode, uint32_t* dst, uint32_t colour, uint32_t coverage, int count,
                   int x, int y) {
    // Also spares the non-source-over modes a loop that would change nothing.
    if (coverage == 0 || alphaOf(colour) == 0) return;
    if (mode == BlendMode::SourceOver) {
        solidOverConstant(dst, colour, coverage, count);
        return;
    }
    uint32_t s = byteMul(colour, coverage);
    for (int i = 0; i < count; ++i)
        dst[i] = blendPixel(mode, dst[i], s, x + i, y);
}

void solidOverRectRows(uint32_t* row, ptrdiff_t stride, int rows, int ahead, uint32_t colour,
                       uint8_t left, int inner, uint8_t mid, bool hasRight, uint8_t right) {
    // The left pixel is written in every row, so a rectangle one pixel wide comes as inner 0
    // without a right pixel.
    const int n = 1 + inner + int(hasRight);
    constexpr int kAhead = 4;
    const uint32_t sL = byteMul(colour, left), sM = byteMul(colour, mid);
    const uint32_t sR = byteMul(colour, right);
    // The wide kernel takes one ready row of sources and applies it to all rows; kRectRowMax
    // bounds the stack array that holds it.
    if (wide::on() && n >= 8 && n <= wide::kRectRowMax) {
        uint32_t src[wide::kRectRowMax];
        src[0] = sL;
        std::fill(src + 1, src + 1 + inner, sM);
        if (hasRight) src[n - 1] = sR;
        wide::sourceRows(row, stride, rows, ahead, src, n);
        return;
    }
    const uint32_t iaL = 255 - alphaOf(sL), iaM = 255 - alphaOf(sM), iaR = 255 - alphaOf(sR);
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    // From here on this lambda hides the namespace of the same name in plain expressions.
    auto wide = [&](uint32_t s) { return _mm_unpacklo_epi8(_mm_set1_epi32(int(s)), zero); };
    const __m128i sL16 = wide(sL), sR16 = wide(sR);
    const __m128i iaL16 = _mm_set1_epi16(short(iaL)), iaR16 = _mm_set1_epi16(short(iaR));
    // An edge pixel: the same arithmetic as the run's vector loop.
    auto one = [&](uint32_t* p, __m128i s16, __m128i ia16) {
        const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(*p)), zero);
        const __m128i out = _mm_add_epi16(s16, mul255x16(d, ia16));
        *p = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero)));
    };
    for (int r = 0; r < rows; ++r, row += stride) {
        // Fetches the row four further down, but only while it belongs to the rectangle: with 8
        // rows and ahead 0, rows 0 to 3 fetch rows 4 to 7. With ahead 4 the fetching goes on into
        // the next four.
        if (r + kAhead < rows + ahead) prefetchPixels(row + kAhead * stride, n);
        one(row, sL16, iaL16);
        // With inner 0 this writes nothing; an opaque middle becomes a plain fill.
        overSource(row + 1, sM, iaM, inner);
        if (hasRight) one(row + 1 + inner, sR16, iaR16);
    }
#else
    for (int r = 0; r < rows; ++r, row += stride) {
        if (r + kAhead < rows + ahead) prefetchPixels(row + kAhead * stride, n);
        row[0] = sL + byteMul(row[0], iaL);
        overSource(row + 1, sM, iaM, inner);
        if (hasRight) row[inner + 1] = sR + byteMul(row[inner + 1], iaR);
    }
#endif
}

// Short runs are blended from cov like the outline, so cov must hold valid values inside the run
// as well. Only a run that reaches overSource goes by runCov alone. The ends must satisfy x0 <=
// run0 <= run1 <= x1, or the pieces would overlap or leave the row.
void solidOverShapeRow(uint32_t* dst, uint32_t colour, const uint8_t* cov, int x0, int run0,
                       int run1, int x1, uint8_t runCov) {
    if (wide::on() && x1 - x0 >= 8 && run1 - run0 < 32) {
        wide::coverageRow(dst, colour, cov, x0, x1);
        return;
    }
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i col16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero);
    // Two pixels (the low half of `d`) under coverage c0 and c1 (the low two bytes of `c2`).
    auto two = [&](__m128i d, uint32_t c2) {
        __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c2)), zero);
        c = _mm_unpacklo_epi16(c, c);
        const __m128i s = mul255x16(col16, _mm_unpacklo_epi32(c, c));
        return _mm_add_epi16(
            s, mul255x16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, broadcastAlpha(s))));
    };
    auto four = [&](__m128i d, uint32_t c4) {
        // The upper two pixels are moved down to where the helper reads them, with their coverage
        // bytes shifted to match.
        return _mm_packus_epi16(two(d, c4), two(_mm_unpackhi_epi64(d, d), c4 >> 16));
    };
    // Short runs: every group takes the per-pixel formula, so that a row costs one loop and
    // no branch on where its outline falls; long runs are worth the cheaper run formula.
    if (x1 - x0 >= 4 && run1 - run0 < 32) {
        // The last four pixels are read before any store, so the groups before them may
        // overlap them: the overlapped pixels are stored last from their original values.
        uint32_t* last = dst + x1 - 4;
        uint32_t cLast;
        __builtin_memcpy(&cLast, cov + x1 - 4, 4);
        const __m128i dLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last));
        // Stops before the last four pixels. For columns 0 to 9 the groups start at 0 and 4, and
        // the final store covers 6 to 9, replacing 6 and 7 with results from their saved values.
        // With exactly four pixels the loop does not run.
        for (int i = x0; i < x1 - 4; i += 4) {
            uint32_t c4;
            __builtin_memcpy(&c4, cov + i, 4);
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), four(d, c4));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), four(dLast, cLast));
        return;
    }
    // Outline pixels: every group takes the per-pixel formula, whatever its coverage, so
    // that no branch depends on where the outline falls.
    auto outline = [&](int a, int b) {
        int i = a;
        // Splits any length into fours, then at most one pair and one single pixel: 7 is done as
        // 4, 2 and 1. No load or store passes b.
        for (; i + 4 <= b; i += 4) {
            uint32_t c4;
            __builtin_memcpy(&c4, cov + i, 4);
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), four(d, c4));
        }
        if (i + 2 <= b) {
            uint16_t c2;
            __builtin_memcpy(&c2, cov + i, 2);
            const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + i));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i),
                             _mm_packus_epi16(two(d, c2), zero));
            i += 2;
        }
        if (i < b) {
            const __m128i d = _mm_cvtsi32_si128(int(dst[i]));
            dst[i] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(two(d, cov[i]), zero)));
        }
    };
    outline(x0, run0);
    // An empty run leaves the two outline calls to cover the row between them, and a run with
    // coverage 0 leaves dst as it is.
    if (run1 > run0 && runCov != 0) {
        const uint32_t s = byteMul(colour, runCov);
        overSource(dst + run0, s, 255 - alphaOf(s), run1 - run0);
    }
    outline(run1, x1);
#else
    for (int x = x0; x < x1; ++x) {
        // The run's value is taken from runCov here too, so cov is not read inside it.
        const uint32_t c = x >= run0 && x < run1 ? runCov : cov[x];
        if (c == 0) continue;
        const uint32_t s = byteMul(colour, c);
        dst[x] = s + byteMul(dst[x], 255 - alphaOf(s));
    }
#endif
}

// Asking for wide kernels on a processor without them leaves them off and returns false.
bool setWideKernels(bool on) {
    wide::gOn = on && wide::available();
    return wide::gOn;
}

std::optional<QPainter::CompositionMode> nativeCompositionMode(BlendMode mode) {
    // Checked against the formulas in the blend tests; the rest differ or do not exist.
    switch (mode) {
    case BlendMode::SourceOver:
        return QPainter::CompositionMode_SourceOver;
    case BlendMode::Multiply:
        return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen:
        return QPainter::CompositionMode_Screen;
    case BlendMode::Overlay:
        return QPainter::CompositionMode_Overlay;
    case BlendMode::Darken:
        return QPainter::CompositionMode_Darken;
    case BlendMode::Lighten:
        return QPainter::CompositionMode_Lighten;
    case BlendMode::HardLight:
        return QPainter::CompositionMode_HardLight;
    case BlendMode::Difference:
        return QPainter::CompositionMode_Difference;
    case BlendMode::Exclusion:
        return QPainter::CompositionMode_Exclusion;
    // Soft light, colour dodge and colour burn end up here although QPainter has modes with those
    // names.
    default:
        return std::nullopt;
    }
}

} // namespace zuv::canvas
