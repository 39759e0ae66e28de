/*
 * Copies a layer's pixels in the background so that a later stroke can take a ready premultiplied
 * buffer. One copy is kept at a time, matched to its source by cache key and size.
 */
#include "stroke_buffers.h"

namespace zuv::canvas::brush {

StrokeBuffers::~StrokeBuffers() {
    if (job_ && job_->copy.valid()) job_->copy.wait();
}

bool StrokeBuffers::holds(const QImage& source) const {
    return job_ && !source.isNull() && job_->key == source.cacheKey() &&
           job_->size == source.size();
}

void StrokeBuffers::prepare(const QImage& source) {
    if (holds(source)) return;
    // The running copy cannot be cancelled, so switching to another source blocks here until it
    // ends.
    if (job_ && job_->copy.valid()) job_->copy.wait(); // one copy at a time
    job_.reset();
    if (source.isNull()) return;
    QImage shared = source; // shares the pixels; the worker only reads them
    job_ = Job{source.cacheKey(), source.size(),
               std::async(std::launch::async, [shared] {
                   // copy() is deep; a premultiplied source keeps its format.
                   auto out = std::make_shared<QImage>(
                       shared.format() == QImage::Format_ARGB32_Premultiplied
                           ? shared.copy()
                           : shared.convertToFormat(QImage::Format_ARGB32_Premultiplied));
                   return out->isNull() ? nullptr : out;
               }).share()};
}

std::shared_ptr<QImage> StrokeBuffers::take(const QImage& source) {
    if (!holds(source)) return nullptr;
    // Blocks if the copy is still running, and gives null if it failed. The job is then dropped,
    // so each copy is handed out once.
    std::shared_ptr<QImage> out = job_->copy.get();
    job_.reset();
    return out;
}

} // namespace zuv::canvas::brush
