#pragma once
// Evaluating array modifiers: the node list with each modified source followed by its copies.
// Copies exist only in evaluated frames; `serialiseDocument` refuses any node that carries
// `arrayInstance`.

#include "modifiers.h"

#include <vector>

namespace zuv::doc {

// Validates `modifiers` against `nodes` (validateModifiers' errors), then, in node order,
// puts each source targeted by an enabled modifier followed by its copies. Each copy is the
// source record with the derived id, x + dx, y + dy (offsets turned by orientArrayOffset),
// `arrayInstance` ({modifierId, sourceId, slot}, grid {modifierId, sourceId, type, row, col,
// layer}) and, when the source has `spatial` or |dz| > 1e-9, `spatial.z` = source z + dz.
// Grid cells come layer by layer, each layer row by row. Unchanged nodes are the same
// pointers. Errors besides validation: "Derived instance ID collision: "<id>" already exists
// in document" and kEvaluationBoundsError when all copies together exceed
// kMaxEvaluatedCopies. A modifier list that is null or absent is not this function's input:
// callers with no modifiers keep their nodes.
Result<std::vector<NodePtr>> evaluateModifiers(const std::vector<NodePtr>& nodes,
                                               const Json& modifiers);

// The copies of one validated modifier in evaluation order, without the source. Copies whose
// position would not be finite are left out.
std::vector<NodePtr> arrayCopies(const Node& source, const ArrayModifier& modifier);

} // namespace zuv::doc
