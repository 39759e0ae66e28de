#pragma once
// Antialiased scanline rasterizer by exact area coverage.
//
// Edges are accumulated into cells (one per touched pixel) holding the signed area the edge
// leaves in that pixel and the winding it carries to the pixels on its right; a sweep
// along each row turns them into coverage. Runs between cells have constant coverage and are
// handed out as runs, so a wide shape costs per edge and per row, not per pixel, before the
// composite. Non-zero takes |winding| clamped to 1, even-odd folds it (|w| mod 2, mirrored
// above 1), exact inside and a close estimate on pixels two edges share.

#include "path.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zuv::canvas {

struct IntRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    IntRect intersected(const IntRect& o) const;
    bool operator==(const IntRect&) const = default;
};

// Per-column accumulators for one row, reused between shapes.
// Four outline pixels of a round shape to compute (round_shape_coverage.h): the first
// pixel's x from the ellipse's centre, the row's terms, the ellipse's inverse square
// semi-axis and where the bytes go.
struct ArcJob {
    float dx0, yy, gy2, ia2;
    uint32_t dest;
};
struct RowScratch {
    std::vector<double> widths;
    std::vector<uint8_t> bytes;
    std::vector<ArcJob> jobs;
    std::vector<int> spans;   // o0, i0, i1, o1 per row
    std::vector<int> columns; // rounded boxes: the corner rows' columns (rowColumns)
};

class Rasterizer {
  public:
    // Starts a shape clipped to `clip` (device pixels); edges outside it still count for
    // the winding of pixels inside.
    void reset(const IntRect& clip);
    void addLine(PointF p0, PointF p1);
    void addPath(const Path& path, const Affine& toDevice, double tolerance = 0.05);

    // Rows and columns the shape covers inside the clip (empty when none).
    IntRect bounds() const;

    // Calls sink.run(y, x, n, coverage) for constant runs and sink.span(y, x, n, coverage*)
    // for pixel-by-pixel coverage, left to right, top to bottom; coverage 0 is skipped.
    template <class Sink> void sweep(FillRule rule, Sink& sink);

    static constexpr int kPrefetchRows = 4;

    // Scratch of coverage sources other than the sweep, kept with the rasterizer that
    // callers already reuse between shapes.
    RowScratch& rowScratch() { return rowScratch_; }

  private:
    struct Cell {
        int x;
        int next;
        float area;  // coverage this cell's edges leave in the pixel
        float cover; // winding carried to the pixels on the right
    };
    void addCell(int row, int x, float area, float cover);
    void addRowPiece(int row, float xa, float xb, float dy);
    void addClippedLine(double x0, double y0, double x1, double y1);

    IntRect clip_;
    std::vector<int> rowHead_; // per clip row, first cell index or -1
    std::vector<Cell> cells_;
    int minRow_ = 0, maxRow_ = -1, minCol_ = 0, maxCol_ = -1;
    int lastRow_ = -1, lastX_ = -1, lastCell_ = -1; // consecutive pieces often share a cell
    std::vector<uint8_t> spanBuffer_;
    RowScratch rowScratch_;
};

inline uint8_t coverageByte(float winding, FillRule rule) {
    float v = winding < 0 ? -winding : winding;
    if (rule == FillRule::EvenOdd) {
        v = v - 2.f * float(int(v * 0.5f));
        if (v > 1) v = 2 - v;
    } else if (v > 1) {
        v = 1;
    }
    return uint8_t(v * 255.f + 0.5f);
}

template <class Sink> void Rasterizer::sweep(FillRule rule, Sink& sink) {
    if (maxRow_ < minRow_) return;
    const int right = clip_.right();
    const int prefetchRight = std::min(maxCol_, right - 1);
    for (int row = minRow_; row < minRow_ + kPrefetchRows && row <= maxRow_; ++row)
        sink.prefetch(row, minCol_, prefetchRight);
    for (int row = minRow_; row <= maxRow_; ++row) {
        // Destination rows are the cache misses of small shapes; ask for them early.
        if (row + kPrefetchRows <= maxRow_)
            sink.prefetch(row + kPrefetchRows, minCol_, prefetchRight);
        int idx = rowHead_[size_t(row - clip_.y)];
        if (idx < 0) continue;
        float acc = 0;
        int spanStart = 0, spanLen = 0;
        auto flushSpan = [&] {
            if (spanLen > 0) sink.span(row, spanStart, spanLen, spanBuffer_.data());
            spanLen = 0;
        };
        while (idx >= 0) {
            const Cell& c = cells_[size_t(idx)];
            if (c.x >= right) break;
            if (spanLen > 0 && spanStart + spanLen != c.x) {
                flushSpan();
                // Constant run between the previous cell and this one.
            }
            if (spanLen == 0) spanStart = c.x;
            spanBuffer_[size_t(spanLen++)] = coverageByte(acc + c.area, rule);
            acc += c.cover;
            int nextX = c.next >= 0 ? cells_[size_t(c.next)].x : right;
            if (nextX > right) nextX = right;
            if (nextX > c.x + 1) {
                flushSpan();
                uint8_t cov = coverageByte(acc, rule);
                if (cov) sink.run(row, c.x + 1, nextX - c.x - 1, cov);
            }
            idx = c.next;
        }
        flushSpan();
    }
}

// Sink that writes coverage into an 8-bit mask (row-major, `stride` bytes per row, origin
// at device (originX, originY)).
struct MaskSink {
    uint8_t* data;
    int stride;
    int originX, originY;
    void prefetch(int, int, int) {}
    void run(int y, int x, int n, uint8_t c) {
        uint8_t* p = data + size_t(y - originY) * size_t(stride) + (x - originX);
        for (int i = 0; i < n; ++i)
            p[i] = c;
    }
    void span(int y, int x, int n, const uint8_t* c) {
        uint8_t* p = data + size_t(y - originY) * size_t(stride) + (x - originX);
        for (int i = 0; i < n; ++i)
            p[i] = c[i];
    }
};

} // namespace zuv::canvas
