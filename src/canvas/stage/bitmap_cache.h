#pragma once
// Decoded bitmaps of image nodes by image key (the node's `imageId`, else its `src`),
// least recently used first out, within BITMAP_CACHE_MAX entries and
// BITMAP_BYTE_BUDGET_MAX bytes (width x height x 4 each). Pinned keys are never evicted.
//
// get() never waits: a miss starts one load per key on a worker thread (fetch the bytes
// through the loader, decode, check the size limits, downscale for display) and answers a
// null image until the bitmap arrives. Results, events and onLoad are delivered on the
// thread that created the cache. get() and the ImageSource calls may come from any thread.
//
// A failed load (no bytes, undecodable, too large) marks the key failed, keeps a placeholder
// of the node's size for it and emits "asset-unavailable" once per key; a too-large image
// also emits "image-too-large". retryAssetLoad() retries every cache that failed a key; a
// later success emits "asset-restored".

#include "image_limits.h"
#include "lru_cache.h"

#include "canvas/render/render_options.h"
#include "document/file/asset.h"
#include "document/geometry.h"
#include "document/result.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zuv::canvas {

inline constexpr size_t kBitmapCacheMax = 128;                    // BITMAP_CACHE_MAX
inline constexpr size_t kBitmapByteBudgetMax = size_t(256) << 20; // BITMAP_BYTE_BUDGET_MAX
inline constexpr size_t kMipCacheMax = 64;
inline constexpr size_t kMipByteBudget = size_t(64) << 20;

inline constexpr const char* kAssetUnavailable = "asset-unavailable";
inline constexpr const char* kAssetRestored = "asset-restored";

size_t calculateBitmapBytes(const QImage& image);             // width x height x 4
size_t estimateImageBytes(long long width, long long height); // 0 for non-positive sides

struct BitmapEvent {
    std::string type; // kAssetUnavailable, kAssetRestored, kImageTooLarge
    std::string key;
    std::string message; // the decode problem's text, when there is one
};

// Fetches the encoded bytes of a key; runs on a worker thread. An error code on failure.
using BitmapLoader = std::function<Result<QByteArray>(const std::string& key)>;

// Reads keys as image ids of `assets` (may be null), else as URLs (image_urls.h: data:,
// file:, http:, https:). `assets` must outlive the loader and answer from any thread.
BitmapLoader assetBitmapLoader(const doc::file::AssetSource* assets);

struct BitmapCacheOptions {
    BitmapLoader load;
    std::function<void(const std::string& key)> onLoad; // a bitmap (or placeholder) arrived
    std::function<void(const BitmapEvent&)> onEvent;
    size_t maxEntries = kBitmapCacheMax;
    size_t maxBytes = kBitmapByteBudgetMax;
    int workerThreads = 2;
};

class BitmapCache : public ImageSource {
  public:
    explicit BitmapCache(BitmapCacheOptions options);
    ~BitmapCache() override; // waits for running loads; their results are dropped

    // The bitmap for the node's key; its placeholder when the key failed; null while it
    // loads or when the node has no key.
    QImage get(const doc::Node& node);
    // By key; `nodeWidth` x `nodeHeight` sizes a placeholder (0: the default 256).
    QImage get(const std::string& key, double nodeWidth = 0, double nodeHeight = 0);
    static std::string keyOf(const doc::Node& node);

    QImage bitmapOf(const doc::Node& node) const override;
    QSize sourceSizeOf(const doc::Node& node) const override;
    QImage imageFor(std::string_view idOrUrl) const override;

    void setPinnedKeys(std::unordered_set<std::string> keys);
    // Pixels answered for `key` instead of its stored bitmap while they are being painted
    // (a paint stroke's live buffer): no load starts for it. Clear to go back.
    void setLiveBitmap(const std::string& key, QImage image);
    void clearLiveBitmap(const std::string& key);
    // Decoded pixels under `key` as if they had just loaded (an edit's result, shown before
    // its bytes reach the store); a failed state of the key is forgotten.
    void put(const std::string& key, QImage image);
    // Whether the key's bitmap holds every pixel of its image: put() ones, and decoded ones
    // shorter than kDisplayMaxSide on both sides (longer ones are kept downscaled).
    bool isFullResolution(const std::string& key) const;
    // Loads the key's image again without the display downscale (an edit of its pixels needs
    // them all) and puts it in place of the smaller bitmap; onLoad follows. One such load per
    // key at a time; nothing for a key already whole.
    void loadFullResolution(const std::string& key);
    // Loads a failed key again; false when it had not failed.
    bool retry(const std::string& key);
    bool isFailed(const std::string& key) const;
    // A smaller copy of the key's bitmap for drawing at `scale` (display pixels per bitmap
    // pixel): the mip level of mipFactor(); the bitmap itself when no mip applies.
    QImage getDisplayBitmap(const std::string& key, double scale);

    bool contains(const std::string& key) const;
    size_t size() const;
    size_t bytes() const;
    size_t mipCount() const;
    int loadsStarted() const;
    size_t loadsInFlight() const; // started and not delivered yet
    // Blocks until no load runs and delivers their results (tests and benchmarks only).
    void waitForIdle();

  private:
    void startLoad(const std::string& key);
    void finishLoad(const std::string& key, DecodedBitmap decoded, std::string loadError);
    void dropMips(const std::vector<std::string>& keys);

    BitmapCacheOptions options_;
    QObject context_;
    QThreadPool pool_;
    mutable std::mutex mutex_;
    LruCache<QImage> bitmaps_;
    LruCache<QImage> mips_{kMipCacheMax, kMipByteBudget};
    std::unordered_set<std::string> loading_, failed_;
    std::unordered_map<std::string, std::pair<double, double>> sizes_; // node size per key
    std::unordered_map<std::string, QImage> placeholders_;
    std::unordered_map<std::string, QImage> live_;
    std::unordered_set<std::string> full_, fullLoading_;
    std::unordered_map<std::string, QSize> sources_; // own size of images kept reduced
    int loadsStarted_ = 0;
};

std::unique_ptr<BitmapCache> createBitmapCache(BitmapCacheOptions options);

// Across every live cache.
void retryAssetLoad(const std::string& key);
bool isAssetFailed(const std::string& key);

// The downscale factor for drawing a bitmap of `size` at `scale`: 1 unless the scale is
// below 0.5; else the largest power of two f with 2f <= 1 / scale whose size divided by f
// stays at least 16 pixels on both sides.
int mipFactor(QSize size, double scale);

// The placeholder of a failed image: a canvas of the node size clamped to 16...1024 per
// side (256 for an unknown size) with a rounded square, a sun and a mountain line.
QImage assetPlaceholder(double nodeWidth, double nodeHeight);

// The node's six-digit hex `fill`, else the mean colour of the non-transparent pixels of
// `bitmap` in the square of side 2 x radius + 1 around `point` (node-local units, mapped
// onto the bitmap stretched over the node). Nothing when neither gives a colour.
std::optional<QColor> nodeColorAt(const doc::Node& node, const QImage& bitmap, doc::Point point,
                                  double radius);

} // namespace zuv::canvas
