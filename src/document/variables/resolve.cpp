/*
 * Turns variable records into concrete values and writes them into the nodes bound to them. Both
 * ways of resolving first index the variables by id, follow aliases to a variable that holds its
 * own value, and then convert that value back along the chain. The table built by the constructor
 * keeps copies of the results, so the record may go away afterwards. The page pass reads only that
 * table and replaces just the nodes whose properties differ.
 */
#include "resolve.h"

#include "collections.h"

#include <vector>

namespace zuv::doc {

namespace {

// Both pointers lead into the record that was indexed, so entries must not outlive it.
struct Entry {
    const Json* variable;
    const Json* collection;
    VariableType type;
};

using EntryIndex = std::unordered_map<std::string, Entry>;

EntryIndex indexVariables(const Json& variables) {
    EntryIndex index;
    const Json* cols = field(variables, "collections");
    if (!cols || !cols->is_array()) return index;
    for (const Json& c : *cols) {
        const Json* vars = field(c, "variables");
        if (!vars || !vars->is_array()) continue;
        for (const Json& v : *vars) {
            const std::string* id = stringField(v, "id");
            auto type = parseVariableType(field(v, "type"));
            // Variables without an id or a known type are left out, so an alias to one counts as a
            // missing target. On a duplicate id emplace keeps the first, even across collections.
            if (id && type) index.emplace(*id, Entry{&v, &c, *type});
        }
    }
    return index;
}

// The variable's own value in the mode chosen for its collection.
std::optional<Json> ownValue(const Json& variables, const Entry& e, const ModeSelection& modes) {
    const Json* byMode = field(*e.variable, "valuesByMode");
    if (!byMode) return std::nullopt;
    const Json* value = nullptr;
    if (const std::string* cid = stringField(*e.collection, "id"))
        if (auto it = modes.find(*cid);
            it != modes.end() && collectionHasMode(*e.collection, it->second))
            value = field(*byMode, it->second);
    // The fallback is per value, not per mode: a chosen mode that exists but holds no value for
    // this variable also ends up here, and then at the first mode below.
    if (!value) value = field(*byMode, activeModeOf(variables, *e.collection));
    if (!value) {
        const Json* ms = field(*e.collection, "modes");
        if (ms && ms->is_array() && !ms->empty())
            if (const std::string* first = stringField((*ms)[0], "id"))
                value = field(*byMode, *first);
    }
    return coerceVariableValue(e.type, value);
}

// An empty `aliasOf` counts as none, so such a variable uses its own value.
const std::string* aliasOf(const Entry& e) {
    const std::string* a = stringField(*e.variable, "aliasOf");
    return a && !a->empty() ? a : nullptr;
}

} // namespace

VariableResolver::VariableResolver(const Json& variables, const ModeSelection& modes) {
    const EntryIndex index = indexVariables(variables);
    table_.reserve(index.size());
    // 1 = on the walk in progress; finished variables are in table_.
    std::unordered_map<std::string, int> onWalk;
    // Holds pointers to keys and entries of `index`, which stay put because the index is not
    // changed during the walk.
    std::vector<std::pair<const std::string*, const Entry*>> walk;
    for (const auto& [startId, startEntry] : index) {
        if (table_.count(startId)) continue;
        walk.clear();
        onWalk.clear();
        std::optional<Json> tail;
        const std::string* id = &startId;
        const Entry* entry = &startEntry;
        while (true) {
            // A chain that meets a finished variable takes over its result, including an empty
            // one, instead of walking the rest again.
            if (auto done = table_.find(*id); done != table_.end()) {
                tail = done->second.value;
                break;
            }
            // Everything on the walk then ends up empty, also the aliases leading into the loop:
            // with A to B, B to C and C to B, all three get no value.
            if (!onWalk.emplace(*id, 1).second) break; // a repeated id: no value
            walk.emplace_back(id, entry);
            const std::string* next = aliasOf(*entry);
            if (!next) {
                tail = ownValue(variables, *entry, modes);
                walk.pop_back(); // its own value needs no conversion
                table_.emplace(*id, ResolvedVariable{entry->type, tail});
                break;
            }
            auto it = index.find(*next);
            if (it == index.end()) break; // missing target: no value
            id = &it->first;
            entry = &it->second;
        }
        // Back along the chain, each alias converts the value to its own type.
        for (auto w = walk.rbegin(); w != walk.rend(); ++w) {
            // Once a conversion fails, `tail` stays empty for all aliases nearer the start of the
            // chain.
            if (tail) tail = coerceVariableValue(w->second->type, &*tail);
            // Variables without a value are stored too, which keeps later walks from repeating
            // them and lets `find` tell them from unknown ids.
            table_.emplace(*w->first, ResolvedVariable{w->second->type, tail});
        }
    }
}

const ResolvedVariable* VariableResolver::find(const std::string& variableId) const {
    auto it = table_.find(variableId);
    return it == table_.end() ? nullptr : &it->second;
}

std::optional<Json> resolveVariable(const Json& variables, std::string_view variableId,
                                    const ModeSelection& modes) {
    const EntryIndex index = indexVariables(variables);
    std::vector<const Entry*> chain;
    std::unordered_map<std::string, int> seen;
    std::string id(variableId);
    std::optional<Json> value;
    while (true) {
        auto it = index.find(id);
        // `seen` is what ends the loop on a cycle; a missing id gives the same empty result.
        if (it == index.end() || !seen.emplace(id, 1).second) return std::nullopt;
        const std::string* next = aliasOf(it->second);
        if (!next) {
            value = ownValue(variables, it->second, modes);
            break;
        }
        chain.push_back(&it->second);
        id = *next;
    }
    for (auto c = chain.rbegin(); c != chain.rend() && value; ++c)
        value = coerceVariableValue((*c)->type, &*value);
    return value;
}

PageDocument resolveVariableBindings(const PageDocument& doc, const ModeSelection& modes) {
    const Json variables = presentedVariables(doc.header);
    // The const [] lookup needs the key to exist, so presentedVariables has to supply
    // "collections" in every case.
    if (variables["collections"].empty()) return doc;
    return resolveVariableBindings(doc, VariableResolver(variables, modes));
}

PageDocument resolveVariableBindings(const PageDocument& doc, const VariableResolver& resolver) {
    PageDocument out = doc;
    if (resolver.size() == 0) return out;
    for (NodePtr& node : out.nodes) {
        Json patch = Json::object();
        for (const BindingField& b : kVariableBindings) {
            const std::string* id = stringField(node->json(), b.key);
            if (!id) continue;
            const ResolvedVariable* r = resolver.find(*id);
            if (!r || r->type != b.type || !r->value) continue;
            Json value = valueForBinding(b, *r->value);
            const Json* current = node->get(b.property);
            // Only differences enter the patch, so a node that already shows its bound values is
            // not replaced.
            if (!current || *current != value) patch[std::string(b.property)] = std::move(value);
        }
        if (patch.empty()) continue;
        if (NodePtr changed = node->with(patch)) node = std::move(changed);
    }
    return out;
}

} // namespace zuv::doc
