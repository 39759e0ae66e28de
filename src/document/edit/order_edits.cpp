// Layer order: stepping, front and back, and drops from the layers panel. Each moved block
// is a node's dependants (its members and the nodes clipped to it), so clipping stacks and
// groups move whole; locked nodes are barriers that nothing crosses.

#include "edit_errors.h"
#include "list_edit.h"
#include "selection_units.h"
#include "structure_edits.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zuv::doc::edit {

namespace {

// Nodes with the given parent position (-1: the top level), in list order.
std::vector<int> levelOf(const StructureIndex& index, int parent) {
    if (parent >= 0) return index.children(parent);
    std::vector<int> top;
    for (int i = 0; i < index.size(); ++i)
        if (index.parent(i) < 0) top.push_back(i);
    return top;
}

// Steps one base; false when it is skipped.
bool stepBase(std::vector<NodePtr>& nodes, const StructureIndex& index, const std::string& baseId,
              const std::vector<std::string>& baseIds, int direction, bool& locked) {
    int d = index.indexOf(baseId);
    if (d < 0) return false;
    // The block that moves with d. It has to be sorted, since the binary search, the set
    // difference and takeOut below all depend on that.
    std::vector<int> u = index.dependants({d});
    std::vector<int> level = levelOf(index, index.parent(d));
    auto inU = [&](int i) { return std::binary_search(u.begin(), u.end(), i); };
    // The nearest sibling in the step's direction that does not move along with d; without one, d
    // is already at the end of its level.
    int neighbour = -1;
    auto at = std::lower_bound(level.begin(), level.end(), d);
    if (direction > 0) {
        for (auto it = at + 1; it < level.end(); ++it)
            if (!inU(*it)) {
                neighbour = *it;
                break;
            }
    } else {
        for (auto it = at; it != level.begin();) {
            --it;
            if (!inU(*it)) {
                neighbour = *it;
                break;
            }
        }
    }
    if (neighbour < 0) return false;
    // A sibling clipped to another node stands for its whole stack, so the step passes the stack's
    // base and everything on it instead of landing between them.
    int g = index.clipRoot(neighbour);
    const std::string& gid = index.node(g).id();
    // Two moving bases never pass each other: in [C, A, B] with A and B stepping forward, B has no
    // neighbour and A stops at B, so their order holds.
    if (std::find(baseIds.begin(), baseIds.end(), gid) != baseIds.end()) return false;
    // A step never exchanges a region with an ordinary node, which keeps the boundary between them
    // in place.
    if (index.node(d).isRegion() != index.node(g).isRegion()) return false;
    std::vector<int> gDeps = index.dependants({g});
    if (anyLocked(index, u) || anyLocked(index, gDeps)) {
        locked = true;
        return false;
    }
    // g's block without the nodes that move with d.
    std::vector<int> gRest;
    std::set_difference(gDeps.begin(), gDeps.end(), u.begin(), u.end(), std::back_inserter(gRest));
    if (gRest.empty()) return false;
    Split split = takeOut(nodes, u);
    // Forward goes after the last node of g's block, backward before its first. In [A, G, g1] with
    // g1 inside G, stepping A forward gives restPosition 1 for g1, so A is inserted at 2: [G, g1,
    // A].
    int at2 = direction > 0 ? restPosition(u, gRest.back()) + 1 : restPosition(u, gRest.front());
    insertBlock(split.rest, at2, split.taken);
    if (sameNodes(split.rest, nodes)) return false;
    nodes = std::move(split.rest);
    return true;
}

} // namespace

