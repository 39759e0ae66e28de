#pragma once
// Snapshot archives: a ZIP holding the project in the binary container ("document.zuv"),
// a manifest ("manifest.json") and, when there is one, the preview ("preview.png").

#include "project_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc::file {

inline constexpr const char* kSnapshotDocumentEntry = "document.zuv";
inline constexpr const char* kSnapshotManifestEntry = "manifest.json";
inline constexpr const char* kSnapshotPreviewEntry = "preview.png";
inline constexpr const char* kSnapshotFormat = "zuv-snapshot";

inline constexpr const char* kInvalidSnapshot = "Invalid snapshot package";
inline constexpr const char* kSnapshotNeedsDocument = "snapshot-needs-document";
inline constexpr const char* kSnapshotEncrypted = "snapshot-entry-encrypted";
inline constexpr const char* kSnapshotEntryTooLarge = "snapshot-entry-too-large";
inline constexpr const char* kSnapshotUnsafeName = "snapshot-entry-name-unsafe";

// Caps on what reading an archive may inflate, so a small crafted archive cannot claim
// gigabytes of memory. An entry is inflated into a buffer that grows only with the bytes
// that arrive, and is refused (kSnapshotEntryTooLarge) once it passes the smaller of its
// own cap and its share: the allowance plus maxInflateRatio times its compressed size.
// Real entries stay far inside the share: images in the project are compressed already and
// deflate about 1:1, page JSON about 5 to 20:1; a run of zeros deflates about 1000:1.
struct SnapshotLimits {
    // The project in the container form: page documents plus every image it holds.
    std::uint64_t maxDocumentBytes = std::uint64_t(1) << 30;
    // Five short fields.
    std::uint64_t maxManifestBytes = 64 << 10;
    // One PNG picture of a page.
    std::uint64_t maxPreviewBytes = std::uint64_t(64) << 20;
    std::uint64_t maxEntries = 4096;
    std::uint64_t inflateAllowanceBytes = std::uint64_t(32) << 20;
    std::uint64_t maxInflateRatio = 100;
};

struct Snapshot {
    // The manifest's `name` + ".zuv", else the project entry's file name.
    std::string name;
    std::string entryName;
    std::shared_ptr<const std::string> zuvBytes;
    Json manifest; // null when the archive has none or it is not a JSON record
    std::optional<std::string> previewBytes;
};

// A ".zip" name in any case, or bytes starting "PK\x03\x04".
bool looksLikeSnapshot(std::string_view fileName, std::string_view bytes);

// Errors: kInvalidSnapshot when the bytes are not a readable ZIP or hold no ".zuv" entry;
// kSnapshotUnsafeName when any entry name is absolute or climbs with ".."; kSnapshotEncrypted
// or kSnapshotEntryTooLarge for the entries that are read.
Result<Snapshot> readSnapshot(std::string_view bytes, const SnapshotLimits& limits = {});

struct SnapshotInfo {
    // The project's file name; ".zuv" is dropped for the manifest name ("Untitled" if empty).
    std::string projectFileName;
    std::string appVersion; // left out of the manifest when empty
    std::string createdAt;  // ISO-8601; now when empty
};

// Errors: those of encodeContainer; "snapshot-write-failed: " + the ZIP library's text.
Result<std::string> buildSnapshot(const ProjectFile& file, const SnapshotInfo& info);
// The same for a caller that holds no record: kSnapshotNeedsDocument.
Result<std::string> buildSnapshot(const ProjectFile* file, const SnapshotInfo& info);

// The current time as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string isoTimeNow();

} // namespace zuv::doc::file
