#pragma once
// The page editor's document holder: the one way a page document changes. Every change goes
// through setDoc, which (unless it is a live preview) runs the document filter (the
// text-and-layout pass, see layout/text_layout_pass.h) and then either commits an entry or
// just replaces the document. Gestures, coalesced property edits, batches and muting decide
// how many entries a multi-step change leaves; undo and redo restore document and selection
// exactly, because snapshots hold the immutable documents themselves.
//
// Errors: "node-not-found", "node-patch-invalid", the filter's error (for example
// "auto-layout-cycle:<group id>"; the document is then left unchanged), and the gesture
// errors of history_store.h. Time comes from the injected clock (milliseconds).

#include "action_registry.h"
#include "dirty_state.h"
#include "history_store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuv::doc::history {

inline constexpr std::int64_t COALESCE_DELAY_MS = 250;
inline constexpr const char* kNodeNotFound = "node-not-found";
inline constexpr const char* kNodePatchInvalid = "node-patch-invalid";

struct SetDocOptions {
    bool commit = true;
    std::string name;     // entry name; empty: the running action's label, the tool's, "action"
    bool preview = false; // show only: no filter, no entry
};

struct UpdateOptions {
    bool commit = true;
    std::string name;
};

using NodePatch = std::pair<std::string, Json>; // node id, keys to replace
// A patch value that removes its key from the node.
inline const Json kRemoveKey = Json::object({{"$remove", true}});

// Runs on every accepted non-preview document. Returns the document itself when it has
// nothing to change, so an unchanged edit still makes no entry.
using DocumentFilter = std::function<Result<DocumentPtr>(const DocumentPtr&)>;

struct Selection {
    std::vector<std::string> ids;
    std::optional<std::string> groupId;
    PixelSelectionPtr pixels;
};

struct DocumentSession {
    HistorySession history;
    DocumentPtr doc;
    Selection selection;
    DirtyState applied;
};

class PageEditor {
  public:
    explicit PageEditor(DocumentPtr doc, Clock clock = systemClockMs);

    // Opens `doc`: the filter runs, the history becomes one "Open" entry, the selection
    // empties and the document counts as saved.
    Result<bool> open(DocumentPtr doc);
    void setDocumentFilter(DocumentFilter filter) { filter_ = std::move(filter); }

    const DocumentPtr& doc() const { return doc_; }
    // True when the document object changed.
    Result<bool> setDoc(DocumentPtr doc, SetDocOptions options = {});
    Result<bool> setDoc(PageDocument doc, SetDocOptions options = {});
    // Merges `patch` over the node: a `fill` (`stroke`) without `fillVariableId`
    // (`strokeVariableId`) breaks that binding; `pen` true, or a node made a path, drops the
    // shape-only fields; a kRemoveKey value removes its key.
    Result<bool> updateNode(const std::string& id, const Json& patch, UpdateOptions options = {});
    Result<bool> updateNodes(const std::vector<NodePatch>& patches, UpdateOptions options = {});

    // Applies the patch without an entry; the entry ("editor.tool.update") is committed when
    // COALESCE_DELAY_MS pass without another coalesced edit of the same node (see tick), or
    // earlier by anything that must not mix with it: a coalesced edit of another node, a
    // plain update, setDoc, commit, a selection change, undo and redo.
    Result<bool> updateNodeCoalesced(const std::string& id, const Json& patch,
                                     UpdateOptions options = {});
    // When the pending coalesced edit is due (for the UI's single-shot timer).
    std::optional<std::int64_t> coalesceDeadline() const;
    // Commits the pending coalesced edit if it is due. True when an entry was added.
    bool tick();
    bool flushCoalesced();

    // Pushes the current state as an entry named `name` (or by the usual fallbacks).
    Result<bool> commit(const std::string& name = {});
    Result<bool> commitEditorDocument(const std::string& message) { return commit(message); }

    // Runs `reducer` inside the named action (its label names entries committed inside).
    Result<bool> runAction(std::string_view actionId, const std::function<Result<bool>()>& reducer);
    void setTool(std::string toolId) { tool_ = std::move(toolId); }

    // Gestures: moves inside use setDoc with commit false or preview; the gesture is marked
    // changed automatically when the document changes. commitGesture lays the document out
    // once more and pushes one entry if anything changed; cancelGesture (Escape) restores
    // the document and selection from before the gesture, with no entry.
    Result<bool> beginGesture(const std::string& key, GestureContext context);
    void markGestureChanged(const std::string& key) { history_.markGestureChanged(key); }
    Result<bool> commitGesture(const std::string& key);
    bool cancelGesture(const std::string& key);

    bool undo();
    bool redo();
    bool jumpToHistory(int index);
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    std::vector<EntryInfo> getHistoryEntries() const { return history_.getEntries(); }
    int getCurrentHistoryIndex() const { return history_.getCurrentIndex(); }

    // A selection change records itself in the current entry; it never adds one.
    void setSelection(std::vector<std::string> ids, std::optional<std::string> groupId = {});
    void setPixelSelection(PixelSelectionPtr pixels);
    const Selection& selection() const { return selection_; }

    void markApplied() { applied_.markApplied(doc_); }
    bool isDirty() const { return applied_.isDirty(doc_); }
    DocumentSession captureDocumentSession() const;
    void restoreDocumentSession(DocumentSession session);
    // The current document and every history snapshot's document, each once: what must
    // keep its images available.
    std::vector<DocumentPtr> getAssetRetentionNodes() const;

    HistoryStore& history() { return history_; }
    const HistoryStore& history() const { return history_; }

  private:
    Snapshot snapshot() const;
    std::string entryName(const std::string& explicitName) const;
    Result<bool> accept(DocumentPtr doc, const SetDocOptions& options);
    Result<bool> applyPatches(const std::vector<NodePatch>& patches, SetDocOptions options);
    void restore(const Snapshot& s);
    void pruneSelection();

    struct Coalesced {
        std::string nodeId, name;
        std::int64_t deadline = 0;
    };
    struct GestureStart {
        DocumentPtr doc;
        Selection selection;
    };

    Clock clock_;
    DocumentPtr doc_;
    Selection selection_;
    HistoryStore history_;
    ActionStack actions_;
    DirtyState applied_;
    DocumentFilter filter_;
    std::string tool_;
    std::optional<Coalesced> coalesced_;
    std::optional<GestureStart> gestureStart_;
};

} // namespace zuv::doc::history
