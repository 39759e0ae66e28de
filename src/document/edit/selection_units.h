#pragma once
// Reading the selection against an index.

#include "edit_types.h"
#include "structure_index.h"

namespace zuv::doc::edit {

// Positions of the selected group and the selected ids, in document order, each once.
std::vector<int> selectionUnits(const StructureIndex& index, const EditSelection& selection);

// The first entry of the first node's ancestor chain that is in every node's chain; -1 when
// none.
int commonParent(const StructureIndex& index, const std::vector<int>& positions);

// Any position locked or locked by group.
bool anyLocked(const StructureIndex& index, const std::vector<int>& positions);

} // namespace zuv::doc::edit
