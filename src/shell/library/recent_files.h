#pragma once
// The recent-files list: at most kMaxRecentFiles entries, newest first, kept as one JSON
// list in local storage under "zuv_design_recent_files". Projects without a file (drafts)
// have entries too; their id ("zuv_doc_" + ms + "_" + 5 base-36 characters) names their
// draft copy. An entry with a path uses the path as its id.
//
// A storage failure is reported (storage error handler) and the operation answers false or
// nothing. Unreadable stored text is treated as an empty list and left in place until the
// next successful write. UI thread only.

#include "shell/library/draft_copies.h"
#include "shell/settings/local_storage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuv::shell {

inline constexpr const char* kRecentFilesKey = "zuv_design_recent_files";
inline constexpr int kMaxRecentFiles = 50;

struct RecentFile {
    std::string id, name;
    std::string path; // empty for projects without a file
    int64_t updatedAt = 0, createdAt = 0;
    std::string preview; // only a "data:image/" URL, else empty
    int64_t size = 0;
    bool starred = false, trashed = false;
    int64_t trashedAt = 0;
    std::string category; // landing, mobile, slides, dashboard, web
    bool isDraft = false;
    std::string folder;
    std::string type = "design";
};

// From the name, case-insensitive, first match wins.
std::string categoryForName(const std::string& name);

struct RecentUpdate {
    std::string name, path;
    std::optional<std::string> preview;
    std::optional<int64_t> size;
    std::string category;
    bool isDraft = false;
    std::optional<bool> starred;
    // Id of a pathless entry to update instead of adding one (the draft of a project that
    // now gets a path keeps its entry).
    std::string pathlessId;
    bool preservePathless = false; // keep the pathless entry when the project gets a path
};

struct RecentFilter {
    bool includeTrashed = false, starredOnly = false, draftsOnly = false, trashOnly = false;
    std::string category, search;
    std::string sortBy = "updatedAt"; // updatedAt, createdAt, name, size
    bool descending = true;
};

class RecentFiles {
  public:
    using Clock = std::function<int64_t()>;
    // `drafts` may be null; when given, removing a pathless entry deletes its draft copy.
    RecentFiles(LocalStorage& storage, DraftCopyStore* drafts, Clock clock = {});

    std::optional<RecentFile> addOrUpdate(const RecentUpdate& update);
    std::vector<RecentFile> list(const RecentFilter& filter = {}) const;
    std::optional<RecentFile> find(const std::string& id) const;
    bool rename(const std::string& id, const std::string& name);
    bool update(const std::string& id, const std::function<void(RecentFile&)>& change);
    bool moveToTrash(const std::string& id);
    bool restore(const std::string& id);
    bool remove(const std::string& id);
    int emptyTrash();

  private:
    std::vector<RecentFile> read() const;
    bool write(const std::vector<RecentFile>& entries);
    std::string newPathlessId() const;

    LocalStorage& storage_;
    DraftCopyStore* drafts_;
    Clock clock_;
};

} // namespace zuv::shell
