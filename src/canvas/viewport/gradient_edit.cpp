/*
 * Places the handles of a node's gradient on the page, finds which one is hit and works out the
 * fill that a drag produces. gradientTargetOf picks the fill and captures it with the node's
 * frame; the drag functions compute from that target alone, so nothing builds up between calls.
 * Positions are stored as percentages of the node box, but distances and angles are measured in
 * its unrotated local units, and frameLocal and framePoint convert from and to the page.
 * withGradient finally writes the fill into a copy of the tree's document.
 */
#include "gradient_edit.h"

#include "document/paint/fill_layers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zuv::canvas::viewport {

namespace {

using doc::Point;
namespace paint = doc::paint;

constexpr double kRad = M_PI / 180;

Point rotated(Point v, double degrees) {
    double a = degrees * kRad, c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

double wrap360(double d) {
    // fmod keeps the sign of its argument, so -30 stays -30 here and is lifted to 330 below.
    d = std::fmod(d, 360);
    return d < 0 ? d + 360 : d;
}

// The direction of a CSS angle in the node's frame: 0 points up, angles turn clockwise.
Point direction(double degrees) {
    return {std::sin(degrees * kRad), -std::cos(degrees * kRad)};
}

double angleOf(Point v) {
    // The inverse of direction: (1, 0) gives 90 and (0, 1), pointing down, gives 180.
    return wrap360(std::atan2(v.x, -v.y) / kRad);
}

double snapped(double degrees, bool shift) {
    return shift ? wrap360(std::round(degrees / kGradientAngleSnap) * kGradientAngleSnap) : degrees;
}

double angleDegreesOf(const paint::GradientFill& g) {
    // 135 stands in when the stored angle yields no degrees.
    return paint::angleDegrees(g.angle).value_or(135);
}

double round2(double v) {
    return std::round(v * 100) / 100;
}

bool editable(paint::GradientType t) {
    return t == paint::GradientType::Linear || t == paint::GradientType::Radial ||
           t == paint::GradientType::Angular;
}

// Percent of the box <-> the node's local units.
struct Box {
    double w, h;
    Point local(double px, double py) const { return {px / 100 * w, py / 100 * h}; }
    Point percent(Point l) const { return {w > 0 ? l.x / w * 100 : 0, h > 0 ? l.y / h * 100 : 0}; }
};

Box boxOf(const GradientTarget& t) {
    return {t.frame.box.width, t.frame.box.height};
}

// Start and end of the controls in local units.
std::pair<Point, Point> localEnds(const GradientTarget& t) {
    const paint::GradientFill& g = t.gradient;
    const Box b = boxOf(t);
    Point c = b.local(g.geometry.centerX, g.geometry.centerY);
    double a = angleDegreesOf(g);
    switch (g.type) {
    case paint::GradientType::Linear: {
        // An explicit line takes precedence over the angle.
        if (const auto& line = g.geometry.line)
            return {b.local(line->startX, line->startY), b.local(line->endX, line->endY)};
        Point d = direction(a);
        // Half the box's extent along the direction, as in CSS, so the 0 and 100 % marks line up
        // with the outermost corners. A 200 x 100 box gives 100 at 90 degrees and about 106 at 45.
        double half = std::abs(d.x) * b.w / 2 + std::abs(d.y) * b.h / 2;
        return {{c.x - d.x * half, c.y - d.y * half}, {c.x + d.x * half, c.y + d.y * half}};
    }
    case paint::GradientType::Radial: {
        // On the ellipse's rim along x, where the painter reaches the last stop that way.
        double r = std::max(1.0, b.w * g.geometry.width / 200);
        return {c, {c.x + r, c.y}};
    }
    default: {
        Point d = direction(a);
        // This radius only places the handles on the canvas. Dragging an angular gradient's end or
        // stops reads the direction from the centre, not the distance.
        double r = std::min(b.w, b.h) / 2;
        return {c, {c.x + d.x * r, c.y + d.y * r}};
    }
    }
}

Point localStop(const GradientTarget& t, double position, Point s, Point e) {
    if (t.gradient.type == paint::GradientType::Angular) {
        double r = std::hypot(e.x - s.x, e.y - s.y);
        // One percent is 3.6 degrees: with angle 0 a stop at 25 lies at 90 degrees, right of the
        // centre. Stops at 0 and 100 share a place.
        Point d = direction(angleDegreesOf(t.gradient) + position * 3.6);
        return {s.x + d.x * r, s.y + d.y * r};
    }
    double k = position / 100;
    return {s.x + (e.x - s.x) * k, s.y + (e.y - s.y) * k};
}

double segmentDistance(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    // The projection is clamped to the segment, so past an end the distance is measured to that
    // end. A segment without length counts as the point a.
    double k = len > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0) : 0;
    return std::hypot(p.x - (a.x + dx * k), p.y - (a.y + dy * k));
}

std::string fillStringOf(const doc::Json& entry) {
    if (const std::string* s = doc::stringField(entry, "fill")) return *s;
    if (const std::string* s = doc::stringField(entry, "color")) return *s;
    return {};
}

} // namespace

