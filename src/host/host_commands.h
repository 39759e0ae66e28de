#pragma once
// The host's own commands: platform, version, hardware information and the hand-over of
// project files named on the command line.

#include "host/command_table.h"
#include "host/managed_state.h"

namespace zuv::host {

// Registers, all sync: desktop_platform, desktop_version, get_hardware_info,
// take_pending_zuv_files. `state` must outlive `table`. Fails, naming the command, when
// a name is already taken; the commands before it stay registered.
Outcome<void> registerHostCommands(CommandTable& table, HostState& state);

} // namespace zuv::host
