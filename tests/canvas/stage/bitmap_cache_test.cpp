/*
 * Tests the way of an image from encoded bytes to drawn pixels: size limits, decoding, the keyed
 * cache with its failures and eviction, reduced copies, and a crop painted from the cache. PNGs
 * are built in memory, some with a header but no pixels, and reach the cache through Store, which
 * counts fetches. A get starts a load and returns without its result, so cache tests call
 * waitForIdle before they check images, events or counts.
 */
#include "stage_test_support.h"

#include "canvas/stage/bitmap_cache.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

namespace zuv::canvas {
namespace {

using namespace testing;

// Computes the CRC-32 that PNG chunks carry, low bit first, starting from all ones and inverted at
// the end. A header whose size was changed needs a new one, or the reader may reject the chunk
// before its size counts.
uint32_t crc32(const char* data, int n) {
    uint32_t c = 0xffffffffu;
    for (int i = 0; i < n; ++i) {
        // Plain char may be signed; without the cast a byte from 0x80 up would extend its sign
        // into the upper 24 bits.
        c ^= uint8_t(data[i]);
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
}

// A PNG signature, a valid header chunk declaring w x h and an empty data chunk: the size
// reads, the pixels do not.
QByteArray pngHeaderOnly(uint32_t w, uint32_t h) {
    // Width sits at byte 16, height at 20 and the header's checksum at 29. The five bytes between
    // height and checksum are kept from the real 1 x 1 image.
    QByteArray b = pngBytes(1, 1).left(33); // signature (8) + IHDR chunk (25)
    // Writes big-endian, as PNG requires: 8000 is 0x1f40 and becomes 00 00 1f 40.
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (24 - 8 * i)) & 255);
    };
    put(16, w);
    put(20, h);
    // Has to follow both size writes, since the checksum covers them: 4 type bytes and 13 data
    // bytes from offset 12.
    put(29, crc32(b.constData() + 12, 17)); // over the chunk type and data
    // The explicit length is needed because the text starts with zero bytes, which would otherwise
    // end it at once.
    b.append(QByteArray("\0\0\0\0IDAT", 8));
    b.append(4, '\0');
    // An empty chunk has no data, so its checksum covers the type alone.
    put(b.size() - 4, crc32("IDAT", 4));
    return b;
}

// A null code marks a size that must pass; otherwise both the code and the whole message must
// match.
struct SizeCase {
    long long w, h;
    const char* code;
    const char* message;
};

class ImageSizeLimits : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ImageSizeLimits, NameTheLimitThatWasBroken) {
    const SizeCase& c = GetParam();
    auto problem = checkImageSize(c.w, c.h);
    if (!c.code) {
        EXPECT_FALSE(problem);
        return;
    }
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->code, c.code);
    EXPECT_EQ(problem->message, c.message);
}

// Each limit is met alone. 8192 x 7812 is 63995904 px, just inside both; 8193 x 10 has few pixels
// but too long a side; 8000 x 8001 has allowed sides but 64008000 px.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageSizeLimits,
    ::testing::Values(
        SizeCase{8192, 7812, nullptr, nullptr},
        SizeCase{8193, 10, "image-too-large", "Image 8193\u00d710 exceeds max dimension 8192"},
        SizeCase{10, 8193, "image-too-large", "Image 10\u00d78193 exceeds max dimension 8192"},
        SizeCase{8000, 8001, "image-too-large",
                 "Image 8000\u00d78001 (64008000 px) exceeds max 64000000 px"},
        SizeCase{0, 5, "image-invalid-size", "Invalid image dimensions: 0\u00d75"},
        SizeCase{5, -1, "image-invalid-size", "Invalid image dimensions: 5\u00d7-1"}));

