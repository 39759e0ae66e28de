#pragma once
// Which workspace driver the library uses, in this order: the desktop folder when the host
// offers workspace operations (this program's host always does) and the folder can be used;
// the chosen folder when "zuv.workspace.type" is "web-fsa" and that folder can be used;
// otherwise the virtual workspace in the profile database. A desktop folder that cannot be
// used at all (no Documents folder, read-only, not creatable, a file in the way) falls back
// so that projects can still be kept; the reason travels with the choice for the user to be
// told. Falling back touches no file of the folder passed over.

#include "shell/library/workspace_driver.h"
#include "shell/settings/local_storage.h"

#include <QJsonObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zuv::shell {

class SettingsStore;

struct WorkspaceChoiceInput {
    bool hostOffersWorkspace = true;
    std::string typeSetting;     // "zuv.workspace.type", empty when unset
    std::string desktopUnusable; // "" when the desktop folder can be used, else its code
    bool chosenFolderUsable = false;
};

struct WorkspaceChoice {
    std::string type; // kWorkspaceDesktop, kWorkspaceChosenFolder or kWorkspaceVirtual
    // Set when the desktop driver was offered but its folder cannot be used: the code.
    std::string fallbackReason;
    bool operator==(const WorkspaceChoice&) const = default;
};

WorkspaceChoice chooseWorkspaceDriver(const WorkspaceChoiceInput& input);

struct WorkspaceSelection {
    std::unique_ptr<WorkspaceDriver> driver;
    std::string fallbackReason;       // as in WorkspaceChoice
    std::filesystem::path passedOver; // the desktop folder that could not be used
};

// Probes the folders (creating nothing) and makes the chosen driver.
WorkspaceSelection selectWorkspace(LocalStorage& storage, SettingsStore* settings,
                                   std::function<std::optional<std::filesystem::path>()> documents,
                                   bool hostOffersWorkspace);

// {type, path, isDefault, isConfigured}, the detail of kWorkspaceChangedEvent.
QJsonObject workspaceConfigJson(const WorkspaceConfig& config);

} // namespace zuv::shell
