/*
 * Works out new positions for a selection of boxes, and the gaps and distances between boxes.
 * Aligning, distributing and tidying return no patches for input they cannot use; otherwise they
 * compute targets from the boxes as passed in and send them through push, which drops the ones
 * that change nothing. The small axis helpers let the same code serve both directions. No box is
 * modified and no state is kept, so the patches take effect only when the caller applies them.
 */
#include "align.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace zuv::canvas::viewport {

namespace {

// Positions along an axis: start, size.
double start(const Box& b, Axis a) {
    return a == Axis::Horizontal ? b.x : b.y;
}
double size(const Box& b, Axis a) {
    return a == Axis::Horizontal ? b.w : b.h;
}
double centre(const Box& b, Axis a) {
    return start(b, a) + size(b, a) / 2;
}

void push(std::vector<PositionPatch>& out, const Box& b, double x, double y) {
    // The comparison is exact, so even a tiny fraction of movement gives a patch. A patch carries
    // both coordinates, including the one that did not change.
    if (x != b.x || y != b.y) out.push_back({b.id, x, y});
}

void place(std::vector<PositionPatch>& out, const Box& b, Axis a, double pos) {
    if (a == Axis::Horizontal)
        push(out, b, pos, b.y);
    else
        push(out, b, b.x, pos);
}

Box common(const std::vector<Box>& boxes) {
    // The infinite start values let the first box set all four edges. With no boxes the size would
    // come out as minus infinity, so the list must not be empty.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Box& b : boxes) {
        x0 = std::min(x0, b.x);
        y0 = std::min(y0, b.y);
        x1 = std::max(x1, b.x + b.w);
        y1 = std::max(y1, b.y + b.h);
    }
    return {"", x0, y0, x1 - x0, y1 - y0};
}

bool finiteBox(const Box& b) {
    return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h);
}

std::vector<size_t> sortedBy(const std::vector<Box>& boxes, Axis a, bool byCentre) {
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    // Equal centres are ordered by start: 0 with size 100 comes before 40 with size 20, both
    // centred on 50. Full ties keep their input order. A NaN key would break the ordering the sort
    // relies on, which is why callers check allFinite first.
    std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) {
        double ki = byCentre ? centre(boxes[i], a) : start(boxes[i], a);
        double kj = byCentre ? centre(boxes[j], a) : start(boxes[j], a);
        if (ki != kj) return ki < kj;
        return start(boxes[i], a) < start(boxes[j], a);
    });
    return order;
}

bool allFinite(const std::vector<Box>& boxes) {
    return std::all_of(boxes.begin(), boxes.end(), finiteBox);
}

} // namespace

std::vector<PositionPatch> alignSelection(const std::vector<Box>& boxes, AlignMode mode,
                                          const std::optional<Box>& reference) {
    std::vector<PositionPatch> out;
    if (boxes.empty() || !allFinite(boxes)) return out;
    Box ref;
    if (boxes.size() > 1)
        ref = common(boxes);
    else if (reference && finiteBox(*reference))
        ref = *reference;
    else
        return out;
    for (const Box& b : boxes) {
        double x = b.x, y = b.y;
        switch (mode) {
        case AlignMode::Left:
            x = ref.x;
            break;
        case AlignMode::Right:
            x = ref.x + ref.w - b.w;
            break;
        case AlignMode::HorizontalCentre:
            // Centring is rounded to whole units, while the edge modes keep fractions. For a
            // reference at 0 with width 101 and a box 20 wide, 50.5 - 10 = 40.5 becomes 41.
            x = std::round(ref.x + ref.w / 2 - b.w / 2);
            break;
        case AlignMode::Top:
            y = ref.y;
            break;
        case AlignMode::Bottom:
            y = ref.y + ref.h - b.h;
            break;
        case AlignMode::VerticalCentre:
            y = std::round(ref.y + ref.h / 2 - b.h / 2);
            break;
        }
        push(out, b, x, y);
    }
    return out;
}

std::vector<PositionPatch> distributeSelection(const std::vector<Box>& boxes, Axis a) {
    std::vector<PositionPatch> out;
    if (boxes.size() < 3 || !allFinite(boxes)) return out;
    std::vector<size_t> order = sortedBy(boxes, a, true);
    double c0 = centre(boxes[order.front()], a), c1 = centre(boxes[order.back()], a);
    double n = double(order.size() - 1);
    for (size_t i = 1; i + 1 < order.size(); ++i) {
        const Box& b = boxes[order[i]];
        // Each target is computed from the two fixed end centres, so rounding does not build up
        // from box to box. With centres 0, 10 and 100, a middle box of width 20 goes to 0 + 100 ×
        // 1 / 2 - 10 = 40.
        place(out, b, a, std::round(c0 + (c1 - c0) * double(i) / n - size(b, a) / 2));
    }
    return out;
}

