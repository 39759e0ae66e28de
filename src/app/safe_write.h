#pragma once
// Writes a whole file so that a crash or a full disk never leaves it half written:
// a temporary file with an unpredictable name is created exclusively beside the target,
// filled, flushed to disk and renamed over the target.

#include <string>
#include <string_view>

namespace zuv::app {

// Returns an empty string on success, else the operating system's error text.
std::string safeWriteFile(const std::string& path, std::string_view bytes);

} // namespace zuv::app
