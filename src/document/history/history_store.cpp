/*
 * Keeps a linear list of snapshots with an index on the current one; undo, redo and jumps move the
 * index and hand back a snapshot for the caller to restore. New entries after a reset go through
 * push, which filters, validates, cuts the redo branch and trims to the limit. Gestures hold just
 * a key, a name source and a changed flag until their commit reaches the same push.
 */
#include "history_store.h"

#include "action_registry.h"

#include <algorithm>
#include <chrono>

namespace zuv::doc::history {

std::int64_t systemClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// An empty clock falls back to system time, and a limit of 0 becomes 1 so the current entry always
// fits.
HistoryStore::HistoryStore(Clock clock, size_t limit)
    : clock_(clock ? std::move(clock) : Clock(systemClockMs)), limit_(limit ? limit : 1) {}

HistoryEntry HistoryStore::makeEntry(Snapshot snapshot, std::string name, size_t position) const {
    HistoryEntry e;
    e.timestamp = clock_();
    e.id = "h_" + std::to_string(e.timestamp) + "_" + std::to_string(position);
    e.name = std::move(name);
    e.snapshot = std::move(snapshot);
    return e;
}

// Skips validation and ignores muting; the mute and batch depths carry over.
void HistoryStore::reset(Snapshot snapshot, std::string name) {
    entries_.clear();
    entries_.push_back(makeEntry(std::move(snapshot), resolveName(std::move(name)), 0));
    current_ = 0;
    gesture_.reset();
}

// First non-empty wins: the given name, the resolver's answer, then the generic action entry.
std::string HistoryStore::resolveName(std::string name) const {
    if (!name.empty()) return name;
    if (defaultName_)
        if (std::string d = defaultName_(); !d.empty()) return d;
    return kActionEntry;
}

Result<bool> HistoryStore::push(Snapshot snapshot, std::string name) {
    if (muteDepth_ > 0 || batchDepth_ > 0) return false;
    if (const HistoryEntry* cur = currentEntry(); cur && sameSnapshot(cur->snapshot, snapshot))
        return false;
    if (validate_)
        if (auto ok = validateSnapshot(snapshot); !ok) return Error{ok.error()};
    // With five entries and current_ at 2, this keeps three and the new one lands at index 3. An
    // empty store has current_ at -1, giving size 0.
    entries_.resize(size_t(current_ + 1)); // the redo branch goes
    entries_.push_back(
        makeEntry(std::move(snapshot), resolveName(std::move(name)), entries_.size()));
    if (entries_.size() > limit_) entries_.erase(entries_.begin());
    current_ = int(entries_.size()) - 1;
    return true;
}

void HistoryStore::mute(const std::function<void()>& operation) {
    beginMute();
    // Restores the depth even if the operation throws.
    struct End {
        HistoryStore& h;
        ~End() { h.endMute(); }
    } end{*this};
    if (operation) operation();
}

Result<bool> HistoryStore::beginGesture(const std::string& key, GestureContext context) {
    if (key.empty()) return Error{kGestureKeyRequired};
    if (gesture_) {
        if (gesture_->key == key) return false;
        return Error{kGestureAlreadyActive};
    }
    gesture_ = PendingGesture{key, std::move(context), false};
    return true;
}

void HistoryStore::markGestureChanged(const std::string& key) {
    if (gesture_ && gesture_->key == key) gesture_->changed = true;
}

Result<bool> HistoryStore::commitGesture(const std::string& key, Snapshot current) {
    if (!gesture_ || gesture_->key != key) return false;
    PendingGesture g = std::move(*gesture_);
    // Cleared before the push, so the gesture is over even when the push is ignored or refused.
    gesture_.reset();
    if (!g.changed) return false;
    std::string name = g.context.name;
    if (name.empty() && !g.context.actionId.empty())
        if (std::string label = actionRecord(g.context.actionId).historyLabel; !label.empty())
            name = historyEntryName(label);
    return push(std::move(current), std::move(name));
}

bool HistoryStore::cancelGesture(const std::string& key) {
    if (!gesture_ || gesture_->key != key) return false;
    gesture_.reset();
    return true;
}

std::optional<Snapshot> HistoryStore::undo() {
    if (!canUndo()) return std::nullopt;
    return entries_[size_t(--current_)].snapshot;
}

std::optional<Snapshot> HistoryStore::redo() {
    if (!canRedo()) return std::nullopt;
    return entries_[size_t(++current_)].snapshot;
}

std::optional<Snapshot> HistoryStore::jumpTo(int index) {
    if (index < 0 || index >= int(entries_.size()) || index == current_) return std::nullopt;
    current_ = index;
    return entries_[size_t(index)].snapshot;
}

// Tags the current entry, which after an undo is not the newest one.
void HistoryStore::tagLastEntry(std::string commandId, Json args) {
    if (current_ < 0) return;
    HistoryEntry& e = entries_[size_t(current_)];
    e.commandId = std::move(commandId);
    e.args = std::move(args);
}

void HistoryStore::updateCurrentSelection(std::vector<std::string> ids,
                                          std::optional<std::string> groupId) {
    if (current_ < 0) return;
    Snapshot& s = entries_[size_t(current_)].snapshot;
    s.selectedIds = std::move(ids);
    s.selectedGroupId = std::move(groupId);
}

void HistoryStore::restoreSession(HistorySession session) {
    entries_ = std::move(session.entries);
    // An empty list is handled apart because clamp needs its upper bound to be no lower than 0.
    current_ = entries_.empty() ? -1 : std::clamp(session.currentIndex, 0, int(entries_.size()) - 1);
    gesture_.reset();
}

std::vector<EntryInfo> HistoryStore::getEntries() const {
    std::vector<EntryInfo> out;
    out.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const HistoryEntry& e = entries_[i];
        out.push_back({e.id, e.name, e.timestamp, e.commandId, e.args, int(i) == current_,
                       int(i) > current_});
    }
    return out;
}

std::vector<Snapshot> HistoryStore::getSnapshots() const {
    std::vector<Snapshot> out;
    out.reserve(entries_.size());
    for (const HistoryEntry& e : entries_) out.push_back(e.snapshot);
    return out;
}

// The pointer lasts only until the entry list is next changed.
const HistoryEntry* HistoryStore::currentEntry() const {
    return current_ >= 0 ? &entries_[size_t(current_)] : nullptr;
}

} // namespace zuv::doc::history
