/*
 * Brings the host up in a fixed order and winds it down again. Hook exceptions are caught and
 * logged by survive, so start-up goes on, while a failed command registration ends start() with an
 * error. Long-running hooks get their own threads in background_, which both onExit and the
 * destructor ask to stop. The names of completed steps collect in steps_.
 */
#include "host/host_app.h"

#include "host/file_commands.h"
#include "host/host_commands.h"
#include "host/zuv_args.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>

#include <exception>
#include <iostream>
#include <system_error>

namespace zuv::host {
namespace {

void logSetupFailure(const char* what, const char* reason) {
    std::cerr << "zuv host: setup: " << what << " skipped: " << reason << '\n';
}

// Runs one step of start-up that must not stop the host.
template <class F> void survive(const char* what, F&& step) {
    // No exception leaves this function. That is vital on a background thread, where an escaping
    // one would end the whole process through std::terminate.
    try {
        step();
    } catch (const std::exception& e) {
        logSetupFailure(what, e.what());
    } catch (...) {
        logSetupFailure(what, "unknown exception");
    }
}

std::filesystem::path pathFromQString(const QString& text) {
    return pathFromUtf8(text.toStdString());
}

} // namespace

HostOptions currentProcessOptions() {
    HostOptions options;
    for (const QString& argument : QCoreApplication::arguments()) {
        options.arguments.push_back(argument.toStdString());
    }
    options.currentDir = pathFromQString(QDir::currentPath());
    options.resourceDir = pathFromQString(QCoreApplication::applicationDirPath());
    return options;
}

HostApp::HostApp(HostOptions options, HostHooks hooks)
    : options_(std::move(options)), hooks_(std::move(hooks)), commands_(options_.asyncWorkers) {}

HostApp::~HostApp() {
    // Ask all first so they wind down together; the jthreads then join one by one.
    for (auto& thread : background_)
        thread.request_stop();
}

Outcome<void> HostApp::start() {
    if (started_) return Failure{"the host has already started"};
    // Set before any work, so a start that fails halfway cannot be repeated and install the
    // plug-ins twice.
    started_ = true;

    // Plug-ins run before the context is built, so context() is still null inside their hooks.
    registerPlugin("dialog", hooks_.dialogPlugin);
    registerPlugin("updater", hooks_.updaterPlugin);

    // The states exist from construction so every reference handed out stays valid; this
    // is the point from which plug-ins and commands may rely on them.
    for (const char* name : {"DesktopUpdates", "PendingZuvFiles", "ManagedEngine"}) {
        steps_.push_back(std::string("state:") + name);
    }

    steps_.push_back("setup-hook");
    // The handlers keep references to state_ and dialogs_. Both are declared before commands_, so
    // they are destroyed after it.
    auto registered = registerHostCommands(commands_, state_);
    if (!registered) return registered;
    registered = registerFileCommands(commands_, dialogs_);
    if (!registered) return registered;
    steps_.push_back("command-table");

    context_ = AppContext{appIdentity(), mainWindowConfig()};
    steps_.push_back("context");

    runSetupHook();
    steps_.push_back("setup");
    return {};
}

void HostApp::registerPlugin(const char* name, const std::function<void(HostApp&)>& install) {
    // The name is recorded even when the hook is empty or throws, so plugins() does not prove that
    // a hook succeeded.
    if (install) survive(name, [&] { install(*this); });
    plugins_.push_back(name);
    steps_.push_back(std::string("plugin:") + name);
}

void HostApp::runSetupHook() {
    if (hooks_.updateLoop) {
        startBackground("update loop", [this](std::stop_token stop) {
            hooks_.updateLoop(*this, std::move(stop));
        });
    }
    // Each step has its own guard, so a failure in one does not keep the next from running.
    survive("project files from the command line", [this] { queueCommandLineFiles(); });
    survive("MCP bridge", [this] { launchMcpBridgeIfPresent(); });
    if (hooks_.localEngineStart) {
        startBackground("local engine start", [this](std::stop_token stop) {
            hooks_.localEngineStart(*this, std::move(stop));
        });
    }
}

void HostApp::queueCommandLineFiles() {
    auto files = collectZuvFileArguments(options_.arguments, options_.currentDir);
    auto queued = state_.pendingZuvFiles.withLock([&files](PendingZuvFiles& pending) {
        pending.paths.insert(pending.paths.end(), std::make_move_iterator(files.begin()),
                             std::make_move_iterator(files.end()));
    });
    // withLock turns an exception into an error result, so the survive around this method would
    // never see it; it has to be logged here.
    if (!queued) logSetupFailure("project files from the command line", queued.error().c_str());
}

void HostApp::launchMcpBridgeIfPresent() {
    // With an empty resource folder the script path would be relative and could match a file in
    // the current directory.
    if (!hooks_.mcpBridge || options_.resourceDir.empty()) return;
    const auto script = options_.resourceDir / pathFromUtf8(kMcpBridgeScript);
    std::error_code error;
    // The error_code overload reports an inaccessible path as false instead of throwing, so it is
    // treated like an absent script.
    if (!std::filesystem::is_regular_file(script, error)) return;
    startBackground("MCP bridge", [this, script](std::stop_token stop) {
        hooks_.mcpBridge(*this, script, std::move(stop));
    });
}

void HostApp::startBackground(const char* what, std::function<void(std::stop_token)> task) {
    // Two guards are needed: this one catches a failure to create the thread, the inner one
    // catches what the task throws on it. The thread keeps the pointer in what, so callers must
    // pass text that outlives it, such as a literal.
    survive(what, [&] {
        background_.emplace_back([what, task = std::move(task)](std::stop_token stop) {
            survive(what, [&] { task(std::move(stop)); });
        });
    });
}

// Only requests the stop; the threads are joined later, when background_ is destroyed.
void HostApp::onExit() {
    for (auto& thread : background_)
        thread.request_stop();
    // Ending the child matters more than a consistent state, so a poisoned lock is used
    // anyway; a child left running would outlive the host.
    auto ended = state_.engine.withLockIgnoringPoison([](ManagedEngine& engine) {
        if (!engine.child) return;
        // Moving the child out leaves null behind, so a second call returns early. Termination
        // must precede wait(), which blocks until the process has exited.
        auto child = std::move(engine.child);
        child->terminate();
        child->wait();
    });
    if (!ended)
        std::cerr << "zuv host: exit: ending the local engine failed: " << ended.error() << '\n';
}

} // namespace zuv::host
