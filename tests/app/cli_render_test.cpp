// `zuv-create render`: pages from JSON and project files drawn into PNG files.

#include "app/cli.h"

#include "document/file/container.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using zuv::doc::Json;

namespace {

// Gives each render test a private directory and captures what the command prints. The
// parameterised error suite below derives from it and uses the same helpers.
class RenderCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // In a parameterised test the name contains a slash, as in
        // "FailWithAStatusAndAMessage/no_out", so the path gains a level. `create_directories`
        // makes both levels, where `create_directory` would fail.
        dir_ = fs::temp_directory_path() /
               ("zuv_render_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps the bytes of containers unchanged. The temporary stream closes the file
    // before the path is returned.
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Puts "render" in front of the arguments and clears both streams first, so `err_` holds the
    // messages of the latest call alone. `runCommandLine` gives an empty optional when the editor
    // should open; that becomes -1, which matches no status expected here.
    int run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        args.insert(args.begin(), "render");
        auto status = zuv::app::runCommandLine(args, out_, err_);
        return status.value_or(-1);
    }

    fs::path dir_;
    std::ostringstream out_, err_;
};

// The stroke width is 0 so that no outline covers the fill, and a pixel near the edge still has
// the fill colour.
Json rect(const std::string& id, double x, double y, double w, double h, const std::string& fill) {
    return {{"id", id},   {"kind", "rect"}, {"x", x},       {"y", y},
            {"width", w}, {"height", h},    {"fill", fill}, {"strokeWidth", 0}};
}

// Returns a plain Json object, so a test can add keys such as `crop` or `canvasId` before writing
// it.
Json page(double w, double h, const std::string& bg, Json nodes) {
    return {{"version", 2},
            {"width", w},
            {"height", h},
            {"backgroundColor", bg},
            {"nodes", std::move(nodes)}};
}

// A QRgb reads as 0xAARRGGBB: "#102030" drawn opaque is 0xff102030. A wrong alpha fails the
// comparison just as a wrong colour does.
QRgb pixel(const QImage& img, int x, int y) {
    return img.pixel(x, y);
}

TEST_F(RenderCommand, DrawsAPageDocumentWithItsBackground) {
    // The rect covers x 5 to 9 and y 2 to 6, so (6, 3) lies inside it and (0, 0) shows the
    // background.
    std::string in =
        write("page.json",
              page(20, 10, "#102030", Json::array({rect("a", 5, 2, 4, 4, "#ff0000")})).dump());
    ASSERT_EQ(run({in, "--out", path("out.png")}), 0) << err_.str();
    QImage img(QString::fromStdString(path("out.png")));
    ASSERT_EQ(img.size(), QSize(20, 10));
    EXPECT_EQ(pixel(img, 0, 0), 0xff102030u);
    EXPECT_EQ(pixel(img, 6, 3), 0xffff0000u);
    EXPECT_NE(out_.str().find("20x10"), std::string::npos);
}

TEST_F(RenderCommand, ScaleAndCropSetTheExportBox) {
    Json p = page(40, 40, "#ffffff", Json::array({rect("a", 10, 10, 5, 5, "#0000ff")}));
    // The crop of 10 x 5 units at scale 2 gives 20 x 10 pixels. The rect begins at the crop's
    // origin and is 5 units wide, so it ends at pixel 10; x = 12 is 6 units in and shows the page.
    p["crop"] = {{"x", 10}, {"y", 10}, {"width", 10}, {"height", 5}};
    std::string in = write("crop.json", p.dump());
    ASSERT_EQ(run({in, "--out", path("c.png"), "--scale", "2"}), 0) << err_.str();
    QImage img(QString::fromStdString(path("c.png")));
    ASSERT_EQ(img.size(), QSize(20, 10));
    EXPECT_EQ(pixel(img, 1, 1), 0xff0000ffu);  // the rect starts at the crop's corner
    EXPECT_EQ(pixel(img, 12, 5), 0xffffffffu); // past the rect's 5 units at 2x
}

