#pragma once
// Images of a render scene with their `imageAdjustments` applied (colour_adjustments.h),
// kept between frames so that a still image is adjusted once, not once per frame: least
// recently used out first, at most 16 images and 128 MiB.

#include "canvas/stage/lru_cache.h"

#include "document/json.h"

#include <QImage>

#include <string>

namespace zuv::canvas {

class AdjustedImages {
  public:
    // `image` with `adjustments` run over it; `scale` is the image pixels per document unit
    // (filter sizes are document units). The image itself when the record is null, not a
    // record, or has no active entry.
    QImage get(const QImage& image, const doc::Json& adjustments, double scale);
    size_t size() const { return cache_.size(); }
    void clear() { cache_.clear(); }

  private:
    LruCache<QImage> cache_{16, size_t(128) << 20};
};

} // namespace zuv::canvas
