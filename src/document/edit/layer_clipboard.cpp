/*
 * Carries layers between pages as a clipboard value or as JSON text. copyLayers gathers the
 * selected nodes with their dependants, encodeLayerClipboard writes them out, and
 * decodeLayerClipboard checks and repairs text that may come from elsewhere. pasteLayers then
 * gives the nodes fresh ids, shifts them to the target point and merges them into the page. Links
 * to nodes outside the copied set are kept through decoding, because only the paste knows whether
 * the target page still holds those nodes.
 */
#include "layer_clipboard.h"

#include "copy_nodes.h"
#include "edit_errors.h"
#include "list_edit.h"
#include "selection_units.h"
#include "structure_index.h"

#include "document/ascii.h"
#include "document/json_text.h"
#include "document/serialise.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace zuv::doc::edit {

namespace {

// The shift on both axes when there is no point to centre on, so the copies do not exactly cover
// the originals.
constexpr double kBlindOffset = 20;

bool namesLocalFile(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    if (startsWithNoCase(s.substr(i), "file:")) return true;
    // url(file:...) inside a fill or CSS string, quoted or not.
    for (size_t at = 0; (at = s.find("url(", at)) != std::string_view::npos; at += 4) {
        // In "url( 'file:x')" the scan starts at 4, skips the space and the quote, and compares
        // from 6, where "file:" begins.
        size_t k = at + 4;
        while (k < s.size() && (s[k] == ' ' || s[k] == '"' || s[k] == '\'')) ++k;
        if (startsWithNoCase(s.substr(k), "file:")) return true;
    }
    return false;
}

// Every string that would make the image loaders read a local file becomes null.
void scrubLocalFiles(Json& v) {
    // Works in place and descends through arrays and objects, so nested fill or style values are
    // reached. Object keys are not looked at.
    if (v.is_string()) {
        if (namesLocalFile(v.get_ref<const std::string&>())) v = nullptr;
    } else if (v.is_array() || v.is_object()) {
        for (Json& child : v)
            scrubLocalFiles(child);
    }
}

// Looks at the top-level fields of one node, so the caller passes each node separately.
void collectImageIds(const Json& v, std::unordered_set<std::string>& out) {
    for (const char* key : {"imageId", "maskId"})
        if (const std::string* id = stringField(v, key)) out.insert(*id);
}

} // namespace

LayerClipboard copyLayers(const PageDocument& doc, const EditSelection& selection) {
    StructureIndex index(doc.nodes);
    // A selected group stands for the whole selection, and ids is then ignored.
    std::vector<int> units = selection.groupId ? positionsOf(index, {*selection.groupId})
                                               : positionsOf(index, selection.ids);
    LayerClipboard clip;
    clip.sourceCanvasId = doc.canvasId();
    // Dependants are included so that a copied container brings its contents. The list follows the
    // order the index returns, and setIds stays parallel to nodes. Images are not filled in here.
    for (int p : index.dependants(units)) {
        clip.nodes.push_back(doc.nodes[size_t(p)]);
        clip.setIds.push_back(doc.nodes[size_t(p)]->id());
    }
    return clip;
}

