#include "round_shape_coverage.h"

namespace zuv::canvas {

bool deviceRoundShapeOf(const Path& path, const Affine& m, DeviceRoundShape& out) {
    const ShapeHint& h = path.hint();
    if (h.kind == ShapeHint::Kind::None || m.b != 0 || m.c != 0) return false;
    if (!m.isFinite() || m.a == 0 || m.d == 0) return false;
    double xa = m.a * h.x + m.e, xb = m.a * (h.x + h.w) + m.e;
    double ya = m.d * h.y + m.f, yb = m.d * (h.y + h.h) + m.f;
    out = {};
    out.x0 = std::min(xa, xb);
    out.x1 = std::max(xa, xb);
    out.y0 = std::min(ya, yb);
    out.y1 = std::max(ya, yb);
    // Far beyond any surface: the rasterizer clips such shapes without int overflow.
    constexpr double kFar = 1 << 24;
    for (double v : {out.x0, out.x1, out.y0, out.y1})
        if (!std::isfinite(v) || std::fabs(v) > kFar) return false;
    const double w = out.x1 - out.x0, hh = out.y1 - out.y0;
    if (h.kind == ShapeHint::Kind::Ellipse) {
        out.ellipse = true;
        return w >= 2 * kMinRoundRadius && hh >= 2 * kMinRoundRadius;
    }
    const double sx = std::fabs(m.a), sy = std::fabs(m.d);
    // A mirrored mapping swaps the corners.
    const bool flipX = m.a < 0, flipY = m.d < 0;
    for (int k = 0; k < 4; ++k) {
        bool right = k == 1 || k == 2, bottom = k >= 2;
        int from = (right != flipX) ? ((bottom != flipY) ? 2 : 1) : ((bottom != flipY) ? 3 : 0);
        double r = h.r[size_t(from)];
        if (!(r >= 0)) return false;
        out.rx[k] = r * sx;
        out.ry[k] = r * sy;
        if (r > 0 && (out.rx[k] < kMinCornerRadius || out.ry[k] < kMinCornerRadius)) return false;
    }
    // Corners that overlap are left to the path, which draws what the curves say.
    const double eps = 1e-9;
    return out.rx[0] + out.rx[1] <= w + eps && out.rx[3] + out.rx[2] <= w + eps &&
           out.ry[0] + out.ry[3] <= hh + eps && out.ry[1] + out.ry[2] <= hh + eps;
}

IntRect roundShapeBounds(const DeviceRoundShape& s, const IntRect& clip) {
    // Shapes reach here within kFar of the origin, so the conversions cannot overflow.
    int x0 = int(std::floor(s.x0)), y0 = int(std::floor(s.y0));
    int x1 = int(std::ceil(s.x1)), y1 = int(std::ceil(s.y1));
    return IntRect{x0, y0, x1 - x0, y1 - y0}.intersected(clip);
}

} // namespace zuv::canvas