EditOutcome reorderNodes(const PageDocument& doc, const std::vector<std::string>& ids,
                         int direction) {
    if (ids.empty() || direction == 0) return Error{kNoSelection};
    if (doc.nodes.size() < 2) return unchanged(doc, {ids, {}});
    StructureIndex index(doc.nodes);
    std::vector<int> given = positionsOf(index, ids);
    if (given.empty()) return Error{kNodeMissing};
    std::vector<int> bases;
    for (int p : given)
        bases.push_back(index.clipRoot(p));
    std::sort(bases.begin(), bases.end());
    bases.erase(std::unique(bases.begin(), bases.end()), bases.end());
    // A base inside another chosen base already moves with it; stepping it as well would also
    // shift it within its container.
    std::vector<int> kept;
    for (int b : bases) {
        bool covered = false;
        for (int a : index.ancestors(b))
            covered = covered || std::binary_search(bases.begin(), bases.end(), a);
        if (!covered) kept.push_back(b);
    }
    // The node nearest the target end steps first and clears the way: in [A, B, C] with A and B
    // forward, B passes C, then A passes C, giving [C, A, B]. Starting with A would stop it at B.
    if (direction > 0) std::reverse(kept.begin(), kept.end()); // frontmost first
    // Ids are kept instead of positions, because each successful step makes the positions stale.
    std::vector<std::string> baseIds = idsAt(index, kept);
    std::vector<NodePtr> nodes = doc.nodes;
    bool any = false, locked = false;
    for (size_t k = 0; k < baseIds.size(); ++k) {
        // The first step reads the index already built; later ones see the moved list.
        std::optional<StructureIndex> fresh;
        if (k > 0 && any) fresh.emplace(nodes);
        // The step stands before `|| any` so that it still runs once an earlier step has
        // succeeded.
        any = stepBase(nodes, fresh ? *fresh : index, baseIds[k], baseIds, direction > 0 ? 1 : -1,
                       locked) || any;
    }
    if (!any) {
        // stepBase returns before its lock check when there is no neighbour, so a locked node
        // already at the end is caught here. A lock is reported only if nothing moved at all.
        if (locked || anyLocked(index, kept)) return Error{kNodeLocked};
        return unchanged(doc, {ids, {}});
    }
    return finish(doc, std::move(nodes), {ids, {}});
}

namespace {

enum class End { Front, Back };

// Moves one node's top-level block to the front or back of its level. False when refused or
// already there; `locked` is set when a lock refused it.
bool moveToEnd(std::vector<NodePtr>& nodes, const StructureIndex& index, const std::string& id,
               End end, bool& locked) {
    int n = index.indexOf(id);
    if (n < 0) return false;
    if (index.locked(n)) {
        locked = true;
        return false;
    }
    int top = index.topLevelGroup(n);
    int r = top >= 0 ? top : n;
    int P = index.parent(r);
    bool region = index.node(r).isRegion();
    std::vector<int> u = index.dependants({r});
    // One locked dependant, or one on the other side of the region boundary, holds the whole block
    // back; only the lock is reported as such.
    for (int i : u)
        if (index.locked(i) || index.node(i).isRegion() != region) {
            locked = locked || index.locked(i);
            return false;
        }
    Split split = takeOut(nodes, u);
    // Original positions of the rest, so the index answers for them.
    std::vector<int> original;
    original.reserve(split.rest.size());
    for (int i = 0, k = 0; i < index.size(); ++i) {
        if (k < int(u.size()) && u[size_t(k)] == i) {
            ++k;
            continue;
        }
        original.push_back(i);
    }
    // Where the block's first node would go back. Both walks start here, and ending here again
    // means that nothing moves.
    const int d = restPosition(u, u.front());
    int pos = d;
    if (end == End::Front) {
        while (pos < int(original.size())) {
            int m = original[size_t(pos)];
            if (index.locked(m) || index.node(m).isRegion() != region || index.parent(m) != P) break;
            std::vector<int> deps = index.dependants({m});
            if (anyLocked(index, deps)) break;
            // Jumps past the last dependant of m so the block never lands inside another group.
            // With A taken from [A, G, g1, g2, T], pos goes from 0 to 3 past G's block, then to 4
            // past T.
            pos = std::max(pos, restPosition(u, deps.back())) + 1;
        }
    } else {
        while (pos > 0) {
            int m = original[size_t(pos - 1)];
            if (index.locked(m) || index.node(m).isRegion() != region) break;
            int g = m;
            std::vector<int> chain = index.ancestors(m);
            // Coming from above, the walk meets a group's members before the group, so it climbs
            // to the ancestor on this level and goes below that. In [T, G, g1, A], A meets g1,
            // climbs to G at 1, then passes T to reach 0.
            if (index.parent(g) != P) {
                g = -1;
                for (int a : chain)
                    if (index.parent(a) == P) {
                        g = a;
                        break;
                    }
            }
            // A node with no ancestor on this level, such as the parent P itself, ends the walk,
            // so the block stays within its container.
            if (g < 0) break;
            int gPos = restPosition(u, g);
            // Each round must lower pos; a group that does not lie below it would otherwise keep
            // the loop from ending.
            if (gPos >= pos) break;
            bool barrier = false;
            for (int dep : index.dependants({g})) {
                int at = restPosition(u, dep);
                // Only locked dependants between the group and pos would be crossed; those at or
                // above pos keep their side.
                barrier = barrier || (index.locked(dep) && at >= gPos && at < pos);
            }
            if (barrier) break;
            pos = gPos;
        }
    }
    if (pos == d) return false;
    insertBlock(split.rest, pos, split.taken);
    nodes = std::move(split.rest);
    return true;
}

EditOutcome moveAll(const PageDocument& doc, const std::vector<std::string>& ids, End end) {
    if (ids.empty()) return Error{kNoSelection};
    StructureIndex index(doc.nodes);
    std::vector<int> given = positionsOf(index, ids);
    if (given.empty()) return Error{kNodeMissing};
    std::vector<std::string> order = idsAt(index, given);
    // The last node moved ends up outermost, so the order depends on the end. To the front, A then
    // B turns [A, B, C] into [C, A, B]; to the back, C before B gives [B, C, A]. Both keep the
    // nodes' relative order.
    if (end == End::Back) std::reverse(order.begin(), order.end());
    std::vector<NodePtr> nodes = doc.nodes;
    bool any = false, locked = false;
    for (size_t k = 0; k < order.size(); ++k) {
        // The first move reads the index already built; later ones see the moved list.
        std::optional<StructureIndex> fresh;
        if (k > 0 && any) fresh.emplace(nodes);
        any = moveToEnd(nodes, fresh ? *fresh : index, order[k], end, locked) || any;
    }
    if (!any && locked) return Error{kNodeLocked};
    if (any) normalizeClipLinks(nodes);
    // Nodes already in front may swap and swap back: [X, A, B] becomes [X, B, A], then [X, A, B]
    // again. finish sees the same pointers and reports no change.
    return finish(doc, std::move(nodes), {ids, {}});
}

} // namespace

