/*
 * Moves selected layers into a new master page and puts an instance in their place, then adds that
 * master to a project as a page. The two steps are meant to be chained: the first returns the
 * master and the changed host document, which the second takes as `master` and `hostDoc`. Both
 * work on copies, so the document and project passed in stay as they were, also when an error is
 * returned. The instance finds its source through the master's canvas id, which must therefore
 * survive the second step.
 */
#include "create_component.h"

#include "document/geometry.h"
#include "document/ids.h"
#include "document/queries.h"
#include "errors.h"
#include "instance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace zuv::doc {

namespace {

// Does a chain of parent or clip links from `start` reach another selected layer?
bool insideSelected(const NodeIndex& index, const Node& start,
                    const std::unordered_set<std::string>& selected) {
    // A worklist is needed because a layer has up to two outgoing links. `seen` ends loops, and
    // since it holds `start` from the beginning, a loop back to `start` does not count as lying
    // inside another layer.
    std::vector<const Node*> pending{&start};
    std::unordered_set<const Node*> seen{&start};
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        for (const std::string* link : {n->parentId(), n->clipTo()}) {
            if (!link) continue;
            const Node* next = index.find(*link);
            // A link to an id missing from the document is ignored.
            if (!next || !seen.insert(next).second) continue;
            if (selected.count(next->id())) return true;
            pending.push_back(next);
        }
    }
    return false;
}

// Containers above `node`, nearest first; stops on a loop.
std::vector<std::string> ancestorsOf(const NodeIndex& index, const Node& node) {
    // Follows parent links only, unlike `insideSelected`, because the result is used to pick a
    // parent for the instance.
    std::vector<std::string> out;
    std::unordered_set<std::string> seen{node.id()};
    for (const std::string* p = node.parentId(); p;) {
        const Node* parent = index.find(*p);
        if (!parent || !seen.insert(parent->id()).second) break;
        out.push_back(parent->id());
        p = parent->parentId();
    }
    return out;
}

// Keyframes of x and y hold positions in page coordinates, so they must move with the layer;
// otherwise the animation would play at the old place. Other tracks and values that are not finite
// numbers are left alone.
void shiftKeyframes(Json& n, double dx, double dy) {
    Json* tracks = n.contains("animations") ? &n["animations"] : nullptr;
    if (!tracks || !tracks->is_array()) return;
    for (Json& track : *tracks) {
        const std::string* property = stringField(track, "property");
        if (!property || (*property != "x" && *property != "y")) continue;
        Json* keys = track.contains("keyframes") ? &track["keyframes"] : nullptr;
        if (!keys || !keys->is_array()) continue;
        for (Json& k : *keys)
            if (auto v = finiteNumber(k, "value")) k["value"] = *v + (*property == "x" ? dx : dy);
    }
}

// Layouts closer than `margin` count as overlapping, but a gap of exactly `margin` does not. With
// b spanning 0 to 100 and a margin of 64, a page at x = 164 is clear, since 164 < 164 is false.
bool overlaps(const ArtboardLayout& a, const ArtboardLayout& b, double margin) {
    return a.x < b.x + b.width + margin && a.x + a.width + margin > b.x &&
           a.y < b.y + b.height + margin && a.y + a.height + margin > b.y;
}

} // namespace

std::string newComponentId() {
    return newId();
}

