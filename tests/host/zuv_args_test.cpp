/*
 * Checks which command-line arguments count as project files: existing regular files with the
 * ending .zuv in any letter case, returned as absolute paths in the order given. SetUp fills a
 * temporary folder with files, a folder and links that meet or miss these conditions, and the
 * tests resolve their arguments against it.
 */
#include "host/zuv_args.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

namespace zuv::host {
namespace {

namespace fs = std::filesystem;

class ZuvArguments : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        root_ = pathFromUtf8(temp_.path().toStdString());
        for (const char* file : {"a.zuv", "B.ZUV", "c.Zuv", "notes.txt", "sub/d.zuv", ".zuv",
                                 "prog.zuv", "e.zuv.bak", "f.zuvx"}) {
            touch(root_ / file);
        }
        fs::create_directories(root_ / "folder.zuv");
        // This link leads to a regular file and is kept under its own name, not that of its
        // target. The next one leads nowhere and counts as missing.
        fs::create_symlink(root_ / "a.zuv", root_ / "link.zuv");
        fs::create_symlink(root_ / "gone.txt", root_ / "dangling.zuv");
    }

    static void touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }

    std::string at(const char* relative) const { return utf8FromPath(root_ / relative); }

    QTemporaryDir temp_;
    fs::path root_;
};

TEST_F(ZuvArguments, KeepsExistingZuvFilesInArgumentOrder) {
    const std::string absoluteElsewhere = at("c.Zuv");
    const std::vector<std::string> arguments = {
        utf8FromPath(root_ / "prog.zuv"), // the program itself: never a project file
        "B.ZUV",
        "notes.txt",
        "missing.zuv",
        "folder.zuv",
        "sub/d.zuv",
        ".zuv",
        "e.zuv.bak",
        "f.zuvx",
        "dangling.zuv",
        "link.zuv",
        absoluteElsewhere,
        "a.zuv",
    };
    // The program path is dropped for its position alone, since prog.zuv does exist. A file named
    // just .zuv has no extension in std::filesystem terms, and e.zuv.bak has the extension .bak.
    const std::vector<std::string> expected = {
        at("B.ZUV"), at("sub/d.zuv"), at("link.zuv"), absoluteElsewhere, at("a.zuv"),
    };
    EXPECT_EQ(collectZuvFileArguments(arguments, root_), expected);
}

TEST_F(ZuvArguments, NoArgumentsGiveNoFiles) {
    EXPECT_TRUE(collectZuvFileArguments({}, root_).empty());
    EXPECT_TRUE(collectZuvFileArguments({"zuv-create"}, root_).empty());
}

TEST(ZuvArgumentPaths, Utf8RoundTrips) {
    const std::string text = "/tmp/设计 Ünïcode.zuv";
    EXPECT_EQ(utf8FromPath(pathFromUtf8(text)), text);
}

} // namespace
} // namespace zuv::host
