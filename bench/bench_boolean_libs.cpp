// Boolean path operations, 2Geom (keeps Bézier curves) against Clipper (integer polygons),
// on curved cases with known areas: two overlapping circles, a ring, self-intersecting
// outlines and shapes with coincident edges. Prints a table of area errors against the
// analytic area and the number of curves kept, then times each library with Google
// Benchmark.

#include "document/edit/boolean_paths.h"

#include <2geom/bezier-curve.h>
#include <2geom/intersection-graph.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>
#include <benchmark/benchmark.h>
#include <clipper.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each case holds two operands as cubic outlines, an operation and the exact area the result
// should have. The table converts the same operands for each engine, runs the operation and brings
// the result back to an area in square pixels; 2Geom's curves are flattened and measured through
// Clipper, so those two share one area routine. A third set of columns runs the document's own
// combineOutlines. The timed functions pick cases by position in the list from cases(), so its
// order matters to them. The table is printed before the benchmark library starts.
constexpr double kPi = 3.14159265358979323846;
// The usual four-arc cubic circle, as the document's ellipses are drawn.
constexpr double kCircleK = 0.5522847498307936;

// One closed outline as the document holds it: cubic segments (a straight line has its
// control points on its ends).
struct Cubic {
    double x0, y0, x1, y1, x2, y2, x3, y3;
};
using Outline = std::vector<std::vector<Cubic>>; // subpaths

// Four quarter arcs, each starting where the one before ends, from (cx + r, cy) and back to it.
// With r = 50 the control points lie 27.61 along the tangents.
Outline circle(double cx, double cy, double r) {
    double k = kCircleK * r;
    return {{
        {cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r},
        {cx, cy + r, cx - k, cy + r, cx - r, cy + k, cx - r, cy},
        {cx - r, cy, cx - r, cy - k, cx - k, cy - r, cx, cy - r},
        {cx, cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy},
    }};
}

Outline polygon(const std::vector<std::pair<double, double>>& pts) {
    std::vector<Cubic> sub;
    for (size_t i = 0; i < pts.size(); ++i) {
        auto [ax, ay] = pts[i];
        auto [bx, by] = pts[(i + 1) % pts.size()];
        sub.push_back({ax, ay, ax, ay, bx, by, bx, by});
    }
    return {sub};
}

