/*
 * Normalises gradient records and converts them to canonical fill strings and stored JSON.
 * normalizeGradient is the hub: formatGradientFill runs it before writing and gradientFromJson
 * runs it on what it has read, so both end up with a readable angle, at least two sorted stops and
 * clamped geometry. Mesh records leave both paths early because they are described by points and
 * blur. gradientToJson writes the record as given, so a caller that wants canonical values must
 * normalise first.
 */
#include "gradient.h"

#include "colour.h"
#include "css_text.h"
#include "diamond_fill.h"
#include "mesh_fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zuv::doc::paint {

namespace {

// Indexed by the numeric value of GradientType and searched to get that value back, so order and
// length must match the enum: "angular" is entry 3 and Angular is 3.
constexpr std::array<std::string_view, 6> kTypeNames = {"solid",   "linear",  "radial",
                                                        "angular", "diamond", "mesh"};

double finiteOr(const Json& object, std::string_view key, double fallback) {
    return finiteNumber(object, key).value_or(fallback);
}

std::string stopsText(const std::vector<GradientStop>& stops) {
    std::string out;
    for (const GradientStop& s : stops) {
        if (!out.empty()) out += ", ";
        out += formatStopColour(parseColour(s.color).value_or(Rgba{255, 255, 255, 1}), s.opacity);
        out += ' ';
        out += formatNumber(s.position);
        out += '%';
    }
    return out;
}

std::string percent(double v) {
    return formatNumber(v) + "%";
}

// linear-gradient() has no syntax for a centre or for end points, so they travel in a trailing CSS
// comment that readLinearComment picks up again. A line takes precedence over the centre, because
// the reader derives the centre from the line's midpoint. The default centre 50/50 writes nothing
// and keeps the string plain.
std::string linearComment(const GradientGeometry& g) {
    if (g.line) {
        const GradientLine& l = *g.line;
        return " /* zuv-gradient-line: " + percent(l.startX) + ' ' + percent(l.startY) + ' ' +
               percent(l.endX) + ' ' + percent(l.endY) + " */";
    }
    if (g.centerX != 50 || g.centerY != 50)
        return " /* zuv-gradient-center: " + percent(g.centerX) + ' ' + percent(g.centerY) + " */";
    return {};
}

Json geometryToJson(const GradientGeometry& g) {
    Json j = {{"centerX", jsonNumber(g.centerX)},
              {"centerY", jsonNumber(g.centerY)},
              {"width", jsonNumber(g.width)},
              {"height", jsonNumber(g.height)}};
    if (g.line) {
        j["startX"] = jsonNumber(g.line->startX);
        j["startY"] = jsonNumber(g.line->startY);
        j["endX"] = jsonNumber(g.line->endX);
        j["endY"] = jsonNumber(g.line->endY);
    }
    return j;
}

GradientGeometry geometryFromJson(const Json& j) {
    GradientGeometry g;
    g.centerX = finiteOr(j, "centerX", 50);
    g.centerY = finiteOr(j, "centerY", 50);
    g.width = finiteOr(j, "width", 100);
    g.height = finiteOr(j, "height", 100);
    // A line needs all four coordinates; if one is missing or not finite, the record is read as
    // having no line.
    auto sx = finiteNumber(j, "startX"), sy = finiteNumber(j, "startY");
    auto ex = finiteNumber(j, "endX"), ey = finiteNumber(j, "endY");
    if (sx && sy && ex && ey) g.line = GradientLine{*sx, *sy, *ex, *ey};
    return g;
}

} // namespace

std::string_view gradientTypeName(GradientType type) {
    return kTypeNames[std::size_t(type)];
}

// The match is exact, including case.
std::optional<GradientType> parseGradientType(std::string_view name) {
    for (std::size_t i = 0; i < kTypeNames.size(); ++i)
        if (kTypeNames[i] == name) return GradientType(i);
    return std::nullopt;
}

std::vector<GradientStop> defaultGradientStops() {
    return {{"#FFFFFF", 100, 0}, {"#A651FF", 100, 100}};
}

