// The synchronous decode behind SceneImages: data URLs and fetched bytes to an image or a
// failure text. Kept apart from the loader so it can be run (and fuzzed) without Qt Network
// or an event loop.
#include "scene_images.h"

#include "canvas/stage/image_limits.h"

#include "document/ascii.h"
#include "document/file/data_url.h"

#include <algorithm>

namespace zuv::canvas {

std::string malformedDataUrl(std::string_view url) {
    // Cut on a character boundary: never inside a UTF-8 sequence.
    size_t n = std::min<size_t>(32, url.size());
    while (n > 0 && n < url.size() && (static_cast<unsigned char>(url[n]) & 0xC0) == 0x80)
        --n;
    return "Malformed data URL: " + std::string(url.substr(0, n)) + "…";
}

std::string imageUndecodable(std::string_view url) {
    return "Skia could not decode image: " + std::string(url);
}

ImageDecode decodeImageBytes(const QByteArray& bytes, std::string_view url) {
    DecodedBitmap d = decodeBitmap(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!d.problem) return {std::move(d.image), {}};
    // Size breaches keep their own texts; anything else is an undecodable image.
    if (d.problem->code == kImageUndecodable) return {{}, imageUndecodable(url)};
    return {{}, d.problem->message};
}

ImageDecode decodeImageDataUrl(const std::string& url) {
    constexpr std::string_view scheme = "data:";
    const size_t comma = url.find(',');
    if (comma == std::string::npos || comma < scheme.size() || !doc::file::isDataUrl(url))
        return {{}, malformedDataUrl(url)};
    const std::string_view meta(url.data() + scheme.size(), comma - scheme.size());
    if (doc::endsWithNoCase(meta, ";base64")) {
        auto asset = doc::file::assetFromBase64DataUrl(url);
        if (!asset.ok() || !asset.value().hasBytes()) return {{}, malformedDataUrl(url)};
        const auto view = asset.value().bytes.view();
        return decodeImageBytes(QByteArray(view.data(), qsizetype(view.size())), url);
    }
    const QByteArray payload(url.data() + comma + 1, qsizetype(url.size() - comma - 1));
    return decodeImageBytes(QByteArray::fromPercentEncoding(payload), url);
}

} // namespace zuv::canvas
