#pragma once
// Putting the assets of opened files into the project's image table and the image store.

#include "image_store.h"
#include "project_file.h"

#include <string>
#include <vector>

namespace zuv::doc::file {

inline constexpr const char* kAssetRollbackFailed = "asset-import-rollback-failed";

struct HydrationReport {
    // Ids the documents refer to that none of the files holds: drawn as placeholders.
    std::vector<std::string> missing;
    // Store outcome per id (see ImageStore::putAll). A conflicting id keeps the stored
    // bytes; the project's table holds the file's bytes, which the project draws.
    std::vector<std::string> inserted, alreadyStored, conflicts;
};

// Merges the assets of `files` (an earlier file wins for an id both hold), puts every one
// into `table`, then stores those with bytes in `store` (may be null) in one transaction.
// Errors: the store's write error, with nothing stored and `table` unchanged.
Result<HydrationReport> hydrateAssets(const std::vector<const ProjectFile*>& files, AssetMap& table,
                                      ImageStore* store);

// Removes the ids the hydration added to the store; those that were there before stay.
// Errors: kAssetRollbackFailed followed by ": " and the store's error.
Result<bool> rollbackHydration(ImageStore& store, const HydrationReport& report);

} // namespace zuv::doc::file
