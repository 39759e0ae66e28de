#pragma once
// Shared steps of the structural edits: taking blocks out of the node list and putting them
// back, and the clean-up every list replacement ends with.

#include "edit_types.h"
#include "structure_index.h"

#include <vector>

namespace zuv::doc::edit {

// Removes every `clipTo` that names a missing node or one at the same or a later position.
// Untouched nodes keep their pointers.
void normalizeClipLinks(std::vector<NodePtr>& nodes);

// The document with `nodes`, clip links normalised and boolean containers resynced against
// `before` (Part of every list replacement).
PageDocument withNodes(const PageDocument& before, std::vector<NodePtr> nodes);

// Whether two lists hold the same node objects in the same order.
bool sameNodes(const std::vector<NodePtr>& a, const std::vector<NodePtr>& b);

// The outcome of an edit that produced `nodes`: changed only when the list differs.
EditResult finish(const PageDocument& before, std::vector<NodePtr> nodes, EditSelection selection);

// `nodes` without the given sorted positions, and those nodes in order.
struct Split {
    std::vector<NodePtr> rest, taken;
};
Split takeOut(const std::vector<NodePtr>& nodes, const std::vector<int>& sortedPositions);

// Where a position of the original list lands in the rest after takeOut (for a taken
// position: where it would go back).
int restPosition(const std::vector<int>& sortedTaken, int position);

// Inserts `block` before index `at` (clamped to the list).
void insertBlock(std::vector<NodePtr>& nodes, int at, const std::vector<NodePtr>& block);

// Ids of the nodes at the positions, in the given order.
std::vector<std::string> idsAt(const StructureIndex& index, const std::vector<int>& positions);

// Position of the node with `id` (a linear search for one-off use); -1 when absent.
int restPositionOf(const std::vector<NodePtr>& nodes, std::string_view id);

// Position of the first region, or the list size when there is none.
int firstRegion(const std::vector<NodePtr>& nodes);

} // namespace zuv::doc::edit
