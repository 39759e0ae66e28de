// Reading fill strings into the gradient record. The CSS reader is lenient (angle units,
// "to <side>", position keywords, rgb()/rgba() stops) but canonical strings are its target.
#include "gradient.h"

#include "colour.h"
#include "css_text.h"
#include "diamond_fill.h"
#include "mesh_fill.h"

#include <cmath>

namespace zuv::doc::paint {

namespace {

using Words = std::vector<std::string_view>;

// The axis records which direction a keyword belongs to, so readAtPosition can put pairs written
// in either order into x and y.
struct PositionValue {
    double value = 50;
    int axis = 0; // -1 horizontal keyword, 1 vertical keyword, 0 either
};

std::optional<PositionValue> positionValue(std::string_view word) {
    if (equalsNoCase(word, "left")) return PositionValue{0, -1};
    if (equalsNoCase(word, "right")) return PositionValue{100, -1};
    if (equalsNoCase(word, "top")) return PositionValue{0, 1};
    if (equalsNoCase(word, "bottom")) return PositionValue{100, 1};
    if (equalsNoCase(word, "center")) return PositionValue{50, 0};
    auto d = parseDimension(word);
    // Geometry is stored in percent of the box, so lengths in other units are rejected; a bare 0
    // is the same in any unit.
    if (d && (d->unit == "%" || (d->unit.empty() && d->value == 0)))
        return PositionValue{d->value, 0};
    return std::nullopt;
}

// "at" followed by one or two position values, from words[i] on.
void readAtPosition(const Words& words, std::size_t i, GradientGeometry& g) {
    // An unreadable first word leaves the geometry as it was. An unreadable second word counts as
    // absent, so "left 10px" gives 0 and 50.
    std::optional<PositionValue> first, second;
    if (i < words.size()) first = positionValue(words[i]);
    if (first && i + 1 < words.size()) second = positionValue(words[i + 1]);
    if (!first) return;
    if (!second) {
        // A single value leaves the other axis centred.
        bool vertical = first->axis == 1;
        g.centerX = vertical ? 50 : first->value;
        g.centerY = vertical ? first->value : 50;
        return;
    }
    // Puts the horizontal value first: "bottom left" reads as 100 then 0 and, once swapped, gives
    // centre x 0 and y 100. Plain percentages have axis 0 and keep their order, x before y.
    if (first->axis == 1 || second->axis == -1) std::swap(first, second);
    g.centerX = first->value;
    g.centerY = second->value;
}

// "to top right" and friends, as the CSS angle of that direction.
std::optional<double> sideAngle(const Words& words) {
    // Here y is -1 for top and 1 for bottom, and words[0] is the "to" itself. "to top right" gives
    // x 1, y -1 and thus 45. Corners use these fixed diagonals whatever the proportions of the
    // box.
    int x = 0, y = 0;
    for (std::size_t i = 1; i < words.size() && i < 3; ++i) {
        if (equalsNoCase(words[i], "left"))
            x = -1;
        else if (equalsNoCase(words[i], "right"))
            x = 1;
        else if (equalsNoCase(words[i], "top"))
            y = -1;
        else if (equalsNoCase(words[i], "bottom"))
            y = 1;
    }
    if (x == 0 && y == 0) return std::nullopt;
    if (x == 0) return y < 0 ? 0 : 180;
    if (y == 0) return x > 0 ? 90 : 270;
    if (x > 0) return y < 0 ? 45 : 135;
    return y > 0 ? 225 : 315;
}

// A direction or angle that cannot be read leaves the default angle in place.
void readLinearConfig(const Words& words, GradientFill& g) {
    if (equalsNoCase(words[0], "to")) {
        if (auto a = sideAngle(words)) g.angle = formatAngle(*a);
    } else if (auto a = angleDegrees(words[0])) {
        g.angle = formatAngle(*a);
    }
}

// Percentages before "at" are radii, those after it the centre, so the loop stops there. The
// record holds full sizes: "ellipse 30% 20%" becomes width 60 and height 40. A circle, or a single
// radius, uses the first value for both; with none, as in "closest-side", the default size stays.
void readRadialConfig(const Words& words, GradientFill& g) {
    std::vector<double> radii;
    bool circle = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (equalsNoCase(words[i], "at")) {
            readAtPosition(words, i + 1, g.geometry);
            break;
        }
        if (equalsNoCase(words[i], "circle")) circle = true;
        auto d = parseDimension(words[i]);
        if (d && d->unit == "%" && radii.size() < 2) radii.push_back(d->value);
    }
    if (radii.empty()) return;
    double rx = radii[0], ry = (circle || radii.size() == 1) ? radii[0] : radii[1];
    g.geometry.width = rx * 2;
    g.geometry.height = ry * 2;
}

// "from" must come before "at", because the loop ends once the position has been read.
void readConicConfig(const Words& words, GradientFill& g) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (equalsNoCase(words[i], "from") && i + 1 < words.size()) {
            if (auto a = angleDegrees(words[i + 1])) g.angle = formatAngle(*a);
        } else if (equalsNoCase(words[i], "at")) {
            readAtPosition(words, i + 1, g.geometry);
            break;
        }
    }
}

