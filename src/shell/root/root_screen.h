#pragma once
// The root screen inside the main window: the title bar with the open projects as tabs, the
// workspace showing the welcome screen or the active project's editor, and the overlays
// (loading, alerts, the About box). It performs the start actions (crash recovery, the
// project files handed over on the command line), answers the window events the frame
// handles, and offers the File and Edit entry points for the menu bar.
//
// An adapter over the project store and the project library, which own every project; the
// root screen holds the one page canvas (and so the one bitmap cache) all projects share.
// The assistant panel and the browser drawer do not exist in this build: their places in
// the layout rules stay empty.

#include "document_tabs.h"
#include "editor_screen.h"
#include "page_switcher.h"
#include "root_layout.h"
#include "title_bar.h"

#include "shell/store/store_notifier.h"

#include "host/native_dialogs.h"

#include "canvas/clipboard/system_clipboard.h"
#include "document/edit/editor_edits.h"
#include "document/history/project_undo.h"

#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenuBar;
class QSplitter;
class QTimer;

namespace zuv::shell {
class HistoryPanel;
class ProjectLibrary;
class SettingsStore;
class ThemeController;
} // namespace zuv::shell

namespace zuv::shell::root {

struct RootServices {
    doc::store::ProjectStore* store = nullptr; // required
    ProjectLibrary* library = nullptr;         // the open and save flows; null: none
    SettingsStore* settings = nullptr;         // autosave drafts, window events; null: defaults
    ThemeController* theme = nullptr;          // for the welcome screen's pickers
    // The project files handed over by the host, taken once per call.
    std::function<std::vector<std::string>()> takePendingFiles;
    ConfirmFn confirm;           // questions; default: a message box
    QString version = kBuiltInVersion;
    QString legalDocumentsDir = ":/legal";
    // Where exports go: the native dialogs (the editor's), else a picker (tests).
    std::shared_ptr<host::NativeDialogs> exportDialogs;
    std::function<std::optional<std::string>(const std::string& suggestedName, bool folder)> pickExportPath;
    int pendingFileCount = 0;    // shown on the welcome screen
};

class RootScreen : public QWidget {
    Q_OBJECT
  public:
    explicit RootScreen(RootServices services, QWidget* parent = nullptr);
    ~RootScreen() override;

    // The start actions, once: crash recovery, then the pending project files.
    void runStartActions();
    // Takes the pending project files again and opens each as a tab.
    void drainPendingFiles();

    void newProject();
    void openWithDialog();
    void openPath(const std::string& path);
    void openRecent(const std::string& id);
    void save(bool saveAs);
    // Asks first when the project has unsaved edits no draft holds. False when kept open.
    bool closeDocument(const std::string& id);
    bool closeActiveDocument();
    // Before quitting: asks when any project has unsaved edits. False to stay.
    bool confirmQuit();
    void undo();
    void redo();
    // The Edit menu's layer commands on the shown page's selection; each is one history
    // entry (or none when it changes nothing).
    void copySelection();
    void cutSelection();
    void paste();
    void duplicateSelection();
    void deleteSelection();
    void groupSelection();
    void ungroupSelection();
    // The "Edit SVG" dialog for the one selected node (nothing for another selection).
    void editSelectedSvg();
    // Files dropped on the window: projects (.zuv, .svg by themselves on the welcome
    // screen) open as tabs; SVG files dropped on a page become its layers.
    void dropFiles(const QStringList& paths, QPoint at);
    // Image files placed on the shown page (decoded on a worker, one entry for all), centred
    // on `at` (page units) or the page; a failure shows its message and changes nothing.
    // Done: true when they were placed.
    void placeImageFiles(const QStringList& paths, std::optional<doc::Point> at,
                         std::function<void(bool)> done = {});
    // The toolbar's image button: a file picked with the native dialog, placed.
    void insertImage();
    void showAbout();
    void showAlert(const QString& text);
    // File > Export… (and the editor's Export button): the shown page and its selection.
    void exportPage();
    // The history panel beside the canvas (View > History).
    void setHistoryPanelVisible(bool visible);
    HistoryPanel* historyPanel() const { return history_; }
    // Steps that change the set of pages, beside the page histories; the keyboard's undo
    // and redo are routed between them.
    doc::history::ProjectUndoStack& projectUndo() { return projectUndo_; }
    void toggleWelcome();

    // The File and Edit menus, wired to the actions above.
    void installMenus(QMenuBar* bar);

    // Parts, for tests and screenshots.
    doc::store::ProjectStore& store() { return store_; }
    TitleBar* titleBar() const { return titleBar_; }
    EditorScreen* editor() const { return editor_; }
    QWidget* welcome() const { return welcome_; }
    QLabel* alertBanner() const { return alert_; }
    QWidget* loadingOverlay() const { return loading_; }
    canvas::PageCanvas& pageCanvas() { return *canvas_; }
    StoreNotifier& notifier() { return *notifier_; }
    bool autosaveDrafts() const;

  signals:
    // An open, save or close flow finished (tests wait for it).
    void flowFinished(bool success, const QString& error);
    // The canvas painted a frame showing a page, for the first time.
    void firstCanvasFrame();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void refresh(const StoreChangeSet& changes);
    void placeOverlays();
    void setLoading(const QString& text);
    void reportFlow(const std::string& what, bool success, bool canceled, const std::string& error,
                    const std::vector<std::string>& missingImages);
    void activate(const std::string& id);
    void moveDocument(const std::string& id, int toIndex);
    void fillRecentMenu(QMenu* menu);
    // Runs `edit` on the shown page's editor through the store; alerts on a refusal.
    void editShownPage(const std::function<Result<bool>(doc::history::PageEditor&)>& edit);
    doc::history::UndoRoutingContext routingContext() const;
    const doc::history::PageEditor* shownEditor() const;

    RootServices s_;
    doc::store::ProjectStore& store_;
    std::unique_ptr<StoreNotifier> notifier_;
    std::unique_ptr<canvas::PageCanvas> canvas_;
    std::unique_ptr<canvas::LayerClipboardController> clipboard_;
    doc::edit::DuplicateMemory duplicateMemory_;
    TitleBar* titleBar_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QSplitter* split_ = nullptr;
    HistoryPanel* history_ = nullptr;
    doc::history::ProjectUndoStack projectUndo_;
    QWidget* welcome_ = nullptr;
    EditorScreen* editor_ = nullptr;
    QLabel* alert_ = nullptr;
    QTimer* alertTimer_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* loadingText_ = nullptr;
    bool started_ = false;
    bool draining_ = false, drainAgain_ = false;
    bool firstFrame_ = false;
};

} // namespace zuv::shell::root
