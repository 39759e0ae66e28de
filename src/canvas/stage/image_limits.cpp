/*
 * Decodes encoded image bytes into display-ready bitmaps, refusing images outside the size limits.
 * decodeBitmap runs checkImageSize on the declared size and again on the decoded one, then
 * converts the pixels and passes them through downscaleForDisplay.
 */
#include "image_limits.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cmath>

namespace zuv::canvas {

std::optional<ImageProblem> checkImageSize(long long w, long long h) {
    std::string size = std::to_string(w) + "\u00d7" + std::to_string(h);
    if (w <= 0 || h <= 0)
        return ImageProblem{kImageInvalidSize, "Invalid image dimensions: " + size};
    if (w > kMaxImageSide || h > kMaxImageSide)
        return ImageProblem{kImageTooLarge, "Image " + size + " exceeds max dimension " +
                                                std::to_string(kMaxImageSide)};
    // Still needed after the side check: 8192 x 8192 passes that but holds 67,108,864 pixels, over
    // the 64,000,000 allowed.
    if (w * h > kMaxImagePixels)
        return ImageProblem{kImageTooLarge, "Image " + size + " (" + std::to_string(w * h) +
                                                " px) exceeds max " +
                                                std::to_string(kMaxImagePixels) + " px"};
    return std::nullopt;
}

DecodedBitmap decodeBitmap(std::string_view bytes) {
    // Wraps the caller's memory without copying, so `bytes` must stay alive until the read is
    // done.
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize declared = reader.size();
    // Some formats give no size up front; for those the check after decoding is the one that
    // counts.
    if (declared.isValid())
        if (auto problem = checkImageSize(declared.width(), declared.height()))
            return {{}, problem};
    QImage image = reader.read();
    if (image.isNull()) return {{}, ImageProblem{kImageUndecodable, "Image could not be decoded"}};
    if (auto problem = checkImageSize(image.width(), image.height())) return {{}, problem};
    return {downscaleForDisplay(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)), {},
            image.size()};
}

QImage downscaleForDisplay(const QImage& image) {
    int longer = std::max(image.width(), image.height());
    if (longer <= kDisplayMaxSide) return image;
    double k = double(kDisplayMaxSide) / longer;
    // An 8000 x 1 image scales by 0.256, and its height would round to 0 and give a null image
    // without the floor of 1.
    int w = std::max(1, int(std::lround(image.width() * k)));
    int h = std::max(1, int(std::lround(image.height() * k)));
    return image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace zuv::canvas
