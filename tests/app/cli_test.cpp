/*
 * Checks the command line at two levels. Calls to `runCommandLine` and `run` look at the returned
 * status and the captured text; calls through `std::system` look at the exit status of the real
 * executable, with its streams redirected to files in a temporary directory. An empty optional
 * from `runCommandLine` means that the editor should open, while a value is the exit status of a
 * finished command. The statuses keep two failures apart: 64 for a wrong command line and 2 for
 * input that cannot be read.
 */
#include "app/cli.h"
#include "cli_support.h"

#include "document/json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using zuv::app::runCommandLine;
using namespace zuv::clitest;
using zuv::doc::Json;

TEST(CommandLine, VersionAndEditorArguments) {
    CliRun v = run({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string(ZUV_EXPECTED_VERSION) + "\n");

    std::ostringstream out, err;
    // Called directly, because the question is whether the optional is empty. File names alone are
    // for the editor, so they give no status either.
    EXPECT_FALSE(runCommandLine({}, out, err).has_value()) << "no arguments opens the editor";
    EXPECT_FALSE(runCommandLine({"a.zuv", "b.zuv"}, out, err).has_value());
    EXPECT_NE(run({"--bogus"}).status, 0);
    EXPECT_NE(run({"normalise", "only-one"}).status, 0);
}

// Feeds in several defects at once: the old version 1, a rotation beyond a full turn, a frame
// without children, a `parentId` that names a rect and a `clipTo` that names no node. Two of the
// three nodes remain, the rotation becomes 540 - 360 = 180, and the bad references are removed
// while their node stays.
TEST(CommandLine, NormaliseRepairsAndWrites) {
    TempDir dir;
    std::string in =
        dir.file("in.json", R"({"version": 1, "width": 100, "height": 80, "canvasId": "c",
      "nodes": [
        {"id": "a", "kind": "rect", "x": 0, "y": 0, "width": 5, "height": 5, "rotation": 540},
        {"id": "f", "kind": "frame", "x": 0, "y": 0, "width": 5, "height": 5},
        {"id": "b", "kind": "rect", "x": 0, "y": 0, "width": 5, "height": 5, "parentId": "a", "clipTo": "zzz"}
      ]})");
    std::string out = dir.path("out.json");
    CliRun r = run({"normalise", in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    Json written = Json::parse(slurp(out));
    EXPECT_EQ(written["version"], 2);
    ASSERT_EQ(written["nodes"].size(), 2u);
    EXPECT_EQ(written["nodes"][0]["rotation"], 180);
    EXPECT_FALSE(written["nodes"][1].contains("parentId"));
    EXPECT_FALSE(written["nodes"][1].contains("clipTo"));

    // A project record: its `document` is the page document.
    std::string project = dir.file("project.json", R"({"name": "P", "document": {"version": 2,
      "width": 10, "height": 10, "canvasId": "x", "nodes": []}})");
    // The result has `canvasId` at its top level: the page document is written without the record
    // around it.
    ASSERT_EQ(run({"normalise", project, out}).status, 0);
    EXPECT_EQ(Json::parse(slurp(out))["canvasId"], "x");
}

// All cases share one output file that already has content. It must survive each failure, so
// nothing may open it for writing before the input has proved good.
TEST(CommandLine, NormaliseBadInputExitsTwoAndKeepsOutput) {
    TempDir dir;
    std::string out = dir.file("out.json", "previous");
    struct Case {
        const char* name;
        std::string path;
    };
    // The binary case gives its length, 3, because its first byte is zero and the string would
    // otherwise be empty, the same as the case "empty".
    const Case cases[] = {
        {"missing", dir.path("missing.json")},
        {"not json", dir.file("bad.json", "{\"version\": 2, ")},
        {"empty", dir.file("empty.json", "")},
        {"not a document", dir.file("array.json", "[1, 2, 3]")},
        {"bad version", dir.file("v9.json", R"({"version": 9, "width": 1, "height": 1})")},
        {"binary", dir.file("bin.json", std::string("\x00\xff\xfe", 3))},
    };
    for (const Case& c : cases) {
        CliRun r = run({"normalise", c.path, out});
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_FALSE(r.err.empty()) << c.name;
        // One newline in all means a single message with its line end, which scripts can read as
        // one line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": one line";
        EXPECT_EQ(slurp(out), "previous") << c.name << ": output untouched";
    }
}

