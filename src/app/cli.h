#pragma once
// The command line beside the window, for scripts and tests: `zuv-create COMMAND ...`.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace zuv::app {

// Exit status of a command-line command, or nothing when the arguments ask for the
// editor window: no arguments, or a first argument that names an existing file or ends in
// ".zuv". Any other first argument that is not a command prints the usage on `err` and
// answers 64.
std::optional<int> runCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                  std::ostream& err);

} // namespace zuv::app
