/*
 * Turns encoded image bytes into premultiplied pixels and keeps the result per key. bitmapOf picks
 * a node's key and imageFor resolves it: cache, remembered failures, the asset source, then a data
 * URL, whose bytes go to decodeImage.
 */
#include "asset_images.h"

#include "document/file/data_url.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace zuv::canvas {

Result<QImage> decodeImage(std::string_view bytes) {
    // Borrows the caller's bytes without copying, so they must stay alive until the read below is
    // done.
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size(); // from the header, before any pixels are decoded
    // 8000 by 8000 is exactly 64 000 000 pixels and passes; 8192 by 8192 keeps the side limit but
    // exceeds the pixel limit.
    if (size.isValid()) {
        if (size.width() <= 0 || size.height() <= 0) return Error{kImageInvalidSize};
        if (size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
            (long long)size.width() * size.height() > kMaxImagePixels)
            return Error{kImageTooLarge};
    }
    QImage image = reader.read();
    if (image.isNull()) return Error{kImageUndecodable};
    // Repeated on the decoded image because a format may not declare its size up front.
    if (image.width() > kMaxImageSide || image.height() > kMaxImageSide ||
        (long long)image.width() * image.height() > kMaxImagePixels)
        return Error{kImageTooLarge};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage AssetImages::imageFor(std::string_view key) const {
    if (key.empty()) return {};
    std::string k(key);
    // Banded frames ask from several threads; one decode at a time is enough for a command.
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(k); it != cache_.end()) return it->second;
    // A failed key is not tried again, so a broken image costs one attempt, not one per frame.
    if (failures_.count(k)) return {};
    std::optional<doc::file::Asset> asset;
    if (assets_) asset = assets_->readAsset(key);
    if (!asset && key.rfind("data:", 0) == 0) {
        auto parsed = doc::file::assetFromDataUrl(key);
        if (parsed.ok()) asset = parsed.value();
    }
    if (!asset || !asset->hasBytes()) {
        failures_[k] = "asset-unavailable";
        return {};
    }
    auto decoded = decodeImage(asset->bytes.view());
    if (!decoded.ok()) {
        failures_[k] = decoded.error();
        return {};
    }
    return cache_[k] = decoded.value();
}

QImage AssetImages::bitmapOf(const doc::Node& node) const {
    std::string id = node.string("imageId");
    if (!id.empty()) {
        QImage img = imageFor(id);
        if (!img.isNull()) return img;
    }
    return imageFor(node.string("src"));
}

} // namespace zuv::canvas
