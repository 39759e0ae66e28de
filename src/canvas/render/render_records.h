#pragma once
// The render records of a page document and the structure the painter needs (id lookup,
// parents, hidden and boolean-member flags, adjustment clips), kept between frames. A node's
// record is found by its pointer (nodes are immutable), so an edit rebuilds the records of
// the nodes it replaced and no other; an edit that keeps every node's id, parent, clip base,
// visibility and kind patches the structure instead of rebuilding it.
//
// Prepare on one thread; what it returns is immutable and may be read by any number of
// painters, on any thread, for as long as they hold it.

#include "render_record.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zuv::canvas {

// What follows from the nodes' links: unchanged by edits that keep every node's id,
// parent, clip base, visibility and kind.
struct RecordStructure {
    std::unordered_map<std::string, int> ids; // first position of each id
    std::vector<int> parent;                  // -1: none (or itself)
    std::vector<int> clipBase;                // the `clipTo` node's position, else -1
    std::vector<char> hidden;                 // itself or an ancestor is hidden
    std::vector<char> inBoolean;              // inside a boolean container
    std::vector<char> clippedAdjustments;     // adjustment layers are clipped to it
};

// Immutable once prepared: painters on other threads may hold it while the next document
// is prepared. Its records live in the RenderRecords that made it, which keeps each one
// while anything else still holds the record's node (the document being painted does).
struct DocumentRecords {
    std::vector<const doc::Node*> nodes;        // the document's nodes, by position
    std::vector<const RenderRecord*> records;   // by position
    std::shared_ptr<const RecordStructure> structure;
    // The records' visual bounds, and whether the node is a leaf that culling may skip (not
    // a group, not an adjustment layer), side by side so that culling a frame's nodes reads
    // no record.
    std::vector<engine::Box> bounds;
    std::vector<char> cullableLeaf;
    // What a banded frame asks of the whole document, kept up as cheaply: each node's
    // background blur and warp, their largest and whether any.
    std::vector<float> backgroundBlur;
    std::vector<char> warped;
    double maxBackgroundBlur = 0;
    bool anyWarp = false;
};

class RenderRecords {
  public:
    // The records of `doc`: the same object as last time when nothing changed.
    std::shared_ptr<const DocumentRecords> prepare(const doc::PageDocument& doc);
    void clear();

    // What the last prepare did, for tests and benchmarks.
    struct Stats {
        size_t built = 0;       // records built
        bool structure = false; // the structure was rebuilt (not patched or kept)
    };
    Stats lastStats() const { return stats_; }
    size_t cachedRecords() const { return byNode_.size(); }

  private:
    struct Entry {
        doc::NodePtr node; // keeps the pointer from being reused while the record is kept
        std::shared_ptr<const RenderRecord> record;
    };
    const RenderRecord* recordOf(const doc::NodePtr& node);
    bool patchable(const doc::PageDocument& doc) const;
    std::shared_ptr<const RecordStructure> buildStructure(const doc::PageDocument& doc,
                                                          const DocumentRecords& d) const;
    void prune(size_t keep);

    std::unordered_map<const doc::Node*, Entry> byNode_;
    std::shared_ptr<const DocumentRecords> current_;
    size_t sweptSize_ = 0;
    uint64_t textGeneration_ = 0; // the fonts' generation the current records were read with
    Stats stats_;
};

} // namespace zuv::canvas
