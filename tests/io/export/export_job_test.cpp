// Whole exports: names, slices cut from one page image, the error codes, and the request
// (one export at a time, cancel, the completion event).

#include "export_test_support.h"

#include "io/export/export_errors.h"
#include "io/export/export_job.h"
#include "io/export/export_naming.h"
#include "io/export/export_request.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <mutex>

namespace {

using namespace zuv::io::exporting;
using namespace zuv::exporttest;

// Gives export options with the three fields that vary between tests; transparent, quality and
// selectedIds keep the defaults of ExportOptions until a test sets them. With one argument the
// result is a frame export at scale 1, which adds no scale suffix to the file name.
ExportOptions options(ExportFormat f, ExportRange r = ExportRange::Frame, double scale = 1) {
    ExportOptions o;
    o.format = f;
    o.range = r;
    o.scale = scale;
    return o;
}

// At scale 2 both sides double, so the 192 by 108 page decodes to 384 by 216, and the name gains
// "@2x" between title and extension.
TEST(ExportJob, APageAtScaleTwoIsNamedWithTheSuffix) {
    auto s = source(pageJson(192, 108, "#123456", Json::array()), "Launch");
    auto out = runExport(s, options(ExportFormat::Png, ExportRange::Frame, 2));
    ASSERT_TRUE(out.ok()) << out.error();
    // An ASSERT, because the lines below index files[0]; an EXPECT would carry on and read past
    // the end of an empty list.
    ASSERT_EQ(out->files.size(), 1u);
    EXPECT_EQ(out->files[0].name, "Launch@2x.png");
    EXPECT_EQ(out->files[0].mime, "image/png");
    QImage d = QImage::fromData(QByteArray::fromStdString(out->files[0].bytes));
    EXPECT_EQ(d.size(), QSize(384, 216));
}

// JPEG has no alpha channel, so the request for transparency cannot be met: the page colour is
// kept, and a transparent page falls back to white.
TEST(ExportJob, JpegBackgroundIsWhiteOrThePageColourEvenWhenTransparentIsAsked) {
    // Pairs the page background with the colour expected in the file. The second pair shows that
    // white is a fallback and does not replace a real page colour.
    for (auto [bg, want] : {std::pair{"transparent", "#ffffff"}, std::pair{"#ff0000", "#ff0000"}}) {
        auto s = source(pageJson(32, 32, bg, Json::array()));
        ExportOptions o = options(ExportFormat::Jpeg);
        // In a PNG raster this flag drops the page background, so without the JPEG rule the red
        // page would not come out red.
        o.transparent = true;
        o.quality = 1;
        auto out = runExport(s, o);
        ASSERT_TRUE(out.ok()) << out.error();
        QColor c = pixel(QImage::fromData(QByteArray::fromStdString(out->files[0].bytes)), 16, 16);
        QColor w(want);
        // JPEG is lossy even at quality 1, so a channel may differ by up to 3 levels from the
        // exact colour.
        EXPECT_NEAR(c.red(), w.red(), 3) << bg;
        EXPECT_NEAR(c.green(), w.green(), 3) << bg;
        EXPECT_NEAR(c.blue(), w.blue(), 3) << bg;
    }
}

// One page of two coloured halves is exported as three regions. Slice names are title, dash and
// label; the slash in "Left/side" becomes an underscore because it would otherwise split the path.
TEST(ExportJob, SlicesAreCutFromThePageImageWithTheirNames) {
    Json json = pageJson(200, 100, "#ffffff",
                         Json::array({rect("left", 0, 0, 100, 100, "#ff0000"),
                                      rect("right", 100, 0, 100, 100, "#0000ff"),
                                      region("r1", 0, 0, 100, 100, "Left/side"),
                                      region("r2", 100, 0, 100, 100, "Right"),
                                      region("r3", 150, 50, 10, 10, "Right")}));
    // The regions are given in page units while the slices are in scaled pixels: r3 at (150, 50)
    // sized 10 by 10 covers pixels (300, 100) to (320, 120) of the 400 by 200 page image.
    auto out =
        runExport(source(json, "Poster"), options(ExportFormat::Png, ExportRange::Slices, 2));
    ASSERT_TRUE(out.ok()) << out.error();
    ASSERT_EQ(out->files.size(), 3u);
    EXPECT_EQ(out->files[0].name, "Poster-Left_side@2x.png");
    EXPECT_EQ(out->files[1].name, "Poster-Right@2x.png");
    // The counter for a repeated label goes before the scale suffix, so the second "Right" becomes
    // "Right-2@2x".
    EXPECT_EQ(out->files[2].name, "Poster-Right-2@2x.png") << "same label: not overwritten";
    QImage left = QImage::fromData(QByteArray::fromStdString(out->files[0].bytes));
    QImage right = QImage::fromData(QByteArray::fromStdString(out->files[1].bytes));
    QImage small = QImage::fromData(QByteArray::fromStdString(out->files[2].bytes));
    EXPECT_EQ(left.size(), QSize(200, 200));
    EXPECT_EQ(small.size(), QSize(20, 20));
    // Coordinates are local to the slice and scaled: (100, 100) is page point (50, 50) in the left
    // slice and (150, 50) in the right one. A slice cut at unscaled offsets would show the wrong
    // half.
    EXPECT_EQ(pixel(left, 100, 100), QColor("#ff0000"));
    EXPECT_EQ(pixel(right, 100, 100), QColor("#0000ff"));
    // Pixel (10, 10) of r3 is page point (155, 55), inside the blue half.
    EXPECT_EQ(pixel(small, 10, 10), QColor("#0000ff"));
}

// Labels come from the document and may hold anything. The nine characters of the first are each
// replaced, not removed, which leaves nine underscores. The second is far over the limit and must
// be cut.
TEST(ExportJob, HostileSliceLabelsMakeSafeNames) {
    Json json = pageJson(100, 100, "#ffffff",
                         Json::array({region("a", 0, 0, 10, 10, "\\/:*?\"<>|"),
                                      region("b", 0, 0, 10, 10, std::string(10000, 'x'))}));
    auto out = runExport(source(json, "P"), options(ExportFormat::Webp, ExportRange::Slices));
    ASSERT_TRUE(out.ok()) << out.error();
    ASSERT_EQ(out->files.size(), 2u);
    EXPECT_EQ(out->files[0].name, "P-_________.webp");
    // The limit covers the whole name: with 120 bytes, "P-" and ".webp" take 7 and leave 113 for
    // the label. The extension has to survive the cut.
    EXPECT_EQ(out->files[1].name.size(), kMaxExportNameBytes);
    EXPECT_EQ(out->files[1].name.substr(0, 3), "P-x");
}

// One row of the error table: a page and options that must fail, the code expected, and a
// description printed when the check fails.
struct ErrorCase {
    const char* what;
    Json page;
    ExportOptions options;
    const char* code;
};

// Runs each failing request through the same entry point, so the checks on format, size, page and
// selection are seen as a caller of runExport sees them.
TEST(ExportJob, ErrorCodes) {
    Json plain = pageJson(100, 100, "#fff", Json::array({rect("r", 0, 0, 10, 10, "#000")}));
    // The rect helper has no visibility argument, so the lambda builds the node and then switches
    // it off inside the array.
    Json hidden = pageJson(100, 100, "#fff", Json::array({[] {
                               Json r = rect("h", 0, 0, 10, 10, "#000");
                               r["visible"] = false;
                               return r;
                           }()}));
    // The id exists on the page but its node is invisible, which leaves nothing to draw and counts
    // as an empty selection.
    ExportOptions hiddenSelection = options(ExportFormat::Png, ExportRange::Selection);
    hiddenSelection.selectedIds = {"h"};
    // No ids are set here, so this covers a selection that was never made, as opposed to one whose
    // layers are hidden.
    ExportOptions pdfSelection = options(ExportFormat::Pdf, ExportRange::Selection);
    ExportOptions svgSelection = options(ExportFormat::Svg, ExportRange::Selection);
    svgSelection.selectedIds = {"h"};
    // Slices need a raster format, so PDF and SVG are refused as unsupported. A scale of 1e9 turns
    // the 100-unit page into 1e11 pixels a side; PDF is refused too, although its reported
    // resolution ignores the scale.
    const ErrorCase cases[] = {
        {"slices without regions", plain, options(ExportFormat::Png, ExportRange::Slices),
         kExportSelectionEmpty},
        {"slices as PDF", plain, options(ExportFormat::Pdf, ExportRange::Slices),
         kExportFormatUnsupported},
        {"slices as SVG", plain, options(ExportFormat::Svg, ExportRange::Slices),
         kExportFormatUnsupported},
        {"PSD", plain, options(ExportFormat::Psd), kExportFormatUnsupported},
        {"Figma", plain, options(ExportFormat::Fig), kExportFormatUnsupported},
        {"scale 1e9", plain, options(ExportFormat::Png, ExportRange::Frame, 1e9), kExportTooLarge},
        {"PDF at 1e9", plain, options(ExportFormat::Pdf, ExportRange::Frame, 1e9), kExportTooLarge},
        {"zero-width page", pageJson(0, 100, "#fff", Json::array()), options(ExportFormat::Png),
         kExportDocumentInvalid},
        {"zero-width page as SVG", pageJson(0, 100, "#fff", Json::array()),
         options(ExportFormat::Svg), kExportDocumentInvalid},
        {"hidden selection", hidden, hiddenSelection, kExportSelectionEmpty},
        {"empty PDF selection", plain, pdfSelection, kExportSelectionEmpty},
        {"hidden SVG selection", hidden, svgSelection, kExportSelectionEmpty},
    };
    for (const ErrorCase& c : cases) {
        auto out = runExport(source(c.page), c.options);
        // The error is compared directly, without asking ok() first: an export that wrongly
        // succeeds has no matching code and fails here under its row's description.
        EXPECT_EQ(out.error(), c.code) << c.what;
    }
}

// exportErrorEntry maps an error text to its table entry. Four codes carry a message of their own,
// marked by ownMessage; the others checked here have the flag off. Messages are C strings, so
// STREQ compares their text and not their addresses.
TEST(ExportJob, TheFourCodesWithOwnMessagesAndTheRestGeneral) {
    EXPECT_STREQ(exportErrorEntry(kExportTooLarge).message,
                 "Export dimensions exceed maximum canvas size");
    EXPECT_STREQ(exportErrorEntry(kExportFormatUnsupported).message,
                 "Selected export format is not supported");
    EXPECT_STREQ(exportErrorEntry(kExportDocumentInvalid).message,
                 "Document data is invalid for export");
    EXPECT_STREQ(exportErrorEntry(kExportSelectionEmpty).message,
                 "No layers selected for selection export");
    EXPECT_TRUE(exportErrorEntry(kExportSelectionEmpty).ownMessage);
    EXPECT_FALSE(exportErrorEntry(kExportComponentCycle).ownMessage);
    // The lookup must accept a code followed by a colon and detail, the form a failed write
    // reports, and still find the entry for the bare code.
    EXPECT_STREQ(exportErrorEntry("EXPORT_WRITE_FAILED: disk full").code, kExportWriteFailed);
    // Text that matches no code still yields an entry, so a caller can read the result without a
    // null check.
    EXPECT_FALSE(exportErrorEntry("something else").ownMessage);
}

// Scale 3 must leave no trace in a vector export: the name has no "@3x" and the viewBox stays in
// page units, 100 by 50.
TEST(ExportJob, SvgGoesThroughTheSvgWriter) {
    auto out = runExport(
        source(pageJson(100, 50, "#ff0000", Json::array({rect("r", 0, 0, 10, 10, "#00ff00")})),
               "Vec"),
        options(ExportFormat::Svg, ExportRange::Frame, 3));
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->files[0].name, "Vec.svg");
    EXPECT_NE(out->files[0].bytes.find("<svg"), std::string::npos);
    EXPECT_NE(out->files[0].bytes.find("viewBox=\"0 0 100 50\""), std::string::npos);
}

