/*
 * Encodes paint pixels as PNG and stores them on one worker thread, in the order they were queued.
 * Callers add jobs under the mutex and signal wake_; the worker takes one at a time, works on it
 * unlocked, then records any failure and signals idle_ once nothing is queued or running. Flushing
 * and changing the store both wait for that idle state.
 */
#include "paint_writes.h"

#include "document/file/image_store.h"

#include <QBuffer>

namespace zuv::canvas::brush {

// worker_ is declared last in the class, so the mutex, conditions and queue exist before run()
// starts using them.
PaintWrites::PaintWrites() : worker_([this] { run(); }) {}

PaintWrites::~PaintWrites() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // run() leaves only when the queue is empty, so the join waits for all remaining jobs.
    wake_.notify_all();
    worker_.join();
}

void PaintWrites::setStore(doc::file::ImageStore* store) {
    std::unique_lock lock(mutex_);
    // The failures stay for the next flush to report.
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    store_ = store;
}

doc::file::ImageStore* PaintWrites::store() const {
    std::lock_guard lock(mutex_);
    return store_;
}

void PaintWrites::write(std::string imageId, QImage pixels) {
    {
        std::lock_guard lock(mutex_);
        // The job carries its own store pointer, so run() never reads store_.
        queue_.push_back({std::move(imageId), std::move(pixels), store_});
    }
    wake_.notify_one();
}

std::vector<PaintWriteFailure> PaintWrites::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    return std::exchange(failures_, {});
}

size_t PaintWrites::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + running_;
}

void PaintWrites::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return; // stopping, and nothing left to write
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Counted before unlocking, so a job that has left the queue still holds back flush() and
        // setStore().
        ++running_;
        lock.unlock();
        std::string code;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!job.store) {
            code = kPaintStoreUnavailable;
        } else if (!buffer.open(QIODevice::WriteOnly) || !job.pixels.save(&buffer, "PNG")) {
            code = kPaintEncodeFailed;
        } else {
            doc::file::Asset asset{
                "image/png",
                doc::file::ByteSlice(std::string(bytes.constData(), size_t(bytes.size()))),
                {}};
            auto put = job.store->put(job.id, asset);
            if (!put)
                code = put.error();
            else if (put.value() == doc::file::PutResult::Conflict)
                code = "image-store-conflict";
        }
        lock.lock();
        // Recorded before running_ drops, under the same lock, so a woken flush() already sees
        // this failure.
        if (!code.empty()) failures_.push_back({job.id, code});
        --running_;
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
}

PaintWrites& paintWrites() {
    static PaintWrites writes;
    return writes;
}

std::vector<PaintWriteFailure> flushPaints() {
    return paintWrites().flush();
}

} // namespace zuv::canvas::brush