std::string encodeLayerClipboard(const LayerClipboard& clip) {
    Json nodes = Json::array();
    for (const NodePtr& n : clip.nodes)
        nodes.push_back(n->json());
    Json images = Json::object();
    for (const auto& [id, url] : clip.images)
        images[id] = url;
    Json payload = {{"format", kLayersFormat},
                    {"version", kLayersVersion},
                    {"sourceCanvasId", clip.sourceCanvasId},
                    {"nodes", std::move(nodes)},
                    {"images", std::move(images)}};
    // Invalid UTF-8 in a string is replaced rather than thrown on.
    return payload.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<LayerClipboard> decodeLayerClipboard(std::string_view bytes) {
    // The size is checked before parsing, so an oversized payload costs no parsing work.
    if (bytes.size() > kMaxClipboardBytes) return Error{kClipboardTooLarge};
    auto parsed = parseOutsideJson(bytes);
    if (!parsed) return Error{kClipboardMalformed};
    Json payload = std::move(parsed).value();
    const std::string* format = stringField(payload, "format");
    // A version above kLayersVersion is refused as foreign, just like another format, rather than
    // read in part.
    if (!format || *format != kLayersFormat || !integerWithin(field(payload, "version"), 1, kLayersVersion))
        return Error{kClipboardForeign};
    Json* nodes = payload.is_object() && payload.contains("nodes") ? &payload["nodes"] : nullptr;
    if (!nodes || !nodes->is_array() || nodes->empty()) return Error{kClipboardEmpty};
    if (nodes->size() > kMaxClipboardNodes) return Error{kClipboardTooLarge};
    // Links to nodes outside the payload: the reader cuts them, the paste decides on them.
    std::unordered_set<std::string> inside;
    // The ids are gathered in a full pass first, because a node may link to one that comes later
    // in the list.
    for (const Json& n : *nodes)
        if (const std::string* id = stringField(n, "id")) inside.insert(*id);
    std::unordered_map<std::string, Json> outsideLinks;
    for (Json& n : *nodes) {
        scrubLocalFiles(n);
        const std::string* id = stringField(n, "id");
        if (!id) continue;
        Json links = Json::object();
        for (const char* key : {"parentId", "clipTo"})
            if (const std::string* v = stringField(n, key); v && !inside.count(*v)) links[key] = *v;
        // Links are remembered by node id, not by position, since the page reader may drop nodes
        // and shift the rest.
        if (!links.empty()) outsideLinks[*id] = std::move(links);
    }
    // The page reader repairs and normalises the nodes as it does for any stored page:
    // bad fields take defaults, broken links are cut, invalid nodes are dropped.
    Json page = {{"version", 2}, {"width", 1}, {"height", 1}, {"nodes", std::move(*nodes)}};
    auto doc = deserialiseDocument(std::move(page));
    if (!doc || doc->nodes.empty()) return Error{kClipboardEmpty};
    LayerClipboard clip;
    clip.nodes = std::move(doc.value().nodes);
    for (NodePtr& n : clip.nodes) {
        // Puts the outside links back after the reader has cut them. If the patched node is not
        // valid, the node stays without the link.
        if (auto it = outsideLinks.find(n->id()); it != outsideLinks.end())
            if (NodePtr linked = n->with(it->second)) n = std::move(linked);
        clip.setIds.push_back(n->id());
    }
    if (const std::string* canvas = stringField(payload, "sourceCanvasId")) clip.sourceCanvasId = *canvas;
    // Only images that a surviving node refers to are taken over, so entries belonging to dropped
    // nodes are left behind.
    std::unordered_set<std::string> wanted;
    for (const NodePtr& n : clip.nodes)
        collectImageIds(n->json(), wanted);
    if (const Json* images = field(payload, "images"); images && images->is_object()) {
        size_t total = 0;
        for (auto it = images->begin(); it != images->end(); ++it) {
            if (!wanted.count(it.key()) || !it.value().is_string()) continue;
            const std::string& url = it.value().get_ref<const std::string&>();
            // The size is added before the comparison, so an image that goes over the limit still
            // counts. With a limit of 10 and sizes 6, 7 and 2, the first is kept, and the others
            // are skipped at totals of 13 and 15. Entries that are not image data URLs are not
            // counted.
            if (!startsWithNoCase(url, "data:image/") || (total += url.size()) > kMaxClipboardImageBytes)
                continue;
            clip.images[it.key()] = url;
        }
    }
    return clip;
}

namespace {

bool frameLike(const Node& n) {
    return n.isFrame() || n.isSection();
}

bool hiddenNode(const Node& n) {
    const Json* v = n.get("visible");
    return v && v->is_boolean() && !v->get<bool>();
}

// The frame the one selected node sits in (or is), when it may take children.
int targetFrame(const StructureIndex& index, const EditSelection& selection,
                const std::unordered_set<std::string>& copied) {
    if (selection.ids.size() != 1) return -1;
    int i = index.indexOf(selection.ids.front());
    if (i < 0) return -1;
    int frame = frameLike(index.node(i)) ? i : -1;
    if (frame < 0)
        for (int a : index.ancestors(i))
            if (frameLike(index.node(a))) {
                frame = a;
                break;
            }
    // A frame that was itself copied is not a target, so copying a selected frame and pasting at
    // once gives a second frame beside it, not one nested inside it.
    if (frame < 0 || index.locked(frame) || hiddenNode(index.node(frame)) ||
        index.hiddenByGroup(frame) || copied.count(index.node(frame).id()))
        return -1;
    return frame;
}

} // namespace

EditOutcome pasteLayers(const PageDocument& doc, const EditSelection& selection,
                        const LayerClipboard& clip, std::optional<Point> viewCentre) {
    if (clip.empty()) return Error{kClipboardEmpty};
    StructureIndex index(doc.nodes);
    // Both lists are used because the set that was copied and the nodes now present can differ.
    std::unordered_set<std::string> copied(clip.setIds.begin(), clip.setIds.end());
    for (const NodePtr& n : clip.nodes)
        copied.insert(n->id());
    int frame = targetFrame(index, selection, copied);
    std::optional<Point> anchor = viewCentre;
    if (frame >= 0) {
        const Node& f = index.node(frame);
        // A target frame overrides the view centre, so the copies land in the middle of the frame
        // that will hold them.
        anchor = Point{f.x() + f.width() / 2, f.y() + f.height() / 2};
    }
    Bounds span;
    for (const NodePtr& n : clip.nodes) {
        span.add({n->x(), n->y()});
        span.add({n->x() + n->width(), n->y() + n->height()});
    }
    Rect box = span.rect();
    // One shift applies to every copy, which keeps their layout. With a box at x 100 and width 40
    // the centre is 120, so an anchor at 300 gives a dx of 180.
    double dx = anchor ? anchor->x - (box.x + box.width / 2) : kBlindOffset;
    double dy = anchor ? anchor->y - (box.y + box.height / 2) : kBlindOffset;
    if (!std::isfinite(dx) || !std::isfinite(dy)) dx = dy = kBlindOffset;

    // An empty canvas id never counts as a match, so links from an unknown source are not tied to
    // nodes here that happen to share an id.
    const bool samePage = !clip.sourceCanvasId.empty() && clip.sourceCanvasId == doc.canvasId();
    IdMap ids;
    // Fills ids with the mapping from old to new ids and returns the records in the order of
    // clip.nodes, which the loop below relies on when it pairs them by index.
    std::vector<Json> records = freshCopies(clip.nodes, ids, [&](Json& r) {
        r["x"] = r["x"].get<double>() + dx;
        r["y"] = r["y"].get<double>() + dy;
    });
    // Links to nodes outside the copies, decided before the links among them are rewritten.
    for (size_t k = 0; k < records.size(); ++k) {
        Json& r = records[k];
        const Node& original = *clip.nodes[k];
        const std::string* parent = original.parentId();
        std::string outsideParent;
        if (!parent || !ids.count(*parent)) {
            // An outermost copy goes into the target frame if there is one. Otherwise it keeps its
            // old parent when pasted on the page it came from and that parent still exists, and in
            // the remaining cases it goes to the root.
            if (frame >= 0)
                outsideParent = index.node(frame).id();
            else if (parent && samePage && index.indexOf(*parent) >= 0)
                outsideParent = *parent;
            if (outsideParent.empty()) r.erase("parentId");
            else r["parentId"] = outsideParent;
        }
        const std::string* clipTo = original.clipTo();
        if (clipTo && !ids.count(*clipTo)) {
            int base = samePage ? index.indexOf(*clipTo) : -1;
            std::string baseParent =
                base >= 0 && index.node(base).parentId() ? *index.node(base).parentId() : std::string();
            const std::string* mine = stringField(r, "parentId");
            // A clip link to a node outside the copies survives only if that base is on this page
            // and has the same parent as the copy now has. A copy that has just moved into another
            // frame therefore loses it.
            bool fits = base >= 0 && baseParent == (mine ? *mine : std::string());
            if (!fits) r["clipTo"] = nullptr;
        }
        rewriteLinks(r, ids);
    }
    std::vector<NodePtr> copies;
    for (Json& r : records)
        if (NodePtr n = Node::make(std::move(r))) copies.push_back(std::move(n));
    if (copies.size() != records.size()) return Error{kInvalidResult}; // moved off the number range

    // Where each copy goes: after its outside parent's block, else below the regions (regions
    // last). The outermost copies (no copied parent) become the selection.
    std::unordered_set<std::string> copyIds;
    for (const NodePtr& c : copies)
        copyIds.insert(c->id());
    // Slot i holds the copies placed before the existing node i, and the extra slot takes those
    // that go after the last node. Copies that have no such position are marked -1 (just below the
    // regions) or -2 (regions, at the very end).
    std::vector<std::vector<NodePtr>> after(doc.nodes.size() + 1);
    std::vector<NodePtr> belowRegions, last;
    EditSelection next;
    std::unordered_map<std::string, int> slotOf; // copy id -> slot of its outermost copy
    int regions = firstRegion(doc.nodes);
    for (const NodePtr& c : copies) {
        const std::string* p = c->parentId();
        int slot;
        if (p && copyIds.count(*p)) {
            // A nested copy shares the slot of its outermost ancestor, which keeps the pasted
            // block together. This needs a parent to come before its children in copies, as the
            // lookup relies on the parent's slot being recorded already.
            slot = slotOf[*p];
        } else {
            next.ids.push_back(c->id());
            int parent = p ? index.indexOf(*p) : -1;
            slot = parent >= 0 ? std::min(index.blockEnd(parent) + 1, regions) : -1;
        }
        if (c->isRegion()) slot = -2;
        slotOf[c->id()] = slot;
        if (slot == -2) last.push_back(c);
        else if (slot == -1) belowRegions.push_back(c);
        else after[size_t(slot)].push_back(c);
    }
    std::vector<NodePtr> nodes;
    nodes.reserve(doc.nodes.size() + copies.size());
    // The loop runs one step past the last node so that the extra slot is written, and so that
    // copies bound for below the regions are placed even when regions equals the list size.
    for (size_t i = 0; i <= doc.nodes.size(); ++i) {
        if (int(i) == regions) nodes.insert(nodes.end(), belowRegions.begin(), belowRegions.end());
        nodes.insert(nodes.end(), after[i].begin(), after[i].end());
        if (i < doc.nodes.size()) nodes.push_back(doc.nodes[i]);
    }
    nodes.insert(nodes.end(), last.begin(), last.end());
    return finish(doc, std::move(nodes), next);
}

} // namespace zuv::doc::edit
