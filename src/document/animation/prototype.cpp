/*
 * Reads and edits the `prototype` record in a page header, which holds interactions between nodes
 * and an optional start frame. An edit builds a node lookup, takes the normalised record from
 * currentRecord, changes it and passes it to withRecord, which returns the document as given when
 * nothing differs. Stored and incoming interactions both go through normalizeWith, so queries and
 * edits see only entries whose source node exists. A refused edit is not reported as an error; the
 * caller gets the document back unchanged.
 */
#include "prototype.h"

#include "header_edit.h"

#include "document/ids.h"
#include "document/queries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace zuv::doc {

namespace {

using Lookup = std::unordered_map<std::string_view, const Node*>;

// The map holds string views and raw node pointers, so it must not outlive `nodes`.
Lookup lookupOf(const std::vector<NodePtr>& nodes) {
    Lookup map;
    map.reserve(nodes.size());
    for (const NodePtr& n : nodes)
        map.emplace(n->id(), n.get()); // first wins, as in NodeIndex
    return map;
}

const Node* findIn(const Lookup& map, std::string_view id) {
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

std::string trimmedString(const Json* v) {
    return v && v->is_string() ? trimmed(v->get_ref<const std::string&>()) : std::string();
}

// Matching is exact, and a missing, non-string or unknown value becomes the first entry.
// Reordering one of the lists below therefore changes a default.
template <size_t N> std::string oneOf(const Json* v, const std::array<const char*, N>& allowed) {
    if (v && v->is_string())
        for (const char* a : allowed)
            if (v->get_ref<const std::string&>() == a) return a;
    return allowed[0]; // the first listed value is the default
}

const std::array<const char*, 2> kTriggers = {"click", "whilePress"};
const std::array<const char*, 5> kActions = {"navigate", "back", "overlay", "closeOverlay",
                                             "openLink"};
const std::array<const char*, 6> kTransitions = {"instant",    "dissolve", "move-left",
                                                 "move-right", "move-up",  "move-down"};
const std::array<const char*, 3> kEasings = {"ease-out", "ease-in-out", "linear"};

std::optional<Json> normalizeWith(const Json& raw, const Lookup& nodes) {
    if (!raw.is_object()) return std::nullopt;
    std::string source = trimmedString(field(raw, "sourceId"));
    if (source.empty() || !findIn(nodes, source)) return std::nullopt;
    std::string action = oneOf(field(raw, "action"), kActions);
    std::string target = trimmedString(field(raw, "targetId"));
    bool targetValid = !target.empty() && findIn(nodes, target);
    // Only these two actions need an existing target. A missing or unknown action has already
    // become "navigate", so it needs one too.
    if ((action == "navigate" || action == "overlay") && !targetValid) return std::nullopt;

    std::string id = trimmedString(field(raw, "id"));
    // The result is built from scratch, so keys not set below are dropped from the input.
    Json out = Json::object();
    // A blank id gets a fresh one on each call, so normalising the same id-less record twice gives
    // two different ids.
    out["id"] = id.empty() ? newId() : id;
    out["sourceId"] = source;
    out["trigger"] = oneOf(field(raw, "trigger"), kTriggers);
    out["action"] = action;
    // For the other actions a target is optional: a valid one is kept and a stale one is left out
    // without rejecting the interaction.
    if (targetValid) out["targetId"] = target;
    if (action == "openLink")
        out["url"] = utf8Prefix(trimmedString(field(raw, "url")), kMaxInteractionUrlLength);
    out["transition"] = oneOf(field(raw, "transition"), kTransitions);
    out["easing"] = oneOf(field(raw, "easing"), kEasings);
    double duration = kDefaultInteractionDuration;
    // Adding 0.5 before floor rounds halves up, so 249.5 becomes 250; the clamp then turns a
    // negative duration into 0.
    if (auto d = finiteNumber(raw, "duration"))
        duration = std::clamp(std::floor(*d + 0.5), 0.0, kMaxInteractionDuration);
    out["duration"] = duration;
    return out;
}

std::optional<Json> normalizeRecord(const Json* stored, const Lookup& nodes) {
    if (!stored || !stored->is_object()) return std::nullopt;
    Json out = Json::object();
    std::string start = trimmedString(field(*stored, "startFrameId"));
    // A start id that no longer names a frame is dropped, while the interactions are still kept.
    if (const Node* frame = findIn(nodes, start); frame && frame->isFrame())
        out["startFrameId"] = start;
    Json list = Json::array();
    std::unordered_set<std::string> ids;
    if (const Json* raw = field(*stored, "interactions"); raw && raw->is_array())
        for (const Json& item : *raw) {
            // The limit counts accepted entries, so rejected ones do not use up room.
            if (list.size() >= kMaxInteractions) break;
            auto one = normalizeWith(item, nodes);
            if (!one) continue;
            // The first entry with an id keeps it and later duplicates get a new one, because
            // updates and removals find an interaction by id.
            if (!ids.insert((*one)["id"].get<std::string>()).second) {
                (*one)["id"] = newId();
                ids.insert((*one)["id"].get<std::string>());
            }
            list.push_back(std::move(*one));
        }
    // With neither a start frame nor an interaction left, the record counts as absent.
    if (!out.contains("startFrameId") && list.empty()) return std::nullopt;
    out["interactions"] = std::move(list);
    return out;
}

// The current record, never absent, so edits have something to change.
Json currentRecord(const PageDocument& doc, const Lookup& nodes) {
    auto record = normalizeRecord(field(doc.header, "prototype"), nodes);
    return record ? *record : Json{{"interactions", Json::array()}};
}

PageDocument withRecord(const PageDocument& doc, Json record) {
    bool empty = !record.contains("startFrameId") && record["interactions"].empty();
    const Json* before = field(doc.header, "prototype");
    // The comparison is with the record as stored, not its normalised form. An edit that changes
    // nothing itself can still write when normalising altered the record.
    if (empty ? !before : (before && *before == record)) return doc;
    // An empty record removes the header field instead of storing an empty object.
    if (empty) return anim::withHeaderField(doc, "prototype", std::nullopt);
    return anim::withHeaderField(doc, "prototype", std::move(record));
}

int indexOfId(const Json& list, std::string_view id) {
    for (size_t i = 0; i < list.size(); ++i)
        if (const std::string* s = stringField(list[i], "id"); s && *s == id) return int(i);
    return -1;
}

const Node* frameAbove(const Lookup& nodes, const Node* node) {
    for (int links = 0; node; ++links) {
        if (node->isFrame()) return node;
        // The cap on parent links ends the walk when parent ids form a loop. A node that is itself
        // a frame is returned before any link is followed.
        if (links == kMaxFrameDepth) return nullptr;
        const std::string* parent = node->parentId();
        node = parent ? findIn(nodes, *parent) : nullptr;
    }
    return nullptr;
}

} // namespace

std::optional<Json> normalizeInteraction(const Json& raw, const std::vector<NodePtr>& nodes) {
    return normalizeWith(raw, lookupOf(nodes));
}

std::optional<Json> normalizePrototype(const Json* stored, const std::vector<NodePtr>& nodes) {
    return normalizeRecord(stored, lookupOf(nodes));
}

PageDocument addInteraction(const PageDocument& doc, const Json& interaction) {
    Lookup nodes = lookupOf(doc.nodes);
    Json record = currentRecord(doc, nodes);
    Json& list = record["interactions"];
    if (list.size() >= kMaxInteractions) return doc;
    auto one = normalizeWith(interaction, nodes);
    if (!one) return doc;
    // An id already in the list makes the new entry take a fresh id; the existing interaction is
    // not replaced.
    if (indexOfId(list, (*one)["id"].get<std::string>()) >= 0) (*one)["id"] = newId();
    list.push_back(std::move(*one));
    return withRecord(doc, std::move(record));
}

PageDocument updateInteraction(const PageDocument& doc, std::string_view id, const Json& patch) {
    if (!patch.is_object()) return doc;
    Lookup nodes = lookupOf(doc.nodes);
    Json record = currentRecord(doc, nodes);
    Json& list = record["interactions"];
    int i = indexOfId(list, trimmed(id));
    if (i < 0) return doc;
    Json merged = list[size_t(i)];
    // The merge is shallow: each patch key replaces the whole stored value. A null for a choice
    // such as `easing` brings back its default, as oneOf accepts only strings.
    for (auto it = patch.begin(); it != patch.end(); ++it)
        merged[it.key()] = it.value();
    // Restores the id so that a patch cannot rename an interaction or take the id of another.
    merged["id"] = list[size_t(i)]["id"];
    auto one = normalizeWith(merged, nodes);
    // The merged entry must be valid as a whole. Switching the action to "navigate" without a
    // valid target, for instance, leaves the document unchanged.
    if (!one) return doc;
    list[size_t(i)] = std::move(*one);
    return withRecord(doc, std::move(record));
}

PageDocument removeInteraction(const PageDocument& doc, std::string_view id) {
    Lookup nodes = lookupOf(doc.nodes);
    Json record = currentRecord(doc, nodes);
    Json& list = record["interactions"];
    int i = indexOfId(list, trimmed(id));
    if (i < 0) return doc;
    list.erase(list.begin() + i);
    return withRecord(doc, std::move(record));
}

PageDocument setStartFrame(const PageDocument& doc, std::string_view frameId) {
    Lookup nodes = lookupOf(doc.nodes);
    Json record = currentRecord(doc, nodes);
    std::string id = trimmed(frameId);
    // A blank id clears the start frame, whereas an id that names no frame leaves the document as
    // it was.
    if (id.empty()) {
        record.erase("startFrameId");
    } else {
        const Node* frame = findIn(nodes, id);
        if (!frame || !frame->isFrame()) return doc;
        record["startFrameId"] = id;
    }
    // Keep the stored key order: startFrameId first.
    Json ordered = Json::object();
    if (record.contains("startFrameId")) ordered["startFrameId"] = record["startFrameId"];
    ordered["interactions"] = std::move(record["interactions"]);
    return withRecord(doc, std::move(ordered));
}

Json interactionsForSource(const PageDocument& doc, std::string_view sourceId) {
    Lookup nodes = lookupOf(doc.nodes);
    Json out = Json::array();
    std::string id = trimmed(sourceId);
    // The record needs a name because the loop refers into it; a temporary indexed in the loop
    // header could be destroyed before the first pass.
    const Json record = currentRecord(doc, nodes);
    for (const Json& i : record["interactions"])
        if (const std::string* s = stringField(i, "sourceId"); s && *s == id) out.push_back(i);
    return out;
}

Json interactionsForFrame(const PageDocument& doc, std::string_view frameId) {
    Lookup nodes = lookupOf(doc.nodes);
    Json out = Json::array();
    const Node* frame = findIn(nodes, trimmed(frameId));
    if (!frame || !frame->isFrame()) return out;
    const Json record = currentRecord(doc, nodes);
    for (const Json& i : record["interactions"]) {
        const Node* source = findIn(nodes, i["sourceId"].get_ref<const std::string&>());
        // Comparing pointers works because both nodes come from the same lookup. Only the nearest
        // frame counts, so a source inside a nested frame belongs to that frame and not to the
        // outer one.
        if (source && frameAbove(nodes, source) == frame) out.push_back(i);
    }
    return out;
}

const Node* frameOf(const PageDocument& doc, std::string_view nodeId) {
    Lookup nodes = lookupOf(doc.nodes);
    // The returned pointer refers to a node held by the document, so it is valid only while that
    // node is alive.
    return frameAbove(nodes, findIn(nodes, nodeId));
}

std::optional<Rect> hotspotRect(const PageDocument& doc, const Json& interaction) {
    const std::string* sourceId = stringField(interaction, "sourceId");
    if (!sourceId) return std::nullopt;
    Lookup nodes = lookupOf(doc.nodes);
    const Node* source = findIn(nodes, trimmed(*sourceId));
    const Node* frame = source ? frameAbove(nodes, source) : nullptr;
    // The negated comparisons also reject NaN sizes, so the divisions below have a positive
    // divisor.
    if (!frame || !(frame->width() > 0) || !(frame->height() > 0)) return std::nullopt;
    // Values are fractions of the frame. A frame at (100, 50) sized 400 by 200 and a source at
    // (200, 100) sized 100 by 50 give 0.25 for all four. Positions are not clamped, so a source
    // outside its frame can give values below 0 or above 1.
    return Rect{(source->x() - frame->x()) / frame->width(),
                (source->y() - frame->y()) / frame->height(),
                std::max(0.0, source->width()) / frame->width(),
                std::max(0.0, source->height()) / frame->height()};
}

} // namespace zuv::doc
