#pragma once
// Project files named on the command line.

#include <filesystem>
#include <string>
#include <vector>

namespace zuv::host {

// `arguments` are the process arguments in UTF-8, the program itself first (skipped).
// Keeps, in argument order, those whose final component has the extension "zuv" in any
// ASCII case, made absolute against `currentDir` (no link resolution, no normalisation),
// and only when they name an existing regular file (links followed). Never fails: an
// argument that cannot be checked is dropped.
std::vector<std::string> collectZuvFileArguments(const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& currentDir);

// UTF-8 text <-> path, the same on every platform (a plain std::string would be read in
// the Windows code page).
std::filesystem::path pathFromUtf8(const std::string& text);
std::string utf8FromPath(const std::filesystem::path& path);

} // namespace zuv::host
