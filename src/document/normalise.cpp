/*
 * Turns raw stored JSON values into values that lie in an allowed set or range. Small readers
 * answer with an empty optional or a null pointer when a value is absent or of the wrong type, and
 * the normalisers then supply a default, clamp a number or return JSON null. Most return a new
 * value, while the text style and warp functions rewrite keys of the node passed in. No state is
 * shared, so calls may come in any order. Drawing code gets its radii from resolveCornerRadii,
 * which first runs the stored value through normalizeCornerRadius.
 */
#include "normalise.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc {

namespace {

// The match is exact and case-sensitive. A true result also proves that v is non-null and a
// string, which callers rely on when they dereference it straight afterwards.
template <size_t N> bool oneOf(const std::array<std::string_view, N>& set, const Json* v) {
    if (!v || !v->is_string()) return false;
    const auto& s = v->get_ref<const std::string&>();
    return std::find(set.begin(), set.end(), s) != set.end();
}

// Absent, negative and zero values all come out as 0, so a radius is never below zero.
double cornerValue(const Json* v) {
    auto d = finiteNumber(v);
    return d && *d > 0 ? *d : 0;
}

// Both coordinates must be present. The result holds x and y alone, so other keys of the record
// are dropped.
std::optional<Json> point(const Json& p) {
    auto x = finiteNumber(p, "x"), y = finiteNumber(p, "y");
    if (!x || !y) return std::nullopt;
    return Json{{"x", *x}, {"y", *y}};
}

} // namespace

// The fallback is returned as given, without clamping, so it may lie outside [lo, hi]. lo must not
// exceed hi, as std::clamp requires.
double clampNumeric(const Json* value, double lo, double hi, double fallback) {
    auto d = numericValue(value);
    if (!d) return fallback;
    return std::clamp(*d, lo, hi);
}

std::string normalizeBlendMode(const Json* value) {
    return oneOf(BLEND_MODES, value) ? value->get<std::string>() : DEFAULT_BLEND_MODE;
}

double normalizeRotation(double r) {
    if (!std::isfinite(r)) return 0;
    // fmod keeps the sign of its input, so the inner call gives a value between -360 and 360.
    // Adding 360 makes it positive and the outer call brings it into [0, 360): -190 becomes 170,
    // and 270 stays 270.
    double t = std::fmod(std::fmod(r, 360.0) + 360.0, 360.0);
    // 270 becomes -90 here. The test is strict, so 180 stays 180, and -180 has already become 180
    // above.
    if (t > 180) t -= 360;
    return t == 0 ? 0 : t; // no negative zero in stored files
}

NodeTransform normalizeNodeTransform(const Json* rotation, const Json* shear, bool isRegion) {
    if (isRegion) return {};
    NodeTransform t;
    t.rotation = normalizeRotation(finiteNumber(rotation).value_or(0));
    double s = finiteNumber(shear).value_or(0);
    t.shear = std::clamp(s, -80.0, 80.0);
    // Negative zero compares equal to 0, so this assignment replaces it with plain zero.
    if (t.shear == 0) t.shear = 0;
    return t;
}

Json normalizeCornerRadius(const Json* value) {
    if (!value) return 0;
    if (value->is_number()) return cornerValue(value);
    if (value->is_object()) {
        // A corner that is missing counts as 0, so {tl: 8} becomes {8, 0, 0, 0} and stays an
        // object, while four equal corners are returned as one number.
        double tl = cornerValue(field(*value, "tl")), tr = cornerValue(field(*value, "tr"));
        double br = cornerValue(field(*value, "br")), bl = cornerValue(field(*value, "bl"));
        if (tl == tr && tr == br && br == bl) return tl;
        return Json{{"tl", tl}, {"tr", tr}, {"br", br}, {"bl", bl}};
    }
    return 0;
}

