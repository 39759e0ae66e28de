/*
 * Finds the correction that lines a moved or resized box up with nearby targets, working on one
 * axis at a time. snapMove and snapResize turn the options and zoom into a tolerance, call
 * snapAxis on the box as it stands for x and on transposed rectangles for y, and pass both results
 * to finish, which adds pixel rounding and builds the marks. The isometric grid is the exception:
 * it settles both axes at once, before the others are tried. Target lists hold pointers into the
 * SnapTargets they came from, so those rectangles must outlive the call to finish.
 */
#include "snapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace zuv::canvas::viewport {

namespace {

constexpr double kGuideOverhang = 8;  // units a node guide reaches past both boxes
constexpr double kPairVertical = 100; // neighbours this close vertically pair up
constexpr double kPairNear = 450;     // pairs this close to the box offer spacing
// Pairs with a gap of this size or less offer no spacing, so touching or nearly touching boxes are
// not repeated as a rhythm.
constexpr double kMinGap = 4;
// How far a gap may differ from the offered one and still get its own mark; it affects what is
// drawn, not where the box lands.
constexpr double kChainEqual = 1.5;

// Swaps the axes so that code written for x also serves y; applying it twice gives the original
// back.
doc::Rect transpose(const doc::Rect& r) {
    return {r.y, r.x, r.height, r.width};
}

double right(const doc::Rect& r) {
    return r.x + r.width;
}
double bottom(const doc::Rect& r) {
    return r.y + r.height;
}

// Needed before any tolerance test: a NaN distance is not greater than tol, so nearest would
// accept it as a snap.
bool finiteRect(const doc::Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

// One axis, written for x; y runs through it on transposed rectangles.
struct AxisTarget {
    double pos;
    const doc::Rect* node; // null: page or guide, drawn across the stage
};

// The outcome on one axis. delta counts only while valid is set; with spacing set, the marks come
// from spacingMarks and snappedPos is not used.
struct AxisSnap {
    double delta = 0;
    bool valid = false;
    bool spacing = false;
    bool grid = false;     // a grid line: no mark
    double snappedPos = 0; // the target line
    std::vector<SnapMark> spacingMarks;
};

// Lists the lines a value may snap to: both edges and the centre of the page and of each other
// box, so a box at 100 with width 50 gives 100, 125 and 150. The node pointers refer to elements
// of t.others, so t must stay alive and unchanged while the list is in use.
std::vector<AxisTarget> axisTargets(const SnapTargets& t, const SnapOptions& o, bool vertical) {
    std::vector<AxisTarget> out;
    if (o.snapToObjects) {
        out.push_back({t.page.x, nullptr});
        out.push_back({t.page.x + t.page.width / 2, nullptr});
        out.push_back({right(t.page), nullptr});
        for (const doc::Rect& r : t.others) {
            out.push_back({r.x, &r});
            out.push_back({r.x + r.width / 2, &r});
            out.push_back({right(r), &r});
        }
    }
    if (o.snapToGuides)
        for (const GuideLine& g : t.guides)
            if (g.vertical == vertical && std::isfinite(g.pos)) out.push_back({g.pos, nullptr});
    return out;
}

void nearest(AxisSnap& best, const std::vector<double>& values,
             const std::vector<AxisTarget>& targets, double tol) {
    for (double v : values)
        for (const AxisTarget& t : targets) {
            double d = t.pos - v;
            if (std::abs(d) > tol) continue;
            if (!best.valid || std::abs(d) < std::abs(best.delta)) {
                best.delta = d;
                best.valid = true;
                best.snappedPos = t.pos;
            }
        }
}

SnapMark gapMark(double x1, double x2, double y, double gap) {
    SnapMark m{.type = "gap_h"};
    m.a0 = x1;
    m.a1 = x2;
    m.cross = y;
    m.gap = gap;
    m.pos = (x1 + x2) / 2;
    m.label = gapLabel(gap);
    return m;
}

// The empty space between two boxes on y, 0 when they overlap or touch: spans 0..10 and 25..40 are
// 15 apart.
double verticalDistance(const doc::Rect& a, const doc::Rect& b) {
    if (bottom(a) < b.y) return b.y - bottom(a);
    if (bottom(b) < a.y) return a.y - bottom(b);
    return 0;
}

// Equal spacing along x for `box` among `others`.
void equalSpacing(AxisSnap& best, const doc::Rect& box, const std::vector<doc::Rect>& others,
                  double tol) {
    // A gap to repeat needs two boxes.
    if (others.size() < 2) return;
    std::vector<const doc::Rect*> sorted;
    for (const doc::Rect& r : others)
        sorted.push_back(&r);
    // Left-edge order lets the inner loop stop at the first box that qualifies as a right-hand
    // neighbour.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->x < b->x; });
    struct Pair {
        const doc::Rect *a, *b;
        double gap;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t j = i + 1; j < sorted.size(); ++j) {
            const doc::Rect *a = sorted[i], *b = sorted[j];
            // Boxes that overlap in x have no gap between them, so the search goes on to the next
            // one.
            if (b->x < right(*a)) continue;
            if (verticalDistance(*a, *b) > kPairVertical) continue;
            pairs.push_back({a, b, b->x - right(*a)});
            break; // the next box to the right
        }
    // Marks each pair whose gap matches the offered one, at the middle of the pair's shared
    // height, so the whole run of equal gaps shows.
    auto chain = [&](double gap, std::vector<SnapMark>& marks) {
        for (const Pair& p : pairs)
            if (std::abs(p.gap - gap) <= kChainEqual)
                marks.push_back(gapMark(
                    right(*p.a), p.b->x,
                    (std::max(p.a->y, p.b->y) + std::min(bottom(*p.a), bottom(*p.b))) / 2, p.gap));
    };
    for (const Pair& p : pairs) {
        // The bounding box of the pair, used to measure how far the moving box is from it
        // vertically.
        doc::Rect span{p.a->x, std::min(p.a->y, p.b->y), right(*p.b) - p.a->x,
                       std::max(bottom(*p.a), bottom(*p.b)) - std::min(p.a->y, p.b->y)};
        if (verticalDistance(span, box) > kPairNear || !(p.gap > kMinGap)) continue;
        struct Offer {
            double left;
            int where; // 1 right of b, -1 left of a, 0 centred in the gap
        };
        // Left edges that would repeat the gap. With a at 0..50, b at 150..200 and a box 40 wide,
        // the gap is 100 and the offers are 300 to the right, -140 to the left and 80 in the
        // centre, which leaves 30 on both sides.
        std::vector<Offer> offers = {{right(*p.b) + p.gap, 1}, {p.a->x - p.gap - box.width, -1}};
        // The extra 8 leaves more than 4 free on either side of a centred box, in line with
        // kMinGap.
        if (p.gap > box.width + 8) offers.push_back({right(*p.a) + (p.gap - box.width) / 2, 0});
        for (const Offer& o : offers) {
            double d = o.left - box.x;
            if (std::abs(d) > tol) continue;
            // Only a strictly larger distance loses, so on a tie spacing replaces the alignment
            // that nearest found.
            if (best.valid && std::abs(d) > std::abs(best.delta)) continue;
            // Clears the marks and line of the candidate being replaced; otherwise marks of two
            // offers would mix.
            best = {};
            best.delta = d;
            best.valid = true;
            best.spacing = true;
            double y = box.y + box.height / 2;
            if (o.where == 1) {
                best.spacingMarks.push_back(gapMark(right(*p.b), o.left, y, p.gap));
                chain(p.gap, best.spacingMarks);
            } else if (o.where == -1) {
                best.spacingMarks.push_back(gapMark(o.left + box.width, p.a->x, y, p.gap));
                chain(p.gap, best.spacingMarks);
            } else {
                double g = (p.gap - box.width) / 2;
                best.spacingMarks.push_back(gapMark(right(*p.a), o.left, y, g));
                best.spacingMarks.push_back(gapMark(o.left + box.width, p.b->x, y, g));
            }
        }
    }
}

// The guide line of a snap at x = pos: across the stage for the page and guides, else
// from kGuideOverhang beyond both boxes.
SnapMark lineMark(double pos, const doc::Rect& moved, const std::vector<AxisTarget>& targets) {
    SnapMark m{.type = std::string(1, 'v'), .pos = pos};
    double y0 = moved.y, y1 = bottom(moved);
    bool node = false;
    for (const AxisTarget& t : targets) {
        // All targets on this line count, not just the one that won, so a single mark spans every
        // aligned node. The small margin absorbs rounding in computed centres and edges.
        if (std::abs(t.pos - pos) > 1e-6) continue;
        if (!t.node) {
            m.across = true;
            continue;
        }
        node = true;
        y0 = std::min(y0, t.node->y);
        y1 = std::max(y1, bottom(*t.node));
    }
    m.a0 = y0 - (node ? kGuideOverhang : 0);
    m.a1 = y1 + (node ? kGuideOverhang : 0);
    return m;
}

// Only the type changes: the numbers were computed on transposed rectangles and already read
// correctly for the other axis.
SnapMark transposeMark(SnapMark m) {
    if (m.type == "v")
        m.type = "h";
    else if (m.type == "gap_h")
        m.type = "gap_v";
    return m;
}

// Signed distance to the nearest grid line: 45 on a grid of 32 gives 32 - 45 = -13. size must be
// above 0, which snapAxis checks.
double gridDelta(double value, double size) {
    return std::round(value / size) * size - value;
}

// x for moving (values left, centre, right) or resizing (the moving edges).
AxisSnap snapAxis(const doc::Rect& box, const std::vector<double>& values, const SnapTargets& t,
                  const SnapOptions& o, bool vertical, double tol, bool moving,
                  std::vector<AxisTarget>& targets) {
    AxisSnap best;
    if (o.snapToGrid && o.gridType == GridType::Rectangular && o.gridSize > 0) {
        // The nearest of the values to a grid line, whatever the distance.
        for (double v : values) {
            double d = gridDelta(v, o.gridSize);
            if (!best.valid || std::abs(d) < std::abs(best.delta)) {
                best.delta = d;
                best.valid = true;
                best.snappedPos = v + d;
                best.grid = true;
            }
        }
        // An infinite grid size produces NaN here, which must not count as a snap.
        best.valid = best.valid && std::isfinite(best.delta);
    }
    AxisSnap objects;
    // Filled in for the caller, since finish needs the same list to draw the line marks.
    targets = axisTargets(t, o, vertical);
    nearest(objects, values, targets, tol);
    // Spacing shifts the whole box, so it applies to moves only. It runs after nearest on the same
    // result and has to match or beat that distance.
    if (moving && o.snapEqualSpacing && o.snapToObjects) equalSpacing(objects, box, t.others, tol);
    // A snap to an object, guide or spacing within tolerance replaces the grid snap, even when the
    // grid line is closer.
    if (objects.valid) best = objects;
    return best;
}

SnapResult finish(const doc::Rect& box, AxisSnap sx, AxisSnap sy, std::vector<AxisTarget>& tx,
                  std::vector<AxisTarget>& ty, const SnapOptions& o) {
    SnapResult r;
    if (sx.valid) {
        r.dx = sx.delta;
        r.snappedX = true;
    }
    if (sy.valid) {
        r.dy = sy.delta;
        r.snappedY = true;
    }
    // Rounds the final corner, not the correction, and does so on axes that did not snap too: x
    // 10.3 with dx 0.45 lands on 11, so dx becomes 0.7.
    if (o.snapToPixel) {
        r.dx = std::round(box.x + r.dx) - box.x;
        r.dy = std::round(box.y + r.dy) - box.y;
    }
    // Marks are measured from the corrected box, so their ends meet it where it will be drawn.
    doc::Rect moved{box.x + r.dx, box.y + r.dy, box.width, box.height};
    if (sx.valid) {
        if (sx.spacing)
            r.marks.insert(r.marks.end(), sx.spacingMarks.begin(), sx.spacingMarks.end());
        else if (!sx.grid)
            r.marks.push_back(lineMark(sx.snappedPos, moved, tx));
    }
    if (sy.valid) {
        // The rectangles behind ty are transposed, so the moved box has to be as well before the
        // two are compared.
        doc::Rect tm = transpose(moved);
        if (sy.spacing)
            for (const SnapMark& m : sy.spacingMarks)
                r.marks.push_back(transposeMark(m));
        else if (!sy.grid)
            r.marks.push_back(transposeMark(lineMark(sy.snappedPos, tm, ty)));
    }
    return r;
}

SnapTargets transposed(const SnapTargets& t) {
    SnapTargets out;
    out.page = transpose(t.page);
    for (const doc::Rect& r : t.others)
        out.others.push_back(transpose(r));
    out.guides = t.guides; // axisTargets picks them by their own orientation
    return out;
}

// Snaps the top-left corner to a lattice whose odd rows are shifted by half a column. For size 32
// the columns are about 27.7 apart, the rows 16, and the shift is about 13.9.
std::optional<SnapResult> isometric(const doc::Rect& box, const SnapOptions& o, double tol) {
    double cw = o.gridSize * std::sqrt(3.0) / 2, rh = o.gridSize / 2;
    if (!(cw > 0) || !(rh > 0)) return std::nullopt;
    double row = std::round(box.y / rh);
    double best = INFINITY, bx = 0, by = 0;
    // The row above or below may hold the closer point because of the shift, so three rows are
    // compared.
    for (double r = row - 1; r <= row + 1; ++r) {
        // abs makes negative odd rows count as odd; fmod(-1, 2) is -1.
        double offset = std::fmod(std::abs(r), 2) == 1 ? cw / 2 : 0;
        double c = std::round((box.x - offset) / cw);
        double x = c * cw + offset, y = r * rh;
        double d = std::hypot(x - box.x, y - box.y);
        if (d < best) {
            best = d;
            bx = x;
            by = y;
        }
    }
    // Too far from a lattice point: the caller goes on to objects and guides.
    if (best > 1.5 * tol) return std::nullopt;
    SnapResult res;
    res.dx = bx - box.x;
    res.dy = by - box.y;
    res.snappedX = res.snappedY = true;
    SnapMark m;
    m.type = "isometric";
    m.a0 = bx;
    m.a1 = by;
    m.pos = 30;
    res.marks.push_back(m);
    return res;
}

} // namespace

// 12.34 gives "12.3px" and 12.04 gives "12px". The test for 0 keeps a rounded -0.04 from printing
// as "-0px".
std::string gapLabel(double gap) {
    double r = std::round(gap * 10) / 10;
    char buf[48];
    if (r == std::round(r))
        std::snprintf(buf, sizeof buf, "%.0fpx", r == 0 ? 0.0 : r);
    else
        std::snprintf(buf, sizeof buf, "%.1fpx", r);
    return buf;
}

// With the default 5 and 9, zoom 0.5 gives 10 to catch and 18 to release; zoom 2 gives 3 and 4.5.
// The wider release keeps a snapped box from flickering at the limit. An unusable zoom counts as
// 1.
double snapTolerance(const SnapOptions& o, double zoom) {
    double z = std::isfinite(zoom) && zoom > 0 ? zoom : 1;
    double t = std::max(3.0, o.tolerance / z);
    double r = std::max(t + 1, o.releaseTolerance / z);
    return o.activeSnap ? r : t;
}

// A 100 by 50 box at zoom 1 gets a margin of 1000, the largest of 300, 150 and 1000; at zoom 5 the
// margin is 300.
doc::Rect snapNeighbourhood(const doc::Rect& box, double zoom) {
    double z = std::isfinite(zoom) && zoom > 0 ? zoom : 1;
    double m = std::max({3 * box.width, 3 * box.height, 1000 / z});
    return {box.x - m, box.y - m, box.width + 2 * m, box.height + 2 * m};
}

SnapResult snapMove(const doc::Rect& box, const SnapTargets& targets, const SnapOptions& o,
                    double zoom) {
    if (!o.enabled || !finiteRect(box)) return {};
    double tol = snapTolerance(o, zoom);
    if (o.snapToGrid && o.gridType == GridType::Isometric) {
        // A lattice hit returns at once, so neither objects nor pixel rounding can pull the corner
        // off it.
        if (auto iso = isometric(box, o, tol)) return *iso;
    }
    SnapOptions plain = o;
    if (o.gridType == GridType::Isometric) plain.snapToGrid = false;
    std::vector<AxisTarget> tx, ty;
    AxisSnap sx = snapAxis(box, {box.x, box.x + box.width / 2, right(box)}, targets, plain, true,
                           tol, true, tx);
    // Must stay in scope until finish has run, because ty points into it.
    SnapTargets tt = transposed(targets);
    doc::Rect tb = transpose(box);
    AxisSnap sy =
        snapAxis(tb, {tb.x, tb.x + tb.width / 2, right(tb)}, tt, plain, false, tol, true, ty);
    return finish(box, sx, sy, tx, ty, plain);
}

SnapResult snapResize(const doc::Rect& box, MovingEdges e, const SnapTargets& targets,
                      const SnapOptions& o, double zoom) {
    if (!o.enabled || !finiteRect(box)) return {};
    double tol = snapTolerance(o, zoom);
    SnapOptions plain = o;
    // Spacing offers positions for a whole box, which a moving edge cannot take.
    plain.snapEqualSpacing = false;
    if (o.gridType == GridType::Isometric) plain.snapToGrid = false;
    std::vector<double> xs, ys;
    // Only moving edges become values, so the fixed side never causes a snap; an axis without
    // moving edges keeps a zero correction.
    if (e.left) xs.push_back(box.x);
    if (e.right) xs.push_back(right(box));
    if (e.top) ys.push_back(box.y);
    if (e.bottom) ys.push_back(bottom(box));
    std::vector<AxisTarget> tx, ty;
    AxisSnap sx, sy;
    // The axis targets point into the boxes they came from: the transposed ones must live
    // until the marks are made.
    const SnapTargets tt = ys.empty() ? SnapTargets{} : transposed(targets);
    if (!xs.empty()) sx = snapAxis(box, xs, targets, plain, true, tol, false, tx);
    if (!ys.empty()) sy = snapAxis(transpose(box), ys, tt, plain, false, tol, false, ty);
    plain.snapToPixel = false; // resizing rounds the edges itself
    SnapResult r = finish(box, sx, sy, tx, ty, plain);
    if (o.snapToPixel) {
        // Rounds the moving edge instead of the box corner: a right edge at 110.4 with dx 0.3 goes
        // to 111, so dx becomes 0.6.
        double x = xs.empty() ? 0 : xs.front(), y = ys.empty() ? 0 : ys.front();
        if (!xs.empty()) r.dx = std::round(x + r.dx) - x;
        if (!ys.empty()) r.dy = std::round(y + r.dy) - y;
    }
    return r;
}

} // namespace zuv::canvas::viewport
