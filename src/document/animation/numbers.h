#pragma once
// Small numeric and text helpers shared by the animation, modifier, prototype and comment
// code: exact integer tests, the number spelling used inside error messages, degree
// trigonometry that is exact at quarter turns, and the clock and base-36 pieces of ids.

#include <cstdint>
#include <string>
#include <string_view>

namespace zuv::doc::anim {

// 2^53 - 1: the largest integer a stored (double) number represents exactly.
inline constexpr double kMaxSafeInteger = 9007199254740991.0;

bool isInteger(double v);     // finite with no fractional part
bool isSafeInteger(double v); // integer with |v| <= kMaxSafeInteger

// Shortest round-trip spelling as scripts print numbers ("5", "2.5", "1e+21", "NaN").
std::string formatNumber(double v);

// Degrees; multiples of 90 give exact 0 / +-1 so quarter-turn layouts land on whole pixels.
struct SinCos {
    double sin = 0, cos = 1;
};
SinCos sinCosDegrees(double degrees);

// Milliseconds since 1970 (wall clock).
double nowMilliseconds();
std::string toBase36(std::uint64_t v);
// `count` random characters of 0-9a-z.
std::string randomBase36(int count);

// Parses a whole string as a canonical non-negative decimal (no sign, no leading zero,
// at most 15 digits); -1 otherwise.
std::int64_t parseCanonicalIndex(std::string_view digits);

} // namespace zuv::doc::anim