EditOutcome moveToFront(const PageDocument& doc, const std::vector<std::string>& ids) {
    return moveAll(doc, ids, End::Front);
}

EditOutcome moveToBack(const PageDocument& doc, const std::vector<std::string>& ids) {
    return moveAll(doc, ids, End::Back);
}

EditOutcome reorderNodeTo(const PageDocument& doc, const std::vector<std::string>& ids,
                          double index, const std::string& anchorId) {
    StructureIndex idx(doc.nodes);
    std::vector<int> moved = idx.outermost(positionsOf(idx, ids));
    if (moved.empty()) return Error{kNoSelection};
    for (int m : moved) {
        if (idx.locked(m)) return Error{kNodeLocked};
        if (idx.node(m).isRegion()) return Error{kRegion};
    }
    if (!std::isfinite(index) || doc.nodes.empty()) return Error{kBadTarget};
    // A target outside the list is pulled to its nearest end: 7.6 in a list of five nodes becomes
    // 4.
    int a = int(std::clamp(std::round(index), 0.0, double(doc.nodes.size() - 1)));
    std::vector<int> D = idx.dependants(moved);
    if (idx.node(a).isRegion() || std::binary_search(D.begin(), D.end(), a)) return Error{kBadTarget};
    if (anyLocked(idx, D)) return Error{kNodeLocked};
    // The anchor decides whether the target counts as above or below the block. It is the lowest
    // moved node unless anchorId names a node that moves along.
    int anchor = moved.front();
    if (int given = idx.indexOf(anchorId); given >= 0 && std::binary_search(D.begin(), D.end(), given))
        anchor = given;
    if (anchor == a) return Error{kBadTarget};
    Split split = takeOut(doc.nodes, D);
    int f = restPosition(D, a);
    // Moving up lands after the target, moving down before it. In [A, B, C, D], A to index 2 gives
    // f = 1 and at = 2, so [B, C, A, D]; D to index 1 gives [A, D, B, C].
    int at = a > anchor ? f + 1 : f;
    int firstRest = 0;
    while (std::binary_search(D.begin(), D.end(), firstRest))
        ++firstRest;
    // A drop onto a locked bottom node lands just above it instead of being refused.
    if (at == 0 && firstRest < idx.size() && idx.locked(firstRest)) at = 1;
    at = std::clamp(at, 0, int(split.rest.size()));
    // Locked barriers: no locked node may change sides with the moved block.
    int lowest = D.front(), highest = D.back();
    for (int i = 0, k = 0; i < idx.size(); ++i) {
        if (k < int(D.size()) && D[size_t(k)] == i) {
            ++k;
            continue;
        }
        if (!idx.locked(i)) continue;
        // A lock that ends below the block must have been below all of it, and one that ends above
        // must have been above all of it. In [A, M, L, B] with L locked, dropping M on index 3
        // puts L below M although L started above, so it is refused.
        int restAt = i - k;
        bool endsBelow = restAt < at;
        if (endsBelow && i > lowest) return Error{kNodeLocked};
        if (!endsBelow && i < highest) return Error{kNodeLocked};
    }
    insertBlock(split.rest, at, split.taken);
    return finish(doc, std::move(split.rest), {ids, {}});
}

} // namespace zuv::doc::edit

