#pragma once
// The command line writes files through the host's safe write.

#include "host/safe_write.h"
#include "host/zuv_args.h"

#include <string>
#include <string_view>

namespace zuv::app {

// Returns an empty string on success, else the operating system's error text.
inline std::string safeWriteFile(const std::string& path, std::string_view bytes) {
    auto written = host::safeWriteFile(host::pathFromUtf8(path), bytes);
    return written ? std::string() : written.error();
}

} // namespace zuv::app
