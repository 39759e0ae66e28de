// Clipping masks and boolean containers.

#include "edit_errors.h"
#include "list_edit.h"
#include "selection_units.h"
#include "structure_edits.h"

#include "document/builders.h"
#include "document/normalise.h"
#include "document/queries.h"

#include <algorithm>

namespace zuv::doc::edit {

namespace {

bool isAdjustment(const Node& n) {
    return n.kind() == NodeKind::Adjustment;
}

// An explicit false is what hides a node; a missing or non-boolean "visible" counts as shown.
bool hidden(const Node& n) {
    const Json* v = n.get("visible");
    return v && v->is_boolean() && !v->get<bool>();
}

// Can be clipped: not locked, not a region, group or adjustment layer.
bool clippable(const StructureIndex& index, int i) {
    const Node& n = index.node(i);
    return !index.locked(i) && !n.isRegion() && !n.isGroup() && !isAdjustment(n);
}

// Locking is not tested here, because the link is stored on the clipped node and the base's record
// does not change. A hidden node is refused as a base, though clippable lets it be clipped itself.
bool usableBase(const Node& n) {
    return !hidden(n) && !n.isRegion() && !n.isGroup() && !isAdjustment(n);
}

// Whether base's clip chain reaches node (a loop through the new link).
bool clipChainReaches(const StructureIndex& index, int base, int node) {
    // Remembers the nodes passed, so a loop already in the document that does not include node
    // ends the walk with false instead of running on. When base is node itself, the first step
    // returns true.
    std::vector<int> seen;
    for (int i = base; i >= 0; i = index.clipBase(i)) {
        if (i == node) return true;
        if (std::find(seen.begin(), seen.end(), i) != seen.end()) return false;
        seen.push_back(i);
    }
    return false;
}

// Nodes sharing a parent, in list order: the members of a container, or the top level.
class Siblings {
  public:
    // Walks positions upwards, which leaves top_ in ascending order for the binary search in
    // createClippingMask. The index is held by reference and must outlive this object.
    explicit Siblings(const StructureIndex& index) : index_(index) {
        for (int i = 0; i < index.size(); ++i)
            if (index.parent(i) < 0) top_.push_back(i);
    }
    std::vector<int> of(int i) const {
        int p = index_.parent(i);
        return p < 0 ? top_ : index_.children(p);
    }