Outline join(Outline a, const Outline& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reverses the winding without moving the outline. Both the order of the segments and the points
// inside each one must flip, or neighbouring segments would no longer meet. The ring case needs
// this: outer circle and reversed inner circle wind in opposite directions, sum to 0 in the
// middle, and so leave a hole under the non-zero rule.
Outline reversed(Outline o) {
    for (auto& sub : o) {
        std::vector<Cubic> r;
        for (auto it = sub.rbegin(); it != sub.rend(); ++it)
            r.push_back({it->x3, it->y3, it->x2, it->y2, it->x1, it->y1, it->x0, it->y0});
        sub = r;
    }
    return o;
}

// --- 2Geom -------------------------------------------------------------------------------

Geom::PathVector toGeom(const Outline& o) {
    Geom::PathVector pv;
    for (const auto& sub : o) {
        // Reads the first segment, so a subpath must not be empty. Later segments give only their
        // control and end points, because 2Geom continues from the path's current end.
        Geom::Path p(Geom::Point(sub.front().x0, sub.front().y0));
        for (const Cubic& c : sub) {
            // Exact comparison is enough because polygon copies the coordinates. A line sent as a
            // cubic would be counted as a curve by geomCurves.
            bool straight = c.x1 == c.x0 && c.y1 == c.y0 && c.x2 == c.x3 && c.y2 == c.y3;
            if (straight)
                p.appendNew<Geom::LineSegment>(Geom::Point(c.x3, c.y3));
            else
                p.appendNew<Geom::CubicBezier>(Geom::Point(c.x1, c.y1), Geom::Point(c.x2, c.y2),
                                               Geom::Point(c.x3, c.y3));
        }
        p.close();
        pv.push_back(p);
    }
    return pv;
}

// size_closed includes the closing segment, which is a straight line and so adds nothing to the
// count.
size_t geomCurves(const Geom::PathVector& pv) {
    size_t n = 0;
    for (const Geom::Path& p : pv)
        for (size_t i = 0; i < p.size_closed(); ++i)
            if (!p[i].isLineSegment()) ++n;
    return n;
}

// The region a result fills under the non-zero rule, measured on a fine flattening (each
// curve sampled at 64 points) so that the outlines' orientation cannot cancel out.
double geomRegionArea(const Geom::PathVector& pv);

enum class Op { Union, Intersect, Subtract, Exclude };

// The order of the operands matters for Subtract, which keeps a without b. No fill rule is passed,
// so a case's evenOddOperands has no effect here.
Geom::PathVector geomOp(const Outline& a, const Outline& b, Op op) {
    Geom::PathIntersectionGraph g(toGeom(a), toGeom(b));
    switch (op) {
    case Op::Union: return g.getUnion();
    case Op::Intersect: return g.getIntersection();
    case Op::Subtract: return g.getAminusB();
    case Op::Exclude: return g.getXOR();
    }
    return {};
}

// --- Clipper -----------------------------------------------------------------------------

constexpr double kClipperScale = 1024; // integer units per document pixel

// Appends the points after the start of the curve, up to and including its end, so the caller must
// already have added the start and consecutive segments do not repeat their joint.
void flattenCubic(const Cubic& c, double tolerance, ClipperLib::Path& out) {
    // Segments from the control polygon's deviation (a standard bound for cubics).
    double dd = std::max(std::hypot(c.x0 - 2 * c.x1 + c.x2, c.y0 - 2 * c.y1 + c.y2),
                         std::hypot(c.x1 - 2 * c.x2 + c.x3, c.y1 - 2 * c.y2 + c.y3));
    // For a quarter arc of radius 50, dd is about 22.99: tolerance 0.25 gives sqrt(68.96) = 8.3,
    // so 9 segments, and 0.01 gives 42. A straight side has its control points on its ends, so dd
    // equals its length; 100 pixels at 0.25 become 18 collinear pieces. The lower limit of 1 keeps
    // the end point when dd is 0.
    int n = std::max(1, int(std::ceil(std::sqrt(0.75 * dd / tolerance))));
    for (int i = 1; i <= n; ++i) {
        double t = double(i) / n, u = 1 - t;
        double x = u * u * u * c.x0 + 3 * u * u * t * c.x1 + 3 * u * t * t * c.x2 + t * t * t * c.x3;
        double y = u * u * u * c.y0 + 3 * u * u * t * c.y1 + 3 * u * t * t * c.y2 + t * t * t * c.y3;
        // Rounding to the grid moves a coordinate by at most half a unit, 1/2048 pixel. Equal
        // input coordinates land on equal integers, which keeps coincident edges coincident.
        out.push_back({ClipperLib::cInt(std::llround(x * kClipperScale)),
                       ClipperLib::cInt(std::llround(y * kClipperScale))});
    }
}

ClipperLib::Paths toClipper(const Outline& o, double tolerance) {
    ClipperLib::Paths paths;
    for (const auto& sub : o) {
        ClipperLib::Path p;
        // flattenCubic leaves out the start point, so it is added once per subpath. For a closed
        // outline the last point equals this one again, and Clipper drops that repeat when it adds
        // a closed path.
        p.push_back({ClipperLib::cInt(std::llround(sub.front().x0 * kClipperScale)),
                     ClipperLib::cInt(std::llround(sub.front().y0 * kClipperScale))});
        for (const Cubic& c : sub)
            flattenCubic(c, tolerance, p);
        paths.push_back(p);
    }
    return paths;
}

ClipperLib::Paths clipperOp(const Outline& a, const Outline& b, Op op, double tolerance,
                            ClipperLib::PolyFillType fill) {
    ClipperLib::Clipper c;
    c.AddPaths(toClipper(a, tolerance), ClipperLib::ptSubject, true);
    c.AddPaths(toClipper(b, tolerance), ClipperLib::ptClip, true);
    // The last branch takes whatever is not named above it, so a new Op value would run as Xor
    // until it gets a branch of its own.
    ClipperLib::ClipType type = op == Op::Union       ? ClipperLib::ctUnion
                                : op == Op::Intersect ? ClipperLib::ctIntersection
                                : op == Op::Subtract  ? ClipperLib::ctDifference
                                                      : ClipperLib::ctXor;
    ClipperLib::Paths out;
    // The one fill rule applies to both subject and clip.
    c.Execute(type, out, fill, fill);
    return out;
}

double clipperArea(const ClipperLib::Paths& paths);

// Flattens every curve, then lets Clipper merge the polygons into one non-zero region before
// measuring. Summing the raw polygons would count overlaps twice and let opposite windings cancel.
double geomRegionArea(const Geom::PathVector& pv) {
    ClipperLib::Paths polys;
    for (const Geom::Path& p : pv) {
        ClipperLib::Path poly;
        // Sampling starts at k = 1 because the start of each curve is the end of the one before;
        // for the first curve that is the end of the closing segment.
        for (size_t i = 0; i < p.size_closed(); ++i)
            for (int k = 1; k <= 64; ++k) {
                Geom::Point q = p[i].pointAt(k / 64.0);
                poly.push_back({ClipperLib::cInt(std::llround(q[Geom::X] * kClipperScale)),
                                ClipperLib::cInt(std::llround(q[Geom::Y] * kClipperScale))});
            }
        polys.push_back(poly);
    }
    ClipperLib::Clipper c;
    c.AddPaths(polys, ClipperLib::ptSubject, true);
    ClipperLib::Paths out;
    c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return clipperArea(out);
}

// Expects paths that Clipper produced: it winds holes against their outer contours, so the signed
// areas subtract the holes. The absolute value is therefore taken of the sum and not of each path.
// Dividing by 1024 squared returns to square pixels.
double clipperArea(const ClipperLib::Paths& paths) {
    double s = 0;
    for (const auto& p : paths)
        s += ClipperLib::Area(p);
    return std::fabs(s) / (kClipperScale * kClipperScale);
}

size_t clipperVertices(const ClipperLib::Paths& paths) {
    size_t n = 0;
    for (const auto& p : paths)
        n += p.size();
    return n;
}

// --- cases -------------------------------------------------------------------------------

double lensArea(double r, double d) {
    // Overlap of two circles of equal radius r with centres d apart: two sectors minus the rhombus
    // between them. It needs 0 <= d <= 2r, since acos has no result beyond that. For r = 50, d =
    // 60 it is 4636.48 - 2400 = 2236.48.
    return 2 * r * r * std::acos(d / (2 * r)) - 0.5 * d * std::sqrt(4 * r * r - d * d);
}

// Pentagram through the five outer points of radius R (a self-intersecting outline): non-zero
// fills the whole star, even-odd leaves the inner pentagon empty.
Outline pentagram(double R) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 5; ++i) {
        // Steps of 144° visit every second outer point, which makes the sides cross and winds the
        // centre twice.
        double a = -kPi / 2 + i * 4 * kPi / 5;
        pts.push_back({100 + R * std::cos(a), 100 + R * std::sin(a)});
    }
    return polygon(pts);
}