Result<ComponentFromSelection>
createComponentFromSelection(const PageDocument& doc, const std::vector<std::string>& selectedIds,
                             std::string_view name) {
    const NodeIndex index(doc);
    // Unknown ids are dropped and duplicates collapse in the set.
    std::unordered_set<std::string> selected;
    for (const std::string& id : selectedIds)
        if (index.find(id)) selected.insert(id);

    // 1. Roots (for the instance's parent), then the layers taken.
    std::vector<const Node*> roots;
    for (const NodePtr& n : doc.nodes)
        if (selected.count(n->id()) && !insideSelected(index, *n, selected))
            roots.push_back(n.get());
    if (roots.empty()) return Error{errors::kSelectLayer};
    // Every selected layer is taken, so a layer that is inside another one only through a
    // clip link moves along with its base instead of being left behind.
    std::unordered_set<std::string> taken = selected;
    // Descendants join `taken` but not `selected`, which still holds just the layers the user
    // named.
    for (const std::string& id : selected)
        for (const NodePtr& d : groupDescendants(doc, id))
            taken.insert(d->id());

    // 2. Visible bounding box.
    Bounds bounds;
    for (const NodePtr& n : doc.nodes) {
        if (!taken.count(n->id())) continue;
        const Json* visible = n->get("visible");
        // Hidden layers do not enlarge the box, yet they remain in `taken` and are still moved to
        // the master.
        if ((visible && visible->is_boolean() && !visible->get<bool>()) || isHiddenByGroup(doc, *n))
            continue;
        Rect r = transformedBounds(*n);
        bounds.add({r.x, r.y});
        bounds.add({r.x + r.width, r.y + r.height});
    }
    if (bounds.empty()) return Error{errors::kNoVisibleArea};
    // The exact box shifts the layers and places the instance, while the master's size is rounded:
    // a box 100.4 wide gives a master 100 wide and an instance 100.4 wide.
    const Rect box = bounds.rect();

    // 3. The master page.
    auto created =
        createDocument(std::max(1.0, std::round(box.width)), std::max(1.0, std::round(box.height)),
                       "transparent", {{"canvasType", "design"}});
    if (!created.ok()) return Error{created.error()};
    ComponentFromSelection out{std::move(created.value()), nullptr, {}};
    std::string trimmedName = trimmed(name);
    if (!trimmedName.empty()) out.master.header["name"] = trimmedName;
    // Walking the document instead of the set keeps the layers in their original order.
    for (const NodePtr& n : doc.nodes) {
        if (!taken.count(n->id())) continue;
        Json copy = n->json();
        copy["x"] = n->x() - box.x;
        copy["y"] = n->y() - box.y;
        shiftKeyframes(copy, -box.x, -box.y);
        // Links to layers staying on the host are cut, as their targets do not exist on the
        // master. Links among the taken layers stay valid because ids are kept.
        if (const std::string* p = n->parentId(); p && !taken.count(*p)) copy.erase("parentId");
        if (const std::string* c = n->clipTo(); c && !taken.count(*c)) copy.erase("clipTo");
        if (NodePtr moved = Node::make(std::move(copy))) out.master.nodes.push_back(moved);
    }

    // 4. The instance, under the nearest container holding every root.
    Json options = {{"x", box.x},
                    {"y", box.y},
                    {"width", box.width > 0 ? box.width : 1.0},
                    {"height", box.height > 0 ? box.height : 1.0},
                    {"sourceCanvasId", out.master.canvasId()}};
    if (!trimmedName.empty()) options["name"] = trimmedName;
    // The chain runs nearest first, so the first match is the closest shared container. With
    // chains [A, P] and [B, P], A fails and P is chosen. A single root passes at once with its own
    // parent, and without a shared container the instance gets no parent.
    for (const std::string& candidate : ancestorsOf(index, *roots.front())) {
        bool common = std::all_of(roots.begin() + 1, roots.end(), [&](const Node* r) {
            auto chain = ancestorsOf(index, *r);
            return std::find(chain.begin(), chain.end(), candidate) != chain.end();
        });
        if (common) {
            options["parentId"] = candidate;
            break;
        }
    }
    auto instance = createCanvasInstanceNode(options);
    if (!instance.ok()) return Error{instance.error()};
    out.instance = instance.value();

    // 5. The host without the selection; the instance takes the first one's place.
    out.doc.header = doc.header;
    size_t insertAt = std::numeric_limits<size_t>::max();
    for (const NodePtr& n : doc.nodes) {
        if (taken.count(n->id())) {
            // The output size at the first taken layer is the wanted index, and later sizes cannot
            // be smaller. For [A, B, C, D] with B and D taken, it is 1 and then 2, so the result
            // is [A, instance, C].
            insertAt = std::min(insertAt, out.doc.nodes.size());
            continue;
        }
        const std::string* clip = n->clipTo();
        // A remaining layer clipped to a taken one loses that link; the others are shared, not
        // copied.
        out.doc.nodes.push_back(clip && taken.count(*clip) ? n->without("clipTo") : n);
    }
    auto firstRegion = std::find_if(out.doc.nodes.begin(), out.doc.nodes.end(),
                                    [](const NodePtr& n) { return n->isRegion(); });
    // Keeps the instance ahead of the first region, even when the selection itself lay behind one.
    insertAt = std::min(insertAt, static_cast<size_t>(firstRegion - out.doc.nodes.begin()));
    out.doc.nodes.insert(out.doc.nodes.begin() + insertAt, out.instance);
    return out;
}

