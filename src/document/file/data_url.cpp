/*
 * Turns data URLs into assets and tells an image type from the leading bytes. assetFromDataUrl
 * decides by the text before the comma: when it ends in the base64 marker, assetFromBase64DataUrl
 * decodes the payload, and otherwise the URL is kept as text in rawDataUrl. Scheme and marker
 * match in any case, and failures come back as Error values.
 */
#include "data_url.h"

#include "document/ascii.h"

#include "base64.h"

#include <algorithm>

namespace zuv::doc::file {
namespace {

constexpr std::string_view kDataPrefix = "data:";
constexpr std::string_view kBase64Marker = ";base64";

bool isLineSpace(char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == '\t';
}

} // namespace

std::string sniffImageMime(std::string_view b) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 4 && at(0) == 137 && at(1) == 80 && at(2) == 78 && at(3) == 71)
        return "image/png";
    if (b.size() >= 3 && at(0) == 255 && at(1) == 216 && at(2) == 255) return "image/jpeg";
    if (b.size() >= 4 && b.substr(0, 4) == "GIF8") return "image/gif";
    // RIFF is shared by other formats, so bytes 8 to 11 decide; bytes 4 to 7 hold a size and are
    // not compared.
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "image/webp";
    return kOctetStream;
}

bool isSniffableImageMime(std::string_view mime) {
    return mime == "image/png" || mime == "image/jpeg" || mime == "image/gif" ||
           mime == "image/webp";
}

// URL schemes are case-insensitive ("DATA:" is as good as "data:").
bool isDataUrl(std::string_view text) {
    return startsWithNoCase(text, kDataPrefix);
}

Result<Asset> assetFromBase64DataUrl(std::string_view url) {
    if (!isDataUrl(url)) return Error{"data-url-not-base64"};
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos) return Error{"data-url-not-base64"};
    std::string_view meta = url.substr(kDataPrefix.size(), comma - kDataPrefix.size());
    if (!endsWithNoCase(meta, kBase64Marker)) return Error{"data-url-not-base64"};
    meta.remove_suffix(kBase64Marker.size());
    // Parameters are cut off: "image/png;name=a" gives "image/png".
    std::string mime(meta.substr(0, meta.find(';')));
    if (mime.empty()) mime = kOctetStream;

    std::string_view payload = url.substr(comma + 1);
    // Declared outside the if because payload may view it until decoding is done.
    std::string compact;
    if (std::any_of(payload.begin(), payload.end(), isLineSpace)) {
        compact.reserve(payload.size());
        for (char c : payload)
            if (!isLineSpace(c)) compact.push_back(c);
        payload = compact;
    }
    auto bytes = base64Decode(payload);
    if (!bytes) return Error{bytes.error()};
    return Asset{std::move(mime), ByteSlice(std::move(bytes).value()), {}};
}

Result<Asset> assetFromDataUrl(std::string_view url) {
    if (!isDataUrl(url)) return Error{"data-url-not-base64"};
    // Without a comma the view runs to the end of the text. Such a URL is kept raw unless it ends
    // in the marker, in which case assetFromBase64DataUrl refuses it.
    const std::string_view meta =
        url.substr(kDataPrefix.size(), url.find(',') - kDataPrefix.size());
    if (endsWithNoCase(meta, kBase64Marker)) return assetFromBase64DataUrl(url);
    Asset raw;
    raw.rawDataUrl = std::string(url);
    const std::size_t end = meta.find(';');
    raw.mime = std::string(meta.substr(0, end));
    return raw;
}

} // namespace zuv::doc::file