std::vector<GradientStop> normalizeStops(std::vector<GradientStop> stops) {
    const std::size_t n = stops.size();
    for (std::size_t i = 0; i < n; ++i) {
        GradientStop& s = stops[i];
        Rgba c = parseColour(s.color).value_or(Rgba{255, 255, 255, 1});
        // An opacity of 80 with a colour alpha of 0.5 becomes 40. The colour is then rewritten
        // without its alpha, so normalising a second time does not fold it in again.
        double opacity = clampOr(s.opacity, 0, 100, 100);
        // A colour with its own alpha keeps it as a whole-percent opacity.
        if (c.a < 1) opacity = std::round(opacity * c.a);
        s.color = formatHex6(c);
        s.opacity = opacity;
        // Missing positions arrive as NaN and are spread by index: three such stops get 0, 50 and
        // 100. The n > 1 test avoids dividing by zero for a lone stop.
        s.position = std::isfinite(s.position) ? std::clamp(s.position, 0.0, 100.0)
                                               : (n > 1 ? double(i) / double(n - 1) * 100 : 0.0);
    }
    // Positions must be finite by now, as a NaN would break the ordering std::stable_sort relies
    // on. Stability keeps stops that share a position in their given order, which decides which
    // colour lies on which side of a hard edge.
    std::stable_sort(stops.begin(), stops.end(), [](const GradientStop& a, const GradientStop& b) {
        return a.position < b.position;
    });
    // A lone stop is replaced together with its colour, not completed with a second one.
    if (stops.size() < 2) return defaultGradientStops();
    return stops;
}

GradientGeometry normalizeGeometry(const GradientGeometry& in) {
    auto centre = [](double v) { return roundTo2(clampOr(v, -200, 300, 50)); };
    auto size = [](double v) { return roundTo2(clampOr(v, 0, 400, 100)); };
    GradientGeometry g;
    g.centerX = centre(in.centerX);
    g.centerY = centre(in.centerY);
    g.width = size(in.width);
    g.height = size(in.height);
    if (in.line) {
        auto end = [](double v, double fallback) {
            return roundTo2(clampOr(v, -200, 300, fallback));
        };
        g.line = GradientLine{end(in.line->startX, 0), end(in.line->startY, 0),
                              end(in.line->endX, 100), end(in.line->endY, 100)};
    }
    return g;
}

GradientFill normalizeGradient(GradientFill g) {
    auto degrees = angleDegrees(g.angle);
    g.angle = degrees ? formatAngle(*degrees) : DEFAULT_GRADIENT_ANGLE;
    g.stops = normalizeStops(std::move(g.stops));
    g.geometry = normalizeGeometry(g.geometry);
    return g;
}

// Converts to degrees without wrapping: "0.5turn" gives 180, "100grad" gives 90, and "-90deg"
// stays -90. A bare number counts as degrees, whatever its value.
std::optional<double> angleDegrees(std::string_view angle) {
    auto d = parseDimension(trimView(angle));
    if (!d) return std::nullopt;
    double v = d->value;
    if (d->unit.empty() || equalsNoCase(d->unit, "deg")) {
    } else if (equalsNoCase(d->unit, "turn")) {
        v *= 360;
    } else if (equalsNoCase(d->unit, "rad")) {
        v *= 180 / 3.14159265358979323846;
    } else if (equalsNoCase(d->unit, "grad")) {
        v *= 0.9;
    } else {
        return std::nullopt;
    }
    // Checked after the conversion, since a huge value in turns can overflow to infinity when
    // multiplied.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::string formatAngle(double degrees) {
    return formatNumber(degrees) + "deg";
}

// JSON has no NaN or infinity, hence the 0. The 1e15 limit keeps the cast well inside the range of
// int64 and of exactly represented whole doubles; 12.5 and larger whole values stay doubles.
Json jsonNumber(double v) {
    if (!std::isfinite(v)) return 0;
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return static_cast<std::int64_t>(v);
    return v;
}

