#pragma once
// The project file record: what a .zuv file holds, in memory.
//
// `record` keeps every stored field except the asset maps and the preview (format,
// version, kind, document and any key this code does not know, in stored order); the
// assets are kept apart as bytes so that a large file is never turned into base64 text
// unless the JSON text form is asked for.

#include "asset.h"
#include "document/json.h"
#include "document/json_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc::file {

inline constexpr const char* kFormatTag = "zuv-editor";
inline constexpr const char* kLegacyFormatTag = "zuv";
inline constexpr const char* kInvalidProjectFile = "Invalid .zuv file format";
inline constexpr const char* kPreviewAssetId = "__preview";
inline constexpr int kProjectFileVersion = 2;
inline constexpr int kLegacyProjectFileVersion = 1;

// Error codes of the JSON text reader: those of parseOutsideJson, and invalid UTF-8.
using doc::kJsonSyntaxError;
using doc::kJsonTooDeep;
using doc::kMaxJsonDepth;
inline constexpr const char* kJsonInvalidUtf8 = "zuv-json-invalid-utf8";
// Followed by the asset id, ": " and the decoder's text ("invalid base64 length",
// "invalid base64 character").
inline constexpr const char* kAssetInvalidDataUrl = "zuv-asset-invalid-data-url:";
inline constexpr const char* kAssetMimeMismatch = "zuv-asset-mime-mismatch:";

struct ProjectFile {
    Json record = Json::object();
    // Stored as `images` in a version-1 record, as `assets` (and the same map as `images`)
    // otherwise.
    AssetMap assets;
    std::optional<Asset> preview;

    // 0 when `version` is not a number.
    int version() const;
    // `kind`, or "design" when absent (a version-1 record has none).
    std::string kind() const;
    const Json& document() const;
};

bool isKnownKind(std::string_view kind);

// The older format tag "zuv" becomes "zuv-editor"; anything else is left alone.
void renameLegacyFormat(Json& record);

// The full stored record, asset maps and preview included as data URLs: `format`
// "zuv-editor", `version` 1 or 2, `document` a record; version 1 has an `images` record of
// "data:" strings; version 2 a known `kind` and `assets` (else `images`) as such a record;
// every present map holds only "data:" strings; `preview`, when present, is one.
bool isValidProjectFile(const Json& record);

// The same checks for the split form (its assets are data by construction).
bool isValidProjectFile(const ProjectFile& file);

// Refuses an asset (or the preview) whose declared type is one sniffImageMime recognises
// while its bytes say otherwise. Answers kAssetMimeMismatch + id, or an empty string.
std::string findMimeMismatch(const ProjectFile& file);

// A validated record (legacy tag renamed) split into record and assets. For version 2 a
// record holding both maps keeps every `assets` entry and adds the `images` entries whose
// ids are not in it. Errors: kInvalidProjectFile; kAssetInvalidDataUrl + id + ": " + the
// base64 decoder's error for a base64 data URL whose payload does not decode.
Result<ProjectFile> projectFileFromRecord(Json record);

// The full record with assets inline as data URLs: `images` for version 1, `assets` and
// `images` otherwise, then `preview`.
Json projectFileToRecord(const ProjectFile& file);

// UTF-8 JSON text (a leading byte-order mark is skipped) to a validated project file.
// Errors: kJsonInvalidUtf8, kJsonTooDeep, kJsonSyntaxError, and those of
// projectFileFromRecord.
Result<ProjectFile> parseJsonForm(std::string_view text);
// Errors as parseJsonForm, before any project-file check: for headers and manifests.
Result<Json> parseJsonText(std::string_view text);

// `indent` < 0 writes one line.
std::string writeJsonForm(const ProjectFile& file, int indent = -1);

bool isValidUtf8(std::string_view text);

} // namespace zuv::doc::file