Result<ComponentPageResult> createComponentPage(const Project& project, std::string_view hostPageId,
                                                const PageDocument& hostDoc,
                                                const PageDocument& master,
                                                std::string_view label) {
    auto host = std::find_if(project.pages.begin(), project.pages.end(),
                             [&](const PageRecord& p) { return p.id == hostPageId; });
    if (host == project.pages.end()) return Error{errors::kPageMissing};

    // Copying the project here leaves `host` pointing into the original, which is why the copy's
    // page is later reached by index.
    ComponentPageResult out{project, newPageId()};
    PageDocument page = master;
    page.header["isCanvasRoot"] = true;
    // An existing id must be kept, since the instance refers to the master by it. Only a blank one
    // is replaced.
    if (trimmed(page.canvasId()).empty()) page.header["canvasId"] = newPageId();

    PageRecord record;
    record.id = out.pageId;
    std::string text = trimmed(label);
    if (text.empty())
        if (const std::string* n = stringField(master.header, "name")) text = trimmed(*n);
    record.label = text.empty() ? "Component" : text;
    record.document = std::move(page);

    // A host without a stored layout is treated as lying at the origin with its document's size.
    ArtboardLayout hostLayout{0, 0, host->document.width(), host->document.height()};
    if (auto it = project.editorArtboardLayouts.find(host->id);
        it != project.editorArtboardLayouts.end())
        hostLayout = it->second;
    // Reads the size from `record`, so it has to come before the record is moved into the page
    // list.
    ArtboardLayout placed{hostLayout.x + hostLayout.width + kComponentPageGap, hostLayout.y,
                          record.document.width(), record.document.height()};
    // Each pass moves strictly right past one layout, so this ends after at most one pass
    // per layout.
    for (size_t pass = 0; pass <= project.editorArtboardLayouts.size(); ++pass) {
        // A move can land the page on a layout checked earlier in the same pass, so passes repeat
        // until one makes no move.
        bool moved = false;
        for (const auto& [id, layout] : project.editorArtboardLayouts) {
            if (!overlaps(placed, layout, kComponentPageGap)) continue;
            // Only x changes. With the page at 864 and a layout spanning 900 to 1300, it moves to
            // 1300 + 64 = 1364.
            placed.x = layout.x + layout.width + kComponentPageGap;
            moved = true;
        }
        if (!moved) break;
    }

    out.project.pages[host - project.pages.begin()].document = hostDoc;
    out.project.pages.push_back(std::move(record));
    out.project.editorArtboardLayouts[out.pageId] = placed;
    out.project.editingNodeId = out.pageId;
    // The new page is added to the open pages without creating a duplicate entry.
    if (std::find(out.project.editingNodeIds.begin(), out.project.editingNodeIds.end(),
                  out.pageId) == out.project.editingNodeIds.end())
        out.project.editingNodeIds.push_back(out.pageId);
    out.project.isDirty = true;
    return out;
}

} // namespace zuv::doc
