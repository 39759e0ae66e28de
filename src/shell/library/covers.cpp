/*
 * Draws a page into a small image, encodes it as a PNG data URL and runs such jobs in the
 * background. CoverQueue::request answers from the cache or queues the job; startNext posts it to
 * the pool, and its result comes back through finished, which caches it, calls the caller back and
 * starts the next one. The running count, the waiting list and the cache have no lock, so they may
 * be touched on the queue's own thread only.
 */
#include "shell/library/covers.h"

#include "canvas/render/asset_images.h"
#include "canvas/render/scene_painter.h"
#include "document/file/open.h"

#include <QBuffer>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace zuv::shell {

QImage renderCover(const doc::PageDocument& page, const doc::file::AssetSource* images,
                   int maxSide) {
    const double w = page.width(), h = page.height();
    // The form !(w > 0) refuses a NaN size as well as zero and negative ones.
    if (!(w > 0) || !(h > 0) || maxSide <= 0) return {};
    // With maxSide 512, a 1024 x 768 page gets scale 0.5 and becomes 512 x 384, while a 300 x 200
    // page keeps scale 1.
    const double scale = std::min(1.0, double(maxSide) / std::max(w, h));
    canvas::AssetImages source(images);
    canvas::RenderOptions options;
    options.doc = &page;
    options.viewport = {0, 0, scale};
    // A thin page could round to nothing: 5000 x 2 at scale 0.1024 has a height of about 0.2,
    // which is raised to 1.
    options.stageWidth = std::max(1, int(std::lround(w * scale)));
    options.stageHeight = std::max(1, int(std::lround(h * scale)));
    options.images = &source;
    QImage target(canvas::deviceSize(options), QImage::Format_ARGB32_Premultiplied);
    if (target.isNull()) return {};
    canvas::paintScene(target, options);
    return target;
}

std::string coverDataUrl(const QImage& cover) {
    if (cover.isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!cover.save(&buffer, "PNG")) return {};
    return "data:image/png;base64," + png.toBase64().toStdString();
}

Result<std::string> coverForProjectBytes(const std::string& fileName,
                                         std::shared_ptr<const std::string> bytes,
                                         bool preferEmbedded) {
    if (!bytes) return Error{kCoverCanvasUnavailable};
    if (int64_t(bytes->size()) > kMaxCoverFileBytes) return Error{kCoverFileTooLarge};
    auto read = doc::file::readProjectFile(fileName, std::move(bytes));
    if (!read) return Error{read.error()};
    // rfind with position 0 is a prefix test. The preview is returned without passing through
    // renderCover, so kCoverMaxSide is not applied to it.
    if (preferEmbedded && read->file.preview && read->file.preview->mime.rfind("image/", 0) == 0)
        return read->file.preview->dataUrl();
    auto project = doc::file::projectFromFile(read->file, read->name);
    if (!project || project->pages.empty()) return Error{kCoverCanvasUnavailable};
    // The first page is used when editingNodeId matches no page.
    const doc::PageRecord* page = &project->pages.front();
    for (const auto& p : project->pages)
        if (p.id == project->editingNodeId) page = &p;
    const std::string url = coverDataUrl(renderCover(page->document, &read->file.assets));
    if (url.empty()) return Error{kCoverCanvasUnavailable};
    return url;
}

CoverQueue::CoverQueue(int parallel, std::size_t cacheSize, QObject* parent)
    : QObject(parent), parallel_(std::max(1, parallel)), cacheSize_(cacheSize),
      pool_(std::make_unique<host::WorkerPool>(unsigned(parallel_))) {}

CoverQueue::~CoverQueue() {
    // Jobs that have not started are dropped, and their callbacks are not called.
    queue_.clear();
    pool_.reset(); // finishes running jobs; their queued answers find this object gone
}

std::optional<std::string> CoverQueue::cached(const std::string& key) const {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    return it->second->second;
}

// On a hit, done runs before this returns. Two requests for one key that is not cached yet both
// run their jobs and both get an answer.
bool CoverQueue::request(const std::string& key, Job job, Done done) {
    if (auto hit = cached(key)) {
        if (done) done(key, *hit);
        return true;
    }
    queue_.push_back({key, std::move(job), std::move(done)});
    startNext();
    return false;
}

void CoverQueue::startNext() {
    while (running_ < parallel_ && !queue_.empty()) {
        Pending p = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        // The destructor drains the pool before the object goes, and posted calls die with
        // it, so `self` is alive whenever a worker or a delivery uses it.
        CoverQueue* self = this;
        pool_->post([self, p = std::move(p)]() mutable {
            Result<std::string> result =
                p.job ? p.job() : Result<std::string>(Error{kCoverCanvasUnavailable});
            auto deliver = [self, key = p.key, result = std::move(result),
                            done = std::move(p.done)]() mutable {
                self->finished(key, std::move(result), std::move(done));
            };
            QMetaObject::invokeMethod(self, std::move(deliver), Qt::QueuedConnection);
        });
    }
}

// The slot is freed and the result cached before done runs, so a callback may call request again
// and find both up to date.
void CoverQueue::finished(const std::string& key, Result<std::string> result, Done done) {
    --running_;
    if (result) remember(key, result.value());
    if (done) done(key, result);
    startNext();
}

// The old node goes first, which keeps one list entry per key. List iterators survive other
// insertions and removals, so those held in index_ stay valid.
void CoverQueue::remember(const std::string& key, const std::string& url) {
    if (auto it = index_.find(key); it != index_.end()) lru_.erase(it->second);
    lru_.emplace_front(key, url);
    index_[key] = lru_.begin();
    while (lru_.size() > cacheSize_) {
        // The key is read from the last node, so the index entry must go before the node does.
        index_.erase(lru_.back().first);
        lru_.pop_back();
    }
}

} // namespace zuv::shell
