#pragma once
// Who the host is: product identity fixed at build time and the main window's configuration.

#include <string_view>

namespace zuv::host {

struct AppIdentity {
    std::string_view productName;
    std::string_view version;    // from the build's ZUV_VERSION_STRING
    std::string_view identifier; // reverse-domain application id
    std::string_view platform;   // "win32", "linux", "darwin", ...
    std::string_view arch;       // "x86_64", "aarch64", ...
};

// Sizes in logical pixels.
struct WindowConfig {
    std::string_view label;
    std::string_view title;
    int width;
    int height;
    int minWidth;
    int minHeight;
};

const AppIdentity& appIdentity();

// The only window the host creates.
const WindowConfig& mainWindowConfig();

} // namespace zuv::host
