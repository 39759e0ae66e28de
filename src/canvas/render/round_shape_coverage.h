#pragma once
// Coverage of an axis-aligned ellipse or rounded box without the general rasterizer.
//
// Each row splits into the columns the outline crosses and an inner run that the shape
// covers for the row's whole height. The inner run is one constant run; a pixel the outline
// crosses takes its coverage from the distance of its centre to the outline, estimated as
// f / |grad f| of the ellipse's implicit function (the usual analytic antialiasing of round
// shapes: exact on straight sides, within 20 of 255 levels of the exact area per pixel on
// arcs wider than kMinRoundRadius, within 24 on box corners of kMinCornerRadius up to that,
// and the errors cancel over the outline). Flattening the curves and sorting cells per edge
// cost several times the fill itself for the small shapes most pages are made of; this
// costs one square root per row, computed for all rows at once, and a vector estimate per
// four outline pixels. The whole row then goes to the sink as one span.
//
// Smaller radii, rotations and overlapping corners go to the rasterizer, which is exact.

#include "path.h"
#include "rasterizer.h"
#include "wide_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zuv::canvas {

inline constexpr double kMinRoundRadius = 1.5;
// A box's corners may be smaller: they are a pixel or two of a shape that is mostly straight
// sides, and the boxes that have them (a few pixels across) are common enough that the
// rasterizer's cost for them showed in the fill time of a page of small shapes.
inline constexpr double kMinCornerRadius = 1.0;

// An ellipse (when `ellipse`) or a box with elliptic corners, in device pixels.
struct DeviceRoundShape {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool ellipse = false;
    double rx[4]{}, ry[4]{}; // corners top-left, top-right, bottom-right, bottom-left
};

// The device shape of `path` under `m` when the path is one ellipse or rounded box and `m`
// keeps axes (scale and translation only); false otherwise.
bool deviceRoundShapeOf(const Path& path, const Affine& m, DeviceRoundShape& out);

// The pixels the shape can touch, within `clip`.
IntRect roundShapeBounds(const DeviceRoundShape& s, const IntRect& clip);

namespace round_detail {

// Branch-free: outline pixels come in unpredictable runs of one to three.
inline uint8_t coverageOfDistance(float d) {
    float c = 0.5f - d;
    c = c > 0.f ? c : 0.f; // NaN -> 0
    c = c < 1.f ? c : 1.f;
    return uint8_t(int(c * 255.f + 0.5f));
}

// Floor and ceiling of values well inside the int range, without the long sequence the
// compiler emits for std::floor and std::ceil on the baseline instruction set.
inline int floorInt(double x) {
    const int i = int(x); // towards zero
    return i - int(x < double(i));
}
inline int ceilInt(double x) {
    const int i = int(x);
    return i + int(double(i) < x);
}

// Column arithmetic on values already clamped to the clip (never negative). Branch-free:
// whether an outline falls on a column boundary is a coin toss the predictor loses.
struct Columns {
    double lo, hi;
    double clamped(double x) const { return std::min(std::max(x, lo), hi); }
    int floorAt(double x) const { return int(clamped(x)); }
    int ceilAt(double x) const {
        const double c = clamped(x);
        const int i = int(c);
        return i + int(double(i) < c);
    }
};

// Each row's columns from where its outline crosses the row's top and bottom boundaries
// (k and k + 1): the left outline at xl + sl left[k], the right one at xr + sr right[k].
// Per row, four ints: o0 and o1, the outermost columns either outline touches, and i0 and
// i1, the columns between which the row lies inside both. Two rows at a time where SSE2 is.
inline void rowColumns(const double* left, double xl, double sl, const double* right, double xr,
                       double sr, int rows, const Columns& col, int* out) {
    int k = 0;
#ifdef __SSE2__
    const __m128d lo = _mm_set1_pd(col.lo), hi = _mm_set1_pd(col.hi);
    const __m128d vXl = _mm_set1_pd(xl), vSl = _mm_set1_pd(sl);
    const __m128d vXr = _mm_set1_pd(xr), vSr = _mm_set1_pd(sr);
    auto floorv = [&](__m128d x) { return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(x, lo), hi)); };
    auto ceilv = [&](__m128d x) {
        const __m128d c = _mm_min_pd(_mm_max_pd(x, lo), hi);
        const __m128i i = _mm_cvttpd_epi32(c);
        const __m128d below = _mm_cmplt_pd(_mm_cvtepi32_pd(i), c);
        // The two 64-bit masks as two 32-bit lanes; subtracting -1 adds one.
        return _mm_sub_epi32(i,
                             _mm_shuffle_epi32(_mm_castpd_si128(below), _MM_SHUFFLE(3, 3, 2, 0)));
    };
    for (; k + 2 <= rows; k += 2) {
        const __m128d lT = _mm_add_pd(vXl, _mm_mul_pd(vSl, _mm_loadu_pd(left + k)));
        const __m128d lB = _mm_add_pd(vXl, _mm_mul_pd(vSl, _mm_loadu_pd(left + k + 1)));
        const __m128d rT = _mm_add_pd(vXr, _mm_mul_pd(vSr, _mm_loadu_pd(right + k)));
        const __m128d rB = _mm_add_pd(vXr, _mm_mul_pd(vSr, _mm_loadu_pd(right + k + 1)));
        const __m128i o0 = floorv(_mm_min_pd(lT, lB)), i0 = ceilv(_mm_max_pd(lT, lB));
        const __m128i i1 = floorv(_mm_min_pd(rT, rB)), o1 = ceilv(_mm_max_pd(rT, rB));
        const __m128i a = _mm_unpacklo_epi32(o0, i0), b = _mm_unpacklo_epi32(i1, o1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_unpacklo_epi64(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k + 4), _mm_unpackhi_epi64(a, b));
    }
