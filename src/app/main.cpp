// zuv-create: a command-line command when the arguments name one, else the editor window.

#include "host/app_identity.h"
#include "cli.h"

#include "canvas/text/bundled_fonts.h"
#include "canvas/text/font_catalogue.h"
#include "canvas/text/font_loader.h"

#include "host/host_app.h"
#include "shell/application.h"
#include "shell/main_window.h"
#include "shell/native_dialogs_qt.h"
#include "shell/settings/local_storage.h"
#include "shell/diagnostics/startup_trace.h"
#include "shell/root/root_screen.h"
#include "shell/startup.h"

#include <QElapsedTimer>

#include <QStandardPaths>

#include <cstdio>
#include <iostream>

namespace {

// Starts the program: arguments that name a command are answered with its status before any window
// exists, and otherwise the editor is built step by step. The font loader comes first, then the
// host, the window sized from the host's configuration, and the shell that joins them. They are
// all locals of main, so after the event loop they are destroyed in reverse order.
zuv::shell::MainWindowConfig windowConfig(const zuv::host::WindowConfig& w) {
    return {QString::fromUtf8(w.title.data(), qsizetype(w.title.size())), QSize(w.width, w.height),
            QSize(w.minWidth, w.minHeight)};
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    std::vector<std::string> args(argv + 1, argv + argc);
    // Runs before ZuvApplication is built, since a command may create its own QGuiApplication and
    // Qt allows one application object at a time.
    if (auto status = zuv::app::runCommandLine(args, std::cout, std::cerr)) return *status;

    zuv::shell::ZuvApplication app(argc, argv);
    // Set before the cache folder is asked for below, because Qt builds that path from the
    // application's name.
    QApplication::setApplicationName("ZUV Create");
    QApplication::setOrganizationDomain("zuvcreate.app");
    zuv::canvas::registerBundledFonts();
    zuv::canvas::FontLoader::Options fontOptions;
    fontOptions.cacheDir =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/fonts";
    // Weight specs of the families the picker lists beyond the featured ones.
    static const zuv::canvas::WebFontIndexRead webFonts = zuv::canvas::loadWebFontIndex();
    // The loader's options take a pointer into `webFonts`, which is static and so outlives the
    // loader.
    fontOptions.index = &webFonts.index;
    zuv::canvas::FontLoader fontLoader(fontOptions);
    zuv::canvas::installFontLoader(&fontLoader);

    zuv::host::HostHooks hooks;
    hooks.dialogPlugin = [](zuv::host::HostApp& h) {
        h.dialogs().install(std::make_shared<zuv::shell::QtNativeDialogs>());
    };
    zuv::host::HostApp host(zuv::host::currentProcessOptions(), std::move(hooks));
    if (auto started = host.start(); !started.ok()) {
        std::fprintf(stderr, "error while building ZUV Create Vakro app: %s\n",
                     started.error().c_str());
        return 101;
    }

    // The host's context is read only after start() has succeeded.
    zuv::shell::MainWindow window(windowConfig(host.context()->mainWindow));
    zuv::shell::StartupOptions options = zuv::shell::systemStartupOptions();
    auto pending = host.state().pendingZuvFiles.withLock(
        [](auto& files) { return static_cast<int>(files.paths.size()); });
    // If the lock cannot be had, the count is taken as 0.
    options.pendingFiles = pending.ok() ? pending.value() : 0;
    options.commands = &host.commands();
    options.version = QString::fromStdString(std::string(zuv::host::appIdentity().version));
    zuv::shell::recordStorageErrors();
    zuv::shell::EditorShell shell(window, zuv::shell::localStorage(), options);
    zuv::shell::StartupTrace* trace = zuv::shell::StartupTrace::fromEnvironment(sinceStart, &window);
    // Connected before shell.start(), so the signal is not missed if it comes during the start.
    if (trace)
        QObject::connect(&shell, &zuv::shell::EditorShell::rootScreenShown, trace, [&shell, trace] {
            if (auto* screen = shell.rootScreen())
                QObject::connect(screen, &zuv::shell::root::RootScreen::firstCanvasFrame, trace,
                                 &zuv::shell::StartupTrace::canvasFramePainted);
        });
    shell.start();
    window.show();
    // Comes after show(), because windowHandle() is null until the native window has been created.
    if (trace) trace->watchWindow(window.windowHandle());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&host] { host.onExit(); });
    int status = app.exec();
    // The loader is a local, so it is uninstalled before it goes out of scope; otherwise a
    // dangling pointer would stay installed.
    zuv::canvas::installFontLoader(nullptr);
    return status;
}
