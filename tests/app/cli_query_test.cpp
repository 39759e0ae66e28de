/*
 * Checks the query command, which prints the ids of the nodes that a rectangle or a point hits on
 * one page. The input files are built in memory by rect, page and project and written to a
 * TempDir, except for one fixture project. Successful queries run with and without --engine and
 * must agree with the expected ids in both modes. Refused ones must leave stdout empty and use
 * status 64 for bad arguments or 2 for an unreadable file or unknown page.
 */
#include "cli_support.h"

#include "document/json.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zuv::clitest;
using zuv::doc::Json;

namespace {

Json rect(const char* id, double x, double y, double w, double h) {
    // A braced list of pairs that each start with a string becomes a JSON object, not an array.
    return {{"id", id},   {"kind", "rect"}, {"x", x},           {"y", y},
            {"width", w}, {"height", h},    {"fill", "#336699"}};
}

Json page(Json nodes) {
    return {{"version", 2}, {"width", 800}, {"height", 600}, {"nodes", std::move(nodes)}};
}

// Two pages; the second is focused. "top" is painted over "bottom" where they overlap.
Json project() {
    Json first = page(Json::array({rect("a1", 0, 0, 10, 10)}));
    Json second =
        page(Json::array({rect("bottom", 100, 100, 100, 100), rect("top", 150, 150, 100, 100),
                          rect("far", 600, 500, 20, 20)}));
    // The design starts as a copy of the first page, so its top level holds the nodes of p1 as
    // well. A query that wrongly read the top level would find "a1" at 5,5, where the case without
    // --page expects nothing.
    Json design = first;
    design["pages"] = Json::array({{{"id", "p1"}, {"label", "One"}, {"sceneDoc", first}},
                                   {{"id", "p2"}, {"label", "Two"}, {"sceneDoc", second}}});
    // This makes p2 the page that is queried when --page is absent.
    design["editingNodeId"] = "p2";
    return {{"format", "zuv-editor"},
            {"version", 2},
            {"kind", "design"},
            {"document", design},
            {"assets", Json::object()}};
}

} // namespace

TEST(QueryCommand, AnswersTheSameThroughBothIndexes) {
    TempDir dir;
    std::string file = dir.file("p.json", project().dump());
    struct Case {
        std::vector<std::string> args;
        Json expected;
    };
    // Rectangle answers come in paint order, back to front, while a point gives at most one id.
    // For example, the rectangle at 120,120 with size 20 ends at 140, inside "bottom" (100 to 200)
    // but short of "top", which starts at 150. The point 175,175 lies in both. --page takes an id
    // or a number counted from 1, so "1" and "p1" name the same page.
    const Case cases[] = {
        {{"--rect", "0", "0", "800", "600"}, Json::array({"bottom", "top", "far"})},
        {{"--rect", "120", "120", "20", "20"}, Json::array({"bottom"})},
        {{"--rect", "300", "300", "10", "10"}, Json::array()},
        {{"--point", "175", "175"}, Json::array({"top"})}, // topmost wins the overlap
        {{"--point", "110", "110"}, Json::array({"bottom"})},
        {{"--point", "5", "5"}, Json::array()},
        {{"--page", "p1", "--point", "5", "5"}, Json::array({"a1"})},
        {{"--page", "1", "--rect", "0", "0", "50", "50"}, Json::array({"a1"})},
        {{"--page", "2", "--point", "610", "510"}, Json::array({"far"})},
    };
    for (const Case& c : cases) {
        for (bool engine : {false, true}) {
            std::vector<std::string> args = {"query", file};
            args.insert(args.end(), c.args.begin(), c.args.end());
            if (engine) args.push_back("--engine");
            CliRun r = run(args);
            // ASSERT, because the output of a failed run is not worth parsing.
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(Json::parse(r.out), c.expected)
                << "args " << Json(args).dump() << " engine " << engine;
            EXPECT_TRUE(r.err.empty());
        }
    }
}

