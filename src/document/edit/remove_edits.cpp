// Deletion with dependants.

#include "edit_errors.h"
#include "list_edit.h"
#include "selection_units.h"
#include "structure_edits.h"

#include <algorithm>

namespace zuv::doc::edit {

// Marks the nodes to go in `gone`, extends the marks to emptied containers, and only then builds
// the new list, so the index stays valid throughout. A refused node does not stop the others.
EditOutcome removeIds(const PageDocument& doc, const std::vector<std::string>& ids) {
    StructureIndex index(doc.nodes);
    std::vector<int> given = positionsOf(index, ids);
    if (given.empty()) return Error{ids.empty() ? kNoSelection : kNodeMissing};
    std::vector<char> gone(doc.nodes.size(), 0);
    bool refused = false;
    for (int g : given) {
        if (index.locked(g)) {
            refused = true;
            continue;
        }
        // The node goes with its members; a locked member, or a locked node clipped to any
        // of them, would be changed, so the node stays.
        std::vector<int> taken = index.descendants({g});
        taken.push_back(g);
        bool touchesLock = false;
        for (int t : taken) {
            // A lock inherited from above was ruled out by the check on g, so each member's own
            // lock is enough here.
            touchesLock = touchesLock || index.ownLocked(t);
            for (int c : index.clippedBy(t))
                touchesLock = touchesLock || index.locked(c);
        }
        if (touchesLock) {
            refused = true;
            continue;
        }
        for (int t : taken)
            gone[size_t(t)] = 1;
    }
    // Plain groups and booleans left without members go too, climbing as they empty.
    std::vector<int> work;
    for (int i = 0; i < index.size(); ++i)
        if (gone[size_t(i)]) work.push_back(i);
    while (!work.empty()) {
        int i = work.back();
        work.pop_back();
        int p = index.parent(i);
        // Only parents of removed nodes are visited, so a group that was already empty stays. If G
        // is the only member of H, deleting G's last members removes G, which is pushed in turn
        // and takes H with it.
        if (p < 0 || gone[size_t(p)]) continue;
        const Node& container = index.node(p);
        if (container.isFrame() || container.isSection() || index.locked(p)) continue;
        std::vector<int> members = index.children(p);
        if (std::all_of(members.begin(), members.end(), [&](int m) { return gone[size_t(m)]; })) {
            bool clippedByLock = false;
            // Removing the container would cut the clip link of a locked node that survives, so
            // the empty container stays.
            for (int c : index.clippedBy(p))
                clippedByLock = clippedByLock || (!gone[size_t(c)] && index.locked(c));
            if (clippedByLock) continue;
            gone[size_t(p)] = 1;
            work.push_back(p);
        }
    }
    std::vector<NodePtr> nodes;
    nodes.reserve(doc.nodes.size());
    for (int i = 0; i < index.size(); ++i) {
        if (gone[size_t(i)]) continue;
        int c = index.clipBase(i);
        if (c >= 0 && gone[size_t(c)])
            nodes.push_back(doc.nodes[size_t(i)]->without("clipTo"));
        else
            nodes.push_back(doc.nodes[size_t(i)]);
    }
    // Equal sizes mean that nothing was removed; a refusal beside a successful removal goes
    // unreported.
    if (nodes.size() == doc.nodes.size() && refused) return Error{kNodeLocked};
    return finish(doc, std::move(nodes), {});
}

} // namespace zuv::doc::edit