CornerRadii resolveCornerRadii(const Json* value, double width, double height) {
    Json n = normalizeCornerRadius(value);
    CornerRadii r;
    // Normalising leaves just two shapes, a number or an object with all four keys, so the else
    // branch can index the keys without checking them.
    if (n.is_number()) {
        r.tl = r.tr = r.br = r.bl = n.get<double>();
    } else {
        r.tl = n["tl"].get<double>();
        r.tr = n["tr"].get<double>();
        r.br = n["br"].get<double>();
        r.bl = n["bl"].get<double>();
    }
    // A negative or non-finite size counts as 0. That makes the limit 0 as well, and every radius
    // ends up 0.
    double w = std::isfinite(width) ? std::max(width, 0.0) : 0;
    double h = std::isfinite(height) ? std::max(height, 0.0) : 0;
    // For a 100 by 40 box the limit is 20, so a stored radius of 50 is drawn as 20.
    double limit = std::min(w / 2, h / 2);
    for (double* c : {&r.tl, &r.tr, &r.br, &r.bl})
        *c = std::min(*c, limit);
    double f = 1;
    auto fit = [&f](double side, double sum) {
        if (sum > side && sum > 0) f = std::min(f, side / sum);
    };
    fit(w, r.tl + r.tr);
    fit(w, r.bl + r.br);
    fit(h, r.tl + r.bl);
    fit(h, r.tr + r.br);
    if (f < 1)
        for (double* c : {&r.tl, &r.tr, &r.br, &r.bl})
            *c *= f;
    // Compared after the cap, so corners stored as different values can become uniform: 30 and 50
    // in a 100 by 40 box are both 20.
    r.uniform = r.tl == r.tr && r.tr == r.br && r.br == r.bl;
    r.radius = r.uniform ? r.tl : 0;
    return r;
}

// Null stands for no shadow. An object always yields a complete record with five keys, and other
// keys are not carried over.
Json normalizeTextShadow(const Json* value) {
    if (!value || !value->is_object()) return nullptr;
    const Json* enabled = field(*value, "enabled");
    const std::string* color = stringField(*value, "color");
    // A shadow is on unless "enabled" is the boolean false; a missing key or a value of another
    // type leaves it on.
    return Json{
        {"enabled", !(enabled && enabled->is_boolean() && !enabled->get<bool>())},
        {"color", color ? *color : "#000000"},
        {"blur", clampNumeric(field(*value, "blur"), 0, 100, 8)},
        {"offsetX", clampNumeric(field(*value, "offsetX"), -200, 200, 4)},
        {"offsetY", clampNumeric(field(*value, "offsetY"), -200, 200, 4)},
    };
}