TEST(DecodeBitmap, RefusesByTheHeaderBeforeDecoding) {
    ensureGuiApp();
    DecodedBitmap wide = decodeBitmap(pngBytes(8193, 1).toStdString());
    ASSERT_TRUE(wide.problem);
    EXPECT_EQ(wide.problem->code, kImageTooLarge);
    EXPECT_TRUE(wide.image.isNull());
    // Declared 8000 x 8001 with no pixels behind it: refused by the pixel limit, never
    // allocated.
    DecodedBitmap huge = decodeBitmap(pngHeaderOnly(8000, 8001).toStdString());
    ASSERT_TRUE(huge.problem);
    EXPECT_EQ(huge.problem->message, "Image 8000\u00d78001 (64008000 px) exceeds max 64000000 px");
    // The largest size a PNG can declare, whose pixel count does not fit in 32 bits. Any problem
    // will do here, whichever check raises it.
    DecodedBitmap absurd = decodeBitmap(pngHeaderOnly(0x7fffffff, 0x7fffffff).toStdString());
    ASSERT_TRUE(absurd.problem);
}

TEST(DecodeBitmap, BadBytesAreUndecodableNotACrash) {
    ensureGuiApp();
    QByteArray good = pngBytes(20, 20);
    // Empty, without a signature, cut off halfway, and a header within the limits with no pixels
    // behind it. The last shows that a size that passes does not hide a failed decode.
    for (QByteArray bytes : {QByteArray(), QByteArray("not an image"), good.left(good.size() / 2),
                             pngHeaderOnly(100, 100)}) {
        DecodedBitmap d = decodeBitmap(bytes.toStdString());
        ASSERT_TRUE(d.problem) << bytes.size();
        EXPECT_EQ(d.problem->code, kImageUndecodable);
    }
}

TEST(DecodeBitmap, DownscalesForDisplay) {
    ensureGuiApp();
    DecodedBitmap d = decodeBitmap(pngBytes(3000, 1000).toStdString());
    ASSERT_FALSE(d.problem);
    // The longer side comes down to 2048 and the other follows: 1000 * 2048 / 3000 = 682.7,
    // rounded to 683.
    EXPECT_EQ(d.image.size(), QSize(2048, 683));
    EXPECT_EQ(d.image.format(), QImage::Format_ARGB32_Premultiplied);
}

// Bytes by key, counting fetches; keys missing from the map fail.
struct Store {
    // Loads run on a worker, so the loader locks. Tests touch the maps without the lock, but only
    // before a load starts or after waitForIdle.
    std::mutex mutex;
    std::map<std::string, QByteArray> bytes;
    std::map<std::string, int> fetches;
    BitmapLoader loader() {
        // Captures the Store itself, so the Store must outlive any cache that uses the loader.
        return [this](const std::string& key) -> Result<QByteArray> {
            std::lock_guard lock(mutex);
            // Counted before the lookup, so a fetch that fails counts too.
            ++fetches[key];
            auto it = bytes.find(key);
            if (it == bytes.end()) return Error{"asset-unavailable"};
            return it->second;
        };
    }
};

doc::NodePtr imageNode(const std::string& key, double w, double h) {
    return doc::Node::make({{"id", "n-" + key},
                            {"kind", "image"},
                            {"x", 0},
                            {"y", 0},
                            {"width", w},
                            {"height", h},
                            {"imageId", key}});
}

class BitmapCacheTest : public ::testing::Test {
  protected:
    void SetUp() override { ensureGuiApp(); }
    std::unique_ptr<BitmapCache> make(size_t maxEntries = kBitmapCacheMax,
                                      size_t maxBytes = kBitmapByteBudgetMax) {
        // The callbacks write to the fixture's vectors. Tests hold the cache in a local variable,
        // so it is gone before the fixture is.
        BitmapCacheOptions o;
        o.load = store.loader();
        o.onEvent = [this](const BitmapEvent& e) { events.push_back(e.type + ":" + e.key); };
        o.onLoad = [this](const std::string& key) { loaded.push_back(key); };
        o.maxEntries = maxEntries;
        o.maxBytes = maxBytes;
        return createBitmapCache(o);
    }
    Store store;
    std::vector<std::string> events, loaded;
};

