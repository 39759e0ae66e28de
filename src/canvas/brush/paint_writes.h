#pragma once
// Persistence of finished paint strokes: the layer's pixels encoded as PNG and put into the
// image store under their new "paint-" id, on a worker thread, so the pointer never waits
// for the encoder or the disk. A save (or anything that copies the store's bytes) calls
// flush() first.
//
// One queue per process, as there is one image store per profile: paintWrites(). Writes go
// to the store set when they were queued; without one they are kept as failures
// (kPaintStoreUnavailable) and the pixels live only in the canvas's bitmap cache.

#include <QImage>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zuv::doc::file {
class ImageStore;
}

namespace zuv::canvas::brush {

inline constexpr const char* kPaintStoreUnavailable = "paint-store-unavailable";
inline constexpr const char* kPaintEncodeFailed = "paint-encode-failed";
// What a draft or save reports when some paint pixels could not be written.
inline constexpr const char* kPixelSaveFailed = "EDITOR_PIXEL_SAVE_FAILED";

struct PaintWriteFailure {
    std::string imageId;
    std::string code; // kPaintStoreUnavailable, kPaintEncodeFailed or the store's error
};

class PaintWrites {
  public:
    PaintWrites();
    ~PaintWrites(); // finishes the queued writes
    PaintWrites(const PaintWrites&) = delete;
    PaintWrites& operator=(const PaintWrites&) = delete;

    // Where later writes go (not owned; must outlive them). Waits for the writes queued
    // for the previous store first; their failures are kept for flush().
    void setStore(doc::file::ImageStore* store);
    doc::file::ImageStore* store() const;

    // Queues `pixels` for `imageId`. Returns at once.
    void write(std::string imageId, QImage pixels);
    // Blocks until every write queued before the call is stored; answers the writes that
    // failed since the last flush (and forgets them).
    std::vector<PaintWriteFailure> flush();
    size_t pending() const;

  private:
    struct Job {
        std::string id;
        QImage pixels;
        doc::file::ImageStore* store;
    };
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    size_t running_ = 0;
    bool stop_ = false;
    doc::file::ImageStore* store_ = nullptr;
    std::vector<PaintWriteFailure> failures_;
    std::thread worker_;
};

// The process's queue.
PaintWrites& paintWrites();
// paintWrites().flush(): the editor's flushPaints.
std::vector<PaintWriteFailure> flushPaints();

} // namespace zuv::canvas::brush
