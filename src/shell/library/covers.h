#pragma once
// Covers: small pictures of a project for the recent files and the workspace, drawn by the
// scene painter (transparent background, at most kCoverMaxSide pixels on the longer side).
//
// CoverQueue runs cover jobs on a worker pool, at most two at a time, and keeps the last 64
// results by key (path or id, update time, size); a failed job is not cached. Results come
// back on the queue's thread through a queued call, and a result for a key asked again
// later (newer key) is still delivered for its own key only.

#include "document/document.h"
#include "document/file/asset.h"
#include "host/worker_pool.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zuv::shell {

inline constexpr int kCoverMaxSide = 512;
inline constexpr int64_t kMaxCoverFileBytes = int64_t(100) << 20;
inline constexpr const char* kCoverFileTooLarge = "COVER_FILE_TOO_LARGE";
inline constexpr const char* kCoverCanvasUnavailable = "COVER_CANVAS_UNAVAILABLE";

// The page drawn to fit maxSide x maxSide (never enlarged), images from `images` (may be
// null). Null image for an empty page.
QImage renderCover(const doc::PageDocument& page, const doc::file::AssetSource* images,
                   int maxSide = kCoverMaxSide);
// "data:image/png;base64,..." of the cover; empty when it could not be drawn.
std::string coverDataUrl(const QImage& cover);
// The cover of a project file's bytes: its embedded preview when `preferEmbedded` and there
// is one, else its focused page drawn. Errors: kCoverFileTooLarge, the decoder's codes,
// kCoverCanvasUnavailable when nothing could be drawn.
Result<std::string> coverForProjectBytes(const std::string& fileName,
                                         std::shared_ptr<const std::string> bytes,
                                         bool preferEmbedded = true);

class CoverQueue : public QObject {
    Q_OBJECT
  public:
    using Job = std::function<Result<std::string>()>; // runs on a worker
    using Done = std::function<void(const std::string& key, const Result<std::string>&)>;

    explicit CoverQueue(int parallel = 2, std::size_t cacheSize = 64, QObject* parent = nullptr);
    ~CoverQueue() override;

    // Answers from the cache at once (true), else queues the job (false); `done` runs on the
    // queue's thread.
    bool request(const std::string& key, Job job, Done done);
    std::optional<std::string> cached(const std::string& key) const;
    int running() const { return running_; }

  private:
    struct Pending {
        std::string key;
        Job job;
        Done done;
    };
    void startNext();
    void finished(const std::string& key, Result<std::string> result, Done done);
    void remember(const std::string& key, const std::string& url);

    int parallel_;
    std::size_t cacheSize_;
    int running_ = 0;
    std::deque<Pending> queue_;
    std::list<std::pair<std::string, std::string>> lru_;
    std::unordered_map<std::string, std::list<std::pair<std::string, std::string>>::iterator>
        index_;
    std::unique_ptr<host::WorkerPool> pool_;
};

} // namespace zuv::shell
