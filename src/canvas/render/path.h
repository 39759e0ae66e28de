#pragma once
// Our own path type: what the rasterizer consumes. Subpaths are always filled as closed.
// Coordinates are whatever space the caller builds in; an Affine maps them to device pixels.

#include <QPainterPath>
#include <QTransform>

#include <array>
#include <cstdint>
#include <vector>

namespace zuv::canvas {

struct PointF {
    double x = 0, y = 0;
};

// x' = a x + c y + e, y' = b x + d y + f (the QTransform m11 m12 m21 m22 dx dy layout).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    PointF map(PointF p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // this after `inner`: p -> this(inner(p)).
    Affine after(const Affine& inner) const;
    static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine fromQt(const QTransform& t) {
        return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    }
    QTransform toQt() const { return QTransform(a, b, c, d, e, f); }
    // The inverse; all NaN when the matrix is singular or not finite.
    Affine inverted() const;
    // Largest stretch of a unit vector, for tolerances and blur radii.
    double maxScale() const;
    bool isFinite() const;
};

enum class FillRule : uint8_t { NonZero, EvenOdd };

// What a path is when it is one ellipse or one rounded box and nothing else, so that the
// fill can cover it analytically instead of flattening its curves. Radii as addRoundedRect
// takes them (top-left, top-right, bottom-right, bottom-left).
struct ShapeHint {
    enum class Kind : uint8_t { None, Ellipse, RoundedRect };
    Kind kind = Kind::None;
    double x = 0, y = 0, w = 0, h = 0;
    std::array<double, 4> r{};
};

class Path {
  public:
    enum class Verb : uint8_t { Move, Line, Quad, Cubic, Close };

    void clear() {
        verbs_.clear();
        points_.clear();
        hint_ = {};
    }
    bool empty() const { return verbs_.empty(); }

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void quadTo(double cx, double cy, double x, double y);
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void close();

    void addRect(double x, double y, double w, double h);
    // Radii top-left, top-right, bottom-right, bottom-left; each corner a quarter ellipse
    // approximated by one cubic. Callers resolve overlapping radii first.
    void addRoundedRect(double x, double y, double w, double h, const std::array<double, 4>& r);
    void addEllipse(double x, double y, double w, double h);
    void addPath(const Path& other);

    const std::vector<Verb>& verbs() const { return verbs_; }
    const std::vector<PointF>& points() const { return points_; }
    // Set by addEllipse / addRoundedRect on an empty path; any further change clears it.
    const ShapeHint& hint() const { return hint_; }

    static Path fromQt(const QPainterPath& path);
    QPainterPath toQt() const;

  private:
    std::vector<Verb> verbs_;
    std::vector<PointF> points_;
    ShapeHint hint_;
};

// Calls line(p0, p1) for every straight piece of the flattened, mapped path, closing each
// subpath. `tolerance` is the largest allowed distance, in device pixels, between a curve
// and its chords. Non-finite points end the current subpath.
template <class LineFn>
void flattenPath(const Path& path, const Affine& m, double tolerance, LineFn&& line);

} // namespace zuv::canvas

#include "path_flatten.inl"
