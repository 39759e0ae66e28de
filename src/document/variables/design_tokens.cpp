// Design tokens: validation, the built-in set and snapping to the type scale.
#include "design_system.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc {

namespace {

// Absent, non-array and empty values fail, and one bad entry fails the whole list. With `positive`
// set, zero is refused too, so [0, 4] passes as spacing but not as typeScale.
bool numberList(const Json* v, bool positive) {
    if (!v || !v->is_array() || v->empty()) return false;
    for (const Json& e : *v) {
        auto d = finiteNumber(&e);
        if (!d || (positive ? *d <= 0 : *d < 0)) return false;
    }
    return true;
}

} // namespace

// Stops at the first problem found and otherwise returns a copy of the input. Absent keys pass,
// and keys not looked up here, such as shadows, come back unchecked.
Result<Json> validateDesignTokens(const Json& tokens) {
    if (!tokens.is_object()) return Error{"Tokens must be an object."};
    // These shapes are checked first because the loops further down take every element to be a
    // member value of an object.
    for (const char* key : {"colors", "radius", "components"})
        if (const Json* v = field(tokens, key); v && !v->is_object())
            return Error{std::string(key) + " must be an object."};
    if (const Json* v = field(tokens, "typeScale"); v && !numberList(v, true))
        return Error{"typeScale must contain finite positive pixel values."};
    if (const Json* v = field(tokens, "spacing"); v && !numberList(v, false))
        return Error{"spacing must contain finite non-negative pixel values."};
    if (const Json* colors = field(tokens, "colors"))
        for (const Json& c : *colors)
            if (!c.is_string() || trimmed(c.get_ref<const std::string&>()).empty())
                return Error{"Color roles must have non-empty color values."};
    if (const Json* radius = field(tokens, "radius"))
        for (const Json& r : *radius)
            if (auto d = finiteNumber(&r); !d || *d < 0)
                return Error{"Radius values must be non-negative pixels."};
    if (const Json* components = field(tokens, "components"))
        for (const Json& c : *components)
            if (!c.is_object()) return Error{"Each component must contain a token object."};
    return Json(tokens);
}

// The text is parsed on the first call and the same object is returned from then on, so callers
// share one read-only copy.
const Json& defaultDesignTokens() {
    static const Json tokens = Json::parse(R"json({
      "spacing": [0, 4, 8, 12, 16, 24, 32, 40, 48, 64, 80, 96, 128],
      "typeScale": [12, 14, 16, 18, 20, 24, 30, 36, 48, 60, 72],
      "radius": {"none": 0, "sm": 4, "md": 8, "lg": 12, "xl": 16, "full": 9999},
      "shadows": {"sm": "0 1px 2px rgba(0,0,0,0.18)", "md": "0 2px 8px rgba(0,0,0,0.16)",
                  "lg": "0 12px 32px rgba(0,0,0,0.20)"},
      "palettes": {
        "light": {"bg": "#FFFFFF", "surface": "#FFFFFF", "surfaceAlt": "#F5F6F8",
                  "border": "#E3E5EB", "text": "#16181D", "textMuted": "#5C6370",
                  "accent": "#2563EB", "accentText": "#FFFFFF", "success": "#16A34A",
                  "warning": "#D97706", "danger": "#DC2626"},
        "dark": {"bg": "#0B0B0F", "surface": "#15151B", "surfaceAlt": "#1D1D25",
                 "border": "rgba(255,255,255,0.10)", "text": "#F2F3F5", "textMuted": "#9AA0AA",
                 "accent": "#4F7CFF", "accentText": "#FFFFFF", "success": "#4ADE80",
                 "warning": "#FBBF24", "danger": "#F87171"}}
    })json");
    return tokens;
}

// Compares distances entry by entry, so the scale need not be sorted. On a tie the earlier entry
// stays: 15 is 1 away from both 14 and 16 on the built-in scale and gives 14.
double snapToTypeScale(const Json& fontSize, const std::vector<double>& scale) {
    std::vector<double> entries = scale;
    // Falling back to the built-in scale also guarantees that min_element and entries[0] below
    // have an element to read.
    if (entries.empty())
        for (const Json& e : defaultDesignTokens()["typeScale"])
            entries.push_back(e.get<double>());
    auto size = numericValue(&fontSize);
    // Without a numeric size there is no nearest entry, so the smallest one is used.
    if (!size) return *std::min_element(entries.begin(), entries.end());
    double best = entries[0];
    for (double e : entries)
        if (std::fabs(e - *size) < std::fabs(best - *size)) best = e;
    return best;
}

} // namespace zuv::doc
