/*
 * Runs the file and dialog commands through a real CommandTable, with real files in a temporary
 * folder and scripted dialogs in place of native ones. The fixture registers the commands first
 * and installs the dialogs afterwards; commands use whatever the slot holds when they are called.
 * Arguments are checked before a file is touched or a dialog shown. A cancelled dialog is a
 * success with null, while file errors come back as the system's text with its number.
 */
#include "host/file_commands.h"

#include "host/safe_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace zuv::host {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Answers dialogs from a script and records what was asked.
class FakeDialogs : public NativeDialogs {
  public:
    // What the next dialog returns; empty means the user cancelled.
    std::optional<std::string> answer;
    // One "kind:text" entry per dialog shown, so an empty list proves that none was opened.
    std::vector<std::string> calls;
    // Start folder of the latest save dialog. It keeps its value until reset, so loops must clear
    // it between cases.
    std::optional<std::filesystem::path> lastStartFolder;
    std::vector<fs::path> revealed;

    std::optional<std::string> pickFolder(const std::string& title) override {
        calls.push_back("folder:" + title);
        return answer;
    }
    std::optional<std::string> pickOpenFile(const std::string& title) override {
        calls.push_back("open:" + title);
        return answer;
    }
    std::optional<std::string> pickSaveFile(const std::string& name,
                                            const std::optional<fs::path>& start) override {
        calls.push_back("save:" + name);
        lastStartFolder = start;
        return answer;
    }
    // Succeeds for whatever path it gets, so a failed reveal in a test must come from the command
    // itself.
    Outcome<void> reveal(const fs::path& file) override {
        revealed.push_back(file);
        return {};
    }
};

// Gives each test its own folder, named by process id and test name, so tests running in parallel
// do not disturb each other.
class FileCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zuv-file-commands-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Just a path at this point; the folder is not created, so the save dialog test can see it
        // appear.
        documents = dir / "Documents";
        FileCommandOptions options;
        options.documentsFolder = [this]() -> std::optional<fs::path> { return documents; };
        ASSERT_TRUE(registerFileCommands(table, slot, options));
        dialogs = std::make_shared<FakeDialogs>();
        slot.install(dialogs);
    }
    void TearDown() override { fs::remove_all(dir); }

    CommandResult call(const char* name, json args = json::object()) {
        auto reply = table.callBlocking(name, std::move(args));
        // Non-fatal because this method returns a value; an unknown command still hands its error
        // result to the caller.
        EXPECT_TRUE(reply.handled) << name;
        return reply.result;
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    static std::string slurp(const std::string& p) {
        // Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened
        // gives an empty string.
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir, documents;
    NativeDialogsSlot slot;
    std::shared_ptr<FakeDialogs> dialogs;
    // Declared last and so destroyed first, while the slot and the documents path its commands use
    // still exist.
    CommandTable table;
};

// Dialog commands are async, so waiting for the user does not hold up the calling thread. File
// commands run directly on the caller.
TEST_F(FileCommands, Modes) {
    for (const char* name : {"pick_directory", "pick_open_file", "pick_save_file"})
        EXPECT_EQ(table.modeOf(name), CommandMode::Async) << name;
    for (const char* name : {"read_file_text", "write_file_text", "read_file_bytes",
                             "write_file_bytes", "reveal_project_file"})
        EXPECT_EQ(table.modeOf(name), CommandMode::Sync) << name;
}

// Neither "new" nor "folder" exists beforehand, so the write has to create both. A successful
// write answers null.
TEST_F(FileCommands, TextRoundTripCreatesFolders) {
    const std::string target = path("new/folder/notes.txt");
    auto written = call("write_file_text", {{"filePath", target}, {"content", "héllo 中文"}});
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_TRUE(written.value().is_null());
    auto read = call("read_file_text", {{"filePath", target}});
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), "héllo 中文");
}

