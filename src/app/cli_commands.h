#pragma once
// The command-line commands beyond `normalise`, one source file each. Each takes the whole
// argument list (args[0] is the command name) and returns the exit status.

#include <iosfwd>
#include <string>
#include <vector>

namespace zuv::app {

inline constexpr int kBadInputStatus = 2; // a file that cannot be read or used
inline constexpr int kUsageStatus = 64;   // malformed arguments

int runQuery(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// `info FILE` and `convert IN OUT` (cli_project.cpp); IN may be an .svg file, read as the
// one-page project the editor makes of it (2 for markup that is not SVG).
int runInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// `layout IN.json OUT.json [--resize ID X Y W H]...` (cli_layout.cpp): exit 0; 2 when IN
// cannot be read or used (a layout loop prints "auto-layout-cycle:<id>", an unknown ID
// "node-not-found:<id>"), and OUT is then left alone; 64 for malformed arguments; 1 when OUT
// cannot be written.
int runLayout(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// `export FILE --out OUT [--format F] [--page N] [--range R] [--ids ID,...] [--scale S]
// [--quality Q] [--transparent]` (cli_export.cpp): exit 0; 2 for a file that cannot be used
// or an export failure (its EXPORT_* code on one line); 64 for malformed arguments; 1 when
// OUT cannot be written ("EXPORT_WRITE_FAILED: ..."). On failure nothing new is left at OUT.
int runExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace zuv::app
