// `zuv-create export`: formats, ranges, file names, the error codes with their exit
// statuses, and no partial file left behind on any failure.

#include "cli_support.h"

#include "document/json.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

using namespace zuv::clitest;
using zuv::doc::Json;

// The stroke width is 0 so that a shape covers its box and nothing more; the expected sizes and
// pixels below count on that.
Json rect(const std::string& id, double x, double y, double w, double h, const std::string& fill) {
    return {{"id", id},   {"kind", "rect"}, {"x", x},       {"y", y},
            {"width", w}, {"height", h},    {"fill", fill}, {"strokeWidth", 0}};
}

Json region(const std::string& id, double x, double y, double w, double h,
            const std::string& label) {
    return {{"id", id},   {"kind", "region"}, {"x", x},        {"y", y},
            {"width", w}, {"height", h},      {"label", label}};
}

Json page(double w, double h, const std::string& bg, Json nodes) {
    return {{"version", 2}, {"canvasId", "c1"},      {"width", w},
            {"height", h},  {"backgroundColor", bg}, {"nodes", std::move(nodes)}};
}

// A design document whose one page is labelled `label`.
Json design(const std::string& label, Json scene) {
    // The label matters to the slice tests, which expect it at the front of the file names:
    // "Landing" leads to Landing-Hero.png.
    return {
        {"pages", Json::array({{{"id", "p1"}, {"label", label}, {"sceneDoc", std::move(scene)}}})}};
}

// Many coloured rectangles, so that encoded files are tens of kilobytes.
Json busyPage() {
    Json nodes = Json::array();
    // The fixed seed repeats the picture from run to run. The order in which the rng() calls
    // inside one argument list happen is up to the compiler, so tests should compare outputs made
    // from this page and not expect particular pixels.
    std::mt19937 rng(5);
    // Room for '#', six hex digits and the terminating zero; the mask below keeps the number to
    // six digits.
    char colour[8];
    for (int i = 0; i < 400; ++i) {
        std::snprintf(colour, sizeof colour, "#%06x", unsigned(rng() & 0xFFFFFF));
        nodes.push_back(rect("r" + std::to_string(i), rng() % 400, rng() % 300, 3 + rng() % 40,
                             3 + rng() % 40, colour));
    }
    return page(400, 300, "#ffffff", nodes);
}

// Brings every image to one pixel format, so that comparisons and pixel() do not depend on how the
// file was encoded. A missing or unreadable file gives a null image.
QImage decoded(const std::string& path) {
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
}

