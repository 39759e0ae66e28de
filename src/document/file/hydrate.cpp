/*
 * Merges the assets of several files, reports the ids the merge lacks, and writes the merge to the
 * store and then to the table. The store comes first because it can fail, and returning at that
 * point leaves the table as it was. The report's inserted list is what rollbackHydration needs to
 * undo the store part; it does not touch the table.
 */
#include "hydrate.h"

#include "collect.h"

namespace zuv::doc::file {

Result<HydrationReport> hydrateAssets(const std::vector<const ProjectFile*>& files, AssetMap& table,
                                      ImageStore* store) {
    HydrationReport report;
    AssetMap merged;
    for (const ProjectFile* file : files) {
        if (!file) continue;
        for (const auto& [id, asset] : file->assets)
            merged.insert(id, asset);
    }
    for (const ProjectFile* file : files) {
        if (!file) continue;
        // Repeats are dropped per document, so an id that two files lack is listed twice.
        for (auto& id : collectAssetIds(file->document(), file->kind()))
            if (!merged.contains(id)) report.missing.push_back(std::move(id));
    }
    if (store) {
        std::vector<ImageStore::Put> puts;
        puts.reserve(merged.size());
        for (const auto& [id, asset] : merged)
            puts.push_back({id, &asset});
        auto stored = store->putAll(puts);
        if (!stored) return Error{stored.error()};
        report.inserted = std::move(stored->inserted);
        report.alreadyStored = std::move(stored->alreadyStored);
        report.conflicts = std::move(stored->conflicts);
    }
    for (const auto& [id, asset] : merged)
        table.insertOrAssign(id, asset);
    return report;
}

Result<bool> rollbackHydration(ImageStore& store, const HydrationReport& report) {
    auto removed = store.removeAll(report.inserted);
    if (!removed) return Error{std::string(kAssetRollbackFailed) + ": " + removed.error()};
    return true;
}

} // namespace zuv::doc::file
