#pragma once
// A workspace that is a folder of project files on disk. Two drivers share this code:
//
//   desktop ("electron")   by default "~/Documents/ZUV/Projects", changed through the setting
//                          "zuv.workspace.path"; metadata under "zuv_workspace_meta_electron";
//   chosen ("web-fsa")     a folder the user picked, kept in local storage under
//                          "zuv_workspace_fsa_directory"; metadata under
//                          "zuv_workspace_meta_fsa". Nothing is configured until one is chosen.
//
// Files at the top level and one level of sub-folders are listed (.zuv, .fig, .psd, .svg);
// folders whose names start with "." or "__zuv_" are skipped, and kTrashFolder holds the trash.
//
// A file's id is its path relative to the workspace root with "/" separators. Per-file
// flags (starred, trashed, trashedAt, category) are kept in local storage keyed by id and
// re-keyed when a file is renamed or moved; previews are not kept there (covers come from the
// cover cache), so a scan reads one small record and the folder's directory entries, never a
// file's bytes.

#include "shell/settings/local_storage.h"

#include "shell/library/workspace_driver.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv::shell {

class SettingsStore;

inline constexpr const char* kWorkspaceMetaKey = "zuv_workspace_meta_electron";
inline constexpr const char* kWorkspaceFsaMetaKey = "zuv_workspace_meta_fsa";
inline constexpr const char* kWorkspaceFsaDirectoryKey = "zuv_workspace_fsa_directory";

// Bytes to a file, all or nothing (host::safeWriteFile by default); the error text ends in
// "(os error <code>)" as the host's writer answers.
using FileWriter = std::function<std::string(const std::filesystem::path&, std::string_view)>;

enum class FolderKind { Desktop, Chosen };

class WorkspaceFolder final : public WorkspaceDriver {
  public:
    // The desktop driver. `settings` may be null (then only setDirectory changes the root).
    // `documents` answers the user's Documents folder, nothing when there is none; an empty
    // function: the platform's.
    WorkspaceFolder(LocalStorage& storage, SettingsStore* settings,
                    std::function<std::optional<std::filesystem::path>()> documents = {});
    // The chosen-folder driver; `settings` may be null (the type setting is then not written).
    static std::unique_ptr<WorkspaceFolder> chosen(LocalStorage& storage, SettingsStore* settings);

    FolderKind kind() const { return kind_; }
    WorkspaceConfig config() const override;
    // Empty when there is no folder (no Documents folder, nothing chosen).
    std::filesystem::path root() const;
    // Desktop: the folder is created when missing; chosen: it must exist. Errors: not_found
    // when it is not a folder (and cannot be created).
    Result<WorkspaceConfig> setDirectory(const std::filesystem::path& folder) override;
    // Empty when files can be kept here: the folder is a writable folder, or is the default
    // one and can be created. Else the code: not_found (no folder, a chosen one missing),
    // type_mismatch (a file in the way), permission_denied (read-only, not creatable).
    // Creates nothing.
    std::string unusableReason() const;

    // The default folder is created on first use; a configured folder that is missing is
    // not_found (it is never recreated silently: it may be an unplugged drive).
    Result<std::vector<WorkspaceEntry>> scanFiles(const WorkspaceFilter& filter = {}) override;
    Result<std::vector<std::string>> listFolders() override;
    Result<bool> createFolder(const std::string& name) override;
    Result<bool> deleteFolder(const std::string& name) override;
    Result<WorkspaceEntry> moveToFolder(const std::string& id, const std::string& folder) override;
    Result<std::string> readFileBytes(const std::string& id) const override;
    Result<WorkspaceEntry> writeFileBytes(const std::string& name, std::string_view bytes,
                                          const WriteOptions& options = {}) override;
    Result<WorkspaceEntry> renameFile(const std::string& id, const std::string& newName) override;
    Result<WorkspaceEntry> moveToTrash(const std::string& id) override;
    Result<WorkspaceEntry> restoreFromTrash(const std::string& id) override;
    Result<bool> deletePermanently(const std::string& id) override;
    Result<int> emptyTrash() override;
    Result<bool> toggleStar(const std::string& id) override;
    std::function<Result<std::string>()> detachedReader(const std::string& id) const override;

    void setWriterForTesting(FileWriter writer) { writer_ = std::move(writer); }

    static bool isValidFolderName(const std::string& name) {
        return isValidWorkspaceFolderName(name);
    }

  private:
    struct Meta {
        bool starred = false, trashed = false;
        int64_t trashedAt = 0;
        std::string category;
    };
    WorkspaceFolder(FolderKind kind, LocalStorage& storage, SettingsStore* settings,
                    std::function<std::optional<std::filesystem::path>()> documents);
    const char* metaKey() const;
    bool isDefaultRoot() const;
    std::map<std::string, Meta> readMeta() const;
    void writeMeta(const std::map<std::string, Meta>& meta);
    Result<std::filesystem::path> usableRoot(bool create) const;
    Result<std::filesystem::path> fileOf(const std::string& id) const;
    std::optional<WorkspaceEntry> entryOf(const std::filesystem::path& file,
                                          const std::filesystem::path& root,
                                          const std::map<std::string, Meta>& meta) const;
    Result<WorkspaceEntry> moveFile(const std::string& id, const std::filesystem::path& target,
                                    const std::function<void(Meta&)>& change);

    FolderKind kind_;
    LocalStorage& storage_;
    SettingsStore* settings_;
    std::function<std::optional<std::filesystem::path>()> documents_;
    std::optional<std::filesystem::path> explicitRoot_;
    FileWriter writer_;
};

// The code for an OS error text "... (os error N)": quota_exceeded for a full disk or quota,
// permission_denied, not_found, else io_error.
std::string workspaceCodeForOsError(const std::string& text);

} // namespace zuv::shell