TEST_F(BitmapCacheTest, LoadsOncePerKeyOnAWorkerAndAnswersNullMeanwhile) {
    store.bytes["a"] = pngBytes(30, 20);
    auto cache = make();
    auto node = imageNode("a", 30, 20);
    EXPECT_TRUE(cache->get(*node).isNull());
    // Asking again while the load is pending must not start a second one; the fetch count below
    // stays at 1.
    EXPECT_TRUE(cache->get(*node).isNull());
    cache->waitForIdle();
    EXPECT_EQ(cache->get(*node).size(), QSize(30, 20));
    EXPECT_EQ(store.fetches["a"], 1);
    EXPECT_EQ(loaded, std::vector<std::string>{"a"});
    EXPECT_EQ(cache->bytes(), calculateBitmapBytes(cache->get(*node)));
    EXPECT_EQ(calculateBitmapBytes(cache->get(*node)), estimateImageBytes(30, 20));
    EXPECT_EQ(estimateImageBytes(0, 5), 0u);
}

TEST_F(BitmapCacheTest, AFailedKeyShowsAPlaceholderAndRecoversOnRetry) {
    auto cache = make();
    auto node = imageNode("lost", 4000, 3000);
    cache->get(*node);
    cache->waitForIdle();
    EXPECT_TRUE(cache->isFailed("lost"));
    // This call and retryAssetLoad take only a key, so a failure is known outside the cache object
    // as well.
    EXPECT_TRUE(isAssetFailed("lost"));
    QImage placeholder = cache->get(*node);
    // Each side is clamped by itself, so a 4000 x 3000 node gets a square.
    EXPECT_EQ(placeholder.size(), QSize(1024, 1024));
    cache->get(*node); // a failed key is not fetched again by get
    cache->waitForIdle();
    EXPECT_EQ(store.fetches["lost"], 1);
    EXPECT_EQ(events, std::vector<std::string>{"asset-unavailable:lost"}); // once per key

    // The bytes must be in place before the retry, which fetches the key again.
    store.bytes["lost"] = pngBytes(40, 30);
    retryAssetLoad("lost");
    cache->waitForIdle();
    EXPECT_FALSE(isAssetFailed("lost"));
    EXPECT_EQ(cache->get(*node).size(), QSize(40, 30));
    EXPECT_EQ(events.back(), "asset-restored:lost");
}

TEST_F(BitmapCacheTest, ATooLargeImageFailsWithItsEventAndNeverCrashes) {
    store.bytes["wide"] = pngBytes(8193, 1);
    store.bytes["huge"] = pngHeaderOnly(8000, 8001);
    store.bytes["junk"] = QByteArray("\x89PNG\r\n\x1a\n garbage"); // the signature, then junk
    auto cache = make();
    for (const char* key : {"wide", "huge", "junk"})
        cache->get(*imageNode(key, 100, 50));
    cache->waitForIdle();
    for (const char* key : {"wide", "huge", "junk"})
        EXPECT_TRUE(cache->isFailed(key)) << key;
    // Three loads share one wait, so the events are searched and no order among them is assumed.
    EXPECT_NE(std::find(events.begin(), events.end(), "image-too-large:wide"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "image-too-large:huge"), events.end());
    // Junk after the signature gives no readable size, so it must fail without being called too
    // large.
    EXPECT_EQ(std::find(events.begin(), events.end(), "image-too-large:junk"), events.end());
    EXPECT_EQ(cache->get(*imageNode("junk", 100, 50)).size(), QSize(100, 50));
}

