#pragma once
// The virtual workspace ("web-idb"): projects kept inside the profile database, for when no
// folder on disk can be used. It is the local database "zuv_virtual_workspace_db", version 2,
// made of four tables of the profile:
//
//   virtual_workspace_files    id -> record (JSON: times, star, category, preview), bytes
//   virtual_workspace_trash    trashed files, same columns; ids under kTrashFolder
//   virtual_workspace_folders  folder name -> record
//   virtual_workspace_meta     key -> value; "config" holds the configuration, by default
//                              {type "web-idb", path "Virtual Workspace", isDefault true,
//                              isConfigured false}
//
// Ids and names follow the folder driver (one level of folders, the same name rules and
// error codes), so the two are interchangeable. Sizes come from the stored bytes, never from
// the record. A row whose id is not a workspace id is left out of scans, one whose record is
// not a JSON object is listed without its flags; both are left in place: nothing here
// deletes a row that is not in the trash. Every write is one transaction; SQLITE_FULL answers
// quota_exceeded, a read-only database permission_denied, anything else io_error.
//
// UI thread, except detachedReader's function (any thread: the storage serialises access).
// `storage` must outlive the driver.

#include "shell/library/workspace_driver.h"
#include "shell/settings/local_storage.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>

namespace zuv::shell {

inline constexpr const char* kVirtualWorkspaceDb = "zuv_virtual_workspace_db";
inline constexpr int kVirtualWorkspaceDbVersion = 2;
inline constexpr const char* kVirtualWorkspacePath = "Virtual Workspace";
// Reported through the storage error handler when a table cannot be made or a write fails.
inline constexpr const char* kVirtualWorkspaceFailed = "virtual-workspace-storage-failed";

class VirtualWorkspace final : public WorkspaceDriver {
  public:
    explicit VirtualWorkspace(LocalStorage& storage);

    // False when the tables could not be made; every operation then answers io_error.
    bool ready() const { return ready_; }

    WorkspaceConfig config() const override;
    // Marks the workspace configured under the name `folder` (the default name when empty);
    // nothing on disk is touched.
    Result<WorkspaceConfig> setDirectory(const std::filesystem::path& folder) override;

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

  private:
    // Moves the row `from` (in the trash table when `fromTrash`) to `to`, changing its record.
    Result<WorkspaceEntry> moveRow(const std::string& from, bool fromTrash, const std::string& to,
                                   bool toTrash,
                                   const std::function<void(nlohmann::json&)>& change);
    Result<WorkspaceEntry> entryById(const std::string& id, bool trash) const;

    LocalStorage& storage_;
    bool ready_ = false;
};

} // namespace zuv::shell
