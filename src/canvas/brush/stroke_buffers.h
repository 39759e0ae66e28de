#pragma once
// A stroke paints into a copy of its layer's pixels, and for a large layer the copy costs
// more than a frame (64 MB for 4000 x 4000). The copy is made ahead of the press on a worker
// thread: after a stroke (for the next one on the same layer) and when the brush comes to a
// layer. The press takes it when it was made from the same bitmap, else copies itself.

#include <QImage>

#include <future>
#include <memory>
#include <optional>

namespace zuv::canvas::brush {

class StrokeBuffers {
  public:
    StrokeBuffers() = default;
    ~StrokeBuffers(); // waits for a copy being made
    StrokeBuffers(const StrokeBuffers&) = delete;
    StrokeBuffers& operator=(const StrokeBuffers&) = delete;

    // Starts copying `source` (premultiplied ARGB32 out), unless a copy of it is already
    // made or being made. A null source drops what was prepared.
    void prepare(const QImage& source);
    // The copy of `source` if it is the one prepared (waiting for it to finish), else null.
    // A copy is handed out once.
    std::shared_ptr<QImage> take(const QImage& source);
    bool holds(const QImage& source) const;

  private:
    struct Job {
        qint64 key = 0;
        QSize size;
        std::shared_future<std::shared_ptr<QImage>> copy;
    };
    std::optional<Job> job_;
};

} // namespace zuv::canvas::brush
