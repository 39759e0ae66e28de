#pragma once
// Boolean containers: a boolean node whose members (nodes naming it as `parentId`) supply
// its shape. Its `sources` are snapshots of the members' geometry relative to its box
// origin, so the boolean can be drawn without its members; these functions keep the box
// and snapshots in line with the members after any edit of a page's node list.
//
// All coordinates are page pixels, angles degrees. Nothing here throws; nodes are
// immutable and shared, so only nodes that change are copied.

#include "document.h"
#include "json.h"
#include "node.h"

#include <vector>

namespace zuv::doc {

// One entry of a boolean's `sources`: {id, type, x, y (relative to originX, originY),
// w, h, rotation, shear (when not 0), flipH / flipV (when set), cornerRadius (rect),
// points, baseWidth, baseHeight (path), booleanOperation, booleanSources (boolean)}.
Json booleanSourceSnapshot(const Node& member, double originX, double originY);

// `boolean` rebuilt from `members` (in paint order): `sources` become their snapshots.
// Unless `preserveBox`, the box becomes the union of the members' unrotated boxes, at
// least 1 x 1, and the snapshots are taken relative to that new origin. With no members
// the result equals `boolean`. Returns a new node, or null only if the result would not
// be a valid node (an overflowing box).
NodePtr syncBooleanNode(const Node& boolean, const std::vector<NodePtr>& members, bool preserveBox);

// Brings every boolean container of `after` back in line with its members after an edit
// from `before` to `after`:
// - a boolean whose box changed re-maps the members that existed before from its old
//   box to its new one, each starting from its before geometry; without `inherit`,
//   members whose own geometry changed in the edit keep it. A member whose shear would
//   end above MAX_SHEAR_DEG becomes its pen path (a boolean member loses its members).
// - every boolean with members is then rebuilt with syncBooleanNode; it keeps its box
//   when the box changed in this edit, when no member changed, or when it is rotated,
//   sheared or mirrored.
// Outer booleans go first; nested booleans are finished before their container is
// rebuilt. Nodes that do not change are returned as the same pointers.
std::vector<NodePtr> resyncBooleans(const PageDocument& before, std::vector<NodePtr> after,
                                    bool inherit);

} // namespace zuv::doc
