/*
 * Holds image bytes as shared slices and keeps assets by id in insertion order. AssetMap pairs a
 * vector of entries with a hash index from id to vector position, and every change must leave the
 * two in step.
 */
#include "asset.h"

#include "base64.h"

namespace zuv::doc::file {

ByteSlice::ByteSlice(std::string bytes) {
    // The string moves to the heap before its address is taken; a pointer into the parameter could
    // dangle, since short strings keep their characters inside the object.
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    data_ = owned->data();
    size_ = owned->size();
    owner_ = std::move(owned);
}

// owner_ is declared first and so initialised first, which lets data_ read from it after the
// parameter has been moved from.
ByteSlice::ByteSlice(std::shared_ptr<const std::string> owner, std::size_t offset, std::size_t size)
    : owner_(std::move(owner)), data_(owner_->data() + offset), size_(size) {}

std::string Asset::dataUrl() const {
    if (!hasBytes()) return rawDataUrl;
    std::string url;
    // 5 is the length of "data:", 8 that of ";base64,", and the rest is the padded payload: 4
    // bytes need 8 characters.
    url.reserve(5 + mime.size() + 8 + (bytes.size() + 2) / 3 * 4);
    url += "data:";
    url += mime;
    url += ";base64,";
    base64Append(url, bytes.data(), bytes.size());
    return url;
}

bool AssetMap::insert(std::string id, Asset asset) {
    if (index_.contains(id)) return false;
    // The index takes its copy of the id before the next line moves it away.
    index_.emplace(id, entries_.size());
    entries_.emplace_back(std::move(id), std::move(asset));
    return true;
}

void AssetMap::insertOrAssign(std::string id, Asset asset) {
    if (auto it = index_.find(id); it != index_.end()) {
        // A replaced asset keeps its place in the order.
        entries_[it->second].second = std::move(asset);
        return;
    }
    insert(std::move(id), std::move(asset));
}

bool AssetMap::erase(std::string_view id) {
    auto it = index_.find(std::string(id));
    if (it == index_.end()) return false;
    const std::size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    // Entries behind the gap moved down by one: after erasing b from a, b, c, the index of c goes
    // from 2 to 1.
    for (auto& [key, position] : index_)
        if (position > at) --position;
    return true;
}

// The pointer refers into the vector, so a later insert or erase can invalidate it; readAsset
// returns a copy instead.
const Asset* AssetMap::find(std::string_view id) const {
    auto it = index_.find(std::string(id));
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

std::optional<Asset> AssetMap::readAsset(std::string_view id) const {
    const Asset* asset = find(id);
    if (!asset) return std::nullopt;
    return *asset;
}

std::size_t AssetMap::byteSize() const {
    std::size_t total = 0;
    for (const auto& [id, asset] : entries_)
        total += asset.bytes.size();
    return total;
}

} // namespace zuv::doc::file