// Raster formats multiply the box by the scale, 1920 by 1080 at 2 giving 3840 by 2160. PDF and SVG
// report the box itself whatever scale is asked.
TEST(Resolution, PixelSizeOfTheBoxWithScaleOneForVectorAndPdf) {
    auto s = source(pageJson(1920, 1080, "#fff", Json::array({rect("r", 10, 10, 30, 20, "#000")})));
    EXPECT_EQ(resolutionOf(s, options(ExportFormat::Png, ExportRange::Frame, 2)),
              (PixelSize{3840, 2160}));
    EXPECT_EQ(resolutionOf(s, options(ExportFormat::Pdf, ExportRange::Frame, 2)),
              (PixelSize{1920, 1080}));
    EXPECT_EQ(resolutionOf(s, options(ExportFormat::Svg, ExportRange::Frame, 3)),
              (PixelSize{1920, 1080}));
    ExportOptions sel = options(ExportFormat::Webp, ExportRange::Selection, 3);
    sel.selectedIds = {"r"};
    // The box is that of the selected node, 30 by 20, times 3. Its position at (10, 10) adds
    // nothing to the size.
    EXPECT_EQ(resolutionOf(s, sel), (PixelSize{90, 60}));
    sel.selectedIds = {};
    // With nothing selected there is no box, and the answer is an empty optional, not a zero size.
    EXPECT_FALSE(resolutionOf(s, sel).has_value());
}

