// Placed images on the real page canvas: decode, the preview limits, the image store, one
// entry per batch with every image selected, and the failures that leave the page as it was.

#include "canvas_interaction_support.h"

#include "canvas/page/canvas_tool_host.h"
#include "canvas/tools/image_placement.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <array>

namespace zuv::canvas {
namespace {

using namespace testing;
namespace draw = doc::draw;

// Builds a solid-colour image and encodes it in memory, so the tests need no files on disk.
// Format_RGB32 carries no alpha, so the fill stays opaque. The EXPECT on save matters: if the
// codec for `format` were absent, the failure shows here and not later as a puzzling decode error.
QByteArray encoded(int w, int h, const char* format, QColor c = QColor(200, 40, 40)) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&b, format));
    return out;
}

// The bitwise, reflected CRC-32 that PNG puts after each chunk, taken over the chunk's type and
// data but not its length. The uint8_t cast is needed because char may be signed: a byte such as
// 0x9c would otherwise sign-extend and flip the upper 24 bits of `c`.
uint32_t crc32(const QByteArray& data) {
    uint32_t c = 0xffffffffu;
    for (char ch : data) {
        c ^= uint8_t(ch);
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
}

// Appends the most significant byte first, the byte order PNG uses for its integers: 30000
// (0x7530) becomes 00 00 75 30.
void be32(QByteArray& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.append(char((v >> s) & 0xff));
}

// A PNG whose header says `w` x `h`, with one tiny (truncated) image data chunk: what a
// hostile or huge file looks like before it is decoded.
QByteArray pngHeaderOnly(uint32_t w, uint32_t h) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr("IHDR");
    be32(ihdr, w);
    be32(ihdr, h);
    // Bit depth 8, colour type 2 (RGB), then the compression, filter and interlace methods, all 0.
    // With the two 4-byte sizes this makes the 13 data bytes announced below; the "IHDR" tag is
    // counted in the CRC but not in that length.
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    be32(out, 13);
    out.append(ihdr);
    be32(out, crc32(ihdr));
    // The explicit length keeps the trailing zero byte, at which a plain C string would end. Of
    // the 8 bytes 4 are the tag, so the chunk length written is 4.
    QByteArray idat("IDAT\x78\x9c\x63\x00", 8);
    be32(out, 4);
    out.append(idat);
    be32(out, crc32(idat));
    return out;
}

// An editor whose page holds one small rectangle, with an image store that lives in memory. The
// rectangle gives the page something that a failed insertion could disturb.
struct Placing {
    Editor ed{doc::Json::array({rectNode("r", 10, 10, 20, 20, "#00ff00")})};
    std::unique_ptr<doc::file::ImageStore> store = doc::file::ImageStore::openInMemory();
    CanvasToolHost& host() { return ed.ix->toolHost(); }
    Result<std::vector<std::string>> insert(std::vector<tools::ImageInput> in,
                                            std::optional<doc::Point> at = std::nullopt,
                                            bool withStore = true) {
        // A failed preparation is not dropped here: its Result goes into the batch as it is, so it
        // is insertPreparedImages that has to refuse. Passing withStore = false hands it a null
        // store instead of an empty one.
        std::vector<Result<tools::PreparedImage>> prepared;
        for (const auto& i : in) prepared.push_back(tools::prepareImage(i));
        return tools::insertPreparedImages(host(), withStore ? store.get() : nullptr, prepared, at);
    }
};

// The wide image shrinks by 640 / 1600 = 0.4, so its height becomes 160 and its top (600 - 160) /
// 2 = 220. The small one already fits and keeps its 100 x 50. The selection is compared in order,
// so it has to list the ids as they were returned.
TEST(PlacedImages, AreFittedIntoThePageStoredAndSelectedInOneEntry) {
    Placing p;
    size_t entries = p.ed.entries();
    auto ids = p.insert({{"wide", "", encoded(1600, 400, "PNG"), {}},
                         {"small", "", encoded(100, 50, "JPG"), {}}});
    ASSERT_TRUE(ids.ok()) << ids.error();
    ASSERT_EQ(ids.value().size(), 2u);
    EXPECT_EQ(p.ed.entries(), entries + 1);
    EXPECT_EQ(p.ed.selected(), ids.value());
    const doc::Node& wide = p.ed.node(ids.value()[0]);
    // 80 % of the 800-wide page: 640 x 160, centred on the page.
    EXPECT_EQ(wide.box(), (doc::Rect{80, 220, 640, 160}));
    EXPECT_EQ(wide.string("name"), "wide");
    EXPECT_FALSE(wide.flag("reducedPreview"));
    const doc::Node& small = p.ed.node(ids.value()[1]);
    EXPECT_EQ(small.box(), (doc::Rect{350, 275, 100, 50})); // never enlarged
    for (const std::string& id : ids.value())
        EXPECT_TRUE(p.store->contains(p.ed.node(id).string("imageId")));
    // The canvas shows the pixels without reading them back.
    settle(p.ed.canvas);
    // The point (400, 300) is the centre of the page and lies in both boxes. Both images have the
    // same colour, so the check does not depend on which one is on top.
    QImage shot = p.ed.view.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(400, 300)), QColor(200, 40, 40));
}