namespace {

// A path needs an array under "points" or "anchors", otherwise the result is null. The arrays
// themselves are copied without looking at their elements.
Json normalizeTextPath(const Json* value) {
    if (!value || !value->is_object()) return nullptr;
    const Json* pts = field(*value, "points");
    const Json* anchors = field(*value, "anchors");
    if (!(pts && pts->is_array()) && !(anchors && anchors->is_array())) return nullptr;
    Json out = *value; // other keys of the record are kept
    out["startOffset"] = clampNumeric(field(*value, "startOffset"), -500, 2000, 0);
    const std::string* side = stringField(*value, "side");
    // Only the exact text "bottom" selects the bottom side; anything else gives "top".
    out["side"] = side && *side == "bottom" ? "bottom" : "top";
    out["reverse"] = isTrue(*value, "reverse");
    out["closed"] = isTrue(*value, "closed");
    return out;
}

// Any non-empty string is passed through unchanged; its colour syntax is not examined.
Json colourOrNull(const Json* v) {
    if (v && v->is_string() && !v->get_ref<const std::string&>().empty()) return *v;
    return nullptr;
}

template <size_t N>
std::string pick(const std::array<std::string_view, N>& set, const Json* v,
                 std::string_view fallback) {
    return oneOf(set, v) ? v->get<std::string>() : std::string(fallback);
}

constexpr std::array<std::string_view, 11> kFontWeights = {
    "100", "200", "300", "400", "500", "600", "700", "800", "900", "normal", "bold"};
constexpr std::array<std::string_view, 3> kAligns = {"left", "center", "right"};
constexpr std::array<std::string_view, 2> kDirections = {"horizontal", "vertical"};
constexpr std::array<std::string_view, 4> kTextCases = {"original", "upper", "lower", "title"};

// Accepts the listed strings and also numbers, which are turned into the matching string: 700
// gives "700", while 650 is no multiple of 100 and gives "normal".
std::string fontWeight(const Json* v) {
    if (oneOf(kFontWeights, v)) return v->get<std::string>();
    if (auto d = finiteNumber(v)) {
        double w = *d;
        if (w >= 100 && w <= 900 && std::fmod(w, 100) == 0)
            return std::to_string(static_cast<int>(w));
    }
    return "normal";
}

// Strict about type: 1 or "true" is not a boolean and gives the fallback.
bool boolOr(const Json* v, bool fallback) {
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

} // namespace

// Each right-hand side is evaluated before n[...] on the left, so the pointer from field() is
// finished with before a missing key is inserted into the node. Afterwards every key assigned here
// exists, with null standing for no path, stroke, shadow or highlight.
void normalizeTextStyle(Json& n) {
    n["fontWeight"] = fontWeight(field(n, "fontWeight"));
    n["italic"] = boolOr(field(n, "italic"), false);
    n["underline"] = boolOr(field(n, "underline"), false);
    n["align"] = pick(kAligns, field(n, "align"), "left");
    n["direction"] = pick(kDirections, field(n, "direction"), "horizontal");
    n["letterSpacing"] = clampNumeric(field(n, "letterSpacing"), -10, 40, 0);
    // The lower bound is above zero, so a stored 0 becomes 0.01 rather than collapsing the lines.
    n["lineHeight"] = clampNumeric(field(n, "lineHeight"), 0.01, 3, LINE_HEIGHT_RATIO);
    n["baselineShift"] = clampNumeric(field(n, "baselineShift"), -100, 100, 0);
    n["boxWidth"] = clampNumeric(field(n, "boxWidth"), 0, 8192, 0);
    n["textCase"] = pick(kTextCases, field(n, "textCase"), "original");
    n["paragraphSpacing"] = clampNumeric(field(n, "paragraphSpacing"), 0, 200, 0);
    n["textPath"] = normalizeTextPath(field(n, "textPath"));
    n["stroke"] = colourOrNull(field(n, "stroke"));
    // The width is filled in even when the stroke colour above is null.
    n["strokeWidth"] = clampNumeric(field(n, "strokeWidth"), 0, 40, 2);
    n["shadow"] = normalizeTextShadow(field(n, "shadow"));
    n["highlight"] = colourOrNull(field(n, "highlight"));
}

double normalizePathHardness(const Json* value) {
    auto d = finiteNumber(value);
    if (!d) return DEFAULT_BRUSH_HARDNESS;
    return std::clamp(*d, 0.0, 1.0);
}

std::string normalizeRegionIntent(const Json* value) {
    return pick(REGION_INTENTS, value, DEFAULT_REGION_INTENT);
}

Json normalizeNodeName(const Json* value) {
    if (!value || !value->is_string()) return nullptr;
    std::string t = trimmed(value->get_ref<const std::string&>());
    if (t.empty()) return nullptr;
    return t;
}

void normalizeWarpControls(Json& n, bool legacy) {
    // A missing box value counts as 0, and toFraction leaves an axis alone when its size is 0,
    // which avoids dividing by zero.
    double x0 = finiteNumber(n, "x").value_or(0), y0 = finiteNumber(n, "y").value_or(0);
    double w = finiteNumber(n, "width").value_or(0), h = finiteNumber(n, "height").value_or(0);
    // Version 1 stored some control points in page coordinates.
    auto toFraction = [&](double& x, double& y) {
        // The pair is judged as a whole: if either coordinate lies outside 0..1, both are
        // converted. With x0 = 100 and w = 200, an x of 150 becomes 0.25.
        if (!legacy || (x >= 0 && x <= 1 && y >= 0 && y <= 1)) return;
        if (w != 0) x = (x - x0) / w;
        if (h != 0) y = (y - y0) / h;
    };

    // Each of the three blocks runs only when its key exists, so an absent key is not created.
    if (const Json* corners = field(n, "perspectiveCorners")) {
        Json out = Json::array();
        if (corners->is_array() && corners->size() == 4) {
            for (const Json& c : *corners) {
                auto p = point(c);
                // One bad corner ends the loop with fewer than four entries, and the whole key is
                // then erased. The new array is built apart because corners still points into the
                // node.
                if (!p) break;
                double x = (*p)["x"], y = (*p)["y"];
                toFraction(x, y);
                out.push_back({{"x", x}, {"y", y}});
            }
        }
        if (out.size() == 4)
            n["perspectiveCorners"] = std::move(out);
        else
            n.erase("perspectiveCorners");
    }

    if (const Json* mesh = field(n, "warpMesh")) {
        if (!mesh->is_object()) {
            n.erase("warpMesh");
        } else {
            // Starting from a copy keeps the mesh's other keys, and leaves the original intact
            // while it is being read.
            Json out = *mesh;
            auto dim = [&](const char* key) {
                auto d = finiteNumber(*mesh, key);
                // 2.7 becomes 2 and 100 becomes 64, while a missing value or one below 1 becomes
                // 3.
                return d && *d >= 1 ? std::min(std::floor(*d), 64.0) : 3.0;
            };
            out["cols"] = static_cast<int>(dim("cols"));
            out["rows"] = static_cast<int>(dim("rows"));
            Json points = Json::array();
            if (const Json* pts = field(*mesh, "points"); pts && pts->is_array()) {
                for (const Json& p : *pts) {
                    auto x = finiteNumber(p, "x"), y = finiteNumber(p, "y");
                    // A bad point is skipped on its own, unlike the corners, where one bad entry
                    // discards the set.
                    if (!x || !y) continue;
                    double px = *x, py = *y;
                    toFraction(px, py);
                    Json q = {{"x", px}, {"y", py}};
                    // The fallback is the converted position, so a point without stored origins
                    // gets origins equal to where it is now.
                    q["origU"] = finiteNumber(p, "origU").value_or(px);
                    q["origV"] = finiteNumber(p, "origV").value_or(py);
                    points.push_back(std::move(q));
                }
            }
            out["points"] = std::move(points);
            n["warpMesh"] = std::move(out);
        }
    }

    if (const Json* pins = field(n, "puppetPins")) {
        // A value that is not an array is replaced by an empty one rather than erased. Pin
        // coordinates do not pass through toFraction, whatever legacy says.
        Json out = Json::array();
        if (pins->is_array()) {
            for (const Json& p : *pins) {
                const std::string* id = stringField(p, "id");
                auto x = finiteNumber(p, "x"), y = finiteNumber(p, "y");
                if (!id || !x || !y) continue;
                out.push_back({{"id", *id},
                               {"x", *x},
                               {"y", *y},
                               {"restX", finiteNumber(p, "restX").value_or(*x)},
                               {"restY", finiteNumber(p, "restY").value_or(*y)}});
            }
        }
        n["puppetPins"] = std::move(out);
    }
}

bool isBlobUrl(const Json* value) {
    // Searching backwards from position 0 can match only at the start, so this is a case-sensitive
    // prefix test.
    return value && value->is_string() &&
           value->get_ref<const std::string&>().rfind("blob:", 0) == 0;
}

bool isHexColour(std::string_view s) {
    if (s.size() < 2 || s[0] != '#') return false;
    size_t digits = s.size() - 1;
    if (digits != 3 && digits != 4 && digits != 6 && digits != 8) return false;
    // The parameter is unsigned char because isxdigit is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    return std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

} // namespace zuv::doc
