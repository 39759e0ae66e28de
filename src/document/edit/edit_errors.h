#pragma once
// Refusal codes of the structural edits. A refused edit leaves the document as it was and
// makes no history entry; the code says why.

namespace zuv::doc::edit {

// Nothing is selected, or none of the selected ids names a node.
inline constexpr const char* kNoSelection = "NO_SELECTION";
// An id given to the edit names no node of the page.
inline constexpr const char* kNodeMissing = "edit-node-missing";
// The node, or one it would carry or cross, is locked or under a locked ancestor.
inline constexpr const char* kNodeLocked = "edit-node-locked";
// Fewer nodes than the edit needs (grouping two, combining two).
inline constexpr const char* kTooFewNodes = "edit-too-few-nodes";
// The edit would make a node its own ancestor through `parentId`.
inline constexpr const char* kParentCycle = "edit-parent-cycle";
// The edit would make a `clipTo` chain run into a loop.
inline constexpr const char* kClipCycle = "edit-clip-cycle";
// The target of a move into a group is not a group or boolean.
inline constexpr const char* kNotContainer = "edit-not-container";
// Regions cannot take part in this edit (they stay above all other nodes).
inline constexpr const char* kRegion = "edit-region";
// The node cannot be clipped or used as a clip base (group, adjustment, hidden, other
// parent, not below, already clipped to it).
inline constexpr const char* kClipInvalid = "edit-clip-invalid";
// The nodes cannot be combined into a boolean (kinds other than rect, ellipse, path, boolean).
inline constexpr const char* kCannotCombine = "edit-cannot-combine";
// A boolean operation other than union, subtract, intersect, exclude.
inline constexpr const char* kBadOperation = "edit-boolean-operation";
// A reorder target index or anchor that the move cannot use.
inline constexpr const char* kBadTarget = "edit-invalid-target";
// The node is already a direct member of the target group.
inline constexpr const char* kAlreadyMember = "edit-already-member";
// The result would not be a valid node (an overflowing box).
inline constexpr const char* kInvalidResult = "edit-invalid-result";

} // namespace zuv::doc::edit
