#pragma once
// JSON type of the document layer. Ordered so stored key order survives a round trip.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc {

using Json = nlohmann::ordered_json;

// Helpers that read a field without throwing, whatever its type.
// A linear search like the ordered object's own find, but lengths are compared before bytes:
// most keys of a record differ from the one sought in length, and readers of every node on
// every frame spend their time here.
inline const Json* field(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    for (const auto& [k, v] : object.get_ref<const Json::object_t&>())
        if (k.size() == key.size() && std::memcmp(k.data(), key.data(), key.size()) == 0)
            return &v;
    return nullptr;
}

inline std::optional<double> finiteNumber(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    double d = v->get<double>();
    if (d != d || d - d != 0) return std::nullopt; // NaN or infinity
    return d;
}

inline std::optional<double> finiteNumber(const Json& object, std::string_view key) {
    return finiteNumber(field(object, key));
}

// A stored number that is a whole number within [lo, hi], checked before any conversion
// (casting a double outside an integer type's range is undefined).
inline std::optional<long long> integerWithin(const Json* v, long long lo, long long hi) {
    auto d = finiteNumber(v);
    if (!d || *d < double(lo) || *d > double(hi) || *d != std::trunc(*d)) return std::nullopt;
    return static_cast<long long>(*d);
}

// A finite number, or a string that parses completely as one.
std::optional<double> numericValue(const Json* v);

inline bool isTrue(const Json& object, std::string_view key) {
    const Json* v = field(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

// JavaScript truthiness of a stored value (used where the format coerces to a boolean).
bool truthy(const Json* v);

// Whether the JSON text nests arrays and objects at most maxDepth deep, checked on the text
// (strings skipped) before a parser builds anything from it.
bool jsonNestingWithin(std::string_view text, int maxDepth);

inline const std::string* stringField(const Json& object, std::string_view key) {
    const Json* v = field(object, key);
    return v && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

std::string trimmed(std::string_view s);

} // namespace zuv::doc