std::string formatGradientFill(const GradientFill& gradient) {
    // Leaves before normalizeGradient, which works on angle, stops and geometry and does nothing
    // for points or blur.
    if (gradient.type == GradientType::Mesh) return buildMeshFill(gradient.points, gradient.blur);
    GradientFill g = normalizeGradient(gradient);
    const GradientGeometry& geo = g.geometry;
    switch (g.type) {
    case GradientType::Linear:
        return "linear-gradient(" + g.angle + ", " + stopsText(g.stops) + ")" + linearComment(geo);
    case GradientType::Radial:
        // CSS takes radii while the record holds full sizes, so a width of 100 is written as 50%.
        // readRadialConfig doubles it again.
        return "radial-gradient(ellipse " + percent(geo.width / 2) + ' ' + percent(geo.height / 2) +
               " at " + percent(geo.centerX) + ' ' + percent(geo.centerY) + ", " +
               stopsText(g.stops) + ")";
    case GradientType::Angular:
        return "conic-gradient(from " + g.angle + " at " + percent(geo.centerX) + ' ' +
               percent(geo.centerY) + ", " + stopsText(g.stops) + ")";
    case GradientType::Diamond:
        return buildDiamondFill(g);
    // Only Solid arrives here, Mesh having returned above. front() is valid because normalizeStops
    // leaves at least two stops.
    default:
        return formatStopColour(parseColour(g.stops.front().color).value_or(Rgba{}),
                                g.stops.front().opacity);
    }
}

Json gradientToJson(const GradientFill& g) {
    Json j = {{"type", std::string(gradientTypeName(g.type))}};
    if (g.type == GradientType::Mesh) {
        Json points = Json::array();
        for (const MeshPoint& p : g.points)
            points.push_back({{"x", jsonNumber(p.x)},
                              {"y", jsonNumber(p.y)},
                              {"color", p.color},
                              {"opacity", jsonNumber(p.opacity)}});
        j["points"] = std::move(points);
        j["blur"] = jsonNumber(g.blur);
        return j;
    }
    j["angle"] = g.angle;
    Json stops = Json::array();
    for (const GradientStop& s : g.stops)
        stops.push_back({{"color", s.color},
                         {"opacity", jsonNumber(s.opacity)},
                         {"position", jsonNumber(s.position)}});
    j["stops"] = std::move(stops);
    j["geometry"] = geometryToJson(g.geometry);
    return j;
}

GradientFill gradientFromJson(const Json& record) {
    GradientFill g;
    if (!record.is_object()) return g;
    if (const std::string* type = stringField(record, "type"))
        g.type = parseGradientType(*type).value_or(GradientType::Solid);
    if (g.type == GradientType::Mesh) {
        g.points = meshPointsFromJson(field(record, "points"));
        g.blur = finiteOr(record, "blur", DEFAULT_MESH_BLUR);
        return g;
    }
    // Accepts a string or a plain number of degrees, so 90 becomes "90deg". Text is stored as it
    // is and checked by normalizeGradient at the end.
    if (const Json* angle = field(record, "angle")) {
        if (angle->is_string())
            g.angle = angle->get<std::string>();
        else if (auto deg = finiteNumber(angle))
            g.angle = formatAngle(*deg);
    }
    // Without a `stops` array the default pair from GradientFill stays. With one, the list is
    // cleared first, and normalizeStops restores the default pair if fewer than two objects are
    // found.
    if (const Json* stops = field(record, "stops"); stops && stops->is_array()) {
        g.stops.clear();
        for (const Json& s : *stops) {
            if (!s.is_object()) continue;
            const std::string* color = stringField(s, "color");
            // NaN marks an absent position, so that normalizeStops spreads the stop evenly instead
            // of placing it at 0.
            g.stops.push_back({color ? *color : "#FFFFFF", finiteOr(s, "opacity", 100),
                               finiteOr(s, "position", std::nan(""))});
        }
    }
    if (const Json* geometry = field(record, "geometry"); geometry && geometry->is_object())
        g.geometry = geometryFromJson(*geometry);
    return normalizeGradient(std::move(g));
}

} // namespace zuv::doc::paint
