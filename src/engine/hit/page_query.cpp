/*
 * Answers one rectangle or point question about a page by building a spatial index from the node
 * list, using it for that answer and dropping it. A rectangle goes straight to the index, while a
 * point goes through the hit tests, which get the index and a shared PageLookup through
 * HitOptions. Ids are copied into the result because the index items do not outlive the call.
 */
#include "page_query.h"

#include "engine/index/scene_index.h"
#include "hit_test.h"

#include <algorithm>
#include <new>

namespace zuv::engine {

Result<std::vector<std::string>> queryPage(const doc::PageDocument& doc, bool useEngine,
                                           const PageQuery& query) {
    // Equal flags mean that both or neither were given, so one comparison refuses both cases.
    if (query.rect.has_value() == query.point.has_value()) return Error{kPageQueryTarget};
    try {
        std::unique_ptr<SpatialIndex> index = createSpatialIndex(useEngine);
        if (!index) return Error{kOutOfMemory};
        index->update(doc.nodes);
        // update returns no status, so a failed apply shows only in the report; for the R-tree the
        // cast gives null.
        if (auto* scene = dynamic_cast<SceneIndex*>(index.get());
            scene && !scene->lastReport().ok())
            return Error{scene->lastReport().error};
        std::vector<std::string> ids;
        if (query.rect) {
            const doc::Rect& r = *query.rect;
            std::vector<const IndexItem*> items =
                index->search({r.x, r.y, r.x + r.width, r.y + r.height});
            // The engine already answers bottom to top; the R-tree answers in tree order.
            std::stable_sort(
                items.begin(), items.end(),
                [](const IndexItem* a, const IndexItem* b) { return a->position < b->position; });
            for (const IndexItem* item : items)
                ids.push_back(item->id);
            return ids;
        }
        PageLookup lookup(doc);
        HitOptions options;
        options.spatialIndex = index.get();
        options.zoom = query.zoom;
        options.lookup = &lookup;
        if (query.allHits) {
            for (const doc::NodePtr& node : nodesAtPoint(doc, *query.point, options))
                ids.push_back(node->id());
        } else if (doc::NodePtr node = nodeAtPoint(doc, *query.point, options)) {
            ids.push_back(node->id());
        }
        return ids;
    } catch (const std::bad_alloc&) {
        return Error{kOutOfMemory};
    }
}

} // namespace zuv::engine
