/*
 * Decides which JSON values fit each variable type and turns them into the form that is stored.
 * Type names are parsed first, the coercion then accepts, converts or refuses a value, and the
 * binding functions find the node property and limit numbers to its range. A refusal is an empty
 * optional or a null pointer, not an exception, and no state is kept between calls.
 */
#include "variable_values.h"

#include "document/ids.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace zuv::doc {

namespace {

bool isVariableColour(const std::string& s) {
    if (s.empty() || s[0] != '#') return false;
    size_t digits = s.size() - 1;
    if (digits != 3 && digits != 6 && digits != 8) return false;
    // The unsigned char parameter matters: isxdigit is undefined for negative values, which plain
    // char can yield for non-ASCII bytes. "#1a2B3c" passes, while "#12345" has already failed on
    // its length.
    return std::all_of(s.begin() + 1, s.end(),
                       [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Integral doubles as integers, so "12" reads back and dumps as 12, not 12.0.
Json numberJson(double d) {
    // The limit lies just under 2^53, where doubles still hold every integer exactly, and keeps
    // the cast within range. 0.5, infinities and NaN stay doubles.
    if (std::floor(d) == d && std::fabs(d) < 9.0e15) return static_cast<long long>(d);
    return d;
}

std::string shortestText(double d) {
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double, so
    // 0.1 becomes "0.1". It writes no terminator, hence the explicit end pointer.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

} // namespace

std::optional<VariableType> parseVariableType(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    const std::string& s = value->get_ref<const std::string&>();
    if (s == "color") return VariableType::Color;
    if (s == "number") return VariableType::Number;
    if (s == "string") return VariableType::String;
    if (s == "boolean") return VariableType::Boolean;
    return std::nullopt;
}

std::string_view variableTypeName(VariableType type) {
    switch (type) {
    case VariableType::Color:
        return "color";
    case VariableType::Number:
        return "number";
    case VariableType::String:
        return "string";
    case VariableType::Boolean:
        return "boolean";
    }
    return "color";
}

std::string_view variableTypeLabel(VariableType type) {
    switch (type) {
    case VariableType::Color:
        return "Color";
    case VariableType::Number:
        return "Number";
    case VariableType::String:
        return "Text";
    case VariableType::Boolean:
        return "Boolean";
    }
    return "Color";
}

Json defaultVariableValue(VariableType type) {
    switch (type) {
    case VariableType::Color:
        return "#000000";
    case VariableType::Number:
        return 0;
    case VariableType::String:
        return "";
    case VariableType::Boolean:
        return false;
    }
    return nullptr;
}

std::optional<Json> coerceVariableValue(VariableType type, const Json* value) {
    if (!value) return std::nullopt;
    switch (type) {
    case VariableType::Color:
        if (value->is_string() && isVariableColour(value->get_ref<const std::string&>()))
            return *value;
        return std::nullopt;
    case VariableType::Number:
        if (auto d = numericValue(value)) return numberJson(*d);
        return std::nullopt;
    case VariableType::String:
        if (value->is_string()) return *value;
        if (auto d = finiteNumber(value)) {
            // Integers skip the double: dump keeps all digits and writes 100000 in full, where
            // to_chars would choose the shorter "1e+05".
            if (value->is_number_integer()) return value->dump();
            return shortestText(*d);
        }
        return std::nullopt;
    case VariableType::Boolean:
        if (value->is_boolean()) return *value;
        if (value->is_string()) {
            const std::string& s = value->get_ref<const std::string&>();
            // Only these exact spellings count; "True", "1" and the number 1 are refused.
            if (s == "true") return true;
            if (s == "false") return false;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

const BindingField* bindingForProperty(std::string_view property) {
    for (const BindingField& b : kVariableBindings)
        if (b.property == property) return &b;
    return nullptr;
}

Json valueForBinding(const BindingField& binding, const Json& value) {
    if (binding.type != VariableType::Number) return value;
    auto d = finiteNumber(&value);
    if (!d) return value;
    double clamped = std::clamp(*d, binding.lo, binding.hi);
    // A value already in range is returned untouched, keeping its JSON number type. For opacity,
    // 0.4 passes through and 1.5 becomes the integer 1.
    return clamped == *d ? value : numberJson(clamped);
}

std::string newVariablesId(std::string_view prefix) {
    return std::string(prefix) + newId();
}

} // namespace zuv::doc