TEST_F(RenderCommand, TransparentBackgroundKeepsAlpha) {
    std::string in = write("t.json", page(8, 8, "transparent", Json::array()).dump());
    ASSERT_EQ(run({in, "--out", path("t.png")}), 0) << err_.str();
    QImage img(QString::fromStdString(path("t.png")));
    EXPECT_EQ(qAlpha(pixel(img, 4, 4)), 0);
}

TEST_F(RenderCommand, PicksPagesOfADesignDocument) {
    // `editingNodeId` names the second page, so a render without `--page` must give the green page
    // and not simply the first one. The pages differ in colour and in size, so either property
    // tells which was drawn.
    Json design = {{"pages", Json::array({
                                 {{"id", "p1"}, {"sceneDoc", page(4, 4, "#ff0000", Json::array())}},
                                 {{"id", "p2"}, {"sceneDoc", page(6, 6, "#00ff00", Json::array())}},
                             })},
                   {"editingNodeId", "p2"}};
    // The record holds nothing but `document`; render accepts it without the format, version and
    // kind keys.
    std::string in = write("design.json", Json{{"document", design}}.dump());
    ASSERT_EQ(run({in, "--out", path("focused.png")}), 0) << err_.str();
    EXPECT_EQ(pixel(QImage(QString::fromStdString(path("focused.png"))), 1, 1), 0xff00ff00u);
    // `--page` takes a position counted from 1 or a page id: "1" and "p1" pick the same page here.
    // "9" is neither, which is bad input, 2, and not wrong usage.
    ASSERT_EQ(run({in, "--out", path("first.png"), "--page", "1"}), 0) << err_.str();
    EXPECT_EQ(pixel(QImage(QString::fromStdString(path("first.png"))), 1, 1), 0xffff0000u);
    ASSERT_EQ(run({in, "--out", path("byid.png"), "--page", "p1"}), 0) << err_.str();
    EXPECT_EQ(QImage(QString::fromStdString(path("byid.png"))).size(), QSize(4, 4));
    EXPECT_EQ(run({in, "--out", path("none.png"), "--page", "9"}), 2);
    EXPECT_NE(err_.str().find("page-not-found"), std::string::npos);
}

// An instance of another page of the file draws that page fitted into its box (100 x 50 in
// 300 x 300: scale 3 centred), with a layer override; an instance of a page the file lacks
// draws the placeholder.
TEST_F(RenderCommand, DrawsCanvasInstancesOfOtherPages) {
    Json source = page(100, 50, "#0000ff", Json::array({rect("sq", 0, 0, 50, 50, "#ff0000")}));
    // Instances refer to this `canvasId`, not to the page id, which is "p2" below.
    source["canvasId"] = "card";
    Json instance = {{"id", "i"},
                     {"kind", "canvasInstance"},
                     {"x", 0},
                     {"y", 0},
                     {"width", 300},
                     {"height", 300},
                     {"sourceCanvasId", "card"},
                     {"instance", Json::object()}};
    Json overridden = instance;
    overridden["id"] = "i2";
    overridden["y"] = 300;
    // Overrides are keyed by the id of a node in the source page. They belong to this one
    // instance, so the first instance must still show the square in red.
    overridden["instance"] = {{"overrides", {{"nodes", {{"sq", {{"fill", "#00ff00"}}}}}}}};
    Json missing = instance;
    missing["id"] = "i3";
    missing["x"] = 300;
    missing["sourceCanvasId"] = "gone";
    Json host = page(600, 600, "#ffffff", Json::array({instance, overridden, missing}));
    Json design = {{"pages", Json::array({{{"id", "p1"}, {"sceneDoc", host}},
                                          {{"id", "p2"}, {"sceneDoc", source}}})}};
    std::string in = write("instances.json", Json{{"document", design}}.dump());
    ASSERT_EQ(run({in, "--out", path("i.png"), "--page", "p1"}), 0) << err_.str();
    QImage img(QString::fromStdString(path("i.png")));
    ASSERT_EQ(img.size(), QSize(600, 600));
    // The scale is the smaller of 300/100 and 300/50, so 3. The source is then 300 x 150 and is
    // centred with (300 - 150) / 2 = 75 free pixels above and below, covering y 75 to 225. Its
    // square covers x 0 to 150. The second box starts at y = 300, so its picture covers y 375 to
    // 525, and 450 is the middle.
    EXPECT_EQ(pixel(img, 75, 150), 0xffff0000u);  // the source's square at scale 3
    EXPECT_EQ(pixel(img, 225, 150), 0xff0000ffu); // its background
    EXPECT_EQ(pixel(img, 150, 40), 0xffffffffu);  // above the centred source
    EXPECT_EQ(pixel(img, 75, 450), 0xff00ff00u);  // the overridden fill
    EXPECT_EQ(pixel(img, 305, 5), 0xfff1f3f5u);   // the placeholder
}

