#pragma once
// Declarative field tables for the records of layer effects and adjustments. A table lists
// each field with its kind, default and range; one reader applies any table to a stored
// value, so defaults and normalisation cannot drift apart.
//
// Numbers: a value counts when it is a finite number or a string that parses as one; it is
// clamped to the range, anything else takes the default. Results are stored as JSON
// floating-point numbers (negative zero becomes zero); only `Integer` fields are rounded
// and stored as JSON integers.

#include "document/json.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace zuv::doc::fx {

enum class FieldKind {
    Number,            // clamped to [lo, hi]
    Integer,           // clamped, then rounded half up; stored as an integer
    Flag,              // boolean; see readFlag
    AnyColour,         // any non-empty string, else the default
    OptionalAnyColour, // any non-empty string, else null
    RgbColour,         // "#rrggbb", else the default
    Text,              // any non-empty string, else the default
    Choice,            // one of `choices`, else the default
    Record,            // nested record read with `sub`
    ColourStops,       // gradient stops, see normalizeColourStops
    CurvePoints,       // curve points, see normalizeCurvePoints
    HueBands,          // per-band hue shifts, see normalizeHueBands
    KeptText,          // a non-empty string kept as stored; otherwise the key is left out
    KeptFlag,          // a boolean kept as stored; otherwise the key is left out
};

struct FieldRule {
    std::string_view key;
    FieldKind kind = FieldKind::Number;
    double number = 0; // default of Number/Integer; 1 = on for Flag
    double lo = 0;
    double hi = 0;
    std::string_view text = {}; // default of colours, Text and Choice
    const std::string_view* choices = nullptr;
    std::size_t choiceCount = 0;
    const FieldRule* sub = nullptr;
    std::size_t subCount = 0;
};

constexpr FieldRule number(std::string_view key, double def, double lo, double hi) {
    return {.key = key, .kind = FieldKind::Number, .number = def, .lo = lo, .hi = hi};
}
constexpr FieldRule integer(std::string_view key, double def, double lo, double hi) {
    return {.key = key, .kind = FieldKind::Integer, .number = def, .lo = lo, .hi = hi};
}
constexpr FieldRule flag(std::string_view key, bool def) {
    return {.key = key, .kind = FieldKind::Flag, .number = def ? 1.0 : 0.0};
}
constexpr FieldRule anyColour(std::string_view key, std::string_view def) {
    return {.key = key, .kind = FieldKind::AnyColour, .text = def};
}
constexpr FieldRule optionalAnyColour(std::string_view key) {
    return {.key = key, .kind = FieldKind::OptionalAnyColour};
}
constexpr FieldRule rgbColour(std::string_view key, std::string_view def) {
    return {.key = key, .kind = FieldKind::RgbColour, .text = def};
}
constexpr FieldRule text(std::string_view key, std::string_view def) {
    return {.key = key, .kind = FieldKind::Text, .text = def};
}
template <std::size_t N>
constexpr FieldRule choice(std::string_view key, const std::array<std::string_view, N>& set,
                           std::string_view def) {
    return {.key = key,
            .kind = FieldKind::Choice,
            .text = def,
            .choices = set.data(),
            .choiceCount = N};
}
template <std::size_t N>
constexpr FieldRule record(std::string_view key, const std::array<FieldRule, N>& fields) {
    return {.key = key, .kind = FieldKind::Record, .sub = fields.data(), .subCount = N};
}
constexpr FieldRule keptText(std::string_view key) {
    return {.key = key, .kind = FieldKind::KeptText};
}
constexpr FieldRule keptFlag(std::string_view key) {
    return {.key = key, .kind = FieldKind::KeptFlag};
}
constexpr FieldRule colourStops(std::string_view key) {
    return {.key = key, .kind = FieldKind::ColourStops};
}
constexpr FieldRule curvePoints(std::string_view key) {
    return {.key = key, .kind = FieldKind::CurvePoints};
}
constexpr FieldRule hueBands(std::string_view key) {
    return {.key = key, .kind = FieldKind::HueBands};
}

// A view of one table; built from a std::array of rules.
struct FieldTable {
    const FieldRule* data = nullptr;
    std::size_t size = 0;
    const FieldRule* begin() const { return data; }
    const FieldRule* end() const { return data + size; }
};
template <std::size_t N> constexpr FieldTable table(const std::array<FieldRule, N>& fields) {
    return {fields.data(), N};
}

// Every field of `fields` read from `input` (which may be null or of any type), in table
// order. Keys of `input` that the table does not name are not copied; Kept fields appear
// only when stored with a usable value.
Json readRecord(FieldTable fields, const Json* input);

// A flag that defaults on is off only when stored exactly as false; one that defaults off is
// on only when stored exactly as true. This keeps "missing" equal to the default.
bool readFlag(const Json* value, bool defaultOn);

// Clamped number, or `fallback` when not numeric; never negative zero.
double readNumber(const Json* value, double lo, double hi, double fallback);

// '#' followed by exactly six hex digits.
bool isRgbHex(std::string_view s);

// Structural equality in which key order of records does not matter and integer and
// floating-point numbers of equal value are equal.
bool sameJson(const Json& a, const Json& b);

} // namespace zuv::doc::fx
