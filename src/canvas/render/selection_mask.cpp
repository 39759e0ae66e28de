#include "selection_mask.h"

#include "blur.h"
#include "rasterizer.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

constexpr double kFar = 1e7; // grid pixels; far beyond any layer, still exact in floats

struct Rings {
    std::vector<std::vector<PointF>> rings;
    std::string error;
};

// The rings in page units. Any point that is not two finite numbers spoils the whole
// selection: dropping it would move an edge, filling more or less than was selected.
Rings readRings(const doc::Json& mask) {
    Rings out;
    const doc::Json* contours = mask.is_object() ? doc::field(mask, "contours") : nullptr;
    if (!contours || !contours->is_array()) {
        out.error = "adjustment-mask-invalid";
        return out;
    }
    size_t total = 0;
    for (const doc::Json& ring : *contours) {
        if (!ring.is_array()) {
            out.error = "adjustment-mask-invalid";
            return out;
        }
        total += ring.size();
        if (total > kMaxSelectionPoints) {
            out.error = "adjustment-mask-too-complex";
            return out;
        }
        std::vector<PointF> points;
        points.reserve(ring.size());
        for (const doc::Json& p : ring) {
            if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) {
                out.error = "adjustment-mask-invalid";
                return out;
            }
            double x = p[0].get<double>(), y = p[1].get<double>();
            if (!std::isfinite(x) || !std::isfinite(y)) {
                out.error = "adjustment-mask-invalid";
                return out;
            }
            points.push_back({x, y});
        }
        if (points.size() >= 3) out.rings.push_back(std::move(points));
    }
    if (out.rings.empty()) out.error = "adjustment-mask-empty";
    return out;
}

double featherOf(const doc::Json& mask) {
    const doc::Json* f = doc::field(mask, "feather");
    double v = f && f->is_number() ? f->get<double>() : 0;
    return std::isfinite(v) ? std::clamp(v, 0.0, kMaxSelectionFeather) : 0;
}

// Rasterizer cells an edge costs: about one per row and one per column it crosses inside
// `grid` (parts outside collapse onto the grid's sides).
double cellsOf(PointF a, PointF b, const IntRect& grid) {
    auto cx = [&](double x) { return std::clamp(x, double(grid.x), double(grid.right())); };
    auto cy = [&](double y) { return std::clamp(y, double(grid.y), double(grid.bottom())); };
    return std::abs(cy(b.y) - cy(a.y)) + std::abs(cx(b.x) - cx(a.x)) + 2;
}

} // namespace

double selectionFeatherSigma(double feather, double scale) {
    if (!std::isfinite(feather) || !std::isfinite(scale) || feather <= 0 || scale <= 0) return 0;
    double f = std::min(feather, kMaxSelectionFeather);
    return std::min(std::sqrt(f * (f + 1)) * scale, kMaxSelectionSigma);
}

SelectionCoverage selectionCoverage(const doc::Json& mask, const Affine& pageToGrid, int width,
                                    int height) {
    SelectionCoverage out;
    if (width <= 0 || height <= 0 || !pageToGrid.isFinite()) {
        out.error = "adjustment-mask-invalid";
        return out;
    }
    Rings read = readRings(mask);
    if (!read.error.empty()) {
        out.error = std::move(read.error);
        return out;
    }
    // Geometric mean of the axis scales: the grid pixels one document unit covers.
    double scale = std::sqrt(std::abs(pageToGrid.a * pageToGrid.d - pageToGrid.b * pageToGrid.c));
    double sigma = selectionFeatherSigma(featherOf(mask), scale);
    // The blur treats pixels beyond its plane as empty: pad so the grid's own edge is not
    // faded where the selection runs past it.
    int pad = sigma > 0 ? int(std::ceil(3 * sigma)) : 0;
    IntRect grid{-pad, -pad, width + 2 * pad, height + 2 * pad};

    std::vector<std::vector<PointF>> mapped;
    mapped.reserve(read.rings.size());
    double cells = 0;
    for (const auto& ring : read.rings) {
        std::vector<PointF> pts;
        pts.reserve(ring.size());
        for (PointF p : ring) {
            PointF q = pageToGrid.map(p);
            pts.push_back({std::clamp(q.x, -kFar, kFar), std::clamp(q.y, -kFar, kFar)});
        }
        for (size_t i = 0; i < pts.size() && cells <= kMaxSelectionCells; ++i)
            cells += cellsOf(pts[i], pts[(i + 1) % pts.size()], grid);
        if (cells > kMaxSelectionCells) {
            out.error = "adjustment-mask-too-complex";
            return out;
        }
        mapped.push_back(std::move(pts));
    }

    std::vector<uint8_t> plane(size_t(grid.width) * size_t(grid.height), 0);
    Rasterizer raster;
    raster.reset(grid);
    for (const auto& pts : mapped)
        for (size_t i = 0; i < pts.size(); ++i)
            raster.addLine(pts[i], pts[(i + 1) % pts.size()]); // rings are closed
    MaskSink sink{plane.data(), grid.width, grid.x, grid.y};
    raster.sweep(FillRule::EvenOdd, sink);
    if (sigma > 0) gaussianBlurPlane(plane.data(), grid.width, grid.height, grid.width, sigma);

    out.width = width;
    out.height = height;
    if (pad == 0) {
        out.data = std::move(plane);
    } else {
        out.data.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            std::copy_n(plane.data() + size_t(y + pad) * size_t(grid.width) + size_t(pad),
                        size_t(width), out.data.data() + size_t(y) * size_t(width));
    }
    out.any = std::any_of(out.data.begin(), out.data.end(), [](uint8_t c) { return c != 0; });
    return out;
}

} // namespace zuv::canvas