TEST_F(BitmapCacheTest, EvictsByBudgetButNeverPinnedKeys) {
    for (const char* k : {"p", "a", "b", "c"})
        store.bytes[k] = pngBytes(10, 10); // 400 bytes each
    // Room for two images of 400 bytes. With p and a the cache holds 800; b would make 1200, so a
    // goes; c then pushes out b. The pinned p stays although it is the oldest.
    auto cache = make(kBitmapCacheMax, 1000);
    cache->setPinnedKeys({"p"});
    for (const char* k : {"p", "a", "b", "c"}) {
        cache->get(k);
        // Waiting after each key fixes the order of arrival, on which the choice of evicted key
        // depends.
        cache->waitForIdle();
    }
    EXPECT_TRUE(cache->contains("p"));
    EXPECT_FALSE(cache->contains("a"));
    EXPECT_FALSE(cache->contains("b"));
    EXPECT_TRUE(cache->contains("c"));
    EXPECT_LE(cache->bytes(), 1000u);
    // By count.
    auto small = make(2);
    for (const char* k : {"a", "b", "c"}) {
        small->get(k);
        small->waitForIdle();
    }
    EXPECT_EQ(small->size(), 2u);
    EXPECT_FALSE(small->contains("a"));
}

TEST(MipFactor, PicksTheLargestPowerOfTwoThatKeepsSixteenPixels) {
    struct Case {
        QSize size;
        double scale;
        int want;
    };
    // The wanted factors keep at least twice the drawn size: at 0.1 the bound is 1 / 0.2 = 5, so
    // 4. At 0.01 the bound is 50 and 32 leaves 1000 / 32 = 31 pixels. For 100 x 40 the short side
    // decides: 40 / 2 = 20 is enough, 40 / 4 = 10 is not. Scale 0 gives 1.
    for (Case c :
         {Case{{1000, 1000}, 0.6, 1}, Case{{1000, 1000}, 0.5, 1}, Case{{1000, 1000}, 0.25, 2},
          Case{{1000, 1000}, 0.1, 4}, Case{{1000, 1000}, 0.01, 32}, Case{{100, 40}, 0.01, 2},
          Case{{20, 20}, 0.01, 1}, Case{{1000, 1000}, 0, 1}})
        EXPECT_EQ(mipFactor(c.size, c.scale), c.want) << c.size.width() << " @ " << c.scale;
}

TEST_F(BitmapCacheTest, DisplayBitmapsComeFromCachedMips) {
    store.bytes["m"] = pngBytes(400, 200);
    auto cache = make();
    cache->get("m");
    cache->waitForIdle();
    EXPECT_EQ(cache->getDisplayBitmap("m", 1).size(), QSize(400, 200));
    // Factor 4 for this scale, so 400 x 200 becomes 100 x 50. The count of 1 below shows that
    // scale 1 stored no mip of its own.
    EXPECT_EQ(cache->getDisplayBitmap("m", 0.1).size(), QSize(100, 50));
    EXPECT_EQ(cache->mipCount(), 1u);
    cache->getDisplayBitmap("m", 0.1);
    EXPECT_EQ(cache->mipCount(), 1u);
    EXPECT_TRUE(cache->getDisplayBitmap("absent", 0.1).isNull());
}

