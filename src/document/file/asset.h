#pragma once
// Image assets of a project file: raw bytes with their MIME type, kept by id.
//
// Bytes may be a slice of a larger shared buffer (the container a project was read from),
// so opening a file never copies its images; the data URL form is made only on request.

#include "document/result.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zuv::doc::file {

class ByteSlice {
  public:
    ByteSlice() = default;
    // Takes ownership of the whole string.
    explicit ByteSlice(std::string bytes);
    // A view of [offset, offset + size) of `owner`, which the slice keeps alive.
    // Precondition: the range lies inside `owner`.
    ByteSlice(std::shared_ptr<const std::string> owner, std::size_t offset, std::size_t size);

    std::string_view view() const { return {data_, size_}; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool operator==(const ByteSlice& other) const { return view() == other.view(); }

  private:
    std::shared_ptr<const std::string> owner_;
    const char* data_ = "";
    std::size_t size_ = 0;
};

struct Asset {
    std::string mime;
    ByteSlice bytes;
    // Set instead of `bytes` for a data URL that is not base64 (for example a
    // URI-encoded SVG): kept as written, since only base64 payloads are stored as bytes.
    std::string rawDataUrl;

    bool hasBytes() const { return rawDataUrl.empty(); }
    // "data:<mime>;base64,<payload>", or rawDataUrl.
    std::string dataUrl() const;
    bool operator==(const Asset& other) const = default;
};

// Where assets can be looked up by id: a project's image table, the image store.
class AssetSource {
  public:
    virtual ~AssetSource() = default;
    // Nothing when the id is unknown or cannot be read.
    virtual std::optional<Asset> readAsset(std::string_view id) const = 0;
};

// Id -> asset in insertion order, which is the order a container stores them in.
class AssetMap : public AssetSource {
  public:
    using Entry = std::pair<std::string, Asset>;

    // False, and nothing changes, when the id is already present.
    bool insert(std::string id, Asset asset);
    void insertOrAssign(std::string id, Asset asset);
    bool erase(std::string_view id);
    const Asset* find(std::string_view id) const;
    bool contains(std::string_view id) const { return find(id) != nullptr; }
    std::optional<Asset> readAsset(std::string_view id) const override;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    // Sum of the byte lengths of the assets held as bytes.
    std::size_t byteSize() const;
    bool operator==(const AssetMap& other) const { return entries_ == other.entries_; }

  private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

} // namespace zuv::doc::file
