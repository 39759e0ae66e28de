#pragma once
// Draft copies of projects that were never saved to a file: the whole project in the binary
// container, kept in the profile database (table "unsaved_drafts", key the id of the
// project's recent-file entry) so that it survives a restart.
//
// Creating the table is retried on the next use when it fails. Failures are reported
// through the storage error handler (kDraftCopyFailed) and answered with false or nothing.
// Thread-safe (writes come from the autosave worker).

#include "shell/settings/local_storage.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace zuv::shell {

inline constexpr const char* kDraftCopyFailed = "draft-copy-storage-failed";
inline constexpr const char* kDraftUpdatedEvent = "zuv:draft-updated";

struct DraftCopy {
    std::string id, name;
    QByteArray bytes; // the project file in the binary container
    int64_t savedAt = 0;
};

class DraftCopyStore {
  public:
    explicit DraftCopyStore(LocalStorage& storage);

    bool save(const std::string& id, const QByteArray& bytes, const std::string& name,
              int64_t savedAt);
    std::optional<DraftCopy> load(const std::string& id) const;
    // Name compared case-insensitively and without a trailing ".zuv"; the newest wins.
    std::optional<DraftCopy> loadByName(const std::string& name) const;
    bool remove(const std::string& id);

    // Called after every successful save with (id, name), on the saving thread.
    void setOnUpdated(std::function<void(const std::string&, const std::string&)> fn);

  private:
    bool ready() const;
    LocalStorage& storage_;
    mutable std::atomic<bool> ready_{false};
    mutable std::mutex mutex_;
    std::function<void(const std::string&, const std::string&)> onUpdated_;
};

} // namespace zuv::shell
