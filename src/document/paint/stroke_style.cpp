/*
 * Turns a node's loosely stored stroke fields into complete drawing styles. readStrokeLayers reads
 * the node's style once through readStrokeStyle, then copies it for each visible list entry and
 * overrides single fields. readStrokeStyle has to settle the width before it calls
 * buildDashPattern, because named dashes scale with it. strokeWidthScale works apart from these
 * and turns a profile name into a factor along the path.
 */
#include "stroke_style.h"

#include "colour.h"

#include "css_text.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zuv::doc::paint {

namespace {

std::string oneOf(const Json& node, std::string_view key,
                  std::initializer_list<const char*> allowed, const char* fallback) {
    const std::string* value = stringField(node, key);
    if (value)
        for (const char* a : allowed)
            if (*value == a) return *value;
    return fallback;
}

} // namespace

std::vector<double> buildDashPattern(const Json* strokeDash, double width) {
    // The substitute width keeps a named pattern from collapsing to zeros: dashed at width 0 gives
    // [3, 2].
    const double w = std::isfinite(width) && width > 0 ? width : 1;
    if (!strokeDash) return {};
    if (strokeDash->is_string()) {
        const std::string& kind = strokeDash->get_ref<const std::string&>();
        if (kind == "dashed") return {3 * w, 2 * w};
        if (kind == "dotted") return {0, 2 * w};
        return {};
    }
    if (!strokeDash->is_array()) return {};
    std::vector<double> pattern;
    for (const Json& entry : *strokeDash) {
        auto v = finiteNumber(&entry);
        if (v && *v >= 0) pattern.push_back(*v);
    }
    // all_of is true for an empty range, so this also covers a list with no usable entry.
    if (std::all_of(pattern.begin(), pattern.end(), [](double v) { return v == 0; })) return {};
    // Repeating an odd list pairs up on and off lengths: [4, 2, 1] becomes [4, 2, 1, 4, 2, 1]. The
    // size is taken first because the loop grows the vector.
    if (pattern.size() % 2 == 1) {
        const std::size_t n = pattern.size();
        for (std::size_t i = 0; i < n; ++i)
            pattern.push_back(pattern[i]);
    }
    return pattern;
}

StrokeStyle readStrokeStyle(const Json& node, bool closedShape) {
    StrokeStyle s;
    s.width = std::max(0.0, finiteNumber(node, "strokeWidth").value_or(0));
    s.cap = oneOf(node, "strokeCap", {"butt", "round", "square"}, "round");
    s.join = oneOf(node, "strokeJoin", {"miter", "round", "bevel"}, "round");
    const Json* dash = field(node, "strokeDash");
    s.dashPattern = buildDashPattern(dash, s.width);
    // A list that reduces to nothing, such as [0, 0], is reported as solid, so "custom" always
    // comes with a pattern.
    if (dash && dash->is_array())
        s.dash = s.dashPattern.empty() ? "solid" : "custom";
    else
        s.dash = oneOf(node, "strokeDash", {"solid", "dashed", "dotted"}, "solid");
    // Zero-length dashes only show as dots with round caps.
    if (s.dash == "dotted") s.cap = "round";
    s.miterLimit = std::max(1.0, finiteNumber(node, "strokeMiterLimit").value_or(4));
    s.align = closedShape ? oneOf(node, "strokeAlign", {"center", "inside", "outside"}, "center")
                          : "center";
    s.widthProfile = oneOf(node, "strokeWidthProfile",
                           {"uniform", "taperIn", "taperOut", "taperBoth"}, "uniform");
    return s;
}

double taperCurve(double u) {
    u = clampOr(u, 0, 1, 0);
    // The slope is zero at both ends, so the width eases in and out: 0.25 gives 0.0625 x 2.5 =
    // 0.15625.
    return u * u * (3 - 2 * u);
}

double strokeWidthScale(std::string_view profile, double t) {
    t = clampOr(t, 0, 1, 0);
    if (profile == "taperIn") return taperCurve(t);
    if (profile == "taperOut") return taperCurve(1 - t);
    // The sine climbs to 1 at t = 0.5 and falls back, so one curve tapers both ends.
    if (profile == "taperBoth") return taperCurve(std::sin(3.14159265358979323846 * t));
    return 1;
}

std::vector<StrokeLayer> readStrokeLayers(const Json& node, bool closedShape, bool defaultInside) {
    std::vector<StrokeLayer> out;
    const Json* list = field(node, "strokes");
    // An empty list counts as none, so the node's own stroke applies. A non-empty list whose
    // entries are all hidden gives no layers instead, and strokeHidden is not consulted.
    const bool hasList = list && list->is_array() && !list->empty();
    const std::string* own = stringField(node, "stroke");
    // Most nodes have no stroke: skip reading a style that would be dropped anyway.
    if (!hasList && (isTrue(node, "strokeHidden") || !own || isNoPaint(*own))) return out;
    StrokeStyle base = readStrokeStyle(node, closedShape);
    if (closedShape && defaultInside && !field(node, "strokeAlign")) base.align = "inside";
    auto opacityOf = [](const Json& object) {
        double o = finiteNumber(object, "strokeOpacity").value_or(1);
        return o < 0 ? 0.0 : o > 1 ? 1.0 : o;
    };
    // The early return above guarantees that `own` is not null here.
    if (!hasList) {
        out.push_back({base, *own, opacityOf(node)});
        return out;
    }
    for (const Json& e : *list) {
        if (!e.is_object()) continue;
        const Json* vis = field(e, "visible");
        if (vis && vis->is_boolean() && !vis->get<bool>()) continue;
        // Paint and opacity are not inherited from the node: an entry without them gets empty
        // paint and opacity 1.
        StrokeLayer s{base, "", opacityOf(e)};
        if (const std::string* p = stringField(e, "stroke")) s.paint = *p;
        if (auto w = finiteNumber(e, "strokeWidth")) s.style.width = *w;
        if (const std::string* a = stringField(e, "strokeAlign"); a && closedShape)
            s.style.align = *a;
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace zuv::doc::paint