double starArea(double R, bool withCentre) {
    // The star as a simple 10-gon: outer radius R, inner radius R cos(72°) / cos(36°).
    double r = R * std::cos(2 * kPi / 5) / std::cos(kPi / 5);
    // Ten triangles from the centre, each with sides R and r and an angle of 36° between them. For
    // R = 80, r is about 30.56 and the area about 7184.
    double tri = 5 * R * r * std::sin(kPi / 5); // the 10-gon's area
    // The inner pentagon is five triangles with two sides r and an angle of 72°, about 2220 for R
    // = 80, which leaves about 4964 without the centre.
    double pent = 2.5 * r * r * std::sin(2 * kPi / 5);
    return withCentre ? tri : tri - pent;
}

struct Case {
    std::string name;
    Outline a, b;
    Op op;
    double expected;
    bool evenOddOperands; // the operands' own fill rule is even-odd (self-intersecting case)
};

// Positions 0 to 4 are the ones the benchmarks time, and those always use the non-zero rule with
// Clipper. Add new cases after them, or the timed set changes.
std::vector<Case> cases() {
    const double r = 50, d = 60;
    const double circleArea = kPi * r * r; // analytic; the cubic circle is 0.0 4% off
    const double lens = lensArea(r, d);
    Outline c1 = circle(100, 100, r), c2 = circle(100 + d, 100, r);
    Outline sqA = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    Outline sqB = polygon({{100, 0}, {200, 0}, {200, 100}, {100, 100}});
    Outline ring = join(circle(100, 100, 50), reversed(circle(100, 100, 25)));
    // The sides cross at (50, 50) and form two triangles of 2500 each with opposite windings, so
    // the plain signed area would be 0 while the filled region is 5000.
    Outline bowtie = polygon({{0, 0}, {100, 100}, {100, 0}, {0, 100}});
    // Not empty but far away from the operands it is subtracted from, so the result is the other
    // operand's own region while the engine still has to resolve its crossings.
    Outline empty = circle(1000, 1000, 1);
    return {
        {"circles union", c1, c2, Op::Union, 2 * circleArea - lens, false},
        {"circles intersect", c1, c2, Op::Intersect, lens, false},
        {"circles subtract", c1, c2, Op::Subtract, circleArea - lens, false},
        {"circles exclude", c1, c2, Op::Exclude, 2 * circleArea - 2 * lens, false},
        {"ring (circle minus circle)", circle(100, 100, 50), circle(100, 100, 25), Op::Subtract,
         kPi * (2500 - 625), false},
        {"ring union circle across it", ring, circle(150, 100, 20), Op::Union,
         kPi * (2500 - 625) + kPi * 400 - lensArea(20, 0) * 0 - [] {
             // Part of the small circle that lies outside the ring: outside radius 50.
             double R = 50, s = 20, dd = 50;
             // Sector of the small circle: 400 * acos(0.2), about 547.8.
             double a1 = s * s * std::acos((dd * dd + s * s - R * R) / (2 * dd * s));
             // Sector of the outer disc: 2500 * acos(0.92), about 1006.8.
             double a2 = R * R * std::acos((dd * dd + R * R - s * s) / (2 * dd * R));
             // The kite between both centres and the two crossing points, counted in both sectors:
             // about 979.8.
             double a3 = 0.5 * std::sqrt((-dd + s + R) * (dd + s - R) * (dd - s + R) * (dd + s + R));
             // About 574.8, leaving some 682 of the small circle outside. This works only while
             // the small circle stays clear of the hole: it reaches in to x = 130 and the hole
             // ends at 125.
             return a1 + a2 - a3; // overlap of the small circle with the outer disc
         }(), false},
        {"pentagram self-union (non-zero)", pentagram(80), empty, Op::Subtract, starArea(80, true), false},
        {"pentagram self-union (even-odd)", pentagram(80), empty, Op::Subtract, starArea(80, false), true},
        {"bow-tie minus nothing", bowtie, empty, Op::Subtract, 5000, false},
        {"squares sharing an edge, union", sqA, sqB, Op::Union, 20000, false},
        {"squares sharing an edge, intersect", sqA, sqB, Op::Intersect, 0, false},
        {"identical circles, union", c1, circle(100, 100, r), Op::Union, circleArea, false},
        {"identical circles, subtract", c1, circle(100, 100, r), Op::Subtract, 0, false},
    };
}