std::optional<GradientTarget> gradientTargetOf(const doc::Node& n) {
    if (n.isRegion() || n.kind() == doc::NodeKind::Adjustment || n.isBoolean() ||
        (n.isGroup() && !n.isFrame() && !n.isSection()))
        return std::nullopt;
    if (!(n.width() > 0 && n.height() > 0)) return std::nullopt;
    auto make = [&](int layer, const std::string& fill) -> std::optional<GradientTarget> {
        paint::FillKind k = paint::classifyFill(fill);
        if (k != paint::FillKind::Linear && k != paint::FillKind::Radial &&
            k != paint::FillKind::Angular)
            return std::nullopt;
        paint::GradientFill g = paint::parseGradientFill(fill);
        if (!editable(g.type)) return std::nullopt;
        return GradientTarget{n.id(), layer, std::move(g), frameOf(n)};
    };
    const doc::Json* fills = n.get("fills");
    if (fills && fills->is_array()) {
        // Runs from the last layer to the first, passing over hidden layers and those without an
        // editable gradient. Once a fills array exists the node's own fill is not consulted, even
        // if the array is empty.
        for (int i = int(fills->size()) - 1; i >= 0; --i) {
            const doc::Json& entry = (*fills)[size_t(i)];
            if (!entry.is_object()) continue;
            const doc::Json* visible = doc::field(entry, "visible");
            if (visible && visible->is_boolean() && !visible->get<bool>()) continue;
            if (auto t = make(i, fillStringOf(entry))) return t;
        }
        return std::nullopt;
    }
    if (n.flag("fillHidden")) return std::nullopt;
    // Layer -1 marks the node's own fill, and withGradient relies on that sign to choose where to
    // write.
    return make(-1, n.string("fill"));
}

GradientControls gradientControls(const GradientTarget& t) {
    auto [s, e] = localEnds(t);
    GradientControls c;
    c.start = framePoint(t.frame, s);
    c.end = framePoint(t.frame, e);
    // The points keep the order of the gradient's stops, so the index hitGradient returns can be
    // used on the gradient directly.
    for (const paint::GradientStop& stop : t.gradient.stops)
        c.stops.push_back(framePoint(t.frame, localStop(t, stop.position, s, e)));
    return c;
}

