/*
 * Computes edits for a gradient's stops and angle and returns new values, leaving the caller's
 * list unchanged. insertGradientStop sorts a copy, finds the neighbours of the wanted position and
 * blends them; suggestStopPosition works out a position that can be passed to it.
 */
#include "gradient_edit.h"

#include "colour.h"
#include "css_text.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc::paint {

namespace {

bool byPosition(const GradientStop& a, const GradientStop& b) {
    return a.position < b.position;
}

} // namespace

StopInsertion insertGradientStop(const std::vector<GradientStop>& stops, double position) {
    StopInsertion out;
    out.stops = stops.empty() ? defaultGradientStops() : stops;
    std::stable_sort(out.stops.begin(), out.stops.end(), byPosition);
    const double p = clampOr(position, 0, 100, 50);

    // Right neighbour: first stop at or after p; left: last stop at or before p.
    auto right = std::lower_bound(out.stops.begin(), out.stops.end(), p,
                                  [](const GradientStop& s, double v) { return s.position < v; });
    auto after = std::upper_bound(out.stops.begin(), out.stops.end(), p,
                                  [](double v, const GradientStop& s) { return v < s.position; });
    const GradientStop& l = after == out.stops.begin() ? out.stops.front() : *(after - 1);
    const GradientStop& r = right == out.stops.end() ? out.stops.back() : *right;

    // With stops at 20 and 60 and p at 30, t is 0.25; opacities 100 and 40 then give 85. Beyond
    // either end both neighbours are the same stop, so the span is 0 and blending yields a copy.
    const double span = r.position - l.position;
    const double t = span > 0 ? (p - l.position) / span : 0.5;
    const Rgba white{255, 255, 255, 1};
    Rgba colour =
        mixColour(parseColour(l.color).value_or(white), parseColour(r.color).value_or(white), t);
    const double lo = clampOr(l.opacity, 0, 100, 100), ro = clampOr(r.opacity, 0, 100, 100);
    GradientStop added{formatHex6(colour), lo + (ro - lo) * t, p};

    // Taken before insert, which invalidates `after`. The new stop goes behind others at the same
    // position, so the list stays sorted.
    out.index = std::size_t(after - out.stops.begin());
    out.stops.insert(after, added);
    return out;
}

double suggestStopPosition(const std::vector<GradientStop>& stops) {
    std::vector<double> positions;
    for (const GradientStop& s : stops)
        if (std::isfinite(s.position)) positions.push_back(s.position);
    if (positions.size() < 2) return 50;
    std::sort(positions.begin(), positions.end());
    std::size_t widest = 0;
    // For 0, 20 and 100 the widest gap starts at index 1, giving 60. The strict comparison keeps
    // the earlier gap on a tie.
    for (std::size_t i = 1; i + 1 < positions.size(); ++i)
        if (positions[i + 1] - positions[i] > positions[widest + 1] - positions[widest]) widest = i;
    return roundTo2((positions[widest] + positions[widest + 1]) / 2);
}

std::string clampGradientAngle(double degrees) {
    return formatAngle(clampOr(degrees, 0, 360, 0));
}

} // namespace zuv::doc::paint
