#pragma once
// The spatial index used when the scene engine is off: an R-tree of index items keyed by
// node id, updated incrementally from node lists unless more than a quarter of the nodes
// (at least 32) changed, in which case it is rebuilt by bulk loading.

#include "rtree.h"
#include "spatial_index.h"

#include <unordered_map>

namespace zuv::engine {

class FallbackIndex final : public SpatialIndex {
  public:
    // Replaces the contents. Boxes go through sanitiseBox; a later item with the same id
    // replaces an earlier one.
    void load(std::vector<IndexItem> items);
    // Replaces any item with the same id.
    void insert(IndexItem item);
    bool remove(const std::string& id);
    void clear();
    const IndexItem* find(const std::string& id) const;

    std::vector<const IndexItem*> search(const Box& rect) override;
    std::vector<const IndexItem*> pointQuery(doc::Point point, double tolerance) override;
    bool collides(const Box& rect) const;
    std::vector<const IndexItem*> all() const;
    size_t size() const override { return byId_.size(); }
    bool usesSceneEngine() const override { return false; }

    // With a journal: its removals, then each changed node re-inserted with fresh bounds.
    // Without: nodes whose object changed and ids that vanished, compared by id.
    void update(const NodeList& nodes, const std::vector<NodeChange>* journal) override;
    using SpatialIndex::update;
    // Whether the last update rebuilt the tree (for tests and diagnostics).
    bool lastUpdateRebuilt() const { return rebuilt_; }
    const RTree& tree() const { return tree_; }

  private:
    static IndexItem itemFor(const doc::NodePtr& node, int64_t position);
    uint32_t store(IndexItem item);
    void rebuild(const NodeList& nodes);

    RTree tree_;
    std::vector<IndexItem> items_; // values of the tree index this table
    std::vector<uint32_t> freeItems_;
    std::unordered_map<std::string, uint32_t> byId_;
    bool rebuilt_ = false;
};

} // namespace zuv::engine
