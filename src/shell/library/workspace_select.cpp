/*
 * Picks the driver that the library keeps its files with, in two steps. selectWorkspace gathers
 * the facts by reading the type setting and probing the folders, then chooseWorkspaceDriver, which
 * looks at nothing but its input, turns them into a type. The driver object matching that type is
 * handed to the caller, and workspaceConfigJson puts a driver's configuration into JSON.
 */
#include "shell/library/workspace_select.h"

#include "shell/library/workspace_folder.h"
#include "shell/library/workspace_virtual.h"
#include "shell/settings/settings_store.h"

namespace zuv::shell {

WorkspaceChoice chooseWorkspaceDriver(const WorkspaceChoiceInput& in) {
    WorkspaceChoice c;
    if (in.hostOffersWorkspace) {
        if (in.desktopUnusable.empty()) return {kWorkspaceDesktop, {}};
        // The reason is kept whichever driver takes over below, the chosen folder or the virtual
        // one. It stays empty when the host offers no workspace.
        c.fallbackReason = in.desktopUnusable;
    }
    c.type = in.typeSetting == kWorkspaceChosenFolder && in.chosenFolderUsable
                 ? kWorkspaceChosenFolder
                 : kWorkspaceVirtual;
    return c;
}

WorkspaceSelection selectWorkspace(LocalStorage& storage, SettingsStore* settings,
                                   std::function<std::optional<std::filesystem::path>()> documents,
                                   bool hostOffersWorkspace) {
    WorkspaceChoiceInput in;
    in.hostOffersWorkspace = hostOffersWorkspace;
    if (settings) {
        const nlohmann::json type = settings->getSetting(kWorkspaceTypeSetting);
        if (type.is_string()) in.typeSetting = type.get<std::string>();
    }
    auto desktop = std::make_unique<WorkspaceFolder>(storage, settings, std::move(documents));
    std::unique_ptr<WorkspaceFolder> chosen;
    if (hostOffersWorkspace) in.desktopUnusable = desktop->unusableReason();
    // The chosen driver is built only under this condition, and chooseWorkspaceDriver answers its
    // type only under the same one, so `chosen` is not null when it is moved out below.
    if (in.typeSetting == kWorkspaceChosenFolder) {
        chosen = WorkspaceFolder::chosen(storage, settings);
        in.chosenFolderUsable = chosen->unusableReason().empty();
    }
    const WorkspaceChoice choice = chooseWorkspaceDriver(in);
    WorkspaceSelection out;
    out.fallbackReason = choice.fallbackReason;
    if (!choice.fallbackReason.empty()) out.passedOver = desktop->root();
    if (choice.type == kWorkspaceDesktop)
        out.driver = std::move(desktop);
    else if (choice.type == kWorkspaceChosenFolder)
        out.driver = std::move(chosen);
    else
        out.driver = std::make_unique<VirtualWorkspace>(storage);
    return out;
}

QJsonObject workspaceConfigJson(const WorkspaceConfig& c) {
    return QJsonObject{{"type", QString::fromStdString(c.type)},
                       {"path", QString::fromStdString(c.path)},
                       {"isDefault", c.isDefault},
                       {"isConfigured", c.isConfigured}};
}

} // namespace zuv::shell
