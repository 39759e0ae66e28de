/*
 * Turns stored variable collections and the older flat colour list into one normalised record, and
 * answers lookups over such a record. Stored collections are rebuilt first, entry by entry, while
 * two id sets carry what has already been taken; legacy colours then fill in ids still free, and
 * the active modes are worked out last because they depend on the final collections. Later lookups
 * go through the tolerant field helpers, though a few functions index keys directly and so rely on
 * a record that has been through this normalisation.
 */
#include "collections.h"

#include "document/normalise.h"
#include "variable_values.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace zuv::doc {

namespace {

// Treats a missing string and an empty one alike, so callers need a single null test before they
// use an id or fall back from a name.
const std::string* nonEmptyString(const Json& object, std::string_view key) {
    const std::string* s = stringField(object, key);
    return s && !s->empty() ? s : nullptr;
}

Json defaultMode() {
    return Json{{"id", kDefaultModeId}, {"name", kDefaultModeName}};
}

// The first mode with a given id wins, entries without an id are dropped, and a missing name
// becomes the id. For example [{id: a}, {id: a, name: X}, {id: ""}] gives just {id: a, name: a}.
// The result is never empty, which is what lets other code here read modes[0] without a check.
Json normalizeModes(const Json* list) {
    Json modes = Json::array();
    std::unordered_set<std::string> seen;
    if (list && list->is_array())
        for (const Json& m : *list) {
            const std::string* id = nonEmptyString(m, "id");
            if (!id || !seen.insert(*id).second) continue;
            const std::string* name = nonEmptyString(m, "name");
            modes.push_back({{"id", *id}, {"name", name ? *name : *id}});
        }
    if (modes.empty()) modes.push_back(defaultMode());
    return modes;
}

// Null when the variable has no valid value in any mode and no valid `value`.
Json normalizeVariable(const Json& raw, VariableType type, const Json& modes) {
    // Expects modes from normalizeModes and a raw entry whose id the caller has already found to
    // be a non-empty string, since both are indexed directly below.
    const Json* byMode = field(raw, "valuesByMode");
    std::vector<std::optional<Json>> values;
    values.reserve(modes.size());
    // values runs parallel to modes: slot i holds the coerced value for mode i, or nothing when
    // that value is absent or invalid.
    for (const Json& m : modes)
        values.push_back(coerceVariableValue(
            type, byMode ? field(*byMode, m["id"].get_ref<const std::string&>()) : nullptr));
    // Slot 0 doubles as the fallback for the other modes, so it is filled by preference: the first
    // mode's own value, then the plain `value`, then the first valid value of a later mode. With
    // modes A, B, C and only B valid, slot 0 takes B's value and all three modes end up with it.
    if (!values[0]) values[0] = coerceVariableValue(type, field(raw, "value"));
    if (!values[0])
        for (const auto& v : values)
            if (v) {
                values[0] = v;
                break;
            }
    // Returns a JSON null, which normalizeCollection recognises and skips.
    if (!values[0]) return nullptr;
    Json out = Json::object();
    out["id"] = raw["id"];
    const std::string* name = nonEmptyString(raw, "name");
    out["name"] = name ? *name : raw["id"].get<std::string>();
    out["type"] = variableTypeName(type);
    Json vm = Json::object();
    // Fills each gap from slot 0, so the variable has a value for every mode. Keys in valuesByMode
    // that match no mode are left behind, because only the mode list is walked.
    for (size_t i = 0; i < modes.size(); ++i)
        vm[modes[i]["id"].get<std::string>()] = values[i] ? *values[i] : *values[0];
    out["valuesByMode"] = std::move(vm);
    // The alias is kept as trimmed text, and a blank one is omitted. Whether its target exists is
    // not checked here.
    if (const std::string* alias = stringField(raw, "aliasOf")) {
        std::string a = trimmed(*alias);
        if (!a.empty()) out["aliasOf"] = a;
    }
    return out;
}

// variableIds is shared by the calls for all stored collections, which makes variable ids unique
// across the whole record: the earliest valid use wins. The caller must have checked that raw has
// a non-empty string id.
Json normalizeCollection(const Json& raw, std::unordered_set<std::string>& variableIds) {
    Json c = Json::object();
    c["id"] = raw["id"];
    const std::string* name = nonEmptyString(raw, "name");
    c["name"] = name ? *name : raw["id"].get<std::string>();
    c["modes"] = normalizeModes(field(raw, "modes"));
    Json vars = Json::array();
    if (const Json* list = field(raw, "variables"); list && list->is_array())
        for (const Json& v : *list) {
            const std::string* id = nonEmptyString(v, "id");
            auto type = parseVariableType(field(v, "type"));
            if (!id || !type || variableIds.count(*id)) continue;
            // Needs c["modes"] to be set already, since the values are laid out by the normalised
            // modes rather than the raw ones.
            Json nv = normalizeVariable(v, *type, c["modes"]);
            if (nv.is_null()) continue;
            // The id is claimed only after the variable proved valid. Claiming it earlier would
            // let a broken entry block a later good one with the same id.
            variableIds.insert(*id);
            vars.push_back(std::move(nv));
        }
    c["variables"] = std::move(vars);
    return c;
}

// Only s is lowered, so word must be given in lower case. The size test comes first because
// std::equal reads as many characters from word as s has.
bool lowerEquals(const std::string& s, std::string_view word) {
    return s.size() == word.size() &&
           std::equal(s.begin(), s.end(), word.begin(), [](char a, char b) {
               // The cast matters for bytes above 127: passing a negative char to tolower is
               // undefined.
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

} // namespace

Json normalizeLegacyColourVariables(const Json* list) {
    Json out = Json::array();
    if (!list || !list->is_array()) return out;
    std::unordered_set<std::string> seen;
    for (const Json& v : *list) {
        const std::string* id = nonEmptyString(v, "id");
        const std::string* name = nonEmptyString(v, "name");
        const std::string* value = stringField(v, "value");
        // A name is required here, whereas collections, modes and variables fall back to their id.
        // Entries failing this test do not reach the duplicate check, so they do not use up their
        // id.
        if (!id || !name || !value || !isHexColour(*value)) continue;
        if (!seen.insert(*id).second) continue;
        out.push_back({{"id", *id}, {"name", *name}, {"value", *value}});
    }
    return out;
}

Json normalizeVariableCollections(const Json* variablesV2, const Json* colorVariables) {
    Json collections = Json::array();
    std::unordered_set<std::string> collectionIds, variableIds;
    const Json* stored = variablesV2 ? field(*variablesV2, "collections") : nullptr;
    if (stored && stored->is_array())
        for (const Json& c : *stored) {
            if (!c.is_object()) continue;
            const std::string* id = nonEmptyString(c, "id");
            // A repeated collection id drops the later collection whole, before its variables are
            // looked at, so their ids stay free for others.
            if (!id || !collectionIds.insert(*id).second) continue;
            collections.push_back(normalizeCollection(c, variableIds));
        }

    Json legacy = normalizeLegacyColourVariables(colorVariables);
    Json variables = {{"version", 2}, {"collections", std::move(collections)}};
    // From here on the collections live inside variables; the local array has been moved from and
    // must not be read again.
    Json& cols = variables["collections"];
    // Checks first whether any legacy colour would really be added. Without this, a colours
    // collection with no variables could be created for nothing.
    bool anyMissing = std::any_of(legacy.begin(), legacy.end(), [&](const Json& v) {
        return !variableIds.count(v["id"].get<std::string>()) &&
               coerceVariableValue(VariableType::Color, &v["value"]);
    });
    if (anyMissing) {
        int at = findColoursCollection(variables);
        if (at < 0) {
            // No collection uses the colours id here, or it would have been found.
            cols.push_back({{"id", kColoursCollectionId},
                            {"name", kColoursCollectionName},
                            {"modes", Json::array({defaultMode()})},
                            {"variables", Json::array()}});
            at = static_cast<int>(cols.size()) - 1;
        }
        // Take this reference only after the possible push_back above, which can reallocate the
        // array and leave earlier element references dangling.
        Json& target = cols[at];
        for (const Json& v : legacy) {
            const std::string& id = v["id"].get_ref<const std::string&>();
            // A legacy four-digit colour is no colour variable value; it stays legacy only.
            if (!coerceVariableValue(VariableType::Color, &v["value"])) continue;
            // The insert is both test and claim: an id already used by a variable in any
            // collection keeps that variable, and the legacy entry is passed over.
            if (!variableIds.insert(id).second) continue;
            Json vm = Json::object();
            // A legacy colour has no modes, so its one value is repeated for each mode of the
            // target. With modes light and dark, "#112233" is stored under both.
            for (const Json& m : target["modes"])
                vm[m["id"].get<std::string>()] = v["value"];
            target["variables"].push_back({{"id", id},
                                           {"name", v["name"]},
                                           {"type", "color"},
                                           {"valuesByMode", std::move(vm)}});
        }
    }

    // Built from the final collections rather than copied, so stored entries for collections that
    // were dropped disappear.
    Json active = Json::object();
    const Json* storedActive =
        variablesV2 ? field(*variablesV2, "activeModeByCollection") : nullptr;
    for (const Json& c : cols) {
        const std::string& id = c["id"].get_ref<const std::string&>();
        const std::string* mode = storedActive ? stringField(*storedActive, id) : nullptr;
        // A stored mode counts only while the collection still has it; otherwise the first mode
        // becomes active.
        active[id] = mode && collectionHasMode(c, *mode) ? Json(*mode) : c["modes"][0]["id"];
    }
    variables["activeModeByCollection"] = std::move(active);
    return variables;
}

bool hasStoredCollections(const Json* variablesV2) {
    if (!variablesV2) return false;
    const Json* stored = field(*variablesV2, "collections");
    if (!stored || !stored->is_array()) return false;
    // One non-empty id is enough: duplicates remove only the later collections, and a collection
    // left without valid variables is still kept.
    return std::any_of(stored->begin(), stored->end(),
                       [](const Json& c) { return nonEmptyString(c, "id") != nullptr; });
}

Json presentedVariables(const Json& header) {
    return normalizeVariableCollections(field(header, "variablesV2"),
                                        field(header, "colorVariables"));
}

int findColoursCollection(const Json& variables) {
    const Json* cols = field(variables, "collections");
    if (!cols || !cols->is_array()) return -1;
    // Each rule gets its own pass over all collections, so a stronger match further on beats a
    // weaker one earlier. If position 0 is merely named "Colors" and position 1 has the colours
    // id, the result is 1.
    for (size_t i = 0; i < cols->size(); ++i)
        if ((*cols)[i]["id"] == kColoursCollectionId) return static_cast<int>(i);
    for (size_t i = 0; i < cols->size(); ++i)
        if (const std::string* n = stringField((*cols)[i], "name"); n && lowerEquals(*n, "colors"))
            return static_cast<int>(i);
    // The last resort looks at variable types, so a collection with another name can serve as the
    // colours collection.
    for (size_t i = 0; i < cols->size(); ++i) {
        const Json* vars = field((*cols)[i], "variables");
        if (vars && std::any_of(vars->begin(), vars->end(), [](const Json& v) {
                const std::string* t = stringField(v, "type");
                return t && *t == "color";
            }))
            return static_cast<int>(i);
    }
    return -1;
}

Json colorVariablesFromCollections(const Json& variables) {
    Json out = Json::array();
    int at = findColoursCollection(variables);
    if (at < 0) return out;
    const Json& c = variables["collections"][at];
    // activeModeOf returns a mode the collection really has whenever modes exist, so a stale
    // stored choice does not reach the lookup below.
    const std::string mode = activeModeOf(variables, c);
    const std::string first = c["modes"][0]["id"].get<std::string>();
    for (const Json& v : c["variables"]) {
        if (v["type"] != "color") continue;
        const Json* value = field(v["valuesByMode"], mode);
        // The first mode steps in for a variable without a value in the active mode; one with no
        // string value in either is left out of the list.
        if (!value) value = field(v["valuesByMode"], first);
        if (!value || !value->is_string()) continue;
        out.push_back({{"id", v["id"]}, {"name", v["name"]}, {"value", *value}});
    }
    return out;
}

// The pointer refers into variables itself, so it is good only while that record is alive and its
// collections array is not changed.
const Json* findCollection(const Json& variables, std::string_view collectionId) {
    int i = collectionIndex(variables, collectionId);
    return i < 0 ? nullptr : &variables["collections"][i];
}

int collectionIndex(const Json& variables, std::string_view collectionId) {
    const Json* cols = field(variables, "collections");
    if (!cols || !cols->is_array()) return -1;
    for (size_t i = 0; i < cols->size(); ++i)
        if (const std::string* id = stringField((*cols)[i], "id"); id && *id == collectionId)
            return static_cast<int>(i);
    return -1;
}

// Falls back in steps: the stored mode if the collection still has it, then the first mode, then
// the default mode id when there are no usable modes. The caller gets a string in each case.
std::string activeModeOf(const Json& variables, const Json& collection) {
    const std::string* id = stringField(collection, "id");
    const Json* active = field(variables, "activeModeByCollection");
    if (id && active)
        if (const std::string* m = stringField(*active, *id);
            m && collectionHasMode(collection, *m))
            return *m;
    const Json* modes = field(collection, "modes");
    if (modes && modes->is_array() && !modes->empty())
        if (const std::string* m = stringField((*modes)[0], "id")) return *m;
    return kDefaultModeId;
}

bool collectionHasMode(const Json& collection, std::string_view modeId) {
    const Json* modes = field(collection, "modes");
    if (!modes || !modes->is_array()) return false;
    return std::any_of(modes->begin(), modes->end(), [&](const Json& m) {
        const std::string* id = stringField(m, "id");
        return id && *id == modeId;
    });
}

// Searches in collection order and returns the first match as two positions. Adding or removing
// collections or variables can make them stale, so look the variable up again after such an edit.
// No match leaves both at -1, which tests as false.
VariableLocation locateVariable(const Json& variables, std::string_view variableId) {
    const Json* cols = field(variables, "collections");
    if (!cols || !cols->is_array()) return {};
    for (size_t c = 0; c < cols->size(); ++c) {
        const Json* vars = field((*cols)[c], "variables");
        if (!vars || !vars->is_array()) continue;
        for (size_t v = 0; v < vars->size(); ++v)
            if (const std::string* id = stringField((*vars)[v], "id"); id && *id == variableId)
                return {static_cast<int>(c), static_cast<int>(v)};
    }
    return {};
}

} // namespace zuv::doc
