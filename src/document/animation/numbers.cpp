/*
 * Supplies number tests, number and index text, degree trigonometry, and the time and random parts
 * of ids. The functions are independent of one another apart from the integer tests, and the only
 * state kept is one random engine per thread.
 */
#include "numbers.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <random>

namespace zuv::doc::anim {

bool isInteger(double v) {
    // The finite test is needed because trunc leaves infinity unchanged, which would pass as
    // whole.
    return std::isfinite(v) && std::trunc(v) == v;
}

bool isSafeInteger(double v) {
    return isInteger(v) && std::fabs(v) <= kMaxSafeInteger;
}

std::string formatNumber(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return "0"; // also -0
    char buf[64];
    double mag = std::fabs(v);
    if (isInteger(v) && mag < 1e21) {
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        return std::string(buf, r.ptr);
    }
    if (mag >= 1e-6 && mag < 1e21) {
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        return std::string(buf, r.ptr);
    }
    // Scientific: scripts write "1e-7" and "1e+21" where to_chars writes "1e-07", "1e+21".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e);
    char sign = s[e + 1] == '-' ? '-' : '+';
    size_t d = e + 2;
    // Strips leading zeros of the exponent but keeps its last digit, so "1e-07" ends as "1e-7".
    while (d + 1 < s.size() && s[d] == '0')
        ++d;
    return mantissa + "e" + sign + s.substr(d);
}

SinCos sinCosDegrees(double degrees) {
    if (!std::isfinite(degrees)) return {std::nan(""), std::nan("")};
    double r = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its argument, so -90 is shifted to 270 and still meets the exact
    // cases below.
    if (r < 0) r += 360.0;
    if (r == 0) return {0, 1};
    if (r == 90) return {1, 0};
    if (r == 180) return {0, -1};
    if (r == 270) return {-1, 0};
    double rad = degrees * (3.14159265358979323846 / 180.0);
    return {std::sin(rad), std::cos(rad)};
}

double nowMilliseconds() {
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string toBase36(std::uint64_t v) {
    static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    // The body runs once even for 0, which gives "0"; 36 gives "10".
    do {
        s.insert(s.begin(), digits[v % 36]);
        v /= 36;
    } while (v);
    return s;
}

std::string randomBase36(int count) {
    static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    // One engine per thread needs no lock, and each is seeded on first use in its thread.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 35);
    std::string s;
    for (int i = 0; i < count; ++i)
        s.push_back(digits[pick(engine)]);
    return s;
}

std::int64_t parseCanonicalIndex(std::string_view digits) {
    // Fifteen digits stay below 2^53, so the sum below cannot overflow and the value is also exact
    // as a double.
    if (digits.empty() || digits.size() > 15) return -1;
    // "0" passes but "07" does not, so each index has exactly one accepted spelling.
    if (digits.size() > 1 && digits[0] == '0') return -1;
    std::int64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace zuv::doc::anim
