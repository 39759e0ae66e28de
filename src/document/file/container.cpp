/*
 * Writes a project into a single byte string and reads it back. encodeContainer fixes one order of
 * assets that both the index and the byte area follow, which is what makes the offsets right, and
 * headerText adds that index to the record. decodeContainer goes the other way: it checks the
 * prefix and the header length, parses the header, has readIndex check the entries against the
 * byte area, and only then cuts slices out of the shared buffer. Both directions drop the
 * kSplitKeys found in the record, as the index and the byte area take their place.
 */
#include "container.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace zuv::doc::file {
namespace {

constexpr const char* kSplitKeys[] = {"assets", "images", "preview", "assetIndex"};

struct IndexEntry {
    std::string id;
    std::uint64_t offset;
    std::uint64_t length;
    std::string mime;
};

void appendLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t readLe32(const char* p) {
    std::uint32_t v = 0;
    // Starts from the highest byte: 16, 1, 0, 0 ends with 1 * 256 + 16 = 272. The cast keeps bytes
    // above 127 from being sign-extended.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// The record's JSON with `assetIndex` added as its last key. The record is dumped as is
// and the index spliced in, so a large document is not copied just to add one key.
std::string headerText(const ProjectFile& file, const Json& index) {
    // Splicing is open only to an object without these keys; otherwise stale maps would stay and
    // assetIndex could appear twice.
    const bool clean = std::none_of(std::begin(kSplitKeys), std::end(kSplitKeys),
                                    [&](const char* k) { return file.record.contains(k); });
    if (!clean || !file.record.is_object()) {
        Json record = file.record.is_object() ? file.record : Json::object();
        for (const char* k : kSplitKeys)
            record.erase(k);
        record["assetIndex"] = index;
        return record.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    // The replace handler substitutes bytes that are not valid UTF-8, where the default would
    // throw.
    std::string text = file.record.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.pop_back(); // the closing brace
    // A record like {"a":1} needs a comma before the new key; an empty one leaves just "{" and
    // must not get one.
    if (text.size() > 1) text.push_back(',');
    text += "\"assetIndex\":";
    text += index.dump();
    text.push_back('}');
    return text;
}

std::optional<std::uint64_t> exactUnsigned(const Json* v) {
    if (!v) return std::nullopt;
    // Tested first because is_number_integer is also true for unsigned values, and large ones
    // would not fit the signed type.
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer()) {
        const auto i = v->get<std::int64_t>();
        if (i >= 0) return static_cast<std::uint64_t>(i);
        return std::nullopt;
    }
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // The bound is 2^53, up to which a double holds whole numbers exactly: 12.0 gives 12, 12.5
        // is refused. The range is tested before the cast, which is undefined for values that do
        // not fit.
        if (d >= 0 && d <= 9007199254740992.0 &&
            d == static_cast<double>(static_cast<std::uint64_t>(d)))
            return static_cast<std::uint64_t>(d);
    }
    return std::nullopt;
}

Result<std::vector<IndexEntry>> readIndex(const Json* index, std::uint64_t areaSize) {
    std::vector<IndexEntry> entries;
    // A header without an index is accepted and means no assets.
    if (!index || index->is_null()) return entries;
    if (!index->is_object()) return Error{kAssetIndexInvalid};
    entries.reserve(index->size());
    for (const auto& [id, entry] : index->items()) {
        const auto offset = exactUnsigned(field(entry, "offset"));
        const auto length = exactUnsigned(field(entry, "length"));
        const std::string* mime = stringField(entry, "mime");
        if (!offset || !length || !mime) return Error{std::string(kAssetIndexInvalid) + ":" + id};
        // Subtracting avoids the overflow offset + length could have: in an area of 10, offset 8
        // with length 3 fails because 3 > 2.
        if (*offset > areaSize || *length > areaSize - *offset) return Error{kAssetOutOfRange + id};
        entries.push_back({id, *offset, *length, *mime});
    }
    // Two ids sharing bytes is never written; a file that does is damaged or crafted.
    std::vector<const IndexEntry*> byOffset;
    // Empty entries hold no bytes and so cannot overlap. The pointers lead into entries, which
    // must not grow from here on.
    for (const auto& e : entries)
        if (e.length > 0) byOffset.push_back(&e);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const IndexEntry* a, const IndexEntry* b) { return a->offset < b->offset; });
    // Once sorted, comparing neighbours is enough. An entry at 0 with length 10 followed by one at
    // 8 fails, since 10 > 8, and the later one is named.
    for (std::size_t i = 1; i < byOffset.size(); ++i) {
        if (byOffset[i - 1]->offset + byOffset[i - 1]->length > byOffset[i]->offset)
            return Error{kAssetOverlap + byOffset[i]->id};
    }
    return entries;
}

} // namespace

