#pragma once
// Layer effects of a node (`effects`): a record holding any of eleven effects, or null.
//
// Record form: each effect present as a record is read with its field table (defaults,
// clamped numbers, colour fallbacks); effect names given a non-record value, and keys that
// are not effect names, are dropped. `enabled` is true unless stored exactly as false.
// Opacities are percent (0..100) except `texture.opacity`, a fraction (0..1); `texture.seed`
// is a JSON integer, every other number a JSON floating-point number.
//
// List form, as importers supply it: [{type: "drop-shadow" | "layer-blur" | ..., ...}].
// Entries that are records with a string `type` are kept unchanged, the rest dropped.

#include "document/json.h"

#include <array>
#include <string_view>

namespace zuv::doc {

inline constexpr std::array<std::string_view, 11> EFFECT_NAMES = {
    "shadow", "glow",    "innerShadow", "innerGlow",       "satin", "bevel",
    "glass",  "texture", "fill",        "gradientOverlay", "stroke"};

inline constexpr std::array<std::string_view, 3> EFFECT_STROKE_POSITIONS = {"inside", "center",
                                                                            "outside"};

// The normalised record or list, or null when no effect remains (also for null, missing,
// empty and non-record, non-list values).
Json normalizeEffects(const Json* value);

// One effect read from a stored value (null or garbage gives its defaults, enabled true).
// Null for a name that is not an effect name.
Json normalizeEffect(std::string_view name, const Json* value);

// The defaults of one effect, as added by the inspector; null for an unknown name.
inline Json createDefaultEffect(std::string_view name) {
    return normalizeEffect(name, nullptr);
}

} // namespace zuv::doc
