#pragma once
// Shared styles (`styles` = {paint, text, effect}, each a list of {id, name, value}) and the
// nodes that follow them (`styleIds` = {paintId?, textId?, effectId?}).
//
// Style values, normalised (a value with nothing left is invalid):
//   paint:  fill, stroke (non-empty strings, at most 4096 characters), fillOpacity 0..1,
//           strokeWidth 0..100, strokeOpacity 0..1;
//   text:   fontFamily (non-empty), fontSize 1..1000 (> 0 required), fontWeight ("normal",
//           "bold", "100".."900"), italic, underline, align (left/center/right),
//           letterSpacing -10..40, lineHeight 0.01..3 (> 0 required), baselineShift
//           -100..100, direction (horizontal/vertical);
//   effect: {effects: record or null}; the record keeps shadow, glow, innerShadow,
//           innerGlow, satin, bevel, fill, gradientOverlay and stroke, each with only its
//           string, finite-number, boolean and null fields.
// Numbers may be numeric strings; out-of-range numbers are clamped.

#include "document/document.h"

#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc {

enum class StyleType { Paint, Text, Effect };

// "paint", "text", "effect"; anything else is nullopt.
std::optional<StyleType> parseStyleType(std::string_view name);
std::string_view styleTypeName(StyleType type);
// The key in `styleIds`: "paintId", "textId", "effectId".
std::string_view styleIdKey(StyleType type);

// The normalised value, or nullopt when nothing valid remains.
std::optional<Json> normalizeStyleValue(StyleType type, const Json* value);

// The normalised `styles` record: entries with an empty or repeated id or an invalid value
// dropped, names defaulting to the id. nullopt when no style remains (the key is then not
// written).
std::optional<Json> normalizeStyles(const Json* styles);

// Text styles fit text nodes; paint styles every kind but regions, groups and adjustment
// layers; effect styles every kind but regions and adjustment layers.
bool styleFitsNode(StyleType type, const Node& node);

// The node's current values read with the style's field list (normalised; nullopt when the
// node holds none of them).
std::optional<Json> styleValueFromNode(StyleType type, const Node& node);

// The node with a style value applied: paint and text fields copied (a paint style that
// sets fill / stroke also nulls fillVariableId / strokeVariableId), effect styles replace
// `effects`. Returns `node` itself when it already shows the value.
NodePtr applyStyleValue(const NodePtr& node, StyleType type, const Json& value);

// Every node's `styleIds` checked against the page's styles: ids naming no style are
// removed (and `styleIds` when left empty); fitting styles are applied again where the
// node drifted from them. Unchanged nodes keep their pointers.
PageDocument applySharedStyles(const PageDocument& doc);

} // namespace zuv::doc