GradientHit hitGradient(const GradientTarget& t, Point p, double zoom, bool preferStops) {
    if (!(zoom > 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    GradientControls c = gradientControls(t);
    GradientHit best;
    double bestDistance = kGradientHandleHit / zoom;
    auto consider = [&](Point at, GradientPart part, int stop) {
        double d = std::hypot(at.x - p.x, at.y - p.y);
        // What comes first keeps a tie.
        bool firstInBox = best.part == GradientPart::None && d <= bestDistance;
        if (!(firstInBox || d < bestDistance)) return;
        bestDistance = d;
        best = {part == GradientPart::Stop ? GestureKind::GradientStop
                                           : GestureKind::GradientEndpoint,
                part, stop};
    };
    auto handles = [&] {
        consider(c.start, GradientPart::Start, -1);
        consider(c.end, GradientPart::End, -1);
    };
    auto stops = [&] {
        for (size_t i = 0; i < c.stops.size(); ++i)
            consider(c.stops[i], GradientPart::Stop, int(i));
    };
    // A linear gradient's stop at 0 lies exactly on the start handle, so the order of these calls
    // decides which of the two is grabbed.
    if (preferStops) {
        stops();
        handles();
    } else {
        handles();
        stops();
    }
    if (best.part != GradientPart::None) return best;
    // The line is tried only after handles and stops have missed. Multiplying by zoom turns the
    // page distance into stage pixels.
    if (segmentDistance(p, c.start, c.end) * zoom <= kGradientLineHit)
        return {GestureKind::GradientLine, GradientPart::Line, -1};
    return {};
}

paint::GradientFill dragGradientEndpoint(const GradientTarget& t, GradientPart part, Point page,
                                         bool shift) {
    paint::GradientFill g = t.gradient;
    if (!std::isfinite(page.x) || !std::isfinite(page.y)) return g;
    const Box b = boxOf(t);
    Point l = frameLocal(t.frame, page);
    auto [s, e] = localEnds(t);
    // For radial and angular gradients the start is the centre; moving it leaves size and angle
    // alone.
    if (part == GradientPart::Start && g.type != paint::GradientType::Linear) {
        Point c = b.percent(l);
        g.geometry.centerX = c.x;
        g.geometry.centerY = c.y;
        return paint::normalizeGradient(g);
    }
    switch (g.type) {
    case paint::GradientType::Linear: {
        Point fixed = part == GradientPart::Start ? e : s;
        // Shift turns the line to the nearest snap angle about the fixed end but keeps the
        // pointer's distance from it.
        if (shift) {
            double len = std::hypot(l.x - fixed.x, l.y - fixed.y);
            Point d = direction(snapped(angleOf({l.x - fixed.x, l.y - fixed.y}), true));
            l = {fixed.x + d.x * len, fixed.y + d.y * len};
        }
        Point ns = part == GradientPart::Start ? l : s, ne = part == GradientPart::End ? l : e;
        Point ps = b.percent(ns), pe = b.percent(ne);
        // Both ends are written out even if the gradient had only an angle before, since an angle
        // alone cannot hold freely placed ends. The centre follows as their midpoint.
        g.geometry.line = paint::GradientLine{ps.x, ps.y, pe.x, pe.y};
        g.geometry.centerX = (ps.x + pe.x) / 2;
        g.geometry.centerY = (ps.y + pe.y) / 2;
        // The angle is measured in local units, because percentages distort it on a box that is
        // not square. Across a 200 x 100 box from corner to corner it is 116.57, where percentages
        // would give 135. When both ends meet there is no direction, and the old angle stays.
        if (std::hypot(ne.x - ns.x, ne.y - ns.y) > 0)
            g.angle = paint::formatAngle(round2(angleOf({ne.x - ns.x, ne.y - ns.y})));
        break;
    }
    case paint::GradientType::Radial: {
        double now = std::hypot(l.x - s.x, l.y - s.y);
        double was = std::hypot(e.x - s.x, e.y - s.y);
        if (was > 0 && g.geometry.width > 0 && g.geometry.height > 0) {
            // One factor scales both diameters, so an ellipse keeps its shape. Dragging the rim
            // from 75 to 150 turns a width of 50 into 100.
            g.geometry.width *= now / was;
            g.geometry.height *= now / was;
        } else {
            // Without a usable size the gradient becomes a circle through the pointer: on a box
            // 300 wide, a distance of 75 gives a width of 50.
            g.geometry.width = b.w > 0 ? 2 * now / b.w * 100 : 100;
            g.geometry.height = b.h > 0 ? 2 * now / b.h * 100 : 100;
        }
        break;
    }
    default:
        // A pointer exactly on the centre has no direction and leaves the angle unchanged.
        if (std::hypot(l.x - s.x, l.y - s.y) > 0)
            g.angle = paint::formatAngle(round2(snapped(angleOf({l.x - s.x, l.y - s.y}), shift)));
        break;
    }
    return paint::normalizeGradient(g);
}

paint::GradientFill dragGradientLine(const GradientTarget& t, Point pageDelta) {
    paint::GradientFill g = t.gradient;
    if (!std::isfinite(pageDelta.x) || !std::isfinite(pageDelta.y)) return g;
    const Box b = boxOf(t);
    // The page vector is first turned back by the node's rotation, then taken as a percentage of
    // the box. On an unrotated 200 x 100 box, (20, 10) is 10 % on both axes.
    Point d = b.percent(rotated(pageDelta, -t.frame.rotation));
    g.geometry.centerX += d.x;
    g.geometry.centerY += d.y;
    // An explicit line must move along with the centre. Without one, localEnds derives both ends
    // from the centre, and they follow by themselves.
    if (auto& line = g.geometry.line) {
        line->startX += d.x;
        line->startY += d.y;
        line->endX += d.x;
        line->endY += d.y;
    }
    return paint::normalizeGradient(g);
}

paint::GradientFill dragGradientStop(const GradientTarget& t, int index, Point page, int* movedTo) {
    paint::GradientFill g = t.gradient;
    // Set before the checks, so the caller has a value on the early return too.
    if (movedTo) *movedTo = index;
    if (index < 0 || size_t(index) >= g.stops.size() || !std::isfinite(page.x) ||
        !std::isfinite(page.y))
        return g;
    Point l = frameLocal(t.frame, page);
    auto [s, e] = localEnds(t);
    double position = 0;
    if (g.type == paint::GradientType::Angular) {
        // Wrapping makes the sweep start at the gradient's own angle: at angle 90 a pointer at 45
        // is -45, wrapped to 315, which is position 87.5.
        position = wrap360(angleOf({l.x - s.x, l.y - s.y}) - angleDegreesOf(g)) / 3.6;
    } else {
        double dx = e.x - s.x, dy = e.y - s.y, len = dx * dx + dy * dy;
        // The pointer is projected on the line from start to end, so sideways movement has no
        // effect; the clamp below holds a stop at the ends.
        position = len > 0 ? ((l.x - s.x) * dx + (l.y - s.y) * dy) / len * 100 : 0;
    }
    g.stops[size_t(index)].position = round2(std::clamp(position, 0.0, 100.0));
    // Sorted again, equal positions keeping their order; the dragged stop is followed.
    std::vector<size_t> order(g.stops.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return g.stops[a].position < g.stops[b].position;
    });
    std::vector<paint::GradientStop> sorted;
    // With stops at 0, 50 and 100, dragging the first to 70 gives 50, 70, 100 and movedTo 1. The
    // index passed in still counts in the target's own order, so movedTo does not belong with the
    // same target on the next call.
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(g.stops[order[i]]);
        if (order[i] == size_t(index) && movedTo) *movedTo = int(i);
    }
    g.stops = std::move(sorted);
    return g;
}

