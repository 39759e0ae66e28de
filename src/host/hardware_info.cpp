/*
 * Asks the operating system for the physical memory size and packs it with the platform identity
 * into one JSON object. A failed query becomes 0 and passes through the conversion unchanged.
 */
#include "host/hardware_info.h"

#include "host/app_identity.h"

#include <cmath>
#include <cstdint>
#include <string>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif defined(__APPLE__)
#include <sys/sysctl.h>
#include <sys/types.h>
#elif defined(__unix__)
#include <unistd.h>
#endif

namespace zuv::host {
namespace {

// Bytes of physical memory, 0 when unknown.
std::uint64_t physicalMemoryBytes() {
#if defined(_WIN32)
    MEMORYSTATUSEX status{};
    // Windows requires the structure's size to be filled in beforehand; the call fails without it.
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#elif defined(__APPLE__)
    std::uint64_t bytes = 0;
    size_t size = sizeof(bytes);
    return sysctlbyname("hw.memsize", &bytes, &size, nullptr, 0) == 0 ? bytes : 0;
#elif defined(__unix__) && defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf() answers -1 for an unknown value, which would turn into a huge number in the
    // unsigned casts below.
    if (pages <= 0 || pageSize <= 0) return 0;
    // Widening before multiplying avoids overflow where long has 32 bits.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#else
    return 0;
#endif
}

} // namespace

double totalMemoryGb() {
    constexpr double kBytesPerGiB = 1024.0 * 1024.0 * 1024.0;
    const double gib = static_cast<double>(physicalMemoryBytes()) / kBytesPerGiB;
    // For example, 16500000000 bytes are about 15.367 GiB; times ten rounds to 154, giving 15.4.
    return std::round(gib * 10.0) / 10.0;
}

nlohmann::json hardwareInfo() {
    const auto& identity = appIdentity();
    return {
        {"platform", std::string(identity.platform)},
        {"arch", std::string(identity.arch)},
        {"totalMemoryGb", totalMemoryGb()},
        {"gpuVramGb", 0},
        {"gpuName", nullptr},
    };
}

} // namespace zuv::host
