#pragma once
// The project-level undo stack that sits beside the page histories: steps that change the
// set of pages or their layouts (a component made into its own page, a page moved or
// deleted) are undone here, and the keyboard's undo and redo are routed between this stack
// and the focused page's editor by the entries' times.
//
// Entries carry their own undo and redo operations; a failing operation leaves the entry
// where it was. Not thread safe: one project, one thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::history {

inline constexpr const char* kCreateComponentStep = "workflow.editor.createComponent";
inline constexpr const char* kMoveArtboardStep = "workflow.editor.moveArtboard";
inline constexpr const char* kDeleteArtboardStep = "workflow.editor.deleteArtboard";
inline constexpr const char* kPresentationEditStep = "workflow.presentation.edit";

struct ProjectUndoEntry {
    std::string actionId; // one of the step names above, or any other for a plain record
    std::int64_t timestamp = 0; // ms; what the routing compares with the editor's entries
    std::string label;
    // What the routing looks at: the open pages before the step (create component), the
    // page moved or deleted, the presentation edited.
    std::vector<std::string> previousEditingNodeIds;
    std::string artboardNodeId, presentationOwnerId;
    std::function<bool()> undo, redo; // true when the step was applied
};

class ProjectUndoStack {
  public:
    // Called after every undo or redo that applied (the project becomes dirty).
    void setOnApplied(std::function<void()> callback) { onApplied_ = std::move(callback); }

    // A new step drops the redo side.
    void push(ProjectUndoEntry entry);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    const ProjectUndoEntry* undoTop() const { return undo_.empty() ? nullptr : &undo_.back(); }
    const ProjectUndoEntry* redoTop() const { return redo_.empty() ? nullptr : &redo_.back(); }
    bool undo();
    bool redo();
    void clear();

  private:
    std::vector<ProjectUndoEntry> undo_, redo_;
    std::function<void()> onApplied_;
};

// What the focused page editor can do, as the routing sees it.
struct EditorUndoState {
    bool canUndo = false, canRedo = false;
    bool atFirstEntry = true;
    std::int64_t currentTimestamp = 0;              // the current entry's time
    std::optional<std::int64_t> nextTimestamp;      // the redo entry's time
};

struct UndoRoutingContext {
    std::vector<std::string> openPageIds;
    std::optional<std::string> editingPresentationId;
};

enum class UndoRoute { Editor, Project };

// Whether the project entry concerns what is open: a presentation edit of the presentation
// being edited, a page move or delete of an open page, a component step whose previous open
// pages include an open page.
bool concernsOpenPages(const ProjectUndoEntry& entry, const UndoRoutingContext& context);

UndoRoute routeUndo(const ProjectUndoEntry* top, const EditorUndoState& editor,
                    const UndoRoutingContext& context);
UndoRoute routeRedo(const ProjectUndoEntry* top, const EditorUndoState& editor,
                    const UndoRoutingContext& context);
bool undoEnabled(const ProjectUndoStack& stack, const EditorUndoState& editor);
bool redoEnabled(const ProjectUndoStack& stack, const EditorUndoState& editor);

class PageEditor;
EditorUndoState undoStateOf(const PageEditor& editor);
// The keyboard's undo and redo: routed, then applied by the editor or the stack. Without a
// focused editor only the stack can act. True when a step was applied.
bool keyboardUndo(PageEditor* editor, ProjectUndoStack& stack, const UndoRoutingContext& context);
bool keyboardRedo(PageEditor* editor, ProjectUndoStack& stack, const UndoRoutingContext& context);

} // namespace zuv::doc::history
