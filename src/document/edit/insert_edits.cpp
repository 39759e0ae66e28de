// Insertion at a point: the frame under the point takes the new node, and a new frame
// adopts what it was drawn over.

#include "edit_errors.h"
#include "list_edit.h"
#include "structure_edits.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc::edit {

namespace {

// A new frame with a side below this adopts nothing, though it is still inserted.
constexpr double kMinAdoptingSide = 4;

// Only an explicit false hides a node; a missing or non-boolean value counts as visible.
bool hidden(const Node& n) {
    const Json* v = n.get("visible");
    return v && v->is_boolean() && !v->get<bool>();
}

bool frameLike(const Node& n) {
    return n.isFrame() || n.isSection();
}

// The point is converted to the node's own coordinates, so the test is a plain box check even for
// a transformed node. Points on the edges count as inside.
bool contains(const Node& n, Point page) {
    Point p = pageToLocal(n, page);
    return p.x >= 0 && p.y >= 0 && p.x <= n.width() && p.y <= n.height();
}

// Clipping is the default: it is off only when clipContent is an explicit false.
bool clipsContent(const Node& frame) {
    const Json* c = frame.get("clipContent");
    return !(c && c->is_boolean() && !c->get<bool>());
}

} // namespace

int frameUnderPoint(const PageDocument& doc, Point point) {
    StructureIndex index(doc.nodes);
    // Runs from the end of the list, so of several frames under the point the one latest in the
    // list wins.
    for (int i = index.size() - 1; i >= 0; --i) {
        const Node& n = index.node(i);
        if (!frameLike(n) || hidden(n) || index.locked(i) || index.hiddenByGroup(i)) continue;
        if (!contains(n, point)) continue;
        bool visibleThere = true;
        for (int a : index.ancestors(i)) {
            // A nested frame can reach outside a clipping ancestor. Where that ancestor does not
            // contain the point, the nested frame is cut off there and must not take the node.
            const Node& up = index.node(a);
            if (up.isFrame() && clipsContent(up) && !contains(up, point)) visibleThere = false;
        }
        if (visibleThere) return i;
    }
    return -1;
}

EditOutcome insertNodeAt(const PageDocument& doc, NodePtr node, Point point) {
    if (!node) return Error{kInvalidResult};
    // A node that already names a parent keeps it, and a region is never put into a frame.
    if (!node->parentId() && !node->isRegion()) {
        int frame = frameUnderPoint(doc, point);
        if (frame >= 0) node = node->with({{"parentId", doc.nodes[size_t(frame)]->id()}});
        if (!node) return Error{kInvalidResult};
    }
    EditOutcome inserted = insertNode(doc, node);
    if (!inserted || !frameLike(*node)) return inserted;
    if (truthy(node->get("locked")) || node->width() < kMinAdoptingSide ||
        node->height() < kMinAdoptingSide)
        return inserted;

    // Adoption, on the list with the new frame in it.
    const std::vector<NodePtr>& list = inserted->doc.nodes;
    StructureIndex index(list);
    int f = index.indexOf(node->id());
    const Node& frame = index.node(f);
    const double area = frame.width() * frame.height();
    std::vector<int> adopted;
    for (int i = 0; i < index.size(); ++i) {
        // Only siblings of the new frame are candidates, so nodes deep inside other containers are
        // not pulled out of them.
        if (i == f || index.parent(i) != index.parent(f)) continue;
        const Node& n = index.node(i);
        if (n.isRegion() || hidden(n) || index.locked(i)) continue;
        // Compares areas, not sides: a 100 by 50 frame (5000) may adopt an 80 by 60 node (4800)
        // but not an 80 by 70 one (5600).
        if (n.width() * n.height() > area) continue;
        Point centre = localToPage(n, {n.width() / 2, n.height() / 2});
        if (contains(frame, centre)) adopted.push_back(i);
    }
    if (adopted.empty()) return inserted;
    std::vector<int> moving = index.dependants(adopted);
    // The frame may itself depend on an adopted node and must stay in the list, since it is the
    // place the others are inserted after.
    moving.erase(std::remove(moving.begin(), moving.end(), f), moving.end());
    if (std::any_of(moving.begin(), moving.end(), [&](int m) { return index.locked(m); }))
        return inserted;
    Split split = takeOut(list, moving);
    // Only the adopted nodes get the new parent; their dependants travel along with their links
    // unchanged.
    for (size_t k = 0; k < moving.size(); ++k)
        if (std::binary_search(adopted.begin(), adopted.end(), moving[k]))
            split.taken[k] = split.taken[k]->with({{"parentId", node->id()}});
    int at = restPositionOf(split.rest, node->id()) + 1;
    insertBlock(split.rest, at, split.taken);
    // Finishing against the original doc makes insertion and adoption one edit, with the selection
    // taken from the insertion.
    EditResult out = finish(doc, std::move(split.rest), inserted->selection);
    return out;
}

} // namespace zuv::doc::edit
