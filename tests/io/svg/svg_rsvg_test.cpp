// Our SVG output drawn by another renderer (rsvg-convert) against our own painter's picture
// of the page: the writer says in SVG what the painter draws. Edges are antialiased
// differently by the two, so a few pixels may differ; a wrong paint, box or transform
// changes thousands.

#include "io/svg/svg_import.h"
#include "io/svg/svg_raster.h"
#include "io/svg/svg_writer.h"

#include "canvas/render/asset_images.h"
#include "canvas/render/scene_painter.h"
#include "document/draw/line_draw.h"
#include "document/serialise.h"

#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zuv;
using doc::Json;

namespace {

// Two measures because either alone can miss something: a slight shift over the whole page raises
// the mean but not the share, while a small region painted wrongly raises the share and hardly
// moves the mean. Zero in both means equal pictures.
struct Difference {
    double meanLevels = 0; // mean of the largest channel difference per pixel
    double farShare = 0;   // share of pixels off by more than 48 levels
};

Difference compare(QImage a, QImage b) {
    // Both pictures are brought to the same non-premultiplied format, since ours is painted
    // premultiplied and the loaded PNG may have another format.
    a = a.convertToFormat(QImage::Format_ARGB32);
    b = b.convertToFormat(QImage::Format_ARGB32);
    Difference d;
    // Pictures of different size cannot be matched pixel by pixel, so they count as entirely
    // different. A null picture set against a real one ends here too.
    if (a.size() != b.size()) return {255, 1};
    double sum = 0;
    long far = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The worst channel decides, not their average: red off by 10 and alpha off by 60
            // gives 60, which counts as far. A difference of exactly 48 does not.
            int m = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            sum += m;
            far += m > 48;
        }
    // The product is taken in double to avoid integer overflow and integer division.
    double n = double(a.width()) * a.height();
    return {sum / n, double(far) / n};
}

