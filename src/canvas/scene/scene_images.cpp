/*
 * Keeps one entry per image URL and takes it from loading to a decoded image or a failure text.
 * `start` makes the entry and launches the work: a data URL goes straight to the one-thread pool,
 * a fetched one passes through its network reply and `decode` first. Results end in `finish`,
 * which runs on the thread of `context_`; the pool's jobs do not touch `entries_`. `finish` then
 * calls the invalidate handler and lets `checkWaiters` end waits. A generation number in the entry
 * ties a result to the load that asked for it.
 */
#include "scene_images.h"

#include "canvas/stage/bitmap_cache.h"
#include "canvas/stage/image_limits.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <unordered_set>

namespace zuv::canvas {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    // The length test comes first: std::equal reads as many characters from `text` as `prefix`
    // has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

} // namespace

std::string imageResourceUnavailable(std::string_view url) {
    return "Unable to load Skia image resource: " + std::string(url);
}

std::string imageRequestFailed(int status, std::string_view url) {
    return "Skia image request failed (" + std::to_string(status) + "): " + std::string(url);
}

std::string resourcesTimedOut(int timeoutMs) {
    return "Skia resources did not load within " + std::to_string(timeoutMs) + "ms";
}

bool isImageResourceUrl(std::string_view key) {
    for (std::string_view scheme : {"data:", "http://", "https://", "file:", "blob:"})
        if (startsWithNoCase(key, scheme)) return true;
    return false;
}

// Doubles are dropped by `seen`, whose views borrow the strings passed to `add`; views into `urls`
// could dangle when that vector grows and moves its strings.
std::vector<std::string> collectSceneImageUrls(const RenderScene& scene) {
    std::vector<std::string> urls;
    std::unordered_set<std::string_view> seen;
    auto add = [&](const std::string& key) {
        if (isImageResourceUrl(key) && seen.insert(key).second) urls.push_back(key);
    };
    for (const RenderElement& e : scene.elements) {
        // A hidden element names no URLs, so hiding the last user of an image makes `update`
        // release it, unless it was preloaded.
        if (!e.visible) continue;
        for (const ElementPaint& p : e.fills)
            add(p.imageUrl);
        for (const ElementStroke& s : e.strokes)
            add(s.imageUrl);
        add(e.imageUrl);
        if (e.maskType == "alpha") add(e.maskId);
    }
    return urls;
}

// One pending `waitFor`. The list and the timeout timer both hold it, and whichever sets `fired`
// first is the one that calls `done`.
struct SceneImages::Waiter {
    std::vector<std::string> urls;
    std::function<void(std::string)> done;
    bool fired = false;
};

SceneImages::SceneImages(const ImageSource* resolver)
    : resolver_(resolver), context_(std::make_unique<QObject>()) {
    // One decoder: the machine is shared with the UI and the painter.
    pool_.setMaxThreadCount(1);
}

SceneImages::~SceneImages() {
    // Must come first: a running job holds the bare `context_` pointer and posts its result to it,
    // so that object has to outlive the pool's work.
    pool_.waitForDone();
    context_.reset(); // drops the results still queued for it, and the network
}

void SceneImages::update(const RenderScene& scene) {
    const std::vector<std::string> urls = collectSceneImageUrls(scene);
    const std::unordered_set<std::string> needed(urls.begin(), urls.end());
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (needed.count(it->first) || preloaded_.count(it->first)) {
            ++it;
            continue;
        }
        // Out first: its result, if any still comes (an abort reports at once), finds no
        // entry and is dropped.
        QPointer<QNetworkReply> reply = it->second.reply;
        // `reply` is a copy because this destroys the entry that held it.
        it = entries_.erase(it);
        if (reply) reply->abort();
    }
    for (const std::string& url : urls)
        if (!entries_.count(url)) start(url);
    // Releasing can end a wait too: a URL without an entry no longer counts as loading.
    checkWaiters();
}

void SceneImages::preload(const std::string& url) {
    if (!isImageResourceUrl(url)) return;
    preloaded_.insert(url);
    if (!entries_.count(url)) start(url);
}

void SceneImages::start(const std::string& url) {
    // If a URL is released while load 4 runs and is then asked for again as load 7, the late
    // result of 4 finds generation 7 in the entry and is discarded.
    const uint64_t generation = ++generation_;
    Entry entry;
    entry.generation = generation;
    // The entry goes in before any work is launched, since `finish` drops a result that finds
    // none. It also makes the callers' `entries_.count` checks skip a URL already under way.
    entries_[url] = std::move(entry);
    ++started_;
    QObject* context = context_.get();
    if (startsWithNoCase(url, "data:")) {
        pool_.start([this, context, url, generation] {
            ImageDecode d = decodeImageDataUrl(url);
            QMetaObject::invokeMethod(
                context,
                [this, url, generation, d = std::move(d)]() mutable {
                    finish(url, generation, std::move(d.image), std::move(d.failure));
                },
                Qt::QueuedConnection);
        });
        return;
    }
    const QUrl target(QString::fromStdString(url));
    // Failing through the queue keeps `finish`, and the handlers it calls, from running inside the
    // caller's loop over URLs.
    if (startsWithNoCase(url, "blob:") || !target.isValid()) {
        QMetaObject::invokeMethod(
            context,
            [this, url, generation] { finish(url, generation, {}, imageResourceUnavailable(url)); },
            Qt::QueuedConnection);
        return;
    }
    if (!network_) network_ = new QNetworkAccessManager(context);
    QNetworkReply* reply = network_->get(QNetworkRequest(target));
    // Kept so that `update` can abort the fetch when the scene drops the URL.
    entries_[url].reply = reply;
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, context,
                     [reply, tooLarge, limit = maxDownloadBytes_](qint64 received, qint64 total) {
                         // `total` is -1 while the length is unknown, which passes the limit, so
                         // `received` decides then. A known length over the limit stops the fetch
                         // at the first report.
                         if (*tooLarge || (received <= limit && total <= limit)) return;
                         *tooLarge = true;
                         // Comes after the flag is set: aborting emits `finished`, whose handler
                         // reads the flag to choose the failure text.
                         reply->abort();
                     });
    QObject::connect(
        reply, &QNetworkReply::finished, context, [this, reply, url, generation, tooLarge] {
            // The reply is still emitting its signal here, so it cannot be deleted on the spot.
            reply->deleteLater();
            if (*tooLarge) {
                finish(url, generation, {}, imageResourceUnavailable(url));
                return;
            }
            // Reads as 0 when there was no HTTP answer, as with a file: URL or a failed
            // connection. A 404 thus yields the text with its status, a refused connection the
            // plain unavailable one.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() != QNetworkReply::NoError || status >= 400) {
                finish(url, generation, {},
                       status > 0 ? imageRequestFailed(status, url)
                                  : imageResourceUnavailable(url));
                return;
            }
            decode(url, generation, reply->readAll());
        });
}

