#pragma once
// The page spatial index: which nodes' visual bounds meet a rectangle or lie near a point.
//
// Two implementations answer the same queries: the scene index (the scene engine's grid,
// results bottom to top, plus draw lists and dirty tiles) and the fallback R-tree (results
// in tree order). They differ only where boxes touch without overlapping: the engine
// counts a shared edge as a meeting, the R-tree does not unless a box has zero extent on
// that axis.
//
// Item pointers returned by a query stay valid until the index is next updated.

#include "change_journal.h"
#include "document/geometry.h"
#include "visual_bounds.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::engine {

struct IndexItem {
    std::string id;
    doc::NodePtr node;
    Box box;               // visual bounds, page units
    int64_t position = -1; // list position when last indexed (0 = bottom)
};

// Non-finite sides become -inf (min sides) or +inf (max sides); swapped corners are put
// in order.
Box normaliseQueryRect(Box rect);

class SpatialIndex {
  public:
    virtual ~SpatialIndex() = default;

    // Brings the index up to date with a page's node list. `journal`, when given, holds
    // the changes from the list last passed to this one.
    virtual void update(const NodeList& nodes, const std::vector<NodeChange>* journal) = 0;
    void update(const NodeList& nodes) { update(nodes, nullptr); }

    virtual std::vector<const IndexItem*> search(const Box& rect) = 0;
    // The items search finds, in no particular order: for callers that only ask what is
    // in view (culling), which then skip the ordering.
    virtual std::vector<const IndexItem*> searchUnordered(const Box& rect) { return search(rect); }
    // Items whose box grown by `tolerance` (at least 0) contains the point; nothing for a
    // non-finite point.
    virtual std::vector<const IndexItem*> pointQuery(doc::Point point, double tolerance) = 0;
    virtual size_t size() const = 0;
    virtual bool usesSceneEngine() const = 0;
};

// The local setting that switches the scene engine on, and its "on" value.
inline constexpr const char* kEngineSettingKey = "zuv.wasm-engine";
inline bool engineEnabledBySetting(std::string_view value) {
    return value == "1";
}

// The scene index when `useEngine`, else the fallback R-tree. Null only when memory is
// exhausted.
std::unique_ptr<SpatialIndex> createSpatialIndex(bool useEngine);

} // namespace zuv::engine
