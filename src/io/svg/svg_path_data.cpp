/*
 * Turns the text of a path's `d` into a flat list of anchors, and sends such lists through a
 * matrix. parsePathData reads one command or one repeated argument group per pass, works out
 * absolute coordinates and hands them to Builder, which keeps the pen position, the start of the
 * current subpath and the anchor limit. Arcs and quadratic curves reach Builder as cubics, so one
 * handle in and one out per anchor are enough. A failed argument or a refused anchor ends the
 * reading, and the anchors gathered so far are returned.
 */
#include "svg_path_data.h"

#include <cmath>

namespace zuv::io::svg {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool isCommand(char c) {
    switch (c) {
    case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v':
    case 'C': case 'c': case 'S': case 's': case 'Q': case 'q': case 'T': case 't':
    case 'A': case 'a': case 'Z': case 'z':
        return true;
    default:
        return false;
    }
}

// Arc flags may be written without separators ("a1 1 0 011 1").
std::optional<double> flag(std::string_view& t) {
    size_t i = 0;
    while (i < t.size() && (isSpace(t[i]) || t[i] == ','))
        ++i;
    // Takes exactly one character, where a number reader would take the whole run: from "011 1"
    // the first call gives 0, the second 1, and "1 1" is left for the end point. On anything else
    // `t` is not moved.
    if (i < t.size() && (t[i] == '0' || t[i] == '1')) {
        double v = t[i] == '1';
        t.remove_prefix(i + 1);
        return v;
    }
    return std::nullopt;
}

// Collects anchors while tracking two points: cx_, cy_ is where the pen stands, sx_, sy_ where the
// current subpath began. open_ is true from a move until a close. The drawing methods return false
// only at the anchor limit, and out_.truncated is then set.
class Builder {
  public:
    explicit Builder(size_t limit) : limit_(limit) {}

    bool moveTo(double x, double y) {
        if (!room()) return false;
        Anchor a;
        a.x = x, a.y = y, a.moveTo = true;
        out_.anchors.push_back(a);
        // An index rather than a pointer, because later push_backs can move the anchors in memory.
        start_ = out_.anchors.size() - 1;
        cx_ = sx_ = x, cy_ = sy_ = y;
        open_ = true;
        return true;
    }
    bool lineTo(double x, double y) {
        if (!ensureOpen()) return false;
        if (!room()) return false;
        Anchor a;
        a.x = x, a.y = y;
        out_.anchors.push_back(a);
        cx_ = x, cy_ = y;
        return true;
    }
    bool cubicTo(double x1, double y1, double x2, double y2, double x, double y) {
        if (!ensureOpen()) return false;
        if (!room()) return false;
        // The first handle belongs to the anchor already in the list, where the pen stands. After
        // a close, ensureOpen has just added a fresh move anchor, so the handle does not land on
        // the closed subpath. room() is asked first, so a refused curve leaves no stray handle.
        out_.anchors.back().out = Matrix::P{x1, y1};
        Anchor a;
        a.x = x, a.y = y, a.in = Matrix::P{x2, y2};
        out_.anchors.push_back(a);
        cx_ = x, cy_ = y;
        return true;
    }
    // "M0 0 L10 0 L10 10 L0 0 Z" pushes four anchors; the fourth repeats the first and is dropped,
    // leaving three with the close flag on 10,10. The pen goes back to the start. A second close
    // in a row finds open_ false and changes nothing.
    void close() {
        if (!open_ || out_.anchors.empty()) return;
        Anchor& last = out_.anchors.back();
        const Anchor& first = out_.anchors[start_];
        // A final segment that lands on the start is the closing segment itself: the
        // start takes its handle and the duplicate anchor goes.
        if (out_.anchors.size() - 1 > start_ && std::abs(last.x - first.x) < 1e-9 &&
            std::abs(last.y - first.y) < 1e-9) {
            // Copied before pop_back, which destroys the anchor that `last` refers to.
            std::optional<Matrix::P> in = last.in;
            bool wasMove = last.moveTo;
            out_.anchors.pop_back();
            out_.anchors[start_].in = in;
            if (wasMove) out_.anchors[start_].moveTo = true;
        }
        out_.anchors.back().close = true;
        cx_ = sx_, cy_ = sy_;
        open_ = false;
    }
    double x() const { return cx_; }
    double y() const { return cy_; }
    PathData take() { return std::move(out_); }
    void truncate() { out_.truncated = true; }

