#pragma once
// Which image assets belong in a project file, and reading them for a save.

#include "asset.h"
#include "document/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc::file {

inline constexpr const char* kAssetUnavailable = "asset-unavailable";

// The asset ids a document of `kind` refers to, each once, in first-seen order.
// design: `imageId` of image nodes and `maskId` and `assetId` of every node, over the
// document's own nodes and those of every page's `sceneDoc` (or `document`).
// clip: timeline tracks' items, timeline clips, clips, overlays and audio tracks.
// model3d: the model, preview, textures, material maps and the nodes' references.
std::vector<std::string> collectAssetIds(const Json& document, std::string_view kind);

// The image table's asset, else the image store's; either may be null. Errors:
// "asset-unavailable:" + id.
Result<Asset> readRequiredAsset(std::string_view id, const AssetSource* table,
                                const AssetSource* store);

struct CollectedAssets {
    AssetMap assets;
    // Referenced ids that neither source could give, in first-seen order.
    std::vector<std::string> missing;
};

CollectedAssets collectDocumentAssets(const Json& document, std::string_view kind,
                                      const AssetSource* table, const AssetSource* store);

} // namespace zuv::doc::file