// ---- The request -------------------------------------------------------------------

struct Recorder {
    // Held by the writeFile hook while it inserts. The tests read the map without it, once the
    // result has arrived and writing is over.
    std::mutex mutex;
    // Bytes by path. A second write to the same path replaces the first, so the size counts
    // distinct files, not calls.
    std::map<std::string, std::string> written;
};

// Builds hooks that stand in for the save dialog and the disk. A nullopt path plays a user who
// closes the dialog. The lambdas hold the recorder by shared pointer, so it outlives the test's
// own reference if need be.
ExportHooks hooks(std::shared_ptr<Recorder> rec, std::optional<std::string> path) {
    ExportHooks h;
    h.chooseExportPath = [path](const std::string&, bool) { return path; };
    h.writeFile = [rec](const std::string& p, const std::string& bytes) {
        std::lock_guard lock(rec->mutex);
        rec->written[p] = bytes;
        // An empty string means the write succeeded; any other text is taken as the reason it
        // failed.
        return std::string();
    };
    return h;
}

TEST(ExportRequestTest, WritesTheFileAndAnnouncesIt) {
    auto rec = std::make_shared<Recorder>();
    ExportRequest request(hooks(rec, "/out/page.png"));
    // Both spies have to be attached before the export starts, since a spy records nothing emitted
    // earlier.
    QSignalSpy complete(&request, &ExportRequest::exportComplete);
    QSignalSpy progress(&request, &ExportRequest::progressChanged);
    std::optional<ExportResult> result;
    request.exportImage(source(pageJson(300, 200, "#00ff00", Json::array())),
                        options(ExportFormat::Png), [&](const ExportResult& r) { result = r; });
    // The result arrives through the event loop, which qWaitFor keeps running until the callback
    // has fired or 20 seconds have passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    EXPECT_TRUE(result->error.empty()) << result->error;
    ASSERT_EQ(result->files.size(), 1u);
    // The name comes from the path the dialog returned; the page title would have given
    // "Page.png".
    EXPECT_EQ(result->files[0].name, "page.png");
    ASSERT_EQ(complete.count(), 1);
    EXPECT_EQ(complete[0][0].toString(), "/out/page.png");
    EXPECT_EQ(complete[0][1].toString(), "page.png");
    EXPECT_GT(progress.count(), 1);
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(rec->written["/out/page.png"])).size(),
              QSize(300, 200));
}