TEST_F(RenderCommand, ReadsProjectFilesWithTheirImages) {
    // One red and one blue pixel, stretched to 20 x 10, fill a half each. The image and its box
    // are both 2:1, so no bars appear, and the sampled columns 2 and 17 stay far from the seam at
    // x = 10, where smoothing may mix the colours.
    QImage src(2, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, 0xffff0000u);
    src.setPixel(1, 0, 0xff0000ffu);
    QByteArray png;
    QBuffer buf(&png);
    // The buffer must be open for writing before `save` can put the PNG bytes into `png`.
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(src.save(&buf, "PNG"));
    Json doc = page(20, 10, "#ffffff",
                    Json::array({{{"id", "i"},
                                  {"kind", "image"},
                                  {"x", 0},
                                  {"y", 0},
                                  {"width", 20},
                                  {"height", 10},
                                  {"imageId", "img-1"}}}));
    zuv::doc::file::ProjectFile file;
    file.record = {{"format", "zuv-editor"}, {"version", 2}, {"kind", "design"}, {"document", doc}};
    // The key must equal the node's `imageId`; that is how the renderer gets from the node to its
    // bytes.
    file.assets.insert("img-1", {"image/png", zuv::doc::file::ByteSlice(png.toStdString()), ""});
    auto bytes = zuv::doc::file::encodeContainer(file);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    std::string in = write("project.zuv", bytes.value());
    ASSERT_EQ(run({in, "--out", path("p.png")}), 0) << err_.str();
    QImage img(QString::fromStdString(path("p.png")));
    ASSERT_EQ(img.size(), QSize(20, 10));
    EXPECT_EQ(pixel(img, 2, 5), 0xffff0000u);
    EXPECT_EQ(pixel(img, 17, 5), 0xff0000ffu);
}

// An image that cannot be found does not fail the render: the status stays 0, the PNG is written
// and stderr names what was left out. The text node checks the reverse, that something drawn is
// not reported.
TEST_F(RenderCommand, SaysWhatItDidNotDraw) {
    Json text = {{"id", "t"},  {"kind", "text"}, {"x", 0},       {"y", 0},
                 {"width", 8}, {"height", 8},    {"text", "Hi"}, {"fill", "#000000"}};
    Json img = {{"id", "i"},   {"kind", "image"},     {"x", 0}, {"y", 0}, {"width", 8},
                {"height", 8}, {"imageId", "missing"}};
    std::string in = write("n.json", page(8, 8, "#ffffff", Json::array({text, img})).dump());
    ASSERT_EQ(run({in, "--out", path("n.png")}), 0) << err_.str();
    EXPECT_EQ(err_.str().find("text"), std::string::npos) << "text is drawn: " << err_.str();
    EXPECT_NE(err_.str().find("image missing not drawn"), std::string::npos) << err_.str();
}

