// `zuv-create layout`: frame resizes as the editor makes them, the text and auto-layout pass
// with the painter's text measurement, and the errors a script relies on.

#include "cli_support.h"

#include "document/json.h"

#include <gtest/gtest.h>

using namespace zuv::clitest;
using zuv::doc::Json;

namespace {

Json rect(const std::string& id, double x, double y, double w, double h, Json extra = {}) {
    Json n = {{"id", id}, {"kind", "rect"}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
    for (auto it = extra.begin(); extra.is_object() && it != extra.end(); ++it)
        n[it.key()] = it.value();
    return n;
}

Json pageOf(Json nodes) {
    return {{"version", 2}, {"width", 800}, {"height", 600}, {"nodes", std::move(nodes)}};
}

const Json* nodeIn(const Json& doc, const std::string& id) {
    for (const Json& n : doc["nodes"])
        if (n["id"] == id) return &n;
    return nullptr;
}

TEST(LayoutCommand, ResizesFollowConstraintsAndAutoLayoutHugs) {
    TempDir dir;
    Json frame = rect("f", 0, 0, 100, 100);
    frame["kind"] = "group";
    frame["isFrame"] = true;
    Json row = rect("row", 200, 0, 1, 1);
    row["kind"] = "group";
    row["autoLayout"] = {{"direction", "horizontal"}, {"widthMode", "hug"},
                         {"heightMode", "hug"},       {"padding", 10},
                         {"gap", 8}};
    // No stored box yet (as a text just typed): the pass measures it. Stored boxes are kept
    // while their text is unchanged, as the editor keeps them on opening a page.
    Json label = {{"id", "t"},        {"kind", "text"},  {"x", 0},   {"y", 0},
                  {"width", 0},       {"height", 0},     {"text", "Hello layout"},
                  {"fontSize", 20},   {"parentId", "row"}};
    Json nodes = Json::array(
        {frame, rect("pinned", 80, 10, 10, 10, {{"parentId", "f"}, {"constraints", {{"horizontal", "right"}}}}),
         row, rect("a", 0, 0, 40, 20, {{"parentId", "row"}}), label});
    // The project record form is read too, as normalise reads it.
    const std::string in = dir.file("in.json", Json{{"document", pageOf(nodes)}}.dump());
    const std::string out = dir.path("out.json");
    CliRun r = run({"layout", in, out, "--resize", "f", "0", "0", "200", "100", "--resize", "a",
                    "0", "0", "60", "30"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json doc = Json::parse(slurp(out));
    const Json* pinned = nodeIn(doc, "pinned");
    ASSERT_TRUE(pinned);
    EXPECT_EQ((*pinned)["x"], 180); // kept its distance to the right edge
    const Json* t = nodeIn(doc, "t");
    const Json* g = nodeIn(doc, "row");
    ASSERT_TRUE(t && g);
    // The text measured by the painter's layout, and the row hugging both children with its
    // padding and gap.
    const double textWidth = (*t)["width"].get<double>();
    EXPECT_GT(textWidth, 60);
    EXPECT_NEAR((*g)["width"].get<double>(), 10 + 60 + 8 + textWidth + 10, 1e-6);
    EXPECT_EQ((*nodeIn(doc, "a"))["width"], 60);
}

TEST(LayoutCommand, ErrorsLeaveTheOutputAlone) {
    TempDir dir;
    const std::string in = dir.file("in.json", pageOf(Json::array({rect("a", 0, 0, 10, 10)})).dump());
    const std::string deep = dir.file("deep.json", std::string(100000, '[') + std::string(100000, ']'));
    const std::string out = dir.path("out.json");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"layout", in}, 64, "usage"},
        {{"layout", in, out, "--resize", "a", "1", "2", "3"}, 64, "usage"},
        {{"layout", in, out, "--resize", "a", "1", "2", "three", "4"}, 64, "usage"},
        {{"layout", in, out, "--resize", "a", "1", "2", "nan", "4"}, 64, "usage"},
        {{"layout", in, out, "--grow", "a", "1", "2", "3", "4"}, 64, "usage"},
        {{"layout", in, out, "--resize", "ghost", "1", "2", "3", "4"}, 2, "node-not-found:ghost"},
        {{"layout", dir.path("missing.json"), out}, 2, "cannot read"},
        {{"layout", deep, out}, 2, "zuv-json-too-deep"},
    };
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.size() << " " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << r.err;
    }
    fs::create_directories(dir.path("taken"));
    EXPECT_EQ(run({"layout", in, dir.path("taken")}).status, 1); // a folder stands there
}

} // namespace
