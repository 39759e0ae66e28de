/*
 * Converts between the JSON record of a project file and the split in-memory form, where assets
 * are held as bytes outside the record. Reading goes from text through the UTF-8 check and the
 * JSON parser to renaming of the old tag, validation, and finally decoding of the data URLs.
 * Validation has to come before decoding, because the decoding step takes string references
 * without checking types. Writing reverses the split and rebuilds the maps that the record's
 * version calls for.
 */
#include "project_file.h"

#include "data_url.h"

#include <cstdint>
#include <cstring>

namespace zuv::doc::file {
namespace {

bool isDataString(const Json& value) {
    return value.is_string() && isDataUrl(value.get_ref<const std::string&>());
}

// A null pointer fails but an empty object passes, so a file without images still needs the map
// itself.
bool isDataMap(const Json* map) {
    if (!map || !map->is_object()) return false;
    for (const auto& [id, value] : map->items())
        if (!isDataString(value)) return false;
    return true;
}

// Stricter than ProjectFile::version(), which truncates: 2.0 is accepted as 2, but 2.5 gives no
// version here and fails validation.
std::optional<int> recordVersion(const Json& record) {
    const Json* v = field(record, "version");
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (d == 1) return 1;
    if (d == 2) return 2;
    return std::nullopt;
}

// Format, version, document and kind: the checks both record forms share.
bool isValidHeader(const Json& record) {
    if (!record.is_object()) return false;
    const std::string* format = stringField(record, "format");
    // Both tags pass here; the callers below insist on the current one.
    if (!format || (*format != kFormatTag && *format != kLegacyFormatTag)) return false;
    const auto version = recordVersion(record);
    if (!version) return false;
    const Json* document = field(record, "document");
    if (!document || !document->is_object()) return false;
    if (*version == 2) {
        const std::string* kind = stringField(record, "kind");
        if (!kind || !isKnownKind(*kind)) return false;
    }
    return true;
}

// `value` must already be known to be a string, which isValidProjectFile guarantees for map
// entries. The id is added so the error names the asset at fault.
Result<Asset> assetFromValue(const Json& value, const std::string& id) {
    auto asset = assetFromDataUrl(value.get_ref<const std::string&>());
    if (!asset) return Error{kAssetInvalidDataUrl + id + ": " + asset.error()};
    return asset;
}

} // namespace

int ProjectFile::version() const {
    const Json* v = field(record, "version");
    if (!v || !v->is_number()) return 0;
    // Fractions truncate as before; a number past int's range is no version we know.
    double d = v->get<double>();
    // Written as a negated range test so that NaN also ends up at 0. Converting a double outside
    // int's range would be undefined behaviour, so the test must precede the cast.
    if (!(d > -2147483648.0 && d < 2147483648.0)) return 0;
    return static_cast<int>(d);
}

std::string ProjectFile::kind() const {
    const std::string* k = stringField(record, "kind");
    return k ? *k : std::string("design");
}

const Json& ProjectFile::document() const {
    // Static so that the returned reference stays valid when the record has no document. Otherwise
    // the reference points into `record` and lasts only as long as that entry does.
    static const Json empty = Json::object();
    const Json* d = field(record, "document");
    return d ? *d : empty;
}

bool isKnownKind(std::string_view kind) {
    return kind == "design" || kind == "clip" || kind == "model3d";
}

void renameLegacyFormat(Json& record) {
    if (!record.is_object()) return;
    auto it = record.find("format");
    if (it != record.end() && it->is_string() &&
        it->get_ref<const std::string&>() == kLegacyFormatTag)
        *it = kFormatTag;
}

// Expects renameLegacyFormat to have run, since a record still carrying the older tag is refused.
bool isValidProjectFile(const Json& record) {
    if (!isValidHeader(record)) return false;
    const std::string* format = stringField(record, "format");
    if (*format != kFormatTag) return false;
    const Json* assets = field(record, "assets");
    const Json* images = field(record, "images");
    if (*recordVersion(record) == 1) {
        if (!isDataMap(images)) return false;
    } else if (!isDataMap(assets ? assets : images)) {
        return false;
    }
    if (assets && !isDataMap(assets)) return false;
    if (images && !isDataMap(images)) return false;
    const Json* preview = field(record, "preview");
    return !preview || preview->is_null() || isDataString(*preview);
}

bool isValidProjectFile(const ProjectFile& file) {
    // The header check must stay on the left: indexing a const record requires the key to exist,
    // and get_ref requires a string.
    return isValidHeader(file.record) &&
           file.record["format"].get_ref<const std::string&>() == kFormatTag;
}

std::string findMimeMismatch(const ProjectFile& file) {
    // Assets without bytes and types the sniffer does not know are passed over, so only a provable
    // contradiction is reported.
    auto wrong = [](const Asset& asset) {
        return asset.hasBytes() && isSniffableImageMime(asset.mime) &&
               sniffImageMime(asset.bytes.view()) != asset.mime;
    };
    for (const auto& [id, asset] : file.assets)
        if (wrong(asset)) return kAssetMimeMismatch + id;
    if (file.preview && wrong(*file.preview))
        return std::string(kAssetMimeMismatch) + kPreviewAssetId;
    return {};
}

Result<ProjectFile> projectFileFromRecord(Json record) {
    renameLegacyFormat(record);
    if (!isValidProjectFile(record)) return Error{kInvalidProjectFile};
    ProjectFile file;
    const int version = *recordVersion(record);
    const char* order[2] = {"assets", "images"};
    // Version 1 loads its assets from "images" alone. For version 2 the order gives "assets"
    // priority: with a in "assets" and both a and b in "images", a comes from the first map and b
    // from the second.
    if (version == 1) order[0] = "images", order[1] = nullptr;
    for (const char* key : order) {
        if (!key) continue;
        const Json* map = field(record, key);
        if (!map) continue;
        for (const auto& [id, value] : map->items()) {
            if (file.assets.contains(id)) continue;
            auto asset = assetFromValue(value, id);
            if (!asset) return Error{asset.error()};
            file.assets.insert(id, std::move(asset).value());
        }
    }
    // A null preview is valid and simply leaves `preview` unset. Like the maps above, it must be
    // decoded before the keys are erased, as these pointers refer into `record`.
    if (const Json* preview = field(record, "preview"); preview && preview->is_string()) {
        auto asset = assetFromValue(*preview, kPreviewAssetId);
        if (!asset) return Error{asset.error()};
        file.preview = std::move(asset).value();
    }
    // `assetIndex` belongs to the container; a record never carries its own.
    for (const char* key : {"assets", "images", "preview", "assetIndex"})
        record.erase(key);
    file.record = std::move(record);
    return file;
}

Json projectFileToRecord(const ProjectFile& file) {
    Json record = file.record;
    Json map = Json::object();
    for (const auto& [id, asset] : file.assets)
        map[id] = asset.dataUrl();
    if (file.version() == 1) {
        record["images"] = std::move(map);
    } else {
        // Copied here and moved on the next line; the copy has to come first or "assets" would be
        // written from an emptied map.
        record["assets"] = map;
        record["images"] = std::move(map);
    }
    if (file.preview) record["preview"] = file.preview->dataUrl();
    return record;
}

Result<Json> parseJsonText(std::string_view text) {
    // Parsing starts after the byte-order mark, and the UTF-8 check precedes the parser so that
    // bad encoding gets its own error code.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (!isValidUtf8(text)) return Error{kJsonInvalidUtf8};
    return parseOutsideJson(text);
}

Result<ProjectFile> parseJsonForm(std::string_view text) {
    auto parsed = parseJsonText(text);
    if (!parsed) return Error{parsed.error()};
    return projectFileFromRecord(std::move(parsed).value());
}

std::string writeJsonForm(const ProjectFile& file, int indent) {
    // With the replace handler, invalid UTF-8 in a string is written as the replacement character
    // instead of making dump throw.
    return projectFileToRecord(file).dump(indent, ' ', false, Json::error_handler_t::replace);
}

bool isValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Most of a document is ASCII: skip it eight bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t chunk;
            std::memcpy(&chunk, s + i, 8);
            // A set high bit in one of the eight bytes means non-ASCII text, so the chunk is left
            // to the byte-wise path below. memcpy avoids an unaligned read.
            if ((chunk & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // The lead byte gives the sequence length and its first payload bits. A stray continuation
        // byte such as 0x80 matches no pattern and is refused.
        if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Indexed by length, the smallest code point that needs that many bytes. C0 80 decodes to
        // 0, below 0x80, and is refused as overlong; ED A0 80 decodes to 0xD800 and is refused as
        // a surrogate.
        const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

} // namespace zuv::doc::file
