/*
 * Reads a guide path from a node and places characters along it. readTextPath yields a spec only
 * with at least two points, which placeOnPath relies on when it indexes segments. placeOnPath then
 * adds up the distance at each point, walks a cursor through the advances and turns each
 * character's middle into a segment, a centre and an angle.
 */
#include "text_on_path.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

// Both coordinates must be finite numbers; otherwise the point is rejected and the reader skips
// it.
std::optional<QPointF> pointOf(const doc::Json& v) {
    std::optional<double> x, y;
    if (v.is_object()) {
        x = doc::finiteNumber(v, "x");
        y = doc::finiteNumber(v, "y");
    } else if (v.is_array() && v.size() >= 2) {
        x = doc::finiteNumber(&v[0]);
        y = doc::finiteNumber(&v[1]);
    }
    if (!x || !y) return std::nullopt;
    return QPointF(*x, *y);
}

} // namespace

std::optional<TextPathSpec> readTextPath(const doc::Node& node) {
    const doc::Json* rec = node.get("textPath");
    if (!rec || !rec->is_object()) return std::nullopt;
    const doc::Json* list = doc::field(*rec, "points");
    // An empty `points` list counts as absent, so `anchors` gets its turn.
    if (!list || !list->is_array() || list->empty()) list = doc::field(*rec, "anchors");
    if (!list || !list->is_array()) return std::nullopt;
    TextPathSpec spec;
    bool page = doc::stringField(*rec, "coordinateSpace") &&
                *doc::stringField(*rec, "coordinateSpace") == "page";
    for (const doc::Json& v : *list) {
        auto p = pointOf(v);
        if (!p) continue;
        if (page) *p -= QPointF(node.x(), node.y());
        // Only neighbouring repeats are dropped, so A, B, A keeps three points and may run back
        // over itself.
        if (spec.points.empty() || spec.points.back() != *p) spec.points.push_back(*p);
    }
    if (spec.points.size() < 2) return std::nullopt;
    spec.closed = doc::isTrue(*rec, "closed");
    spec.startOffset =
        std::clamp(doc::finiteNumber(*rec, "startOffset").value_or(0), -500.0, 2000.0);
    const std::string* side = doc::stringField(*rec, "side");
    spec.bottom = side && *side == "bottom";
    spec.reverse = doc::isTrue(*rec, "reverse");
    const std::string* align = doc::stringField(*rec, "align");
    if (align && (*align == "center" || *align == "right")) spec.align = *align;
    return spec;
}

std::vector<PlacedGlyph> placeOnPath(const TextPathSpec& path, const std::vector<QString>& glyphs,
                                     const std::vector<double>& advances, double rise) {
    std::vector<QPointF> pts = path.points;
    // The closing segment is added before the reversal, so a reversed closed path still starts and
    // ends at the first point.
    if (path.closed) pts.push_back(pts.front());
    if (path.reverse) std::reverse(pts.begin(), pts.end());
    std::vector<double> at(pts.size(), 0); // distance along the path at each point
    for (size_t i = 1; i < pts.size(); ++i) {
        QPointF d = pts[i] - pts[i - 1];
        at[i] = at[i - 1] + std::hypot(d.x(), d.y());
    }
    const double length = at.back();
    std::vector<PlacedGlyph> out;
    // Written as a negation so that a NaN length is refused along with zero.
    if (!(length > 0) || !std::isfinite(length)) return out;
    double run = 0;
    for (double a : advances)
        run += a;
    double start = path.startOffset;
    // With a path of 100 and a run of 40, centre starts 30 along and right 60, each on top of
    // startOffset. A run longer than the path gives a negative shift.
    if (path.align == "center")
        start += (length - run) / 2;
    else if (path.align == "right")
        start += length - run;
    double cursor = start;
    for (size_t g = 0; g < glyphs.size() && g < advances.size(); ++g) {
        double d = cursor + advances[g] / 2;
        cursor += advances[g];
        // fmod keeps the sign of its argument, so the length is added and the remainder taken
        // again: at length 100, -5 becomes 95 and 105 becomes 5.
        if (path.closed)
            d = std::fmod(std::fmod(d, length) + length, length);
        else if (d < 0 || d > length)
            continue;
        // Finds the first point beyond d, which ends the segment. With distances 0, 10, 30, a d of
        // 10 picks the segment 10 to 30; a d of 30 finds none and is clamped back to the last
        // segment.
        size_t seg = size_t(std::upper_bound(at.begin(), at.end(), d) - at.begin());
        seg = std::clamp<size_t>(seg, 1, pts.size() - 1);
        while (seg > 1 && at[seg] == at[seg - 1])
            --seg; // zero-length steps have no tangent
        QPointF a = pts[seg - 1], b = pts[seg];
        double span = at[seg] - at[seg - 1];
        double t = span > 0 ? (d - at[seg - 1]) / span : 0;
        double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
        // The normal pointing to the glyph's top is (sin, -cos) of the tangent.
        QPointF up(std::sin(angle), -std::cos(angle));
        // Y grows downwards, so on a level path running right at y = 50 a rise of 8 puts the
        // centre at 42, or at 58 for the bottom side.
        QPointF centre = a + (b - a) * t + up * (path.bottom ? -rise : rise);
        out.push_back({glyphs[g], centre, angle});
    }
    return out;
}

} // namespace zuv::canvas
