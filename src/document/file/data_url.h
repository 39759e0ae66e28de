#pragma once
// Data URLs of image assets and the MIME type sniffed from image bytes.

#include "asset.h"

#include <string>
#include <string_view>

namespace zuv::doc::file {

inline constexpr const char* kOctetStream = "application/octet-stream";

// "image/png", "image/jpeg", "image/gif" or "image/webp" from the leading bytes, else
// kOctetStream.
std::string sniffImageMime(std::string_view bytes);

// True for the types sniffImageMime can recognise, whose bytes can be checked.
bool isSniffableImageMime(std::string_view mime);

bool isDataUrl(std::string_view text);

// "data:<type>[;params];base64,<payload>": the payload may span lines. Errors: the base64
// decoder's codes, or "data-url-not-base64" when the text does not have that shape.
Result<Asset> assetFromBase64DataUrl(std::string_view url);

// Any "data:" text as an asset: base64 payloads become bytes, anything else is kept as
// rawDataUrl. Errors: as assetFromBase64DataUrl for a base64 URL with a bad payload.
Result<Asset> assetFromDataUrl(std::string_view url);

} // namespace zuv::doc::file
