/*
 * Turns untrusted style JSON into normalised values and copies those values onto nodes. Each style
 * type has its own field list, and the same list reads a stored style and a live node, so a value
 * taken from a node has the same form as a stored one. applySharedStyles ties it together: it
 * normalises the page's styles, indexes them by type and id, then visits the nodes, drops ids that
 * name no style and applies the rest. Nothing is modified in place; a changed node is a new
 * NodePtr and an unchanged one keeps its pointer.
 */
#include "styles.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace zuv::doc {

namespace {

constexpr std::array<std::string_view, 9> kStyleEffectNames = {
    "shadow", "glow", "innerShadow",     "innerGlow", "satin",
    "bevel",  "fill", "gradientOverlay", "stroke"};
constexpr std::array<std::string_view, 11> kFontWeights = {
    "normal", "bold", "100", "200", "300", "400", "500", "600", "700", "800", "900"};

bool oneOf(const std::string& s, auto list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Stores whole numbers as JSON integers, so 12.0 becomes 12 while 12.5 stays a double. The range
// test must come first: converting a double that does not fit long long is undefined behaviour.
// The bound also stays below 2^53, up to which a double holds every integer exactly.
Json number(double d) {
    if (d > -9.0e15 && d < 9.0e15 && d == static_cast<double>(static_cast<long long>(d)))
        return static_cast<long long>(d);
    return d;
}

// Out-of-range input is pulled to the nearest limit, but input that is not numeric leaves the key
// out. With mustBePositive, zero and negatives are dropped instead of raised to lo: for fontSize
// (1..1000), 0.5 becomes 1, 5000 becomes 1000 and 0 leaves no fontSize.
void putClamped(Json& out, const Json& in, std::string_view key, double lo, double hi,
                bool mustBePositive = false) {
    auto d = numericValue(field(in, key));
    if (!d || (mustBePositive && *d <= 0)) return;
    out[std::string(key)] = number(std::clamp(*d, lo, hi));
}

// The length is counted in bytes, and a string over the limit is dropped whole, not cut. Passing
// npos means no limit.
void putNonEmpty(Json& out, const Json& in, std::string_view key, size_t maxLength) {
    const std::string* s = stringField(in, key);
    if (s && !s->empty() && s->size() <= maxLength) out[std::string(key)] = *s;
}

void putChoice(Json& out, const Json& in, std::string_view key, auto choices) {
    const std::string* s = stringField(in, key);
    if (s && oneOf(*s, choices)) out[std::string(key)] = *s;
}

void putBoolean(Json& out, const Json& in, std::string_view key) {
    if (const Json* v = field(in, key); v && v->is_boolean()) out[std::string(key)] = *v;
}

Json paintValue(const Json& in) {
    Json out = Json::object();
    putNonEmpty(out, in, "fill", 4096);
    putNonEmpty(out, in, "stroke", 4096);
    putClamped(out, in, "fillOpacity", 0, 1);
    putClamped(out, in, "strokeWidth", 0, 100);
    putClamped(out, in, "strokeOpacity", 0, 1);
    return out;
}

Json textValue(const Json& in) {
    Json out = Json::object();
    putNonEmpty(out, in, "fontFamily", std::string::npos);
    putClamped(out, in, "fontSize", 1, 1000, true);
    // Weights end up as strings whichever way they arrive: the number 700 becomes "700", while 650
    // is an integer in range but not in kFontWeights, so it is dropped.
    if (const Json* w = field(in, "fontWeight"); w && w->is_number()) {
        // A numeric weight is the same choice as its text form.
        if (auto d = integerWithin(w, 1, 1000)) {
            std::string s = std::to_string(*d);
            if (oneOf(s, kFontWeights)) out["fontWeight"] = s;
        }
    } else {
        putChoice(out, in, "fontWeight", kFontWeights);
    }
    putBoolean(out, in, "italic");
    putBoolean(out, in, "underline");
    putChoice(out, in, "align", std::array<std::string_view, 3>{"left", "center", "right"});
    putClamped(out, in, "letterSpacing", -10, 40);
    putClamped(out, in, "lineHeight", 0.01, 3, true);
    putClamped(out, in, "baselineShift", -100, 100);
    putChoice(out, in, "direction", std::array<std::string_view, 2>{"horizontal", "vertical"});
    return out;
}

// Gives JSON null both for input that is not an object and for a record with no known effect. An
// effect whose fields are all rejected still stays as an empty object, so its presence is not
// lost; nested arrays and objects inside an effect are dropped.
Json effectsRecord(const Json* effects) {
    if (!effects || !effects->is_object()) return nullptr;
    Json out = Json::object();
    for (auto it = effects->begin(); it != effects->end(); ++it) {
        if (!oneOf(it.key(), kStyleEffectNames) || !it.value().is_object()) continue;
        Json kept = Json::object();
        for (auto f = it.value().begin(); f != it.value().end(); ++f) {
            const Json& v = f.value();
            if (v.is_string() || v.is_boolean() || v.is_null() || finiteNumber(&v))
                kept[f.key()] = v;
        }
        out[it.key()] = std::move(kept);
    }
    return out.empty() ? Json(nullptr) : out;
}

// A binding key that is absent reads the same as null.
bool sameValue(const Json* current, const Json& wanted) {
    if (!current) return wanted.is_null();
    return *current == wanted;
}

} // namespace

std::optional<StyleType> parseStyleType(std::string_view name) {
    if (name == "paint") return StyleType::Paint;
    if (name == "text") return StyleType::Text;
    if (name == "effect") return StyleType::Effect;
    return std::nullopt;
}

std::string_view styleTypeName(StyleType type) {
    switch (type) {
    case StyleType::Paint:
        return "paint";
    case StyleType::Text:
        return "text";
    case StyleType::Effect:
        return "effect";
    }
    return "paint";
}

std::string_view styleIdKey(StyleType type) {
    switch (type) {
    case StyleType::Paint:
        return "paintId";
    case StyleType::Text:
        return "textId";
    case StyleType::Effect:
        return "effectId";
    }
    return "paintId";
}

std::optional<Json> normalizeStyleValue(StyleType type, const Json* value) {
    if (!value || !value->is_object()) return std::nullopt;
    Json out;
    switch (type) {
    case StyleType::Paint:
        out = paintValue(*value);
        break;
    case StyleType::Text:
        out = textValue(*value);
        break;
    case StyleType::Effect:
        // The key has to be present, but its content may normalise to null: {"effects": {"blur":
        // {}}} gives {"effects": null}, which is a valid style that clears a node's effects. Paint
        // and text values, in contrast, are rejected when no field survives.
        if (!field(*value, "effects")) return std::nullopt;
        return Json{{"effects", effectsRecord(field(*value, "effects"))}};
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<Json> normalizeStyles(const Json* styles) {
    if (!styles || !styles->is_object()) return std::nullopt;
    Json out = Json::object();
    // Shared by the three types, so an id is unique across the whole record; if a paint and a text
    // style use the same id, the paint one wins because it is read first.
    std::unordered_set<std::string> seen;
    bool any = false;
    for (StyleType type : {StyleType::Paint, StyleType::Text, StyleType::Effect}) {
        const std::string name(styleTypeName(type));
        Json list = Json::array();
        if (const Json* in = field(*styles, name); in && in->is_array())
            for (const Json& s : *in) {
                const std::string* id = stringField(s, "id");
                if (!id || id->empty() || seen.count(*id)) continue;
                auto value = normalizeStyleValue(type, field(s, "value"));
                if (!value) continue;
                // Recorded only once the value has passed, so an invalid entry does not block a
                // later valid one with the same id.
                seen.insert(*id);
                const std::string* label = stringField(s, "name");
                list.push_back({{"id", *id},
                                {"name", label && !label->empty() ? *label : *id},
                                {"value", std::move(*value)}});
            }
        any = any || !list.empty();
        out[name] = std::move(list);
    }
    if (!any) return std::nullopt;
    return out;
}

bool styleFitsNode(StyleType type, const Node& node) {
    switch (type) {
    case StyleType::Text:
        return node.kind() == NodeKind::Text;
    case StyleType::Paint:
        return node.kind() != NodeKind::Region && node.kind() != NodeKind::Group &&
               node.kind() != NodeKind::Adjustment;
    case StyleType::Effect:
        return node.kind() != NodeKind::Region && node.kind() != NodeKind::Adjustment;
    }
    return false;
}

std::optional<Json> styleValueFromNode(StyleType type, const Node& node) {
    if (type == StyleType::Effect) {
        const Json* e = node.get("effects");
        const Json wrapped = {{"effects", e ? *e : Json(nullptr)}};
        return normalizeStyleValue(type, &wrapped);
    }
    // The whole node record can be passed in, because the field list picks out its own keys and
    // ignores the rest.
    return normalizeStyleValue(type, &node.json());
}

NodePtr applyStyleValue(const NodePtr& node, StyleType type, const Json& value) {
    Json patch = Json::object();
    const Json& rec = node->json();
    if (type == StyleType::Effect) {
        const Json* effects = field(value, "effects");
        Json wanted = effects ? *effects : Json(nullptr);
        // The effects record is compared and replaced as a whole, not merged effect by effect.
        if (!sameValue(field(rec, "effects"), wanted)) patch["effects"] = std::move(wanted);
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (!sameValue(field(rec, it.key()), it.value())) patch[it.key()] = it.value();
        // A variable still bound to the colour would write its own value over the style's the next
        // time bindings are resolved. The binding is therefore nulled even when the colour itself
        // already matches, and only for the colours this style sets.
        if (type == StyleType::Paint) {
            if (field(value, "fill") && !sameValue(field(rec, "fillVariableId"), nullptr))
                patch["fillVariableId"] = nullptr;
            if (field(value, "stroke") && !sameValue(field(rec, "strokeVariableId"), nullptr))
                patch["strokeVariableId"] = nullptr;
        }
    }
    if (patch.empty()) return node;
    NodePtr changed = node->with(patch);
    return changed ? changed : node;
}

PageDocument applySharedStyles(const PageDocument& doc) {
    PageDocument out = doc;
    // Used for lookup only; the header of the returned page keeps its `styles` as they were.
    std::optional<Json> styles = normalizeStyles(field(doc.header, "styles"));
    // Per type: style id -> its value.
    std::array<std::unordered_map<std::string, const Json*>, 3> byId;
    if (styles)
        for (StyleType type : {StyleType::Paint, StyleType::Text, StyleType::Effect})
            for (const Json& s : (*styles)[std::string(styleTypeName(type))])
                byId[static_cast<int>(type)].emplace(s["id"].get<std::string>(), &s["value"]);

    for (NodePtr& node : out.nodes) {
        const Json* ids = node->get("styleIds");
        if (!ids) continue;
        Json kept = Json::object();
        // Changes build up in `next` while `node` still holds the old record, because `ids` points
        // into that record and is read until the end of this pass.
        NodePtr next = node;
        for (StyleType type : {StyleType::Paint, StyleType::Text, StyleType::Effect}) {
            const std::string key(styleIdKey(type));
            const std::string* id = stringField(*ids, key);
            if (!id) continue;
            auto it = byId[static_cast<int>(type)].find(*id);
            if (it == byId[static_cast<int>(type)].end()) continue;
            // The id is kept before the fit test, so a node that follows an existing style of an
            // unsuitable kind keeps the link but receives no values.
            kept[key] = *id;
            if (styleFitsNode(type, *next)) next = applyStyleValue(next, type, *it->second);
        }
        if (kept.empty()) {
            if (NodePtr n = next->without("styleIds")) next = n;
        } else if (*ids != kept) {
            if (NodePtr n = next->with(Json{{"styleIds", kept}})) next = n;
        }
        node = std::move(next);
    }
    return out;
}

} // namespace zuv::doc
