/*
 * Compares two node lists in two stages. A cheap pass by position handles lists whose ids line up,
 * and a full diff takes over when they do not. Both paths fill the journal and the touched nodes,
 * but only the diff path can report a reorder.
 */
#include "node_list_change.h"

#include "engine/index/visual_bounds.h"

#include <string_view>
#include <unordered_map>

namespace zuv::canvas {

namespace {

// On false, `differing` may already hold some positions, so the caller must ignore it.
bool samePlaces(const engine::NodeList& before, const engine::NodeList& after,
                std::vector<size_t>& differing) {
    if (before.size() != after.size()) return false;
    for (size_t i = 0; i < after.size(); ++i) {
        if (before[i] == after[i]) continue;
        if (!before[i] || !after[i] || before[i]->id() != after[i]->id()) return false;
        // Documents rebuilt from records share no node objects; equal records are no change.
        if (before[i]->json() == after[i]->json()) continue;
        differing.push_back(i);
    }
    return true;
}

} // namespace

NodeListChange compareNodeLists(const engine::NodeList& before, const engine::NodeList& after) {
    NodeListChange out;
    std::vector<size_t> differing;
    if (samePlaces(before, after, differing)) {
        for (size_t i : differing) {
            out.journal.push_back(engine::NodeChange::set(after[i], double(i)));
            out.touched.push_back(before[i]);
            out.touched.push_back(after[i]);
        }
        return out;
    }
    out.journal = engine::diffNodeLists(before, after);
    std::unordered_map<std::string_view, std::pair<size_t, const doc::NodePtr*>> old;
    old.reserve(before.size());
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i]) old.emplace(before[i]->id(), std::make_pair(i, &before[i]));
    // Walks the new list and follows the old positions of surviving nodes; any step backwards is a
    // reorder. From A B C to C A the positions run 2, 0, which sets the flag, while A C gives 0, 2
    // and does not. Added nodes are skipped.
    long long lastOld = -1;
    for (const doc::NodePtr& n : after) {
        if (!n) continue;
        auto it = old.find(n->id());
        if (it == old.end()) continue;
        if ((long long)it->second.first < lastOld) out.reordered = true;
        lastOld = (long long)it->second.first;
    }
    // A replaced node adds its old and new versions, a removed one only the old, an added one only
    // the new. An entry with the same object as before adds nothing.
    for (const engine::NodeChange& c : out.journal) {
        auto it = old.find(c.id());
        if (it != old.end() && *it->second.second != c.node)
            out.touched.push_back(*it->second.second);
        if (c.node && (it == old.end() || *it->second.second != c.node))
            out.touched.push_back(c.node);
    }
    return out;
}

doc::Rect visualRect(const doc::Node& node) {
    engine::Box b = engine::visualBounds(node);
    return {b.minX, b.minY, b.maxX - b.minX, b.maxY - b.minY};
}

doc::Rect tileInvalidationBounds(const doc::Node& node) {
    doc::Rect r = visualRect(node);
    if (node.kind() == doc::NodeKind::Text) {
        double f = node.number("fontSize", 16);
        // Written as a negation so that NaN falls back to 16 along with zero and negative sizes.
        if (!(f > 0)) f = 16;
        r = {r.x - f, r.y - f, r.width + 2 * f, r.height + 2 * f};
    }
    return r;
}

} // namespace zuv::canvas
