#pragma once
// The workspace: a folder of project files on disk (the desktop driver), by default
// "~/Documents/ZUV/Projects", changed through the setting "zuv.workspace.path". Files at the
// top level and one level of sub-folders are listed (.zuv, .fig, .psd, .svg); folders whose
// names start with "." or "__zuv_" are skipped, and kTrashFolder holds the trash.
//
// A file's id is its path relative to the workspace root with "/" separators. Per-file
// flags (starred, trashed, trashedAt, category) are kept in local storage under
// "zuv_workspace_meta_electron", keyed by id and re-keyed when a file is renamed or moved;
// previews are not kept there (covers come from the cover cache), so a scan reads one small
// record and the folder's directory entries, never a file's bytes.
//
// Errors are the codes below; nothing here deletes a file except deletePermanently and
// emptyTrash, and those only inside the trash folder. UI thread (the file operations are
// small; reading and writing project bytes may be done on a worker, they touch no state).

#include "shell/settings/local_storage.h"

#include "document/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zuv::shell {

class SettingsStore;

inline constexpr const char* kWorkspaceCanceled = "canceled";
inline constexpr const char* kWorkspaceNotFound = "not_found";
inline constexpr const char* kWorkspacePermissionDenied = "permission_denied";
inline constexpr const char* kWorkspaceQuotaExceeded = "quota_exceeded";
inline constexpr const char* kWorkspaceTypeMismatch = "type_mismatch";
inline constexpr const char* kWorkspaceUnsupported = "unsupported";
inline constexpr const char* kWorkspaceInvalidOperation = "invalid_operation";
inline constexpr const char* kWorkspaceIoError = "io_error";
inline constexpr const char* kWorkspaceInvalidName = "invalid_name";

inline constexpr const char* kWorkspaceMetaKey = "zuv_workspace_meta_electron";
inline constexpr const char* kWorkspacePathSetting = "zuv.workspace.path";
inline constexpr const char* kWorkspaceTypeSetting = "zuv.workspace.type";
inline constexpr const char* kTrashFolder = "__zuv_trash";
inline constexpr const char* kWorkspaceChangedEvent = "zuv:workspace-changed";
inline constexpr const char* kWorkspaceRescanEvent = "zuv:workspace-rescan";

struct WorkspaceConfig {
    std::string type = "electron";
    std::string path;
    bool isDefault = true;
    bool isConfigured = false;
};

struct WorkspaceEntry {
    std::string id, name, path;                     // path: absolute
    std::string folder;                             // empty at the top level
    std::string extension;                          // zuv, fig, psd, svg
    int64_t size = 0, updatedAt = 0, createdAt = 0; // bytes, ms
    bool starred = false, trashed = false;
    int64_t trashedAt = 0;
    std::string category;
};

struct WorkspaceFilter {
    bool includeTrashed = false, starredOnly = false, trashOnly = false;
    std::string category, search, folder;
    std::string sortBy = "updatedAt";
    bool descending = true;
};

struct WriteOptions {
    std::string category, folder;
};

// Bytes to a file, all or nothing (host::safeWriteFile by default); the error text ends in
// "(os error <code>)" as the host's writer answers.
using FileWriter = std::function<std::string(const std::filesystem::path&, std::string_view)>;

class WorkspaceFolder {
  public:
    // `settings` may be null (then only setDirectory changes the root). `documents`
    // answers the user's Documents folder; empty: the platform's.
    WorkspaceFolder(LocalStorage& storage, SettingsStore* settings,
                    std::function<std::optional<std::filesystem::path>()> documents = {});

    WorkspaceConfig config() const;
    bool isConfigured() const { return config().isConfigured; }
    std::filesystem::path root() const;
    // Records the folder in the settings and announces the change. Errors: not_found when
    // it is not a folder (and cannot be created).
    Result<WorkspaceConfig> setDirectory(const std::filesystem::path& folder);

    // The default folder is created on first use; a configured folder that is missing is
    // not_found (it is never recreated silently: it may be an unplugged drive).
    Result<std::vector<WorkspaceEntry>> scanFiles(const WorkspaceFilter& filter = {});
    Result<std::vector<std::string>> listFolders();
    Result<bool> createFolder(const std::string& name);
    // Only an empty folder (invalid_operation otherwise): files are never deleted with it.
    Result<bool> deleteFolder(const std::string& name);
    Result<WorkspaceEntry> moveToFolder(const std::string& id, const std::string& folder);
    Result<std::string> readFileBytes(const std::string& id) const;
    // Creates or replaces `name` (".zuv" added without an extension) in the folder.
    Result<WorkspaceEntry> writeFileBytes(const std::string& name, std::string_view bytes,
                                          const WriteOptions& options = {});
    Result<WorkspaceEntry> renameFile(const std::string& id, const std::string& newName);
    Result<WorkspaceEntry> moveToTrash(const std::string& id);
    Result<WorkspaceEntry> restoreFromTrash(const std::string& id);
    Result<bool> deletePermanently(const std::string& id);
    Result<int> emptyTrash();
    Result<bool> toggleStar(const std::string& id);

    // A file name joined to the workspace folder when it is configured, else the bare name.
    std::string resolveWorkspaceDefaultSavePath(const std::string& fileName) const;

    using Listener = std::function<void(const std::string& event)>;
    int subscribe(Listener listener);
    void unsubscribe(int id);

    void setWriterForTesting(FileWriter writer) { writer_ = std::move(writer); }

    static bool isValidFolderName(const std::string& name);

  private:
    struct Meta {
        bool starred = false, trashed = false;
        int64_t trashedAt = 0;
        std::string category;
    };
    std::map<std::string, Meta> readMeta() const;
    void writeMeta(const std::map<std::string, Meta>& meta);
    Result<std::filesystem::path> usableRoot(bool create) const;
    Result<std::filesystem::path> fileOf(const std::string& id) const;
    std::optional<WorkspaceEntry> entryOf(const std::filesystem::path& file,
                                          const std::filesystem::path& root,
                                          const std::map<std::string, Meta>& meta) const;
    Result<WorkspaceEntry> moveFile(const std::string& id, const std::filesystem::path& target,
                                    const std::function<void(Meta&)>& change);
    void announce(const std::string& event);

    LocalStorage& storage_;
    SettingsStore* settings_;
    std::function<std::optional<std::filesystem::path>()> documents_;
    std::optional<std::filesystem::path> explicitRoot_;
    FileWriter writer_;
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
};

// The code for an OS error text "... (os error N)": quota_exceeded for a full disk or quota,
// permission_denied, not_found, else io_error.
std::string workspaceCodeForOsError(const std::string& text);

} // namespace zuv::shell