// The error text: one line, beginning with the code.
void expectOneLineError(const CliRun& r, const std::string& code) {
    // rfind() with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind(code, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Counts direct entries of any kind, so a subfolder is one and a leftover temporary file is
// noticed as well. The folder must exist, or the iterator throws.
size_t filesIn(const std::string& dir) {
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(ExportCommand, ThePngOfAPageHasTheSamePixelsAsRender) {
    TempDir dir;
    const std::string in = dir.file("page.json", busyPage().dump());
    for (const char* scale : {"1", "2"}) {
        const std::string a = dir.path(std::string("export") + scale + ".png");
        const std::string b = dir.path(std::string("render") + scale + ".png");
        CliRun e = run({"export", in, "--out", a, "--scale", scale});
        ASSERT_EQ(e.status, 0) << e.err;
        ASSERT_EQ(run({"render", in, "--out", b, "--scale", scale}).status, 0);
        QImage x = decoded(a), y = decoded(b);
        // Two null images compare equal, so without this check the comparison below would pass
        // when neither file could be read.
        ASSERT_FALSE(x.isNull());
        EXPECT_EQ(x.size(), QSize(400 * std::atoi(scale), 300 * std::atoi(scale)));
        EXPECT_TRUE(x == y) << "scale " << scale;
    }
}

TEST(ExportCommand, FormatFromTheOptionElseTheExtension) {
    TempDir dir;
    const std::string in = dir.file("page.json", page(64, 32, "#ff0000", Json::array()).dump());
    struct Case {
        std::vector<std::string> extra;
        std::string out, magic;
    };
    // The first bytes of the file tell which encoder ran, whatever the name says. "a.JPEG" covers
    // an extension in capitals, "a.png" with webp shows the option winning over the extension, and
    // "noextension" falls back to PNG.
    const Case cases[] = {
        {{}, "a.jpg", "\xFF\xD8"},
        {{}, "a.JPEG", "\xFF\xD8"},
        {{}, "a.webp", "RIFF"},
        {{}, "a.pdf", "%PDF-1.4"},
        {{}, "a.svg", "<?xml"},
        {{}, "a.png", "\x89PNG"},
        {{"--format", "webp"}, "a.png", "RIFF"},
        {{"--format", "jpg"}, "b.out", "\xFF\xD8"},
        {{}, "noextension", "\x89PNG"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"export", in, "--out", dir.path(c.out)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        CliRun r = run(args);
        ASSERT_EQ(r.status, 0) << c.out << r.err;
        const std::string bytes = slurp(dir.path(c.out));
        EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic) << c.out;
        // "a.png" occurs in two cases, so each output is removed before a later case could read it
        // by mistake.
        fs::remove(dir.path(c.out));
    }
}

// An empty code means that only the status is checked, as in the cases that end with 64.
struct FailureCase {
    const char* what;
    Json file;
    std::vector<std::string> args; // after FILE --out OUT
    std::string out;
    int status;
    std::string code;
};

TEST(ExportCommand, FailuresPrintTheirCodeAndLeaveNothing) {
    // An invisible node that the "hidden selection" case names by id: the id exists, yet there is
    // nothing to draw.
    Json hidden = rect("h", 0, 0, 10, 10, "#000");
    hidden["visible"] = false;
    Json plain = page(100, 100, "#fff", Json::array({rect("r", 0, 0, 10, 10, "#000"), hidden}));
    Json infinite = plain;
    const std::string infiniteText = [&] {
        std::string t = plain.dump();
        // 1e999 is beyond the largest double, about 1.8e308, so it is patched into the text. The
        // 11 is the length of "width":100 with its quotes, and the rectangles are 10 wide, so the
        // match is the page's own width.
        t.replace(t.find("\"width\":100"), 11, "\"width\":1e999");
        return t;
    }();
    // A scale of 1e9 is a valid number and fails later than 0, -2 or NaN: a 100 unit page would
    // need 1e11 pixels a side, hence status 2 with a code instead of 64.
    const FailureCase cases[] = {
        {"scale 0", plain, {"--scale", "0"}, "a.png", 64, ""},
        {"negative scale", plain, {"--scale", "-2"}, "a.png", 64, ""},
        {"NaN scale", plain, {"--scale", "NaN"}, "a.png", 64, ""},
        {"scale 1e9", plain, {"--scale", "1e9"}, "a.png", 2, "EXPORT_TOO_LARGE"},
        {"PDF at 1e9", plain, {"--scale", "1e9"}, "a.pdf", 2, "EXPORT_TOO_LARGE"},
        {"zero-size page",
         page(0, 0, "#fff", Json::array()),
         {},
         "a.png",
         2,
         "EXPORT_DOCUMENT_INVALID"},
        {"hidden selection",
         plain,
         {"--range", "selection", "--ids", "h"},
         "a.png",
         2,
         "EXPORT_SELECTION_EMPTY"},
        {"selection without ids",
         plain,
         {"--range", "selection"},
         "a.png",
         2,
         "EXPORT_SELECTION_EMPTY"},
        {"no slices", plain, {"--range", "slices"}, "slices", 2, "EXPORT_SELECTION_EMPTY"},
        {"slices as PDF",
         plain,
         {"--range", "slices", "--format", "pdf"},
         "slices",
         2,
         "EXPORT_FORMAT_UNSUPPORTED"},
        {"unknown format", plain, {"--format", "bmp"}, "a.png", 2, "EXPORT_FORMAT_UNSUPPORTED"},
        {"psd", plain, {"--format", "psd"}, "a.psd", 2, "EXPORT_FORMAT_UNSUPPORTED"},
        {"unknown extension", plain, {}, "a.tiff", 2, "EXPORT_FORMAT_UNSUPPORTED"},
        {"bad range", plain, {"--range", "page"}, "a.png", 64, ""},
        {"quality above 1", plain, {"--quality", "80"}, "a.jpg", 64, ""},
    };
    for (const FailureCase& c : cases) {
        // A new folder for each case keeps the file counts below exact.
        TempDir dir;
        const std::string in = dir.file("in.json", c.file.dump());
        // Created for every case, also those that write no slices, so that the expected count is
        // the same throughout.
        fs::create_directories(dir.path("slices"));
        std::vector<std::string> args = {"export", in, "--out", dir.path(c.out)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliRun r = run(args);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        if (!c.code.empty()) expectOneLineError(r, c.code);
        // In the slice cases the output path is the folder made above, which rightly still exists;
        // only a regular file there would be a failure.
        EXPECT_FALSE(fs::exists(dir.path(c.out)) && fs::is_regular_file(dir.path(c.out))) << c.what;
        EXPECT_EQ(filesIn(dir.path("slices")), 0u) << c.what;
        // Looks at the parent folder too, so a temporary file left beside the output is caught.
        EXPECT_EQ(filesIn(dir.path("")), 2u) << c.what << ": only the input and the folder";
    }
    TempDir dir;
    CliRun r = run({"export", dir.file("inf.json", infiniteText), "--out", dir.path("a.png")});
    EXPECT_EQ(r.status, 2);
    expectOneLineError(r, "EXPORT_DOCUMENT_INVALID");
    EXPECT_FALSE(fs::exists(dir.path("a.png")));
    // The same file gave status 2 above, so 64 here shows that the missing option is noticed
    // before the document is judged.
    EXPECT_EQ(run({"export", dir.path("inf.json")}).status, 64) << "no --out";
}

TEST(ExportCommand, SlicesGoIntoTheFolderNamedAfterThePageTitle) {
    TempDir dir;
    Json scene =
        page(200, 100, "#ffffff",
             Json::array({rect("a", 0, 0, 100, 100, "#ff0000"),
                          region("s1", 0, 0, 100, 100, "Hero"), region("s2", 100, 0, 50, 50, "?*?"),
                          region("s3", 0, 50, 10, 10, std::string(10000, 'z'))}));
    const std::string in = dir.file("doc.json", design("Landing", scene).dump());
    fs::create_directories(dir.path("out"));
    CliRun r = run({"export", in, "--out", dir.path("out"), "--range", "slices"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The region covers the red rectangle exactly, so the slice is 100 by 100 and its middle pixel
    // is opaque red.
    EXPECT_EQ(decoded(dir.path("out/Landing-Hero.png")).size(), QSize(100, 100));
    EXPECT_EQ(decoded(dir.path("out/Landing-Hero.png")).pixel(50, 50), 0xFFFF0000u);
    // Each of the three characters of "?*?" is replaced by an underscore, and none is dropped.
    EXPECT_EQ(decoded(dir.path("out/Landing-___.png")).size(), QSize(50, 50));
    size_t longOnes = 0;
    for (const auto& e : fs::directory_iterator(dir.path("out"))) {
        const std::string name = e.path().filename().string();
        EXPECT_LE(name.size(), 120u) << name;
        // Adds 1 for each name that begins this way. The label of 10000 letters must be cut to fit
        // the 120 bytes and still give one file.
        longOnes += name.rfind("Landing-zzz", 0) == 0;
    }
    EXPECT_EQ(longOnes, 1u);
    EXPECT_EQ(filesIn(dir.path("out")), 3u);
}

TEST(ExportCommand, ASelectionIsCroppedToItsBox) {
    TempDir dir;
    const std::string in =
        dir.file("p.json", page(500, 500, "#00ff00",
                                Json::array({rect("a", 100, 100, 30, 10, "#ff0000"),
                                             rect("b", 200, 200, 20, 40, "#0000ff")}))
                               .dump());
    CliRun r = run({"export", in, "--out", dir.path("sel.png"), "--range", "selection", "--ids",
                    "a,b", "--scale", "2", "--transparent"});
    ASSERT_EQ(r.status, 0) << r.err;
    QImage im = decoded(dir.path("sel.png"));
    // The two boxes together reach from 100 to 220 across and from 100 to 240 down, which is 120
    // by 140 and doubles at scale 2.
    EXPECT_EQ(im.size(), QSize(240, 280));
    // Image pixel 10 is page position 105 in both directions, inside the red rectangle. Pixel 100
    // below is position 150, in the gap between the two shapes.
    EXPECT_EQ(im.pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(im.pixel(100, 100)), 0) << "transparent: no page background";
}

TEST(ExportCommand, AMissingOrReadOnlyFolderIsAWriteFailure) {
    TempDir dir;
    const std::string in = dir.file("p.json", page(20, 20, "#fff", Json::array()).dump());
    CliRun missing = run({"export", in, "--out", dir.path("nope/a.png")});
    EXPECT_EQ(missing.status, 1);
    expectOneLineError(missing, "EXPORT_WRITE_FAILED");
    // The export must not create the missing folder on its own.
    EXPECT_FALSE(fs::exists(dir.path("nope")));
    CliRun missingSlices = run({"export", in, "--out", dir.path("nope"), "--range", "slices"});
    EXPECT_NE(missingSlices.status, 0);

    // Root writes through permission bits, but not into sysfs.
    std::string target;
    if (::geteuid() == 0) {
        target = "/sys/zuv-export-test.png";
    } else {
        fs::create_directories(dir.path("ro"));
        // Read and search rights still let the folder be listed for the count below, but no entry
        // can be created in it.
        fs::permissions(dir.path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
        target = dir.path("ro/a.png");
    }
    CliRun ro = run({"export", in, "--out", target});
    EXPECT_EQ(ro.status, 1);
    expectOneLineError(ro, "EXPORT_WRITE_FAILED");
    EXPECT_FALSE(fs::exists(target));
    if (::geteuid() != 0) {
        EXPECT_EQ(filesIn(dir.path("ro")), 0u);
        // Gives write access back, so that anything that did land in the folder can be deleted
        // with it.
        fs::permissions(dir.path("ro"), fs::perms::owner_all);
    }
}

// A full disk, as the file-size limit makes it: writes past it fail with EFBIG. The
// executable runs under `ulimit -f` with the signal ignored, so write() returns the error.
TEST(ExportCommand, AFullDiskLeavesNoPartialFile) {
    TempDir dir;
    const std::string in = dir.file("busy.json", busyPage().dump());
    fs::create_directories(dir.path("out"));
    const std::string out = dir.path("out/a.png");
    // The shell counts this limit in blocks of 512 bytes, so 8 means 4096. An ignored signal stays
    // ignored across exec, and exec puts the export in the shell's place, so the status read below
    // is the export's own.
    const std::string command = "trap '' XFSZ; ulimit -f 8; exec '" + std::string(ZUV_CREATE_EXE) +
                                "' export '" + in + "' --out '" + out + "' --scale 2 2>'" +
                                dir.path("err.txt") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Qt may note its runtime folder first; the export's own line follows.
    const std::string err = "\n" + slurp(dir.path("err.txt"));
    // The line break put in front of the text lets this search find the message at the start of a
    // line even when it is the first one.
    EXPECT_NE(err.find("\nEXPORT_WRITE_FAILED: cannot write " + out), std::string::npos) << err;
    EXPECT_EQ(filesIn(dir.path("out")), 0u) << "neither the file nor a temporary one";
    // The same export without the limit is more than the 4 KiB allowed.
    ASSERT_EQ(run({"export", in, "--out", out, "--scale", "2"}).status, 0);
    // Shows that the limit really was in the way: a file that fitted into 4096 bytes would have
    // made the failure above meaningless.
    EXPECT_GT(fs::file_size(out), 4096u);
}

TEST(ExportCommand, ThePageTitleOfAProjectNamesTheSlices) {
    TempDir dir;
    Json scene = page(50, 50, "#fff", Json::array({region("s", 0, 0, 10, 10, "")}));
    const std::string in = dir.file("d.json", design("Brand kit", scene).dump());
    fs::create_directories(dir.path("o"));
    CliRun r = run({"export", in, "--out", dir.path("o"), "--range", "slices", "--format", "jpeg",
                    "--scale", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One name covers several rules: the space in the title is kept, an empty label becomes
    // "slice-" with the region's id, scale 2 adds "@2x", and "jpeg" is written as .jpg.
    EXPECT_TRUE(fs::exists(dir.path("o/Brand kit-slice-s@2x.jpg"))) << r.out;
}

} // namespace