void SceneImages::decode(const std::string& url, uint64_t generation, QByteArray bytes) {
    auto it = entries_.find(url);
    if (it == entries_.end() || it->second.generation != generation) return; // released
    QObject* context = context_.get();
    pool_.start([this, context, url, generation, bytes = std::move(bytes)] {
        ImageDecode d = decodeImageBytes(bytes, url);
        QMetaObject::invokeMethod(
            context,
            [this, url, generation, d = std::move(d)]() mutable {
                finish(url, generation, std::move(d.image), std::move(d.failure));
            },
            Qt::QueuedConnection);
    });
}

void SceneImages::finish(const std::string& url, uint64_t generation, QImage image,
                         std::string failure) {
    auto it = entries_.find(url);
    // Released, or asked for again since: this result is stale.
    if (it == entries_.end() || it->second.generation != generation) return;
    Entry& e = it->second;
    // Ready takes both an empty failure and a real image. A null image without a text becomes
    // Failed and gets the undecodable message, so a failed entry has a text to show.
    e.state = failure.empty() && !image.isNull() ? State::Ready : State::Failed;
    e.image = e.state == State::Ready ? std::move(image) : QImage();
    e.failure = e.state == State::Failed ? (failure.empty() ? imageUndecodable(url) : failure)
                                         : std::string();
    // The entry is complete by now and `e` is not used again: the handler may call `update`, which
    // can erase it.
    if (onInvalidate_) onInvalidate_();
    checkWaiters();
}

// URLs not asked for yet are started here, so the wait does not depend on an earlier `update`.
// When nothing is loading, `done` runs before this returns, from the closing `checkWaiters`;
// callers must be ready for that.
void SceneImages::waitFor(const RenderScene& scene, int timeoutMs,
                          std::function<void(std::string)> done) {
    auto w = std::make_shared<Waiter>();
    w->urls = collectSceneImageUrls(scene);
    w->done = done ? std::move(done) : [](std::string) {};
    for (const std::string& url : w->urls)
        if (!entries_.count(url)) start(url);
    waiters_.push_back(w);
    const int ms = std::max(0, timeoutMs);
    // Bound to `context_`, so destroying the object cancels the timeout. Even 0 ms fires from the
    // event loop, after the direct check below.
    QTimer::singleShot(ms, context_.get(), [this, w, ms] {
        if (w->fired) return;
        w->fired = true;
        waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), w), waiters_.end());
        w->done(resourcesTimedOut(ms));
    });
    checkWaiters();
}

// A wait ends when none of its URLs is in the Loading state: failed and released ones count as
// finished, and an empty list ends at once.
void SceneImages::checkWaiters() {
    auto settled = [this](const Waiter& w) {
        return std::none_of(w.urls.begin(), w.urls.end(), [this](const std::string& url) {
            auto it = entries_.find(url);
            return it != entries_.end() && it->second.state == State::Loading;
        });
    };
    // A waiter's handler may start another wait: take the finished ones out first.
    std::vector<std::shared_ptr<Waiter>> ready;
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (!(*it)->fired && settled(**it)) {
            (*it)->fired = true;
            ready.push_back(*it);
            it = waiters_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& w : ready)
        w->done(std::string());
}

std::optional<SceneImages::State> SceneImages::state(const std::string& url) const {
    auto it = entries_.find(url);
    if (it == entries_.end()) return std::nullopt;
    return it->second.state;
}

std::string SceneImages::failure(const std::string& url) const {
    auto it = entries_.find(url);
    return it == entries_.end() ? std::string() : it->second.failure;
}

QImage SceneImages::imageFor(std::string_view key) const {
    auto it = entries_.find(std::string(key));
    if (it == entries_.end()) return resolver_ ? resolver_->imageFor(key) : QImage();
    switch (it->second.state) {
    case State::Ready:
        return it->second.image;
    case State::Failed:
        if (placeholder_.isNull()) placeholder_ = assetPlaceholder(0, 0);
        return placeholder_;
    default:
        // Still loading: a null image, unlike the placeholder that marks a failure.
        return {};
    }
}

// A node whose key has an entry here follows that entry's state; the resolver is not asked for it,
// even while the image is loading.
QImage SceneImages::bitmapOf(const doc::Node& node) const {
    const std::string key = BitmapCache::keyOf(node);
    if (!entries_.count(key)) return resolver_ ? resolver_->bitmapOf(node) : QImage();
    return imageFor(key);
}

} // namespace zuv::canvas
