/*
 * Runs an adjustment record over an image and keeps the result, so that a repeat with the same
 * pixels, scale and record gets the kept copy.
 */
#include "adjusted_images.h"

#include "canvas/render/colour_adjustments.h"

#include "document/effects/adjustments.h"

#include <cmath>

namespace zuv::canvas {

QImage AdjustedImages::get(const QImage& image, const doc::Json& adjustments, double scale) {
    if (image.isNull() || !adjustments.is_object() || !doc::hasActiveAdjustments(adjustments))
        return image;
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    // The pixels are named by Qt's key for their data; the record by its text.
    const std::string key =
        std::to_string(image.cacheKey()) + ':' + std::to_string(scale) + ':' + adjustments.dump();
    if (const QImage* hit = cache_.get(key)) return *hit;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return image;
    // The conversion may share its pixels with the caller's image when the format already fits, so
    // they are separated before being changed.
    out.detach();
    applyAdjustments(out, adjustments, {scale, 0, std::nullopt});
    cache_.put(key, out, size_t(out.sizeInBytes()));
    return out;
}

} // namespace zuv::canvas
