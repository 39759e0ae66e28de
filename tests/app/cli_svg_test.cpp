// `render IN.svg` and `convert IN.svg OUT.zuv`: exit codes and what they write.
#include "cli_support.h"

#include "document/file/container.h"
#include "document/file/open.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

using namespace zuv;
using namespace zuv::clitest;

namespace {

// The viewBox of 60 x 40 is shown at 120 x 80, so one unit is 2 pixels: the rect fills the left
// half and the circle has its centre at (90, 40) with radius 20. No background is drawn.
const char* kSvg = R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80" viewBox="0 0 60 40">
  <rect x="0" y="0" width="30" height="40" fill="#ff0000"/>
  <circle cx="45" cy="20" r="10" fill="blue"/>
</svg>)";

TEST(CliSvg, RenderDrawsTheSvgPage) {
    TempDir dir;
    std::string in = dir.file("pic.svg", kSvg), out = dir.path("pic.png");
    // With `--scale 2` one viewBox unit is 4 pixels. The rect ends at x = 120 and the circle spans
    // x 140 to 220, so (130, 5) touches neither.
    CliRun r = run({"render", in, "--out", out, "--scale", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    QImage image(QString::fromStdString(out));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 240);
    EXPECT_EQ(image.height(), 160);
    EXPECT_EQ(image.pixelColor(20, 80).red(), 255);           // the rectangle
    EXPECT_EQ(image.pixelColor(180, 80).blue(), 255);         // the circle
    EXPECT_EQ(image.pixelColor(130, 5).alpha(), 0);           // a transparent page
}

TEST(CliSvg, RenderRefusesBadSvg) {
    TempDir dir;
    std::string out = dir.path("x.png");
    CliRun notSvg = run({"render", dir.file("bad.svg", "{\"version\": 2}"), "--out", out});
    EXPECT_EQ(notSvg.status, 2);
    EXPECT_NE(notSvg.err.find("invalid-svg-file"), std::string::npos) << notSvg.err;
    std::string deep = "<svg>";
    // The groups are never closed, so the text is also malformed. The expected code is still the
    // one for depth, so the limit has to act while the tags are being opened.
    for (int i = 0; i < 1200; ++i)
        deep += "<g>";
    deep += "</svg>";
    CliRun tooDeep = run({"render", dir.file("deep.svg", deep), "--out", out});
    EXPECT_EQ(tooDeep.status, 2);
    EXPECT_NE(tooDeep.err.find("invalid-svg-file:svg-nesting-too-deep"), std::string::npos);
    EXPECT_EQ(run({"render", dir.path("missing.svg"), "--out", out}).status, 2);
    // An SVG gives a single page, so page 2 is bad input, 2. Leaving out `--out` further down is
    // wrong usage, 64.
    EXPECT_EQ(run({"render", dir.file("p.svg", kSvg), "--out", out, "--page", "2"}).status, 2);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(run({"render", dir.file("q.svg", kSvg)}).status, 64);
}

// Takes the written file back in through `openProjectFile`, then compares pictures, so both the
// structure and the look of the project are covered.
TEST(CliSvg, ConvertWritesAOnePageProject) {
    TempDir dir;
    std::string in = dir.file("logo.svg", kSvg), out = dir.path("logo.zuv");
    CliRun r = run({"convert", in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    auto bytes = std::make_shared<const std::string>(slurp(out));
    EXPECT_TRUE(doc::file::isContainer(*bytes));
    auto opened = doc::file::openProjectFile(out, bytes, nullptr);
    ASSERT_TRUE(opened.ok()) << opened.error();
    ASSERT_EQ(opened->project.pages.size(), 1u);
    const doc::PageDocument& page = opened->project.pages[0].document;
    EXPECT_DOUBLE_EQ(page.width(), 120);
    EXPECT_DOUBLE_EQ(page.height(), 80);
    // The page became a canvas root whose frame holds the two shapes, as opening it does.
    EXPECT_EQ(page.nodes.size(), 3u);

    // The project renders as the SVG does.
    std::string a = dir.path("a.png"), b = dir.path("b.png");
    ASSERT_EQ(run({"render", in, "--out", a}).status, 0);
    ASSERT_EQ(run({"render", out, "--out", b}).status, 0);
    // QImage treats images of different formats as unequal, so both are brought to ARGB32 before
    // their pixels are compared.
    EXPECT_EQ(QImage(QString::fromStdString(a)).convertToFormat(QImage::Format_ARGB32),
              QImage(QString::fromStdString(b)).convertToFormat(QImage::Format_ARGB32));
}

// Bad SVG content gives 2 and leaves no output. A target that `convert` cannot write, or none at
// all, gives 64 although the SVG itself is good.
TEST(CliSvg, ConvertErrors) {
    TempDir dir;
    std::string out = dir.path("x.zuv");
    EXPECT_EQ(run({"convert", dir.file("bad.svg", "<html/>"), out}).status, 2);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(run({"convert", dir.file("ok.svg", kSvg), dir.path("x.png")}).status, 64);
    EXPECT_EQ(run({"convert", dir.file("ok2.svg", kSvg)}).status, 64);
}

} // namespace
