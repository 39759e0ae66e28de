// Insertion, grouping, ungrouping and moving into groups.

#include "edit_errors.h"
#include "list_edit.h"
#include "selection_units.h"
#include "structure_edits.h"

#include "document/builders.h"
#include "document/geometry.h"

#include <algorithm>

namespace zuv::doc::edit {

namespace {

// Gives the list index a new node is inserted at. Regions go to the very end. A node with a known
// parent goes right after that parent's block, capped at the first region: with a block ending at
// 4 and regions starting at 9 the answer is 5. A node with no parent, or one whose parent id is
// not found, goes just below the regions.
int insertionPoint(const StructureIndex& index, const std::vector<NodePtr>& nodes,
                   const Node& node) {
    int regions = firstRegion(nodes);
    if (node.isRegion()) return int(nodes.size());
    if (const std::string* p = node.parentId()) {
        if (int parent = index.indexOf(*p); parent >= 0)
            return std::min(index.blockEnd(parent) + 1, regions);
    }
    return regions;
}

// Adds two opposite corners of each node's box to the bounds. Boxes at (10,10) sized 20 by 20 and
// at (50,0) sized 30 by 40 give x 10, y 0, width 70, height 40. With transformed set, the bounds
// after the node's transform are used instead of its raw box.
Rect boxUnion(const StructureIndex& index, const std::vector<int>& positions, bool transformed) {
    Bounds b;
    for (int p : positions) {
        Rect r = transformed ? transformedBounds(index.node(p)) : index.node(p).box();
        b.add({r.x, r.y});
        b.add({r.x + r.width, r.y + r.height});
    }
    return b.rect();
}

// Positions refer to the index the plan was made from, so they hold only until that list changes.
// A parent of -1 means the members share no container.
struct GroupPlan {
    std::vector<int> members;
    int parent = -1;
};

Result<GroupPlan> planGroup(const StructureIndex& index, const EditSelection& selection,
                            bool frame) {
    // Reducing to the outermost units means a container selected together with its own child
    // counts as one member. The count check below therefore refuses that pair for a group but
    // accepts it for a frame.
    std::vector<int> members = index.outermost(selectionUnits(index, selection));
    if (members.empty()) return Error{kNoSelection};
    if (members.size() < (frame ? 1u : 2u)) return Error{kTooFewNodes};
    if (anyLocked(index, members)) return Error{kNodeLocked};
    // Regions stay above every other node; a container among them would break that.
    for (int m : members)
        if (index.node(m).isRegion()) return Error{kRegion};
    return GroupPlan{members, commonParent(index, members)};
}

} // namespace

EditOutcome insertNode(const PageDocument& doc, NodePtr node) {
    if (!node) return Error{kInvalidResult};
    StructureIndex index(doc.nodes);
    // Ids must be unique in the document, because parent and clip links are resolved through them.
    if (index.indexOf(node->id()) >= 0) return Error{kBadTarget};
    std::vector<NodePtr> nodes = doc.nodes;
    int at = insertionPoint(index, nodes, *node);
    // The id is saved first because node is moved into the block on the next line and is still
    // needed for the selection.
    std::string id = node->id();
    insertBlock(nodes, at, {std::move(node)});
    return finish(doc, std::move(nodes), {{id}, {}});
}

EditOutcome groupSelection(const PageDocument& doc, const EditSelection& selection,
                           const GroupOptions& options) {
    StructureIndex index(doc.nodes);
    auto plan = planGroup(index, selection, options.frame);
    if (!plan) return Error{plan.error()};
    const std::vector<int>& members = plan->members;
    Rect box = boxUnion(index, members, options.frame);
    Json o = {{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}};
    // The new container takes the place of its members under their shared parent, so grouping
    // inside a frame stays inside that frame.
    if (plan->parent >= 0) o["parentId"] = index.node(plan->parent).id();
    if (options.section) o["section"] = true;
    if (!options.name.empty()) o["name"] = options.name;
    NodePtr group = createGroupNode(o);
    // A frame is a group node with extra fields patched on. The null check lets a failed creation
    // fall through to the single test below, which also catches a failed patch.
    if (group && options.frame)
        group = group->with({{"isFrame", true},
                             {"frame", true},
                             {"containerType", "frame"},
                             {"fill", "transparent"},
                             {"strokeWidth", 0},
                             {"strokeHidden", true},
                             {"clipContent", false}});
    if (!group) return Error{kInvalidResult};
    std::vector<NodePtr> nodes = doc.nodes;
    // Members are relinked by position before the group is inserted, since the insertion shifts
    // the positions from that point on. The edits go to a copy of the list, so an early return
    // leaves doc as it was.
    for (int m : members) {
        NodePtr moved = nodes[size_t(m)]->with({{"parentId", group->id()}});
        if (!moved) return Error{kInvalidResult};
        nodes[size_t(m)] = std::move(moved);
    }
    // The container takes the position of its first member and so comes before its members in the
    // list. It becomes both the selected id and the selected group.
    insertBlock(nodes, members.front(), {group});
    return finish(doc, std::move(nodes), {{group->id()}, group->id()});
}

EditOutcome frameSelection(const PageDocument& doc, const EditSelection& selection) {
    return groupSelection(doc, selection, {false, true, {}});
}

EditOutcome createSection(const PageDocument& doc, const EditSelection& selection,
                          const std::string& name) {
    return groupSelection(doc, selection, {true, false, name});
}

bool canGroupSelection(const PageDocument& doc, const EditSelection& selection) {
    StructureIndex index(doc.nodes);
    // The second test is the stricter one: two selected units where one lies inside the other
    // leave a single outermost unit, and that cannot be grouped.
    return selectionUnits(index, selection).size() >= 2 &&
           index.outermost(selectionUnits(index, selection)).size() >= 2;
}

bool canFrameSelection(const PageDocument& doc, const EditSelection& selection) {
    StructureIndex index(doc.nodes);
    // Asks the same planner that groupSelection uses, so the lock and region checks give the same
    // answer here as in the edit.
    return planGroup(index, selection, true).ok();
}

namespace {

// Containers the ungroup removes: selected, unlocked, and holding no locked member (the
// members' parent links change).
std::vector<int> ungroupSet(const StructureIndex& index, const EditSelection& selection,
                            bool booleansOnly) {
    std::vector<int> out;
    for (int p : selectionUnits(index, selection)) {
        const Node& n = index.node(p);
        // Units that do not qualify are skipped instead of failing the edit, so a mixed selection
        // still ungroups the containers that can be.
        if (!n.isContainer() || (booleansOnly && !n.isBoolean()) || index.locked(p)) continue;
        std::vector<int> members = index.children(p);
        if (std::any_of(members.begin(), members.end(), [&](int m) { return index.ownLocked(m); }))
            continue;
        out.push_back(p);
    }
    return out;
}

// Builds a new list without the removed containers and repairs the links that pointed at them. A
// node whose parent is removed moves to the first surviving ancestor, or loses its parent if there
// is none. With A holding B and B holding a leaf, removing B alone puts the leaf in A, while
// removing both puts it at the root.
EditOutcome ungroup(const PageDocument& doc, const EditSelection& selection, bool booleansOnly) {
    StructureIndex index(doc.nodes);
    std::vector<int> removed = ungroupSet(index, selection, booleansOnly);
    if (removed.empty()) {
        bool any = !selectionUnits(index, selection).empty();
        // A selection with nothing to ungroup is reported as no change, while an empty one is an
        // error.
        return any ? EditOutcome(unchanged(doc, selection)) : EditOutcome(Error{kNoSelection});
    }
    std::vector<char> gone(doc.nodes.size(), 0);
    for (int r : removed)
        gone[size_t(r)] = 1;
    std::vector<NodePtr> nodes;
    nodes.reserve(doc.nodes.size());
    std::vector<std::string> freed;
    for (int i = 0; i < index.size(); ++i) {
        if (gone[size_t(i)]) continue;
        NodePtr n = doc.nodes[size_t(i)];
        Json patch = Json::object();
        int parent = index.parent(i);
        if (parent >= 0 && gone[size_t(parent)]) {
            int survivor = -1;
            // Several nested containers can go at once, so the direct parent's own parent may be
            // gone too and the search has to continue upwards.
            for (int a : index.ancestors(i))
                if (!gone[size_t(a)]) {
                    survivor = a;
                    break;
                }
            if (survivor >= 0) patch["parentId"] = index.node(survivor).id();
            // Only nodes whose direct parent went are collected. They become the new selection,
            // while deeper descendants keep their parent and are left out.
            freed.push_back(n->id());
        }
        int clip = index.clipBase(i);
        // A clip link to a removed container has no base left, so it is dropped even if the node's
        // parent survives.
        bool dropClip = clip >= 0 && gone[size_t(clip)];
        bool dropParent = parent >= 0 && gone[size_t(parent)] && !patch.contains("parentId");
        if (!patch.empty()) n = n->with(patch);
        if (n && dropClip) n = n->without("clipTo");
        if (n && dropParent) n = n->without("parentId");
        if (!n) return Error{kInvalidResult};
        nodes.push_back(std::move(n));
    }
    return finish(doc, std::move(nodes), {freed, {}});
}

} // namespace

EditOutcome ungroupSelection(const PageDocument& doc, const EditSelection& selection) {
    return ungroup(doc, selection, false);
}

EditOutcome releaseBoolean(const PageDocument& doc, const EditSelection& selection) {
    return ungroup(doc, selection, true);
}

bool canUngroupSelection(const PageDocument& doc, const EditSelection& selection) {
    StructureIndex index(doc.nodes);
    return !ungroupSet(index, selection, false).empty();
}

// Validates the whole request first, then moves the nodes one at a time. A refusal therefore comes
// before any node has been moved.
EditOutcome moveIntoGroup(const PageDocument& doc, const std::vector<std::string>& ids,
                          const std::string& groupId) {
    PageDocument current = doc;
    {
        StructureIndex index(doc.nodes);
        int target = index.indexOf(groupId);
        if (target < 0) return Error{kNodeMissing};
        if (!index.node(target).isContainer()) return Error{kNotContainer};
        if (index.locked(target)) return Error{kNodeLocked};
        std::vector<int> moved = index.outermost(positionsOf(index, ids));
        if (moved.empty()) return Error{ids.empty() ? kNoSelection : kNodeMissing};
        for (int m : moved) {
            if (index.locked(m)) return Error{kNodeLocked};
            if (index.node(m).isRegion()) return Error{kRegion};
        }
        std::vector<int> deps = index.dependants(moved);
        // The target must not be one of the moved nodes or depend on one, or the group would end
        // up inside itself.
        if (std::binary_search(deps.begin(), deps.end(), target)) return Error{kParentCycle};
        // A single node that is already in the group is an error. In a longer list such nodes pass
        // this test and are skipped in the loop below.
        if (moved.size() == 1 && index.parent(moved.front()) == target)
            return Error{kAlreadyMember};
    }
    // One after another in document order; each move keeps the others' positions valid by id.
    std::vector<std::string> order;
    {
        StructureIndex index(doc.nodes);
        order = idsAt(index, index.outermost(positionsOf(index, ids)));
    }
    std::vector<NodePtr> nodes = doc.nodes;
    for (const std::string& id : order) {
        // The index is rebuilt on every pass because the previous move changed both positions and
        // links.
        StructureIndex index(nodes);
        int m = index.indexOf(id);
        if (m < 0 || index.parent(m) == index.indexOf(groupId)) continue;
        std::vector<int> deps = index.dependants({m});
        Split split = takeOut(nodes, deps);
        for (NodePtr& n : split.taken)
            if (n->id() == id) n = n->with({{"parentId", groupId}});
        if (std::any_of(split.taken.begin(), split.taken.end(), [](const NodePtr& n) { return !n; }))
            return Error{kInvalidResult};
        StructureIndex restIndex(split.rest);
        int target = restIndex.indexOf(groupId);
        // The target is looked up again in the list without the moved block, as taking it out may
        // have shifted the group. Inserting after the block's end keeps the order: if the block
        // ends at 3, the first node lands at 4, the block then ends at 4 and a second node taken
        // from behind it lands at 5.
        int at = target < 0 ? int(split.rest.size()) : restIndex.blockEnd(target) + 1;
        // The moved node heads its block: its dependants follow it.
        std::stable_partition(split.taken.begin(), split.taken.end(),
                              [&](const NodePtr& n) { return n->id() == id; });
        insertBlock(split.rest, at, split.taken);
        nodes = std::move(split.rest);
        // The move can part a node from its clip base, so links are put right before the next pass
        // indexes the list.
        normalizeClipLinks(nodes);
    }
    return finish(doc, std::move(nodes), {order, {}});
}

} // namespace zuv::doc::edit