TEST(CommandLine, ExecutableExitStatuses) {
    TempDir dir;
    std::string outFile = dir.path("stdout.txt"), errFile = dir.path("stderr.txt");
    // Each call truncates both files, so they hold the output of the latest command. The quotes
    // keep paths with spaces whole. A process that did not exit by itself gives -1, which equals
    // no expected status.
    auto exec = [&](const std::string& args) {
        std::string cmd = std::string("'") + ZUV_CREATE_EXE + "' " + args + " >'" + outFile +
                          "' 2>'" + errFile + "'";
        int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(exec("--version"), 0);
    EXPECT_EQ(slurp(outFile), std::string(ZUV_EXPECTED_VERSION) + "\n");
    std::string bad = dir.file("bad.json", "nope");
    EXPECT_EQ(exec("normalise '" + bad + "' '" + dir.path("o.json") + "'"), 2);
    EXPECT_FALSE(slurp(errFile).empty());
    EXPECT_FALSE(fs::exists(dir.path("o.json")));
}

// Only project files open the window: any other first word gets the usage and 64.
TEST(CommandLine, UnknownFirstWordPrintsUsage) {
    TempDir dir;
    const std::string existing = dir.file("page.json", "{}");
    const std::string folder = dir.path("folder");
    fs::create_directories(folder);
    struct Case {
        std::vector<std::string> args;
        bool editor;
    };
    // The first word alone decides. A .zuv name opens the editor even when the file is missing,
    // and "Design.ZUV" shows that the case of the ending is ignored. Other names need an existing
    // regular file: page.json qualifies, missing.json and the folder do not. Command names are
    // matched exactly, so "Info" is not `info`.
    const Case cases[] = {
        {{"frobnicate"}, false},
        {{"frobnicate", "a.zuv"}, false},
        {{"Info", existing}, false},
        {{"render2", existing, "--out", "x.png"}, false},
        {{"--bogus"}, false},
        {{dir.path("missing.json")}, false},
        {{folder}, false},
        {{existing}, true},
        {{existing, "frobnicate"}, true},
        {{"missing.zuv"}, true},
        {{"Design.ZUV", "b.zuv"}, true},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        auto status = runCommandLine(c.args, out, err);
        // The arguments written as JSON serve as the case's name in failure messages.
        const std::string name = Json(c.args).dump();
        if (c.editor) {
            EXPECT_FALSE(status.has_value()) << name;
            EXPECT_TRUE(err.str().empty()) << name;
            continue;
        }
        ASSERT_TRUE(status.has_value()) << name << " would open the editor";
        EXPECT_EQ(*status, 64) << name;
        // `rfind` with position 0 can match at the very start and nowhere else, so this tests a
        // prefix without searching the whole text.
        EXPECT_EQ(err.str().rfind("usage: zuv-create", 0), 0u) << name << ": " << err.str();
        EXPECT_TRUE(out.str().empty()) << name;
    }
}

// Run from a script without a display: the usage comes back, no window is tried (a
// platform that does not exist would abort any attempt).
TEST(CommandLine, ExecutableAnswersUnknownCommandsWithoutAWindow) {
    TempDir dir;
    std::string outFile = dir.path("stdout.txt"), errFile = dir.path("stderr.txt");
    std::string cmd = std::string("QT_QPA_PLATFORM=no-such-platform '") + ZUV_CREATE_EXE +
                      "' frobnicate >'" + outFile + "' 2>'" + errFile + "'";
    int raw = std::system(cmd.c_str());
    // Some shells run the program in their own place and end with its signal, others report it as
    // 128 plus the signal number. The first kind fails here, the second at the check for 64.
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(raw), 64);
    EXPECT_EQ(slurp(errFile).rfind("usage: zuv-create", 0), 0u) << slurp(errFile);
    EXPECT_TRUE(slurp(outFile).empty());
}

// Every command that reads a JSON file refuses nesting past the limit with the code, and
// exits 2 instead of running out of stack.
TEST(CommandLine, DeeplyNestedJsonIsRefusedByEveryCommand) {
    // Runs as a child process, since a stack overflow would otherwise take the whole test program
    // down with it.
    TempDir dir;
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string pageDoc = R"({"version":2,"width":10,"height":10,"nodes":[{"id":"a",)"
                                R"("kind":"rect","x":0,"y":0,"width":5,"height":5,"extra":)" +
                                deep + "}]}";
    const std::string project =
        R"({"format":"zuv-editor","version":2,"kind":"design","assets":{},"document":)" + pageDoc +
        "}";
    // The same nesting sits at three places: as the whole file, under an extra key of a node, and
    // in that page inside a project record. The limit therefore has to hold wherever the depth
    // occurs, also in values the document has no use for.
    const std::string files[] = {dir.file("arrays.json", deep), dir.file("page.json", pageDoc),
                                 dir.file("project.zuv", project)};
    const std::string outFile = dir.path("stdout.txt"), errFile = dir.path("stderr.txt");
    for (const std::string& in : files) {
        const std::string commands[] = {
            "normalise '" + in + "' '" + dir.path("out.json") + "'",
            "info '" + in + "'",
            "convert '" + in + "' '" + dir.path("out.zuv") + "'",
            "render '" + in + "' --out '" + dir.path("out.png") + "'",
            "query '" + in + "' --point 1 1",
            "query '" + in + "' --point 1 1 --engine",
        };
        for (const std::string& args : commands) {
            // The offscreen platform lets Qt start without a display, so a missing screen cannot
            // be the cause of a failure.
            std::string cmd = std::string("QT_QPA_PLATFORM=offscreen '") + ZUV_CREATE_EXE + "' " +
                              args + " >'" + outFile + "' 2>'" + errFile + "'";
            int raw = std::system(cmd.c_str());
            ASSERT_TRUE(WIFEXITED(raw)) << args << ": ended by a signal";
            EXPECT_EQ(WEXITSTATUS(raw), 2) << args;
            EXPECT_NE(slurp(errFile).find("zuv-json-too-deep"), std::string::npos)
                << args << ": " << slurp(errFile);
            EXPECT_TRUE(slurp(outFile).empty()) << args;
        }
        // Checked once all commands have run on this input. The names are shared by the three
        // inputs, so the message says which one was being read.
        for (const char* out : {"out.json", "out.zuv", "out.png"})
            EXPECT_FALSE(fs::exists(dir.path(out))) << in << " wrote " << out;
    }
}
