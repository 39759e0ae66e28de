/*
 * Reads loosely typed stored values and checks text before it is parsed. The value readers accept
 * a null pointer, so the result of field() can be passed straight in.
 */
#include "json.h"

#include <cmath>
#include <cstdlib>

namespace zuv::doc {

std::optional<double> numericValue(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_number()) return finiteNumber(v);
    if (!v->is_string()) return std::nullopt;
    std::string s = trimmed(v->get_ref<const std::string&>());
    if (s.empty()) return std::nullopt;
    const char* begin = s.c_str();
    char* end = nullptr;
    double d = std::strtod(begin, &end);
    // The whole text must be consumed: " 12.5 " gives 12.5 after trimming, "12px" gives nothing,
    // and "1e999" overflows to infinity and is refused.
    if (end != begin + s.size() || !std::isfinite(d)) return std::nullopt;
    // strtod also takes hex and "inf"/"nan" spellings; a stored number never uses them.
    for (char c : s)
        if (c == 'x' || c == 'X' || c == 'p' || c == 'P') return std::nullopt;
    return d;
}

bool truthy(const Json* v) {
    if (!v || v->is_null()) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) {
        double d = v->get<double>();
        // NaN differs from itself, so it counts as false along with 0.
        return d == d && d != 0;
    }
    if (v->is_string()) return !v->get_ref<const std::string&>().empty();
    return true; // objects and arrays
}

std::string trimmed(std::string_view s) {
    auto space = [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b]))
        ++b;
    while (e > b && space(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

// The outermost container counts as depth 1, so "[[1]]" passes with maxDepth 2 and fails with 1.
// Bracket kinds are not matched, so true does not mean the text is valid JSON.
bool jsonNestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace zuv::doc
