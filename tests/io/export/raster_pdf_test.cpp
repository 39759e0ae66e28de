// The raster PDF: its bytes against the layout (objects, offsets, MediaBox in points,
// filters, soft mask), JPEG frame sizes from hostile marker streams, and poppler reading
// the files.

#include "export_test_support.h"

#include "io/export/export_errors.h"
#include "io/export/export_job.h"
#include "io/export/raster_pdf.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zlib.h>

#include <fstream>
#include <regex>

namespace {

using namespace zuv::io::exporting;
using namespace zuv::exporttest;

// The colour is 0xAARRGGBB, so 0xFF102030 is opaque with red 0x10. Format_ARGB32 keeps the alpha
// byte, which the soft mask tests depend on.
QImage solid(int w, int h, QRgb argb) {
    QImage im(w, h, QImage::Format_ARGB32);
    im.fill(argb);
    return im;
}

// A failed encode is recorded with EXPECT, since ASSERT cannot be used in a function that returns
// a value. The caller then goes on with an empty string.
std::string jpegOf(const QImage& image) {
    auto bytes = encodeJpeg(image, 0.9);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? bytes.value() : std::string();
}

// The object bodies of a PDF, checked against the cross-reference table on the way.
std::vector<std::string> objects(const std::string& pdf) {
    std::vector<std::string> out;
    // The newline in front keeps the search from stopping at the tail of "startxref", and the +1
    // steps over it to the x. Searching from the end passes by bytes in a stream that happen to
    // look the same.
    const size_t xref = pdf.rfind("\nxref\n") + 1;
    const size_t startxref = pdf.rfind("startxref\n");
    // Ten is the length of "startxref\n". stoul stops at the first character that is not a digit,
    // so the end-of-file line behind the number does no harm.
    EXPECT_EQ(std::stoul(pdf.substr(startxref + 10)), xref);
    std::istringstream table(pdf.substr(xref));
    std::string word;
    int first = 0, count = 0;
    table >> word >> first >> count;
    EXPECT_EQ(word, "xref");
    EXPECT_EQ(first, 0);
    // Skips "xref\n" (5), then "0 " and the line end (3) plus the digits of the count. With a
    // count of 6 that is 9 characters, the length of "xref\n0 6\n".
    const std::string entries = pdf.substr(xref + 5 + std::to_string(count).size() + 3);
    EXPECT_EQ(entries.substr(0, 20), "0000000000 65535 f \n");
    // The count includes the free entry 0, so five objects give a count of 6 and the loop runs
    // from 1 to 5.
    for (int i = 1; i < count; ++i) {
        // Entries are exactly 20 bytes, so entry i is found by multiplication: ten digits of
        // offset, then ten characters of generation, type and line end. One byte more or less in
        // any entry would shift the ones after it.
        const std::string entry = entries.substr(size_t(i) * 20, 20);
        EXPECT_EQ(entry.substr(10), " 00000 n \n");
        const size_t offset = std::stoul(entry.substr(0, 10));
        const std::string head = std::to_string(i) + " 0 obj\n";
        EXPECT_EQ(pdf.substr(offset, head.size()), head) << "object " << i;
        const size_t end = pdf.find("\nendobj\n", offset);
        out.push_back(pdf.substr(offset + head.size(), end - offset - head.size()));
    }
    // /Size is the same count, free entry included, so it is one more than the highest object
    // number.
    const std::string trailer = "trailer\n<< /Size " + std::to_string(count) + " /Root 1 0 R >>\n";
    EXPECT_NE(pdf.find(trailer), std::string::npos);
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    return out;
}

// Ten is the length of ">>\nstream\n". The end is searched from the back, so compressed bytes that
// happen to spell "\nendstream" do not cut the data short.
std::string streamData(const std::string& body) {
    const size_t start = body.find(">>\nstream\n") + 10;
    const size_t end = body.rfind("\nendstream");
    return body.substr(start, end - start);
}

// The expected size is the room given to zlib. Longer data makes uncompress fail and the check
// with it; shorter data passes here and shrinks the result, so a caller that needs the exact size
// must compare it.
std::string inflate(const std::string& data, size_t expected) {
    std::string out(expected, '\0');
    uLongf size = uLongf(expected);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(data.data()), uLong(data.size())),
              Z_OK);
    out.resize(size);
    return out;
}

