#pragma once
// What saving a page as SVG loses, listed before the save.

#include "document/document.h"

#include <string>
#include <vector>

namespace zuv::io::svg {

// Dictionary keys of the save flow's texts (English and Chinese dictionaries).
inline constexpr const char* kLossIntroKey = "save.loss.intro";
inline constexpr const char* kLossPagesKey = "save.loss.pages";
inline constexpr const char* kLossKindsKey = "svg.save.lossKinds"; // params: kinds
inline constexpr const char* kLossRasterKey = "svg.save.rasterized";
inline constexpr const char* kLossConfirmKey = "save.loss.confirm";

struct SaveLoss {
    std::string key;
    doc::Json params = doc::Json::object();
};

// "save.loss.pages" with more than one page; "svg.save.lossKinds" with the distinct kinds
// of visible nodes other than rect, ellipse, path, boolean, text and image (", "-joined);
// "svg.save.rasterized" when the page or any visible node needs a raster fallback.
std::vector<SaveLoss> svgSaveLosses(int pageCount, const doc::PageDocument& sceneDoc);

} // namespace zuv::io::svg
