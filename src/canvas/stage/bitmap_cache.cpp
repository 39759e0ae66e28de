/*
 * Keeps decoded images by key for drawing and loads missing ones in the background. A lookup that
 * misses queues a load on the cache's own thread pool and returns a null image; the worker's
 * result comes back as a queued call on `context_`, where it is stored or the key is marked
 * failed. One mutex guards the maps and sets these steps share, and it is released before the
 * `onEvent` and `onLoad` handlers run. A process-wide registry lets the free functions reach the
 * caches that exist. The last two functions draw a placeholder and sample a colour without
 * touching a cache.
 */
#include "bitmap_cache.h"

#include "image_urls.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRunnable>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace zuv::canvas {

namespace {

// Taken before a cache's own `mutex_` (see retryAssetLoad), so code that holds `mutex_` must not
// take this one.
std::mutex registryMutex;
std::vector<BitmapCache*>& registry() {
    static std::vector<BitmapCache*> caches;
    return caches;
}

} // namespace

size_t calculateBitmapBytes(const QImage& image) {
    return image.isNull() ? 0 : size_t(image.width()) * size_t(image.height()) * 4;
}

// The sign check comes before the casts: a negative side turned into size_t would become a huge
// number.
size_t estimateImageBytes(long long width, long long height) {
    return width <= 0 || height <= 0 ? 0 : size_t(width) * size_t(height) * 4;
}

// The loader keeps the bare `assets` pointer and runs on pool threads, so the source must outlive
// it and bear calls from there. An asset without bytes counts as missing, and the key is then
// tried as a URL.
BitmapLoader assetBitmapLoader(const doc::file::AssetSource* assets) {
    return [assets](const std::string& key) -> Result<QByteArray> {
        std::optional<doc::file::Asset> asset;
        if (assets) asset = assets->readAsset(key);
        if (asset && asset->hasBytes()) {
            std::string_view v = asset->bytes.view();
            // Copies the bytes, since the view points into `asset`, which ends with this call.
            return QByteArray(v.data(), qsizetype(v.size()));
        }
        if (isImageUrl(key)) return readImageUrl(key);
        return Error{kAssetUnavailable};
    };
}

BitmapCache::BitmapCache(BitmapCacheOptions options)
    : options_(std::move(options)), bitmaps_(options_.maxEntries, options_.maxBytes) {
    pool_.setMaxThreadCount(std::max(1, options_.workerThreads));
    std::lock_guard lock(registryMutex);
    registry().push_back(this);
}

// Leaves the registry first, so that retryAssetLoad can no longer start work here. Loads still
// queued are then discarded and running ones waited for, because their tasks use `this`.
BitmapCache::~BitmapCache() {
    {
        std::lock_guard lock(registryMutex);
        auto& r = registry();
        r.erase(std::remove(r.begin(), r.end(), this), r.end());
    }
    pool_.clear();
    pool_.waitForDone();
}

std::unique_ptr<BitmapCache> createBitmapCache(BitmapCacheOptions options) {
    return std::make_unique<BitmapCache>(std::move(options));
}

std::string BitmapCache::keyOf(const doc::Node& node) {
    std::string id = node.string("imageId");
    return id.empty() ? node.string("src") : id;
}

QImage BitmapCache::get(const doc::Node& node) {
    return get(keyOf(node), node.width(), node.height());
}

// Looks in order at live bitmaps, kept bitmaps and failures, and starts a load only when none of
// them knows the key. A failed key is not loaded again by drawing it; that takes retry() or put().
QImage BitmapCache::get(const std::string& key, double nodeWidth, double nodeHeight) {
    if (key.empty()) return {};
    std::unique_lock lock(mutex_);
    if (!live_.empty())
        if (auto it = live_.find(key); it != live_.end()) return it->second;
    if (QImage* hit = bitmaps_.get(key)) return *hit;
    // The first usable size stays: after 100 x 50, a later 400 x 300 changes nothing. finishLoad()
    // sizes the placeholder from it.
    if (nodeWidth > 0 && nodeHeight > 0) sizes_.try_emplace(key, nodeWidth, nodeHeight);
    if (failed_.count(key)) {
        auto it = placeholders_.find(key);
        return it == placeholders_.end() ? QImage() : it->second;
    }
    // The insert succeeds only for the first caller, so frames drawn during a load do not queue it
    // again.
    if (loading_.insert(key).second) startLoad(key);
    return {};
}

// A live bitmap hides whatever is kept under the key until it is cleared, and it does not count
// towards the entry and byte limits.
void BitmapCache::setLiveBitmap(const std::string& key, QImage image) {
    std::lock_guard lock(mutex_);
    live_[key] = std::move(image);
}

