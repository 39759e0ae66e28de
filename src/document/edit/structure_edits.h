#pragma once
// Structural edits of a page's node list as pure functions: each takes a document (and the
// selection) and returns the new document with the selection that follows, or a refusal
// code (edit_errors.h) with the document left as it was. An allowed edit that would change
// nothing returns `changed` false. Locked nodes and nodes under a locked ancestor are never
// changed, moved or crossed; edits that would make a parent or clip loop are refused.
//
// Every result has its clip links normalised and its boolean containers resynced. Costs are
// linear in the page (one index build) plus what the edit touches.

#include "edit_types.h"

#include "document/geometry.h"

#include <string>
#include <vector>

namespace zuv::doc::edit {

// --- insertion --------------------------------------------------------------------------
// A region goes last. Any other node goes just after its parent's contiguous block of
// descendants (never above the first region), else just below the first region, else at
// the end. Refused when the id is taken ("edit-invalid-target") or the node is null.
EditOutcome insertNode(const PageDocument& doc, NodePtr node);

// --- grouping ---------------------------------------------------------------------------
struct GroupOptions {
    bool section = false;
    bool frame = false;
    std::string name;
};
// Groups the outermost selected nodes (a group or section needs two, a frame one) into a
// new container at the first node's position whose parent is their common parent; the
// container is selected. A frame spans the nodes' transformed bounds and has a transparent
// fill, no stroke and no clipping.
EditOutcome groupSelection(const PageDocument& doc, const EditSelection& selection,
                           const GroupOptions& options = {});
EditOutcome frameSelection(const PageDocument& doc, const EditSelection& selection);
EditOutcome createSection(const PageDocument& doc, const EditSelection& selection,
                          const std::string& name);
bool canGroupSelection(const PageDocument& doc, const EditSelection& selection);
bool canFrameSelection(const PageDocument& doc, const EditSelection& selection);

// Removes the selected containers (the selected group and selected groups or booleans that
// are unlocked and hold no locked member); their members move to the nearest surviving
// ancestor and are selected. A boolean's members keep their geometry.
EditOutcome ungroupSelection(const PageDocument& doc, const EditSelection& selection);
bool canUngroupSelection(const PageDocument& doc, const EditSelection& selection);

// Moves nodes (with their dependants) into `groupId`, just after its block of descendants.
// "edit-parent-cycle" when the group is one of the nodes' dependants.
EditOutcome moveIntoGroup(const PageDocument& doc, const std::vector<std::string>& ids,
                          const std::string& groupId);

// --- clipping ---------------------------------------------------------------------------
EditOutcome clipNodeInto(const PageDocument& doc, const std::string& nodeId,
                         const std::string& baseId);
// Clips each eligible selected node to the nearest eligible node below it in its container.
EditOutcome createClippingMask(const PageDocument& doc, const EditSelection& selection);
// Removes clipTo from the selected nodes, or from every node when nothing is selected.
EditOutcome releaseClippingMask(const PageDocument& doc, const EditSelection& selection);
bool hasClippedSelection(const PageDocument& doc, const EditSelection& selection);

// --- boolean containers -----------------------------------------------------------------
// One selected boolean: its operation is set. Otherwise the outermost selected nodes (at
// least two rectangles, ellipses, paths or booleans, none locked) become members of a new
// boolean at the first one's position, which is selected.
EditOutcome combineSelected(const PageDocument& doc, const EditSelection& selection,
                            const std::string& operation);
bool canCombineSelection(const PageDocument& doc, const EditSelection& selection);
// Ungroups the selected booleans only: their members are freed with their geometry.
EditOutcome releaseBoolean(const PageDocument& doc, const EditSelection& selection);

// --- layer order --------------------------------------------------------------------------
// Steps each node's clipping stack one sibling forward (+1) or backward (-1).
EditOutcome reorderNodes(const PageDocument& doc, const std::vector<std::string>& ids,
                         int direction);
// Moves each node's top-level group (with its dependants) to the front / back of its
// level, stopping at locked nodes and at the boundary to regions.
EditOutcome moveToFront(const PageDocument& doc, const std::vector<std::string>& ids);
EditOutcome moveToBack(const PageDocument& doc, const std::vector<std::string>& ids);
// The layers panel's drop: the outermost given nodes with their dependants to the list
// index `index`; refused when it would carry them across a locked node.
EditOutcome reorderNodeTo(const PageDocument& doc, const std::vector<std::string>& ids,
                          double index, const std::string& anchorId = {});

// --- deletion -----------------------------------------------------------------------------
// Removes the given unlocked nodes with their descendants, and plain groups and booleans
// left without members; clip links to removed nodes are cut. A node whose removal would
// take or change a locked node is kept.
EditOutcome removeIds(const PageDocument& doc, const std::vector<std::string>& ids);

} // namespace zuv::doc::edit

namespace zuv::doc::edit {

// --- booleans into paths ----------------------------------------------------------------
// Replaces the boolean `id` by one pen path of its evaluated outline (boolean_paths.h): same
// id, box, transform and paint, its members removed. Refused when it or a member is locked.
EditOutcome flattenBoolean(const PageDocument& doc, const std::string& id);
// The destructive boolean: the selection combined with `operation` and flattened at once.
EditOutcome destructiveBoolean(const PageDocument& doc, const EditSelection& selection,
                               const std::string& operation);

} // namespace zuv::doc::edit

namespace zuv::doc::edit {

// Moves the nodes (with their dependants) out of their groups to the top level, before the
// top-level node at `index` among the unclipped top-level nodes (frontmost when `index` is
// not finite), never below a locked one nor above the regions; only the given nodes lose
// their parentId.
EditOutcome moveNodeToRoot(const PageDocument& doc, const std::vector<std::string>& ids,
                           double index);
// Moves a container with its descendants to list index `index`, kept above the first locked
// node when it would land at or below it, and below the regions.
EditOutcome reorderGroupTo(const PageDocument& doc, const std::string& id, double index);

} // namespace zuv::doc::edit

namespace zuv::doc::edit {

// The topmost frame or section under the page point that is visible, unlocked, neither
// hidden nor locked by an ancestor, and whose clipping ancestor frames contain the point
// too; -1 when none. (Boxes with their transform; corner rounding is not subtracted.)
int frameUnderPoint(const PageDocument& doc, Point point);

// Inserts a node created at `point` (drawing tools): it goes into the frame under the point
// unless it names a parent already. A frame or section (at least 4 x 4, unlocked) then
// adopts the siblings that share its parent, are visible, unlocked, not regions, not larger
// in area than it and whose centre lies inside it; they move, with their dependants and in
// their order, just above it.
EditOutcome insertNodeAt(const PageDocument& doc, NodePtr node, Point point);

} // namespace zuv::doc::edit
