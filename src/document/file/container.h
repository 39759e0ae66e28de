#pragma once
// The binary container that .zuv files are written in:
//
//   offset 0   8 bytes  "ZUVBIN01"
//   offset 8   4 bytes  N, length of the JSON header, unsigned little-endian
//   offset 12  N bytes  UTF-8 JSON: the record without assets, images and preview, plus
//                       `assetIndex` {id: {offset, length, mime}}
//   12 + N     rest     the asset bytes back to back in index order, no padding
//
// Offsets in the index count from the start of the asset area (byte 12 + N). The preview
// travels as one more asset under kPreviewAssetId.

#include "project_file.h"

#include <memory>
#include <string>
#include <string_view>

namespace zuv::doc::file {

inline constexpr std::string_view kContainerMagic = "ZUVBIN01";
inline constexpr std::size_t kContainerPrefixSize = 12;

// Error codes; those ending in ':' are followed by the asset id.
inline constexpr const char* kMagicMissing = "zuv-binary-magic-missing";
inline constexpr const char* kHeaderOutOfRange = "zuv-binary-header-out-of-range";
inline constexpr const char* kAssetIndexInvalid = "zuv-binary-asset-index-invalid";
inline constexpr const char* kAssetOutOfRange = "zuv-asset-out-of-range:";
inline constexpr const char* kAssetOverlap = "zuv-asset-overlap:";
inline constexpr const char* kAssetNotBase64 = "zuv-asset-not-base64-data-url:";

// At least 12 bytes, starting with the magic.
bool isContainer(std::string_view bytes);

// Asset bytes are copied once, into the result; nothing is base64-encoded. Errors:
// kAssetNotBase64 + id for an asset held as a non-base64 data URL.
Result<std::string> encodeContainer(const ProjectFile& file);

struct DecodeOptions {
    // Refuse assets whose declared image type and bytes disagree (findMimeMismatch).
    bool checkAssetMime = true;
};

// The assets of the result are slices of `bytes`, which they keep alive. Errors:
// kMagicMissing; kHeaderOutOfRange when N runs past the end; the JSON reader's codes;
// kAssetIndexInvalid (followed by ":" and the id when one entry is malformed);
// kAssetOutOfRange + id; kAssetOverlap + id when two entries share bytes;
// kInvalidProjectFile; kAssetMimeMismatch + id.
Result<ProjectFile> decodeContainer(std::shared_ptr<const std::string> bytes,
                                    const DecodeOptions& options = {});

} // namespace zuv::doc::file