// Bytes come in either as a JSON array of numbers or as a binary value. Reading yields a binary
// value, and wireJson() turns it into the array shape, also when it sits inside another object.
TEST_F(FileCommands, BytesRoundTripInBothShapes) {
    const std::string target = path("b.bin");
    ASSERT_TRUE(
        call("write_file_bytes", {{"filePath", target}, {"bytes", {0, 255, 10, 128}}}).ok());
    auto read = call("read_file_bytes", {{"filePath", target}});
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(wireJson(read.value()), json({0, 255, 10, 128}));
    EXPECT_EQ(wireJson(json{{"nested", read.value()}}), json({{"nested", {0, 255, 10, 128}}}));

    // Inside the process a binary value travels as is.
    ASSERT_TRUE(call("write_file_bytes", {{"filePath", target}, {"bytes", read.value()}}).ok());
    // The length is given explicitly because the first byte is zero; without it the string would
    // come out empty.
    EXPECT_EQ(slurp(target), std::string("\0\xFF\n\x80", 4));

    // An empty array is valid and must cut the existing four-byte file to zero length rather than
    // leave it alone or delete it.
    ASSERT_TRUE(call("write_file_bytes", {{"filePath", target}, {"bytes", json::array()}}).ok());
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(FileCommands, Utf8IsCheckedForTextOnly) {
    const std::string target = path("latin1.txt");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the read. A lone E9 byte is é in Latin-1 but an unfinished sequence in UTF-8.
    std::ofstream(target, std::ios::binary) << "caf\xE9";
    EXPECT_EQ(call("read_file_text", {{"filePath", target}}).error(), kNotUtf8Error);
    auto bytes = call("read_file_bytes", {{"filePath", target}});
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(wireJson(bytes.value()), json({99, 97, 102, 233}));
}

// Error texts join the system message with its number: 2 for a missing file, 21 for a folder where
// a file was expected.
TEST_F(FileCommands, OperatingSystemErrors) {
    EXPECT_EQ(call("read_file_text", {{"filePath", path("missing")}}).error(),
              "No such file or directory (os error 2)");
    EXPECT_EQ(call("read_file_bytes", {{"filePath", dir.string()}}).error(),
              "Is a directory (os error 21)");
    // Writing over a folder fails at the rename; nothing is left behind.
    fs::create_directories(dir / "taken" / "child");
    EXPECT_EQ(call("write_file_text", {{"filePath", path("taken")}, {"content", "x"}}).error(),
              "Is a directory (os error 21)");
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".zuv-tmp-"), std::string::npos) << e.path();
}

TEST_F(FileCommands, RejectsBadArguments) {
    struct Case {
        const char* command;
        json args;
        // The top-level argument the error must name. A wrong type inside options, such as prompt
        // 5, is still reported as `options`.
        const char* key;
    };
    // Byte values must be whole numbers from 0 to 255, so 256, -1 and 1.5 are all refused, and so
    // is a string in place of the array.
    const Case cases[] = {
        {"read_file_text", json::object(), "filePath"},
        {"read_file_bytes", {{"filePath", 3}}, "filePath"},
        {"write_file_text", {{"filePath", "x"}}, "content"},
        {"write_file_text", {{"filePath", "x"}, {"content", json::array()}}, "content"},
        {"write_file_bytes", {{"filePath", "x"}, {"bytes", {1, 256}}}, "bytes"},
        {"write_file_bytes", {{"filePath", "x"}, {"bytes", {-1}}}, "bytes"},
        {"write_file_bytes", {{"filePath", "x"}, {"bytes", {1.5}}}, "bytes"},
        {"write_file_bytes", {{"filePath", "x"}, {"bytes", "AAEC"}}, "bytes"},
        {"reveal_project_file", {{"filePath", nullptr}}, "filePath"},
        {"pick_directory", {{"options", "title"}}, "options"},
        {"pick_open_file", {{"options", {{"prompt", 5}}}}, "options"},
        {"pick_save_file", {{"options", {{"default_name", false}}}}, "options"},
    };
    for (const auto& c : cases) {
        auto result = call(c.command, c.args);
        ASSERT_FALSE(result.ok()) << c.command << " " << c.args.dump();
        // Searching backwards from position 0 can match just at the start, so this checks the
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(result.error().rfind(std::string("invalid args `") + c.key + "` for command `" +
                                           c.command + "`",
                                       0),
                  0u)
            << result.error();
    }
    EXPECT_FALSE(fs::exists(dir / "x")) << "a rejected write writes nothing";
    EXPECT_TRUE(dialogs->calls.empty()) << "a rejected dialog is not shown";
}

// Missing options, null options and an empty object all lead to the default title. Unknown keys
// inside options are ignored.
TEST_F(FileCommands, FolderAndOpenDialogs) {
    struct Case {
        const char* command;
        json args;
        std::string call;
    };
    const Case cases[] = {
        {"pick_directory", json::object(), "folder:Choose folder"},
        {"pick_directory", {{"options", nullptr}}, "folder:Choose folder"},
        {"pick_directory",
         {{"options", {{"prompt", "Workspace"}, {"other", 1}}}},
         "folder:Workspace"},
        {"pick_open_file", json::object(), "open:Open file"},
        {"pick_open_file", {{"options", json::object()}}, "open:Open file"},
        {"pick_open_file", {{"options", {{"prompt", "Import"}}}}, "open:Import"},
    };
    dialogs->answer = "/home/user/My Designs";
    for (const auto& c : cases) {
        dialogs->calls.clear();
        auto result = call(c.command, c.args);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result.value(), "/home/user/My Designs");
        EXPECT_EQ(dialogs->calls, std::vector<std::string>{c.call});
    }
    dialogs->answer.reset();
    EXPECT_TRUE(call("pick_open_file").value().is_null()) << "cancel answers null";
}