zuv::doc::geom::Outline toDocument(const Outline& o) {
    zuv::doc::geom::Outline out;
    for (const auto& sub : o) {
        zuv::doc::geom::SubPath s{{sub.front().x0, sub.front().y0}, {}};
        for (const Cubic& c : sub) {
            bool straight = c.x1 == c.x0 && c.y1 == c.y0 && c.x2 == c.x3 && c.y2 == c.y3;
            // The flag is true for a curve; control points are passed for straight lines too.
            s.segments.push_back({!straight, {c.x1, c.y1}, {c.x2, c.y2}, {c.x3, c.y3}});
        }
        out.push_back(s);
    }
    return out;
}

zuv::doc::geom::BooleanOp docOp(Op op) {
    using zuv::doc::geom::BooleanOp;
    // As in clipperOp, a value not named here falls through to Exclude.
    return op == Op::Union       ? BooleanOp::Union
           : op == Op::Intersect ? BooleanOp::Intersect
           : op == Op::Subtract  ? BooleanOp::Subtract
                                 : BooleanOp::Exclude;
}

void printTable() {
    std::printf("%-36s %10s | %9s %6s | %9s %6s | %9s %6s | %9s %6s %-7s\n", "case", "analytic",
                "2geom %", "curves", "clip.25 %", "verts", "clip.01 %", "verts", "chosen %",
                "curves", "engine");
    for (const Case& c : cases()) {
        auto rel = [&](double area) {
            // A relative error cannot be formed for an expected area of 0, so the area itself is
            // shown. Otherwise 5010 against 5000 gives 0.2, and a negative figure means the result
            // is too small.
            return c.expected == 0 ? area : 100 * (area - c.expected) / c.expected;
        };
        std::printf("%-36s %10.2f | ", c.name.c_str(), c.expected);
        try {
            Geom::PathVector g = geomOp(c.a, c.b, c.op);
            // Both values are computed before anything is printed, so a throw leaves no
            // half-written columns and the placeholder below keeps the row aligned.
            std::printf("%9.4f %6zu | ", rel(geomRegionArea(g)), geomCurves(g));
        } catch (...) { // 2Geom throws bare error codes as well as exceptions
            std::printf("%9s %6s | ", "threw", "-");
        }
        auto fill = c.evenOddOperands ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
        ClipperLib::Paths k1 = clipperOp(c.a, c.b, c.op, 0.25, fill);
        ClipperLib::Paths k2 = clipperOp(c.a, c.b, c.op, 0.01, fill);
        std::printf("%9.4f %6zu | %9.4f %6zu | ", rel(clipperArea(k1)), clipperVertices(k1),
                    rel(clipperArea(k2)), clipperVertices(k2));
        if (c.evenOddOperands) {
            std::printf("%9s %6s %-7s\n", "n/a", "-", "(document shapes fill non-zero)");
            continue;
        }
        auto chosen = zuv::doc::geom::combineOutlines(toDocument(c.a), toDocument(c.b), docOp(c.op));
        // The result says which fill rule it needs, and its area has to be measured under that
        // same rule.
        std::printf("%9.4f %6zu %-7s%s\n", rel(zuv::doc::geom::outlineArea(chosen.outline, chosen.evenOdd)),
                    zuv::doc::geom::curveCount(chosen.outline), chosen.engine.c_str(),
                    chosen.evenOdd ? " even-odd" : "");
    }
    std::printf("(%% = area error against the analytic area; for an expected area of 0 the area itself.\n"
                " The cubic circle itself is %.4f %% off the analytic circle.)\n\n",
                100 * (zuv::doc::geom::outlineArea(toDocument(circle(0, 0, 50))) - kPi * 2500) / (kPi * 2500));
}

void BM_Chosen(benchmark::State& state) {
    Case c = cases()[size_t(state.range(0))];
    // Converted once outside the loop, so only combineOutlines and docOp are timed. The two
    // library benchmarks below convert their operands inside geomOp and clipperOp, and their times
    // include it.
    auto a = toDocument(c.a), b = toDocument(c.b);
    for (auto _ : state)
        benchmark::DoNotOptimize(zuv::doc::geom::combineOutlines(a, b, docOp(c.op)));
    state.SetLabel(c.name);
}
// DenseRange includes both ends: the four circle pairs and the circle minus circle case.
BENCHMARK(BM_Chosen)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_Geom_Circles(benchmark::State& state) {
    Case c = cases()[size_t(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(geomOp(c.a, c.b, c.op));
    state.SetLabel(c.name);
}
BENCHMARK(BM_Geom_Circles)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_Clipper_Circles(benchmark::State& state) {
    Case c = cases()[size_t(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(clipperOp(c.a, c.b, c.op, 0.25, ClipperLib::pftNonZero));
    state.SetLabel(c.name);
}
BENCHMARK(BM_Clipper_Circles)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Runs before the benchmark flags are read, so the table appears whatever filter is given.
    printTable();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
