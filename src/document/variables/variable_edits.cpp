/*
 * Copies the page document, checks the request against a working record of its variable
 * collections, changes that record and writes it back into the copy. Most edits share one path:
 * presentedVariables builds the record, an index or location is looked up and tested, the record
 * is changed, and withVariables stores it and resolves the bindings. Failed checks return before a
 * changed document exists, so the caller's document stays as it was. Deletions also null the node
 * bindings before that last step. Clearing one binding skips the record, and the colour edits keep
 * to the older `colorVariables` list while no collections are stored.
 */
#include "variable_edits.h"

#include "collections.h"
#include "errors.h"
#include "resolve.h"

#include <algorithm>
#include <unordered_set>

namespace zuv::doc {

namespace {

// The common last step of the collection edits. Resolving comes last because it has to see both
// the new header and any binding keys the caller has already changed in the nodes.
PageDocument withVariables(const PageDocument& doc, Json variables) {
    PageDocument out = doc;
    // Derived before `variables` is moved into the header on the next line; after the move there
    // would be nothing left to read the colours from.
    Json colours = colorVariablesFromCollections(variables);
    out.header["variablesV2"] = std::move(variables);
    // An empty list removes the key, so a page whose last colour variable is gone keeps no stale
    // legacy list beside the new collections.
    if (colours.empty())
        out.header.erase("colorVariables");
    else
        out.header["colorVariables"] = std::move(colours);
    return resolveVariableBindings(out);
}

// Sets to null every binding key whose variable id is in `ids`.
void clearBindings(PageDocument& doc, const std::unordered_set<std::string>& ids) {
    // Deleting a collection that holds no variables arrives here with an empty set, and the walk
    // over the nodes can be skipped.
    if (ids.empty()) return;
    for (NodePtr& node : doc.nodes) {
        Json patch = Json::object();
        // One node may follow several variables at once, for example through both `fillVariableId`
        // and `gapVariableId`, so all matching keys go into a single patch and the node is rebuilt
        // once.
        for (const BindingField& b : kVariableBindings)
            if (const std::string* id = stringField(node->json(), b.key); id && ids.count(*id))
                patch[std::string(b.key)] = nullptr;
        // Nodes without a match are passed over before `with` is called, which keeps their
        // pointers shared with the input document.
        if (patch.empty()) continue;
        if (NodePtr changed = node->with(patch)) node = std::move(changed);
    }
}

// The caller's id wins once trimmed; a missing, non-string or blank one gives way to a generated
// id. Uniqueness is not tested here, so each caller looks the result up before inserting it.
std::string givenId(const Json& request, std::string_view prefix) {
    if (const std::string* id = stringField(request, "id")) {
        std::string t = trimmed(*id);
        if (!t.empty()) return t;
    }
    return newVariablesId(prefix);
}

// Follows the same rule as givenId: " Brand " becomes "Brand", while a blank or non-string name
// yields the fallback instead of an error.
std::string givenName(const Json& request, std::string_view fallback) {
    if (const std::string* n = stringField(request, "name")) {
        std::string t = trimmed(*n);
        if (!t.empty()) return t;
    }
    return std::string(fallback);
}

// Needs a location that was found in this same record and tested by the caller, since the
// non-const operator[] adds missing entries instead of failing. Erasing a collection or variable
// can shift the indices, so a location must not be reused after that.
Json& variableAt(Json& variables, VariableLocation at) {
    return variables["collections"][at.collection]["variables"][at.variable];
}

// The colour rule returns an accepted value unchanged, so callers that pass this test may store
// the raw value without coercing it again.
bool isColourValue(const Json& value) {
    return coerceVariableValue(VariableType::Color, &value).has_value();
}

// Changes only the binding key and does not resolve, so a caller that sets an id must resolve
// afterwards for the variable's value to reach the node. With null that step is not needed, and
// the patch leaves the property itself alone. There is no error path, which is why callers take
// value() directly. `nodeAt` must be a valid index.
Result<PageDocument> setBinding(const PageDocument& doc, int nodeAt, std::string_view key,
                                const Json& value) {
    PageDocument out = doc;
    NodePtr changed = out.nodes[nodeAt]->with(Json{{std::string(key), value}});
    if (changed) out.nodes[nodeAt] = std::move(changed);
    return out;
}

} // namespace

Result<PageDocument> setActiveVariableMode(const PageDocument& doc, std::string_view collectionId,
                                           std::string_view modeId) {
    Json vars = presentedVariables(doc.header);
    const Json* c = findCollection(vars, collectionId);
    if (!c) return Error{errors::kCollectionMissing};
    if (!collectionHasMode(*c, modeId)) return Error{errors::kModeMissing};
    // Changes only which mode is selected, not the stored values; the resolve inside withVariables
    // then brings the bound nodes in line with the new mode.
    vars["activeModeByCollection"][std::string(collectionId)] = std::string(modeId);
    return withVariables(doc, std::move(vars));
}

Result<PageDocument> addVariableCollection(const PageDocument& doc, const Json& request) {
    Json vars = presentedVariables(doc.header);
    const std::string id = givenId(request, "collection:");
    if (findCollection(vars, id)) return Error{errors::kCollectionDuplicate};
    // The collection starts with one mode already in place. Other edits read `modes[0]` without a
    // test, so a collection must never be stored with an empty mode list.
    vars["collections"].push_back(
        {{"id", id},
         {"name", givenName(request, "Collection")},
         {"modes", Json::array({{{"id", kDefaultModeId}, {"name", kDefaultModeName}}})},
         {"variables", Json::array()}});
    vars["activeModeByCollection"][id] = kDefaultModeId;
    return withVariables(doc, std::move(vars));
}

Result<PageDocument> renameVariableCollection(const PageDocument& doc,
                                              std::string_view collectionId,
                                              std::string_view name) {
    Json vars = presentedVariables(doc.header);
    int at = collectionIndex(vars, collectionId);
    if (at < 0) return Error{errors::kCollectionMissing};
    std::string t = trimmed(name);
    // Renaming refuses a blank name, unlike adding, where givenName replaces it with a default.
    if (t.empty()) return Error{errors::kVariablesInvalid};
    vars["collections"][at]["name"] = t;
    return withVariables(doc, std::move(vars));
}

Result<PageDocument> deleteVariableCollection(const PageDocument& doc,
                                              std::string_view collectionId) {
    Json vars = presentedVariables(doc.header);
    int at = collectionIndex(vars, collectionId);
    if (at < 0) return Error{errors::kCollectionMissing};
    // The ids are gathered before the erase, because the collection is the only place here that
    // tells which bindings have to be cleared.
    std::unordered_set<std::string> ids;
    for (const Json& v : vars["collections"][at]["variables"])
        ids.insert(v["id"].get<std::string>());
    vars["collections"].erase(static_cast<size_t>(at));
    // The active mode is stored outside the collection, keyed by its id, and would otherwise
    // remain as an entry for a collection that no longer exists.
    vars["activeModeByCollection"].erase(std::string(collectionId));
    PageDocument out = doc;
    clearBindings(out, ids);
    return withVariables(out, std::move(vars));
}

Result<PageDocument> addVariableMode(const PageDocument& doc, std::string_view collectionId,
                                     const Json& request) {
    Json vars = presentedVariables(doc.header);
    int at = collectionIndex(vars, collectionId);
    if (at < 0) return Error{errors::kCollectionMissing};
    Json& c = vars["collections"][at];
    const std::string id = givenId(request, "mode:");
    if (collectionHasMode(c, id)) return Error{errors::kModeDuplicate};
    // The mode at index 0 supplies the starting values. The new mode is appended behind it, so the
    // collection's first mode, which other edits use as the default, stays the same.
    const std::string first = c["modes"][0]["id"].get<std::string>();
    c["modes"].push_back({{"id", id}, {"name", givenName(request, "Mode")}});
    // Each variable gets an entry for the new mode, keeping the rule that valuesByMode covers all
    // modes. If the first mode holds 8, the new one starts at 8 too and can then be changed
    // separately.
    for (Json& v : c["variables"])
        v["valuesByMode"][id] = v["valuesByMode"][first];
    return withVariables(doc, std::move(vars));
}

Result<PageDocument> deleteVariableMode(const PageDocument& doc, std::string_view collectionId,
                                        std::string_view modeId) {
    Json vars = presentedVariables(doc.header);
    int at = collectionIndex(vars, collectionId);
    if (at < 0) return Error{errors::kCollectionMissing};
    Json& c = vars["collections"][at];
    if (!collectionHasMode(c, modeId)) return Error{errors::kModeMissing};
    // The last mode cannot go: the fallback below and the other edits read `modes[0]`, and the
    // variables would be left without any value.
    if (c["modes"].size() <= 1) return Error{errors::kModeInvalid};
    Json modes = Json::array();
    // The kept modes are moved out in their old order, so the first survivor becomes the new
    // default. The source list holds moved-from entries until it is replaced just below.
    for (Json& m : c["modes"])
        if (m["id"].get<std::string>() != modeId) modes.push_back(std::move(m));
    c["modes"] = std::move(modes);
    const std::string key(modeId);
    for (Json& v : c["variables"])
        v["valuesByMode"].erase(key);
    // Read after the list was replaced, so `modes[0]` is a surviving mode. With modes A and B and
    // B active, deleting B selects A; deleting A leaves B selected. The entry must already be a
    // string, or get would throw.
    Json& active = vars["activeModeByCollection"][c["id"].get<std::string>()];
    if (active.get<std::string>() == modeId) active = c["modes"][0]["id"];
    return withVariables(doc, std::move(vars));
}

Json newVariableRecord(const PageDocument& doc, std::string_view collectionId, VariableType type) {
    const Json vars = presentedVariables(doc.header);
    const Json* c = findCollection(vars, collectionId);
    if (!c) return nullptr;
    const std::string typeName(variableTypeName(type));
    // Only variables of the same type in this collection are counted. With two numbers and one
    // text variable present, the next number is named "Number 3" and the next text "Text 2",
    // although the latter's stored type is "string".
    size_t count = std::count_if((*c)["variables"].begin(), (*c)["variables"].end(),
                                 [&](const Json& v) { return v["type"] == typeName; });
    return {{"name", std::string(variableTypeLabel(type)) + " " + std::to_string(count + 1)},
            {"type", typeName},
            {"value", defaultVariableValue(type)}};
}

Result<PageDocument> addVariable(const PageDocument& doc, std::string_view collectionId,
                                 const Json& request) {
    Json vars = presentedVariables(doc.header);
    int at = collectionIndex(vars, collectionId);
    if (at < 0) return Error{errors::kCollectionMissing};
    auto type = parseVariableType(field(request, "type"));
    if (!type) return Error{errors::kTypeInvalid};
    const std::string id = givenId(request, "variable:");
    if (locateVariable(vars, id)) return Error{errors::kVariableDuplicate};
    Json& c = vars["collections"][at];
    const std::string first = c["modes"][0]["id"].get<std::string>();
    const Json* byMode = field(request, "valuesByMode");
    // The first mode must end up with a valid value, as it fills the gaps of the others. Its own
    // valuesByMode entry is tried first; one that is absent or does not fit the type gives way to
    // the request's `value`, and only when both fail is the request refused.
    std::optional<Json> firstValue =
        coerceVariableValue(*type, byMode ? field(*byMode, first) : nullptr);
    if (!firstValue) firstValue = coerceVariableValue(*type, field(request, "value"));
    if (!firstValue) return Error{errors::kValueInvalid};

    Json vm = Json::object();
    // The loop runs over the collection's modes, not the request's keys, so entries for unknown
    // modes are ignored. For a number with modes A and B, valuesByMode {A: 4, B: "x"} stores 4 for
    // both, because "x" does not coerce.
    for (const Json& m : c["modes"]) {
        const std::string& mid = m["id"].get_ref<const std::string&>();
        auto own = coerceVariableValue(*type, byMode ? field(*byMode, mid) : nullptr);
        vm[mid] = mid == first ? *firstValue : own.value_or(*firstValue);
    }
    // Built from `doc`, which does not hold the new variable yet, so the count in the name is
    // right. It cannot be null here, since the collection was found above.
    Json fallbackName = newVariableRecord(doc, collectionId, *type);
    Json v = {{"id", id},
              {"name", givenName(request, fallbackName["name"].get<std::string>())},
              {"type", variableTypeName(*type)},
              {"valuesByMode", std::move(vm)}};
    // A blank alias counts as none. The variable keeps its own values next to the alias, and those
    // are what remain when deleteVariable later drops `aliasOf`.
    if (const std::string* alias = stringField(request, "aliasOf"))
        if (std::string a = trimmed(*alias); !a.empty()) v["aliasOf"] = a;
    c["variables"].push_back(std::move(v));
    return withVariables(doc, std::move(vars));
}

Result<PageDocument> renameVariable(const PageDocument& doc, std::string_view variableId,
                                    std::string_view name) {
    Json vars = presentedVariables(doc.header);
    VariableLocation at = locateVariable(vars, variableId);
    if (!at) return Error{errors::kVariableMissing};
    std::string t = trimmed(name);
    if (t.empty()) return Error{errors::kVariablesInvalid};
    variableAt(vars, at)["name"] = t;
    return withVariables(doc, std::move(vars));
}

Result<PageDocument> updateVariableValue(const PageDocument& doc, std::string_view variableId,
                                         const Json& value, std::string_view modeId) {
    Json vars = presentedVariables(doc.header);
    VariableLocation at = locateVariable(vars, variableId);
    if (!at) return Error{errors::kVariableMissing};
    const Json& c = vars["collections"][at.collection];
    // The default is the first mode, not the active one. If modes A and B exist and B is active, a
    // call without a mode id changes A, so the bound nodes may show no difference.
    std::string mode =
        modeId.empty() ? c["modes"][0]["id"].get<std::string>() : std::string(modeId);
    if (!collectionHasMode(c, mode)) return Error{errors::kModeMissing};
    Json& v = variableAt(vars, at);
    // The new value is coerced under the variable's stored type, which an update never changes.
    // The type is dereferenced without a test and so has to be one of the four known names.
    auto coerced = coerceVariableValue(*parseVariableType(&v["type"]), &value);
    if (!coerced) return Error{errors::kValueInvalid};
    v["valuesByMode"][mode] = std::move(*coerced);
    return withVariables(doc, std::move(vars));
}

Result<PageDocument> deleteVariable(const PageDocument& doc, std::string_view variableId) {
    Json vars = presentedVariables(doc.header);
    VariableLocation at = locateVariable(vars, variableId);
    if (!at) return Error{errors::kVariableMissing};
    vars["collections"][at.collection]["variables"].erase(static_cast<size_t>(at.variable));
    // An alias may sit in any collection, so all of them are searched. The location found above is
    // stale once the variable is erased and is not used again.
    for (Json& c : vars["collections"])
        for (Json& v : c["variables"])
            if (const std::string* a = stringField(v, "aliasOf"); a && *a == variableId)
                v.erase("aliasOf");
    PageDocument out = doc;
    // The bindings are nulled before withVariables resolves the page, so no node still names the
    // deleted variable at that point.
    clearBindings(out, {std::string(variableId)});
    return withVariables(out, std::move(vars));
}

Result<PageDocument> bindVariable(const PageDocument& doc, std::string_view nodeId,
                                  const Json& variableId, std::string_view property) {
    const BindingField* b = bindingForProperty(property);
    if (!b) return Error{errors::kBindingInvalid};
    int nodeAt = doc.indexOf(nodeId);
    if (nodeAt < 0) return Error{errors::kNodeMissing};
    // Clearing needs no variable, so it returns before the collections are built and leaves the
    // header alone. The property and the node have still been checked.
    if (variableId.is_null()) return setBinding(doc, nodeAt, b->key, nullptr);
    Json vars = presentedVariables(doc.header);
    // An id that is neither null nor a string becomes an empty location and is reported as a
    // missing variable.
    const std::string* id =
        variableId.is_string() ? &variableId.get_ref<const std::string&>() : nullptr;
    VariableLocation at = id ? locateVariable(vars, *id) : VariableLocation{};
    if (!at) return Error{errors::kVariableMissing};
    // The types must be equal, with no conversion: a number variable cannot drive `text`, even
    // though a number could be coerced to a string.
    if (*parseVariableType(&variableAt(vars, at)["type"]) != b->type)
        return Error{errors::kTypeMismatch};
    auto bound = setBinding(doc, nodeAt, b->key, *id);
    return withVariables(bound.value(), std::move(vars));
}

// Legacy colour variables.

Result<PageDocument> addColorVariable(const PageDocument& doc, const Json& request) {
    const std::string* rawName = stringField(request, "name");
    const Json* value = field(request, "value");
    std::string name = rawName ? trimmed(*rawName) : std::string();
    if (name.empty() || !value || !isColourValue(*value)) return Error{errors::kColourInvalid};
    // Stricter than givenId, which would quietly generate an id: one that is given but blank or
    // not a string is refused, and only an absent id is generated.
    if (const Json* id = field(request, "id");
        id && !(id->is_string() && !trimmed(id->get<std::string>()).empty()))
        return Error{errors::kColourInvalid};
    const std::string id = givenId(request, "variable:");
    Json vars = presentedVariables(doc.header);
    // The lookup covers all presented collections, not just the colours, so an id used by a number
    // variable is refused as well.
    if (locateVariable(vars, id)) return Error{errors::kColourInvalid};

    // While no collections are stored the page keeps its legacy form: the list alone is extended
    // and `variablesV2` is not written.
    if (!hasStoredCollections(field(doc.header, "variablesV2"))) {
        PageDocument out = doc;
        Json list = normalizeLegacyColourVariables(field(doc.header, "colorVariables"));
        list.push_back({{"id", id}, {"name", name}, {"value", *value}});
        out.header["colorVariables"] = std::move(list);
        return resolveVariableBindings(out);
    }
    int at = findColoursCollection(vars);
    if (at < 0) {
        vars["collections"].push_back(
            {{"id", kColoursCollectionId},
             {"name", kColoursCollectionName},
             {"modes", Json::array({{{"id", kDefaultModeId}, {"name", kDefaultModeName}}})},
             {"variables", Json::array()}});
        vars["activeModeByCollection"][kColoursCollectionId] = kDefaultModeId;
        at = static_cast<int>(vars["collections"].size()) - 1;
    }
    // Taken only after the possible push_back above, which may reallocate the collections array
    // and leave earlier references dangling.
    Json& c = vars["collections"][at];
    Json vm = Json::object();
    // The request carries a single value, so all modes start with it and switching modes shows the
    // same colour until one of them is edited.
    for (const Json& m : c["modes"])
        vm[m["id"].get<std::string>()] = *value;
    c["variables"].push_back(
        {{"id", id}, {"name", name}, {"type", "color"}, {"valuesByMode", std::move(vm)}});
    return withVariables(doc, std::move(vars));
}

Result<PageDocument> bindColorVariable(const PageDocument& doc, std::string_view nodeId,
                                       const Json& variableId, std::string_view property) {
    // Narrower than the binding table, which also has numbers and text. Both accepted names are in
    // that table, so `b` below is not null.
    if (property != "fill" && property != "stroke") return Error{errors::kBindingInvalid};
    const BindingField* b = bindingForProperty(property);
    int nodeAt = doc.indexOf(nodeId);
    if (nodeAt < 0) return Error{errors::kColourNodeMissing};
    if (variableId.is_null()) return setBinding(doc, nodeAt, b->key, nullptr);
    const std::string* id =
        variableId.is_string() ? &variableId.get_ref<const std::string&>() : nullptr;
    Json vars = presentedVariables(doc.header);
    int colours = findColoursCollection(vars);
    VariableLocation at = id ? locateVariable(vars, *id) : VariableLocation{};
    // A colour variable in another collection is refused here, though bindVariable accepts it.
    // `at` is tested first, so a missing colours collection, index -1, cannot match an empty
    // location.
    if (!at || at.collection != colours || variableAt(vars, at)["type"] != "color")
        return Error{errors::kColourMissing};
    auto bound = setBinding(doc, nodeAt, b->key, *id);
    if (!hasStoredCollections(field(doc.header, "variablesV2")))
        return resolveVariableBindings(bound.value());
    return withVariables(bound.value(), std::move(vars));
}

Result<PageDocument> updateColorVariable(const PageDocument& doc, std::string_view variableId,
                                         const Json& changes) {
    Json vars = presentedVariables(doc.header);
    VariableLocation at = locateVariable(vars, variableId);
    if (!at || at.collection != findColoursCollection(vars) ||
        variableAt(vars, at)["type"] != "color")
        return Error{errors::kColourMissing};
    // Name and value are both validated before anything is written, so a request with a good name
    // and a bad colour changes neither.
    std::optional<std::string> name;
    if (const Json* n = field(changes, "name")) {
        if (!n->is_string() || trimmed(n->get<std::string>()).empty())
            return Error{errors::kColourInvalid};
        name = trimmed(n->get<std::string>());
    }
    const Json* value = field(changes, "value");
    if (value && !isColourValue(*value)) return Error{errors::kColourInvalid};

    // The legacy list has one value per colour and no modes, so the entry is changed in place and
    // the page stays in its legacy form.
    if (!hasStoredCollections(field(doc.header, "variablesV2"))) {
        PageDocument out = doc;
        Json list = normalizeLegacyColourVariables(field(doc.header, "colorVariables"));
        for (Json& entry : list)
            if (entry["id"].get<std::string>() == variableId) {
                if (name) entry["name"] = *name;
                if (value) entry["value"] = *value;
            }
        out.header["colorVariables"] = std::move(list);
        return resolveVariableBindings(out);
    }
    Json& v = variableAt(vars, at);
    if (name) v["name"] = *name;
    // Only the active mode changes, so the edit shows at once on bound nodes while the other modes
    // keep their colours. This differs from updateVariableValue, which defaults to the first mode.
    if (value) v["valuesByMode"][activeModeOf(vars, vars["collections"][at.collection])] = *value;
    return withVariables(doc, std::move(vars));
}

} // namespace zuv::doc
