#include "stroke_path.h"

#include "dab.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas::brush {

namespace {

StrokeSample mid(StrokeSample a, StrokeSample b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.pressure + b.pressure) / 2};
}

// Finite and within reach of any page: past that the curve arithmetic would overflow.
bool finite(const StrokeSample& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) &&
           std::abs(p.x) <= StrokePath::kMaxCoordinate &&
           std::abs(p.y) <= StrokePath::kMaxCoordinate;
}

StrokeSample lerp(StrokeSample a, StrokeSample b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
            a.pressure + (b.pressure - a.pressure) * t};
}

} // namespace

double usablePressure(double pressure) {
    return std::isfinite(pressure) ? std::clamp(pressure, 0.0, 1.0) : 0.5;
}

StrokePath::StrokePath(double smoothing, std::function<double(double)> radiusAt)
    : smoothing_(std::isfinite(smoothing) ? std::clamp(smoothing, 0.0, 1.0) : 0),
      radiusAt_(std::move(radiusAt)) {}

double StrokePath::spacingAt(double pressure) const {
    return dabSpacing(radiusAt_ ? radiusAt_(pressure) : 1);
}

std::vector<StrokeSample> StrokePath::begin(StrokeSample p) {
    p.pressure = usablePressure(p.pressure);
    if (!finite(p)) return {};
    started_ = true;
    last_ = from_ = p;
    leftover_ = 0;
    return {p};
}

std::vector<StrokeSample> StrokePath::add(StrokeSample p) {
    p.pressure = usablePressure(p.pressure);
    if (!finite(p)) return {};
    if (!started_) return begin(p);
    double k = 1 - 0.75 * smoothing_;
    StrokeSample used{last_.x + (p.x - last_.x) * k, last_.y + (p.y - last_.y) * k,
                      last_.pressure + (p.pressure - last_.pressure) * k};
    std::vector<StrokeSample> out;
    // The curve runs from the last midpoint through the last point towards the new midpoint.
    StrokeSample to = mid(last_, used);
    walkQuad(from_, last_, to, out);
    from_ = to;
    last_ = used;
    return out;
}

std::vector<StrokeSample> StrokePath::lineTo(StrokeSample p) {
    p.pressure = usablePressure(p.pressure);
    if (!finite(p)) return {};
    if (!started_) return begin(p);
    std::vector<StrokeSample> out;
    walkLine(from_, last_, out); // what the curve still owed
    walkLine(last_, p, out);
    last_ = from_ = p;
    return out;
}

std::vector<StrokeSample> StrokePath::finish() {
    std::vector<StrokeSample> out;
    if (!started_) return out;
    walkLine(from_, last_, out);
    from_ = last_;
    return out;
}

void StrokePath::walkLine(StrokeSample a, StrokeSample b, std::vector<StrokeSample>& out) {
    walkQuad(a, mid(a, b), b, out);
}

// The curve is cut into short chords (a quarter spacing at most) and walked by arc length:
// a dab every spacing, the first one `spacing − leftover` past the start.
void StrokePath::walkQuad(StrokeSample a, StrokeSample c, StrokeSample b,
                          std::vector<StrokeSample>& out) {
    double hull = std::hypot(c.x - a.x, c.y - a.y) + std::hypot(b.x - c.x, b.y - c.y);
    if (!(hull > 0) || !std::isfinite(hull)) return;
    double spacing = spacingAt(a.pressure);
    if (hull / spacing > kMaxDabsPerPiece) {
        leftover_ = 0;
        return;
    }
    int steps = std::max(1, int(std::ceil(hull / (spacing / 4))));
    StrokeSample prev = a;
    for (int i = 1; i <= steps; ++i) {
        double t = double(i) / steps, u = 1 - t;
        StrokeSample p{u * u * a.x + 2 * u * t * c.x + t * t * b.x,
                       u * u * a.y + 2 * u * t * c.y + t * t * b.y,
                       u * u * a.pressure + 2 * u * t * c.pressure + t * t * b.pressure};
        double len = std::hypot(p.x - prev.x, p.y - prev.y);
        double walked = 0;
        while (len > 0) {
            // The spacing follows the pressure, so the leftover may already pass it: the
            // next dab then goes where the walk stands.
            double need = std::max(0.0, spacing - leftover_);
            if (walked + need > len) break;
            walked += need;
            leftover_ = 0;
            StrokeSample d = lerp(prev, p, walked / len);
            out.push_back(d);
            spacing = spacingAt(d.pressure);
        }
        leftover_ += len - walked;
        prev = p;
    }
}

} // namespace zuv::canvas::brush