// Returns std::nullopt unless the argument begins with a colour, which is how parseCssGradient
// tells stops from the leading configuration. The colour's alpha moves into the opacity and is
// dropped from the hex text, so normalizeStops does not apply it twice. Without a percentage the
// position stays NaN, to be spread evenly later. Only the first percentage counts: "#A651FF 10%
// 30%" lies at 10.
std::optional<GradientStop> parseStop(std::string_view arg) {
    Words words = splitWords(arg);
    if (words.empty()) return std::nullopt;
    auto colour = parseColour(words[0]);
    if (!colour) return std::nullopt;
    GradientStop stop{formatHex6(*colour), opacityPercent(colour->a), std::nan("")};
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Percentages inside a comment must not be taken for the stop's position.
        if (words[i].substr(0, 2) == "/*") break;
        auto d = parseDimension(words[i]);
        if (d && d->unit == "%") {
            stop.position = d->value;
            break;
        }
    }
    return stop;
}

// The percentages after `marker` up to the end of its comment; std::nullopt unless there
// are at least `count`.
std::optional<std::vector<double>> commentValues(std::string_view tail, std::string_view marker,
                                                 std::size_t count) {
    std::size_t at = findNoCase(tail, marker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view text = tail.substr(at + marker.size());
    text = text.substr(0, text.find("*/"));
    std::vector<double> values;
    for (std::string_view word : splitWords(text)) {
        if (values.size() == count) break;
        auto d = parseDimension(word);
        if (!d || (d->unit != "%" && !d->unit.empty())) return std::nullopt;
        values.push_back(d->value);
    }
    if (values.size() < count) return std::nullopt;
    return values;
}

// A line comment wins over a centre comment; if its values are unusable, the centre is tried. The
// 0, 0 centre passed along with the line is a placeholder, overwritten by the midpoint of the
// clamped ends: a line from 0, 0 to 100, 50 gives the centre 50, 25. A centre read directly is
// clamped later by normalizeGradient.
void readLinearComment(std::string_view tail, GradientGeometry& g) {
    if (auto v = commentValues(tail, "zuv-gradient-line:", 4)) {
        GradientLine line{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
        g = normalizeGeometry(GradientGeometry{0, 0, g.width, g.height, line});
        g.centerX = roundTo2((g.line->startX + g.line->endX) / 2);
        g.centerY = roundTo2((g.line->startY + g.line->endY) / 2);
    } else if (auto c = commentValues(tail, "zuv-gradient-center:", 2)) {
        g.centerX = (*c)[0];
        g.centerY = (*c)[1];
    }
}

struct FunctionName {
    std::string_view name;
    GradientType type;
};
// Matched as prefixes of the fill. No name here is a prefix of another, so the order does not
// affect the result. Repeating forms share the type of the plain ones, so the repetition is not
// kept in the record.
constexpr FunctionName kFunctions[] = {
    {"repeating-linear-gradient", GradientType::Linear},
    {"repeating-radial-gradient", GradientType::Radial},
    {"repeating-conic-gradient", GradientType::Angular},
    {"linear-gradient", GradientType::Linear},
    {"radial-gradient", GradientType::Radial},
    {"conic-gradient", GradientType::Angular},
};

} // namespace

std::optional<GradientFill> parseCssGradient(std::string_view fill) {
    std::string_view t = trimView(fill);
    GradientFill g;
    std::string_view rest;
    bool known = false;
    for (const FunctionName& f : kFunctions) {
        if (startsWithNoCase(t, f.name)) {
            g.type = f.type;
            rest = trimView(t.substr(f.name.size()));
            known = true;
            break;
        }
    }
    if (!known) return std::nullopt;
    if (rest.empty() || rest.front() != '(') return g;

    // The matching ')' or, for a truncated string, the end.
    std::size_t depth = 0, close = rest.size();
    // Counting depth skips the parentheses of nested colours: in "(135deg, rgb(1, 2, 3) 0%)" the
    // first ')' only brings the depth from 2 back to 1. As rest starts with '(', the depth is at
    // least 1 whenever a ')' is counted, so the unsigned value cannot wrap.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '(')
            ++depth;
        else if (rest[i] == ')' && --depth == 0) {
            close = i;
            break;
        }
    }
    std::string_view body = rest.substr(1, close - 1);
    std::string_view tail = close < rest.size() ? rest.substr(close + 1) : std::string_view{};

    Words args = splitTopLevel(body, ',');
    std::vector<GradientStop> stops;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Each argument is tried as a stop first, so a gradient without configuration keeps its
        // first colour. Only argument 0 may be configuration.
        if (auto stop = parseStop(args[i])) {
            stops.push_back(*stop);
            continue;
        }
        if (i != 0) continue; // colour hints and unreadable stops are skipped
        Words words = splitWords(args[0]);
        if (g.type == GradientType::Linear)
            readLinearConfig(words, g);
        else if (g.type == GradientType::Radial)
            readRadialConfig(words, g);
        else
            readConicConfig(words, g);
    }
    // Replaces the default pair even when nothing was read; normalizeGradient below restores it if
    // fewer than two stops remain. The comment must also be read before that call, so that its
    // centre gets clamped and rounded.
    g.stops = std::move(stops);
    if (g.type == GradientType::Linear) readLinearComment(tail, g.geometry);
    return normalizeGradient(std::move(g));
}

GradientFill parseGradientFill(std::string_view fill) {
    if (auto diamond = readDiamondFill(fill)) return *diamond;
    if (auto mesh = readMeshFill(fill)) {
        // Only points and blur come from the string; angle, stops and geometry keep their
        // defaults.
        GradientFill g;
        g.type = GradientType::Mesh;
        g.points = std::move(mesh->points);
        g.blur = mesh->blur;
        return g;
    }
    if (auto css = parseCssGradient(fill)) return *css;
    return GradientFill{};
}

} // namespace zuv::doc::paint