doc::PageDocument withGradient(const PageTree& t, const GradientTarget& target,
                               const paint::GradientFill& g) {
    const doc::Node* n = t.find(target.id);
    int at = t.position(target.id);
    if (!n || at < 0 || t.locked(*n)) return t.doc();
    const std::string fill = paint::formatGradientFill(g);
    doc::Json patch = doc::Json::object();
    if (target.layer < 0) {
        // An equal fill string returns the tree's document as it is, so a drag that ends where it
        // began makes no edit.
        if (n->string("fill") == fill) return t.doc();
        patch["fill"] = fill;
        // The structured gradient is refreshed only where the node already has one, so that it
        // agrees with the string.
        if (n->has("gradient")) patch["gradient"] = paint::gradientToJson(g);
    } else {
        const doc::Json* fills = n->get("fills");
        // The layer index comes from the target, and the tree may have fewer layers by now.
        if (!fills || !fills->is_array() || size_t(target.layer) >= fills->size()) return t.doc();
        doc::Json list = *fills;
        doc::Json& entry = list[size_t(target.layer)];
        if (!entry.is_object() || fillStringOf(entry) == fill) return t.doc();
        // Writes to the key fillStringOf reads: color only if it is the entry's sole string,
        // otherwise fill. Writing color beside an existing fill would have no effect on what is
        // read back.
        entry[doc::stringField(entry, "fill") || !doc::stringField(entry, "color") ? "fill"
                                                                                   : "color"] = fill;
        if (doc::field(entry, "gradient")) entry["gradient"] = paint::gradientToJson(g);
        patch["fills"] = std::move(list);
    }
    doc::NodePtr next = n->with(patch);
    if (!next) return t.doc();
    doc::PageDocument out = t.doc();
    out.nodes[size_t(at)] = std::move(next);
    return out;
}

} // namespace zuv::canvas::viewport
