#pragma once
// The crash-recovery store: the newest autosaved page document of every page, kept in the
// profile database (table "crash_drafts", key the page id) so that a killed editor can put
// the work back at the next start.
//
// A record is {id (page id), savedAt (ms), label (the project's file name or the page's
// label), document (the page document's stored JSON, without its image table)}. A record
// whose JSON text is longer than kMaxCrashDraftChars is refused for the database
// ("Crash draft exceeds size budget") and kept in memory for the session only. When the
// table cannot be used, records go to local storage under "zuv.crashDraft." + id; on the
// profile's in-memory fallback they last as long as the store. Failures are reported
// through the storage error handler (kCrashDraftFailed) and never thrown.
//
// Thread-safe: autosave writes from a worker while the UI thread reads.

#include "shell/settings/local_storage.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zuv::shell {

inline constexpr const char* kCrashDraftFailed = "crash-draft-storage-failed";
inline constexpr const char* kCrashDraftTooLarge = "Crash draft exceeds size budget";
inline constexpr std::size_t kMaxCrashDraftChars = 2'000'000;
inline constexpr const char* kCrashDraftKeyPrefix = "zuv.crashDraft.";

struct CrashDraft {
    std::string id; // page id
    int64_t savedAt = 0;
    std::string label;
    // The page document's JSON text (serialiseDocument's output); it is stored as it is, so
    // text that is not JSON reads back as an unreadable record.
    std::string document;
};

enum class CrashDraftWhere { Database, LocalStorage, Memory };

class CrashDraftStore {
  public:
    // `storage` must outlive the store.
    explicit CrashDraftStore(LocalStorage& storage);

    // Where the record went; errors: kCrashDraftTooLarge (kept in memory only).
    struct Saved {
        CrashDraftWhere where = CrashDraftWhere::Database;
        std::string error;
    };
    Saved save(const CrashDraft& draft);
    // Removes the record everywhere it may be.
    void remove(const std::string& pageId);
    // The record with the largest savedAt across memory, the table and local storage;
    // unreadable rows are skipped (reported).
    std::optional<CrashDraft> loadNewest() const;
    std::vector<CrashDraft> loadAll() const;

  private:
    LocalStorage& storage_;
    bool tableReady_ = false;
    mutable std::mutex mutex_;
    std::map<std::string, CrashDraft> memory_;
};

} // namespace zuv::shell