// The page is given in pixels at 96 per inch and written in points at 72, a factor of 0.75: 1000 x
// 500 becomes 750 x 375. The picture keeps its own 4 x 2 pixels, whatever the page size.
TEST(RasterPdf, APngPageIsDeflatedRgbWithoutMaskWhenOpaque) {
    auto pdf = imagePageToPdf(solid(4, 2, 0xFF102030), 1000, 500);
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    EXPECT_EQ(pdf->substr(0, 9), "%PDF-1.4\n");
    auto obj = objects(*pdf);
    ASSERT_EQ(obj.size(), 5u);
    EXPECT_EQ(obj[0], "<< /Type /Catalog /Pages 2 0 R >>");
    EXPECT_EQ(obj[1], "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    EXPECT_EQ(obj[2], "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 750 375] /Resources << "
                      "/XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>");
    const std::string data = streamData(obj[3]);
    EXPECT_EQ(obj[3].substr(0, obj[3].find("stream")),
              "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB "
              "/BitsPerComponent 8 /Filter /FlateDecode /Length " +
                  std::to_string(data.size()) + " >>\n");
    // 4 x 2 pixels of three bytes make 24, with no alpha and no filter byte per row. The first
    // three bytes then prove the order red, green, blue.
    std::string rgb = inflate(data, 24);
    ASSERT_EQ(rgb.size(), 24u);
    EXPECT_EQ(rgb.substr(0, 3), std::string("\x10\x20\x30"));
    // A PDF image fills the unit square, so the matrix scales it to the page in points. /Length
    // counts the final newline of the content, as "endstream" follows it directly.
    const std::string content = "q\n750 0 0 375 0 0 cm\n/Im0 Do\nQ\n";
    EXPECT_EQ(obj[4], "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "endstream");
}

// One half-transparent pixel among nine is enough to bring in the mask.
TEST(RasterPdf, AnyTransparentPixelAddsAGreySoftMask) {
    QImage im = solid(3, 3, 0xFFFF0000);
    im.setPixel(1, 1, 0x80FF0000);
    auto pdf = imagePageToPdf(im, 30, 30);
    ASSERT_TRUE(pdf.ok());
    auto obj = objects(*pdf);
    // The mask comes last, as object 6, so the numbers of the other five are the same with and
    // without it.
    ASSERT_EQ(obj.size(), 6u);
    EXPECT_NE(obj[3].find("/SMask 6 0 R"), std::string::npos);
    EXPECT_NE(obj[5].find("/ColorSpace /DeviceGray"), std::string::npos);
    EXPECT_EQ(obj[5].find("/SMask"), std::string::npos);
    // Nine bytes for 3 x 3 pixels means the rows are packed: rows padded to four bytes would need
    // more room and fail to inflate. Index 4 is row 1 times 3 plus column 1, the pixel set above.
    const std::string alpha = inflate(streamData(obj[5]), 9);
    EXPECT_EQ(uint8_t(alpha[0]), 255);
    EXPECT_EQ(uint8_t(alpha[4]), 0x80);
    // 30 pixels times 0.75 is 22.5, so fractions of a point must be kept and not rounded.
    EXPECT_EQ(obj[2].find("/MediaBox [0 0 22.5 22.5]") != std::string::npos, true);
}

TEST(RasterPdf, AJpegIsEmbeddedUnchangedWithItsFrameSize) {
    const std::string jpeg = jpegOf(solid(37, 21, 0xFF00FF00));
    auto pdf = jpegPageToPdf(jpeg, 100, 60);
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    auto obj = objects(*pdf);
    ASSERT_EQ(obj.size(), 5u);
    // The size comes from the frame header in the JPEG and not from the page, which is 100 x 60
    // here.
    EXPECT_NE(obj[3].find("/Width 37 /Height 21 /ColorSpace /DeviceRGB"), std::string::npos);
    EXPECT_NE(obj[3].find("/Filter /DCTDecode"), std::string::npos);
    EXPECT_EQ(streamData(obj[3]), jpeg);
    // The data URL must lead to the same PDF byte for byte, which also shows that nothing in the
    // output differs from one call to the next.
    auto viaUrl = dataUrlPageToPdf("data:image/jpeg;base64," +
                                       QByteArray::fromStdString(jpeg).toBase64().toStdString(),
                                   100, 60);
    ASSERT_TRUE(viaUrl.ok());
    EXPECT_EQ(*viaUrl, *pdf);
}

// Zero, negative, infinite and not-a-number sides are each tried as the width of a picture page
// and as the height of a JPEG page, so both writers and both sides are covered.
TEST(RasterPdf, PageSidesMustBeFiniteAndPositive) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double side : {0.0, -1.0, inf, std::nan("")}) {
        EXPECT_EQ(imagePageToPdf(solid(1, 1, 0xFF000000), side, 10).error(),
                  kExportDocumentInvalid);
        EXPECT_EQ(jpegPageToPdf(jpegOf(solid(1, 1, 0xFF000000)), 10, side).error(),
                  kExportDocumentInvalid);
    }
    // The sides are valid here, so the error must come from the null image and be a different one.
    EXPECT_EQ(imagePageToPdf(QImage(), 10, 10).error(), kCanvasUnavailable);
}

