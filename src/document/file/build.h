#pragma once
// Building a project file record for a save: the composite design document of an open
// project, and the assets it refers to.

#include "collect.h"
#include "project_file.h"

#include "document/document.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::file {

// Followed by the comma-separated ids, for callers that refuse an incomplete file.
inline constexpr const char* kAssetsUnavailable = "assets-unavailable:";

struct BuildRequest {
    Json document = Json::object();
    std::string kind; // empty: none known (version 1, assets collected as design)
    std::optional<Asset> preview;
    int version = 0;                    // 0: 2 when a kind is known, else 1
    const AssetSource* table = nullptr; // the project's image table
    const AssetSource* store = nullptr; // the image store
};

struct BuiltFile {
    ProjectFile file;
    // Referenced assets that could not be read and are not in the file. A save goes on
    // without them; the caller must tell the user which images were dropped.
    std::vector<std::string> droppedAssets;
};

// The record {format, version, [kind], document} with its collected assets and preview.
// Moves `request.document`.
BuiltFile buildZuvFile(BuildRequest request);

// kAssetsUnavailable + ids when anything was dropped, else the file.
Result<ProjectFile> requireAllAssets(BuiltFile built);

// The primary page's stored document plus `pages`, `canvasBackgroundColor`,
// `editorArtboardLayouts`, `editorCamera` and `editingNodeId`. The primary page is the
// focused page, else the first; with no pages it is an empty 1200 x 800 version-1 page.
// Errors: those of serialiseDocument.
Result<Json> composeDesignDocument(const Project& project);

// A version-2 design file of the whole project. Errors: those of composeDesignDocument.
Result<BuiltFile> buildProjectFile(const Project& project, const AssetSource* table,
                                   const AssetSource* store,
                                   std::optional<Asset> preview = std::nullopt);

} // namespace zuv::doc::file