  private:
    bool room() {
        if (out_.anchors.size() < limit_) return true;
        out_.truncated = true;
        return false;
    }
    // Drawing after a close starts a new subpath at the closed one's start.
    bool ensureOpen() {
        if (open_) return true;
        if (out_.anchors.empty()) return moveTo(0, 0);
        double x = sx_, y = sy_;
        return moveTo(x, y);
    }

    PathData out_;
    size_t limit_;
    size_t start_ = 0;
    double cx_ = 0, cy_ = 0, sx_ = 0, sy_ = 0;
    bool open_ = false;
};

// Endpoint arc parameterisation to cubic pieces (SVG 1.1 implementation notes, F.6.5).
bool arcTo(Builder& b, double rx, double ry, double angle, bool large, bool sweep, double x,
           double y) {
    double x0 = b.x(), y0 = b.y();
    // Equal end points draw nothing; true lets the reading go on with the next command.
    if (x0 == x && y0 == y) return true;
    rx = std::abs(rx), ry = std::abs(ry);
    if (rx == 0 || ry == 0) return b.lineTo(x, y);
    double phi = angle * kPi / 180, cs = std::cos(phi), sn = std::sin(phi);
    double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
    double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    // Above 1, the ellipse is too small to join both points and is enlarged until it just does.
    // From 0,0 to 4,0 with radii 1, x1 is -2 and lambda 4, so the radii double to 2 and give a
    // half circle.
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        double s = std::sqrt(lambda);
        rx *= s, ry *= s;
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // For enlarged radii num is zero in exact arithmetic and can round to just below it; the max
    // keeps sqrt from returning NaN.
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses of these radii pass through both points; the sign picks the centre that agrees
    // with the flags.
    if (large == sweep) coef = -coef;
    double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    double cx = cs * cxp - sn * cyp + (x0 + x) / 2, cy = sn * cxp + cs * cyp + (y0 + y) / 2;
    auto vecAngle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    double t1 = vecAngle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
    double dt = vecAngle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
    // atan2 answers with the short way round. When its sign disagrees with the sweep flag, a full
    // turn is added or taken off: -90 degrees with sweep set becomes 270.
    if (!sweep && dt > 0) dt -= 2 * kPi;
    if (sweep && dt < 0) dt += 2 * kPi;
    if (!std::isfinite(dt) || !std::isfinite(cx) || !std::isfinite(cy)) return b.lineTo(x, y);
    // The 1e-9 keeps a half turn that rounds slightly high at two pieces instead of three.
    int pieces = std::max(1, int(std::ceil(std::abs(dt) / (kPi / 2) - 1e-9)));
    // k scales the derivative to the handle length that makes a cubic follow the arc; a 90 degree
    // piece gives about 0.5523.
    double step = dt / pieces, k = 4.0 / 3 * std::tan(step / 4);
    auto point = [&](double t) {
        double px = rx * std::cos(t), py = ry * std::sin(t);
        return Matrix::P{cs * px - sn * py + cx, sn * px + cs * py + cy};
    };
    auto deriv = [&](double t) {
        double px = -rx * std::sin(t), py = ry * std::cos(t);
        return Matrix::P{cs * px - sn * py, sn * px + cs * py};
    };
    double t = t1;
    for (int i = 0; i < pieces; ++i) {
        double ta = t, tb = t + step;
        Matrix::P a = point(ta), bb = point(tb), da = deriv(ta), db = deriv(tb);
        // The last piece ends on the given point, not the computed one, so rounding does not reach
        // the pen position and close() can still recognise a return to the start.
        Matrix::P end = i + 1 == pieces ? Matrix::P{x, y} : bb;
        if (!b.cubicTo(a.x + k * da.x, a.y + k * da.y, bb.x - k * db.x, bb.y - k * db.y, end.x,
                       end.y))
            return false;
        t = tb;
    }
    return true;
}

} // namespace