// The rows fail for different reasons: no data URL, a payload that is no picture, no base64
// marking, and a JPEG of three bytes, too short to hold a frame.
TEST(RasterPdf, DataUrlsThatAreNotImagesAreRefused) {
    EXPECT_EQ(dataUrlPageToPdf("http://x/y.png", 10, 10).error(), kExportDataInvalid);
    EXPECT_EQ(dataUrlPageToPdf("data:image/png;base64,bm90IGFuIGltYWdl", 10, 10).error(),
              kExportDataInvalid);
    EXPECT_EQ(dataUrlPageToPdf("data:image/png,raw", 10, 10).error(), kExportDataInvalid);
    EXPECT_EQ(dataUrlPageToPdf("data:image/jpeg;base64,/9j/", 10, 10).error(), kExportDataInvalid);
}

// The size is width, then height. An empty size means the stream must be refused with
// kExportDataInvalid.
struct MarkerCase {
    const char* what;
    std::string bytes;
    std::optional<std::pair<int, int>> size;
};

// Takes numbers instead of a string literal because the streams contain zero bytes, at which a C
// string would end.
std::string b(std::initializer_list<int> v) {
    std::string s;
    for (int c : v)
        s.push_back(char(c));
    return s;
}

TEST(JpegFrames, MarkerStreams) {
    // The length 17 counts itself (2), the precision (1), height and width (2 each), the component
    // count (1) and three components of 3 bytes. Height stands before width in the stream, so 20
    // then 30 is read as 30 wide and 20 high.
    const std::string sof =
        b({0xFF, 0xC0, 0, 17, 8, 0, 20, 0, 30, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    const std::string app0 = b({0xFF, 0xE0, 0, 4, 'J', 'F'});
    // Some rows turn on single bytes. The markers 01 and D3 carry no length, so a reader that
    // looked for one would lose its place. FF FF is one fill byte and then the real prefix, which
    // is why the frame after it drops its own FF. C4 lies among the frame codes but holds Huffman
    // tables. The length FF F0 claims 65520 bytes where one is left, and the truncated frame ends
    // in the middle of its width.
    const MarkerCase cases[] = {
        {"baseline", b({0xFF, 0xD8}) + app0 + sof, std::pair{30, 20}},
        {"progressive C2", b({0xFF, 0xD8, 0xFF, 0xC2, 0, 8, 8, 0, 7, 0, 9, 1}), std::pair{9, 7}},
        {"standalone markers skipped",
         b({0xFF, 0xD8, 0xFF, 0x01, 0xFF, 0xD3, 0xFF, 0xFF}) + sof.substr(1), std::pair{30, 20}},
        {"C4 is a table, not a frame", b({0xFF, 0xD8, 0xFF, 0xC4, 0, 3, 0}) + sof,
         std::pair{30, 20}},
        {"no start of image", app0 + sof, std::nullopt},
        {"empty", "", std::nullopt},
        {"scan before frame", b({0xFF, 0xD8, 0xFF, 0xDA, 0, 2}) + sof, std::nullopt},
        {"end before frame", b({0xFF, 0xD8, 0xFF, 0xD9}) + sof, std::nullopt},
        {"broken marker", b({0xFF, 0xD8, 0x12, 0x34}) + sof, std::nullopt},
        {"length past the end", b({0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0, 1}), std::nullopt},
        {"length below two", b({0xFF, 0xD8, 0xFF, 0xE0, 0, 1}) + sof, std::nullopt},
        {"truncated frame", b({0xFF, 0xD8}) + sof.substr(0, 8), std::nullopt},
        {"zero width", b({0xFF, 0xD8, 0xFF, 0xC0, 0, 8, 8, 0, 5, 0, 0, 3}), std::nullopt},
        {"only fill bytes", b({0xFF, 0xD8, 0xFF, 0xFF, 0xFF}), std::nullopt},
    };
    for (const MarkerCase& c : cases) {
        auto frame = readJpegFrame(c.bytes);
        if (c.size) {
            ASSERT_TRUE(frame.ok()) << c.what;
            EXPECT_EQ(frame->width, c.size->first) << c.what;
            EXPECT_EQ(frame->height, c.size->second) << c.what;
        } else {
            EXPECT_EQ(frame.error(), kExportDataInvalid) << c.what;
            // The page writer must refuse the same streams with the same error, so that no page is
            // written without a known picture size.
            EXPECT_EQ(jpegPageToPdf(c.bytes, 10, 10).error(), kExportDataInvalid) << c.what;
        }
    }
}

// Scale changes the pixels and not the paper: three times 1000 x 500 gives a 3000 x 1500 picture,
// while the MediaBox stays at 750 x 375 points.
TEST(RasterPdf, AThousandByFiveHundredPageAtScaleThreeThroughTheExport) {
    ExportSource s = source(pageJson(1000, 500, "#ff0000", Json::array()));
    ExportOptions o;
    o.format = ExportFormat::Pdf;
    o.scale = 3;
    auto out = runExport(s, o);
    ASSERT_TRUE(out.ok()) << out.error();
    ASSERT_EQ(out->files.size(), 1u);
    EXPECT_EQ(out->files[0].name, "Page@3x.pdf");
    auto obj = objects(out->files[0].bytes);
    ASSERT_EQ(obj.size(), 5u) << "an opaque page has no soft mask";
    EXPECT_NE(obj[2].find("/MediaBox [0 0 750 375]"), std::string::npos);
    EXPECT_NE(obj[3].find("/Width 3000 /Height 1500"), std::string::npos);
    // The same source with just this flag changed gains the sixth object.
    o.transparent = true;
    auto clear = runExport(s, o);
    ASSERT_TRUE(clear.ok());
    EXPECT_EQ(objects(clear->files[0].bytes).size(), 6u) << "transparent pixels: a soft mask";
}

// A null or an empty path counts as not installed. The null test must come first, as the second
// one reads through the pointer.
bool have(const char* tool) {
    return tool && *tool;
}

// poppler opens what the writer writes, at the page size, with the picture's colours.
TEST(RasterPdf, PopplerReadsTheFile) {
    if (!have(ZUV_PDFINFO) || !have(ZUV_PDFTOPPM)) GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage im = solid(200, 100, 0xFF0000FF);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x)
            im.setPixel(x, y, 0x00000000); // transparent right half: a soft mask
    auto pdf = imagePageToPdf(im, 200, 100);
    ASSERT_TRUE(pdf.ok());
    const QString path = dir.filePath("page.pdf");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // poppler opens the file.
    std::ofstream(path.toStdString(), std::ios::binary) << *pdf;

    QProcess info;
    info.start(ZUV_PDFINFO, {path});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Page size:\\s+150 x 75 pts")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+1"))) << text.toStdString();

    QProcess ppm;
    // 96 dots per inch undoes the factor of 0.75: 150 points become 200 pixels again, so the drawn
    // picture can be compared with the source at the same coordinates. With -singlefile the output
    // is "out.png", without a page number.
    ppm.start(ZUV_PDFTOPPM, {"-png", "-r", "96", "-singlefile", path, dir.filePath("out")});
    ASSERT_TRUE(ppm.waitForFinished(20000));
    EXPECT_EQ(ppm.exitCode(), 0) << ppm.readAllStandardError().toStdString();
    QImage drawn(dir.filePath("out.png"));
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.size(), QSize(200, 100));
    EXPECT_EQ(pixel(drawn, 50, 50), QColor("#0000ff"));
    // Were the mask ignored, the colour stored for the transparent half would show here instead of
    // white.
    EXPECT_EQ(pixel(drawn, 150, 50), QColor("#ffffff")) << "masked out: the paper shows";

    auto jpegPdf = jpegPageToPdf(jpegOf(solid(64, 32, 0xFF00FF00)), 64, 32);
    ASSERT_TRUE(jpegPdf.ok());
    std::ofstream(dir.filePath("jpeg.pdf").toStdString(), std::ios::binary) << *jpegPdf;
    // The process object can be used again because the first run was waited for.
    ppm.start(ZUV_PDFTOPPM,
              {"-png", "-r", "96", "-singlefile", dir.filePath("jpeg.pdf"), dir.filePath("jpeg")});
    ASSERT_TRUE(ppm.waitForFinished(20000));
    QImage green(dir.filePath("jpeg.png"));
    // A missing or unreadable file gives a null image of size 0 x 0, so this also catches a failed
    // run.
    ASSERT_EQ(green.size(), QSize(64, 32));
    // JPEG is lossy, so the colour is held to bounds instead of an exact value.
    QColor c = pixel(green, 32, 16);
    EXPECT_LT(c.red(), 10);
    EXPECT_GT(c.green(), 240);
}

} // namespace
