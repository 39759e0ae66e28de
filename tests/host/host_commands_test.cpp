/*
 * Registers the host commands in a new table over a new HostState for each test, calls them by
 * name and compares the replies with sources outside the commands. Qt's kernel name checks the
 * platform, /proc/meminfo the memory size and a build macro the version. The pending-file tests
 * write the state directly and read it back through the command, which works because SetUp joined
 * this table to this state.
 */
#include "host/host_commands.h"

#include <QString>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace zuv::host {
namespace {

using nlohmann::json;

class HostCommands : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(registerHostCommands(table, state)); }

    // The error text is read only when the check fails, so error() is not called on a good result.
    // After a failure the caller gets a null value and its own checks still run.
    json callOk(const char* name) {
        const auto reply = table.callBlocking(name);
        EXPECT_TRUE(reply.handled) << name;
        EXPECT_TRUE(reply.result.ok()) << name << ": " << reply.result.error();
        return reply.result.ok() ? reply.result.value() : json();
    }

    // Replaces the list instead of adding to it, so what an earlier call left behind does not
    // matter.
    void queue(std::vector<std::string> paths) {
        ASSERT_TRUE(state.pendingZuvFiles.withLock(
            [&](PendingZuvFiles& p) { p.paths = std::move(paths); }));
    }

    // Declared before the table and so destroyed after it, which keeps the state alive as long as
    // the commands that work on it.
    HostState state;
    CommandTable table;
};

// Qt's kernel name is an independent source for the operating system we run on.
std::string expectedPlatform() {
    const std::string kernel = QSysInfo::kernelType().toStdString();
    // Only the Windows name differs between Qt and the command; others, such as linux, are
    // compared as they are.
    return kernel == "winnt" ? "win32" : kernel;
}

// MemTotal from /proc/meminfo in GiB, or a negative value where there is none.
double procMemTotalGb() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string key;
        double kib = 0;
        // The file counts in KiB, so two divisions by 1024 give GiB: 16777216 becomes 16. A line
        // without a number after its key fails to parse and is skipped.
        if (fields >> key >> kib && key == "MemTotal:") return kib / (1024.0 * 1024.0);
    }
    return -1;
}

TEST_F(HostCommands, RegistersTheFourSyncCommandsOnce) {
    const std::vector<std::string> expected = {"desktop_platform", "desktop_version",
                                               "get_hardware_info", "take_pending_zuv_files"};
    EXPECT_EQ(table.names(), expected);
    for (const auto& name : expected)
        EXPECT_EQ(table.modeOf(name), CommandMode::Sync) << name;
    // The names are already in the table, so a second registration must report a failure.
    EXPECT_FALSE(registerHostCommands(table, state).ok());
}

TEST_F(HostCommands, PlatformIsTheRealOperatingSystem) {
    EXPECT_EQ(callOk("desktop_platform"), expectedPlatform());
#ifdef __linux__
    EXPECT_EQ(callOk("desktop_platform"), "linux");
#endif
}

TEST_F(HostCommands, VersionIsTheBuildVersion) {
    const json version = callOk("desktop_version");
    ASSERT_TRUE(version.is_string());
    EXPECT_EQ(version, ZUV_EXPECTED_VERSION);
    // The whole text has to match: 1.1.0 and 1.1.0-beta.2 pass, 1.1 does not.
    EXPECT_TRUE(std::regex_match(version.get<std::string>(),
                                 std::regex(R"(\d+\.\d+\.\d+(-[0-9A-Za-z.]+)?)")));
}

TEST_F(HostCommands, HardwareInfoHasItsShapeAndRealMemory) {
    const json info = callOk("get_hardware_info");
    ASSERT_TRUE(info.is_object());
    std::set<std::string> keys;
    for (const auto& [key, value] : info.items())
        keys.insert(key);
    EXPECT_EQ(keys,
              (std::set<std::string>{"platform", "arch", "totalMemoryGb", "gpuVramGb", "gpuName"}));
    EXPECT_EQ(info["platform"], callOk("desktop_platform"));
    if (QSysInfo::buildCpuArchitecture() == QLatin1String("x86_64")) {
        EXPECT_EQ(info["arch"], "x86_64");
    }
    EXPECT_TRUE(info["arch"].is_string());
    EXPECT_EQ(info["gpuVramGb"], 0);
    EXPECT_TRUE(info["gpuName"].is_null());

    ASSERT_TRUE(info["totalMemoryGb"].is_number());
    const double gb = info["totalMemoryGb"].get<double>();
    // Ten times a value with one decimal is a whole number: 15.6 gives 156, while 15.63 gives
    // 156.3 and fails. The tolerance covers binary fractions.
    EXPECT_NEAR(gb * 10, std::round(gb * 10), 1e-6) << "rounded to one decimal";
#ifdef __linux__
    EXPECT_GT(gb, 0);
    const double reference = procMemTotalGb();
    ASSERT_GT(reference, 0);
    // Rounding to one decimal moves a value by at most 0.05, as when 15.649 becomes 15.6; the
    // remaining 0.001 is slack.
    EXPECT_NEAR(gb, reference, 0.051);
#endif
}

TEST_F(HostCommands, TakingPendingFilesEmptiesTheList) {
    EXPECT_EQ(callOk("take_pending_zuv_files"), json::array());

    queue({"/work/b.zuv", "/work/a.zuv"});
    // The files come back in queue order, b before a. The outer parentheses keep the comma in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(callOk("take_pending_zuv_files"), (json{"/work/b.zuv", "/work/a.zuv"}));
    EXPECT_EQ(callOk("take_pending_zuv_files"), json::array());
}

TEST_F(HostCommands, TakingFromAPoisonedListFails) {
    queue({"/work/a.zuv"});
    (void)state.pendingZuvFiles.withLock(
        [](PendingZuvFiles&) -> int { throw std::runtime_error("crashed"); });

    const auto reply = table.callBlocking("take_pending_zuv_files");
    // The command was found and ran, so it counts as handled; the poisoned lock shows only in its
    // result.
    EXPECT_TRUE(reply.handled);
    ASSERT_FALSE(reply.result.ok());
    EXPECT_EQ(reply.result.error(), kPoisonedLockError);
}

} // namespace
} // namespace zuv::host