TEST(QueryCommand, RefusesBadArgumentsAndFiles) {
    TempDir dir;
    std::string good = dir.file("p.json", project().dump());
    std::string notJson = dir.file("bad.json", "{\"nodes\": [");
    std::string notDoc = dir.file("arr.json", "[1, 2]");
    std::string empty = dir.file("empty.json", "");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errorStart;
    };
    // The good file is used for the argument cases, so their 64 cannot come from its contents.
    // "nan" and "1e999", which overflows a double, are refused just like a word. With two pages
    // counted from 1, both 0 and 3 are out of range.
    const Case cases[] = {
        {{"query", good}, 64, "page-query-needs-rect-or-point"},
        {{"query", good, "--rect", "0", "0", "1", "1", "--point", "1", "1"},
         64,
         "page-query-needs-rect-or-point"},
        {{"query", good, "--rect", "0", "0", "1"}, 64, "usage"},
        {{"query", good, "--point", "nan", "1"}, 64, "usage"},
        {{"query", good, "--point", "1e999", "1"}, 64, "usage"},
        {{"query", good, "--point", "abc", "1"}, 64, "usage"},
        {{"query", good, "--page"}, 64, "usage"},
        {{"query", good, "--bogus"}, 64, "usage"},
        {{"query"}, 64, "usage"},
        {{"query", dir.path("missing.json"), "--point", "1", "1"}, 2, "cannot read"},
        {{"query", notJson, "--point", "1", "1"}, 2, "not JSON"},
        {{"query", empty, "--point", "1", "1"}, 2, "not JSON"},
        {{"query", notDoc, "--point", "1", "1"}, 2, "document-unreadable"},
        {{"query", good, "--page", "p9", "--point", "1", "1"}, 2, "page-not-found"},
        {{"query", good, "--page", "0", "--point", "1", "1"}, 2, "page-not-found"},
        {{"query", good, "--page", "3", "--point", "1", "1"}, 2, "page-not-found"},
    };
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << Json(c.args).dump() << ": " << r.err;
        // rfind with start position 0 can match only at the very beginning, so this tests for a
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(r.err.rfind(c.errorStart, 0), 0u) << Json(c.args).dump() << ": " << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(QueryCommand, ReadsAPlainPageDocument) {
    TempDir dir;
    std::string file =
        dir.file("page.json", page(Json::array({rect("only", 0, 0, 10, 10)})).dump());
    // A bare page has no pages list and no record around it, yet it can be queried directly.
    CliRun r = run({"query", file, "--point", "5", "5", "--engine"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out), Json::array({"only"}));
    // A bare page counts as a single page, so number 2 does not exist.
    EXPECT_EQ(run({"query", file, "--page", "2", "--point", "5", "5"}).status, 2);
}

// A .zuv project goes through the project reader, through either index.
TEST(QueryCommand, ReadsProjectFiles) {
    const std::string file = std::string(ZUV_APP_FIXTURES) + "/sample.zuv";
    // The rectangle runs from -100000 to 100000 on both axes, wide enough to take in the whole
    // page wherever its nodes lie.
    std::vector<std::string> args = {"query",   file,     "--rect", "-100000",
                                     "-100000", "200000", "200000"};
    CliRun fallback = run(args);
    args.push_back("--engine");
    CliRun engine = run(args);
    ASSERT_EQ(fallback.status, 0) << fallback.err;
    ASSERT_EQ(engine.status, 0) << engine.err;
    // Opening promotes a fixed page into a frame with a fresh id each time; the stored
    // nodes keep theirs.
    for (const std::string& out : {fallback.out, engine.out}) {
        Json ids = Json::parse(out);
        // One id is the new frame's, which differs between runs, so only the count and the last id
        // can be checked. For the same reason the two outputs are not compared with each other.
        EXPECT_EQ(ids.size(), 2u) << ids.dump();
        EXPECT_EQ(ids.back(), "e-1") << ids.dump();
    }

    TempDir dir;
    // The file ends one byte after its opening marker, so it is cut off before any content.
    std::string broken = dir.file("broken.zuv", "ZUVBIN01\x05");
    CliRun r = run({"query", broken, "--point", "0", "0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(r.err.empty());
}
