#pragma once
// The page-level index around one scene engine: turns node-list changes into engine
// operations and engine slots back into nodes.
//
// Slots are handed out per node id: a removed node's slot goes on a free list and the next
// new node takes the most recently freed one. A node that only moved (same z, same keys,
// every value but x and y identical) is sent as a translation, so the renderer can redraw
// it from its cached drawing (`drawNode`) shifted by the draw-list transform; any other
// change is a set with fresh visual bounds.

#include "engine/core/wasm_scene.h"
#include "spatial_index.h"

#include <optional>
#include <unordered_map>

namespace zuv::engine {

struct SceneItem : IndexItem {
    doc::NodePtr drawNode; // the node as of its slot's last set
    double z = 0;
};

struct DirtyTiles {
    int32_t bucket = 0;
    double size = kBaseTileSize;
    bool reset = true;         // redraw everything
    std::vector<int32_t> keys; // x0, y0, x1, y1, ... tile coordinates
};

class SceneIndex final : public SpatialIndex {
  public:
    // Brings the engine up to date with `nodes`. Without a journal every node is compared
    // with what its id last sent (z = list position) and known ids missing from the list
    // are removed. Passing the list last synced does nothing.
    SceneIndex& sync(const NodeList& nodes, const std::vector<NodeChange>* journal = nullptr);
    // Sends the operations of `changes` in one batch. Fails with kSlotOutOfRange when a
    // page would need more than kMaxSlots slots; the changes that fit are still applied.
    ApplyReport applyJournal(const std::vector<NodeChange>& changes);

    void update(const NodeList& nodes, const std::vector<NodeChange>* journal) override {
        sync(nodes, journal);
    }
    std::vector<const IndexItem*> search(const Box& rect) override;
    std::vector<const IndexItem*> searchUnordered(const Box& rect) override;
    std::vector<const IndexItem*> pointQuery(doc::Point point, double tolerance) override;
    size_t size() const override { return slots_.size(); }
    bool usesSceneEngine() const override { return true; }

    // Ids are slots; map them through item().
    DrawList drawList(const Box& rect);
    // Tiles at the bucket round(log2(zoom)) clamped to -8..8 (zoom 0 reads as 1).
    DirtyTiles takeDirtyTiles(double zoom = 1);
    static int32_t bucketForZoom(double zoom);

    // Null for a slot without a node.
    const SceneItem* item(uint32_t slot) const;
    size_t slotCount() const { return items_.size(); }
    std::optional<uint32_t> slotOf(const std::string& id) const;

    // Outcome of the last batch sent to the engine (sync or applyJournal).
    const ApplyReport& lastReport() const { return lastReport_; }

    WasmScene& scene() { return scene_; }
    const WasmScene& scene() const { return scene_; }

  private:
    struct Batch {
        std::vector<float> ops;
        ApplyReport report;
    };
    void setNode(const doc::NodePtr& node, double z, Batch& batch);
    void removeId(const std::string& id, Batch& batch);
    ApplyReport flush(Batch& batch);
    std::optional<uint32_t> takeSlot();
    std::vector<const IndexItem*> collect(const Box& rect, bool ordered);

    WasmScene scene_;
    std::vector<SceneItem> items_; // by slot
    std::unordered_map<std::string, uint32_t> slots_;
    std::vector<uint32_t> freeSlots_;
    NodeList last_;
    bool synced_ = false;
    ApplyReport lastReport_;
};

// True when `after` differs from `before` at most in `x` and `y`.
bool onlyPositionDiffers(const doc::Node& before, const doc::Node& after);

} // namespace zuv::engine