PathData parsePathData(std::string_view d, size_t maxAnchors) {
    Builder b(maxAnchors);
    char cmd = 0;
    // The last cubic's and quadratic's second control point, for S and T.
    std::optional<Matrix::P> lastCubic, lastQuad;
    while (true) {
        size_t i = 0;
        while (i < d.size() && (isSpace(d[i]) || d[i] == ','))
            ++i;
        d.remove_prefix(i);
        if (d.empty()) break;
        if (isCommand(d[0])) {
            cmd = d[0];
            d.remove_prefix(1);
        } else if (cmd == 0 || cmd == 'Z' || cmd == 'z') {
            break; // numbers after a close repeat nothing (and would loop forever)
        }
        bool rel = cmd >= 'a' && cmd <= 'z';
        char up = rel ? char(cmd - 32) : cmd;
        double ox = rel ? b.x() : 0, oy = rel ? b.y() : 0;
        // Each read moves `d` on, so the calls must run in argument order. Separate declarators
        // guarantee that; as arguments of a single call their order would be unspecified.
        auto num = [&]() { return parseNumber(d, &d); };
        bool ok = true;
        // Filled only by a curve of the matching kind and stored at the end of the pass, so an L
        // between C and S clears the control point and S then starts from the pen position.
        std::optional<Matrix::P> nextCubic, nextQuad;
        switch (up) {
        case 'Z':
            b.close();
            break;
        case 'M': {
            auto x = num(), y = num();
            if (!x || !y) { ok = false; break; }
            ok = b.moveTo(ox + *x, oy + *y);
            cmd = rel ? 'l' : 'L'; // further pairs are line-tos
            break;
        }
        case 'L': {
            auto x = num(), y = num();
            if (!x || !y) { ok = false; break; }
            ok = b.lineTo(ox + *x, oy + *y);
            break;
        }
        case 'H': {
            auto x = num();
            if (!x) { ok = false; break; }
            ok = b.lineTo(ox + *x, b.y());
            break;
        }
        case 'V': {
            auto y = num();
            if (!y) { ok = false; break; }
            ok = b.lineTo(b.x(), oy + *y);
            break;
        }
        case 'C': {
            auto x1 = num(), y1 = num(), x2 = num(), y2 = num(), x = num(), y = num();
            if (!y) { ok = false; break; }
            ok = b.cubicTo(ox + *x1, oy + *y1, ox + *x2, oy + *y2, ox + *x, oy + *y);
            nextCubic = Matrix::P{ox + *x2, oy + *y2};
            break;
        }
        case 'S': {
            auto x2 = num(), y2 = num(), x = num(), y = num();
            if (!y) { ok = false; break; }
            double cx = b.x(), cy = b.y();
            // With the pen at 10,0 and the last control point at 8,5 the reflected one is 12,-5.
            double x1 = lastCubic ? 2 * cx - lastCubic->x : cx;
            double y1 = lastCubic ? 2 * cy - lastCubic->y : cy;
            ok = b.cubicTo(x1, y1, ox + *x2, oy + *y2, ox + *x, oy + *y);
            nextCubic = Matrix::P{ox + *x2, oy + *y2};
            break;
        }
        case 'Q':
        case 'T': {
            double qx, qy;
            if (up == 'Q') {
                auto x1 = num(), y1 = num();
                if (!y1) { ok = false; break; }
                qx = ox + *x1, qy = oy + *y1;
            } else {
                qx = lastQuad ? 2 * b.x() - lastQuad->x : b.x();
                qy = lastQuad ? 2 * b.y() - lastQuad->y : b.y();
            }
            auto x = num(), y = num();
            if (!x || !y) { ok = false; break; }
            double x0 = b.x(), y0 = b.y(), ex = ox + *x, ey = oy + *y;
            // Each cubic handle lies two thirds of the way from its end to the quadratic control
            // point: from 0,0 over 3,3 to 6,0 the handles are 2,2 and 4,2.
            ok = b.cubicTo(x0 + 2.0 / 3 * (qx - x0), y0 + 2.0 / 3 * (qy - y0),
                           ex + 2.0 / 3 * (qx - ex), ey + 2.0 / 3 * (qy - ey), ex, ey);
            nextQuad = Matrix::P{qx, qy};
            break;
        }
        case 'A': {
            auto rx = num(), ry = num(), rot = num();
            auto large = flag(d), sweep = flag(d);
            auto x = num(), y = num();
            if (!rx || !ry || !rot || !large || !sweep || !x || !y) { ok = false; break; }
            ok = arcTo(b, *rx, *ry, *rot, *large != 0, *sweep != 0, ox + *x, oy + *y);
            break;
        }
        default:
            ok = false;
        }
        // The breaks inside the cases leave only the switch; `ok` carries the failure out to the
        // loop.
        if (!ok) break;
        lastCubic = nextCubic;
        lastQuad = nextQuad;
    }
    return b.take();
}

void transformAnchors(std::vector<Anchor>& anchors, const Matrix& m) {
    for (Anchor& a : anchors) {
        // Handles are positions, so they take the translation as well as the scale and rotation.
        auto p = m.map(a.x, a.y);
        a.x = p.x, a.y = p.y;
        if (a.in) a.in = m.map(a.in->x, a.in->y);
        if (a.out) a.out = m.map(a.out->x, a.out->y);
    }
}

} // namespace zuv::io::svg
