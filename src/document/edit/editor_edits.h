#pragma once
// The structural edits on the page editor's open document: each runs its pure edit
// (structure_edits.h, duplicate.h) on the editor's document and selection inside its named
// action, so it leaves exactly one history entry, and none when it is refused or would change
// nothing. Results: true when an entry was made, false for no change, or the refusal code.

#include "duplicate.h"
#include "structure_edits.h"

#include "document/history/page_editor.h"

#include <functional>
#include <string>
#include <string_view>

namespace zuv::doc::edit {

using history::PageEditor;
using PureEdit = std::function<EditOutcome(const PageDocument&, const EditSelection&)>;

// Action ids of the history registry.
inline constexpr const char* kGroupAction = "editor.group.change";
inline constexpr const char* kClippingAction = "editor.clipping.change";
inline constexpr const char* kBooleanAction = "editor.boolean.combine";
inline constexpr const char* kOrderAction = "editor.layer.order";
inline constexpr const char* kDeleteAction = "editor.layer.delete";
inline constexpr const char* kAddAction = "editor.layer.add";
inline constexpr const char* kMoveAction = "editor.layer.move";
inline constexpr const char* kClipboardAction = "editor.clipboard.change";

EditSelection editorSelection(const PageEditor& editor);

// Runs `edit` inside `actionId`; `entryName` overrides the action's label.
Result<bool> runEdit(PageEditor& editor, std::string_view actionId, const PureEdit& edit,
                     const std::string& entryName = {});

Result<bool> insertNode(PageEditor& editor, NodePtr node);
Result<bool> insertNodeAt(PageEditor& editor, NodePtr node, Point point);
Result<bool> groupSelection(PageEditor& editor, const GroupOptions& options = {});
Result<bool> frameSelection(PageEditor& editor);
Result<bool> createSection(PageEditor& editor, const std::string& name);
Result<bool> ungroupSelection(PageEditor& editor);
Result<bool> moveIntoGroup(PageEditor& editor, const std::vector<std::string>& ids,
                           const std::string& groupId);
Result<bool> createClippingMask(PageEditor& editor);
Result<bool> releaseClippingMask(PageEditor& editor);
Result<bool> clipNodeInto(PageEditor& editor, const std::string& nodeId, const std::string& baseId);
Result<bool> combineSelected(PageEditor& editor, const std::string& operation);
Result<bool> releaseBoolean(PageEditor& editor);
// The selected boolean as one path / the selection combined into one path at once.
Result<bool> flattenSelectedBoolean(PageEditor& editor);
Result<bool> destructiveBoolean(PageEditor& editor, const std::string& operation);
Result<bool> reorderNodes(PageEditor& editor, const std::vector<std::string>& ids, int direction);
Result<bool> moveToFront(PageEditor& editor, const std::vector<std::string>& ids);
Result<bool> moveToBack(PageEditor& editor, const std::vector<std::string>& ids);
Result<bool> reorderNodeTo(PageEditor& editor, const std::vector<std::string>& ids, double index,
                           const std::string& anchorId = {});
Result<bool> moveNodeToRoot(PageEditor& editor, const std::vector<std::string>& ids, double index);
Result<bool> reorderGroupTo(PageEditor& editor, const std::string& id, double index);
// The selected group, else the selection.
Result<bool> bringForward(PageEditor& editor);
Result<bool> sendBackward(PageEditor& editor);
Result<bool> bringToFront(PageEditor& editor);
Result<bool> sendToBack(PageEditor& editor);
Result<bool> removeIds(PageEditor& editor, const std::vector<std::string>& ids);
// Removes the selection units and selected ids; the selection is cleared.
Result<bool> deleteSelected(PageEditor& editor);

// ⌘D: keeps what it needs for the next repeat in `memory` (only when committed).
struct DuplicateOptions {
    bool commit = true;
    bool repeatTransform = true;
};
Result<bool> duplicateSelected(PageEditor& editor, DuplicateMemory& memory,
                               DuplicateOptions options = {});

} // namespace zuv::doc::edit
