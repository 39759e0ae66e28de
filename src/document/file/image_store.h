#pragma once
// The image store: image bytes kept by id in the user's profile database, shared by every
// open project and every process using that profile.
//
// An id is written once. Edits always store changed pixels under a new id, so a second
// write under an existing id is either the same image again (nothing to do) or a conflict,
// which leaves the stored bytes alone. All calls are safe from several threads.

#include "asset.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace zuv::doc::file {

inline constexpr const char* kImageStoreUnavailable = "image-store-unavailable";
inline constexpr const char* kImageStoreWriteFailed = "image-store-write-failed";

enum class PutResult { Inserted, AlreadyStored, Conflict };

class ImageStore : public AssetSource {
  public:
    // Opens or creates the database file (WAL mode) and its image table. Errors:
    // kImageStoreUnavailable followed by ": " and SQLite's text.
    // `busyTimeout` bounds the wait for a lock another connection holds.
    static Result<std::unique_ptr<ImageStore>>
    open(const std::string& databasePath,
         std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(5000));
    static std::unique_ptr<ImageStore> openInMemory();
    ~ImageStore() override;
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // Nothing for an unknown id or an assets held as a raw (non-base64) data URL. The
    // bytes are read from the database on every call.
    std::optional<Asset> readAsset(std::string_view id) const override;
    bool contains(std::string_view id) const;

    struct Put {
        std::string id;
        const Asset* asset;
    };
    struct PutReport {
        std::vector<std::string> inserted, alreadyStored, conflicts;
    };
    // One transaction: either every new id is stored or none is. Assets without bytes
    // are skipped. Errors: kImageStoreWriteFailed followed by ": " and SQLite's text.
    Result<PutReport> putAll(const std::vector<Put>& puts);
    Result<PutResult> put(const std::string& id, const Asset& asset);
    // Removes ids in one transaction; unknown ids are ignored.
    Result<bool> removeAll(const std::vector<std::string>& ids);

    std::string databasePath() const { return path_; }

  private:
    ImageStore(sqlite3* db, std::string path);
    sqlite3* db_;
    std::string path_;
    mutable std::mutex mutex_;
};

} // namespace zuv::doc::file
