#pragma once
// Variable types, the value rules of each type, and the node properties a variable can
// drive (binding keys). Plain values, no document access.

#include "document/json.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc {

enum class VariableType { Color, Number, String, Boolean };

inline constexpr const char* kDefaultModeId = "mode:default";
inline constexpr const char* kDefaultModeName = "Default";
inline constexpr const char* kColoursCollectionId = "collection:colors";
inline constexpr const char* kColoursCollectionName = "Colors";

// "color", "number", "string", "boolean"; anything else (or a non-string) is nullopt.
std::optional<VariableType> parseVariableType(const Json* value);
std::string_view variableTypeName(VariableType type);
// The panel's label: "Color", "Number", "Text", "Boolean".
std::string_view variableTypeLabel(VariableType type);
// The panel's starting value: "#000000", 0, "" or false.
Json defaultVariableValue(VariableType type);

// The stored form of `value` under the type's rules, or nullopt when it does not fit:
// colour = "#" and 3, 6 or 8 hex digits; number = a finite number or a numeric string
// (integral values are stored as integers); string = a string or a finite number as its
// shortest decimal text; boolean = true/false or "true"/"false".
std::optional<Json> coerceVariableValue(VariableType type, const Json* value);

// A node property driven by a variable: the node's `property` receives the value of the
// variable named by `key`, clamped to [lo, hi] for numbers.
struct BindingField {
    std::string_view property;
    std::string_view key;
    VariableType type;
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
};

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr std::array<BindingField, 7> kVariableBindings = {{
    {"fill", "fillVariableId", VariableType::Color, -kInf, kInf},
    {"stroke", "strokeVariableId", VariableType::Color, -kInf, kInf},
    {"opacity", "opacityVariableId", VariableType::Number, 0, 1},
    {"cornerRadius", "cornerRadiusVariableId", VariableType::Number, 0, kInf},
    {"text", "textVariableId", VariableType::String, -kInf, kInf},
    {"gap", "gapVariableId", VariableType::Number, 0, kInf},
    {"padding", "paddingVariableId", VariableType::Number, 0, kInf},
}};

// Null for a property that cannot be bound.
const BindingField* bindingForProperty(std::string_view property);
// The value written into the node: numbers clamped, others as they are.
Json valueForBinding(const BindingField& binding, const Json& value);

// "collection:", "mode:", "variable:" (or any prefix ending in a colon) + a random UUID.
std::string newVariablesId(std::string_view prefix);

} // namespace zuv::doc