bool isContainer(std::string_view bytes) {
    return bytes.size() >= kContainerPrefixSize &&
           bytes.substr(0, kContainerMagic.size()) == kContainerMagic;
}

Result<std::string> encodeContainer(const ProjectFile& file) {
    std::vector<std::pair<const std::string*, const Asset*>> order;
    order.reserve(file.assets.size() + 1);
    for (const auto& [id, asset] : file.assets)
        order.emplace_back(&id, &asset);
    static const std::string previewId = kPreviewAssetId;
    if (file.preview) order.emplace_back(&previewId, &*file.preview);

    Json index = Json::object();
    std::uint64_t offset = 0;
    for (const auto& [id, asset] : order) {
        if (!asset->hasBytes()) return Error{kAssetNotBase64 + *id};
        // Assets of 3 and 5 bytes get offsets 0 and 3, and the next one 8. Counting from the area
        // start keeps them independent of the header's length, which the index itself changes.
        index[*id] = {{"offset", offset}, {"length", asset->bytes.size()}, {"mime", asset->mime}};
        offset += asset->bytes.size();
    }
    const std::string header = headerText(file, index);
    // The prefix has four bytes for this length, so a larger one would be cut off by the cast
    // below.
    if (header.size() > std::numeric_limits<std::uint32_t>::max())
        return Error{"zuv-binary-header-too-large"};

    std::string out;
    out.reserve(kContainerPrefixSize + header.size() + offset);
    out += kContainerMagic;
    appendLe32(out, static_cast<std::uint32_t>(header.size()));
    out += header;
    for (const auto& [id, asset] : order)
        out.append(asset->bytes.data(), asset->bytes.size());
    return out;
}

Result<ProjectFile> decodeContainer(std::shared_ptr<const std::string> bytes,
                                    const DecodeOptions& options) {
    if (!bytes || !isContainer(*bytes)) return Error{kMagicMissing};
    const std::uint64_t headerSize = readLe32(bytes->data() + kContainerMagic.size());
    // isContainer has ensured 12 bytes, so the subtraction cannot wrap. A buffer of 200 bytes
    // allows a header of up to 188; one of 100 puts the area at 112.
    if (headerSize > bytes->size() - kContainerPrefixSize) return Error{kHeaderOutOfRange};
    const std::size_t areaStart = kContainerPrefixSize + static_cast<std::size_t>(headerSize);

    auto parsed = parseJsonText(std::string_view(*bytes).substr(kContainerPrefixSize, headerSize));
    if (!parsed) return Error{parsed.error()};
    Json record = std::move(parsed).value();
    if (!record.is_object()) return Error{kInvalidProjectFile};

    // Has to run before the keys are erased, as assetIndex is one of them. The entries own their
    // strings and outlast it.
    auto index = readIndex(field(record, "assetIndex"), bytes->size() - areaStart);
    if (!index) return Error{index.error()};
    // The index is the truth about assets; stray maps in the header are not.
    for (const char* k : kSplitKeys)
        record.erase(k);
    renameLegacyFormat(record);

    ProjectFile file;
    file.record = std::move(record);
    if (!isValidProjectFile(file)) return Error{kInvalidProjectFile};
    for (auto& e : index.value()) {
        Asset asset{std::move(e.mime),
                    ByteSlice(bytes, areaStart + static_cast<std::size_t>(e.offset),
                              static_cast<std::size_t>(e.length)),
                    {}};
        if (e.id == kPreviewAssetId)
            file.preview = std::move(asset);
        else
            file.assets.insert(std::move(e.id), std::move(asset));
    }
    if (options.checkAssetMime) {
        if (std::string mismatch = findMimeMismatch(file); !mismatch.empty())
            return Error{std::move(mismatch)};
    }
    return file;
}

} // namespace zuv::doc::file
