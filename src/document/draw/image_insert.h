#pragma once
// Placed images as records: where a new image node goes, when its stored preview is
// downscaled, and which of a list of image layers may be appended to a page. Plain
// functions; decoding and storing the bytes is the caller's (canvas/tools/image_placement.h).

#include "document/document.h"
#include "document/geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::draw {

// Error codes of image insertion.
inline constexpr const char* kImageDecodeFailed = "imageDecodeFailed";
inline constexpr const char* kImagePersistenceUnavailable = "imagePersistenceUnavailable";
inline constexpr const char* kImageCanvasUnavailable = "imageCanvasUnavailable";
// Reasons appendImageLayers skips a layer.
inline constexpr const char* kAlreadyPresent = "alreadyPresent";
inline constexpr const char* kAssetMissing = "assetMissing";
inline constexpr const char* kDecodeFailed = "decodeFailed";

// A stored preview keeps at most this many pixels and this side.
inline constexpr double kMaxPreviewPixels = 32'000'000;
inline constexpr int kMaxPreviewSide = 8192;
// New images fit within this share of the page's width and height.
inline constexpr double kPlacedImageShare = 0.8;

// The box of an image of `width` x `height` pixels placed on a page: scaled to fit within
// 80 % of the page's width and height, never enlarged, centred on `centre` (the page's
// centre when none). Units: one pixel per unit at scale 1.
Rect placedImageBox(double pageWidth, double pageHeight, double width, double height,
                    std::optional<Point> centre = std::nullopt);

struct PreviewSize {
    int width = 0, height = 0;
    bool reduced = false; // smaller than the source
};
// The size an image is stored at: the source, or scaled (aspect kept) to at most
// kMaxPreviewPixels and kMaxPreviewSide a side when it is larger.
PreviewSize previewSizeFor(int width, int height);

// An image node for a stored image (`reducedPreview` when its pixels are downscaled).
NodePtr placedImageNode(const std::string& imageId, const std::string& name, const Rect& box,
                        bool reducedPreview);

struct ImageLayerSource {
    std::string imageId;
    std::string src; // optional URL the node keeps
};
struct ImageLayerProbe {
    bool stored = false;  // the store holds the id
    bool decoded = false; // its bytes decode
    int width = 0, height = 0;
};
struct SkippedImageLayer {
    std::string imageId;
    std::string reason; // kAlreadyPresent, kAssetMissing, kDecodeFailed
};
struct AppendedImageLayers {
    PageDocument doc;
    std::vector<std::string> added; // node ids
    std::vector<SkippedImageLayer> skipped;
};
// Appends an image layer per source the page does not show yet, placed as placedImageBox
// says; `probe` answers for an image id whether the store holds it and its size.
AppendedImageLayers appendImageLayers(const PageDocument& doc,
                                      const std::vector<ImageLayerSource>& sources,
                                      const std::function<ImageLayerProbe(const std::string&)>& probe);

} // namespace zuv::doc::draw
