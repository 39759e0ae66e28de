/*
 * Checks that safeWriteFile replaces an existing file completely, leaves no extra file beside it,
 * and returns an empty string on success or an error text on failure.
 */
#include "app/safe_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(SafeWrite, ReplacesWholeFileAndLeavesNoTemporaries) {
    fs::path dir = fs::temp_directory_path() / ("zuv-safe-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path target = dir / "doc.zuv";
    std::ofstream(target) << "old contents that are longer";
    // One mebibyte, far longer than the old contents.
    std::string big(1 << 20, 'x');
    ASSERT_EQ(zuv::app::safeWriteFile(target.string(), big), "");
    std::ifstream in(target, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), big);
    // Counts regular files in the folder, where only the target may remain.
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1) << "the temporary file was renamed, not left behind";

    // A regular file where a folder should be: the folder cannot be created.
    std::string err = zuv::app::safeWriteFile((target / "x").string(), "a");
    EXPECT_NE(err.find("(os error "), std::string::npos) << err;
    fs::remove_all(dir);
}
