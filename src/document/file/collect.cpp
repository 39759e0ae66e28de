/*
 * Finds the ids of the assets a JSON document refers to and reads those assets from up to two
 * sources. collectAssetIds picks a walker by kind, and the walker feeds one IdList, which drops
 * empty and repeated ids but keeps the order they came in. A list that is absent or an id that is
 * not a string is passed over, so an odd document gives fewer ids rather than an error.
 * collectDocumentAssets then looks each id up through readRequiredAsset and sorts it into found or
 * missing.
 */
#include "collect.h"

#include <unordered_set>

namespace zuv::doc::file {
namespace {

// seen_ decides whether an id is new and ids_ keeps the order, so adding a, b, a yields a, b.
class IdList {
  public:
    void add(const Json* value) {
        if (!value || !value->is_string()) return;
        const auto& id = value->get_ref<const std::string&>();
        if (!id.empty() && seen_.insert(id).second) ids_.push_back(id);
    }
    void add(const Json& record, std::string_view key) { add(field(record, key)); }
    void addId(const std::string& id) {
        if (!id.empty() && seen_.insert(id).second) ids_.push_back(id);
    }
    // Empties ids_ but not seen_, so this has to be the last call on a list: an id added before
    // would not be taken again.
    std::vector<std::string> take() { return std::move(ids_); }

  private:
    std::vector<std::string> ids_;
    std::unordered_set<std::string> seen_;
};

// Elements that are not objects are skipped, so the callbacks can look up keys without checking.
template <class F> void eachOf(const Json* list, F&& f) {
    if (list && list->is_array())
        for (const auto& item : *list)
            if (item.is_object()) f(item);
}

void collectDesignNodes(const Json& pageDocument, IdList& ids) {
    eachOf(field(pageDocument, "nodes"), [&](const Json& node) {
        const std::string* kind = stringField(node, "kind");
        // An imageId counts on nodes of kind "image" alone, whereas masks and assets count on any
        // node.
        if (kind && *kind == "image") ids.add(node, "imageId");
        ids.add(node, "maskId");
        ids.add(node, "assetId");
    });
}

void collectDesign(const Json& document, IdList& ids) {
    collectDesignNodes(document, ids);
    eachOf(field(document, "pages"), [&](const Json& page) {
        const Json* doc = field(page, "sceneDoc");
        // A sceneDoc that is not an object gives way to document; when both are objects, document
        // is not read.
        if (!doc || !doc->is_object()) doc = field(page, "document");
        if (doc && doc->is_object()) collectDesignNodes(*doc, ids);
    });
}

void collectClip(const Json& document, IdList& ids) {
    const Json* timeline = field(document, "timeline");
    eachOf(timeline ? field(*timeline, "tracks") : nullptr, [&](const Json& track) {
        const Json* items = field(track, "clips");
        // An empty clips array still wins; items is read only when clips is absent or not an
        // array.
        if (!items || !items->is_array()) items = field(track, "items");
        eachOf(items, [&](const Json& item) {
            ids.add(item, "assetId");
            const std::string* nodeId = stringField(item, "nodeId");
            // rfind from position 0 matches only at the start: "audio-7" is itself taken as an
            // asset id, "my-audio-7" is not.
            if (nodeId && nodeId->rfind("audio-", 0) == 0) ids.addId(*nodeId);
        });
    });
    if (timeline) eachOf(field(*timeline, "clips"), [&](const Json& c) { ids.add(c, "assetId"); });
    eachOf(field(document, "clips"), [&](const Json& c) { ids.add(c, "assetId"); });
    eachOf(field(document, "overlays"), [&](const Json& o) {
        ids.add(o, "pipAssetId");
        ids.add(o, "assetId");
        ids.add(o, "imageId");
    });
    eachOf(field(document, "audioTracks"), [&](const Json& a) {
        const std::string* id = stringField(a, "assetId");
        ids.add(id ? field(a, "assetId") : field(a, "id"));
    });
}

void collectTexture(const Json& texture, IdList& ids) {
    if (texture.is_string()) return ids.add(&texture);
    if (!texture.is_object()) return;
    const std::string* assetId = stringField(texture, "assetId");
    ids.add(assetId ? field(texture, "assetId") : field(texture, "id"));
}

void collectMaterial(const Json& material, IdList& ids) {
    for (const char* key : {"mapAssetId", "normalMapAssetId", "roughnessMapAssetId",
                            "metalnessMapAssetId", "aoMapAssetId", "textureId", "assetId"})
        ids.add(material, key);
}

void collectModel3d(const Json& document, IdList& ids) {
    for (const char* key : {"modelAssetId", "assetId", "previewAssetId"})
        ids.add(document, key);
    if (const Json* textures = field(document, "textures")) {
        // Iterating a JSON object visits its values, so {"a": "x", "b": "y"} gives x and y just as
        // an array would.
        if (textures->is_array() || textures->is_object())
            for (const auto& t : *textures)
                collectTexture(t, ids);
    }
    if (const Json* material = field(document, "material"); material && material->is_object())
        collectMaterial(*material, ids);
    if (const Json* materials = field(document, "materials");
        materials && (materials->is_array() || materials->is_object())) {
        for (const auto& m : *materials)
            if (m.is_object()) collectMaterial(m, ids);
    }
    eachOf(field(document, "nodes"), [&](const Json& node) {
        ids.add(node, "assetId");
        ids.add(node, "modelAssetId");
        ids.add(node, "textureId");
    });
}

} // namespace

std::vector<std::string> collectAssetIds(const Json& document, std::string_view kind) {
    IdList ids;
    // A kind other than these two, an empty one included, is walked as a design.
    if (kind == "clip")
        collectClip(document, ids);
    else if (kind == "model3d")
        collectModel3d(document, ids);
    else
        collectDesign(document, ids);
    return ids.take();
}

Result<Asset> readRequiredAsset(std::string_view id, const AssetSource* table,
                                const AssetSource* store) {
    for (const AssetSource* source : {table, store}) {
        if (!source) continue;
        if (auto asset = source->readAsset(id)) return std::move(*asset);
    }
    return Error{std::string(kAssetUnavailable) + ":" + std::string(id)};
}

CollectedAssets collectDocumentAssets(const Json& document, std::string_view kind,
                                      const AssetSource* table, const AssetSource* store) {
    CollectedAssets collected;
    // The id is looked up before it is moved into one of the two results.
    for (auto& id : collectAssetIds(document, kind)) {
        auto asset = readRequiredAsset(id, table, store);
        if (asset)
            collected.assets.insert(std::move(id), std::move(asset).value());
        else
            collected.missing.push_back(std::move(id));
    }
    return collected;
}

} // namespace zuv::doc::file
