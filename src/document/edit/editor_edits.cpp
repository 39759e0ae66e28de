/*
 * Binds the pure structure edits to a live PageEditor. A wrapper builds a lambda that calls the
 * pure overload of the same name, and runEdit feeds it the editor's document and selection, then
 * stores the outcome. The pure overload is picked by its first argument, PageDocument instead of
 * PageEditor, so the shared names do not recurse. duplicateSelected goes its own way because it
 * also has a preview mode and a memory to update. The document is always stored before the
 * selection, since the new selection names ids that may exist only in the new document.
 */
#include "editor_edits.h"

#include "edit_errors.h"

#include "document/history/history_labels.h"

namespace zuv::doc::edit {

EditSelection editorSelection(const PageEditor& editor) {
    return {editor.selection().ids, editor.selection().groupId};
}

// The edit sees the document and selection as they are when the action body runs, not when the
// wrapper was called. It has three exits: the edit's error, false for an unchanged outcome, and
// true after both the document and the selection are stored.
Result<bool> runEdit(PageEditor& editor, std::string_view actionId, const PureEdit& edit,
                     const std::string& entryName) {
    return editor.runAction(actionId, [&]() -> Result<bool> {
        EditOutcome outcome = edit(*editor.doc(), editorSelection(editor));
        if (!outcome) return Error{outcome.error()};
        // Leaving before setDoc keeps an edit without effect from touching the document or the
        // selection.
        if (!outcome->changed) return false;
        EditResult result = std::move(outcome).value();
        auto set = editor.setDoc(std::move(result.doc), {true, entryName, false});
        // A refused document ends the action here, so the old selection stays with the old
        // document.
        if (!set) return set;
        editor.setSelection(std::move(result.selection.ids), std::move(result.selection.groupId));
        return true;
    });
}

// The lambda captures node by reference, which holds because runEdit has finished with it before
// this function returns. The same goes for the other wrappers that capture with an ampersand.
Result<bool> insertNode(PageEditor& editor, NodePtr node) {
    return runEdit(editor, kAddAction, [&](const PageDocument& d, const EditSelection&) {
        return insertNode(d, node);
    });
}

Result<bool> insertNodeAt(PageEditor& editor, NodePtr node, Point point) {
    return runEdit(editor, kAddAction, [&](const PageDocument& d, const EditSelection&) {
        return insertNodeAt(d, node, point);
    });
}

Result<bool> groupSelection(PageEditor& editor, const GroupOptions& options) {
    return runEdit(editor, kGroupAction, [&](const PageDocument& d, const EditSelection& s) {
        return groupSelection(d, s, options);
    });
}

Result<bool> frameSelection(PageEditor& editor) {
    // The option fields are section, frame and name in that order, so this asks for a frame, which
    // a single node is enough to form.
    return groupSelection(editor, {false, true, {}});
}

Result<bool> createSection(PageEditor& editor, const std::string& name) {
    return groupSelection(editor, {true, false, name});
}

Result<bool> ungroupSelection(PageEditor& editor) {
    return runEdit(editor, kGroupAction, [](const PageDocument& d, const EditSelection& s) {
        return ungroupSelection(d, s);
    });
}

// Works on the ids passed in and ignores the editor's selection, which is then replaced by the one
// the edit returns.
Result<bool> moveIntoGroup(PageEditor& editor, const std::vector<std::string>& ids,
                           const std::string& groupId) {
    return runEdit(editor, kGroupAction, [&](const PageDocument& d, const EditSelection&) {
        return moveIntoGroup(d, ids, groupId);
    });
}

Result<bool> createClippingMask(PageEditor& editor) {
    return runEdit(editor, kClippingAction, [](const PageDocument& d, const EditSelection& s) {
        return createClippingMask(d, s);
    });
}

Result<bool> releaseClippingMask(PageEditor& editor) {
    return runEdit(editor, kClippingAction, [](const PageDocument& d, const EditSelection& s) {
        return releaseClippingMask(d, s);
    });
}

Result<bool> clipNodeInto(PageEditor& editor, const std::string& nodeId, const std::string& baseId) {
    return runEdit(editor, kClippingAction, [&](const PageDocument& d, const EditSelection&) {
        return clipNodeInto(d, nodeId, baseId);
    });
}

Result<bool> combineSelected(PageEditor& editor, const std::string& operation) {
    return runEdit(editor, kBooleanAction, [&](const PageDocument& d, const EditSelection& s) {
        return combineSelected(d, s, operation);
    });
}

// Recorded under the group action because releasing a boolean runs the same ungroup code as
// ungroupSelection, limited to boolean containers.
Result<bool> releaseBoolean(PageEditor& editor) {
    return runEdit(editor, kGroupAction, [](const PageDocument& d, const EditSelection& s) {
        return releaseBoolean(d, s);
    });
}

Result<bool> flattenSelectedBoolean(PageEditor& editor) {
    return runEdit(editor, kBooleanAction, [](const PageDocument& d, const EditSelection& s) {
        // Flattening takes exactly one id, so this check also guards the front() call below: no
        // ids gives kNoSelection, and two or more are refused as well.
        if (s.ids.size() != 1) return EditOutcome(Error{s.ids.empty() ? kNoSelection : kTooFewNodes});
        return flattenBoolean(d, s.ids.front());
    });
}

Result<bool> destructiveBoolean(PageEditor& editor, const std::string& operation) {
    return runEdit(editor, kBooleanAction, [&](const PageDocument& d, const EditSelection& s) {
        return destructiveBoolean(d, s, operation);
    });
}

Result<bool> reorderNodes(PageEditor& editor, const std::vector<std::string>& ids, int direction) {
    return runEdit(editor, kOrderAction, [&](const PageDocument& d, const EditSelection&) {
        return reorderNodes(d, ids, direction);
    });
}

// Shares the order action with the other reorderings but passes its own entry name, so the history
// can tell this step from a plain reorder.
Result<bool> moveToFront(PageEditor& editor, const std::vector<std::string>& ids) {
    return runEdit(
        editor, kOrderAction,
        [&](const PageDocument& d, const EditSelection&) { return moveToFront(d, ids); },
        history::historyEntryName("bringToFront"));
}

Result<bool> moveToBack(PageEditor& editor, const std::vector<std::string>& ids) {
    return runEdit(
        editor, kOrderAction,
        [&](const PageDocument& d, const EditSelection&) { return moveToBack(d, ids); },
        history::historyEntryName("sendToBack"));
}

Result<bool> reorderNodeTo(PageEditor& editor, const std::vector<std::string>& ids, double index,
                           const std::string& anchorId) {
    return runEdit(editor, kOrderAction, [&](const PageDocument& d, const EditSelection&) {
        return reorderNodeTo(d, ids, index, anchorId);
    });
}

// Uses the move action instead of the order action, as the nodes leave their group and do not just
// change places within it.
Result<bool> moveNodeToRoot(PageEditor& editor, const std::vector<std::string>& ids, double index) {
    return runEdit(
        editor, kMoveAction,
        [&](const PageDocument& d, const EditSelection&) { return moveNodeToRoot(d, ids, index); },
        history::historyEntryName("moveOutOfGroup"));
}

Result<bool> reorderGroupTo(PageEditor& editor, const std::string& id, double index) {
    return runEdit(editor, kOrderAction, [&](const PageDocument& d, const EditSelection&) {
        return reorderGroupTo(d, id, index);
    });
}

namespace {

// With a group selected the group moves as one unit, even if ids lists other nodes. The result is
// a copy, so it stays valid while the edit replaces the editor's selection.
std::vector<std::string> orderTargets(const PageEditor& editor) {
    const auto& s = editor.selection();
    if (s.groupId) return {*s.groupId};
    return s.ids;
}

} // namespace

Result<bool> bringForward(PageEditor& editor) {
    return reorderNodes(editor, orderTargets(editor), +1);
}
Result<bool> sendBackward(PageEditor& editor) {
    return reorderNodes(editor, orderTargets(editor), -1);
}
Result<bool> bringToFront(PageEditor& editor) {
    return moveToFront(editor, orderTargets(editor));
}
Result<bool> sendToBack(PageEditor& editor) {
    return moveToBack(editor, orderTargets(editor));
}

Result<bool> removeIds(PageEditor& editor, const std::vector<std::string>& ids) {
    return runEdit(editor, kDeleteAction, [&](const PageDocument& d, const EditSelection&) {
        return removeIds(d, ids);
    });
}

Result<bool> deleteSelected(PageEditor& editor) {
    return runEdit(editor, kDeleteAction, [](const PageDocument& d, const EditSelection& s) {
        std::vector<std::string> ids = s.ids;
        // The group id is added to the selected ids so that the container is removed along with
        // them. The copy is needed because the selection arrives as const.
        if (s.groupId) ids.push_back(*s.groupId);
        return removeIds(d, ids);
    });
}

Result<bool> duplicateSelected(PageEditor& editor, DuplicateMemory& memory,
                               DuplicateOptions options) {
    // The copy is computed before an action is opened, so a refusal returns without starting one.
    auto made = duplicateSelected(*editor.doc(), editorSelection(editor), memory,
                                  options.repeatTransform);
    if (!made) return Error{made.error()};
    DuplicateResult result = std::move(made).value();
    // Preview path: the document and selection change outside an action and memory stays
    // untouched. It returns false because no history entry was made, although the editor now shows
    // the duplicate.
    if (!options.commit) {
        auto set = editor.setDoc(std::move(result.edit.doc), {false, {}, false});
        if (!set) return set;
        editor.setSelection(result.edit.selection.ids, result.edit.selection.groupId);
        return false;
    }
    auto done = editor.runAction(kClipboardAction, [&]() -> Result<bool> {
        auto set = editor.setDoc(std::move(result.edit.doc), {true, {}, false});
        if (!set) return set;
        editor.setSelection(result.edit.selection.ids, result.edit.selection.groupId);
        return true;
    });
    // Memory is replaced only after the action reports true, so a refused commit leaves the
    // earlier repeat data in place. The lambda moved just the document out of result, so
    // result.memory is still whole here.
    if (done && *done) memory = std::move(result.memory);
    return done;
}

} // namespace zuv::doc::edit
