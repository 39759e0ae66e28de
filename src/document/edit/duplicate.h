#pragma once
// Duplication: a node with its dependants copied under new ids with the links among the
// copies rewritten, and the editor's repeatable duplicate (each further duplicate repeats
// the move, turn and scale the user gave the previous copy).

#include "edit_types.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::edit {

struct DuplicatedNode {
    PageDocument doc;
    std::string newId; // the copy of the node asked for
};
// Copies the node's dependants shifted by `offset` on both axes, inserted in their relative
// order just after the last of them. Refused when the node is missing or locked.
Result<DuplicatedNode> duplicateNode(const PageDocument& doc, const std::string& id,
                                     double offset);

struct DuplicateDelta {
    double dx = 0, dy = 0, drot = 0, scaleX = 1, scaleY = 1;
    bool isZero() const { return dx == 0 && dy == 0 && drot == 0 && scaleX == 1 && scaleY == 1; }
};

// What the last committed duplicate made: the copies of the selection units, their box and
// rotation when made, and the delta it used.
struct DuplicateMemory {
    struct Placed {
        std::string id;
        double x = 0, y = 0, rotation = 0, width = 0, height = 0;
    };
    std::vector<Placed> copies;
    std::optional<DuplicateDelta> delta;
};

struct DuplicateResult {
    EditResult edit;
    DuplicateMemory memory; // to keep for the next duplicate (when committed)
    DuplicateDelta delta;   // what this duplicate applied
};

// Copies the dependants of the selection units (the selected group, else the selected ids)
// in place. With `repeatTransform` and the units being exactly the previous copies, the
// change since they were made (or else the previous delta) is applied to the new copies.
// A plain node's copy goes directly above it; a copied container's copies go above the last
// of its copied descendants. The copies of the units become the selection.
Result<DuplicateResult> duplicateSelected(const PageDocument& doc, const EditSelection& selection,
                                          const DuplicateMemory& previous,
                                          bool repeatTransform = true);

} // namespace zuv::doc::edit