// Dialogs may answer with a plain path or a file URL. A URL is accepted with no host or with
// localhost, and its escapes are decoded, so %20 becomes a space. Another host or scheme is
// refused with the original location in the error.
TEST_F(FileCommands, DialogLocations) {
    struct Case {
        std::string location;
        std::string path; // empty: refused
    };
    const Case cases[] = {
        {"file:///home/user/My%20Designs/a.zuv", "/home/user/My Designs/a.zuv"},
        {"file://localhost/tmp/x.zuv", "/tmp/x.zuv"},
        {"/plain/path.zuv", "/plain/path.zuv"},
        {"https://example.com/a.zuv", ""},
        {"file://server/share/a.zuv", ""},
        {"content://provider/1", ""},
    };
    for (const auto& c : cases) {
        dialogs->answer = c.location;
        auto result = call("pick_open_file");
        if (c.path.empty()) {
            EXPECT_EQ(result.error(), "the chosen location is not a local file: " + c.location);
        } else {
            ASSERT_TRUE(result.ok()) << c.location << ": " << result.error();
            EXPECT_EQ(result.value(), c.path);
        }
    }
}

// The default name decides three things: whether a dialog opens, which name it suggests and where
// it starts. A bare name starts in ZUV/Projects under the documents folder. An absolute path is
// split into folder and name, and a missing folder costs just the start location. A value with no
// usable file name answers null without a dialog.
TEST_F(FileCommands, SaveDialogPlan) {
    fs::create_directories(dir / "existing");
    struct Case {
        const char* name;
        json args;
        std::optional<std::string> suggested; // nothing: no dialog
        std::optional<fs::path> start;
    };
    const Case cases[] = {
        {"no options", json::object(), "design.zuv", documents / "ZUV" / "Projects"},
        {"bare name",
         {{"options", {{"default_name", "poster.zuv"}}}},
         "poster.zuv",
         documents / "ZUV" / "Projects"},
        {"empty name", {{"options", {{"default_name", ""}}}}, std::nullopt, std::nullopt},
        {"ends in ..", {{"options", {{"default_name", "a/.."}}}}, std::nullopt, std::nullopt},
        {"bare root", {{"options", {{"default_name", "/"}}}}, std::nullopt, std::nullopt},
        {"absolute, existing folder",
         {{"options", {{"default_name", (dir / "existing" / "p.zuv").string()}}}},
         "p.zuv",
         dir / "existing"},
        {"absolute, missing folder",
         {{"options", {{"default_name", (dir / "nowhere" / "p.zuv").string()}}}},
         "p.zuv",
         std::nullopt},
    };
    dialogs->answer = "/chosen.zuv";
    for (const auto& c : cases) {
        dialogs->calls.clear();
        // Reset so that a start folder from the previous case cannot pass for this one.
        dialogs->lastStartFolder.reset();
        auto result = call("pick_save_file", c.args);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
        if (!c.suggested) {
            EXPECT_TRUE(result.value().is_null()) << c.name;
            EXPECT_TRUE(dialogs->calls.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(result.value(), "/chosen.zuv") << c.name;
        EXPECT_EQ(dialogs->calls, std::vector<std::string>{"save:" + *c.suggested}) << c.name;
        EXPECT_EQ(dialogs->lastStartFolder, c.start) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(documents / "ZUV" / "Projects")) << "created when missing";
}

TEST_F(FileCommands, SaveDialogWithoutDocuments) {
    // Calls the planning step directly with a lookup that finds no documents folder: the dialog is
    // still planned, merely without a start folder.
    auto plan = planSaveDialog("poster.zuv", [] { return std::optional<fs::path>(); });
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->suggestedName, "poster.zuv");
    EXPECT_FALSE(plan->startFolder.has_value());
}

TEST_F(FileCommands, NoDialogsInstalled) {
    slot.install(nullptr);
    EXPECT_EQ(call("pick_directory").error(), kNoDialogs);
    // The empty name is settled before the dialogs are looked up, so this answers null instead of
    // the missing-dialogs error.
    EXPECT_TRUE(call("pick_save_file", {{"options", {{"default_name", ""}}}}).value().is_null());
}

// On Windows the command reports that revealing is unavailable. Elsewhere it checks that the file
// exists before asking the dialogs, which is why the missing file fails although the fake accepts
// any path.
TEST_F(FileCommands, Reveal) {
    const std::string file = path("shown.zuv");
    std::ofstream(file) << "x";
#ifdef _WIN32
    EXPECT_EQ(call("reveal_project_file", {{"filePath", file}}).error(), kRevealUnavailable);
#else
    auto shown = call("reveal_project_file", {{"filePath", file}});
    ASSERT_TRUE(shown.ok()) << shown.error();
    EXPECT_TRUE(shown.value().is_null());
    EXPECT_EQ(dialogs->revealed, std::vector<fs::path>{fs::path(file)});
    EXPECT_EQ(call("reveal_project_file", {{"filePath", path("gone.zuv")}}).error(),
              "No such file or directory (os error 2)");
#endif
}

} // namespace
} // namespace zuv::host