// One failing command line. `message` needs to occur somewhere in stderr, not to equal it. `name`
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct BadCase {
    const char* name;
    std::vector<std::string> args; // "IN" and "OUT" are replaced by paths
    int status;
    const char* message;
};

class RenderCommandErrors : public RenderCommand, public ::testing::WithParamInterface<BadCase> {};

// The table is built before a test has its directory, so it holds words such as "IN" that are
// swapped for real paths here. All input files are written for each case, whether it uses them or
// not.
TEST_P(RenderCommandErrors, FailWithAStatusAndAMessage) {
    const BadCase& c = GetParam();
    std::string in = write("in.json", page(10, 10, "#ffffff", Json::array()).dump());
    write("bad.json", "{not json");
    write("huge.json", page(100000, 100000, "#ffffff", Json::array()).dump());
    // At scale 64 a side of 300 becomes 19200 pixels. The size limit must therefore be applied to
    // the scaled output, not to the page.
    write("mid.json", page(300, 300, "#ffffff", Json::array()).dump());
    write("garbage.zuv", "ZUVBIN01\xff\xff\xff\xff");
    std::vector<std::string> args;
    // `a` is a copy, so the parameter, which is const and belongs to the suite, stays as it is.
    for (std::string a : c.args) {
        if (a == "IN") a = in;
        if (a == "OUT") a = path("out.png");
        if (a == "BAD") a = path("bad.json");
        if (a == "HUGE") a = path("huge.json");
        if (a == "MID") a = path("mid.json");
        if (a == "GARBAGE") a = path("garbage.zuv");
        if (a == "MISSING") a = path("nope.json");
        args.push_back(a);
    }
    EXPECT_EQ(run(args), c.status) << c.name;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.name << ": " << err_.str();
    // Holds for all cases: a refused render must not leave an empty or partial picture behind.
    EXPECT_FALSE(fs::exists(path("out.png"))) << c.name;
}

// Status 64 stands for a command line that makes no sense, 2 for an input that cannot be used.
// "nan" has its own case because it parses as a number but compares false with everything, so a
// test for `scale <= 0` alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderCommandErrors,
    ::testing::Values(
        BadCase{"no_out", {"IN"}, 64, "usage"}, BadCase{"no_file", {"--out", "OUT"}, 64, "usage"},
        BadCase{"zero_scale", {"IN", "--out", "OUT", "--scale", "0"}, 64, "--scale"},
        BadCase{"nan_scale", {"IN", "--out", "OUT", "--scale", "nan"}, 64, "--scale"},
        BadCase{"word_scale", {"IN", "--out", "OUT", "--scale", "big"}, 64, "--scale"},
        BadCase{"unknown_option", {"IN", "--out", "OUT", "--dpi", "2"}, 64, "usage"},
        BadCase{"missing_file", {"MISSING", "--out", "OUT"}, 2, "cannot read"},
        BadCase{"not_json", {"BAD", "--out", "OUT"}, 2, "not JSON"},
        BadCase{"too_large", {"HUGE", "--out", "OUT"}, 2, "EXPORT_TOO_LARGE"},
        BadCase{
            "too_large_scaled", {"MID", "--out", "OUT", "--scale", "64"}, 2, "EXPORT_TOO_LARGE"},
        BadCase{"broken_container", {"GARBAGE", "--out", "OUT"}, 2, "zuv-"},
        BadCase{"page_missing", {"IN", "--out", "OUT", "--page", "2"}, 2, "page-not-found"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure to write gives 1, apart from the 2 for bad input. A directory in the file's place
// blocks the write even for a superuser, whom file permissions would not stop.
TEST_F(RenderCommand, UnwritableOutputIsReported) {
    std::string in = write("in.json", page(10, 10, "#ffffff", Json::array()).dump());
    fs::create_directories(path("taken.png")); // a directory where the file should go
    EXPECT_EQ(run({in, "--out", path("taken.png")}), 1);
    EXPECT_NE(err_.str().find("cannot write"), std::string::npos);
}

} // namespace
