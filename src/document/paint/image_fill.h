#pragma once
// Image fills: a url(...) or a bare URL whose scheme names an image source.

#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc::paint {

// The URL of an image fill: blob:, data: with an image/ type, http:, https: or file:
// (scheme case-insensitive, something after it). SVG data URLs that carry a diamond, mesh
// or texture marker are pattern fills, not images. std::nullopt otherwise.
std::optional<std::string> imageFillUrl(std::string_view fill);
bool isImageFill(std::string_view fill);

} // namespace zuv::doc::paint
