#pragma once
// The size limits every image decode keeps, with the error each breach reports, and the
// decode itself for bitmaps shown on the stage.

#include "canvas/render/asset_images.h"

#include <QImage>

#include <optional>
#include <string>
#include <string_view>

namespace zuv::canvas {

// Decoded images above this on their longer side are stored downscaled to it.
inline constexpr int kDisplayMaxSide = 2048;

struct ImageProblem {
    std::string code;    // kImageInvalidSize, kImageTooLarge, kImageUndecodable
    std::string message; // "Invalid image dimensions: {w}×{h}" and the like
};

// Both sides positive, neither above 8192, at most 64 000 000 pixels.
std::optional<ImageProblem> checkImageSize(long long width, long long height);

struct DecodedBitmap {
    QImage image; // premultiplied ARGB32, at most kDisplayMaxSide on its longer side
    std::optional<ImageProblem> problem;
    QSize source; // the decoded image's own size, before any downscale
};
// Checks the size declared by the header before decoding and the decoded size after; the
// pixels of a refused image are released before returning.
DecodedBitmap decodeBitmap(std::string_view bytes);

// An image longer than kDisplayMaxSide is scaled (smooth filtering, aspect kept) so that its
// longer side is kDisplayMaxSide; smaller images come back unchanged.
QImage downscaleForDisplay(const QImage& image);

} // namespace zuv::canvas
