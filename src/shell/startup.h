#pragma once
// The editor's start-up, in order: apply the stored theme, install the global error
// capture, choose and load the interface language (core layer, then the full one in the
// background), then draw the root screen inside the error boundary.

#include "error_screen.h"
#include "i18n/localisation.h"
#include "main_window.h"
#include "theme.h"

#include "document/store/project_store.h"
#include "host/command_table.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace zuv::shell {

class LocalStorage;
class ProjectLibrary;
class SettingsStore;
namespace root {
class RootScreen;
}

struct StartupOptions {
    QStringList preferredLanguages; // the system's, most preferred first
    bool automation = false;        // driven by a test harness: English unless stored
    int pendingFiles = 0;
    // The host's command table (file commands, pending files); null: no file flows.
    host::CommandTable* commands = nullptr;
    QString version;
};

// Problems of the profile database (corrupt, locked, unwritable) become error records with
// source "settings-storage", also before the global capture is installed. Call before the
// profile is first opened.
void recordStorageErrors();

// The system's preferred languages and whether ZUV_AUTOMATION is set.
StartupOptions systemStartupOptions();

class EditorShell : public QObject {
    Q_OBJECT
  public:
    EditorShell(MainWindow& window, LocalStorage& storage, StartupOptions options,
                QObject* parent = nullptr);
    ~EditorShell() override;

    // Runs the start-up steps. The root screen appears once the core dictionary has
    // loaded (or failed to).
    void start();

    SettingsStore& settings() { return *settings_; }
    ThemeController& theme() { return *theme_; }
    ErrorBoundary* boundary() const { return boundary_; }
    doc::store::ProjectStore& store() { return *store_; }
    ProjectLibrary* library() { return library_.get(); }
    // The root screen, once drawn (null before, and when a test's factory draws another).
    root::RootScreen* rootScreen() const;
    // Builds the screen inside the boundary; replaceable so tests can draw failing screens.
    void setScreenFactory(ErrorBoundary::ScreenFactory factory) { factory_ = std::move(factory); }

  signals:
    void rootScreenShown();

  private:
    void drawRootScreen();

    MainWindow& window_;
    LocalStorage& storage_;
    StartupOptions options_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<ThemeController> theme_;
    std::unique_ptr<doc::store::ProjectStore> store_;
    std::unique_ptr<ProjectLibrary> library_;
    std::function<void()> removeCapture_;
    ErrorBoundary::ScreenFactory factory_;
    ErrorBoundary* boundary_ = nullptr;
};

} // namespace zuv::shell