std::vector<PositionPatch> tidyUpSelection(const std::vector<Box>& boxes, Axis a,
                                           std::optional<double> gap) {
    std::vector<PositionPatch> out;
    if (!allFinite(boxes) || (gap && !std::isfinite(*gap))) return out;
    // Without a gap the first and last boxes both stay put, so a third is needed to have something
    // to move.
    if (boxes.size() < (gap ? 2u : 3u)) return out;
    std::vector<size_t> order = sortedBy(boxes, a, false);
    const Box& first = boxes[order.front()];
    double g;
    if (gap) {
        g = std::clamp(*gap, -999.0, 9999.0);
    } else {
        const Box& last = boxes[order.back()];
        // Boxes starting at 0, 25 and 90 with sizes 20, 30 and 10 span 100 and fill 60, leaving
        // two gaps of 20; the middle box moves to 40. When the sizes exceed the span, the gap is
        // negative and the boxes overlap evenly.
        double span = start(last, a) + size(last, a) - start(first, a), sizes = 0;
        for (const Box& b : boxes)
            sizes += size(b, a);
        g = (span - sizes) / double(order.size() - 1);
    }
    double end = start(first, a) + size(first, a);
    size_t stop = gap ? order.size() : order.size() - 1; // without a gap the last stays
    for (size_t i = 1; i < stop; ++i) {
        const Box& b = boxes[order[i]];
        double pos = std::round(end + g);
        place(out, b, a, pos);
        // The next box is measured from the rounded position, so a given whole gap stays exact.
        // When the gap was computed, any rounding remainder ends up before the last box.
        end = pos + size(b, a);
    }
    return out;
}

std::optional<GapStats> gapStats(const std::vector<Box>& boxes, std::optional<Axis> axis) {
    if (boxes.size() < 2 || !allFinite(boxes)) return std::nullopt;
    GapStats s;
    auto spread = [&](Axis a) {
        double lo = INFINITY, hi = -INFINITY;
        for (const Box& b : boxes) {
            lo = std::min(lo, centre(b, a));
            hi = std::max(hi, centre(b, a));
        }
        return hi - lo;
    };
    s.dominantAxis =
        spread(Axis::Vertical) > spread(Axis::Horizontal) ? Axis::Vertical : Axis::Horizontal;
    s.axis = axis.value_or(s.dominantAxis);
    std::vector<size_t> order = sortedBy(boxes, s.axis, false);
    double sum = 0, lo = INFINITY, hi = -INFINITY;
    for (size_t i = 1; i < order.size(); ++i) {
        const Box &p = boxes[order[i - 1]], &b = boxes[order[i]];
        // Negative when the two neighbours overlap: one spanning 0 to 50 followed by one starting
        // at 40 gives -10.
        double g = start(b, s.axis) - (start(p, s.axis) + size(p, s.axis));
        sum += g;
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    s.avgGap = sum / double(order.size() - 1);
    s.minGap = lo;
    s.maxGap = hi;
    // Allows a spread of one unit, so gaps of 10 and 11 still count as equal.
    s.isEquidistant = hi - lo <= 1;
    return s;
}

std::string gapFieldText(double gap) {
    double r = std::round(gap * 10) / 10;
    char buf[32];
    // Replacing r when it equals 0 removes a negative zero: -0.04 rounds to -0 and would otherwise
    // print as "-0". 12.34 prints as "12.3" and 12.02 as "12".
    std::snprintf(buf, sizeof buf, r == std::round(r) ? "%.0f" : "%.1f", r == 0 ? 0.0 : r);
    return buf;
}

bool isContained(const doc::Rect& in, const doc::Rect& out) {
    // Shared edges count as inside, so two identical rectangles contain each other.
    return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
           in.y + in.height <= out.y + out.height;
}

std::vector<Measure> measurePadding(const doc::Rect& in, const doc::Rect& out) {
    std::vector<Measure> m;
    double cx = in.x + in.width / 2, cy = in.y + in.height / 2;
    double top = in.y - out.y, bottom = out.y + out.height - (in.y + in.height);
    double left = in.x - out.x, right = out.x + out.width - (in.x + in.width);
    // The sign is tested before rounding: flush or overhanging sides give no mark, but an inset of
    // 0.3 gives one with distance 0. Marks run along the centre lines of the inner rectangle.
    if (top > 0) m.push_back({"top", cx, out.y, cx, in.y, std::round(top)});
    if (bottom > 0)
        m.push_back({"bottom", cx, in.y + in.height, cx, out.y + out.height, std::round(bottom)});
    if (left > 0) m.push_back({"left", out.x, cy, in.x, cy, std::round(left)});
    if (right > 0)
        m.push_back({"right", in.x + in.width, cy, out.x + out.width, cy, std::round(right)});
    return m;
}

std::vector<Measure> measureBetween(const doc::Rect& a, const doc::Rect& b) {
    if (isContained(a, b)) return measurePadding(a, b);
    if (isContained(b, a)) return measurePadding(b, a);
    std::vector<Measure> m;
    // Spans 0 to 10 and 4 to 20 overlap from 4 to 10 and give 7; spans 0 to 10 and 20 to 40 have
    // centres 5 and 30 and give 17.5.
    auto across = [](double a0, double a1, double b0, double b1) {
        // The middle of the overlap, else between the centres.
        double lo = std::max(a0, b0), hi = std::min(a1, b1);
        return lo <= hi ? (lo + hi) / 2 : ((a0 + a1) / 2 + (b0 + b1) / 2) / 2;
    };
    double ar = a.x + a.width, br = b.x + b.width, ab = a.y + a.height, bb = b.y + b.height;
    double y = across(a.y, ab, b.y, bb), x = across(a.x, ar, b.x, br);
    // Touching edges give a mark of distance 0. Rectangles set diagonally get both a horizontal
    // and a vertical mark; ones that partly overlap on both axes get none.
    if (b.x >= ar)
        m.push_back({"horizontal", ar, y, b.x, y, std::round(b.x - ar)});
    else if (a.x >= br)
        m.push_back({"horizontal", br, y, a.x, y, std::round(a.x - br)});
    if (b.y >= ab)
        m.push_back({"vertical", x, ab, x, b.y, std::round(b.y - ab)});
    else if (a.y >= bb)
        m.push_back({"vertical", x, bb, x, a.y, std::round(a.y - bb)});
    return m;
}

} // namespace zuv::canvas::viewport