// A crop is stored in the image's own pixels. An image past the display limit is kept
// reduced, and the painter cuts the reduced bitmap at its scale: the right half of a
// 4096-pixel image, red on the left and blue on the right, shows only blue.
TEST_F(BitmapCacheTest, ACropInTheImagesOwnPixelsCutsAReducedBitmapAtItsScale) {
    QImage halves(4096, 64, QImage::Format_ARGB32);
    halves.fill(0xffff0000u);
    for (int y = 0; y < halves.height(); ++y)
        for (int x = 2048; x < halves.width(); ++x)
            halves.setPixel(x, y, 0xff0000ffu);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    halves.save(&buffer, "PNG");
    store.bytes["wide"] = png;
    auto cache = make();
    doc::Json n = {{"id", "img"}, {"kind", "image"}, {"x", 0}, {"y", 0}, {"width", 200},
                   {"height", 50}, {"imageId", "wide"},
                   {"crop", {{"x", 2048}, {"y", 0}, {"width", 2048}, {"height", 64}}}};
    auto page = pageOf(doc::Json::array({n}), 200, 50);
    cache->get(*page.nodes[0]);
    // The bitmap must have arrived before painting, as get answers null until then.
    cache->waitForIdle();
    ASSERT_LT(cache->get(*page.nodes[0]).width(), 4096) << "kept reduced for display";
    // The original size is what lets the crop be scaled: x 2048 of 4096 becomes 1024 in a bitmap
    // 2048 wide. Used unscaled, the crop would start past that bitmap's right edge.
    EXPECT_EQ(cache->sourceSizeOf(*page.nodes[0]), QSize(4096, 64));
    RenderOptions o;
    o.doc = &page;
    o.stageWidth = 200;
    o.stageHeight = 50;
    o.images = cache.get();
    QImage img(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    paintScene(img, o);
    // Samples near both ends as well as the middle, so a crop that starts too far left shows red
    // at x 2. The loose bounds leave room for smoothing where the colours meet.
    for (int x : {2, 50, 100, 150, 197}) {
        QRgb p = img.pixel(x, 25);
        EXPECT_GT(qBlue(p), 200) << x;
        EXPECT_LT(qRed(p), 40) << x;
    }
    // Loaded whole, the same crop draws the same.
    cache->loadFullResolution("wide");
    cache->waitForIdle();
    // Being idle is not taken as proof that the full bitmap is in place, so the test pumps until
    // the cache says so.
    ASSERT_TRUE(pumpUntil([&] { return cache->isFullResolution("wide"); }));
    // An invalid size means the bitmap is already in the image's own pixels and the crop needs no
    // scaling.
    EXPECT_FALSE(cache->sourceSizeOf(*page.nodes[0]).isValid());
    paintScene(img, o);
    EXPECT_GT(qBlue(img.pixel(2, 25)), 200);
    EXPECT_LT(qRed(img.pixel(2, 25)), 40);
}

TEST(AssetPlaceholder, TakesTheNodeSizeClampedTo16Through1024) {
    ensureGuiApp();
    EXPECT_EQ(assetPlaceholder(4000, 3000).size(), QSize(1024, 1024));
    EXPECT_EQ(assetPlaceholder(200, 100).size(), QSize(200, 100));
    EXPECT_EQ(assetPlaceholder(4, 4).size(), QSize(16, 16));
    // Zero is not clamped up to 16 but replaced by a default of 256.
    EXPECT_EQ(assetPlaceholder(0, 0).size(), QSize(256, 256));
    QImage p = assetPlaceholder(200, 200);
    EXPECT_EQ(p.pixel(2, 2), 0u);            // outside the rounded square
    EXPECT_GT(qAlpha(p.pixel(100, 150)), 0); // inside it
}

TEST(NodeColorAt, PrefersTheHexFillElseAveragesOpaqueBitmapPixels) {
    ensureGuiApp();
    auto filled = doc::Node::make({{"id", "r"},
                                   {"kind", "rect"},
                                   {"x", 0},
                                   {"y", 0},
                                   {"width", 10},
                                   {"height", 10},
                                   {"fill", "#12ab34"}});
    // The empty bitmap shows that a hex fill is enough by itself.
    EXPECT_EQ(nodeColorAt(*filled, {}, {5, 5}, 1), QColor("#12ab34"));
    auto image = imageNode("x", 10, 10);
    QImage bmp(20, 20, QImage::Format_ARGB32);
    bmp.fill(Qt::transparent);
    // Opaque columns alternate between red 100 and 200, and those from 10 on are transparent. The
    // sample below meets columns 8 and 9, so (100 + 200) / 2 = 150; counting transparent pixels
    // would lower it.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            bmp.setPixel(x, y, x % 2 ? qRgb(200, 0, 0) : qRgb(100, 0, 0));
    auto c = nodeColorAt(*image, bmp, {5, 5}, 2); // bitmap square 8..12: 2 columns opaque
    ASSERT_TRUE(c);
    EXPECT_EQ(c->red(), 150);
    // The point is in node units: 9 of 10 lands at 18 of 20 in the bitmap, well inside the
    // transparent half.
    EXPECT_FALSE(nodeColorAt(*image, bmp, {9, 9}, 1)); // all transparent there
    EXPECT_FALSE(nodeColorAt(*image, QImage(), {5, 5}, 1));
}

} // namespace
} // namespace zuv::canvas
