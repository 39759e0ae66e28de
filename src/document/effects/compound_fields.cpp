/*
 * Cleans up stored gradient stops, curve points and hue bands. The two list readers share one
 * path: drop unusable entries, clamp the rest, sort them, and fall back to a two-entry default if
 * fewer than two remain. Hue bands are read by fixed key instead and may come out as null.
 */
#include "compound_fields.h"

#include "field_table.h"

#include <algorithm>
#include <vector>

namespace zuv::doc {

namespace {

// Points closer than this in x are one point: the curve must stay a function of x.
constexpr double kCurveMinGap = 1e-6;

Json stop(std::string colour, double location) {
    return Json{{"color", std::move(colour)}, {"location", location}};
}

Json point(double x, double y) {
    return Json{{"x", x}, {"y", y}};
}

} // namespace

Json defaultColourStops() {
    return Json::array({stop("#000000", 0), stop("#ffffff", 1)});
}

Json normalizeColourStops(const Json* value) {
    if (!value || !value->is_array()) return defaultColourStops();
    // The colour pointer refers into *value, so the strings are not copied until the output is
    // built.
    struct Stop {
        const std::string* colour;
        double location;
    };
    std::vector<Stop> kept;
    for (const Json& entry : *value) {
        const std::string* colour = stringField(entry, "color");
        const Json* location = field(entry, "location");
        // Without the numeric test, readNumber would place a stop with an unusable location at 0
        // instead of dropping it.
        if (!colour || !fx::isRgbHex(*colour) || !numericValue(location)) continue;
        kept.push_back({colour, fx::readNumber(location, 0, 1, 0)});
    }
    if (kept.size() < 2) return defaultColourStops();
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Stop& a, const Stop& b) { return a.location < b.location; });
    Json out = Json::array();
    for (const Stop& s : kept)
        out.push_back(stop(*s.colour, s.location));
    return out;
}

Json defaultCurvePoints() {
    return Json::array({point(0, 0), point(1, 1)});
}

Json normalizeCurvePoints(const Json* value) {
    if (!value || !value->is_array()) return defaultCurvePoints();
    struct Point {
        double x, y;
    };
    std::vector<Point> points;
    for (const Json& entry : *value) {
        const Json* x = field(entry, "x");
        const Json* y = field(entry, "y");
        if (!numericValue(x) || !numericValue(y)) continue;
        points.push_back({fx::readNumber(x, 0, 1, 0), fx::readNumber(y, 0, 1, 0)});
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.x < b.x; });
    std::vector<Point> kept;
    for (const Point& p : points) {
        // The gap is measured from the replacement, so a chain of close points collapses into its
        // last one: x 0, 0.0000006 and 0.0000012 leave just 0.0000012.
        if (!kept.empty() && p.x - kept.back().x < kCurveMinGap)
            kept.back() = p; // the later point wins
        else
            kept.push_back(p);
    }
    // Counted after merging: points at x 1.2 and 1.5 both clamp to 1, become one point and so
    // yield the diagonal.
    if (kept.size() < 2) return defaultCurvePoints();
    Json out = Json::array();
    for (const Point& p : kept)
        out.push_back(point(p.x, p.y));
    return out;
}

Json normalizeHueBands(const Json* value) {
    if (!value || !value->is_object()) return nullptr;
    Json out = Json::object();
    for (std::string_view key : HUE_BAND_KEYS) {
        const Json* band = field(*value, key);
        if (!band || !band->is_object()) continue;
        double h = fx::readNumber(field(*band, "h"), -180, 180, 0);
        double s = fx::readNumber(field(*band, "s"), -100, 100, 0);
        double l = fx::readNumber(field(*band, "l"), -100, 100, 0);
        // Tested after clamping and defaulting, so a band holding just non-numeric components is
        // dropped too.
        if (h == 0 && s == 0 && l == 0) continue;
        out[std::string(key)] = Json{{"h", h}, {"s", s}, {"l", l}};
    }
    // Null rather than an empty record matters: isAdjustmentActive takes a non-null "bands" as a
    // change to the image.
    return out.empty() ? Json(nullptr) : out;
}

} // namespace zuv::doc
