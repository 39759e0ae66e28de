/*
 * Gives copied node records new ids, then points the links among them at the copies. freshCopies
 * must finish the whole set first, because it fills the id map that rewriteLinks and
 * copyInteractions look up; a link rewritten earlier could miss a copy made later. Link ids not
 * found in the map stay as they were.
 */
#include "copy_nodes.h"

#include "document/ids.h"

namespace zuv::doc::edit {

namespace {

// Booleans nest their sources; hostile records should not recurse without end.
constexpr int kMaxSourceDepth = 64;

void rewriteSources(Json& sources, const IdMap& ids, int depth) {
    // The outermost list has depth 0, so lists down to depth 64 are rewritten and deeper ones keep
    // their old ids.
    if (!sources.is_array() || depth > kMaxSourceDepth) return;
    for (Json& s : sources) {
        if (!s.is_object()) continue;
        if (const std::string* id = stringField(s, "id"))
            if (auto it = ids.find(*id); it != ids.end()) s["id"] = it->second;
        if (auto nested = s.find("booleanSources"); nested != s.end())
            rewriteSources(*nested, ids, depth + 1);
    }
}

} // namespace

std::vector<Json> freshCopies(const std::vector<NodePtr>& nodes, IdMap& ids,
                              const std::function<void(Json&)>& adjust) {
    std::vector<Json> out;
    out.reserve(nodes.size());
    for (const NodePtr& n : nodes) {
        Json r = n->json();
        std::string id = newId();
        ids[n->id()] = id;
        r["id"] = id;
        r["locked"] = false;
        // Runs after the id and lock are set, so adjust sees the copy's new id and has the last
        // word on the record.
        if (adjust) adjust(r);
        out.push_back(std::move(r));
    }
    return out;
}

void rewriteLinks(Json& record, const IdMap& ids) {
    for (const char* key : {"parentId", "clipTo", "hostId"})
        if (const std::string* v = stringField(record, key))
            if (auto it = ids.find(*v); it != ids.end()) record[key] = it->second;
    if (auto sources = record.find("sources"); sources != record.end())
        rewriteSources(*sources, ids, 0);
}

Json copyInteractions(const Json& header, const IdMap& ids) {
    const Json* prototype = field(header, "prototype");
    const Json* list = prototype ? field(*prototype, "interactions") : nullptr;
    if (!list || !list->is_array()) return header;
    Json added = Json::array();
    for (const Json& i : *list) {
        const std::string* source = stringField(i, "sourceId");
        auto it = source ? ids.find(*source) : ids.end();
        // Skips interactions without a string source id as well as those whose source was not
        // copied.
        if (it == ids.end()) continue;
        Json copy = i;
        copy["id"] = newId();
        copy["sourceId"] = it->second;
        if (const std::string* target = stringField(i, "targetId"))
            if (auto t = ids.find(*target); t != ids.end()) copy["targetId"] = t->second;
        added.push_back(std::move(copy));
    }
    // The header is copied only once there is something to add; the new interactions then follow
    // the existing ones.
    if (added.empty()) return header;
    Json out = header;
    for (Json& a : added)
        out["prototype"]["interactions"].push_back(std::move(a));
    return out;
}

} // namespace zuv::doc::edit
