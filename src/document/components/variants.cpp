/*
 * Groups variants of a component as records that share a `variantGroupId`, each named by
 * assignments such as "size=S, state=on", and looks up and grows such sets. The members are the
 * host page's header and entries of its components map. Lookups take the list from variantSetOf
 * and parse the names each time, since no parsed form is stored. The three edits that add variants
 * check the component and the input against the caller's host, copy it into the result, give the
 * component a group and then add members to the copy, so a failure leaves nothing half done.
 */
#include "variants.h"

#include "document/ids.h"
#include "errors.h"
#include "overrides.h"

#include <algorithm>
#include <map>
#include <set>

namespace zuv::doc {

namespace {

// Put in front of generated group ids; groups are compared as whole strings, and the prefix is not
// parsed here.
constexpr const char* kGroupPrefix = "variant-group:";

using AssignmentMap = std::map<std::string, std::string>;

// The sorted form of a name, so "a=1, b=2" and "b=2, a=1" compare equal. A name that does not
// parse gives nothing.
std::optional<AssignmentMap> assignmentMap(std::string_view name) {
    auto parsed = parseVariantName(name);
    if (!parsed) return std::nullopt;
    return AssignmentMap(parsed->begin(), parsed->end());
}

// The component's record: the host header, or its entry in the components map.
const Json* componentRecord(const PageDocument& host, std::string_view id) {
    // Without this an empty id would match a host that has no canvas id.
    if (id.empty()) return nullptr;
    if (host.canvasId() == id) return &host.header;
    const Json* map = field(host.header, "components");
    const Json* entry = map ? field(*map, id) : nullptr;
    return entry && entry->is_object() ? entry : nullptr;
}

// The const_cast is legal because `host` is non-const here. The pointer reaches into this very
// host, so after copying a document the record must be looked up again in the copy.
Json* componentRecord(PageDocument& host, std::string_view id) {
    return const_cast<Json*>(componentRecord(static_cast<const PageDocument&>(host), id));
}

// A missing key reads as an empty string, which callers take as not set.
std::string stringOf(const Json& record, const char* key) {
    const std::string* s = stringField(record, key);
    return s ? *s : std::string();
}

// A copy of the component as a components-map record under a new id.
Json memberCopy(const PageDocument& host, std::string_view componentId, const Json& record) {
    Json copy = record;
    // A map entry already carries its `nodes`, but the host's layers sit outside its header and
    // have to be written into the record.
    if (host.canvasId() == componentId) {
        copy.erase("components"); // the host's map is not part of the component
        Json nodes = Json::array();
        for (const NodePtr& n : host.nodes)
            nodes.push_back(n->json());
        copy["nodes"] = std::move(nodes);
    }
    return copy;
}

// Stores a copy of `record` in the host's components map under a new id and returns that id. Group
// and name in the copy are overwritten, so the base may hold another member's values.
std::string addMember(PageDocument& host, std::string_view componentId, const Json& record,
                      const std::string& group, const std::string& name) {
    std::string id = newId();
    Json copy = memberCopy(host, componentId, record);
    // The record's own id must follow its map key, or the copy would still report the id of the
    // component it came from.
    copy["canvasId"] = id;
    copy["variantGroupId"] = group;
    copy["variantName"] = name;
    Json& map = host.header["components"];
    // A host without a components map gets a null value from operator[]; it becomes an object
    // before the insert.
    if (!map.is_object()) map = Json::object();
    map[id] = std::move(copy);
    return id;
}

// One property and its possible values in first-seen order, without repeats.
struct Axis {
    std::string name;
    std::vector<std::string> values;
};

// Reads {"size": ["S", "M"]} into axes. Success guarantees at least one axis and at least one
// value on each, which the later front() calls rely on.
Result<std::vector<Axis>> parseAxes(const Json& axes) {
    if (!axes.is_object() || axes.empty()) return Error{errors::kVariantAxes};
    std::vector<Axis> out;
    for (auto it = axes.begin(); it != axes.end(); ++it) {
        Axis axis{trimmed(it.key()), {}};
        if (axis.name.empty()) return Error{errors::kVariantAxisName};
        // Distinct JSON keys such as "size" and " size" become equal once trimmed, so the clash is
        // caught here.
        for (const Axis& a : out)
            if (a.name == axis.name) return Error{errors::kVariantAxisDuplicate + axis.name};
        if (!it->is_array() || it->empty()) return Error{errors::kVariantAxes};
        for (const Json& v : *it) {
            if (!v.is_string()) return Error{errors::kVariantAxes};
            std::string value = trimmed(v.get_ref<const std::string&>());
            if (value.empty()) return Error{errors::kVariantAxes};
            // A repeated value is dropped quietly, while a repeated axis name is an error.
            if (std::find(axis.values.begin(), axis.values.end(), value) == axis.values.end())
                axis.values.push_back(std::move(value));
        }
        out.push_back(std::move(axis));
    }
    return out;
}

// Names of the Cartesian product, first axis slowest.
std::vector<std::string> productNames(const std::vector<Axis>& axes) {
    // One empty row seeds the product; starting with no rows would leave it empty. Axes size [S,
    // M] and state [on, off] give S/on, S/off, M/on, M/off, so the first name holds the first
    // value of each axis.
    std::vector<VariantAssignments> rows{{}};
    for (const Axis& axis : axes) {
        std::vector<VariantAssignments> next;
        next.reserve(rows.size() * axis.values.size());
        for (const VariantAssignments& row : rows)
            for (const std::string& v : axis.values) {
                VariantAssignments r = row;
                r.emplace_back(axis.name, v);
                next.push_back(std::move(r));
            }
        rows = std::move(next);
    }
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const VariantAssignments& r : rows)
        out.push_back(variantNameOf(r));
    return out;
}

// Writes to the record when it has no group yet, so callers pass one from the copied host. An
// existing group is kept, which is how new members join the same set.
std::string ensureGroup(Json& record) {
    std::string group = stringOf(record, "variantGroupId");
    if (group.empty()) {
        group = kGroupPrefix + newId();
        record["variantGroupId"] = group;
    }
    return group;
}

} // namespace

