#pragma once
// The image store: image bytes kept by id for the user's profile, shared by every open
// project and every process using that profile.
//
// The index (id, type, size, file) is a table in the profile's SQLite database; the bytes
// are plain files in the folder "image-store" beside it, because writing and reading them
// as files measured an order of magnitude faster than as database blobs (bench_file).
// A file is written and flushed before its index row is committed, so the index never
// names bytes that are not on disk; a file whose row was never committed is left over
// at worst, never half an image.
//
// An id is written once. Edits always store changed pixels under a new id, so a second
// write under an existing id is either the same image again (nothing to do) or a conflict,
// which leaves the stored bytes alone. All calls are safe from several threads.

#include "asset.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace zuv::doc::file {

inline constexpr const char* kImageStoreUnavailable = "image-store-unavailable";
inline constexpr const char* kImageStoreWriteFailed = "image-store-write-failed";
inline constexpr const char* kImageStoreFolder = "image-store";

enum class PutResult { Inserted, AlreadyStored, Conflict };

class ImageStore : public AssetSource {
  public:
    // Opens or creates the database file (WAL mode), its index table and the folder
    // beside it. `busyTimeout` bounds the wait for a lock another connection holds.
    // Errors: kImageStoreUnavailable followed by ": " and the cause.
    static Result<std::unique_ptr<ImageStore>>
    open(const std::string& databasePath,
         std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(5000));
    // A store in a fresh temporary folder, removed with the object.
    static std::unique_ptr<ImageStore> openInMemory();
    ~ImageStore() override;
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // Nothing for an unknown id, or when its file is missing or not the recorded size.
    std::optional<Asset> readAsset(std::string_view id) const override;
    bool contains(std::string_view id) const;

    struct Put {
        std::string id;
        const Asset* asset;
    };
    struct PutReport {
        std::vector<std::string> inserted, alreadyStored, conflicts;
    };
    // Either every new id is stored or none is. Assets without bytes are skipped. Errors:
    // kImageStoreWriteFailed followed by ": " and the cause.
    Result<PutReport> putAll(const std::vector<Put>& puts);
    Result<PutResult> put(const std::string& id, const Asset& asset);
    // Removes ids and their files; unknown ids are ignored.
    Result<bool> removeAll(const std::vector<std::string>& ids);

    // Removes stored-image files that no index row names and that are older than `minAge`
    // (left by a crash between writing a file and committing its row; younger ones may
    // belong to another connection's write in progress). Answers how many were removed.
    Result<std::size_t> sweepOrphans(std::chrono::seconds minAge = std::chrono::minutes(10));

    std::string databasePath() const { return path_; }
    std::filesystem::path folder() const { return folder_; }

  private:
    ImageStore(sqlite3* db, std::string path, std::filesystem::path folder, bool ownsFolder);
    sqlite3* db_;
    std::string path_;
    std::filesystem::path folder_;
    bool ownsFolder_;
    mutable std::mutex mutex_;
};

} // namespace zuv::doc::file
