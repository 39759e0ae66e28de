#pragma once
// The editor's local storage: a string key/value table in the user's profile database
// (<profile folder>/profile.sqlite, SQLite in WAL mode). Several processes may share one
// profile; every write is its own transaction and waits for a busy lock up to a timeout.
//
// Nothing here throws or aborts on a bad profile: a corrupted database file is renamed aside
// ("profile.sqlite.corrupt-<timestamp>", with its -wal and -shm) and a fresh one created; a
// file that cannot be opened at all (permissions, a lock held past the timeout) gives an
// in-memory store that lives as long as the object. Every such event is reported through the
// storage error handler.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QString>

struct sqlite3;

namespace zuv::shell {

// Error codes passed to the storage error handler.
inline constexpr const char* kStorageCorrupt = "settings-storage-corrupt";
inline constexpr const char* kStorageUnavailable = "settings-storage-unavailable";
inline constexpr const char* kStorageReadFailed = "settings-storage-read-failed";
inline constexpr const char* kStorageWriteFailed = "settings-storage-write-failed";
inline constexpr const char* kSettingsListenerFailed = "settings-listener-failed";

// Receives (code, detail) for every storage or settings failure. May be called from any thread
// that uses a LocalStorage, never with a storage lock held; it must not call localStorage(),
// which may be opening at that moment. An empty handler restores the default (qWarning).
// Answers the handler it replaces, so a temporary handler can put it back.
using StorageErrorHandler = std::function<void(const QString& code, const QString& detail)>;
StorageErrorHandler setStorageErrorHandler(StorageErrorHandler handler);
void reportStorageError(const QString& code, const QString& detail);

class LocalStorage {
  public:
    static constexpr const char* kFileName = "profile.sqlite";
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

    // Opens or creates <dir>/profile.sqlite. Never returns null. Failures are reported through
    // the error handler and, when `error` is given, described there too (left empty when the
    // profile opened cleanly). `busyTimeout` bounds how long a lock held by another connection
    // is waited for, at opening and at every later read or write.
    static std::unique_ptr<LocalStorage>
    open(const QString& dir, QString* error = nullptr,
         std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
    // A store that keeps nothing beyond the object's life.
    static std::unique_ptr<LocalStorage> openInMemory();

    ~LocalStorage();
    LocalStorage(const LocalStorage&) = delete;
    LocalStorage& operator=(const LocalStorage&) = delete;

    // Absent when the key has no entry or the read failed (a failed read is reported).
    std::optional<QString> get(const QString& key) const;
    // Each returns false on failure (reported); the stored state is then unchanged.
    bool set(const QString& key, const QString& value);
    bool remove(const QString& key);

    // Runs `work` on the profile's connection with the storage lock held, for the other
    // stores of the profile (same file, WAL, busy timeout); `work` opens and ends its own
    // transaction and must not call back into this object.
    template <class Work> auto withConnection(Work&& work) const {
        std::lock_guard lock(mutex_);
        return work(db_);
    }

    // False for the in-memory fallback.
    bool isPersistent() const { return persistent_; }
    // The database file, empty for an in-memory store.
    QString filePath() const { return filePath_; }

  private:
    LocalStorage(sqlite3* db, bool persistent, QString filePath);
    bool write(const char* sql, const QString& key, const QString* value);

    sqlite3* db_;
    bool persistent_;
    QString filePath_;
    // One connection is shared by callers on several threads; a transaction must not
    // interleave with another caller's statements.
    mutable std::mutex mutex_;
};

// The process-wide store, opened from profileDirectory() on first use.
LocalStorage& localStorage();
// Replaces the process-wide store and returns the previous one (null when none was open yet).
// Passing null makes the next localStorage() call open the profile again.
std::unique_ptr<LocalStorage> setLocalStorageForTesting(std::unique_ptr<LocalStorage> storage);

} // namespace zuv::shell
