/*
 * Turns a selection into positions in the index and answers questions about those positions, their
 * shared container and their locks, without changing the document.
 */
#include "selection_units.h"

#include <algorithm>
#include <unordered_map>

namespace zuv::doc::edit {

std::vector<int> selectionUnits(const StructureIndex& index, const EditSelection& selection) {
    std::vector<std::string> ids = selection.ids;
    if (selection.groupId) ids.push_back(*selection.groupId);
    return positionsOf(index, ids);
}

int commonParent(const StructureIndex& index, const std::vector<int>& positions) {
    if (positions.empty()) return -1;
    // An ancestor common to all is counted once per position. For a in G1 and b in G2, both inside
    // H, only H reaches 2.
    std::unordered_map<int, size_t> count;
    for (int p : positions)
        for (int a : index.ancestors(p))
            ++count[a];
    for (int a : index.ancestors(positions.front()))
        if (count[a] == positions.size()) return a;
    return -1;
}

bool anyLocked(const StructureIndex& index, const std::vector<int>& positions) {
    return std::any_of(positions.begin(), positions.end(),
                       [&](int p) { return index.locked(p); });
}

} // namespace zuv::doc::edit
