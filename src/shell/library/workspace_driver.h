#pragma once
// The workspace (project library) behind one interface, whatever holds the files: the
// desktop folder ("electron", WorkspaceFolder), a folder the user chose ("web-fsa", the same
// folder code with its own metadata and configuration) or the virtual workspace in the
// profile database ("web-idb", VirtualWorkspace). The library, the resources and the welcome
// screen see only this interface.
//
// Ids are paths relative to the workspace with "/" separators ("Work/Poster.zuv"); trashed
// files have ids under kTrashFolder. Every operation answers a Result whose error is one of
// the codes below. No operation deletes a file except deletePermanently and emptyTrash, and
// those only what is in the trash.
//
// Threads: everything on the thread that owns the driver (the UI thread), except the
// function detachedReader() answers, which may run on any thread.

#include "document/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::shell {

// Error codes of every driver.
inline constexpr const char* kWorkspaceCanceled = "canceled";  // the user backed out
inline constexpr const char* kWorkspaceNotFound = "not_found"; // no such file or folder
inline constexpr const char* kWorkspacePermissionDenied = "permission_denied"; // read-only, refused
inline constexpr const char* kWorkspaceQuotaExceeded = "quota_exceeded"; // disk or database full
inline constexpr const char* kWorkspaceTypeMismatch = "type_mismatch";   // a file where a folder is
inline constexpr const char* kWorkspaceUnsupported = "unsupported";      // not offered here
inline constexpr const char* kWorkspaceInvalidOperation = "invalid_operation"; // wrong state for it
inline constexpr const char* kWorkspaceIoError = "io_error";                   // anything else
inline constexpr const char* kWorkspaceInvalidName = "invalid_name"; // bad file or folder name

// Driver types, as configurations and the setting "zuv.workspace.type" spell them.
inline constexpr const char* kWorkspaceDesktop = "electron";
inline constexpr const char* kWorkspaceChosenFolder = "web-fsa";
inline constexpr const char* kWorkspaceVirtual = "web-idb";

inline constexpr const char* kWorkspacePathSetting = "zuv.workspace.path";
inline constexpr const char* kWorkspaceTypeSetting = "zuv.workspace.type";
inline constexpr const char* kTrashFolder = "__zuv_trash";
inline constexpr const char* kWorkspaceChangedEvent = "zuv:workspace-changed";
inline constexpr const char* kWorkspaceRescanEvent = "zuv:workspace-rescan";

struct WorkspaceConfig {
    std::string type = kWorkspaceDesktop;
    std::string path;
    bool isDefault = true;
    bool isConfigured = false;
    bool operator==(const WorkspaceConfig&) const = default;
};

struct WorkspaceEntry {
    std::string id, name;
    std::string path;                               // absolute on disk; the id in the virtual one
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
    std::string sortBy = "updatedAt"; // or "name", "size"
    bool descending = true;
};

struct WriteOptions {
    std::string category, folder;
};

class WorkspaceDriver {
  public:
    virtual ~WorkspaceDriver() = default;

    virtual WorkspaceConfig config() const = 0;
    bool isConfigured() const { return config().isConfigured; }
    // Records the chosen location and announces kWorkspaceChangedEvent.
    virtual Result<WorkspaceConfig> setDirectory(const std::filesystem::path& folder) = 0;

    virtual Result<std::vector<WorkspaceEntry>> scanFiles(const WorkspaceFilter& filter = {}) = 0;
    virtual Result<std::vector<std::string>> listFolders() = 0;
    // True when made, false when it was there already.
    virtual Result<bool> createFolder(const std::string& name) = 0;
    // Only an empty folder (invalid_operation otherwise): files are never deleted with it.
    virtual Result<bool> deleteFolder(const std::string& name) = 0;
    // "" moves to the top level; a folder that does not exist yet is made.
    virtual Result<WorkspaceEntry> moveToFolder(const std::string& id,
                                                const std::string& folder) = 0;
    virtual Result<std::string> readFileBytes(const std::string& id) const = 0;
    // Creates or replaces `name` (".zuv" added without an extension) in the folder (made
    // when missing).
    virtual Result<WorkspaceEntry> writeFileBytes(const std::string& name, std::string_view bytes,
                                                  const WriteOptions& options = {}) = 0;
    // Keeps the extension when `newName` has none; never replaces another file.
    virtual Result<WorkspaceEntry> renameFile(const std::string& id,
                                              const std::string& newName) = 0;
    virtual Result<WorkspaceEntry> moveToTrash(const std::string& id) = 0;
    // Back to where it was trashed from, under a numbered name when that one is taken.
    virtual Result<WorkspaceEntry> restoreFromTrash(const std::string& id) = 0;
    // Trashed files only (invalid_operation for any other).
    virtual Result<bool> deletePermanently(const std::string& id) = 0;
    virtual Result<int> emptyTrash() = 0;
    // The new state.
    virtual Result<bool> toggleStar(const std::string& id) = 0;

    // A reader of one file's bytes that owns what it needs and may run on a worker thread.
    virtual std::function<Result<std::string>()> detachedReader(const std::string& id) const = 0;

    // The file name joined to the folder when the workspace is a configured folder on disk
    // (the separator its path uses), else the bare name.
    std::string resolveWorkspaceDefaultSavePath(const std::string& fileName) const;

    // Listeners get each announcement with the configuration at that moment.
    using Listener = std::function<void(const std::string& event, const WorkspaceConfig& config)>;
    int subscribe(Listener listener);
    void unsubscribe(int id);

  protected:
    void announce(const std::string& event);

  private:
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
};

// Folder names may not be empty, start with "." or "__zuv_", or hold / \ : * ? " < > |.
bool isValidWorkspaceFolderName(const std::string& name);
// A file name: not empty, not "." or "..", no separator or NUL.
bool isPlainWorkspaceFileName(const std::string& name);
// The lower-case extension without its dot; listed ones are zuv, fig, psd, svg.
std::string workspaceExtensionOf(const std::string& name);
bool isListedWorkspaceExtension(const std::string& extension);
// The filter and the sort of scanFiles, shared by every driver.
void filterAndSortWorkspaceEntries(std::vector<WorkspaceEntry>& entries,
                                   const WorkspaceFilter& filter);
// The trashed name of `id` ("Work/a.zuv" -> "__zuv_trash/Work\x1f" "a.zuv", numbered with a
// "\x1e" mark when taken) and back. `taken` tells whether a trash id is in use.
std::string trashIdFor(const std::string& id, const std::function<bool(const std::string&)>& taken);
std::string originalIdOfTrashed(const std::string& trashId);
bool isTrashId(const std::string& id);
// `id`, or "<stem> 2<ext>", "<stem> 3<ext>", ... the first one not `taken`.
std::string freeIdLike(const std::string& id, const std::function<bool(const std::string&)>& taken);

int64_t workspaceNowMs();

} // namespace zuv::shell
