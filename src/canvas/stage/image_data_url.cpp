// The part of image_urls.h that needs no network: it is also built into the data-URL fuzz
// target.
#include "image_urls.h"

#include "document/ascii.h"
#include "document/file/data_url.h"

namespace zuv::canvas {

// The http schemes need their slashes, while "data:" and "file:" match on the colon alone.
bool isImageUrl(std::string_view key) {
    for (std::string_view scheme : {"data:", "http://", "https://", "file:"})
        if (doc::startsWithNoCase(key, scheme)) return true;
    return false;
}

Result<QByteArray> dataUrlBytes(std::string_view url) {
    constexpr std::string_view scheme = "data:";
    const size_t comma = url.find(',');
    if (comma == std::string_view::npos || !doc::file::isDataUrl(url))
        return Error{kDataUrlMalformed};
    const std::string_view meta = url.substr(scheme.size(), comma - scheme.size());
    const std::string_view payload = url.substr(comma + 1);
    // For "data:image/png;base64,AAAA" `meta` is "image/png;base64". The base64 branch decodes
    // from the whole URL and refuses a result without bytes, whereas an empty percent-encoded
    // payload succeeds as an empty array.
    if (doc::endsWithNoCase(meta, ";base64")) {
        auto asset = doc::file::assetFromBase64DataUrl(url);
        if (!asset.ok() || !asset.value().hasBytes()) return Error{kDataUrlMalformed};
        const auto view = asset.value().bytes.view();
        // Copies the bytes, since `view` refers to the local `asset`.
        return QByteArray(view.data(), qsizetype(view.size()));
    }
    return QByteArray::fromPercentEncoding(QByteArray(payload.data(), qsizetype(payload.size())));
}

} // namespace zuv::canvas