void BitmapCache::clearLiveBitmap(const std::string& key) {
    std::lock_guard lock(mutex_);
    live_.erase(key);
}

void BitmapCache::put(const std::string& key, QImage image) {
    if (key.empty() || image.isNull()) return;
    std::lock_guard lock(mutex_);
    failed_.erase(key);
    placeholders_.erase(key);
    // Measured before the image is moved from; inside the call below, the order of the arguments
    // would not be certain.
    size_t bytes = calculateBitmapBytes(image);
    full_.insert(key);
    sources_.erase(key);
    // Mips of the old pixels would otherwise still be served for the new image. The next line does
    // the same for the keys that storing this one pushed out.
    dropMips({key});
    dropMips(bitmaps_.put(key, std::move(image), bytes));
}

// Both tests are needed, as a key stays in `full_` after its bitmap has been evicted.
bool BitmapCache::isFullResolution(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return full_.count(key) > 0 && bitmaps_.contains(key);
}

// Runs apart from the normal load, with its own in-flight set, so both may be under way for one
// key; finishLoad() then keeps the whole image. A failure here leaves the key's state as it was,
// and a later call may try again.
void BitmapCache::loadFullResolution(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (key.empty() || (full_.count(key) && bitmaps_.contains(key)) ||
        !fullLoading_.insert(key).second)
        return;
    BitmapLoader load = options_.load;
    pool_.start(QRunnable::create([this, key, load] {
        QImage image;
        if (load)
            if (Result<QByteArray> bytes = load(key); bytes.ok())
                if (Result<QImage> decoded =
                        decodeImage(std::string_view(bytes->constData(), size_t(bytes->size())));
                    decoded.ok())
                    image = decoded.value();
        QMetaObject::invokeMethod(
            &context_,
            [this, key, image] {
                {
                    std::lock_guard lock(mutex_);
                    fullLoading_.erase(key);
                }
                if (image.isNull()) return; // the downscaled bitmap stays
                put(key, image);
                if (options_.onLoad) options_.onLoad(key);
            },
            Qt::QueuedConnection);
    }));
}

// Const only in its signature: a miss starts a load, as in get().
QImage BitmapCache::bitmapOf(const doc::Node& node) const {
    return const_cast<BitmapCache*>(this)->get(node);
}

// An invalid size means that no differing source size is recorded: the bitmap has its source's
// size, or the key is not loaded.
QSize BitmapCache::sourceSizeOf(const doc::Node& node) const {
    std::lock_guard lock(mutex_);
    auto it = sources_.find(keyOf(node));
    return it == sources_.end() ? QSize() : it->second;
}

QImage BitmapCache::imageFor(std::string_view idOrUrl) const {
    return const_cast<BitmapCache*>(this)->get(std::string(idOrUrl));
}

// Called with mutex_ held.
void BitmapCache::startLoad(const std::string& key) {
    ++loadsStarted_;
    BitmapLoader load = options_.load;
    pool_.start(QRunnable::create([this, key, load] {
        DecodedBitmap decoded;
        std::string error;
        if (!load) {
            error = kAssetUnavailable;
        } else {
            Result<QByteArray> bytes = load(key);
            if (!bytes.ok())
                error = bytes.error();
            else
                decoded = decodeBitmap(std::string_view(bytes->constData(), size_t(bytes->size())));
        }
        // Even a missing loader reports through the queue. startLoad() runs with `mutex_` held,
        // and finishLoad() takes that mutex itself.
        QMetaObject::invokeMethod(
            &context_, [this, key, decoded, error] { finishLoad(key, decoded, error); },
            Qt::QueuedConnection);
    }));
}

