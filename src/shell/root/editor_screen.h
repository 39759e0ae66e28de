#pragma once
// The editor of the active project: the page canvas showing its focused page (or its first
// page) with the camera the project store keeps, and the page switcher over the canvas's
// bottom left corner. One canvas serves every project, so its bitmap cache (decoded images)
// is shared when the user switches tabs.

#include "page_switcher.h"
#include "zoom_control.h"
#include "shell/settings/settings_store.h"
#include "shell/store/store_notifier.h"

#include "canvas/page/canvas_interaction.h"
#include "canvas/page/page_canvas.h"
#include "canvas/page/page_canvas_view.h"

#include <QWidget>

#include <optional>

namespace zuv::shell::tools {
class ToolBar;
class ToolOptionsBar;
} // namespace zuv::shell::tools

namespace zuv::shell::root {

class EditorScreen : public QWidget {
    Q_OBJECT
  public:
    // `canvas` is not owned and must outlive the screen.
    EditorScreen(doc::store::ProjectStore& store, canvas::PageCanvas& canvas, ConfirmFn confirm,
                 QWidget* parent = nullptr);

    // Shows what the store holds now.
    void refresh(const StoreChangeSet& changes);
    PageSwitcher* pageSwitcher() const { return switcher_; }
    canvas::PageCanvasView* canvasView() const { return view_; }
    // The select tool on the canvas: camera input, selection, transform gestures.
    canvas::CanvasInteraction* interaction() const { return interaction_; }
    // The page shown, empty when none.
    const std::string& shownPage() const { return shownPage_; }
    void setPageSwitcherVisible(bool visible);
    // The canvas follows the editor's local settings ("zuv.editor.showRulers",
    // "zuv.editor.showGuides", "zuv.editor.snapToGrid", "zuv.editor.gridSize") and stores the
    // ones the user toggles on the canvas. Null: the defaults, nothing stored. The store
    // must outlive the screen.
    void setSettings(SettingsStore* settings);
    // Sets one of those settings as the user chose it (the View menu, the grid sizes): stored
    // when there is a settings store, which then applies it; applied directly otherwise.
    void setEditorSetting(const std::string& key, const nlohmann::json& value);
    // The zoom buttons over the canvas's bottom-right corner.
    ZoomControl* zoomControl() const { return zoom_; }
    // All the project's pages side by side in place of the page canvas (the View menu's
    // "Workspace"); the zoom control then acts on the workspace.
    void setWorkspaceShown(bool shown);
    bool workspaceShown() const;
    canvas::WorkspaceCanvas* workspace() const { return workspace_; }
    // The toolbar beside the canvas and the tool options bar above it.
    tools::ToolBar* toolBar() const { return toolBar_; }
    tools::ToolOptionsBar* toolOptions() const { return toolOptions_; }

    ~EditorScreen() override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeSwitcher();
    void fitPage(const doc::PageDocument& page);
    bool cameraUntouched(const doc::Camera& cam) const;
    void applySetting(const std::string& key, const nlohmann::json& value);

    doc::store::ProjectStore& store_;
    canvas::PageCanvas& canvas_;
    canvas::PageCanvasView* view_ = nullptr;
    canvas::CanvasInteraction* interaction_ = nullptr;
    PageSwitcher* switcher_ = nullptr;
    ZoomControl* zoom_ = nullptr;
    canvas::WorkspaceCanvas* workspace_ = nullptr;
    tools::ToolBar* toolBar_ = nullptr;
    tools::ToolOptionsBar* toolOptions_ = nullptr;
    std::string shownDocument_, shownPage_;
    doc::DocumentPtr shownDoc_;
    uint64_t version_ = 0;
    bool switcherVisible_ = true;
    std::optional<doc::Camera> fitted_; // the camera the last fit set
    SettingsStore* settings_ = nullptr;
    std::vector<std::function<void()>> settingListeners_; // removers
};

// The camera that shows a page of `pageWidth` x `pageHeight` whole and centred in a stage of
// `stageWidth` x `stageHeight`, with a margin, never above 100 % (viewport::zoomToFit).
doc::Camera fitCamera(double pageWidth, double pageHeight, int stageWidth, int stageHeight);

} // namespace zuv::shell::root
