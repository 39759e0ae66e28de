#include "rasterizer.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

IntRect IntRect::intersected(const IntRect& o) const {
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(right(), o.right()), y1 = std::min(bottom(), o.bottom());
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

void Rasterizer::reset(const IntRect& clip) {
    // Clear only the rows the previous shape touched.
    for (int r = minRow_; r <= maxRow_; ++r)
        rowHead_[size_t(r - clip_.y)] = -1;
    clip_ = clip.empty() ? IntRect{} : clip;
    if (rowHead_.size() < size_t(clip_.height)) rowHead_.resize(size_t(clip_.height), -1);
    if (spanBuffer_.size() < size_t(clip_.width) + 1) spanBuffer_.resize(size_t(clip_.width) + 1);
    cells_.clear();
    lastRow_ = lastX_ = lastCell_ = -1;
    minRow_ = clip_.y + clip_.height;
    maxRow_ = clip_.y - 1;
    minCol_ = clip_.right();
    maxCol_ = clip_.x - 1;
}

IntRect Rasterizer::bounds() const {
    if (maxRow_ < minRow_ || maxCol_ < minCol_) return {};
    // Subpaths are always closed, so the winding is back to zero after the last cell of a
    // row; cells collapsed onto the clip's right edge lie at clip.right().
    int right = std::min(maxCol_ + 1, clip_.right());
    return {minCol_, minRow_, right - minCol_, maxRow_ - minRow_ + 1};
}

__attribute__((always_inline)) inline void Rasterizer::addCell(int row, int x, float area,
                                                               float cover) {
    if (row == lastRow_ && x == lastX_) {
        cells_[size_t(lastCell_)].area += area;
        cells_[size_t(lastCell_)].cover += cover;
        return;
    }
    int& head = rowHead_[size_t(row - clip_.y)];
    int prev = -1, cur = head;
    if (row == lastRow_ && lastX_ < x) { // pieces run left to right: resume the walk
        prev = lastCell_;
        cur = cells_[size_t(lastCell_)].next;
    }
    while (cur >= 0 && cells_[size_t(cur)].x < x) {
        prev = cur;
        cur = cells_[size_t(cur)].next;
    }
    lastRow_ = row;
    lastX_ = x;
    if (cur >= 0 && cells_[size_t(cur)].x == x) {
        lastCell_ = cur;
        cells_[size_t(cur)].area += area;
        cells_[size_t(cur)].cover += cover;
        return;
    }
    // Indices, not pointers: push_back may move the cells.
    cells_.push_back({x, cur, area, cover});
    int added = int(cells_.size() - 1);
    lastCell_ = added;
    if (prev < 0)
        head = added;
    else
        cells_[size_t(prev)].next = added;
    if (row < minRow_) minRow_ = row;
    if (row > maxRow_) maxRow_ = row;
    if (x < minCol_) minCol_ = x;
    if (x > maxCol_) maxCol_ = x;
}

// One piece of an edge inside one row: x from xa to xb (both within the clip, so never
// negative and int() is floor), signed height dy.
void Rasterizer::addRowPiece(int row, float xa, float xb, float dy) {
    int ca = int(xa), cb = int(xb);
    if (ca == cb) {
        float mid = (xa + xb) * 0.5f - float(ca);
        addCell(row, ca, dy * (1 - mid), dy);
        return;
    }
    // Walk the columns from left to right; dy is shared out by the x extent of each piece.
    float xl = xa, xr = xb;
    if (xl > xr) std::swap(xl, xr);
    float perX = dy / (xr - xl);
    int c0 = int(xl), c1 = int(xr);
    for (int c = c0; c <= c1; ++c) {
        float p0 = c == c0 ? xl : float(c), p1 = c == c1 ? xr : float(c + 1);
        if (p1 <= p0) continue;
        float pdy = (p1 - p0) * perX;
        float mid = (p0 + p1) * 0.5f - float(c);
        addCell(row, c, pdy * (1 - mid), pdy);
    }
}

void Rasterizer::addClippedLine(double x0, double y0, double x1, double y1) {
    // y already within [clip.y, clip.bottom()], x within [clip.x, clip.right()].
    if (y0 == y1) return;
    double sign = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        sign = -1;
    }
    const double left = clip_.x, right = clip_.right();
    int r0 = int(y0);
    int r1 = std::min(int(std::ceil(y1)) - 1, clip_.bottom() - 1);
    if (r0 == r1) {
        addRowPiece(r0, float(std::clamp(x0, left, right)), float(std::clamp(x1, left, right)),
                    float((y1 - y0) * sign));
        return;
    }
    double dxdy = (x1 - x0) / (y1 - y0);
    for (int r = r0; r <= r1; ++r) {
        double ya = std::max(y0, double(r)), yb = std::min(y1, double(r + 1));
        if (yb <= ya) continue;
        double xa = std::clamp(x0 + (ya - y0) * dxdy, left, right);
        double xb = std::clamp(x0 + (yb - y0) * dxdy, left, right);
        addRowPiece(r, float(xa), float(xb), float((yb - ya) * sign));
    }
}

void Rasterizer::addLine(PointF p0, PointF p1) {
    if (clip_.empty()) return;
    double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    const double top = clip_.y, bottom = clip_.bottom();
    if (y0 == y1 || (y0 <= top && y1 <= top) || (y0 >= bottom && y1 >= bottom)) return;
    const double left = clip_.x, right = clip_.right();
    if (y0 >= top && y1 >= top && y0 <= bottom && y1 <= bottom && x0 >= left && x1 >= left &&
        x0 <= right && x1 <= right)
        return addClippedLine(x0, y0, x1, y1); // wholly inside: the common case
    // Clip vertically: rows outside the clip are never drawn and carry nothing sideways.
    auto xAt = [&](double y) { return x0 + (x1 - x0) * ((y - y0) / (y1 - y0)); };
    double ya = std::clamp(y0, top, bottom), yb = std::clamp(y1, top, bottom);
    double xa = ya == y0 ? x0 : xAt(ya), xb = yb == y1 ? x1 : xAt(yb);
    // Split where the line crosses the clip's left and right edges, so that the parts
    // outside collapse onto the edge (left: full winding for the row; right: nothing).
    double cuts[2];
    int n = 0;
    for (double edge : {double(clip_.x), double(clip_.right())}) {
        if ((xa < edge && xb > edge) || (xa > edge && xb < edge)) {
            double t = (edge - xa) / (xb - xa);
            cuts[n++] = t;
        }
    }
    if (n == 2 && cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
    double px = xa, py = ya;
    for (int i = 0; i <= n; ++i) {
        double t = i < n ? cuts[i] : 1.0;
        double qx = i < n ? xa + (xb - xa) * t : xb;
        double qy = i < n ? ya + (yb - ya) * t : yb;
        addClippedLine(px, py, qx, qy);
        px = qx;
        py = qy;
    }
}

void Rasterizer::addPath(const Path& path, const Affine& toDevice, double tolerance) {
    flattenPath(path, toDevice, tolerance, [this](PointF a, PointF b) { addLine(a, b); });
}

} // namespace zuv::canvas
