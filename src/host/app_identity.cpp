/*
 * Supplies the application's identity and main window settings as compile-time constants. The
 * preprocessor picks the platform and architecture names, and both accessors return references to
 * static objects that stay valid for the whole run.
 */
#include "host/app_identity.h"

#ifndef ZUV_VERSION_STRING
#error "ZUV_VERSION_STRING must be defined by the build"
#endif

namespace zuv::host {
namespace {

// Windows keeps the name its editor-side code has always checked for; elsewhere the
// name says which operating system the editor really runs on.
constexpr std::string_view platformName() {
#if defined(_WIN32)
    return "win32";
#elif defined(__APPLE__)
    return "darwin";
#elif defined(__linux__)
    return "linux";
#elif defined(__FreeBSD__)
    return "freebsd";
#else
    return "unknown";
#endif
}

// Reports what the binary was compiled for, not the machine it runs on: an x86_64 build under
// emulation still says x86_64. Each pair of macros covers GCC or Clang and then MSVC.
constexpr std::string_view archName() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    return "x86";
#elif defined(__arm__) || defined(_M_ARM)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#else
    return "unknown";
#endif
}

} // namespace

const AppIdentity& appIdentity() {
    // Being constexpr, this needs no initialisation at run time, and its string views point at
    // literals that never expire.
    static constexpr AppIdentity identity{
        .productName = "ZUV Create",
        .version = ZUV_VERSION_STRING,
        .identifier = "app.zuvcreate.desktop",
        .platform = platformName(),
        .arch = archName(),
    };
    return identity;
}

const WindowConfig& mainWindowConfig() {
    static constexpr WindowConfig config{
        .label = "main",
        .title = "ZUV Create",
        .width = 1440,
        .height = 900,
        .minWidth = 960,
        .minHeight = 640,
    };
    return config;
}

} // namespace zuv::host
