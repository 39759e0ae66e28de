#pragma once
// The resource library: reusable layers saved as .zuv files in the workspace folder
// "Resources" (created on first use), at most kMaxResourceBytes each. Reading a resource
// gives its page document with every image id (keys imageId, maskId, sourceImageId,
// textureImageId, bitmapId) replaced by a fresh one, and the images under the new ids, so
// inserting it twice never makes two layers share pixels by accident.

#include "document/document.h"
#include "document/file/asset.h"
#include "shell/library/workspace_driver.h"

#include <string>
#include <vector>

namespace zuv::shell {

inline constexpr const char* kResourceFolder = "Resources";
inline constexpr int64_t kMaxResourceBytes = int64_t(50) << 20;
inline constexpr const char* kResourceTooLarge = "resource-too-large";
inline constexpr const char* kResourceFolderFailed = "resource-folder-failed";
inline constexpr const char* kResourceWriteFailed = "resource-write-failed";
inline constexpr const char* kResourceEmpty = "resource-empty";
inline constexpr const char* kResourceAssetMissing = "resource-asset-missing";
inline constexpr const char* kResourceFormatUnsupported = "resource-format-unsupported";

struct Resource {
    doc::PageDocument document;
    doc::file::AssetMap images;
};

// The file name part: known extensions dropped, unsafe characters removed, white space
// collapsed, trimmed, at most 80 characters, "Resource" when nothing is left.
std::string resourceBaseName(const std::string& name);

class ResourceLibrary {
  public:
    explicit ResourceLibrary(WorkspaceDriver& workspace) : workspace_(workspace) {}

    Result<std::vector<WorkspaceEntry>> list();
    // Errors: kResourceTooLarge, kResourceFolderFailed, kResourceWriteFailed, encoder codes.
    Result<WorkspaceEntry> save(const doc::PageDocument& document,
                                const doc::file::AssetMap& images, const std::string& name);
    // Errors: kResourceTooLarge, decoder codes, kResourceEmpty, kResourceAssetMissing.
    Result<Resource> read(const std::string& id);

  private:
    WorkspaceDriver& workspace_;
};

} // namespace zuv::shell
