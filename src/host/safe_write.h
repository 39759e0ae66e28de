#pragma once
// Writes a whole file so that a crash, a kill or a full disk never leaves it half written:
// the bytes go to a temporary file with an unpredictable name, created exclusively (never
// through a link) beside the target, flushed to disk and renamed over the target. A reader
// sees the old complete file or the new complete file, never a mix.

#include "host/outcome.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zuv::host {

// Creates missing parent folders first. Errors: the operating system's text, "<message>
// (os error <code>)". On failure no temporary file is left behind and the target is as it
// was.
Outcome<void> safeWriteFile(const std::filesystem::path& path, std::string_view bytes);

// The operating system's text for an errno value: "<message> (os error <code>)".
std::string osErrorText(int code);

// The prefix of the temporary name used for `target`: "." + its final component (or
// "file") + ".zuv-tmp-" + this process's id; a random suffix follows.
std::string temporaryNamePrefix(const std::filesystem::path& target);

} // namespace zuv::host
