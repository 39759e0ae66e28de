#pragma once
// Scanners for the CSS-like text inside fill strings. Every function is linear in its input
// and iterative, so any text, however long or broken, is safe to pass.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc::paint {

std::string_view trimView(std::string_view s);
bool isSpace(char c);
bool startsWithNoCase(std::string_view s, std::string_view prefix);
bool equalsNoCase(std::string_view a, std::string_view b);
// Position of `needle` in `s` ignoring ASCII case, or npos.
std::size_t findNoCase(std::string_view s, std::string_view needle, std::size_t from = 0);

// A decimal number filling the whole token: optional sign, digits with an optional
// fraction, optional exponent. Hex, "inf" and "nan" are refused; the result is finite.
std::optional<double> parseNumberToken(std::string_view token);

struct Dimension {
    double value = 0;
    std::string_view unit; // letters or "%"; empty for a bare number
};
// A number directly followed by its unit: "50%", "135deg", "0".
std::optional<Dimension> parseDimension(std::string_view token);

// Splits at `sep` where no parenthesis is open; parts are trimmed and empty parts dropped.
std::vector<std::string_view> splitTopLevel(std::string_view s, char sep);
// Splits at whitespace where no parenthesis is open.
std::vector<std::string_view> splitWords(std::string_view s);

// Shortest text that reads back to the same double; -0 and non-finite values print "0".
std::string formatNumber(double v);
double roundTo2(double v);
// `v` clamped into [lo, hi]; NaN gives `fallback`.
double clampOr(double v, double lo, double hi, double fallback);

} // namespace zuv::doc::paint
