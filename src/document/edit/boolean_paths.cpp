/*
 * Turns the JSON sources of a boolean into outlines and combines them into one. A source is built
 * in its own box from (0, 0), then mirrored, sheared, rotated and moved into place. Each
 * combination is worked out as polygons with Clipper, while 2Geom tries to keep the curves; its
 * result is taken if its area agrees with the polygons, which otherwise serve as the answer. An
 * outline does not say how it is filled, so the fill rule has to travel beside it from step to
 * step. The final outline can be written out as pen points.
 */
#include "boolean_paths.h"

#include "document/normalise.h"

#include <2geom/bezier-curve.h>
#include <2geom/intersection-graph.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>
#include <clipper.hpp>

#include <algorithm>
#include <cmath>

namespace zuv::doc::geom {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kArcK = 0.5522847498307936; // cubic quarter circle
constexpr int kMaxSourceDepth = 16;         // as deep as the renderer follows nested sources
constexpr double kClipperScale = 1024;      // integer units per pixel
// Coordinates past this would overflow Clipper's integer range once scaled.
constexpr double kMaxCoordinate = 1e12;

struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0; // x' = a x + c y + e, y' = b x + d y + f
    PathPoint map(PathPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

Affine multiply(const Affine& l, const Affine& r) { // l after r
    return {l.a * r.a + l.c * r.b, l.b * r.a + l.d * r.b, l.a * r.c + l.c * r.d,
            l.b * r.c + l.d * r.d, l.a * r.e + l.c * r.f + l.e, l.b * r.e + l.d * r.f + l.f};
}

// The source's transform about its box centre: rotate, shear along x, mirror.
Affine sourceTransform(double x, double y, double w, double h, double rotation, double shear,
                       bool flipH, bool flipV) {
    // The tangent grows without bound towards 90°, so the shear stops at ±80°, a factor of about
    // 5.67.
    double r = rotation * kPi / 180, t = std::tan(std::clamp(shear, -80.0, 80.0) * kPi / 180);
    Affine toCentre{1, 0, 0, 1, -w / 2, -h / 2};
    Affine flip{flipH ? -1.0 : 1.0, 0, 0, flipV ? -1.0 : 1.0, 0, 0};
    Affine skew{1, 0, t, 1, 0, 0};
    Affine rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    Affine back{1, 0, 0, 1, x + w / 2, y + h / 2};
    // Read from right to left: the box centre goes to the origin, then come mirror, shear and
    // rotation, and last the move to the final centre. With a 10 × 4 box at (100, 50) turned by
    // 90°, the corner (0, 0) becomes (−5, −2), then (2, −5), and ends at (107, 47).
    return multiply(back, multiply(rot, multiply(skew, multiply(flip, toCentre))));
}

// Mapping the control points is enough, because an affine map of a Bézier curve is the curve of
// its mapped points.
void transform(Outline& o, const Affine& m) {
    for (SubPath& s : o) {
        s.start = m.map(s.start);
        for (PathSegment& g : s.segments) {
            g.c1 = m.map(g.c1);
            g.c2 = m.map(g.c2);
            g.end = m.map(g.end);
        }
    }
}

void lineTo(SubPath& s, PathPoint p) {
    // The handles of a line stay empty and mean nothing; readers must test `cubic` before using
    // them.
    s.segments.push_back({false, {}, {}, p});
}
void cubicTo(SubPath& s, PathPoint c1, PathPoint c2, PathPoint p) {
    s.segments.push_back({true, c1, c2, p});
}

Outline ellipse(double w, double h) {
    // Four cubic quarters starting at the rightmost point. For a width of 100, rx is 50 and the
    // handles reach about 27.6 from the points where the quarters meet.
    double rx = w / 2, ry = h / 2, kx = kArcK * rx, ky = kArcK * ry, cx = rx, cy = ry;
    SubPath s{{cx + rx, cy}, {}};
    cubicTo(s, {cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    cubicTo(s, {cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    cubicTo(s, {cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    cubicTo(s, {cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    return {s};
}

Outline roundedRect(double w, double h, const Json* radius) {
    CornerRadii r = resolveCornerRadii(radius, w, h);
    SubPath s{{r.tl, 0}, {}};
    auto corner = [&](PathPoint from, PathPoint cornerPt, PathPoint to) {
        // Each handle goes kArcK of the way to the sharp corner: with radius 10 it lies about 5.52
        // from its end point.
        cubicTo(s, {from.x + (cornerPt.x - from.x) * kArcK, from.y + (cornerPt.y - from.y) * kArcK},
                {to.x + (cornerPt.x - to.x) * kArcK, to.y + (cornerPt.y - to.y) * kArcK}, to);
    };
    lineTo(s, {w - r.tr, 0});
    // A zero radius adds no curve, so the two sides meet in the sharp corner itself.
    if (r.tr > 0) corner({w - r.tr, 0}, {w, 0}, {w, r.tr});
    lineTo(s, {w, h - r.br});
    if (r.br > 0) corner({w, h - r.br}, {w, h}, {w - r.br, h});
    lineTo(s, {r.bl, h});
    if (r.bl > 0) corner({r.bl, h}, {0, h}, {0, h - r.bl});
    lineTo(s, {0, r.tl});
    if (r.tl > 0) corner({0, r.tl}, {0, 0}, {r.tl, 0});
    return {s};
}

std::optional<PathPoint> pointOf(const Json& v) {
    // Accepts both [x, y] and {x, y}. An array with an unusable number gives no point and is not
    // tried as an object.
    if (v.is_array() && v.size() >= 2) {
        auto x = finiteNumber(&v[0]), y = finiteNumber(&v[1]);
        if (x && y) return PathPoint{*x, *y};
        return std::nullopt;
    }
    auto x = finiteNumber(v, "x"), y = finiteNumber(v, "y");
    if (x && y) return PathPoint{*x, *y};
    return std::nullopt;
}

// A handle is an offset from its anchor, not a position. A missing or malformed one counts as no
// handle, which lets the side become a line.
std::optional<PathPoint> handleOf(const Json* v) {
    if (!v || !v->is_array() || v->size() < 2) return std::nullopt;
    auto dx = finiteNumber(&(*v)[0]), dy = finiteNumber(&(*v)[1]);
    if (!dx || !dy) return std::nullopt;
    return PathPoint{*dx, *dy};
}

// Pen anchors or brush points, scaled from the recorded box; every subpath closed.
Outline pathOutline(const Json& points, double sx, double sy) {
    Outline out;
    if (!points.is_array()) return out;
    struct Anchor {
        PathPoint p;
        std::optional<PathPoint> in, out;
    };
    std::vector<Anchor> sub;
    auto segment = [](SubPath& s, const Anchor& a, const Anchor& b) {
        // A line needs both facing handles to be absent. If one is there, the other control point
        // falls on its own anchor and the side is a cubic.
        if (!a.out && !b.in) return lineTo(s, b.p);
        PathPoint c1 = a.out ? PathPoint{a.p.x + a.out->x, a.p.y + a.out->y} : a.p;
        PathPoint c2 = b.in ? PathPoint{b.p.x + b.in->x, b.p.y + b.in->y} : b.p;
        cubicTo(s, c1, c2, b.p);
    };
    auto closeSub = [&]() {
        // A single anchor encloses nothing and is dropped. From two anchors on, the last is joined
        // to the first with their handles, even when the source path was open, as a region needs a
        // closed border.
        if (sub.size() >= 2) {
            SubPath s{sub.front().p, {}};
            for (size_t i = 1; i < sub.size(); ++i)
                segment(s, sub[i - 1], sub[i]);
            segment(s, sub.back(), sub.front());
            out.push_back(std::move(s));
        }
        sub.clear();
    };
    for (const Json& v : points) {
        auto p = pointOf(v);
        if (!p) continue;
        Anchor a{{p->x * sx, p->y * sy}, handleOf(field(v, "in")), handleOf(field(v, "out"))};
        // Handles are scaled like their anchor, and being offsets they need no shift.
        if (a.in) a.in = PathPoint{a.in->x * sx, a.in->y * sy};
        if (a.out) a.out = PathPoint{a.out->x * sx, a.out->y * sy};
        // The order matters: `moveTo` ends the previous subpath before this anchor is added, and
        // `close` ends the current one after it, so that the anchor belongs to it.
        if (isTrue(v, "moveTo")) closeSub();
        sub.push_back(a);
        if (isTrue(v, "close")) closeSub();
    }
    closeSub();
    return out;
}

Outline sourceOutlineAt(const Json& s, int depth);

// --- 2Geom ----------------------------------------------------------------------------------

Geom::PathVector toGeom(const Outline& o) {
    Geom::PathVector pv;
    for (const SubPath& s : o) {
        if (s.segments.empty()) continue;
        Geom::Path p(Geom::Point(s.start.x, s.start.y));
        for (const PathSegment& g : s.segments) {
            if (g.cubic)
                p.appendNew<Geom::CubicBezier>(Geom::Point(g.c1.x, g.c1.y),
                                               Geom::Point(g.c2.x, g.c2.y),
                                               Geom::Point(g.end.x, g.end.y));
            else
                p.appendNew<Geom::LineSegment>(Geom::Point(g.end.x, g.end.y));
        }
        // Closing makes each path a region border; if its ends do not meet, 2Geom supplies the
        // last straight side.
        p.close();
        pv.push_back(p);
    }
    return pv;
}

Outline fromGeom(const Geom::PathVector& pv) {
    Outline o;
    for (const Geom::Path& p : pv) {
        SubPath s{{p.initialPoint()[Geom::X], p.initialPoint()[Geom::Y]}, {}};
        // size_closed counts the closing segment too, so a side that exists only through closing
        // is not lost.
        for (size_t i = 0; i < p.size_closed(); ++i) {
            const Geom::Curve& c = p[i];
            PathPoint end{c.finalPoint()[Geom::X], c.finalPoint()[Geom::Y]};
            if (c.isLineSegment()) {
                // The closing segment of a path that already ends at its start has no length and
                // would add an empty side.
                if (c.isDegenerate()) continue;
                lineTo(s, end);
            } else if (auto* bz = dynamic_cast<const Geom::BezierCurve*>(&c); bz && bz->order() <= 3) {
                // Quadratics are raised to cubics; cubics are taken as they are.
                Geom::Point p0 = bz->controlPoint(0), p3 = bz->controlPoint(bz->order());
                Geom::Point c1, c2;
                if (bz->order() == 3) {
                    c1 = bz->controlPoint(1);
                    c2 = bz->controlPoint(2);
                } else if (bz->order() == 2) {
                    // Raising the degree leaves the shape unchanged: each cubic handle lies two
                    // thirds of the way from its end to the quadratic's control point. With 0, 3
                    // and 6 on one axis the handles are 2 and 4.
                    c1 = p0 + (bz->controlPoint(1) - p0) * (2.0 / 3);
                    c2 = p3 + (bz->controlPoint(1) - p3) * (2.0 / 3);
                } else {
                    c1 = p0;
                    c2 = p3;
                }
                cubicTo(s, {c1[Geom::X], c1[Geom::Y]}, {c2[Geom::X], c2[Geom::Y]}, end);
            } else {
                // Any other curve kind: sampled as lines.
                for (int k = 1; k <= 16; ++k) {
                    // The samples run from 1/16 to 16/16, so the last one is the curve's end,
                    // where the next curve begins.
                    Geom::Point q = c.pointAt(k / 16.0);
                    lineTo(s, {q[Geom::X], q[Geom::Y]});
                }
            }
        }
        if (!s.segments.empty()) o.push_back(std::move(s));
    }
    return o;
}

// Nothing is returned when 2Geom finds the intersections invalid or throws; combineOutlines then
// uses its polygons.
std::optional<Outline> geomCombine(const Outline& a, const Outline& b, BooleanOp op) {
    try {
        Geom::PathIntersectionGraph g(toGeom(a), toGeom(b));
        if (!g.valid()) return std::nullopt;
        switch (op) {
        case BooleanOp::Union: return fromGeom(g.getUnion());
        case BooleanOp::Intersect: return fromGeom(g.getIntersection());
        case BooleanOp::Subtract: return fromGeom(g.getAminusB());
        case BooleanOp::Exclude: return fromGeom(g.getXOR());
        }
    } catch (...) { // 2Geom throws bare error codes as well as exceptions
    }
    return std::nullopt;
}

// --- Clipper --------------------------------------------------------------------------------

ClipperLib::IntPoint toInt(PathPoint p) {
    double x = std::clamp(p.x, -kMaxCoordinate, kMaxCoordinate);
    double y = std::clamp(p.y, -kMaxCoordinate, kMaxCoordinate);
    // Rounds to steps of 1/1024 pixel: 1.5 becomes 1536. The clamp above keeps the product within
    // range.
    return {ClipperLib::cInt(std::llround(x * kClipperScale)),
            ClipperLib::cInt(std::llround(y * kClipperScale))};
}

void flattenCubic(PathPoint p0, const PathSegment& g, double tolerance, ClipperLib::Path& out) {
    // Segment count from the control polygon's second differences.
    double dd = std::max(std::hypot(p0.x - 2 * g.c1.x + g.c2.x, p0.y - 2 * g.c1.y + g.c2.y),
                         std::hypot(g.c1.x - 2 * g.c2.x + g.end.x, g.c1.y - 2 * g.c2.y + g.end.y));
    // A cubic cut into n equal steps strays from its chords by at most 0.75 · dd / n², which is
    // solved here for n. With dd = 12 and a tolerance of 0.01 this gives √900 = 30 steps. Evenly
    // spaced control points on a straight line give dd = 0 and one step.
    int n = std::clamp(int(std::ceil(std::sqrt(0.75 * dd / tolerance))), 1, 4096);
    // Starts at 1 because the caller has already stored the curve's start point.
    for (int i = 1; i <= n; ++i) {
        double t = double(i) / n, u = 1 - t;
        double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        out.push_back(toInt({b0 * p0.x + b1 * g.c1.x + b2 * g.c2.x + b3 * g.end.x,
                             b0 * p0.y + b1 * g.c1.y + b2 * g.c2.y + b3 * g.end.y}));
    }
}

ClipperLib::Paths toClipper(const Outline& o, double tolerance) {
    ClipperLib::Paths paths;
    for (const SubPath& s : o) {
        ClipperLib::Path p{toInt(s.start)};
        // A segment stores no start of its own, so the previous end is carried along for
        // flattenCubic.
        PathPoint last = s.start;
        for (const PathSegment& g : s.segments) {
            if (g.cubic)
                flattenCubic(last, g, tolerance, p);
            else
                p.push_back(toInt(g.end));
            last = g.end;
        }
        // Fewer than three points cannot enclose an area.
        if (p.size() >= 3) paths.push_back(std::move(p));
    }
    return paths;
}

ClipperLib::Paths clipperRun(const ClipperLib::Paths& a, const ClipperLib::Paths& b,
                             ClipperLib::ClipType type, bool evenOdd = false) {
    ClipperLib::Paths out;
    // One fill rule serves both operands. The combining calls keep the non-zero default because
    // region has already resolved their operands; even-odd is meant for raw outlines.
    auto fill = evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
    try {
        ClipperLib::Clipper c;
        c.AddPaths(a, ClipperLib::ptSubject, true);
        c.AddPaths(b, ClipperLib::ptClip, true);
        c.Execute(type, out, fill, fill);
    } catch (...) { // Clipper reports a coordinate range error by throwing
        // A partial result is dropped, so callers see an empty region after a throw.
        out.clear();
    }
    return out;
}

ClipperLib::ClipType clipType(BooleanOp op) {
    switch (op) {
    case BooleanOp::Union: return ClipperLib::ctUnion;
    case BooleanOp::Intersect: return ClipperLib::ctIntersection;
    case BooleanOp::Subtract: return ClipperLib::ctDifference;
    case BooleanOp::Exclude: return ClipperLib::ctXor;
    }
    return ClipperLib::ctUnion;
}

// Adds signed areas, in which holes run the other way and subtract themselves: a 10 × 10 square
// with a 4 × 4 hole gives 84. The input must therefore come from Clipper and not from raw
// overlapping paths. The scale is squared because this is an area.
double pathsArea(const ClipperLib::Paths& paths) {
    double s = 0;
    for (const auto& p : paths)
        s += ClipperLib::Area(p);
    return std::fabs(s) / (kClipperScale * kClipperScale);
}

// The region of an outline as non-overlapping, non-zero polygons.
ClipperLib::Paths region(const Outline& o, bool evenOdd, double tolerance = kFlattenTolerance) {
    // A union with nothing resolves overlaps and self-crossings under the given rule, and its
    // result can be read as non-zero.
    return clipperRun(toClipper(o, tolerance), {}, ClipperLib::ctUnion, evenOdd);
}

Outline fromClipper(const ClipperLib::Paths& paths) {
    Outline o;
    for (const auto& p : paths) {
        if (p.size() < 3) continue;
        auto pt = [](const ClipperLib::IntPoint& q) {
            return PathPoint{double(q.X) / kClipperScale, double(q.Y) / kClipperScale};
        };
        SubPath s{pt(p.front()), {}};
        for (size_t i = 1; i < p.size(); ++i)
            lineTo(s, pt(p[i]));
        // Clipper leaves the last side implied. Writing it out makes the outline end exactly at
        // its start, which outlineToPenPoints looks for.
        lineTo(s, s.start);
        o.push_back(std::move(s));
    }
    return o;
}

double perimeterOf(const ClipperLib::Paths& paths) {
    double s = 0;
    for (const auto& p : paths)
        for (size_t i = 0; i < p.size(); ++i) {
            const auto& a = p[i];
            // The remainder wraps the last point round to the first, so the implied closing side
            // is measured too.
            const auto& b = p[(i + 1) % p.size()];
            s += std::hypot(double(b.X - a.X), double(b.Y - a.Y)) / kClipperScale;
        }
    return s;
}

} // namespace

BooleanOp parseBooleanOp(std::string_view operation) {
    if (operation == "subtract") return BooleanOp::Subtract;
    if (operation == "intersect") return BooleanOp::Intersect;
    if (operation == "exclude") return BooleanOp::Exclude;
    // A name that is not recognised counts as a union, like "union" itself.
    return BooleanOp::Union;
}

namespace {

bool samePoint(PathPoint p, PathPoint q) {
    // The comparison is exact: outlines that differ even slightly go through the engines.
    return p.x == q.x && p.y == q.y;
}

// Exactly the same outline (a shape combined with its own copy): 2Geom cannot intersect it.
bool identical(const Outline& a, const Outline& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!samePoint(a[i].start, b[i].start) || a[i].segments.size() != b[i].segments.size())
            return false;
        for (size_t k = 0; k < a[i].segments.size(); ++k) {
            const PathSegment &s = a[i].segments[k], &t = b[i].segments[k];
            if (s.cubic != t.cubic || !samePoint(s.end, t.end)) return false;
            if (s.cubic && (!samePoint(s.c1, t.c1) || !samePoint(s.c2, t.c2))) return false;
        }
    }
    return true;
}

} // namespace

// Combines two outlines, each with its own fill rule, and returns the outline, the engine that
// made it and the rule to read it by. The polygons are computed for every pair that is not
// identical, since they are both the yardstick for the curves and the fallback. Callers must pass
// the returned rule on to the next step.
BooleanResult combineOutlines(const Outline& a, const Outline& b, BooleanOp op, bool aEvenOdd,
                              bool bEvenOdd) {
    if (aEvenOdd == bEvenOdd && identical(a, b)) {
        // A shape united or intersected with itself is the shape; subtracted from or excluded with
        // itself it leaves nothing. The kept outline still needs its own fill rule.
        bool keeps = op == BooleanOp::Union || op == BooleanOp::Intersect;
        return {keeps ? a : Outline{}, "2geom", aEvenOdd};
    }
    ClipperLib::Paths polygons =
        clipperRun(region(a, aEvenOdd), region(b, bEvenOdd), clipType(op));
    // 2Geom reads its operands by the non-zero rule.
    if (aEvenOdd || bEvenOdd) return {fromClipper(polygons), "clipper", false};
    // A curved result is not accepted on validity alone: its area must also match the polygons
    // below.
    if (auto curved = geomCombine(a, b, op)) {
        // The two agree when the area between their regions is what flattening explains:
        // at most the tolerance along the outlines, twice over.
        for (bool evenOdd : {false, true}) {
            // The curved paths are read as non-zero first and as even-odd second. The first
            // reading that matches becomes the fill rule of the result.
            ClipperLib::Paths mine = region(*curved, evenOdd);
            double apart = pathsArea(clipperRun(mine, polygons, ClipperLib::ctXor));
            // The allowance grows with the outlines' length: two perimeters of 400 allow 3200
            // times the tolerance. The fixed 0.5 square pixels keeps very small shapes from
            // failing on rounding.
            double allowed = 4 * kFlattenTolerance * (perimeterOf(polygons) + perimeterOf(mine)) + 0.5;
            if (apart <= allowed) return {std::move(*curved), "2geom", evenOdd};
        }
    }
    // Reached when 2Geom gave nothing or neither reading matched; the region is right within the
    // flattening tolerance, but its curves are now short lines.
    return {fromClipper(polygons), "clipper", false};
}

namespace {

// Builds one source, calling itself for nested booleans. The result is to be read as non-zero,
// because the caller gets an outline without a fill rule.
Outline sourceOutlineAt(const Json& s, int depth) {
    auto x = finiteNumber(s, "x").value_or(0), y = finiteNumber(s, "y").value_or(0);
    auto w = finiteNumber(s, "w").value_or(0), h = finiteNumber(s, "h").value_or(0);
    // A source without a positive size gives an empty outline rather than an error, so the other
    // sources still combine.
    if (!(w > 0) || !(h > 0)) return {};
    const std::string* type = stringField(s, "type");
    // A missing type means "rect", and a type not handled below is drawn as a rectangle as well.
    std::string kind = type ? *type : "rect";
    Outline o;
    if (kind == "ellipse") {
        o = ellipse(w, h);
    } else if (kind == "boolean") {
        const Json* nested = field(s, "booleanSources");
        const std::string* op = stringField(s, "booleanOperation");
        // The top source has depth 0. A boolean met at depth 16 is not followed and stays empty,
        // which bounds the recursion.
        if (nested && nested->is_array() && depth < kMaxSourceDepth) {
            bool first = true, nestedEvenOdd = false;
            for (const Json& inner : *nested) {
                Outline part = sourceOutlineAt(inner, depth + 1);
                if (first) {
                    o = std::move(part);
                } else {
                    // Folds from left to right with the running outline as first operand, so a
                    // subtraction takes each later source away from the first one. The running
                    // fill rule goes along, as the step before may have ended in even-odd.
                    BooleanResult step = combineOutlines(
                        o, part, parseBooleanOp(op ? *op : "union"), nestedEvenOdd);
                    o = std::move(step.outline);
                    nestedEvenOdd = step.evenOdd;
                }
                first = false;
            }
            // An even-odd result is handed on as non-zero polygons.
            if (nestedEvenOdd) o = fromClipper(region(o, true));
        }
        // Nested sources are relative to the nested boolean's box.
        transform(o, sourceTransform(x, y, w, h, finiteNumber(s, "rotation").value_or(0),
                                     finiteNumber(s, "shear").value_or(0), isTrue(s, "flipH"),
                                     isTrue(s, "flipV")));
        return o;
    } else if (kind == "path") {
        double bw = finiteNumber(s, "baseWidth").value_or(w), bh = finiteNumber(s, "baseHeight").value_or(h);
        const Json* points = field(s, "points");
        // Scales the points from the recorded box to the current one: a width of 200 over a base
        // of 100 gives 2. Without a base size the current size stands in, and a base that is not
        // positive gives 1.
        if (points) o = pathOutline(*points, bw > 0 ? w / bw : 1, bh > 0 ? h / bh : 1);
    } else {
        o = roundedRect(w, h, field(s, "cornerRadius"));
    }
    // Comes last, since the shapes above are all built in a box that starts at (0, 0).
    transform(o, sourceTransform(x, y, w, h, finiteNumber(s, "rotation").value_or(0),
                                 finiteNumber(s, "shear").value_or(0), isTrue(s, "flipH"),
                                 isTrue(s, "flipV")));
    return o;
}

} // namespace

Outline sourceOutline(const Json& source) {
    return sourceOutlineAt(source, 0);
}

// Combines the sources in their order, so "subtract" on A, B and C means (A − B) − C. A missing
// list is an error, but sources that produce no outline are not. A single source is returned as
// built, with no engine run.
Result<BooleanResult> evaluateBooleanSources(const Json& sources, std::string_view operation) {
    if (!sources.is_array() || sources.empty()) return Error{"boolean-sources-empty"};
    BooleanOp op = parseBooleanOp(operation);
    BooleanResult result{{}, "2geom"};
    bool first = true;
    for (const Json& s : sources) {
        Outline shape = sourceOutline(s);
        if (first) {
            result.outline = std::move(shape);
            first = false;
            continue;
        }
        BooleanResult step = combineOutlines(result.outline, shape, op, result.evenOdd);
        // One step done by Clipper marks the whole result, because the curves flattened there do
        // not come back in later steps.
        if (step.engine != "2geom") result.engine = step.engine;
        result.outline = std::move(step.outline);
        result.evenOdd = step.evenOdd;
    }
    return result;
}

double outlineArea(const Outline& outline, bool evenOdd) {
    // Measures with its own tolerance of 0.001 instead of the default. Going through region counts
    // overlapping parts once.
    return pathsArea(region(outline, evenOdd, 0.001));
}

size_t curveCount(const Outline& outline) {
    size_t n = 0;
    for (const SubPath& s : outline)
        for (const PathSegment& g : s.segments)
            n += g.cubic ? 1 : 0;
    return n;
}

// Writes each subpath as a run of anchors in the form pathOutline reads. The origin is subtracted
// from anchors only, as handles are offsets and do not change with it.
Json outlineToPenPoints(const Outline& outline, double originX, double originY) {
    Json points = Json::array();
    for (const SubPath& s : outline) {
        if (s.segments.empty()) continue;
        // Anchors: the start, then every segment's end except the last (which returns to
        // the start); each anchor's out handle and the next one's in handle carry a cubic.
        std::vector<Json> anchors;
        auto anchor = [&](PathPoint p) {
            return Json{{"x", p.x - originX}, {"y", p.y - originY}, {"in", nullptr}, {"out", nullptr}};
        };
        anchors.push_back(anchor(s.start));
        PathPoint last = s.start;
        size_t n = s.segments.size();
        const PathSegment& closing = s.segments.back();
        // Decides whether the last segment returns to the start. A square of four lines that does
        // so gives four anchors; if it stopped short it would give five, and `close` would add the
        // missing side.
        bool endsAtStart = std::hypot(closing.end.x - s.start.x, closing.end.y - s.start.y) < 1e-9;
        for (size_t i = 0; i < n; ++i) {
            const PathSegment& g = s.segments[i];
            bool toStart = i + 1 == n && endsAtStart;
            // This reference points into the vector, so it must not be used after the push_back
            // below, which can move the elements.
            Json& from = anchors.back();
            if (g.cubic) from["out"] = Json::array({g.c1.x - last.x, g.c1.y - last.y});
            if (toStart) {
                // The closing curve adds no anchor, so its second handle goes to the first anchor
                // as the incoming one.
                if (g.cubic) anchors.front()["in"] = Json::array({g.c2.x - g.end.x, g.c2.y - g.end.y});
            } else {
                Json next = anchor(g.end);
                if (g.cubic) next["in"] = Json::array({g.c2.x - g.end.x, g.c2.y - g.end.y});
                anchors.push_back(std::move(next));
            }
            last = g.end;
        }
        // The flags keep the subpaths apart in the single flat list: without them a hole would be
        // joined to the outline before it.
        anchors.front()["moveTo"] = true;
        anchors.back()["close"] = true;
        for (Json& a : anchors)
            points.push_back(std::move(a));
    }
    return points;
}

} // namespace zuv::doc::geom