  private:
    const StructureIndex& index_;
    std::vector<int> top_;
};

} // namespace

EditOutcome clipNodeInto(const PageDocument& doc, const std::string& nodeId,
                         const std::string& baseId) {
    StructureIndex index(doc.nodes);
    int node = index.indexOf(nodeId), base = index.indexOf(baseId);
    if (node < 0 || base < 0) return Error{kNodeMissing};
    // Tested ahead of clippable, which also rejects a locked node, so that the caller gets the
    // lock's own code.
    if (index.locked(node)) return Error{kNodeLocked};
    if (!clippable(index, node) || !usableBase(index.node(base))) return Error{kClipInvalid};
    // The base must come earlier in the list under the same parent: node 5 can clip to its sibling
    // 3, but 3 cannot clip to 5.
    if (index.parent(node) != index.parent(base) || base >= node) return Error{kClipInvalid};
    if (clipChainReaches(index, base, node)) return Error{kClipCycle};
    if (index.clipBase(node) == base) return Error{kClipInvalid};
    std::vector<NodePtr> nodes = doc.nodes;
    nodes[size_t(node)] = nodes[size_t(node)]->with({{"clipTo", baseId}});
    return finish(doc, std::move(nodes), {{nodeId}, {}});
}

// Gives each selected node its own base, the nearest usable sibling before it; nodes that cannot
// be clipped or find no base are skipped instead of refusing the edit. Links are read from the
// index of the unedited document, and a base may itself be selected, so selecting siblings 5 and 7
// above 2 clips 7 to 5 and 5 to 2.
EditOutcome createClippingMask(const PageDocument& doc, const EditSelection& selection) {
    StructureIndex index(doc.nodes);
    std::vector<int> selected = positionsOf(index, selection.ids);
    if (selected.empty()) return Error{kNoSelection};
    Siblings siblings(index);
    std::vector<NodePtr> nodes = doc.nodes;
    for (int i : selected) {
        if (!clippable(index, i)) continue;
        std::vector<int> level = siblings.of(i);
        auto at = std::lower_bound(level.begin(), level.end(), i);
        int base = -1;
        // Steps back before testing, so the node itself is not tried but the first sibling is. In
        // a level of 2, 5, 7 with 5 hidden, node 7 gets base 2; node 2 has nothing below it and
        // base stays -1.
        for (auto it = at; it != level.begin();) {
            --it;
            if (usableBase(index.node(*it))) {
                base = *it;
                break;
            }
        }
        if (base < 0 || index.clipBase(i) == base || clipChainReaches(index, base, i)) continue;
        nodes[size_t(i)] = nodes[size_t(i)]->with({{"clipTo", index.node(base).id()}});
    }
    return finish(doc, std::move(nodes), selection);
}

EditOutcome releaseClippingMask(const PageDocument& doc, const EditSelection& selection) {
    StructureIndex index(doc.nodes);
    std::vector<int> targets = positionsOf(index, selection.ids);
    // Tests the ids given, not the positions found, so a selection whose ids no longer name nodes
    // does not release the whole page.
    if (selection.ids.empty())
        for (int i = 0; i < index.size(); ++i)
            targets.push_back(i);
    std::vector<NodePtr> nodes = doc.nodes;
    // Looks for the field, not for a resolved base, so a link to a node that is gone is cleared
    // too.
    for (int i : targets)
        if (index.node(i).has("clipTo") && !index.locked(i))
            nodes[size_t(i)] = nodes[size_t(i)]->without("clipTo");
    return finish(doc, std::move(nodes), selection);
}

bool hasClippedSelection(const PageDocument& doc, const EditSelection& selection) {
    StructureIndex index(doc.nodes);
    for (int i : positionsOf(index, selection.ids))
        if (index.node(i).clipTo()) return true;
    return false;
}

namespace {

bool knownOperation(const std::string& op) {
    return std::find(BOOLEAN_OPERATIONS.begin(), BOOLEAN_OPERATIONS.end(), op) !=
           BOOLEAN_OPERATIONS.end();
}

std::vector<NodePtr> nodesAt(const PageDocument& doc, const std::vector<int>& positions) {
    std::vector<NodePtr> out;
    for (int p : positions)
        out.push_back(doc.nodes[size_t(p)]);
    return out;
}

} // namespace

bool canCombineSelection(const PageDocument& doc, const EditSelection& selection) {
    StructureIndex index(doc.nodes);
    std::vector<int> units = selectionUnits(index, selection);
    // Must agree with combineSelected, which accepts a lone boolean in order to change its
    // operation.
    if (units.size() == 1 && index.node(units[0]).isBoolean()) return !index.locked(units[0]);
    std::vector<int> members = index.outermost(units);
    return canCombine(nodesAt(doc, members)) && !anyLocked(index, members);
}

EditOutcome combineSelected(const PageDocument& doc, const EditSelection& selection,
                            const std::string& operation) {
    if (!knownOperation(operation)) return Error{kBadOperation};
    StructureIndex index(doc.nodes);
    std::vector<int> units = selectionUnits(index, selection);
    if (units.empty()) return Error{kNoSelection};
    std::vector<NodePtr> nodes = doc.nodes;
    if (units.size() == 1 && index.node(units[0]).isBoolean()) {
        int b = units[0];
        if (index.locked(b)) return Error{kNodeLocked};
        // Choosing the operation the boolean already has is allowed but reported as no change, so
        // it makes no history entry.
        if (index.node(b).string("operation") == operation) return unchanged(doc, selection);
        nodes[size_t(b)] = nodes[size_t(b)]->with({{"operation", operation}});
        return finish(doc, std::move(nodes), selection);
    }
    std::vector<int> members = index.outermost(units);
    if (members.size() < 2) return Error{kTooFewNodes};
    if (anyLocked(index, members)) return Error{kNodeLocked};
    if (!canCombine(nodesAt(doc, members))) return Error{kCannotCombine};
    int parent = commonParent(index, members);
    NodePtr boolean = createBooleanNode(nodesAt(doc, members), operation,
                                        parent >= 0 ? index.node(parent).id() : std::string());
    if (!boolean) return Error{kInvalidResult};
    std::vector<char> inside(doc.nodes.size(), 0);
    for (int m : members)
        inside[size_t(m)] = 1;
    // Clip links across the combination's edge are cut; a locked node outside that clips to
    // a member would change, so that refuses the whole edit.
    for (int i = 0; i < index.size(); ++i) {
        // With members 3 and 5, node 4 clipped to 3 has flags 0 and 1 and loses its link, while 5
        // clipped to 3 has 1 and 1 and keeps it. Just the members are flagged, so a link between
        // two nodes inside a member compares 0 with 0 and stays.
        int c = index.clipBase(i);
        if (c < 0 || inside[size_t(i)] == inside[size_t(c)]) continue;
        if (!inside[size_t(i)] && index.locked(i)) return Error{kNodeLocked};
        nodes[size_t(i)] = nodes[size_t(i)]->without("clipTo");
    }
    // Builds on the entries in nodes, not on doc.nodes, so that the links cut above stay cut.
    for (int m : members)
        nodes[size_t(m)] = nodes[size_t(m)]->with({{"parentId", boolean->id()}});
    // Comes last because the member positions refer to the list before insertion; the boolean goes
    // in ahead of the first member.
    insertBlock(nodes, members.front(), {boolean});
    return finish(doc, std::move(nodes), {{boolean->id()}, {}});
}

} // namespace zuv::doc::edit
