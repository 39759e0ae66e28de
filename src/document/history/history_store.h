#pragma once
// The history store of one page editor: a list of entries and the index of the current
// one. Pushing past the limit drops the oldest entry; pushing after an undo drops the redo
// branch. While muted or batching, pushes are ignored, so a multi-step operation commits
// once at its end. One gesture (a drag, a stroke) may be pending at a time and commits at
// most one entry.
//
// Time comes from an injected clock (milliseconds), so ids and timestamps are
// deterministic in tests. Not thread safe: one editor, one thread.

#include "history_labels.h"
#include "snapshot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::history {

using Clock = std::function<std::int64_t()>; // milliseconds
std::int64_t systemClockMs();

inline constexpr size_t HISTORY_LIMIT = 50;

inline constexpr const char* kGestureKeyRequired = "editor-gesture-transaction-key-required";
inline constexpr const char* kGestureAlreadyActive = "editor-gesture-transaction-already-active";

struct HistoryEntry {
    std::string id; // "h_" + time in ms + "_" + the entry's position when pushed
    std::string name;
    std::int64_t timestamp = 0;
    Snapshot snapshot;
    std::optional<std::string> commandId;
    Json args; // null unless tagged
};

// One row of getEntries(): `active` for the current entry, `future` for the redo branch.
struct EntryInfo {
    std::string id, name;
    std::int64_t timestamp = 0;
    std::optional<std::string> commandId;
    Json args;
    bool active = false, future = false;
};

struct HistorySession {
    std::vector<HistoryEntry> entries;
    int currentIndex = -1;
};

// What names a gesture's entry: `name` when set, else the label of `actionId`.
struct GestureContext {
    std::string actionId;
    std::string name;
};

struct PendingGesture {
    std::string key;
    GestureContext context;
    bool changed = false;
};

class HistoryStore {
  public:
    explicit HistoryStore(Clock clock = systemClockMs, size_t limit = HISTORY_LIMIT);

    // One entry, current.
    void reset(Snapshot snapshot, std::string name = kOpenEntry);
    // True when an entry was added. Ignored (false) while muted or batching, or when the
    // snapshot equals the current one. With validation on, a snapshot that breaks the
    // contract is refused with its error.
    Result<bool> push(Snapshot snapshot, std::string name = {});

    // Runs `operation` with pushes ignored. For work that settles later, hold the depth
    // with beginMute/endMute instead.
    void mute(const std::function<void()>& operation);
    void beginMute() { ++muteDepth_; }
    void endMute() { muteDepth_ = muteDepth_ > 0 ? muteDepth_ - 1 : 0; }
    bool isMuted() const { return muteDepth_ > 0; }
    void beginBatch() { ++batchDepth_; }
    void endBatch() { batchDepth_ = batchDepth_ > 0 ? batchDepth_ - 1 : 0; }
    int batchDepth() const { return batchDepth_; }

    // False when `key` is already pending; errors kGestureKeyRequired for an empty key and
    // kGestureAlreadyActive while another key is pending.
    Result<bool> beginGesture(const std::string& key, GestureContext context);
    void markGestureChanged(const std::string& key);
    // Ends the gesture `key`; pushes `current` under the gesture's name only if it changed.
    // True when an entry was added.
    Result<bool> commitGesture(const std::string& key, Snapshot current);
    // Ends the gesture `key` without an entry; false when it was not pending.
    bool cancelGesture(const std::string& key);
    const PendingGesture* getPendingGesture() const {
        return gesture_ ? &*gesture_ : nullptr;
    }

    bool canUndo() const { return current_ > 0; }
    bool canRedo() const { return current_ >= 0 && current_ + 1 < int(entries_.size()); }
    // The snapshot to restore, or nothing at either end (or for an index out of range).
    std::optional<Snapshot> undo();
    std::optional<Snapshot> redo();
    std::optional<Snapshot> jumpTo(int index);

    void tagLastEntry(std::string commandId, Json args);
    // A selection change rewrites the current entry's selection instead of adding one.
    void updateCurrentSelection(std::vector<std::string> ids, std::optional<std::string> groupId);

    HistorySession captureSession() const { return {entries_, current_}; }
    void restoreSession(HistorySession session);
    std::vector<EntryInfo> getEntries() const;
    int getCurrentIndex() const { return current_; }
    std::vector<Snapshot> getSnapshots() const;
    const HistoryEntry* currentEntry() const;

    void setValidation(bool on) { validate_ = on; }
    // Names an unnamed push (for example the current tool's label); empty to fall back.
    void setDefaultNameResolver(std::function<std::string()> r) { defaultName_ = std::move(r); }

  private:
    std::string resolveName(std::string name) const;
    HistoryEntry makeEntry(Snapshot snapshot, std::string name, size_t position) const;

    Clock clock_;
    size_t limit_;
    std::vector<HistoryEntry> entries_;
    int current_ = -1;
    int muteDepth_ = 0, batchDepth_ = 0;
    std::optional<PendingGesture> gesture_;
    bool validate_ = true;
    std::function<std::string()> defaultName_;
};

} // namespace zuv::doc::history
