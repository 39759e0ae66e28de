// Where a stroke's pixels come from and go to: the image store round trip, writes without a
// store, stored pixels that cannot be read, and layers the canvas shows downscaled.

#include "brush_test_support.h"

#include "canvas/brush/paint_writes.h"
#include "canvas/render/asset_images.h"
#include "document/file/image_store.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>

namespace zuv::canvas::testing {
namespace {

using brush::PaintStroke;
using brush::StrokeSettings;


TEST(PaintStroke, TheFinishedPixelsRoundTripThroughTheImageStore) {
    auto store = doc::file::ImageStore::openInMemory();
    brush::paintWrites().setStore(store.get());
    brush::flushPaints(); // what earlier tests left without a store
    FakeToolHost host(brushPage());
    ASSERT_TRUE(stroke(host, settingsOf(30, 0.6, 0.7), line({50, 50}, {350, 250})));
    const doc::Node* layer = lastNode(host);
    std::string imageId = layer->string("imageId");
    QImage shown = host.pixelsOf(layer->id()).convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(brush::flushPaints().empty());
    brush::paintWrites().setStore(nullptr);
    std::optional<doc::file::Asset> asset = store->readAsset(imageId);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->mime, "image/png");
    Result<QImage> decoded = decodeImage(asset->bytes.view());
    ASSERT_TRUE(decoded);
    QImage stored = decoded->convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(stored.size(), shown.size());
    int worst = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            QRgb a = shown.pixel(x, y), b = stored.pixel(x, y);
            worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 1);
    // A canvas that opens the page later loads the same pixels from the store.
    FakeToolHost later(*host.document(), store.get());
    ASSERT_TRUE(waitFor([&] { return !later.bitmaps()->get(*later.node(layer->id())).isNull(); }));
    EXPECT_EQ(later.pixelsOf(layer->id()).convertToFormat(QImage::Format_ARGB32), stored);
}

TEST(PaintStroke, WritesWithoutAStoreAreReportedNotLost) {
    brush::paintWrites().setStore(nullptr);
    brush::flushPaints();
    FakeToolHost host(brushPage());
    ASSERT_TRUE(stroke(host, settingsOf(10), {{100, 100}}));
    auto failures = brush::flushPaints();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, brush::kPaintStoreUnavailable);
    EXPECT_EQ(failures[0].imageId, lastNode(host)->string("imageId"));
    EXPECT_FALSE(host.pixelsOf(lastNode(host)->id()).isNull()); // still shown
}

// A layer whose stored pixels cannot be read (cut short, of the wrong kind, too large to
// decode) is not painted on: a stroke over its placeholder would replace what it holds.
TEST(PaintStroke, ALayerWhosePixelsCannotBeReadIsNotPaintedOn) {
    QImage good(64, 64, QImage::Format_ARGB32);
    good.fill(0xff00ff00u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    good.save(&buffer, "PNG");
    // A PNG header declaring 30 000 x 30 000 pixels, with nothing after it.
    QByteArray huge = png.left(33);
    auto be32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            huge[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    be32(16, 30000);
    be32(20, 30000);
    struct Case {
        const char* name;
        std::string bytes, mime;
    } cases[] = {{"truncated", png.left(png.size() / 2).toStdString(), "image/png"},
                 {"not an image", std::string(200, 'x'), "image/png"},
                 {"too large", huge.toStdString(), "image/png"},
                 {"empty", std::string(), "image/png"}};
    for (const Case& c : cases) {
        doc::file::AssetMap assets;
        std::string imageId = doc::newImageId("paint-");
        assets.insert(imageId, {c.mime, doc::file::ByteSlice(c.bytes), {}});
        doc::PageDocument page = brushPage();
        page.nodes.push_back(brush::makePaintLayerNode({0, 0, 400, 300}, imageId));
        FakeToolHost host(page, &assets);
        const doc::Node& layer = *host.document()->nodes.back();
        host.bitmaps()->get(layer); // starts the load
        ASSERT_TRUE(waitFor([&] { return host.bitmaps()->isFailed(imageId); })) << c.name;
        doc::DocumentPtr before = host.document();
        EXPECT_FALSE(stroke(host, settingsOf(20), line({50, 50}, {300, 200}))) << c.name;
        EXPECT_EQ(host.document(), before) << c.name;
        EXPECT_TRUE(host.history.empty()) << c.name;
        EXPECT_FALSE(host.drawingActive()) << c.name;
    }
}

// The canvas keeps large images downscaled to 2048 px for display. A stroke needs every pixel:
// the first press asks for the whole image (and paints nothing), the next one paints it.
TEST(PaintStroke, ALargeLayerIsPaintedAtItsFullResolution) {
    QImage big(3000, 1000, QImage::Format_ARGB32);
    big.fill(0xff102030u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    doc::file::AssetMap assets;
    std::string imageId = doc::newImageId("paint-");
    assets.insert(imageId, {"image/png", doc::file::ByteSlice(png.toStdString()), {}});
    doc::PageDocument page = brushPage(3000, 1000);
    page.nodes.push_back(brush::makePaintLayerNode({0, 0, 3000, 1000}, imageId));
    FakeToolHost host(page, &assets);
    const std::string id = host.document()->nodes.back()->id();
    ASSERT_TRUE(waitFor([&] { return !host.pixelsOf(id).isNull(); }));
    EXPECT_EQ(host.pixelsOf(id).width(), 2048); // shown downscaled
    EXPECT_FALSE(host.bitmaps()->isFullResolution(imageId));
    EXPECT_FALSE(stroke(host, settingsOf(20), line({100, 100}, {400, 100})));
    EXPECT_TRUE(host.history.empty());
    ASSERT_TRUE(waitFor([&] { return host.bitmaps()->isFullResolution(imageId); }));
    EXPECT_EQ(host.pixelsOf(id).size(), QSize(3000, 1000));
    ASSERT_TRUE(stroke(host, settingsOf(20), line({100, 100}, {400, 100})));
    QImage painted = host.pixelsOf(id);
    EXPECT_EQ(painted.size(), QSize(3000, 1000)); // nothing lost to the display size
    EXPECT_EQ(qBlue(painted.pixel(250, 100)), 0xcc);
    EXPECT_EQ(painted.pixel(2900, 900), 0xff102030u);
}

TEST(BitmapCacheFullResolution, SmallBitmapsAndPutOnesAreWhole) {
    ensureGuiApp();
    QImage small(300, 200, QImage::Format_ARGB32);
    small.fill(0xff00ff00u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    doc::file::AssetMap assets;
    assets.insert("img-small", {"image/png", doc::file::ByteSlice(png.toStdString()), {}});
    BitmapCacheOptions o;
    o.load = assetBitmapLoader(&assets);
    auto cache = createBitmapCache(std::move(o));
    cache->get("img-small");
    ASSERT_TRUE(waitFor([&] { return !cache->get("img-small").isNull(); }));
    EXPECT_TRUE(cache->isFullResolution("img-small"));
    EXPECT_FALSE(cache->isFullResolution("img-unknown"));
    QImage put(5000, 10, QImage::Format_ARGB32_Premultiplied);
    put.fill(0);
    cache->put("paint-put", put);
    EXPECT_TRUE(cache->isFullResolution("paint-put"));
    cache->loadFullResolution("img-missing"); // nothing to load: stays as it was
    cache->waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(cache->isFullResolution("img-missing"));
}

} // namespace
} // namespace zuv::canvas::testing
