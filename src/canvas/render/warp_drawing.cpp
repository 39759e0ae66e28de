/*
 * Reads a node's distortion and paints a picture through it. readWarp picks one source from the
 * node's fields and reduces it to a WarpSpec, or to an empty one when nothing would move.
 * warpGridOf turns that into a grid of points stored row by row as fractions of the node's box.
 * drawWarped scales the points to the box, maps them to device space, cuts each active cell into
 * two triangles and gathers their pixels in a scratch layer, which is composited onto the surface
 * once at the end.
 */
#include "warp_drawing.h"

#include "limits.h"
#include "node_shape.h"
#include "paint_shader.h"
#include "pixel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zuv::canvas {

namespace {

std::optional<PointF> pointOf(const doc::Json& v) {
    auto x = doc::finiteNumber(v, "x"), y = doc::finiteNumber(v, "y");
    if (!x || !y) return std::nullopt;
    return PointF{*x, *y};
}

PointF lerp(PointF a, PointF b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Compares box fractions, so the tolerance scales with the node: 1e-4 is 0.1 units on a side of
// 1000.
bool near(PointF a, PointF b) {
    return std::fabs(a.x - b.x) <= 1e-4 && std::fabs(a.y - b.y) <= 1e-4;
}

// Corners run top left, top right, bottom right, bottom left, which is why the lower edge goes
// from c[3] to c[2]. Points are bilinear blends: with c[2] pulled to (2, 2) and the others at the
// unit square, the middle point lies halfway between (0.5, 0) and (1, 1.5), at (0.75, 0.75).
WarpGrid fromCorners(const std::array<PointF, 4>& c) {
    constexpr int n = 6;
    WarpGrid g{n, n, {}, {}};
    for (int r = 0; r <= n; ++r)
        for (int col = 0; col <= n; ++col) {
            double u = double(col) / n, v = double(r) / n;
            g.points.push_back(lerp(lerp(c[0], c[1], u), lerp(c[3], c[2], u), v));
        }
    return g;
}

// Samples a bicubic Bezier patch; p must hold 16 control points in rows of four, which readWarp
// ensures by requiring a 3 x 3 mesh for a curve. The subdivision follows the drawing scale so that
// the facets stay small: scale 1 gives 12 cells a side, 2 gives 24, and 4 or more gives 48.
WarpGrid fromCurve(const std::vector<PointF>& p, double drawScale) {
    double s = std::isfinite(drawScale) ? std::clamp(drawScale, 1.0, 8.0) : 1;
    int n = std::clamp(int(std::lround(12 * s)), 12, 48);
    auto bern = [](int i, double t) {
        double u = 1 - t;
        switch (i) {
        case 0:
            return u * u * u;
        case 1:
            return 3 * t * u * u;
        case 2:
            return 3 * t * t * u;
        default:
            return t * t * t;
        }
    };
    WarpGrid g{n, n, {}, {}};
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c) {
            double u = double(c) / n, v = double(r) / n;
            PointF q{0, 0};
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    // i picks the control row and goes with v, j the column and goes with u. The
                    // sixteen weights sum to one, so the result is a weighted mean of the control
                    // points.
                    double w = bern(i, v) * bern(j, u);
                    q.x += w * p[size_t(4 * i + j)].x;
                    q.y += w * p[size_t(4 * i + j)].y;
                }
            g.points.push_back(q);
        }
    return g;
}

// Affine taking triangle s onto triangle d; false when either is degenerate.
bool triangleMap(const std::array<PointF, 3>& s, const std::array<PointF, 3>& d, Affine& out) {
    double sx1 = s[1].x - s[0].x, sy1 = s[1].y - s[0].y, sx2 = s[2].x - s[0].x,
           sy2 = s[2].y - s[0].y;
    double det = sx1 * sy2 - sx2 * sy1;
    // det is twice the signed area of s. The negated test also turns away NaN, which a plain "less
    // than" would let through.
    if (!(std::fabs(det) >= 1e-6)) return false;
    double dx1 = d[1].x - d[0].x, dy1 = d[1].y - d[0].y, dx2 = d[2].x - d[0].x,
           dy2 = d[2].y - d[0].y;
    // [a c; b d] = D S^-1
    out.a = (dx1 * sy2 - dx2 * sy1) / det;
    out.c = (dx2 * sx1 - dx1 * sx2) / det;
    out.b = (dy1 * sy2 - dy2 * sy1) / det;
    out.d = (dy2 * sx1 - dy1 * sx2) / det;
    // The linear part came from edge vectors alone; the translation now places s[0] exactly on
    // d[0].
    out.e = d[0].x - out.a * s[0].x - out.c * s[0].y;
    out.f = d[0].y - out.b * s[0].x - out.d * s[0].y;
    return out.isFinite();
}