#endif
    for (; k < rows; ++k) {
        const double lT = xl + sl * left[k], lB = xl + sl * left[k + 1];
        const double rT = xr + sr * right[k], rB = xr + sr * right[k + 1];
        int* p = out + 4 * k;
        p[0] = col.floorAt(std::min(lT, lB)), p[1] = col.ceilAt(std::max(lT, lB));
        p[2] = col.floorAt(std::min(rT, rB)), p[3] = col.ceilAt(std::max(rT, rB));
    }
}

// Coverage of four-pixel jobs, each written to out + dest: pixel i of a job has its centre
// at offset (dx0 + i, dy) from its ellipse's centre. The square root is the reciprocal
// estimate (12 bits, far below one level of coverage).
inline void arcJobs(const ArcJob* jobs, size_t n, uint8_t* out) {
    if (wide::on()) {
        const size_t done = size_t(wide::arcJobs(jobs, n, out));
        jobs += done, n -= done;
    }
#ifdef __SSE2__
    const __m128 half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.f);
    const __m128 tiny = _mm_set1_ps(1e-30f), scale = _mm_set1_ps(255.f);
    const __m128 lanes = _mm_set_ps(3.f, 2.f, 1.f, 0.f);
    for (size_t j = 0; j < n; ++j) {
        const ArcJob& job = jobs[j];
        __m128 dx = _mm_add_ps(_mm_set1_ps(job.dx0), lanes);
        __m128 gx = _mm_mul_ps(dx, _mm_set1_ps(job.ia2));
        __m128 f = _mm_add_ps(_mm_mul_ps(gx, dx), _mm_set1_ps(job.yy));
        __m128 g2 = _mm_max_ps(_mm_add_ps(_mm_mul_ps(gx, gx), _mm_set1_ps(job.gy2)), tiny);
        __m128 d = _mm_mul_ps(_mm_mul_ps(f, half), _mm_rsqrt_ps(g2));
        __m128 c = _mm_min_ps(_mm_max_ps(_mm_sub_ps(half, d), zero), one);
        __m128i b = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, scale), half));
        b = _mm_packs_epi32(b, b);
        b = _mm_packus_epi16(b, b);
        int32_t four = _mm_cvtsi128_si32(b);
        __builtin_memcpy(out + job.dest, &four, 4);
    }
#else
    for (size_t j = 0; j < n; ++j) {
        const ArcJob& job = jobs[j];
        for (int i = 0; i < 4; ++i) {
            float dx = job.dx0 + float(i);
            float f = dx * dx * job.ia2 + job.yy, gx = dx * job.ia2;
            float g2 = std::max(gx * gx + job.gy2, 1e-30f);
            out[job.dest + uint32_t(i)] = coverageOfDistance(f * 0.5f / std::sqrt(g2));
        }
    }