// While a job runs, a further request starts nothing: its callback joins the running job, and its
// own page and format are ignored.
TEST(ExportRequestTest, ASecondRequestWhileOneRunsSharesItsResult) {
    auto rec = std::make_shared<Recorder>();
    ExportRequest request(hooks(rec, "/out/big.png"));
    int calls = 0;
    std::vector<ExportResult> results;
    auto done = [&](const ExportResult& r) {
        ++calls;
        results.push_back(r);
    };
    // The return value tells the two apart: true for the call that started the job, false for the
    // one that joined it. No event loop runs between the calls, so the first cannot have been
    // reported finished yet.
    EXPECT_TRUE(request.exportImage(source(pageJson(2000, 2000, "#ff0000", Json::array())),
                                    options(ExportFormat::Png), done));
    EXPECT_FALSE(request.exportImage(source(pageJson(10, 10, "#00ff00", Json::array())),
                                     options(ExportFormat::Jpeg), done));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 2; }, 30000));
    EXPECT_EQ(rec->written.size(), 1u) << "one job, one file";
    EXPECT_EQ(results[0].files.size(), 1u);
    EXPECT_EQ(results[1].files[0].path, results[0].files[0].path);
    EXPECT_EQ(writtenNames(results[0]), "big.png");
}

TEST(ExportRequestTest, CancelledSaveDialogWritesNothing) {
    auto rec = std::make_shared<Recorder>();
    ExportRequest request(hooks(rec, std::nullopt));
    std::optional<ExportResult> result;
    request.exportImage(source(pageJson(10, 10, "#fff", Json::array())), options(ExportFormat::Png),
                        [&](const ExportResult& r) { result = r; });
    // No event loop has run since exportImage, so the callback must have been called from inside
    // it.
    ASSERT_TRUE(result.has_value()) << "answered at once";
    EXPECT_TRUE(result->cancelled);
    EXPECT_TRUE(rec->written.empty());
    // A closed dialog must leave the request idle, or the next export would try to join a job that
    // does not exist.
    EXPECT_FALSE(request.isRunning());
}