// The point is the centre of the image, not its corner: 600 - 50 = 550 and 100 - 50 = 50.
TEST(PlacedImages, ADropPointCentresThem) {
    Placing p;
    auto ids = p.insert({{"a", "", encoded(100, 100, "PNG"), {}}}, doc::Point{600, 100});
    ASSERT_TRUE(ids.ok());
    EXPECT_EQ(p.ed.node(ids.value()[0]).box(), (doc::Rect{550, 50, 100, 100}));
}

TEST(PlacedImages, An8000By6000ImageIsStoredDownscaledAndMarked) {
    Placing p;
    auto prepared = tools::prepareImage({"big", "", encoded(8000, 6000, "JPG"), {}});
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    const tools::PreparedImage& big = prepared.value();
    EXPECT_TRUE(big.reducedPreview);
    EXPECT_EQ(big.sourceWidth, 8000);
    // The product is taken in double, so it can't overflow an int. The lower bound of 99 % on the
    // next line keeps the preview from being shrunk further than the limit asks.
    EXPECT_LE(double(big.preview.width()) * big.preview.height(), draw::kMaxPreviewPixels);
    EXPECT_GT(double(big.preview.width()) * big.preview.height(), 0.99 * draw::kMaxPreviewPixels);
    auto ids = tools::insertPreparedImages(p.host(), p.store.get(), {prepared});
    ASSERT_TRUE(ids.ok());
    const doc::Node& n = p.ed.node(ids.value()[0]);
    EXPECT_TRUE(n.flag("reducedPreview"));
    // The source's 4:3 shape meets both page limits at once, 80 % of 800 and 80 % of 600, which
    // leaves margins of 80 and 60.
    EXPECT_EQ(n.box(), (doc::Rect{80, 60, 640, 480})); // placed at the source's proportions
    // The stored bytes are the preview's, not the 48-megapixel source's.
    auto asset = p.store->readAsset(n.string("imageId"));
    ASSERT_TRUE(asset);
    QImage back = QImage::fromData(QByteArray(asset->bytes.data(), qsizetype(asset->bytes.size())));
    EXPECT_EQ(back.size(), big.preview.size());
}

// All cases share one page, so anything a failed insertion left behind would also show in the
// cases after it. Document, entry count and selection are taken once, before the first case.
TEST(PlacedImages, BadInputEndsInADefinedStateWithItsError) {
    Placing p;
    doc::DocumentPtr before = p.ed.doc();
    size_t entries = p.ed.entries();
    std::vector<std::string> selection = p.ed.selected();
    struct Case {
        const char* name;
        std::vector<tools::ImageInput> in;
        bool withStore;
        const char* error;
    };
    // The "truncated" case keeps 40 bytes: the signature and the complete IHDR chunk take 33, so
    // the size can be read but no pixel data follows. In "noStore" the image itself is good, which
    // leaves the null store as the only cause of the error.
    const std::vector<Case> cases = {
        {"text", {{"notes", "", QByteArray("just some words, not pixels"), {}}}, true,
         draw::kImageDecodeFailed},
        {"empty", {{"empty", "", QByteArray(), {}}}, true, draw::kImageDecodeFailed},
        {"truncated", {{"cut", "", encoded(64, 64, "PNG").left(40), {}}}, true,
         draw::kImageDecodeFailed},
        // 30 000 x 30 000: far past anything that may be decoded whole.
        {"huge", {{"huge", "", pngHeaderOnly(30000, 30000), {}}}, true, draw::kImageDecodeFailed},
        {"zeroSized", {{"zero", "", pngHeaderOnly(0, 10), {}}}, true, draw::kImageDecodeFailed},
        {"missingFile", {{"gone", "/nonexistent/image.png", {}, {}}}, true,
         draw::kImageDecodeFailed},
        // One bad image fails the whole batch.
        {"mixed", {{"ok", "", encoded(10, 10, "PNG"), {}}, {"bad", "", QByteArray("x"), {}}}, true,
         draw::kImageDecodeFailed},
        {"noStore", {{"ok", "", encoded(10, 10, "PNG"), {}}}, false,
         draw::kImagePersistenceUnavailable},
    };
    for (const Case& c : cases) {
        auto r = p.insert(c.in, std::nullopt, c.withStore);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
        // Compares the document pointers, so the page must not even have been replaced by another
        // document.
        EXPECT_EQ(p.ed.doc(), before) << c.name;
        EXPECT_EQ(p.ed.entries(), entries) << c.name;
        EXPECT_EQ(p.ed.selected(), selection) << c.name;
    }
}