// Events are gathered under the lock and sent after it, so a handler may call back into the cache.
// `onLoad` runs after failures too.
void BitmapCache::finishLoad(const std::string& key, DecodedBitmap decoded, std::string loadError) {
    std::vector<BitmapEvent> events;
    {
        std::lock_guard lock(mutex_);
        loading_.erase(key);
        bool ok = loadError.empty() && !decoded.problem && !decoded.image.isNull();
        if (ok && full_.count(key) && bitmaps_.contains(key)) {
            // The whole image arrived first (loadFullResolution): keep it.
        } else if (ok) {
            if (failed_.erase(key)) events.push_back({kAssetRestored, key, {}});
            placeholders_.erase(key);
            // A longer side below the limit proves that nothing was scaled down. A side exactly at
            // the limit could be either, so it is not counted as full.
            if (std::max(decoded.image.width(), decoded.image.height()) < kDisplayMaxSide)
                full_.insert(key);
            else
                full_.erase(key); // maybe downscaled: loadFullResolution() has them all
            if (decoded.source.isValid() && decoded.source != decoded.image.size())
                sources_[key] = decoded.source;
            else
                sources_.erase(key);
            size_t bytes = calculateBitmapBytes(decoded.image);
            dropMips(bitmaps_.put(key, std::move(decoded.image), bytes));
        } else {
            // An oversized image is reported on every attempt, but kAssetUnavailable only when the
            // key first fails. A retry that is again too large therefore sends one event, not two.
            if (decoded.problem && decoded.problem->code == kImageTooLarge)
                events.push_back({kImageTooLarge, key, decoded.problem->message});
            if (failed_.insert(key).second)
                events.push_back({kAssetUnavailable, key,
                                  decoded.problem ? decoded.problem->message : loadError});
            if (auto size = sizes_.find(key); size != sizes_.end())
                placeholders_[key] = assetPlaceholder(size->second.first, size->second.second);
        }
    }
    if (options_.onEvent)
        for (const BitmapEvent& e : events)
            options_.onEvent(e);
    if (options_.onLoad) options_.onLoad(key);
}

// Called with mutex_ held.
void BitmapCache::dropMips(const std::vector<std::string>& keys) {
    // Mip keys read "key@factor". Testing for the '@' keeps "img1" from dropping the mips of
    // "img10".
    for (const std::string& k : keys)
        mips_.removeIf([&](const std::string& mipKey, const QImage&) {
            return mipKey.size() > k.size() && mipKey.compare(0, k.size(), k) == 0 &&
                   mipKey[k.size()] == '@';
        });
}

void BitmapCache::setPinnedKeys(std::unordered_set<std::string> keys) {
    std::lock_guard lock(mutex_);
    dropMips(bitmaps_.setPinned(std::move(keys)));
}

// The key stays in `failed_` while the retry runs, so get() goes on returning the placeholder and
// finishLoad() can tell that the asset was restored. True also when a load was already under way.
bool BitmapCache::retry(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!failed_.count(key)) return false;
    if (loading_.insert(key).second) startLoad(key);
    return true;
}

bool BitmapCache::isFailed(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return failed_.count(key) > 0;
}

bool BitmapCache::contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return bitmaps_.contains(key);
}

size_t BitmapCache::size() const {
    std::lock_guard lock(mutex_);
    return bitmaps_.size();
}

size_t BitmapCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bitmaps_.bytes();
}

size_t BitmapCache::mipCount() const {
    std::lock_guard lock(mutex_);
    return mips_.size();
}

int BitmapCache::loadsStarted() const {
    std::lock_guard lock(mutex_);
    return loadsStarted_;
}

size_t BitmapCache::loadsInFlight() const {
    std::lock_guard lock(mutex_);
    return loading_.size();
}

void BitmapCache::waitForIdle() {
    // Loops because a handler run by the delivered results may start further loads. The lock is
    // taken only after delivery, since those results need it.
    for (;;) {
        pool_.waitForDone();
        QCoreApplication::sendPostedEvents(&context_);
        std::lock_guard lock(mutex_);
        if (loading_.empty()) return;
    }
}

// Picks the largest power of two that leaves the mip at least twice the drawn size and both sides
// at least 16 pixels. For 1000 x 1000 at scale 0.1, 4 and 8 fit within 1 / scale = 10 but 16 does
// not, so the factor is 4: a 250 pixel mip drawn at 100. A scale of 0.3 gives 1, and so does NaN.
int mipFactor(QSize size, double scale) {
    if (!(scale > 0) || scale >= 0.5 || !std::isfinite(scale)) return 1;
    int f = 1;
    while (f < (1 << 20) && 2.0 * (2 * f) <= 1 / scale && size.width() / (2 * f) >= 16 &&
           size.height() / (2 * f) >= 16)
        f *= 2;
    return f;
}

