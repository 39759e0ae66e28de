/*
 * Builds the paths to be filled and does the affine arithmetic that places them. A path is two
 * lists, verbs and points; the verb alone says how many points belong to it, so an append must
 * extend both in step and a reader walks them with a running index. The segment calls drop the
 * shape hint, so the rounded box and the ellipse set it as their last step, and only if the path
 * was empty when they began. A path read from Qt is replayed through those segment calls and ends
 * up without a hint.
 */
#include "path.h"

#include <cmath>

namespace zuv::canvas {

namespace {
// Cubic control distance for a quarter circle of radius 1.
constexpr double kKappa = 0.5522847498307936;
} // namespace

// `m` acts first, so order matters: scaling by 2 after a shift of 5 gives e = 2 * 5 + 0 = 10, the
// other way round e = 5.
Affine Affine::after(const Affine& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

Affine Affine::inverted() const {
    double det = a * d - b * c;
    // The negated comparison also catches a NaN determinant. The limit is absolute, so a uniform
    // scale below 1e-6 counts as singular too.
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return {NAN, NAN, NAN, NAN, NAN, NAN};
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
}

double Affine::maxScale() const {
    // Largest singular value of the 2x2 part.
    double s1 = a * a + b * b + c * c + d * d;
    double det = a * d - b * c;
    // Rounding can push the difference just below zero for a rotation or uniform scale, and its
    // root would be NaN. Scales 3 and 2: s1 = 13, det = 6, disc = 5, result sqrt(9) = 3.
    double disc = std::sqrt(std::max(0.0, s1 * s1 - 4 * det * det));
    return std::sqrt((s1 + disc) / 2);
}

bool Affine::isFinite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(e) && std::isfinite(f);
}

void Path::moveTo(double x, double y) {
    hint_ = {};
    verbs_.push_back(Verb::Move);
    points_.push_back({x, y});
}

void Path::lineTo(double x, double y) {
    hint_ = {};
    if (verbs_.empty()) return moveTo(x, y);
    verbs_.push_back(Verb::Line);
    points_.push_back({x, y});
}

void Path::quadTo(double cx, double cy, double x, double y) {
    hint_ = {};
    // Without a current point the curve starts at its own first control point, so the list still
    // begins with a Move.
    if (verbs_.empty()) moveTo(cx, cy);
    verbs_.push_back(Verb::Quad);
    points_.push_back({cx, cy});
    points_.push_back({x, y});
}

void Path::cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    hint_ = {};
    if (verbs_.empty()) moveTo(c1x, c1y);
    verbs_.push_back(Verb::Cubic);
    points_.push_back({c1x, c1y});
    points_.push_back({c2x, c2y});
    points_.push_back({x, y});
}

void Path::close() {
    hint_ = {};
    // Close owns no points, and a second one in a row adds nothing.
    if (!verbs_.empty() && verbs_.back() != Verb::Close) verbs_.push_back(Verb::Close);
}

void Path::addRect(double x, double y, double w, double h) {
    moveTo(x, y);
    lineTo(x + w, y);
    lineTo(x + w, y + h);
    lineTo(x, y + h);
    close();
}

void Path::addRoundedRect(double x, double y, double w, double h, const std::array<double, 4>& r) {
    if (r[0] <= 0 && r[1] <= 0 && r[2] <= 0 && r[3] <= 0) return addRect(x, y, w, h);
    const bool wasEmpty = verbs_.empty();
    // Control points are measured from the box corner, not the tangent point: radius 10 puts them
    // about 4.48 from the corner.
    const double k = 1 - kKappa;
    double tl = std::max(0.0, r[0]), tr = std::max(0.0, r[1]), br = std::max(0.0, r[2]),
           bl = std::max(0.0, r[3]);
    moveTo(x + tl, y);
    lineTo(x + w - tr, y);
    if (tr > 0) cubicTo(x + w - tr * k, y, x + w, y + tr * k, x + w, y + tr);
    lineTo(x + w, y + h - br);
    if (br > 0) cubicTo(x + w, y + h - br * k, x + w - br * k, y + h, x + w - br, y + h);
    lineTo(x + bl, y + h);
    if (bl > 0) cubicTo(x + bl * k, y + h, x, y + h - bl * k, x, y + h - bl);
    lineTo(x, y + tl);
    if (tl > 0) cubicTo(x, y + tl * k, x + tl * k, y, x + tl, y);
    close();
    if (wasEmpty) hint_ = {ShapeHint::Kind::RoundedRect, x, y, w, h, {tl, tr, br, bl}};
}

void Path::addEllipse(double x, double y, double w, double h) {
    const bool wasEmpty = verbs_.empty();
    double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    double kx = rx * kKappa, ky = ry * kKappa;
    moveTo(cx + rx, cy);
    cubicTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    cubicTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    cubicTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    cubicTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    close();
    if (wasEmpty) hint_ = {ShapeHint::Kind::Ellipse, x, y, w, h, {}};
}

void Path::addPath(const Path& other) {
    // Must be decided before the inserts, while verbs_ still shows whether this path was empty.
    hint_ = verbs_.empty() ? other.hint_ : ShapeHint{};
    verbs_.insert(verbs_.end(), other.verbs_.begin(), other.verbs_.end());
    points_.insert(points_.end(), other.points_.begin(), other.points_.end());
}

Path Path::fromQt(const QPainterPath& qp) {
    Path p;
    for (int i = 0; i < qp.elementCount(); ++i) {
        const QPainterPath::Element& e = qp.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            p.moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            p.lineTo(e.x, e.y);
            break;
        case QPainterPath::CurveToElement: {
            const auto& c2 = qp.elementAt(i + 1);
            const auto& end = qp.elementAt(i + 2);
            p.cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
            // Qt stores a cubic as three elements; the loop's own ++i passes the first, this the
            // other two.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return p;
}

QPainterPath Path::toQt() const {
    QPainterPath qp;
    // Index of the next unread point; each case advances it by exactly what its verb owns, or all
    // later segments would shift.
    size_t k = 0;
    for (Verb v : verbs_) {
        switch (v) {
        case Verb::Move:
            qp.moveTo(points_[k].x, points_[k].y);
            ++k;
            break;
        case Verb::Line:
            qp.lineTo(points_[k].x, points_[k].y);
            ++k;
            break;
        case Verb::Quad:
            qp.quadTo(points_[k].x, points_[k].y, points_[k + 1].x, points_[k + 1].y);
            k += 2;
            break;
        case Verb::Cubic:
            qp.cubicTo(points_[k].x, points_[k].y, points_[k + 1].x, points_[k + 1].y,
                       points_[k + 2].x, points_[k + 2].y);
            k += 3;
            break;
        case Verb::Close:
            qp.closeSubpath();
            break;
        }
    }
    return qp;
}

} // namespace zuv::canvas
