/*
 * Checks the `info` and `convert` commands by their exit status, their two output streams and the
 * files they leave behind. A test builds its inputs in a private temporary directory or takes them
 * from the fixtures folder, passes the paths to `run`, and compares the result with fixed values.
 * `infoOf` is the shared route for inputs that should succeed: it demands status 0 and an empty
 * stderr before parsing stdout as JSON. The last test starts the built executable through the
 * shell, so that the status is seen as a calling process sees it.
 */
#include "app/cli.h"
#include "cli_support.h"

#include "document/file/open.h"
#include "document/json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;
using zuv::clitest::CliRun;
using zuv::clitest::run;
using zuv::clitest::slurp;
using zuv::doc::Json;

namespace {

const fs::path kFixtures = ZUV_APP_FIXTURES;

class CliProject : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart and the test name keeps tests within
        // one process apart, so files with the same name never meet.
        dir = fs::temp_directory_path() /
              ("zuv-cli-project-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown can leave a directory behind, and process ids are
        // reused. Removing a path that does not exist is not an error.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Returns the full path, so a file can be created in the middle of a case table. The stream is
    // a temporary that is flushed and closed at the end of its statement, before a command opens
    // the file.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return path(name);
    }
    fs::path dir;
};

// Uses EXPECT because the fatal ASSERT macros return without a value and so need a void function.
// A failed command is therefore recorded and the parse still runs.
Json infoOf(const std::string& file) {
    CliRun r = run({"info", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    return Json::parse(r.out);
}

TEST_F(CliProject, InfoListsPagesAndAssets) {
    const Json info = infoOf((kFixtures / "sample.zuv").string());
    EXPECT_EQ(info["form"], "container");
    EXPECT_EQ(info["version"], 2);
    EXPECT_EQ(info["kind"], "design");
    // Compared as parsed values: spacing in the output does not matter, the order of the pages
    // does.
    EXPECT_EQ(info["pages"], Json::parse(R"([{"id":"page-home","label":"Home","nodeCount":3},
                                             {"id":"page-about","label":"About","nodeCount":1}])"));
    EXPECT_EQ(info["focusedPage"], "page-about");
    EXPECT_EQ(info["assets"],
              Json::parse(R"([{"id":"img-logo","mime":"image/png","byteLength":74}])"));
    EXPECT_EQ(info["preview"]["byteLength"], 75);

    Json fromJson = infoOf((kFixtures / "sample.json").string());
    EXPECT_EQ(fromJson["form"], "json");
    // Form and name differ between the two files by nature. Overwriting them lets one comparison
    // of whole objects cover all other fields, including ones this test does not name.
    fromJson["form"] = "container";
    fromJson["name"] = "sample.zuv";
    EXPECT_EQ(fromJson, info) << "both forms describe the same project";
}

TEST_F(CliProject, ConvertsBetweenEveryForm) {
    // The conversions form a chain, .zuv to .zip to .json to .zuv, each reading the file before
    // it. Data lost in one step is missing from the later ones.
    const std::string zip = path("copy.zip"), json = path("copy.json"), zuv = path("copy.zuv");
    ASSERT_EQ(run({"convert", (kFixtures / "sample.zuv").string(), zip}).status, 0);
    const Json zipInfo = infoOf(zip);
    EXPECT_EQ(zipInfo["form"], "snapshot");
    EXPECT_EQ(zipInfo["name"], "sample.zuv") << "the manifest carries the project's name";

    ASSERT_EQ(run({"convert", zip, json}).status, 0);
    // Both sides are parsed with the plain `nlohmann::json`, whose object comparison ignores the
    // order of keys, so layout and key order are free here.
    EXPECT_EQ(nlohmann::json::parse(slurp(json)),
              nlohmann::json::parse(slurp(kFixtures / "sample.json")));
    ASSERT_EQ(run({"convert", json, zuv}).status, 0);
    EXPECT_EQ(slurp(zuv), slurp(kFixtures / "sample.zuv"))
        << "the container is reproduced byte for byte";
}

TEST_F(CliProject, UnreadableFilesExitTwoWithOneLine) {
    const std::string container = slurp(kFixtures / "sample.zuv");
    struct Case {
        const char* name;
        std::string file;
        std::string error;
    };
    // The files are written while the table is initialised, so they exist before the loop starts.
    // Ten bytes cut from the end leave the header whole and fall into the preview, which the
    // expected error names; keeping just 30 bytes cuts the header itself.
    const Case cases[] = {
        {"missing", path("missing.zuv"),
         path("missing.zuv") + ": No such file or directory (os error 2)"},
        {"truncated container", write("cut.zuv", container.substr(0, container.size() - 10)),
         "zuv-asset-out-of-range:__preview"},
        {"header past the end", write("head.zuv", container.substr(0, 30)),
         "zuv-binary-header-out-of-range"},
        {"not a project", write("text.zuv", "just text"), "zuv-json-syntax-error"},
        {"zip name, other bytes", write("x.zip", "not a zip"), "Invalid snapshot package"},
        {"wrong record", write("r.json", R"({"format":"zuv-editor","version":9,"document":{}})"),
         "Invalid .zuv file format"},
    };
    for (const auto& c : cases) {
        CliRun info = run({"info", c.file});
        EXPECT_EQ(info.status, 2) << c.name;
        EXPECT_EQ(info.err, c.error + "\n") << c.name;
        EXPECT_TRUE(info.out.empty()) << c.name;

        // A failed convert writes nothing and leaves an existing output alone.
        const std::string out = write("out.zuv", "previous output");
        // `out` is rewritten in each round, so the check below always starts from known content.
        CliRun convert = run({"convert", c.file, out});
        EXPECT_EQ(convert.status, 2) << c.name;
        EXPECT_EQ(slurp(out), "previous output") << c.name;
    }
}

// Pages without a usable label: `info` names them as the editor's project store does.
TEST_F(CliProject, InfoLabelsPagesAsTheEditorDoes) {
    struct Case {
        const char* name;
        Json document;
        std::vector<std::string> labels;
    };
    const Json page = {{"version", 2}, {"width", 10}, {"height", 10}, {"nodes", Json::array()}};
    // The fallback label is "Design " plus the page's position counted from 1, not a count of
    // unnamed pages: the first unnamed page stands second and becomes "Design 2". Page p5 has no
    // `sceneDoc` at all and still keeps its place in the list.
    const Case cases[] = {
        {"labels missing, empty or not text",
         {{"pages",
           {{{"id", "p1"}, {"label", "Home"}, {"sceneDoc", page}},
            {{"id", "p2"}, {"sceneDoc", page}},
            {{"id", "p3"}, {"label", ""}, {"sceneDoc", page}},
            {{"id", "p4"}, {"label", 7}, {"sceneDoc", page}},
            {{"id", "p5"}, {"label", nullptr}}}}},
         {"Home", "Design 2", "Design 3", "Design 4", "Design 5"}},
        {"a single page document", page, {"Design 1"}},
    };
    for (const Case& c : cases) {
        const Json record = {{"format", "zuv-editor"},
                             {"version", 2},
                             {"kind", "design"},
                             {"assets", Json::object()},
                             {"document", c.document}};
        const std::string file = write("labels.zuv", record.dump());
        const Json info = infoOf(file);
        std::vector<std::string> shown;
        // A label that is not text is shown as "(null)", so the comparison fails with a readable
        // list.
        for (const Json& p : info["pages"])
            shown.push_back(p["label"].is_string() ? p["label"].get<std::string>() : "(null)");
        EXPECT_EQ(shown, c.labels) << c.name;

        // The same bytes now take the editor's route, `readProjectFile` and then
        // `projectFromFile`, without the command line in between.
        auto bytes = std::make_shared<const std::string>(record.dump());
        auto read = zuv::doc::file::readProjectFile(file, bytes);
        ASSERT_TRUE(read.ok()) << read.error();
        auto project = zuv::doc::file::projectFromFile(read.value().file, "labels.zuv");
        ASSERT_TRUE(project.ok()) << project.error();
        std::vector<std::string> editor;
        for (const auto& p : project.value().pages)
            editor.push_back(p.label);
        EXPECT_EQ(editor, shown) << c.name << ": the editor's project store agrees";
    }
}

// A missing operand and an output name `convert` cannot write both count as wrong usage, 64, not
// as bad input, 2.
TEST_F(CliProject, Usage) {
    EXPECT_EQ(run({"info"}).status, 64);
    EXPECT_EQ(run({"convert", "a.zuv"}).status, 64);
    CliRun other = run({"convert", (kFixtures / "sample.zuv").string(), path("out.png")});
    EXPECT_EQ(other.status, 64);
    EXPECT_FALSE(fs::exists(path("out.png")));
}

TEST_F(CliProject, ExecutableExitStatus) {
    const std::string err = path("err.txt");
    // The explicit length 14 (8 + 4 + 2) is needed because the literal holds zero bytes; without
    // it the string would end at the first one.
    const std::string bad = write("bad.zuv", std::string("ZUVBIN01\xE8\x03\0\0{}", 14));
    const std::string command =
        std::string(ZUV_CREATE_EXE) + " info '" + bad + "' >/dev/null 2>'" + err + "'";
    const int status = std::system(command.c_str());
    // `std::system` returns a wait status, and WEXITSTATUS has a meaning just when WIFEXITED
    // holds.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(slurp(err), "zuv-binary-header-out-of-range\n");
}

} // namespace