// The older page-space quad as box fractions; false when unusable.
bool quadFractions(const doc::Node& node, std::array<PointF, 4>& out) {
    const doc::Json* quad = node.get("perspectiveQuad");
    if (!quad || !quad->is_array() || quad->size() != 4) return false;
    double w = node.width(), h = node.height();
    Affine toLocal = nodeToPage(node).inverted();
    if (!(w > 0) || !(h > 0) || !toLocal.isFinite()) return false;
    for (size_t i = 0; i < 4; ++i) {
        auto p = pointOf((*quad)[i]);
        if (!p) return false;
        // Undoes the node's own transform, so that the quad becomes relative to its box: a local x
        // of 50 in a node 200 wide is 0.25.
        PointF local = toLocal.map(*p);
        out[i] = {local.x / w, local.y / h};
        if (!std::isfinite(out[i].x) || !std::isfinite(out[i].y)) return false;
    }
    return true;
}

} // namespace

WarpSpec readWarp(const doc::Node& node) {
    const std::array<PointF, 4> unit = {PointF{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Like the bounds, the page quad comes first.
    if (std::array<PointF, 4> q; quadFractions(node, q)) {
        bool identity = true;
        for (size_t i = 0; i < 4; ++i)
            identity &= near(q[i], unit[i]);
        // A usable quad settles the matter even when it changes nothing: the corners and the mesh
        // are not consulted after it.
        if (identity) return {};
        return {WarpSpec::Kind::Corners, q, {}};
    }
    if (const doc::Json* corners = node.get("perspectiveCorners");
        corners && corners->is_array() && corners->size() == 4) {
        std::array<PointF, 4> c;
        bool ok = true, identity = true;
        for (size_t i = 0; i < 4; ++i) {
            auto p = pointOf((*corners)[i]);
            ok &= bool(p);
            // An unreadable corner takes its unit position only to keep the array filled; ok is
            // then false, and the search goes on to the mesh. Readable corners that match the unit
            // square end it with no warp.
            c[i] = p.value_or(unit[i]);
            identity &= near(c[i], unit[i]);
        }
        if (ok && !identity) return {WarpSpec::Kind::Corners, c, {}};
        if (ok) return {};
    }
    const doc::Json* mesh = node.get("warpMesh");
    if (!mesh || !mesh->is_object()) return {};
    auto cols = doc::finiteNumber(*mesh, "cols"), rows = doc::finiteNumber(*mesh, "rows");
    const doc::Json* pts = doc::field(*mesh, "points");
    if (!cols || !rows || *cols < 1 || *rows < 1 || *cols > 64 || *rows > 64 || !pts ||
        !pts->is_array())
        return {};
    // Fractional counts are truncated, so 3.7 columns become 3; the range test above keeps both
    // counts within 1 to 64.
    WarpGrid g{int(*cols), int(*rows), {}, {}};
    bool identity = true;
    for (const doc::Json& p : *pts) {
        auto q = pointOf(p);
        if (!q) return {};
        g.points.push_back(*q);
        auto u = doc::finiteNumber(p, "origU"), v = doc::finiteNumber(p, "origV");
        // A mesh is at rest when each point sits at its own origU and origV. A point lacking
        // either counts as moved.
        identity &= u && v && near(*q, {*u, *v});
    }
    // Cells need one more point than their number each way, 16 for a 3 x 3 mesh. Later indexing
    // into the grid relies on this count.
    if (g.points.size() != size_t(g.cols + 1) * size_t(g.rows + 1)) return {};
    bool allActive = true;
    // A list whose length does not match the cells is ignored, and an empty active list means that
    // all cells are drawn.
    if (const doc::Json* cells = doc::field(*mesh, "activeCells");
        cells && cells->is_array() && cells->size() == size_t(g.cols) * size_t(g.rows)) {
        for (const doc::Json& c : *cells) {
            bool on = (c.is_number() && c.get<double>() != 0) || (c.is_boolean() && c.get<bool>());
            g.active.push_back(on);
            allActive &= on;
        }
    }
    // An undistorted mesh must still be drawn as a warp when some of its cells are switched off.
    if (identity && allActive) return {};
    bool curve = doc::isTrue(*mesh, "isCurve") && g.cols == 3 && g.rows == 3;
    return {curve ? WarpSpec::Kind::Curve : WarpSpec::Kind::Mesh, {}, std::move(g)};
}

WarpGrid warpGridOf(const WarpSpec& warp, double drawScale) {
    switch (warp.kind) {
    case WarpSpec::Kind::Corners:
        return fromCorners(warp.corners);
    case WarpSpec::Kind::Mesh:
        return warp.mesh;
    case WarpSpec::Kind::Curve:
        return fromCurve(warp.mesh.points, drawScale);
    default:
        return {};
    }
}

WarpGrid warpGridOf(const doc::Node& node, double drawScale) {
    return warpGridOf(readWarp(node), drawScale);
}

void drawWarped(Rasterizer& rasterizer, const Surface& surface, const QImage& picture,
                double pictureScale, const WarpGrid& grid, double width, double height,
                const Affine& localToDevice, BlendMode mode, double opacity, const Mask* clip) {
    if (grid.empty() || picture.isNull()) return;
    std::vector<PointF> device(grid.points.size());
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (size_t i = 0; i < device.size(); ++i) {
        device[i] = localToDevice.map({grid.points[i].x * width, grid.points[i].y * height});
        // Far beyond any stage: a broken mesh, not a picture (and no safe int bounds).
        if (!(std::fabs(device[i].x) < 1e7) || !(std::fabs(device[i].y) < 1e7)) return;
        x0 = std::min(x0, device[i].x);
        y0 = std::min(y0, device[i].y);
        x1 = std::max(x1, device[i].x);
        y1 = std::max(y1, device[i].y);
    }
    // Rounds outwards and adds a pixel of margin on each side for antialiased edges: x from 2.3 to
    // 7.6 gives a start of 1 and a width of 8.
    IntRect bounds{int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, 0, 0};
    bounds.width = int(std::min(double(kMaxDeviceSide), std::ceil(x1) - bounds.x + 1));
    bounds.height = int(std::min(double(kMaxDeviceSide), std::ceil(y1) - bounds.y + 1));
    IntRect rect =
        bounds.intersected(clip ? surface.rect().intersected(clip->rect) : surface.rect());
    if (rect.empty()) return;
    QImage scratch(rect.width, rect.height, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull()) return;
    scratch.fill(0);
    Surface ss = Surface::of(scratch);
    Affine toScratch = Affine::translation(-rect.x, -rect.y);
    std::vector<uint32_t> row(size_t(rect.width));
    auto at = [&](int c, int r) { return size_t(r) * size_t(grid.cols + 1) + size_t(c); };
    // Where a grid point lies in the undistorted picture, in picture pixels. The spacing is even,
    // whatever origU and origV say.
    auto source = [&](int c, int r) {
        return PointF{double(c) / grid.cols * width * pictureScale,
                      double(r) / grid.rows * height * pictureScale};
    };
    auto triangle = [&](std::array<PointF, 3> src, std::array<PointF, 3> dst) {
        for (PointF& p : dst)
            p = toScratch.map(p);
        Affine toSource;
        // The map runs from scratch to picture because the shader needs a picture position for
        // each pixel it fills. Triangles squashed to almost no area are skipped here.
        if (!triangleMap(dst, src, toSource)) return;
        Path tri;
        tri.moveTo(dst[0].x, dst[0].y);
        tri.lineTo(dst[1].x, dst[1].y);
        tri.lineTo(dst[2].x, dst[2].y);
        tri.close();
        Mask m = rasterizeMask(rasterizer, tri, {}, FillRule::NonZero, ss.rect());
        if (m.empty()) return;
        ImageShader shader(picture, toSource, false, 1);
        // Added, not blended: coverages of neighbouring triangles sum to one on their edge.
        for (int y = m.rect.y; y < m.rect.bottom(); ++y) {
            shader.shade(y, m.rect.x, m.rect.width, row.data());
            const uint8_t* cov = m.row(y);
            uint32_t* d = ss.row(y) + m.rect.x;
            for (int i = 0; i < m.rect.width; ++i) {
                if (!cov[i]) continue;
                uint32_t s = byteMul(row[size_t(i)], cov[i]), out = 0;
                // Adds the four channels separately and stops at 255; rounding can bring a shared
                // edge to 128 + 128, which would otherwise carry into the next channel.
                for (int shift = 0; shift < 32; shift += 8)
                    out |= std::min(255u, ((d[i] >> shift) & 255) + ((s >> shift) & 255)) << shift;
                d[i] = out;
            }
        }
    };
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.cols; ++c) {
            if (!grid.active.empty() && !grid.active[size_t(r) * size_t(grid.cols) + size_t(c)])
                continue;
            PointF tl = device[at(c, r)], tr = device[at(c + 1, r)];
            PointF bl = device[at(c, r + 1)], br = device[at(c + 1, r + 1)];
            // Both triangles use the diagonal from top right to bottom left, in the picture as on
            // the device, so they meet without a gap.
            triangle({source(c, r), source(c + 1, r), source(c, r + 1)}, {tl, tr, bl});
            triangle({source(c + 1, r), source(c + 1, r + 1), source(c, r + 1)}, {tr, br, bl});
        }
    // Blend mode, opacity and clip act once on the finished picture; applied per triangle they
    // would show the seams.
    compositeLayer(surface, ss, rect, mode, opacity, clip);
}

} // namespace zuv::canvas
