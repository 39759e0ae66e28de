/*
 * Carries a structural edit from the old node list to the new one: a sorted block is taken out,
 * positions are translated into the shortened list, the block is put back, and finish cleans up
 * and reports whether anything changed. Positions read from an index built before the removal must
 * pass through restPosition before they are used on the rest. Edits replace node pointers instead
 * of changing nodes in place, so comparing pointers is enough to detect a change.
 */
#include "list_edit.h"

#include "document/boolean_sync.h"

#include <algorithm>
#include <unordered_map>

namespace zuv::doc::edit {

void normalizeClipLinks(std::vector<NodePtr>& nodes) {
    if (std::none_of(nodes.begin(), nodes.end(), [](const NodePtr& n) { return n->clipTo(); }))
        return;
    // The keys view the ids of these nodes, which must outlive the replacements below.
    const std::vector<NodePtr> held = nodes;
    std::unordered_map<std::string_view, int> positions;
    positions.reserve(held.size());
    // A repeated id keeps its first position, because emplace does not overwrite.
    for (size_t i = 0; i < held.size(); ++i)
        positions.emplace(held[i]->id(), int(i));
    for (size_t i = 0; i < nodes.size(); ++i) {
        const std::string* clip = nodes[i]->clipTo();
        if (!clip) continue;
        auto it = positions.find(*clip);
        if (it != positions.end() && it->second < int(i)) continue;
        // Dropping a link moves no node, so the recorded positions stay valid and one pass is
        // enough.
        if (NodePtr n = nodes[i]->without("clipTo")) nodes[i] = std::move(n);
    }
}

PageDocument withNodes(const PageDocument& before, std::vector<NodePtr> nodes) {
    normalizeClipLinks(nodes);
    // Most pages hold no boolean container; the resync would only look through them.
    if (std::any_of(nodes.begin(), nodes.end(), [](const NodePtr& n) { return n->isBoolean(); }))
        nodes = resyncBooleans(before, std::move(nodes), false);
    PageDocument out;
    out.header = before.header;
    out.nodes = std::move(nodes);
    return out;
}

bool sameNodes(const std::vector<NodePtr>& a, const std::vector<NodePtr>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

EditResult finish(const PageDocument& before, std::vector<NodePtr> nodes,
                  EditSelection selection) {
    PageDocument doc = withNodes(before, std::move(nodes));
    // Compared after the clean-up, so moves that cancel each other out count as no change.
    if (sameNodes(doc.nodes, before.nodes)) return unchanged(before, std::move(selection));
    return {std::move(doc), std::move(selection), true};
}

// `sorted` must be strictly ascending. With {1, 1, 3} the cursor would stick on the second 1 and
// node 3 would stay in the rest.
Split takeOut(const std::vector<NodePtr>& nodes, const std::vector<int>& sorted) {
    Split s;
    s.rest.reserve(nodes.size() - std::min(nodes.size(), sorted.size()));
    s.taken.reserve(sorted.size());
    size_t k = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (k < sorted.size() && sorted[k] == int(i)) {
            s.taken.push_back(nodes[i]);
            ++k;
        } else {
            s.rest.push_back(nodes[i]);
        }
    }
    return s;
}

int restPosition(const std::vector<int>& sortedTaken, int position) {
    // Counts the taken positions below this one: with {1, 3} taken, position 4 becomes 4 - 2 = 2,
    // and the taken 3 becomes 3 - 1 = 2.
    auto below = std::lower_bound(sortedTaken.begin(), sortedTaken.end(), position);
    return position - int(below - sortedTaken.begin());
}

void insertBlock(std::vector<NodePtr>& nodes, int at, const std::vector<NodePtr>& block) {
    at = std::clamp(at, 0, int(nodes.size()));
    nodes.insert(nodes.begin() + at, block.begin(), block.end());
}

std::vector<std::string> idsAt(const StructureIndex& index, const std::vector<int>& positions) {
    std::vector<std::string> ids;
    ids.reserve(positions.size());
    for (int p : positions)
        ids.push_back(index.node(p).id());
    return ids;
}

int restPositionOf(const std::vector<NodePtr>& nodes, std::string_view id) {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]->id() == id) return int(i);
    return -1;
}

int firstRegion(const std::vector<NodePtr>& nodes) {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]->isRegion()) return int(i);
    return int(nodes.size());
}

} // namespace zuv::doc::edit
