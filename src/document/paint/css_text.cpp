/*
 * Scans CSS-like text by index, without copying it: the trimmed, split and unit results are views
 * into the caller's text, which must outlive them. numberPrefix finds where a number ends,
 * parseNumberToken converts it, and parseDimension uses both to separate a value from its unit.
 * The splitters track parenthesis depth so that a function call stays in one piece. Number output
 * and clamping deal with NaN and negative zero explicitly.
 */
#include "css_text.h"

#include <charconv>
#include <cmath>

namespace zuv::doc::paint {

namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// No legitimate number in a fill needs more; the cap keeps strtod-like work bounded.
constexpr std::size_t kMaxNumberLength = 64;

// Length of the longest number prefix of `s`, 0 when there is none.
std::size_t numberPrefix(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Counts digits on both sides of the point, so "5." and ".5" are numbers while "." and "+" are
    // not.
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        // The exponent is taken only when a digit follows, so "2em" yields the prefix "2" and
        // leaves "em" as the unit, while "1e3" is consumed whole.
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

} // namespace

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimView(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::size_t findNoCase(std::string_view s, std::string_view needle, std::size_t from) {
    // An empty needle is never found, unlike with std::string_view::find, and this guard also
    // makes needle[0] valid below.
    if (needle.empty() || needle.size() > s.size()) return std::string_view::npos;
    // Needles are short literals, so the naive scan stays linear in practice.
    for (std::size_t i = from; i + needle.size() <= s.size(); ++i)
        if (lower(s[i]) == lower(needle[0]) && equalsNoCase(s.substr(i, needle.size()), needle))
            return i;
    return std::string_view::npos;
}

std::optional<double> parseNumberToken(std::string_view token) {
    if (token.empty() || token.size() > kMaxNumberLength) return std::nullopt;
    // Checking the grammar first keeps out "inf" and "nan", which from_chars would accept.
    if (numberPrefix(token) != token.size()) return std::nullopt;
    // from_chars refuses a leading '+'.
    if (token.front() == '+') token.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // A value too large for a double, such as "1e999", is reported through ec and refused.
    if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value == 0 ? 0.0 : value; // no negative zero
}

std::optional<Dimension> parseDimension(std::string_view token) {
    std::size_t n = numberPrefix(token);
    if (n == 0) return std::nullopt;
    std::string_view unit = token.substr(n);
    // The unit is either exactly "%" or letters only, so "50%x" and "10 px" are refused. An empty
    // unit passes.
    if (unit != "%")
        for (char c : unit)
            if (!isLetter(c)) return std::nullopt;
    auto value = parseNumberToken(token.substr(0, n));
    if (!value) return std::nullopt;
    return Dimension{*value, unit};
}

std::vector<std::string_view> splitTopLevel(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    // For "rgb(1, 2, 3) 0%, red" split at commas, the inner commas are at depth 1 and two parts
    // result. A stray ')' at depth 0 is ignored, which keeps the unsigned counter from wrapping;
    // an unclosed '(' keeps the rest together.
    std::size_t depth = 0, start = 0;
    auto push = [&](std::size_t end) {
        std::string_view part = trimView(s.substr(start, end - start));
        if (!part.empty()) parts.push_back(part);
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (c == sep && depth == 0) {
            push(i);
            start = i + 1;
        }
    }
    push(s.size());
    return parts;
}

std::vector<std::string_view> splitWords(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t depth = 0, start = std::string_view::npos;
    // Runs one step past the end with a pretend space, so the last word is stored even if a
    // parenthesis is still open.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        bool end = i == s.size();
        char c = end ? ' ' : s[i];
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        bool separator = end || (isSpace(c) && depth == 0);
        if (separator) {
            // npos means that no word has begun, so repeated spaces add nothing.
            if (start != std::string_view::npos) words.push_back(s.substr(start, i - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
    }
    return words;
}

std::string formatNumber(double v) {
    if (!std::isfinite(v) || v == 0) return "0";
    // The shortest form of a double needs at most 24 characters, so the buffer is large enough.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

double roundTo2(double v) {
    // Beyond this size neighbouring doubles are at least 0.125 apart, so two decimals have no
    // meaning and the value is returned unchanged.
    if (!std::isfinite(v) || std::fabs(v) > 1e15) return v;
    double r = std::round(v * 100) / 100;
    // A small negative such as -0.001 rounds to negative zero, which becomes plain 0 here.
    return r == 0 ? 0.0 : r;
}

double clampOr(double v, double lo, double hi, double fallback) {
    // NaN fails both comparisons below and would otherwise be returned; infinities clamp to a
    // bound as usual.
    if (std::isnan(v)) return fallback;
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace zuv::doc::paint