#endif
}

// Sets n bytes to v; the spans here are a few bytes, where a library call costs more than
// the stores.
inline void fillBytes(uint8_t* p, uint8_t v, int n) {
    uint64_t all = 0x0101010101010101ull * v;
    for (; n >= 8; n -= 8, p += 8)
        std::memcpy(p, &all, 8);
    for (; n > 0; --n)
        *p++ = v;
}

// Both shapes go in bands of rows. Per band: plan the rows (an int record each), compute
// the outline pixels as jobs in one loop (independent iterations that overlap in the
// pipeline, where a zone at a time waited on its own chain of vector latencies), then send
// the rows from a band buffer that starts at 255 (the inner runs), with four bytes of slack
// before each row and eight after.
struct Bands {
    static constexpr int kRows = 64;
    RowScratch& scratch;
    IntRect area;
    int planInts;
    int stride = area.width + 12;

    // kRows rows, and one more after them for a row that every band shares.
    uint8_t* bytes() {
        if (scratch.bytes.size() < size_t(kRows + 1) * size_t(stride))
            scratch.bytes.resize(size_t(kRows + 1) * size_t(stride));
        return scratch.bytes.data();
    }
    int* plan() {
        if (scratch.spans.size() < size_t(planInts) * kRows)
            scratch.spans.resize(size_t(planInts) * kRows);
        return scratch.spans.data();
    }
    // Room for the jobs of `rows` rows; the band's bytes reset to 255.
    ArcJob* start(int rows, uint8_t* band) {
        size_t most = size_t(rows) * size_t(area.width / 4 + 4);
        if (scratch.jobs.size() < most) scratch.jobs.resize(most);
        std::memset(band, 255, size_t(rows) * size_t(stride));
        return scratch.jobs.data();
    }
    // Where row `row` (of the band starting at `top`) keeps column `c`: base + c.
    uint32_t base(int row, int top) const { return uint32_t((row - top) * stride + 4 - area.x); }
};

// Sends a row whose columns [run0, run1) all have coverage runCov (`at`, indexed by column,
// holds the whole row's): in one call to a sink that takes such rows, else as one span.
template <class Sink>
inline void sendRow(Sink& sink, int y, int x0, int run0, int run1, int x1, const uint8_t* at,
                    uint8_t runCov) {
    if constexpr (requires { sink.shapeRow(y, x0, run0, run1, x1, at, runCov); })
        sink.shapeRow(y, x0, run0, run1, x1, at, runCov);
    else
        sink.span(y, x0, x1 - x0, at + x0);
}

} // namespace round_detail