// Never starts a load: a key without a kept bitmap gives a null image, and live bitmaps are not
// consulted.
QImage BitmapCache::getDisplayBitmap(const std::string& key, double scale) {
    std::lock_guard lock(mutex_);
    QImage* bitmap = bitmaps_.get(key);
    if (!bitmap) return {};
    int f = mipFactor(bitmap->size(), scale);
    if (f == 1) return *bitmap;
    std::string mipKey = key + "@" + std::to_string(f);
    if (QImage* mip = mips_.get(mipKey)) return *mip;
    QImage mip = *bitmap;
    for (int level = 1; level < f; level *= 2) // halving keeps every source pixel in play
        mip = mip.scaled(std::max(1, mip.width() / 2), std::max(1, mip.height() / 2),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    mips_.put(mipKey, mip, calculateBitmapBytes(mip));
    return mip;
}

void retryAssetLoad(const std::string& key) {
    // Held for the whole loop, so no cache can finish its destructor while it is being called.
    std::lock_guard lock(registryMutex);
    for (BitmapCache* c : registry())
        c->retry(key);
}

bool isAssetFailed(const std::string& key) {
    std::lock_guard lock(registryMutex);
    for (BitmapCache* c : registry())
        if (c->isFailed(key)) return true;
    return false;
}

QImage assetPlaceholder(double nodeWidth, double nodeHeight) {
    auto side = [](double v) {
        return std::isfinite(v) && v > 0 ? int(std::clamp(std::round(v), 16.0, 1024.0)) : 256;
    };
    int w = side(nodeWidth), h = side(nodeHeight);
    // One unusable side makes both 256: 300 x 0 gives a 256 x 256 square.
    if (!(nodeWidth > 0 && nodeHeight > 0)) w = h = 256;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // For 200 x 100 the box is 60 wide, at (70, 20). At the smallest size, 16 x 16, it fills the
    // whole image.
    double s = std::max(16.0, 0.6 * std::min(w, h));
    QRectF box((w - s) / 2, (h - s) / 2, s, s);
    double line = std::max(1.0, s / 48);
    p.setPen(QPen(QColor(148, 163, 184, int(std::lround(0.9 * 255))), line));
    p.setBrush(QColor(100, 116, 139, int(std::lround(0.18 * 255))));
    p.drawRoundedRect(box, s * 0.12, s * 0.12);
    // A sun in the upper right and a mountain line across the lower half.
    p.setBrush(Qt::NoBrush);
    double r = s * 0.09;
    p.drawEllipse(QPointF(box.x() + s * 0.68, box.y() + s * 0.32), r, r);
    QPainterPath m;
    m.moveTo(box.x() + s * 0.14, box.y() + s * 0.78);
    m.lineTo(box.x() + s * 0.4, box.y() + s * 0.48);
    m.lineTo(box.x() + s * 0.58, box.y() + s * 0.66);
    m.lineTo(box.x() + s * 0.7, box.y() + s * 0.56);
    m.lineTo(box.x() + s * 0.86, box.y() + s * 0.78);
    p.drawPath(m);
    return img;
}

std::optional<QColor> nodeColorAt(const doc::Node& node, const QImage& bitmap, doc::Point point,
                                  double radius) {
    std::string fill = node.string("fill");
    // Only the exact #rrggbb form answers here, without looking at the bitmap; other fills fall
    // through to the pixels.
    if (fill.size() == 7 && fill[0] == '#' &&
        std::all_of(fill.begin() + 1, fill.end(), [](char c) { return std::isxdigit(uint8_t(c)); }))
        return QColor(QString::fromStdString(fill));
    if (bitmap.isNull() || !(node.width() > 0) || !(node.height() > 0)) return std::nullopt;
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
    // Unpremultiplied, so that translucent pixels add their real colour and not a darkened one.
    QImage img = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Scales node units to bitmap pixels: on a 200 wide node with a 400 pixel bitmap, x = 30
    // becomes pixel 60. The radius is not scaled; it counts bitmap pixels, so 2 samples a 5 x 5
    // square.
    double sx = img.width() / node.width(), sy = img.height() / node.height();
    int cx = int(std::floor(point.x * sx)), cy = int(std::floor(point.y * sy));
    int r = int(std::clamp(std::isfinite(radius) ? std::round(radius) : 0.0, 0.0, 256.0));
    double sum[3] = {0, 0, 0};
    long long n = 0;
    // The square is cut to the bitmap. If it lies wholly outside, or all its pixels are fully
    // transparent, `n` stays 0 and there is no colour.
    for (int y = std::max(0, cy - r); y <= std::min(img.height() - 1, cy + r); ++y)
        for (int x = std::max(0, cx - r); x <= std::min(img.width() - 1, cx + r); ++x) {
            QRgb px = img.pixel(x, y);
            if (qAlpha(px) == 0) continue;
            sum[0] += qRed(px);
            sum[1] += qGreen(px);
            sum[2] += qBlue(px);
            ++n;
        }
    if (n == 0) return std::nullopt;
    return QColor(int(std::lround(sum[0] / n)), int(std::lround(sum[1] / n)),
                  int(std::lround(sum[2] / n)));
}

} // namespace zuv::canvas