TEST(ExportRequestTest, CancelExportAbortsWithoutWriting) {
    auto rec = std::make_shared<Recorder>();
    ExportRequest request(hooks(rec, "/out/x.png"));
    std::optional<ExportResult> result;
    request.exportImage(source(pageJson(4000, 4000, "#ff0000", Json::array())),
                        options(ExportFormat::Png), [&](const ExportResult& r) { result = r; });
    // Called straight after the start, before the event loop has run. The callback is still owed:
    // a cancelled export answers with cancelled set and an empty error, so callers do not show it
    // as a failure.
    request.cancelExport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
    EXPECT_TRUE(result->cancelled);
    EXPECT_TRUE(result->error.empty());
    EXPECT_TRUE(rec->written.empty());
}

// Two slices are written to a real folder and the second write fails. The export must then be
// undone as a whole: the first slice is deleted and no file is listed in the result.
TEST(ExportRequestTest, AFailedWriteReportsItsCodeAndRemovesEarlierSlices) {
    ExportHooks h;
    std::vector<std::string> writes;
    // The process id keeps test processes running side by side out of each other's folder.
    const std::string dir = QDir::tempPath().toStdString() + "/zuv-export-request-" +
                            std::to_string(QCoreApplication::applicationPid());
    QDir().mkpath(QString::fromStdString(dir));
    h.chooseExportPath = [&](const std::string&, bool folder) {
        // A slice export may write several files, so the hook is asked for a folder and not a file
        // name.
        EXPECT_TRUE(folder);
        return std::optional(dir);
    };
    h.writeFile = [&](const std::string& p, const std::string& bytes) {
        // The first write finds the list empty and succeeds; the next one finds an entry and
        // fails.
        if (!writes.empty()) return std::string("No space left on device (os error 28)");
        writes.push_back(p);
        // The file has to exist on disk for its removal to mean anything. The temporary stream
        // closes at the end of this statement, so the bytes are flushed before success is
        // returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return std::string();
    };
    // Declared after the list and folder name that the hooks capture by reference, so it is
    // destroyed before them.
    ExportRequest request(h);
    std::optional<ExportResult> result;
    Json json =
        pageJson(100, 100, "#fff",
                 Json::array({region("a", 0, 0, 10, 10, "A"), region("b", 0, 0, 10, 10, "B")}));
    request.exportImage(source(json, "S"), options(ExportFormat::Png, ExportRange::Slices),
                        [&](const ExportResult& r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    // The reported error is the code, a colon and a space, then the hook's text unchanged.
    EXPECT_EQ(result->error, "EXPORT_WRITE_FAILED: No space left on device (os error 28)");
    EXPECT_EQ(writtenNames(*result), "") << "nothing is reported written";
    EXPECT_TRUE(result->files.empty());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(writes[0])));
    QDir(QString::fromStdString(dir)).removeRecursively();
}

} // namespace
