/*
 * Builds normalised records from stored JSON under a table of field rules. readRecord walks the
 * table, looks up each key and hands the value to readField, which picks a reader by kind; nested
 * records come back to readRecord with their own table. A plain field that does not fit its rule
 * becomes the rule's default, null or an omitted key, and input keys without a rule are dropped.
 * sameJson compares such records by content.
 */
#include "field_table.h"

#include "compound_fields.h"
#include "document/normalise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zuv::doc::fx {

namespace {

bool nonEmptyString(const Json* v) {
    return v && v->is_string() && !v->get_ref<const std::string&>().empty();
}

Json readChoice(const FieldRule& rule, const Json* v) {
    if (v && v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        for (std::size_t i = 0; i < rule.choiceCount; ++i)
            if (rule.choices[i] == s) return s;
    }
    return std::string(rule.text);
}

Json readField(const FieldRule& rule, const Json* v) {
    switch (rule.kind) {
    case FieldKind::Number:
        return readNumber(v, rule.lo, rule.hi, rule.number);
    // Clamping comes before rounding: within the range, 2.5 is stored as 3 and -2.5 as -2.
    case FieldKind::Integer:
        // Half up, as the format's other writers round; the range keeps it in int64.
        return static_cast<std::int64_t>(
            std::floor(readNumber(v, rule.lo, rule.hi, rule.number) + 0.5));
    case FieldKind::Flag:
        return readFlag(v, rule.number != 0);
    case FieldKind::AnyColour:
    case FieldKind::Text:
        return nonEmptyString(v) ? *v : Json(std::string(rule.text));
    case FieldKind::OptionalAnyColour:
        return nonEmptyString(v) ? *v : Json(nullptr);
    case FieldKind::RgbColour:
        return v && v->is_string() && isRgbHex(v->get_ref<const std::string&>())
                   ? *v
                   : Json(std::string(rule.text));
    case FieldKind::Choice:
        return readChoice(rule, v);
    case FieldKind::Record:
        return readRecord({rule.sub, rule.subCount}, v);
    case FieldKind::ColourStops:
        return normalizeColourStops(v);
    case FieldKind::CurvePoints:
        return normalizeCurvePoints(v);
    case FieldKind::HueBands:
        return normalizeHueBands(v);
    // A discarded value tells readRecord to leave the key out, whereas OptionalAnyColour stores an
    // explicit null.
    case FieldKind::KeptText:
        return nonEmptyString(v) ? *v : Json(Json::value_t::discarded);
    case FieldKind::KeptFlag:
        return v && v->is_boolean() ? *v : Json(Json::value_t::discarded);
    }
    return nullptr;
}

} // namespace

double readNumber(const Json* value, double lo, double hi, double fallback) {
    double d = clampNumeric(value, lo, hi, fallback);
    // -0.0 compares equal to 0, so this turns it into plain 0.0 and keeps a stray minus sign out
    // of the written JSON.
    return d == 0 ? 0.0 : d;
}

bool readFlag(const Json* value, bool defaultOn) {
    bool isBool = value && value->is_boolean();
    // Only the boolean opposite to the default changes the outcome: with the default on, a stored
    // 0 or "false" string still reads as on.
    return defaultOn ? !(isBool && !value->get<bool>()) : (isBool && value->get<bool>());
}

bool isRgbHex(std::string_view s) {
    if (s.size() != 7 || s[0] != '#') return false;
    return std::all_of(s.begin() + 1, s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

Json readRecord(FieldTable fields, const Json* input) {
    Json out = Json::object();
    for (const FieldRule& rule : fields) {
        const Json* v = input ? field(*input, rule.key) : nullptr;
        Json value = readField(rule, v);
        if (!value.is_discarded()) out[std::string(rule.key)] = std::move(value);
    }
    return out;
}

bool sameJson(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        // Equal sizes plus each key of a being found in b prove the same key set, whatever order
        // the keys are stored in.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const Json* other = field(b, it.key());
            if (!other || !sameJson(*it, *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameJson(a[i], b[i])) return false;
        return true;
    }
    // nlohmann compares integer and floating-point numbers by value.
    return a == b;
}

} // namespace zuv::doc::fx
