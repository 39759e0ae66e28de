#pragma once
// What changed between two node lists of a page, as the stage needs it: the journal for the
// spatial index, whether nodes were reordered, and the old and new versions of every
// changed node (their bounds are what must be redrawn).

#include "engine/index/change_journal.h"

#include "document/node.h"

#include <vector>

namespace zuv::canvas {

struct NodeListChange {
    // The relative order of nodes present in both lists differs.
    bool reordered = false;
    std::vector<engine::NodeChange> journal;
    // Old versions of changed and removed nodes, new versions of changed and added ones.
    std::vector<doc::NodePtr> touched;
    bool empty() const { return journal.empty(); }
};

// Lists of the same length whose differing positions hold the same ids (the common case
// of a preview edit) are compared position by position: the same object, or an equal
// record, is no change. Other lists go through a full diff by object.
NodeListChange compareNodeLists(const engine::NodeList& before, const engine::NodeList& after);

// The box to redraw for a node on the stage tiles: its visual bounds, text grown by one font
// size (`fontSize`, default 16) on each side since glyphs may overhang their box.
doc::Rect tileInvalidationBounds(const doc::Node& node);
// The node's visual bounds as a rectangle.
doc::Rect visualRect(const doc::Node& node);

} // namespace zuv::canvas
