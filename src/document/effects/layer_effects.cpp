/*
 * Brings stored layer effects into one normalised shape, driven by constant field tables. The
 * static table list pairs each effect name with its rules, and both public functions walk it. The
 * single-effect path hands whatever it gets to the reader, so defaults come back even for no
 * value, while the whole-value path keeps only effects actually stored as records. Lists skip the
 * tables altogether.
 */
#include "layer_effects.h"

#include "field_table.h"

namespace zuv::doc {

namespace {

using namespace fx;

// Rule order here is the order in which fields are read. A stored blur of 250 becomes 100, the
// string "12" becomes 12.0, and a missing blur becomes 8.
constexpr std::array kShadow = {
    flag("enabled", true),           anyColour("color", "#000000"),   number("blur", 8, 0, 100),
    number("offsetX", 4, -200, 200), number("offsetY", 4, -200, 200), number("spread", 0, 0, 100),
    number("opacity", 80, 0, 100),
    // Set by importers and the inspector; the renderer reads them, absent means its defaults.
    keptText("blendMode"),           keptFlag("showBehindTransparent"),
};

constexpr std::array kGlow = {
    flag("enabled", true),       anyColour("color", "#ffd166"),  number("blur", 12, 0, 100),
    number("spread", 0, 0, 100), number("opacity", 100, 0, 100),
};

constexpr std::array kInnerShadow = {
    flag("enabled", true),           anyColour("color", "#000000"),   number("blur", 8, 0, 100),
    number("offsetX", 0, -200, 200), number("offsetY", 0, -200, 200), number("spread", 0, 0, 100),
    number("opacity", 75, 0, 100),
};

constexpr std::array kInnerGlow = {
    flag("enabled", true),     anyColour("color", "#ffd166"),  number("blur", 12, 0, 100),
    number("size", 0, 0, 100), number("opacity", 100, 0, 100),
};

constexpr std::array kSatin = {
    flag("enabled", true),         anyColour("color", "#000000"), number("blur", 8, 0, 100),
    number("distance", 5, 0, 100), number("angle", 120, 0, 360),  flag("invert", false),
    number("opacity", 75, 0, 100),
};

constexpr std::array kBevel = {
    flag("enabled", true),        number("depth", 60, 0, 100),    number("size", 8, 0, 200),
    number("angle", 135, 0, 360), number("softness", 30, 0, 100),
};

constexpr std::array kGlass = {
    flag("enabled", true),         number("blur", 20, 0, 100),      anyColour("tint", "#ffffff"),
    number("opacity", 25, 0, 100), number("highlight", 40, 0, 100), number("angle", 135, 0, 360),
};

// Opacity is a fraction here, so a stored percentage such as 18 is clamped to 1, fully opaque. A
// seed of 3.5 is stored as 4.
constexpr std::array kTexture = {
    flag("enabled", true),
    anyColour("color", "#808080"),
    optionalAnyColour("secondaryColor"),
    number("opacity", 0.18, 0, 1),
    number("density", 0.5, 0, 1),
    number("size", 2, 1, 12),
    integer("seed", 1, 0, 9999),
    text("blendMode", "overlay"),
};

constexpr std::array kFill = {
    flag("enabled", true),
    anyColour("color", "#000000"),
    number("opacity", 100, 0, 100),
};

constexpr std::array kGradientOverlay = {
    flag("enabled", true),
    colourStops("stops"),
    number("angle", 90, 0, 360),
    number("opacity", 100, 0, 100),
};

// An unlisted position such as "middle" falls back to "center".
constexpr std::array kStroke = {
    flag("enabled", true),          anyColour("color", "#000000"),
    number("width", 2, 0, 100),     choice("position", EFFECT_STROKE_POSITIONS, "center"),
    number("opacity", 100, 0, 100),
};

// Holds only a pointer and a size for its rules, so the tables must outlive it; namespace-scope
// constants do.
struct EffectEntry {
    std::string_view name;
    FieldTable fields;
};

// Same order as EFFECT_NAMES, which is also the order of the normalised record.
constexpr std::array<EffectEntry, 11> kEffects = {{
    {"shadow", table(kShadow)},
    {"glow", table(kGlow)},
    {"innerShadow", table(kInnerShadow)},
    {"innerGlow", table(kInnerGlow)},
    {"satin", table(kSatin)},
    {"bevel", table(kBevel)},
    {"glass", table(kGlass)},
    {"texture", table(kTexture)},
    {"fill", table(kFill)},
    {"gradientOverlay", table(kGradientOverlay)},
    {"stroke", table(kStroke)},
}};

constexpr bool tableMatchesNames() {
    for (std::size_t i = 0; i < kEffects.size(); ++i)
        if (kEffects[i].name != EFFECT_NAMES[i]) return false;
    return true;
}
// Renaming or reordering an effect in just one of the two lists stops the build here.
static_assert(tableMatchesNames());

// Order and duplicate types survive, as nothing is merged or clamped.
Json normalizeList(const Json& list) {
    Json out = Json::array();
    for (const Json& entry : list)
        if (stringField(entry, "type")) out.push_back(entry);
    return out.empty() ? Json(nullptr) : out;
}

} // namespace

Json normalizeEffect(std::string_view name, const Json* value) {
    for (const EffectEntry& e : kEffects)
        if (e.name == name) return readRecord(e.fields, value);
    return nullptr;
}

Json normalizeEffects(const Json* value) {
    if (!value) return nullptr;
    if (value->is_array()) return normalizeList(*value);
    if (!value->is_object()) return nullptr;
    Json out = Json::object();
    // Walking the table instead of the input leaves unknown keys unvisited.
    for (const EffectEntry& e : kEffects) {
        const Json* entry = field(*value, e.name);
        // The record check matters because the reader would turn "glow": true into a default,
        // enabled glow. An empty record passes and does get the defaults.
        if (entry && entry->is_object()) out[std::string(e.name)] = readRecord(e.fields, entry);
    }
    return out.empty() ? Json(nullptr) : out;
}

} // namespace zuv::doc