namespace zuv::doc::edit {

EditOutcome moveNodeToRoot(const PageDocument& doc, const std::vector<std::string>& ids,
                           double index) {
    StructureIndex idx(doc.nodes);
    std::vector<int> given = positionsOf(idx, ids);
    if (given.empty()) return Error{ids.empty() ? kNoSelection : kNodeMissing};
    for (int g : given) {
        if (idx.locked(g)) return Error{kNodeLocked};
        if (idx.node(g).isRegion()) return Error{kRegion};
    }
    std::vector<int> taken = idx.dependants(given);
    if (anyLocked(idx, taken)) return Error{kNodeLocked};
    Split split = takeOut(doc.nodes, taken);
    // Slots: the remaining top-level nodes without a clip base, by their rest position.
    std::vector<int> slots;
    int firstLockedSlot = -1;
    for (int i = 0, k = 0; i < idx.size(); ++i) {
        if (k < int(taken.size()) && taken[size_t(k)] == i) {
            ++k;
            continue;
        }
        if (idx.parent(i) >= 0 || idx.clipBase(i) >= 0) continue;
        if (firstLockedSlot < 0 && idx.locked(i)) firstLockedSlot = int(slots.size());
        slots.push_back(i - k);
    }
    int slot = std::isfinite(index) ? int(std::clamp(std::round(index), 0.0, double(slots.size())))
                                     : int(slots.size());
    // With L locked in slot 0, a request for slot 0 becomes slot 1.
    if (firstLockedSlot >= 0) slot = std::max(slot, firstLockedSlot + 1);
    int at = slot < int(slots.size()) ? slots[size_t(slot)] : int(split.rest.size());
    at = std::min(at, firstRegion(split.rest));
    // Dependants that were not given keep their parentId and so stay in their moved group; a given
    // member of a given group leaves that group as well.
    std::vector<char> isGiven(doc.nodes.size(), 0);
    for (int g : given)
        isGiven[size_t(g)] = 1;
    for (size_t k = 0; k < taken.size(); ++k)
        if (isGiven[size_t(taken[k])] && split.taken[k]->has("parentId"))
            split.taken[k] = split.taken[k]->without("parentId");
    insertBlock(split.rest, at, split.taken);
    return finish(doc, std::move(split.rest), {idsAt(idx, given), {}});
}

EditOutcome reorderGroupTo(const PageDocument& doc, const std::string& id, double index) {
    StructureIndex idx(doc.nodes);
    int g = idx.indexOf(id);
    if (g < 0) return Error{kNodeMissing};
    if (!idx.node(g).isContainer()) return Error{kNotContainer};
    if (!std::isfinite(index)) return Error{kBadTarget};
    // Takes descendants only, so a node outside that is clipped to the container stays where it
    // is; finish cuts its link if the container lands above it.
    std::vector<int> block = idx.descendants({g});
    block.push_back(g);
    std::sort(block.begin(), block.end());
    if (anyLocked(idx, block)) return Error{kNodeLocked};
    Split split = takeOut(doc.nodes, block);
    double target = index;
    for (int i = 0, k = 0; i < idx.size(); ++i) {
        if (k < int(block.size()) && block[size_t(k)] == i) {
            ++k;
            continue;
        }
        if (idx.locked(i)) {
            // The target is a position in the remaining list, so the lock is compared by its rest
            // position: with the first lock at 2, index 1 becomes 3.
            if (target <= i - k) target = i - k + 1;
            break;
        }
    }
    int at = int(std::clamp(std::round(target), 0.0, double(split.rest.size())));
    at = std::min(at, firstRegion(split.rest));
    insertBlock(split.rest, at, split.taken);
    return finish(doc, std::move(split.rest), {{id}, id});
}

} // namespace zuv::doc::edit
