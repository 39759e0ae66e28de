/*
 * Turns a pair of node lists into a list of changes and folds several such lists into one. Nodes
 * are compared as objects, not by content, so an edit is noticed only when it brings a new node
 * object.
 */
#include "change_journal.h"

#include <unordered_map>

namespace zuv::engine {

std::vector<NodeChange> diffNodeLists(const NodeList& before, const NodeList& after) {
    struct Seen {
        const doc::Node* node;
        size_t position;
        bool kept;
    };
    std::unordered_map<std::string_view, Seen> old;
    old.reserve(before.size());
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i]) old[before[i]->id()] = {before[i].get(), i, false};
    std::vector<NodeChange> changes;
    for (size_t i = 0; i < after.size(); ++i) {
        if (!after[i]) continue;
        auto it = old.find(after[i]->id());
        if (it != old.end()) {
            it->second.kept = true;
            // Position counts too: putting one node below three others yields four changes, the
            // new node and the three that moved up.
            if (it->second.node == after[i].get() && it->second.position == i) continue;
        }
        changes.push_back(NodeChange::set(after[i], double(i)));
    }
    for (const auto& node : before) {
        if (!node) continue;
        Seen& seen = old.at(node->id());
        if (seen.kept) continue;
        seen.kept = true; // a repeated id is removed once
        changes.push_back(NodeChange::removal(node->id()));
    }
    return changes;
}

std::vector<NodeChange> collapseSteps(const std::vector<std::vector<NodeChange>>& steps) {
    std::vector<NodeChange> out;
    std::unordered_map<std::string, size_t> at;
    for (const auto& step : steps) {
        for (const NodeChange& change : step) {
            // emplace leaves an existing entry alone, so the slot stays that of the first change.
            // Set A, set B, then remove A gives remove A, set B.
            auto [it, fresh] = at.emplace(change.id(), out.size());
            if (fresh)
                out.push_back(change);
            else
                out[it->second] = change;
        }
    }
    return out;
}

bool sameNodeList(const NodeList& a, const NodeList& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace zuv::engine