TEST(PlacedImages, PreparingRunsOnAWorkerAndReportsOnTheCallersThread) {
    Placing p;
    QObject context;
    std::vector<Result<tools::PreparedImage>> got;
    bool done = false;
    // The bad second input does not spoil the first: results come back one per input, in input
    // order, each with its own success or error. Refusing a mixed batch is left to the insertion
    // step.
    tools::prepareImageInsertion({{"a", "", encoded(30, 20, "PNG"), {}}, {"b", "", "junk", {}}},
                                 &context, [&](std::vector<Result<tools::PreparedImage>> r) {
                                     EXPECT_EQ(QThread::currentThread(), context.thread());
                                     got = std::move(r);
                                     done = true;
                                 });
    // The callback writes to locals of this test by reference, so the test has to wait for it
    // before reading them.
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].ok());
    EXPECT_EQ(got[0].value().sourceWidth, 30);
    EXPECT_FALSE(got[1].ok());
    // A context gone before the worker ends gets nothing (and nothing crashes).
    bool late = false;
    {
        // `gone` is destroyed at the end of this block, before this thread handles events again,
        // so a result posted to it has no receiver left.
        QObject gone;
        tools::prepareImageInsertion({{"a", "", encoded(30, 20, "PNG"), {}}}, &gone,
                                     [&](auto) { late = true; });
    }
    // The order counts: first the worker must finish, then the events it may have queued are
    // handled. The other way round, a late call could still be waiting unseen when `late` is
    // checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(late);
}

TEST(PlacedImages, AppendImageLayersSkipsWhatItCannotAdd) {
    Placing p;
    auto placed = p.insert({{"a", "", encoded(40, 30, "PNG"), {}}});
    ASSERT_TRUE(placed.ok());
    // The id of an image the page already shows, for the first of the three kinds of skip.
    const std::string shownId = p.ed.node(placed.value()[0]).string("imageId");
    doc::file::Asset good;
    QByteArray png = encoded(200, 100, "PNG");
    good.bytes = doc::file::ByteSlice(png.toStdString());
    good.mime = "image/png";
    ASSERT_TRUE(p.store->put("stored-good", good).ok());
    // Stored under a PNG mime type although the bytes are no image, so the asset is found and only
    // decoding it can fail.
    doc::file::Asset junk;
    junk.bytes = doc::file::ByteSlice(std::string("not an image"));
    junk.mime = "image/png";
    ASSERT_TRUE(p.store->put("stored-junk", junk).ok());
    size_t entries = p.ed.entries();
    // The one usable id comes last, after the three that are skipped, so a skip must not end the
    // run. The skipped entries keep the order of the request, which the index checks below rely
    // on.
    auto r = tools::appendImageLayers(
        p.host(), p.store.get(),
        {{shownId, ""}, {"never-stored", ""}, {"stored-junk", ""}, {"stored-good", ""}});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().added.size(), 1u);
    EXPECT_EQ(p.ed.node(r.value().added[0]).string("imageId"), "stored-good");
    // Without a point the layer is centred on the page: (800 - 200) / 2 = 300 and (600 - 100) / 2
    // = 250.
    EXPECT_EQ(p.ed.node(r.value().added[0]).box(), (doc::Rect{300, 250, 200, 100}));
    ASSERT_EQ(r.value().skipped.size(), 3u);
    EXPECT_EQ(r.value().skipped[0].reason, draw::kAlreadyPresent);
    EXPECT_EQ(r.value().skipped[1].reason, draw::kAssetMissing);
    EXPECT_EQ(r.value().skipped[2].reason, draw::kDecodeFailed);
    EXPECT_EQ(p.ed.entries(), entries + 1);
    // Everything already there: nothing added, no entry.
    auto again = tools::appendImageLayers(p.host(), p.store.get(), {{"stored-good", ""}});
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value().added.empty());
    EXPECT_EQ(again.value().skipped[0].reason, draw::kAlreadyPresent);
    EXPECT_EQ(p.ed.entries(), entries + 1);
}

} // namespace
} // namespace zuv::canvas
