/*
 * Registers small synchronous commands that answer from the static identity, the hardware query or
 * the shared state. Only the pending-files handler changes anything, and it does so under that
 * state's lock.
 */
#include "host/host_commands.h"

#include "host/app_identity.h"
#include "host/hardware_info.h"

#include <string>
#include <utility>

namespace zuv::host {
namespace {

using nlohmann::json;

// Each path is handed over once: the exchange leaves an empty list, so a second call answers []
// until more are queued. A poisoned lock answers its error instead.
CommandResult takePendingZuvFiles(HostState& state) {
    // Move out under the lock, build the answer after releasing it.
    auto taken = state.pendingZuvFiles.withLock(
        [](PendingZuvFiles& pending) { return std::exchange(pending.paths, {}); });
    if (!taken) return Failure{taken.error()};
    return json(std::move(taken).value());
}

} // namespace

Outcome<void> registerHostCommands(CommandTable& table, HostState& state) {
    const std::pair<const char*, CommandFn> commands[] = {
        {"desktop_platform",
         [](const json&) -> CommandResult { return std::string(appIdentity().platform); }},
        {"desktop_version",
         [](const json&) -> CommandResult { return std::string(appIdentity().version); }},
        {"get_hardware_info", [](const json&) -> CommandResult { return hardwareInfo(); }},
        {"take_pending_zuv_files", [&state](const json&) { return takePendingZuvFiles(state); }},
    };
    // Stops at the first failure and passes the table's error on unchanged.
    for (const auto& [name, fn] : commands) {
        if (auto added = table.registerSync(name, fn); !added) return added;
    }
    return {};
}

} // namespace zuv::host