// Calls sink.run / sink.span / sink.prefetch as Rasterizer::sweep does, for the shape
// within `clip`, left to right and top to bottom.
template <class Sink>
void roundShapeCoverage(const DeviceRoundShape& s, const IntRect& clip, Sink& sink,
                        RowScratch& scratch) {
    using namespace round_detail;
    const IntRect area = roundShapeBounds(s, clip);
    if (area.empty()) return;
    if (scratch.bytes.size() < size_t(area.width) + 4) scratch.bytes.resize(size_t(area.width) + 4);
    const Columns col{double(area.x), double(area.right())};
    const int rowEnd = area.bottom(), lastCol = area.right() - 1;
    const int kAhead = Rasterizer::kPrefetchRows;
    for (int y = area.y; y < area.y + kAhead && y < rowEnd; ++y)
        sink.prefetch(y, area.x, lastCol);

    if (s.ellipse) {
        const double cx = (s.x0 + s.x1) * 0.5, cy = (s.y0 + s.y1) * 0.5;
        const double a = (s.x1 - s.x0) * 0.5, b = (s.y1 - s.y0) * 0.5, ib = 1 / b;
        const float ia2 = float(1 / (a * a)), ib2 = float(1 / (b * b));
        auto halfWidth = [&](double t) {
            double v = (t - cy) * ib, q = 1 - v * v;
            return q > 0 ? a * std::sqrt(q) : 0.0;
        };
        // Half widths at every row boundary first: independent square roots pipeline,
        // where one per row inside the row loop would stall each row on its latency.
        const int rows = rowEnd - area.y;
        if (scratch.widths.size() < size_t(rows) + 1) scratch.widths.resize(size_t(rows) + 1);
        double* widths = scratch.widths.data();
        int k = 0;
#ifdef __SSE2__
        const __m128d vCy = _mm_set1_pd(cy), vIb = _mm_set1_pd(ib), vA = _mm_set1_pd(a);
        const __m128d vY0 = _mm_set1_pd(s.y0), vY1 = _mm_set1_pd(s.y1);
        const __m128d one = _mm_set1_pd(1.0), zero = _mm_setzero_pd();
        for (; k + 2 <= rows + 1; k += 2) {
            __m128d t = _mm_set_pd(double(area.y + k + 1), double(area.y + k));
            t = _mm_min_pd(_mm_max_pd(t, vY0), vY1);
            __m128d v = _mm_mul_pd(_mm_sub_pd(t, vCy), vIb);
            __m128d q = _mm_max_pd(_mm_sub_pd(one, _mm_mul_pd(v, v)), zero);
            _mm_storeu_pd(widths + k, _mm_mul_pd(vA, _mm_sqrt_pd(q)));
        }
#endif
        for (; k <= rows; ++k)
            widths[k] = halfWidth(std::clamp(double(area.y + k), s.y0, s.y1));
        // Each row's outer and inner columns first (rowColumns); the row loop below fixes the
        // row through the centre and decides the inner run.
        if (scratch.spans.size() < 4 * size_t(rows) + 8) scratch.spans.resize(4 * size_t(rows) + 8);
        int* plan = scratch.spans.data();
        rowColumns(widths, cx, -1, widths, cx, 1, rows, col, plan);
        // In bands (see Bands); left zones are computed leftwards from their inner run, so
        // that a job's spare pixels fall outside the span rather than into the run.
        Bands bands{scratch, area, 4};
        uint8_t* band = bands.bytes();
        const int stride = bands.stride;
        for (int top = area.y; top < rowEnd; top += Bands::kRows) {
            const int bottom = std::min(rowEnd, top + Bands::kRows);
            ArcJob* jobs = bands.start(bottom - top, band);
            size_t nj = 0;
            for (int row = top; row < bottom; ++row) {
                int* p = plan + 4 * (row - area.y);
                int o0 = p[0], o1 = p[3];
                // The row through the centre is as wide as the ellipse.
                if (row <= cy && cy <= row + 1) o0 = col.floorAt(cx - a), o1 = col.ceilAt(cx + a);
                const bool fullHeight = row >= s.y0 && row + 1 <= s.y1;
                const int i0 = std::clamp(p[1], o0, std::max(o0, o1));
                const int i1 = std::clamp(p[2], i0, std::max(i0, o1));
                // No inner run: the whole row is outline.
                const bool run = fullHeight && i1 > i0;
                p[0] = o0, p[1] = run ? i0 : o1, p[2] = run ? i1 : o1, p[3] = o1;
                const float dy = float(row + 0.5 - cy);
                const float yy = dy * dy * ib2 - 1.f, gy2 = (dy * ib2) * (dy * ib2);
                const uint32_t base = bands.base(row, top);
                for (int c = p[1] - 4; c > o0 - 4; c -= 4)
                    jobs[nj++] = {float(c + 0.5 - cx), yy, gy2, ia2, base + uint32_t(c)};
                for (int c = p[2]; c < o1; c += 4)
                    jobs[nj++] = {float(c + 0.5 - cx), yy, gy2, ia2, base + uint32_t(c)};
            }
            arcJobs(jobs, nj, band);
            for (int row = top; row < bottom; ++row) {
                if (row + kAhead < rowEnd) sink.prefetch(row + kAhead, area.x, lastCol);
                const int* p = plan + 4 * (row - area.y);
                if (p[3] <= p[0]) continue;
                const uint8_t* at = band + (row - top) * stride + 4 - area.x;
                sendRow(sink, row, p[0], p[1], p[2], p[3], at, 255);
            }
        }
        return;
    }

    // Rounded box. Corner k's ellipse is centred (ex[k], ey[k]) with semi-axes rx, ry.
    const double X0 = s.x0, Y0 = s.y0, X1 = s.x1, Y1 = s.y1;
    const double ex[4] = {X0 + s.rx[0], X1 - s.rx[1], X1 - s.rx[2], X0 + s.rx[3]};
    const double ey[4] = {Y0 + s.ry[0], Y0 + s.ry[1], Y1 - s.ry[2], Y1 - s.ry[3]};
    float ia2[4], ib2[4];
    bool round[4];
    for (int k = 0; k < 4; ++k) {
        round[k] = s.rx[k] > 0 && s.ry[k] > 0;
        ia2[k] = round[k] ? float(1 / (s.rx[k] * s.rx[k])) : 0.f;
        ib2[k] = round[k] ? float(1 / (s.ry[k] * s.ry[k])) : 0.f;
    }
    double iry[4];
    for (int k = 0; k < 4; ++k)
        iry[k] = round[k] ? 1 / s.ry[k] : 0;
    // How far corner k pulls its side in at height t (0 outside the corner's rows).
    auto inset = [&](int k, double t) {
        if (!round[k] || (k < 2 ? t >= ey[k] : t <= ey[k])) return 0.0;
        double v = (t - ey[k]) * iry[k], q = 1 - v * v;
        return s.rx[k] * (1 - (q > 0 ? std::sqrt(q) : 0.0));
    };
    // Both sides' insets at the corner rows' boundaries first (independent square roots
    // pipeline; each is needed by the rows above and below it).
    const int rows = rowEnd - area.y;
    if (scratch.widths.size() < 2 * size_t(rows + 1)) scratch.widths.resize(2 * size_t(rows + 1));
    double* leftInset = scratch.widths.data();
    double* rightInset = leftInset + (rows + 1);
    const double topCorners = std::max(ey[0], ey[1]), bottomCorners = std::min(ey[2], ey[3]);
    // Rows between the corners never read them: their boundaries are left at 0, not worked
    // out through the branches and square roots.
    const int topEnd = std::clamp(ceilInt(topCorners) - area.y, -1, rows);
    const int bottomStart = std::clamp(floorInt(bottomCorners) - area.y, topEnd + 1, rows + 1);
    std::fill(leftInset + topEnd + 1, leftInset + bottomStart, 0.0);
    std::fill(rightInset + topEnd + 1, rightInset + bottomStart, 0.0);
    auto insetsAt = [&](int k) {
        const double t = std::clamp(double(area.y + k), Y0, Y1);
        leftInset[k] = std::max(inset(0, t), inset(3, t));
        rightInset[k] = std::max(inset(1, t), inset(2, t));
    };
    int k = 0;
#ifdef __SSE2__
    // Two boundaries at a time, with no branches: a corner's height is clamped to its own
    // rows, where a round corner's inset is zero at its end and a square one's always is.
    // Corners that cannot reach a range are left out of it.
    const __m128d vY0 = _mm_set1_pd(Y0), vY1 = _mm_set1_pd(Y1);
    const __m128d one = _mm_set1_pd(1.0), zero = _mm_setzero_pd();
    double rxOf[4];
    for (int c = 0; c < 4; ++c)
        rxOf[c] = round[c] ? s.rx[c] : 0;
    auto cornerInset = [&](int c, __m128d t) {
        const __m128d e = _mm_set1_pd(ey[c]);
        t = c < 2 ? _mm_min_pd(t, e) : _mm_max_pd(t, e);
        const __m128d v = _mm_mul_pd(_mm_sub_pd(t, e), _mm_set1_pd(iry[c]));
        const __m128d q = _mm_max_pd(_mm_sub_pd(one, _mm_mul_pd(v, v)), zero);
        const __m128d rx = _mm_set1_pd(rxOf[c]);
        return _mm_sub_pd(rx, _mm_mul_pd(rx, _mm_sqrt_pd(q)));
    };
    auto boundaries = [&](int k) {
        const __m128d t = _mm_set_pd(double(area.y + k + 1), double(area.y + k));
        return _mm_min_pd(_mm_max_pd(t, vY0), vY1);
    };
    // Top range: the bottom corners only where a bottom corner starts above its end.
    if (double(area.y + topEnd) <= std::min(ey[2], ey[3])) {
        for (; k + 1 <= topEnd; k += 2) {
            const __m128d t = boundaries(k);
            _mm_storeu_pd(leftInset + k, cornerInset(0, t));
            _mm_storeu_pd(rightInset + k, cornerInset(1, t));
        }
    }
    for (; k <= topEnd; ++k)
        insetsAt(k);
    k = bottomStart;
    if (double(area.y + bottomStart) >= std::max(ey[0], ey[1])) {
        for (; k + 1 <= rows; k += 2) {
            const __m128d t = boundaries(k);
            _mm_storeu_pd(leftInset + k, cornerInset(3, t));
            _mm_storeu_pd(rightInset + k, cornerInset(2, t));
        }
    }
#endif
    for (; k <= rows; ++k)
        insetsAt(k);
    // The corner rows' columns from the insets (rowColumns); a row that reaches past a
    // corner onto its straight side is fixed up in the row loop.
    if (scratch.columns.size() < 4 * size_t(rows) + 8) scratch.columns.resize(4 * size_t(rows) + 8);
    int* columns = scratch.columns.data();
    rowColumns(leftInset, X0, 1, rightInset, X1, -1, rows, col, columns);
    // A pixel of the box's edge columns off the corners: its share of the row's height.
    auto sideCoverage = [&](int c, double v) -> uint8_t {
        double h = std::min(double(c + 1), X1) - std::max(double(c), X0);
        return h > 0 ? uint8_t(std::min(h, 1.0) * v * 255 + 0.5) : 0;
    };
    // In bands (see Bands): the corners' arc pixels are jobs, then the straight-side
    // pixels and partial inner runs are written and the rows sent. Arc pixels lie between
    // the outer edge and the corner's centre column; left arcs are laid leftwards from that
    // column and right arcs rightwards from it, so that a job's spare pixels fall outside
    // the span or on pixels written afterwards.
    constexpr int kPlan = 8; // o0, i0, i1, o1, straight-left end, straight-right start, inner
    Bands bands{scratch, area, kPlan};
    uint8_t* band = bands.bytes();
    int* plan = bands.plan();
    const int stride = bands.stride;
    const double mid = (X0 + X1) * 0.5;
    // Rows between the corners that the box covers for their whole height are all alike:
    // their coverage is computed once, in the shared row, and sent as it is.
    const int plainO0 = col.floorAt(X0), plainO1 = col.ceilAt(X1);
    const uint8_t* plainRow = nullptr;
    int plainI0 = plainO0, plainI1 = plainO0;
    if (plainO1 > plainO0) {
        uint8_t* at = band + Bands::kRows * stride + 4 - area.x;
        std::memset(at + area.x - 4, 255, size_t(stride));
        plainI0 = std::clamp(col.ceilAt(X0), plainO0, plainO1);
        plainI1 = std::clamp(col.floorAt(X1), plainI0, plainO1);
        for (int c = plainO0; c < plainI0; ++c)
            at[c] = sideCoverage(c, 1);
        for (int c = plainI1; c < plainO1; ++c)
            at[c] = sideCoverage(c, 1);
        plainRow = at;
    }
    constexpr int kPlainRow = -2;
    for (int top = area.y; top < rowEnd; top += Bands::kRows) {
        const int bottom = std::min(rowEnd, top + Bands::kRows);
        ArcJob* jobs = bands.start(bottom - top, band);
        size_t nj = 0;
        for (int row = top; row < bottom; ++row) {
            int* p = plan + kPlan * (row - top);
            p[3] = p[0] = 0; // nothing to send
            const double yt = std::max(double(row), Y0), yb = std::min(double(row + 1), Y1);
            const double v = yb - yt;
            if (!(v > 0)) continue;
            int o0, i0, i1, o1, leftCorner = -1, rightCorner = -1;
            const bool between = yt >= topCorners && yb <= bottomCorners;
            if (between && v == 1 && plainRow) {
                p[0] = plainO0, p[3] = plainO1, p[6] = kPlainRow;
                continue;
            }
            if (between) {
                // Between the corners: a row of a plain box.
                o0 = col.floorAt(X0), o1 = col.ceilAt(X1);
                i0 = std::clamp(col.ceilAt(X0), o0, std::max(o0, o1));
                i1 = std::clamp(col.floorAt(X1), i0, std::max(i0, o1));
            } else {
                // Insets are monotonic within a corner, so their extremes over the row are at
                // its top and bottom (rowColumns); the side is straight, and reaches the box's
                // edge, where the row reaches between the corners.
                const int* q = columns + 4 * (row - area.y);
                o0 = yt <= ey[3] && yb >= ey[0] ? col.floorAt(X0) : q[0];
                o1 = yt <= ey[2] && yb >= ey[1] ? col.ceilAt(X1) : q[3];
                i0 = std::clamp(q[1], o0, std::max(o0, o1));
                i1 = std::clamp(q[2], i0, std::max(i0, o1));
                // The corner (if any) each side of this row lies on follows from the row.
                const double py = row + 0.5;
                leftCorner = py < ey[0] && round[0] ? 0 : (py > ey[3] && round[3] ? 3 : -1);
                rightCorner = py < ey[1] && round[1] ? 1 : (py > ey[2] && round[2] ? 2 : -1);
            }
            if (o1 <= o0) continue;
            const uint8_t inner = uint8_t(v * 255 + 0.5);
            const bool run = i1 > i0 && inner != 0;
            if (!run) i0 = i1 = std::clamp(floorInt(mid), o0, o1);
            // Without a run the left side owns the columns left of the box's middle.
            // Arc columns: left of the left corner's centre, right of the right one's.
            int leftEnd = o0, rightStart = o1;
            const double py = row + 0.5;
            const uint32_t base = bands.base(row, top);
            if (leftCorner >= 0) {
                const int k = leftCorner;
                leftEnd = std::clamp(ceilInt(ex[k] - 0.5), o0, i0);
                const float dy = float(py - ey[k]);
                const float yy = dy * dy * ib2[k] - 1.f, gy2 = (dy * ib2[k]) * (dy * ib2[k]);
                for (int c = leftEnd - 4; c > o0 - 4; c -= 4)
                    jobs[nj++] = {float(c + 0.5 - ex[k]), yy, gy2, ia2[k], base + uint32_t(c)};
            }
            if (rightCorner >= 0) {
                const int k = rightCorner;
                rightStart = std::clamp(floorInt(ex[k] - 0.5) + 1, i1, o1);
                const float dy = float(py - ey[k]);
                const float yy = dy * dy * ib2[k] - 1.f, gy2 = (dy * ib2[k]) * (dy * ib2[k]);
                for (int c = rightStart; c < o1; c += 4)
                    jobs[nj++] = {float(c + 0.5 - ex[k]), yy, gy2, ia2[k], base + uint32_t(c)};
            }
            p[0] = o0, p[1] = i0, p[2] = i1, p[3] = o1, p[4] = leftEnd, p[5] = rightStart;
            p[6] = run ? inner : -1;
        }
        arcJobs(jobs, nj, band);
        for (int row = top; row < bottom; ++row) {
            if (row + kAhead < rowEnd) sink.prefetch(row + kAhead, area.x, lastCol);
            const int* p = plan + kPlan * (row - top);
            if (p[3] <= p[0]) continue;
            if (p[6] == kPlainRow) {
                // The box's straight middle: rows alike, in one call where the sink takes them.
                if constexpr (requires { sink.rectRows(0, 0, 0, 0, 0, 0, 0, false, 0); }) {
                    int count = 1;
                    while (row + count < bottom &&
                           plan[kPlan * (row + count - top) + 6] == kPlainRow)
                        ++count;
                    // One edge column each side at most; a whole one counts as the run's.
                    const int inner = std::max(0, p[3] - p[0] - 2);
                    sink.rectRows(row, count, rowEnd - row - count, p[0], plainRow[p[0]], inner,
                                  255, p[3] - p[0] > 1, plainRow[p[3] - 1]);
                    row += count - 1;
                } else {
                    sendRow(sink, row, p[0], plainI0, plainI1, p[3], plainRow, 255);
                }
                continue;
            }
            uint8_t* at = band + (row - top) * stride + 4 - area.x;
            const double v = std::min(double(row + 1), Y1) - std::max(double(row), Y0);
            // Straight-side pixels after the arcs (a right arc job may spill onto them).
            for (int c = p[4]; c < p[1]; ++c)
                at[c] = sideCoverage(c, v);
            for (int c = p[2]; c < p[5]; ++c)
                at[c] = sideCoverage(c, v);
            if (p[6] >= 0 && p[6] != 255) fillBytes(at + p[1], uint8_t(p[6]), p[2] - p[1]);
            sendRow(sink, row, p[0], p[1], p[2], p[3], at, uint8_t(std::max(p[6], 0)));
        }
    }
}

} // namespace zuv::canvas
