/*
 * Keeps project steps on an undo and a redo side and decides whether a key press goes to them or
 * to the focused page's history. keyboardUndo and keyboardRedo read the editor's state through
 * undoStateOf, let routeUndo or routeRedo compare it with the top project entry, and then call one
 * side. If that side returns false, the other is not tried.
 */
#include "project_undo.h"

#include "page_editor.h"

#include <algorithm>

namespace zuv::doc::history {

void ProjectUndoStack::push(ProjectUndoEntry entry) {
    undo_.push_back(std::move(entry));
    redo_.clear();
}

// The entry changes sides only after its operation returns true; a missing operation counts as a
// failure. The operation must not alter this stack, because back() is read again afterwards.
bool ProjectUndoStack::undo() {
    if (undo_.empty() || !undo_.back().undo || !undo_.back().undo()) return false;
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    // Called after the entry has moved, so the callback sees canUndo and canRedo as they now are.
    if (onApplied_) onApplied_();
    return true;
}

bool ProjectUndoStack::redo() {
    if (redo_.empty() || !redo_.back().redo || !redo_.back().redo()) return false;
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    if (onApplied_) onApplied_();
    return true;
}

void ProjectUndoStack::clear() {
    undo_.clear();
    redo_.clear();
}

namespace {

bool isOpen(const UndoRoutingContext& context, const std::string& pageId) {
    return std::find(context.openPageIds.begin(), context.openPageIds.end(), pageId) !=
           context.openPageIds.end();
}

} // namespace

// An action id not handled here gives false, and routing then picks the editor. Such entries are
// reached through the keyboard only when no editor is focused.
bool concernsOpenPages(const ProjectUndoEntry& entry, const UndoRoutingContext& context) {
    if (entry.actionId == kPresentationEditStep)
        return context.editingPresentationId &&
               *context.editingPresentationId == entry.presentationOwnerId;
    if (entry.actionId == kMoveArtboardStep || entry.actionId == kDeleteArtboardStep)
        return isOpen(context, entry.artboardNodeId);
    if (entry.actionId == kCreateComponentStep)
        return std::any_of(entry.previousEditingNodeIds.begin(), entry.previousEditingNodeIds.end(),
                           [&](const std::string& id) { return isOpen(context, id); });
    return false;
}

// With the project step at 400, an editor entry at 500 is undone first, while one at 300 or
// exactly 400 leaves the turn to the project.
UndoRoute routeUndo(const ProjectUndoEntry* top, const EditorUndoState& editor,
                    const UndoRoutingContext& context) {
    if (!top || !concernsOpenPages(*top, context)) return UndoRoute::Editor;
    bool editorNewer = editor.canUndo && editor.currentTimestamp > top->timestamp;
    return editorNewer ? UndoRoute::Editor : UndoRoute::Project;
}

// Redo replays the older step first. With the project step at 400, a next editor entry at 300 goes
// to the editor. With the next at 500 and the current at 200, the project goes first.
UndoRoute routeRedo(const ProjectUndoEntry* top, const EditorUndoState& editor,
                    const UndoRoutingContext& context) {
    if (!top || !concernsOpenPages(*top, context)) return UndoRoute::Editor;
    bool editorNextOlder = editor.canRedo && editor.nextTimestamp &&
                           *editor.nextTimestamp < top->timestamp;
    // An editor already standing on an entry newer than the project step keeps the redo. The first
    // entry is exempt, since it has no editor step behind it.
    bool editorCurrentNewer = !editor.atFirstEntry && editor.currentTimestamp > top->timestamp;
    return !editorNextOlder && !editorCurrentNewer ? UndoRoute::Project : UndoRoute::Editor;
}

bool undoEnabled(const ProjectUndoStack& stack, const EditorUndoState& editor) {
    return editor.canUndo || stack.canUndo();
}

bool redoEnabled(const ProjectUndoStack& stack, const EditorUndoState& editor) {
    return editor.canRedo || stack.canRedo();
}

// With three entries and current index 1, the times come from entries 1 and 2. On the last entry
// nextTimestamp stays empty, and an index outside the list leaves currentTimestamp at 0.
EditorUndoState undoStateOf(const PageEditor& editor) {
    EditorUndoState s;
    s.canUndo = editor.canUndo();
    s.canRedo = editor.canRedo();
    int current = editor.getCurrentHistoryIndex();
    s.atFirstEntry = current <= 0;
    std::vector<EntryInfo> entries = editor.getHistoryEntries();
    if (current >= 0 && current < int(entries.size())) s.currentTimestamp = entries[size_t(current)].timestamp;
    if (current + 1 < int(entries.size())) s.nextTimestamp = entries[size_t(current + 1)].timestamp;
    return s;
}

bool keyboardUndo(PageEditor* editor, ProjectUndoStack& stack, const UndoRoutingContext& context) {
    if (!editor) return stack.undo();
    if (routeUndo(stack.undoTop(), undoStateOf(*editor), context) == UndoRoute::Project)
        return stack.undo();
    return editor->undo();
}

bool keyboardRedo(PageEditor* editor, ProjectUndoStack& stack, const UndoRoutingContext& context) {
    if (!editor) return stack.redo();
    if (routeRedo(stack.redoTop(), undoStateOf(*editor), context) == UndoRoute::Project)
        return stack.redo();
    return editor->redo();
}

} // namespace zuv::doc::history
