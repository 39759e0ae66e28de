#pragma once
// The host's start-up sequence and exit handling, as plain code without a window.
//
// start() runs, once and in this order: register the platform plug-ins ("dialog", then
// "updater"); register the managed states (DesktopUpdates, PendingZuvFiles, ManagedEngine);
// register the setup hook and the host commands; build the static context; run the setup
// hook. The setup hook starts the update loop, queues the project files named on the
// command line, launches the MCP bridge when its script exists and starts the local engine.
// It never fails: every failure is logged to stderr and start-up goes on.

#include "host/app_identity.h"
#include "host/command_table.h"
#include "host/managed_state.h"
#include "host/native_dialogs.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace zuv::host {

class HostApp;

struct HostOptions {
    std::vector<std::string> arguments; // UTF-8, the program itself first
    std::filesystem::path currentDir;   // relative project-file arguments resolve here
    std::filesystem::path resourceDir;  // holds "mcp/cli-bridge.mjs" when installed
    unsigned asyncWorkers = 2;
};

// The running process's options. Needs a QCoreApplication (or subclass) to exist;
// resources are looked up beside the executable.
HostOptions currentProcessOptions();

// Slots that later work fills in; an empty slot is skipped. Plug-in hooks run on the
// thread calling start(). Background hooks run on threads owned by the HostApp; they must
// return soon after their stop token is triggered (by onExit() or the destructor).
struct HostHooks {
    std::function<void(HostApp&)> dialogPlugin;
    std::function<void(HostApp&)> updaterPlugin;
    std::function<void(HostApp&, std::stop_token)> updateLoop;
    std::function<void(HostApp&, const std::filesystem::path& bridgeScript, std::stop_token)>
        mcpBridge;
    std::function<void(HostApp&, std::stop_token)> localEngineStart;
};

struct AppContext {
    AppIdentity identity;
    WindowConfig mainWindow;
};

inline constexpr const char* kMcpBridgeScript = "mcp/cli-bridge.mjs";

class HostApp {
  public:
    explicit HostApp(HostOptions options, HostHooks hooks = {});
    // Stops and joins the background hooks' threads.
    ~HostApp();
    HostApp(const HostApp&) = delete;
    HostApp& operator=(const HostApp&) = delete;

    // Errors: start() called before; a host command name already taken by a plug-in.
    Outcome<void> start();

    // The exit event: asks the background hooks to stop, then, if ManagedEngine holds a
    // child, terminates it and waits for it, under that state's lock. Safe to call twice.
    void onExit();

    CommandTable& commands() { return commands_; }
    HostState& state() { return state_; }
    // Where the "dialog" plug-in installs the native dialogs the file commands use.
    NativeDialogsSlot& dialogs() { return dialogs_; }
    const HostOptions& options() const { return options_; }

    // Null before start() has built it.
    const AppContext* context() const { return context_ ? &*context_ : nullptr; }
    // Plug-in names in registration order.
    const std::vector<std::string>& plugins() const { return plugins_; }
    // Start-up steps as they happened, e.g. "plugin:dialog", "state:PendingZuvFiles".
    const std::vector<std::string>& startupSteps() const { return steps_; }

  private:
    void registerPlugin(const char* name, const std::function<void(HostApp&)>& install);
    void runSetupHook();
    void queueCommandLineFiles();
    void launchMcpBridgeIfPresent();
    void startBackground(const char* what, std::function<void(std::stop_token)> task);

    HostOptions options_;
    HostHooks hooks_;
    HostState state_;
    NativeDialogsSlot dialogs_;
    CommandTable commands_;
    std::optional<AppContext> context_;
    std::vector<std::string> plugins_;
    std::vector<std::string> steps_;
    bool started_ = false;
    std::vector<std::jthread> background_; // last: joined before the state goes away
};

} // namespace zuv::host
