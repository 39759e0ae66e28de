/*
 * Builds the editor's long-lived objects and brings up its first real screen. The constructor
 * creates settings, theme, project store and library in order of dependence, and prepares a
 * factory for the root screen without running it. start() then applies the theme, installs error
 * capture and activates a language, and the root screen is drawn when that activation answers. The
 * screen receives plain pointers to objects owned here, so they must outlive its use of them.
 */
#include "startup.h"

#include "application.h"
#include "diagnostics/error_ring.h"
#include "settings/local_storage.h"
#include "settings/settings_store.h"
#include "library/project_library.h"
#include "native_dialogs_qt.h"

#include "canvas/text/layout_measurer.h"
#include "root/root_screen.h"
#include "root/script_driver.h"
#include "start_screen.h"

#include <QMenuBar>
#include <QStandardPaths>

#include <QDebug>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>

#include <cstdio>

namespace zuv::shell {

// Install this before opening storage if failures at opening are to be recorded, since a report
// goes to the handler set at that moment.
void recordStorageErrors() {
    setStorageErrorHandler([](const QString& code, const QString& detail) {
        // Straight to stderr: a Qt warning would be recorded a second time by the capture.
        std::fprintf(stderr, "[settings] %s %s\n", qPrintable(code), qPrintable(detail));
        ErrorInput input;
        input.message = detail;
        input.source = QStringLiteral("settings-storage");
        input.code = code;
        errorRing().record(input);
    });
}

StartupOptions systemStartupOptions() {
    StartupOptions options;
    options.preferredLanguages = QLocale::system().uiLanguages();
    // Any non-empty value switches automation on, even 0.
    options.automation = !qEnvironmentVariableIsEmpty("ZUV_AUTOMATION");
    return options;
}

EditorShell::EditorShell(MainWindow& window, LocalStorage& storage, StartupOptions options,
                         QObject* parent)
    : QObject(parent), window_(window), storage_(storage), options_(std::move(options)) {
    // Created first because the theme is read from it and the callbacks below use it.
    settings_ = std::make_unique<SettingsStore>(storage_);
    const nlohmann::json stored = settings_->getSetting(kThemeSettingKey);
    // A missing or non-string setting reaches parseTheme as an empty name.
    Theme initial = parseTheme(
        stored.is_string() ? QString::fromStdString(stored.get<std::string>()) : QString());
    // The choice is saved before the event goes out, so an observer that reads the setting on
    // hearing it finds the new name.
    theme_ = std::make_unique<ThemeController>(initial, [this](const QString& name) {
        settings_->setSetting(kThemeSettingKey, name.toStdString());
        settings_->dispatchWindowEvent("zuv:theme-changed", QJsonObject{{"theme", name}});
    });
    connect(settings_.get(), &SettingsStore::windowEvent, this,
            [this](const QString& name, const QJsonObject& detail) {
                // This also hears the event sent by the callback above, so follow receives the
                // names of the controller's own changes as well as those announced elsewhere.
                if (name == "zuv:theme-changed") theme_->follow(detail.value("theme").toString());
            });
    store_ = std::make_unique<doc::store::ProjectStore>();
    // Auto layout and text boxes measured as the painter lays text out.
    store_->setTextMeasurer(std::make_shared<canvas::CanvasTextMeasurer>());
    LibraryOptions library;
    library.storage = &storage_;
    library.settings = settings_.get();
    library.commands = options_.commands;
    // The folder is looked up when the library asks, not here. An empty answer from Qt becomes
    // nullopt, so it is not mistaken for a relative path.
    library.documentsFolder = []() -> std::optional<std::filesystem::path> {
        QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (docs.isEmpty()) return std::nullopt;
        return std::filesystem::path(docs.toStdString());
    };
    library_ = std::make_unique<ProjectLibrary>(*store_, std::move(library));
    // Services are put together anew on each call, from the options and objects held by the shell.
    factory_ = [this](QWidget* parent) -> QWidget* {
        root::RootServices services;
        services.store = store_.get();
        services.library = library_.get();
        services.settings = settings_.get();
        services.theme = theme_.get();
        services.pendingFileCount = options_.pendingFiles;
        services.exportDialogs = std::make_shared<QtNativeDialogs>();
        if (!options_.version.isEmpty()) services.version = options_.version;
        if (host::CommandTable* commands = options_.commands)
            services.takePendingFiles = [commands] {
                std::vector<std::string> paths;
                // The reply is written into a local list, so the command must answer before call
                // returns. An unhandled or failed command, or a reply that is no array, gives an
                // empty list; from ["a.zuv", 3] only the first entry is taken.
                commands->call("take_pending_zuv_files", nlohmann::json::object(),
                               [&paths](host::CommandReply reply) {
                                   const host::CommandResult& r = reply.result;
                                   if (reply.handled && r.ok() && r.value().is_array())
                                       for (const auto& p : r.value())
                                           if (p.is_string()) paths.push_back(p.get<std::string>());
                               });
                return paths;
            };
        auto* screen = new root::RootScreen(std::move(services), parent);
        screen->installMenus(window_.menuBar());
        window_.setCloseGuard([screen] { return screen->confirmQuit(); });
        return screen;
    };
}

// Null until drawRootScreen has created the boundary, and also when the boundary contains no root
// screen.
root::RootScreen* EditorShell::rootScreen() const {
    return boundary_ ? boundary_->findChild<root::RootScreen*>() : nullptr;
}

EditorShell::~EditorShell() {
    // Empty when start() was never called.
    if (removeCapture_) removeCapture_();
}

void EditorShell::start() {
    // The desktop facades come first in the editor's order; this host has them built in.
    applyTheme(theme_->theme());
    removeCapture_ = installGlobalErrorCapture();

    Localisation& l10n = localisation();
    // The language is read and written directly in local storage, past the settings table, so
    // listeners of the settings store are not told of it.
    l10n.setChoiceStore([this](const QString& locale) { storage_.set(kLocaleStorageKey, locale); });
    // Stays in force if choosing a locale throws, so startup goes on in the default language.
    QString locale = kDefaultLocale;
    try {
        locale = chooseInitialLocale(storage_.get(kLocaleStorageKey), options_.automation,
                                     options_.preferredLanguages);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[bootstrap] Locale initialization fallback:" << e.what();
    }
    QPointer<EditorShell> self(this);
    // The result is ignored on purpose of control flow: the root screen is drawn even when this
    // first layer fails to load. The guarded pointer covers an answer that comes after the shell
    // is destroyed.
    l10n.activate(locale, false, [self, locale](bool, const QString&) {
        if (!self) return;
        // The full layer follows in the background.
        localisation().activate(locale, true, [locale](bool ok, const QString&) {
            if (!ok)
                qWarning().noquote()
                    << "[bootstrap] Full locale dictionary failed to load for \"" + locale + "\".";
        });
        self->drawRootScreen();
    });
}

void EditorShell::drawRootScreen() {
    try {
        boundary_ = new ErrorBoundary(factory_, &window_);
        // The window takes ownership of the boundary here, so the shell does not delete it.
        window_.setCentralWidget(boundary_);
        if (root::RootScreen* screen = rootScreen()) {
            screen->runStartActions();
            if (auto* driver = root::ScriptDriver::fromEnvironment(*screen, library_.get()))
                driver->start();
        }
        // Sent even when no root screen was found above, but not when an exception came first.
        emit rootScreenShown();
    } catch (const std::exception& e) {
        qCritical().noquote() << "[bootstrap] Root render exception:" << e.what();
    }
}

} // namespace zuv::shell
