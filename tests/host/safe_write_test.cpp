/*
 * Checks that a save either replaces the whole target or leaves the old file as it was. The
 * content first goes to a temporary file beside the target, whose name holds the target's name and
 * the process id, and is then renamed over it, so the tests can spot an unfinished save by its
 * name. One test forks a real writer and stops it in the middle. This relies on fork, signals and
 * waitpid, so it needs a POSIX system.
 */
#include "host/safe_write.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace zuv::host {
namespace {

namespace fs = std::filesystem;

class SafeWriteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders. An old folder of the same name is cleared first, since process ids are
        // reused.
        dir = fs::temp_directory_path() /
              ("zuv-host-write-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A file that cannot be opened reads as an empty string, so a test that expects an empty file
    // must also check that it exists.
    static std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    int temporaries() const {
        int n = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            n += e.path().filename().string().find(".zuv-tmp-") != std::string::npos;
        return n;
    }
    fs::path dir;
};

TEST_F(SafeWriteTest, ReplacesTheWholeFile) {
    const fs::path target = dir / "doc.zuv";
    // The old text is longer than the new one, so a write in place that did not shorten the file
    // would leave a tail and fail the comparison.
    std::ofstream(target) << "old contents that are longer than the new ones";
    ASSERT_TRUE(safeWriteFile(target, "new"));
    EXPECT_EQ(slurp(target), "new");
    ASSERT_TRUE(safeWriteFile(target, ""));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(temporaries(), 0);
}

TEST_F(SafeWriteTest, CreatesMissingFolders) {
    const fs::path target = dir / "a" / "b" / "c.zuv";
    ASSERT_TRUE(safeWriteFile(target, "x"));
    EXPECT_EQ(slurp(target), "x");
}

TEST_F(SafeWriteTest, FailuresAnswerTheSystemTextAndLeaveNothing) {
    // A folder in the target's place cannot be renamed over.
    const fs::path busy = dir / "busy.zuv";
    fs::create_directories(busy / "inside");
    auto written = safeWriteFile(busy, "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), osErrorText(EISDIR));
    EXPECT_TRUE(fs::is_directory(busy / "inside"));
    EXPECT_EQ(temporaries(), 0) << "the temporary file is removed after a failed rename";

    // A regular file where a folder is needed.
    std::ofstream(dir / "plain") << "p";
    auto blocked = safeWriteFile(dir / "plain" / "x.zuv", "x");
    ASSERT_FALSE(blocked);
    // Only the form of the message is checked here, not which error the system gave.
    EXPECT_NE(blocked.error().find(" (os error "), std::string::npos) << blocked.error();
    EXPECT_EQ(slurp(dir / "plain"), "p");
}

TEST_F(SafeWriteTest, TemporaryNamesFollowTheTarget) {
    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(temporaryNamePrefix(dir / "poster.zuv"), ".poster.zuv.zuv-tmp-" + pid);
    // The root path has no file name, so the word "file" stands in for it.
    EXPECT_EQ(temporaryNamePrefix(fs::path("/")), ".file.zuv-tmp-" + pid);
    EXPECT_EQ(osErrorText(ENOENT), "No such file or directory (os error 2)");
}

TEST_F(SafeWriteTest, PlantedLinkAtATemporaryNameIsNotFollowed) {
    // Even a link named like our temporary files cannot redirect the write: names are
    // random and created exclusively.
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "keep";
    for (int i = 0; i < 8; ++i)
        fs::create_symlink(
            victim, dir / (temporaryNamePrefix(dir / "t.zuv") + "-link" + std::to_string(i)));
    ASSERT_TRUE(safeWriteFile(dir / "t.zuv", "data"));
    EXPECT_EQ(slurp(victim), "keep");
}

// A writer killed in the middle of a save: the target must still hold the old file.
TEST_F(SafeWriteTest, KilledWriterLeavesTheOldFileIntact) {
    const fs::path target = dir / "project.zuv";
    const std::string old = "the previous, complete project";
    std::ofstream(target) << old;
    // 256 MiB, large enough for the write to last while the parent looks for the temporary file.
    const std::string big(256u << 20, 'n');

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors or exit handlers. If it returned
    // instead, it would go on with the test and delete the folder in TearDown while the parent
    // still uses it.
    if (child == 0) {
        const bool ok = safeWriteFile(target, big).ok();
        ::_exit(ok ? 0 : 1);
    }
    // Built by hand because temporaryNamePrefix() uses the id of the calling process, which here
    // would be the parent's.
    const std::string prefix = ".project.zuv.zuv-tmp-" + std::to_string(child) + "-";
    bool caught = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!caught && std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (const auto& e : fs::directory_iterator(dir, error)) {
            if (e.path().filename().string().rfind(prefix, 0) != 0) continue;
            // A size above zero shows that data is being written, not just that the file was
            // created. The error must be tested too: if the file has just been renamed away,
            // file_size returns the largest possible value, which is also above zero.
            if (fs::file_size(e.path(), error) > 0 && !error) {
                ::kill(child, SIGSTOP);
                caught = true;
                break;
            }
        }
        if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(caught) << "the writer was not seen in the middle of its write";
    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child; without it the call would wait for an
    // end that cannot come. A child that had already finished is reported as exited, and the next
    // check catches that.
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the writer had finished before it was stopped";
    EXPECT_EQ(slurp(target), old) << "stopped mid-write";

    ::kill(child, SIGKILL);
    // SIGKILL also ends a stopped process, and this second wait collects it so that no zombie is
    // left.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(slurp(target), old) << "killed mid-write";

    // The next save succeeds beside the dead writer's leftover.
    ASSERT_TRUE(safeWriteFile(target, "recovered"));
    EXPECT_EQ(slurp(target), "recovered");
}

} // namespace
} // namespace zuv::host