QImage ourPicture(const doc::PageDocument& page) {
    canvas::RenderOptions o;
    o.doc = &page;
    // Page sizes are cut to whole numbers in the same way as in theirPicture, so that both
    // pictures come out with the same dimensions. They have to be set before deviceSize reads the
    // options.
    o.stageWidth = int(page.width());
    o.stageHeight = int(page.height());
    QImage image(canvas::deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    canvas::paintScene(image, o);
    return image;
}

// Writes the markup to a temporary file, has the converter draw it at the page's size and loads
// the result. The page supplies nothing but that size. A failed run gives a null image, which
// callers can test for.
QImage theirPicture(const std::string& svg, const doc::PageDocument& page) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running side by side out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("zuv-rsvg-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the converter opens it.
    std::ofstream(dir / "page.svg") << svg;
    std::string command = std::string("'") + ZUV_RSVG_CONVERT + "' -w " +
                          std::to_string(int(page.width())) + " -h " +
                          std::to_string(int(page.height())) + " -o '" + (dir / "page.png").string() +
                          "' '" + (dir / "page.svg").string() + "'";
    int status = std::system(command.c_str());
    QImage image;
    if (status == 0) image.load(QString::fromStdString((dir / "page.png").string()));
    // Done after loading, when the pixels are already in memory. It also means that a later call
    // in the same process cannot pick up an old page.png if its own conversion fails.
    fs::remove_all(dir);
    return image;
}

// Arrows as the line tool draws them, with heads of two shapes.
Json arrowNodes() {
    Json out = Json::array();
    doc::draw::LineOptions o;
    o.arrow = true;
    o.stroke = "#aa2200";
    o.strokeWidth = 3;
    o.arrowSize = 16;
    o.arrowStart = true;
    // The node is turned into JSON so that the head shape can be set on it directly. The options
    // object is reused below, so arrow, width and head size carry over to the second line, while
    // the start head is switched off and the colour changed.
    Json a = doc::draw::lineNode({20, 215}, {140, 215}, o, "a1", nullptr)->json();
    a["arrowCap"] = "triangle";
    out.push_back(a);
    o.arrowStart = false;
    o.stroke = "#223399";
    Json b = doc::draw::lineNode({170, 228}, {300, 205}, o, "a2", nullptr)->json();
    b["arrowCap"] = "lines";
    b["strokeCap"] = "butt";
    out.push_back(b);
    return out;
}

Json shapesPage() {
    Json pen = Json::array({{{"x", 0}, {"y", 40}, {"in", nullptr}, {"out", {20, -60}}},
                            {{"x", 80}, {"y", 40}, {"in", {-20, -60}}, {"out", nullptr}}});
    // The nodes cover rotation, shear, opacity, gradients, dashes, stroke alignment and corner
    // radius on one page, so one comparison exercises them together. The green stroke is marked
    // invisible: a writer that ignored the flag would add a ring that our painter leaves out.
    Json page = {{"version", 2}, {"width", 320}, {"height", 240}, {"backgroundColor", "#f4f1ea"},
            {"nodes", Json::array({
                {{"id", "r1"}, {"kind", "rect"}, {"x", 10}, {"y", 10}, {"width", 90}, {"height", 60},
                 {"fill", "#d94040"}, {"cornerRadius", 12}},
                {{"id", "r2"}, {"kind", "rect"}, {"x", 120}, {"y", 20}, {"width", 70}, {"height", 40},
                 {"fill", "linear-gradient(90deg, #ffcc00 0%, #0044ff 100%)"}, {"rotation", 25},
                 {"stroke", "#202020"}, {"strokeWidth", 3}, {"strokeJoin", "miter"}},
                {{"id", "e1"}, {"kind", "ellipse"}, {"x", 210}, {"y", 10}, {"width", 100}, {"height", 70},
                 {"fill", "radial-gradient(ellipse 50% 50% at 50% 50%, #ffffff 0%, #119966 100%)"},
                 {"opacity", 0.8}},
                {{"id", "p1"}, {"kind", "path"}, {"pen", true}, {"x", 20}, {"y", 100}, {"width", 80},
                 {"height", 40}, {"baseWidth", 80}, {"baseHeight", 40}, {"points", pen},
                 {"stroke", "#3355aa"}, {"strokeWidth", 6}, {"fill", "transparent"},
                 {"strokeCap", "round"}},
                {{"id", "r3"}, {"kind", "rect"}, {"x", 130}, {"y", 110}, {"width", 60}, {"height", 60},
                 {"fill", "#40a0d9"}, {"stroke", "#000000"}, {"strokeWidth", 4},
                 {"strokeAlign", "outside"}, {"shear", 12}},
                {{"id", "r4"}, {"kind", "rect"}, {"x", 220}, {"y", 110}, {"width", 80}, {"height", 70},
                 {"fill", "#8040d9"}, {"fillOpacity", 0.5}, {"stroke", "#000000"}, {"strokeWidth", 2},
                 {"strokeDash", "dashed"}, {"strokeCap", "butt"}},
                // Two strokes from a list: a wide inside band under a thin centred line.
                {{"id", "e2"}, {"kind", "ellipse"}, {"x", 30}, {"y", 150}, {"width", 70},
                 {"height", 40}, {"fill", "#f0f0f0"},
                 {"strokes", Json::array({{{"stroke", "#ff9900"}, {"strokeWidth", 8}},
                                          {{"stroke", "#202020"}, {"strokeWidth", 2},
                                           {"strokeAlign", "center"}},
                                          {{"stroke", "#00ff00"}, {"strokeWidth", 5},
                                           {"visible", false}}})}}})}};
    // The arrows lie around y 215, below the other shapes, whose boxes end at 190, so a wrong head
    // is not hidden by a neighbour.
    for (const Json& a : arrowNodes())
        page["nodes"].push_back(a);
    return page;
}

TEST(SvgRsvg, AnotherRendererDrawsWhatWeDraw) {
    // An empty path means that the converter was not found at build time. The test is then
    // skipped, not failed, as there is nothing to compare with.
    if (std::string(ZUV_RSVG_CONVERT).empty()) GTEST_SKIP() << "rsvg-convert is not installed";
    auto page = doc::deserialiseDocument(shapesPage());
    ASSERT_TRUE(page.ok());
    auto svg = io::svg::writePageSvg(page.value());
    ASSERT_TRUE(svg.ok()) << svg.error();
    QImage theirs = theirPicture(svg.value(), page.value());
    ASSERT_FALSE(theirs.isNull()) << svg.value();
    Difference d = compare(ourPicture(page.value()), theirs);
    // The page has 320 * 240 = 76800 pixels, so a share of 0.01 lets about 768 of them be far off,
    // enough for edges smoothed differently. The SVG text is printed on failure so that the markup
    // can be examined.
    EXPECT_LT(d.meanLevels, 3.0) << svg.value();
    EXPECT_LT(d.farShare, 0.01) << svg.value();
}

// The check above can fail: a page whose output is wrong by one node is far off.
TEST(SvgRsvg, TheComparisonSeesAMissingNode) {
    if (std::string(ZUV_RSVG_CONVERT).empty()) GTEST_SKIP() << "rsvg-convert is not installed";
    auto page = doc::deserialiseDocument(shapesPage());
    ASSERT_TRUE(page.ok());
    doc::PageDocument fewer = page.value();
    // Removes the red rectangle from the copy's list alone, so the full page can still be painted
    // below. It covers 90 * 60 = 5400 pixels less its rounded corners, close to 7 percent of the
    // page, which is why the limit of 5 percent must be passed.
    fewer.nodes.erase(fewer.nodes.begin());
    auto svg = io::svg::writePageSvg(fewer);
    ASSERT_TRUE(svg.ok());
    Difference d = compare(ourPicture(page.value()), theirPicture(svg.value(), page.value()));
    EXPECT_GT(d.farShare, 0.05);
}

// Heads of every shape, large enough that a missing one shows: both renderers agree, and
// the same arrows written without heads do not.
TEST(SvgRsvg, ArrowheadsAreDrawnAsThePainterDrawsThem) {
    if (std::string(ZUV_RSVG_CONVERT).empty()) GTEST_SKIP() << "rsvg-convert is not installed";
    Json nodes = Json::array();
    const char* caps[] = {"triangle", "lines", "circle", "diamond"};
    for (int i = 0; i < 4; ++i) {
        doc::draw::LineOptions o;
        o.arrow = true;
        o.stroke = "#114488";
        o.strokeWidth = 4;
        o.arrowSize = 28;
        // Odd indexes get a head at both ends, so the lines and diamond shapes are tested at the
        // start of a line as well as at its end.
        o.arrowStart = i % 2 == 1;
        // Rows at 20, 50, 80 and 110 keep the large heads apart on a page 130 high.
        double y = 20 + i * 30;
        Json a = doc::draw::lineNode({30, y}, {170, y + 6}, o, "a" + std::to_string(i), nullptr)
                     ->json();
        a["arrowCap"] = caps[i];
        nodes.push_back(a);
    }
    Json d = {{"version", 2}, {"width", 200}, {"height", 130}, {"backgroundColor", "#ffffff"},
              {"nodes", nodes}};
    auto page = doc::deserialiseDocument(d);
    ASSERT_TRUE(page.ok());
    auto svg = io::svg::writePageSvg(page.value());
    ASSERT_TRUE(svg.ok()) << svg.error();
    Difference same = compare(ourPicture(page.value()), theirPicture(svg.value(), page.value()));
    EXPECT_LT(same.meanLevels, 3.0) << svg.value();
    EXPECT_LT(same.farShare, 0.01) << svg.value();

    // Turns the arrows into plain lines with the same points and strokes. The page was read from
    // the JSON before this, so it still has its heads and can serve as the picture to compare
    // with.
    for (Json& n : d["nodes"]) {
        n.erase("arrow");
        n["line"] = true;
    }
    auto headless = io::svg::writePageSvg(doc::deserialiseDocument(d).value());
    ASSERT_TRUE(headless.ok());
    Difference missing =
        compare(ourPicture(page.value()), theirPicture(headless.value(), page.value()));
    // Missing heads must put over 2 percent of the pixels far off, twice what the agreement check
    // above tolerates, so that check could not pass without heads.
    EXPECT_GT(missing.farShare, 0.02);
}

// The other way: markup as design tools export it, read into a page and drawn by our painter,
// against the other renderer drawing the markup itself.
TEST(SvgRsvg, ImportedMarkupLooksAsAnotherRendererDrawsIt) {
    if (std::string(ZUV_RSVG_CONVERT).empty()) GTEST_SKIP() << "rsvg-convert is not installed";
    // The root's viewBox doubles the scale, and its fill none is inherited, so the circle and the
    // open path show only their strokes. The clip, the gradient and the dot are defined after they
    // are used, so references must resolve forwards. The ellipse gets its fill and fill opacity
    // from the sheet.
    const std::string markup = R"~(<svg width="240" height="160" viewBox="0 0 120 80" fill="none" xmlns="http://www.w3.org/2000/svg">
<style>.accent { fill: #43A047; fill-opacity: 0.7 }</style>
<g clip-path="url(#clip0)">
<rect width="120" height="80" fill="white"/>
<rect x="8" y="8" width="48" height="32" rx="4" fill="url(#paint0)"/>
<path fill-rule="evenodd" clip-rule="evenodd" d="M75 10H110V45H75V10ZM82.5 17.5V37.5H102.5V17.5H82.5Z" fill="#1E88E5"/>
<circle cx="30" cy="60" r="12" stroke="#E53935" stroke-width="3"/>
<path d="M60 70L75 50L90 70" stroke="black" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>
<ellipse class="accent" cx="102" cy="62" rx="12" ry="7" transform="rotate(-30 102 62)"/>
<g transform="translate(60 0) skewX(20)"><rect x="0" y="2" width="8" height="4" fill="#6D4C41"/></g>
<use href="#dot" x="4"/><use href="#dot" x="10"/>
</g>
<defs>
<circle id="dot" cx="0" cy="75" r="2" fill="#FDD835"/>
<linearGradient id="paint0" x1="8" y1="8" x2="56" y2="40" gradientUnits="userSpaceOnUse">
<stop stop-color="#FFB300"/><stop offset="1" stop-color="#8E24AA"/>
</linearGradient>
<clipPath id="clip0"><rect width="120" height="80" rx="6"/></clipPath>
</defs>
</svg>)~";
    auto file = io::svg::svgBytesToZuvFile(markup);
    ASSERT_TRUE(file.ok()) << file.error();
    auto page = doc::deserialiseDocument(file->file.document());
    ASSERT_TRUE(page.ok());
    // Without this check a page imported at 120 wide could go unnoticed, because the other
    // renderer is told to draw at whatever size the page has.
    ASSERT_EQ(page->width(), 240);
    QImage ours = ourPicture(page.value());
    // The original markup goes to the converter, not our own SVG output, so an error in the writer
    // cannot cancel out an error in the reader.
    QImage theirs = theirPicture(markup, page.value());
    ASSERT_FALSE(theirs.isNull());
    Difference d = compare(ours, theirs);
    EXPECT_LT(d.meanLevels, 3.0);
    EXPECT_LT(d.farShare, 0.01);
}

// Small files, one feature or two each, read into pages and drawn by our painter against the
// other renderer drawing the files themselves. With ZUV_SVG_FIDELITY_OUT set, both pictures
// of every file are written there for a look.
TEST(SvgRsvg, FidelityFixturesLookAsAnotherRendererDrawsThem) {
    if (std::string(ZUV_RSVG_CONVERT).empty()) GTEST_SKIP() << "rsvg-convert is not installed";
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(ZUV_SVG_FIDELITY_DIR))
        if (e.path().extension() == ".svg") files.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes the run and its messages the same each
    // time.
    std::sort(files.begin(), files.end());
    // Guards against a wrong or empty directory, where the loop below would pass without comparing
    // anything.
    ASSERT_GE(files.size(), 30u);
    const QString out = qEnvironmentVariable("ZUV_SVG_FIDELITY_OUT");
    int passed = 0;
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::string markup((std::istreambuf_iterator<char>(in)), {});
        auto file = io::svg::svgBytesToZuvFile(markup);
        // A file that cannot be read ends the test here, whereas a poor match further down is only
        // noted and the remaining files are still compared.
        ASSERT_TRUE(file.ok()) << path << ": " << file.error();
        auto page = doc::deserialiseDocument(file->file.document());
        ASSERT_TRUE(page.ok()) << path;
        QImage ours = ourPicture(page.value());
        QImage theirs = theirPicture(markup, page.value());
        ASSERT_FALSE(theirs.isNull()) << path;
        // The pictures are saved before the verdict, so they are there for files that fail as
        // well. The directory has to exist already, since it is not created here.
        if (!out.isEmpty()) {
            const QString stem = QString::fromStdString(path.stem().string());
            ours.save(out + "/" + stem + "-ours.png");
            theirs.save(out + "/" + stem + "-theirs.png");
        }
        Difference d = compare(ours, theirs);
        const bool ok = d.meanLevels < 3.0 && d.farShare < 0.01;
        passed += ok;
        EXPECT_TRUE(ok) << path.filename() << ": mean " << d.meanLevels << ", far "
                        << d.farShare;
    }
    // Reached only when the loop has gone through the files; the two properties then put the pass
    // count and the total in the test report.
    RecordProperty("passed", passed);
    RecordProperty("files", int(files.size()));
}

} // namespace