std::optional<VariantAssignments> parseVariantName(std::string_view name) {
    VariantAssignments out;
    std::set<std::string> keys;
    size_t start = 0;
    // `<=` allows one more pass at the very end, so an empty name or a trailing comma yields an
    // empty part and is rejected below.
    while (start <= name.size()) {
        size_t comma = name.find(',', start);
        std::string part = trimmed(
            name.substr(start, comma == std::string_view::npos ? name.npos : comma - start));
        // Splits at the first '=' only: "a=b=c" has key "a" and value "b=c".
        size_t eq = part.find('=');
        if (eq == std::string::npos || eq == 0) return std::nullopt;
        std::string key = trimmed(std::string_view(part).substr(0, eq));
        std::string value = trimmed(std::string_view(part).substr(eq + 1));
        // A repeated key makes the whole name invalid instead of letting the later value win.
        if (key.empty() || value.empty() || !keys.insert(key).second) return std::nullopt;
        out.emplace_back(std::move(key), std::move(value));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

// Keeps the order of the assignments; parseVariantName trims away the space written after each
// comma.
std::string variantNameOf(const VariantAssignments& assignments) {
    std::string out;
    for (const auto& [key, value] : assignments) {
        if (!out.empty()) out += ", ";
        out += key + "=" + value;
    }
    return out;
}

Result<std::vector<VariantMember>> variantSetOf(const PageDocument& host,
                                                std::string_view componentId) {
    const Json* record = componentRecord(host, componentId);
    if (!record) return Error{errors::kComponentMissing};
    std::string group = stringOf(*record, "variantGroupId");
    // A component without a group is a set of one, and its name may be empty.
    if (group.empty())
        return std::vector<VariantMember>{
            {std::string(componentId), stringOf(*record, "variantName")}};
    std::vector<VariantMember> out;
    // The host comes first, then the map entries in map order. Callers that take the first match
    // therefore prefer the host.
    if (stringOf(host.header, "variantGroupId") == group)
        out.push_back({host.canvasId(), stringOf(host.header, "variantName")});
    if (const Json* map = field(host.header, "components"); map && map->is_object())
        for (auto it = map->begin(); it != map->end(); ++it)
            if (it->is_object() && it.key() != host.canvasId() &&
                stringOf(*it, "variantGroupId") == group)
                out.push_back({it.key(), stringOf(*it, "variantName")});
    return out;
}

// All members must parse and use the same keys, in whatever order. "size=S" beside "size=S,
// state=on" gives nothing for the whole set.
std::optional<std::vector<VariantProperty>>
variantProperties(const std::vector<VariantMember>& members) {
    if (members.empty()) return std::nullopt;
    std::vector<VariantProperty> out;
    std::set<std::string> keySet;
    for (size_t i = 0; i < members.size(); ++i) {
        auto parsed = parseVariantName(members[i].variantName);
        if (!parsed) return std::nullopt;
        std::set<std::string> keys;
        for (const auto& [k, v] : *parsed)
            keys.insert(k);
        // The first member fixes the order of the properties and the keys that the others must
        // match.
        if (i == 0) {
            keySet = keys;
            for (const auto& [k, v] : *parsed)
                out.push_back({k, {}});
        } else if (keys != keySet) {
            return std::nullopt;
        }
        for (const auto& kv : *parsed) {
            // The search always succeeds, because the key sets were found equal above; that is why
            // `prop` is used without an end check.
            auto prop = std::find_if(out.begin(), out.end(),
                                     [&](const VariantProperty& p) { return p.name == kv.first; });
            if (std::find(prop->values.begin(), prop->values.end(), kv.second) ==
                prop->values.end())
                prop->values.push_back(kv.second);
        }
    }
    return out;
}

std::optional<std::string> findVariantWithProperty(const std::vector<VariantMember>& members,
                                                   std::string_view currentId,
                                                   std::string_view property,
                                                   std::string_view value) {
    auto current = std::find_if(members.begin(), members.end(),
                                [&](const VariantMember& m) { return m.id == currentId; });
    if (current == members.end()) return std::nullopt;
    auto wanted = assignmentMap(current->variantName);
    // The current variant must already have the property, so this can change a value but not add a
    // key.
    if (!wanted || !wanted->count(std::string(property))) return std::nullopt;
    (*wanted)[std::string(property)] = std::string(value);
    // Needs equality on every key: from "size=S, state=on", asking for size M finds only "size=M,
    // state=on". Names that do not parse compare unequal.
    for (const VariantMember& m : members)
        if (assignmentMap(m.variantName) == wanted) return m.id;
    return std::nullopt;
}

// The match is exact, so a `wanted` that leaves out one of the keys finds nothing, and neither
// does an empty object.
std::optional<std::string> findVariantMatching(const std::vector<VariantMember>& members,
                                               const Json& wanted) {
    if (!wanted.is_object()) return std::nullopt;
    AssignmentMap target;
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        if (!it->is_string()) return std::nullopt;
        // Trimmed like the parsed names, so stray spaces in the request do not prevent a match.
        target[trimmed(it.key())] = trimmed(it->get_ref<const std::string&>());
    }
    for (const VariantMember& m : members)
        if (assignmentMap(m.variantName) == target) return m.id;
    return std::nullopt;
}

std::vector<std::pair<std::string, std::vector<VariantOption>>>
variantOptions(const std::vector<VariantMember>& members, std::string_view currentId) {
    std::vector<std::pair<std::string, std::vector<VariantOption>>> out;
    auto properties = variantProperties(members);
    if (!properties) return out;
    for (const VariantProperty& p : *properties) {
        std::vector<VariantOption> options;
        // A value whose combination with the current variant's other values does not exist stays
        // listed, with false. If `currentId` is not a member, every option is false.
        for (const std::string& v : p.values)
            options.push_back(
                {v, findVariantWithProperty(members, currentId, p.name, v).has_value()});
        out.emplace_back(p.name, std::move(options));
    }
    return out;
}

Result<VariantEdit> createVariantMatrix(const PageDocument& host, std::string_view componentId,
                                        const Json& axes) {
    if (!componentRecord(host, componentId)) return Error{errors::kComponentMissing};
    auto parsed = parseAxes(axes);
    if (!parsed.ok()) return Error{parsed.error()};
    std::vector<std::string> names = productNames(*parsed);
    auto members = variantSetOf(host, componentId);
    if (!members.ok()) return Error{members.error()};
    // Refused before the host is copied when a member already bears one of the new names.
    for (const VariantMember& m : *members)
        if (std::find(names.begin(), names.end(), m.variantName) != names.end())
            return Error{errors::kVariantMatrixExisting};

    VariantEdit out{host, {}, names};
    // Not null, since the id was found in `host` and `out.host` is its copy.
    Json& record = *componentRecord(out.host, componentId);
    const std::string group = ensureGroup(record);
    // The component itself becomes the first combination, so a 2x2 matrix has four names but
    // creates three members.
    record["variantName"] = names.front();
    // Copied by value because addMember inserts into the map that may hold `record`.
    const Json base = record;
    for (size_t i = 1; i < names.size(); ++i)
        out.created.push_back({addMember(out.host, componentId, base, group, names[i]), names[i]});
    return out;
}

Result<VariantEdit> extendVariantSet(const PageDocument& host, std::string_view componentId,
                                     const Json& axes) {
    if (!componentRecord(host, componentId)) return Error{errors::kComponentMissing};
    auto parsed = parseAxes(axes);
    if (!parsed.ok()) return Error{parsed.error()};
    auto members = variantSetOf(host, componentId);
    if (!members.ok()) return Error{members.error()};

    VariantEdit out{host, {}, {}};
    const std::string group = ensureGroup(*componentRecord(out.host, componentId));
    // Existing axes keep their order and values; new values and new axes are appended.
    std::vector<Axis> all;
    // Finds an axis or appends an empty one. The iterator lasts only until the next append to
    // `all`, so it is used at once.
    auto axisNamed = [&](const std::string& name) {
        auto it =
            std::find_if(all.begin(), all.end(), [&](const Axis& a) { return a.name == name; });
        if (it == all.end()) {
            all.push_back({name, {}});
            return std::prev(all.end());
        }
        return it;
    };
    auto addValue = [](Axis& a, const std::string& v) {
        if (std::find(a.values.begin(), a.values.end(), v) == a.values.end()) a.values.push_back(v);
    };
    std::vector<VariantAssignments> assigned;
    for (const VariantMember& m : *members) {
        VariantAssignments a;
        // An unnamed member starts without assignments and receives the first value of each
        // requested axis below.
        if (!m.variantName.empty()) {
            auto p = parseVariantName(m.variantName);
            if (!p) return Error{errors::kVariantNameInvalid};
            a = std::move(*p);
        }
        for (const auto& [k, v] : a)
            addValue(*axisNamed(k), v);
        assigned.push_back(std::move(a));
    }
    for (const Axis& axis : *parsed)
        for (const std::string& v : axis.values)
            addValue(*axisNamed(axis.name), v);
    std::set<std::string> existingNames;
    for (size_t i = 0; i < members->size(); ++i) {
        VariantAssignments& a = assigned[i];
        // Existing members are renamed to cover the new axes: "size=S" extended by state [on, off]
        // becomes "size=S, state=on".
        for (const Axis& axis : *parsed)
            if (std::none_of(a.begin(), a.end(),
                             [&](const auto& kv) { return kv.first == axis.name; }))
                a.emplace_back(axis.name, axis.values.front());
        std::string name = variantNameOf(a);
        Json& record = *componentRecord(out.host, (*members)[i].id);
        record["variantGroupId"] = group;
        record["variantName"] = name;
        existingNames.insert(name);
    }
    // Taken after the renaming, so the base already carries the group.
    const Json base = *componentRecord(out.host, componentId);
    // Continuing that example, "size=S, state=on" is found among the existing names and only
    // "size=S, state=off" is created. `names` lists both.
    for (const std::string& name : productNames(all)) {
        out.names.push_back(name);
        if (existingNames.count(name)) continue;
        // Compare by assignments, so key order in stored names does not matter.
        auto wanted = assignmentMap(name);
        bool present =
            std::any_of(assigned.begin(), assigned.end(), [&](const VariantAssignments& a) {
                return AssignmentMap(a.begin(), a.end()) == wanted;
            });
        if (present) continue;
        out.created.push_back({addMember(out.host, componentId, base, group, name), name});
    }
    return out;
}

Result<VariantEdit> addVariant(const PageDocument& host, std::string_view componentId,
                               std::string_view variantName) {
    if (!componentRecord(host, componentId)) return Error{errors::kComponentMissing};
    // The name need not be made of assignments: "Hover" is accepted, but variantProperties then
    // gives nothing for the set.
    std::string name = trimmed(variantName);
    if (name.empty()) return Error{errors::kVariantNameInvalid};
    auto members = variantSetOf(host, componentId);
    if (!members.ok()) return Error{members.error()};
    for (const VariantMember& m : *members)
        if (m.variantName == name) return Error{errors::kVariantDuplicate};
    VariantEdit out{host, {}, {}};
    Json& record = *componentRecord(out.host, componentId);
    const std::string group = ensureGroup(record);
    // A component still without a name gets one as it joins the set, so the list does not show a
    // blank entry.
    if (stringOf(record, "variantName").empty()) record["variantName"] = "Default";
    const Json base = record;
    out.created.push_back({addMember(out.host, componentId, base, group, name), name});
    out.names.push_back(name);
    return out;
}

Result<PageDocument> setInstanceVariant(const PageDocument& doc, std::string_view instanceId,
                                        std::string_view memberId) {
    int at = doc.indexOf(instanceId);
    // The sign is tested first, because -1 must not be used as an index. An unknown id and a node
    // of another kind give the same error.
    if (at < 0 || doc.nodes[at]->kind() != NodeKind::CanvasInstance)
        return Error{errors::kMissingInstance};
    // Switching variants is a change of source, so the instance's overrides are reset as in any
    // retarget.
    return retargetInstance(doc, instanceId, memberId);
}

} // namespace zuv::doc
