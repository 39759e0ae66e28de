#pragma once
// Decoded pixels for the painter from a project's image table (image id -> bytes) or from
// data URLs, with the decode limits every image path keeps.

#include "render_options.h"

#include "document/file/asset.h"

#include <QImage>

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zuv::canvas {

inline constexpr int kMaxImageSide = 8192;
inline constexpr long long kMaxImagePixels = 64000000;

// Error codes of decodeImage.
inline constexpr const char* kImageInvalidSize = "image-invalid-size";
inline constexpr const char* kImageTooLarge = "image-too-large";
inline constexpr const char* kImageUndecodable = "image-undecodable";

// Decodes image bytes (any format Qt reads) after checking the declared size: both sides
// positive, neither above 8192, at most 64 000 000 pixels. Premultiplied ARGB32 out.
Result<QImage> decodeImage(std::string_view bytes);

// Looks images up by id in `assets` (may be null), else reads a "data:" URL given as the
// node's `src` or the fill's URL. Decoded images are kept for the source's lifetime;
// failures are remembered and answered with a null image. Safe to ask from several painters
// at once.
class AssetImages : public ImageSource {
  public:
    explicit AssetImages(const doc::file::AssetSource* assets) : assets_(assets) {}
    QImage bitmapOf(const doc::Node& node) const override;
    QImage imageFor(std::string_view idOrUrl) const override;
    // Keys whose image could not be used, with the reason.
    const std::unordered_map<std::string, std::string>& failures() const { return failures_; }

  private:
    const doc::file::AssetSource* assets_;
    mutable std::unordered_map<std::string, QImage> cache_;
    mutable std::unordered_map<std::string, std::string> failures_;
    mutable std::mutex mutex_;
};

} // namespace zuv::canvas
