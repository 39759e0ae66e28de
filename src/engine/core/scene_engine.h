#pragma once
// The scene engine: per slot one axis-aligned box, a z value and the translation
// accumulated since the slot was last set; a uniform grid over the boxes; the dirty
// rectangle and dirty tiles. It knows nothing about nodes or paint.
//
// The methods mirror the engine's exports:
//   reserveOps   scene_reserve_ops   resize the op buffer to count * 7 floats (new space 0)
//   apply        scene_apply         apply the first count operations in order
//   query        scene_query         slots whose boxes meet a rectangle, bottom to top
//   output       scene_output_ptr    the slots of the last query
//   hitTest      scene_hit_test      topmost slot whose box contains a point, or -1
//   drawList     scene_draw_list     query plus one transform (1,0,0,1,tx,ty) per result
//   transforms   scene_transforms_ptr
//   setTileBucket, takeTiles, takeDirty: scene_tile_bucket, scene_take_tiles,
//                                        scene_take_dirty
//
// Boxes are document units. Queries use closed intervals (touching counts; a NaN side
// never matches) and sort by z in IEEE total order, ties by slot. Per-slot arrays grow to
// the highest slot seen plus one and are never compacted, up to kMaxSlots: a set at or
// beyond it is refused ("scene-slot-out-of-range") and the batch stops there; removes and
// translations of such slots do nothing, as for any slot that was never set.
//
// Single-threaded; a call's results live in buffers owned by the engine until the next
// call. No method throws.

#include "dirty_tiles.h"
#include "grid.h"
#include "op_buffer.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zuv::engine {

// About 100 bytes of state per slot, so at most ~200 MB however hostile the slot numbers
// (plus the grid's entries, bounded by kMaxCellEntries).
inline constexpr uint32_t kMaxSlots = 1u << 21;
static_assert(kMaxSlots <= CellEntry::kSlotMask, "slots must fit beside the cell entry flags");

// Boxes that would cover more than kMaxFineCells fine cells go to a second grid of
// 1024-unit cells, where a page-sized box takes a few entries instead of dozens.
inline constexpr double kCoarseCellSize = 512;
inline constexpr int64_t kMaxFineCells = 4;

inline constexpr const char* kSlotOutOfRange = "scene-slot-out-of-range";
inline constexpr const char* kOpBufferOverrun = "scene-op-buffer-overrun";
inline constexpr const char* kOutOfMemory = "scene-out-of-memory";

struct ApplyReport {
    size_t applied = 0; // operations that took effect, from the start of the batch
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

struct SlotState {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    float z = 0;
    double tx = 0, ty = 0;
    bool alive = false;
};

class SceneEngine {
  public:
    SceneEngine() = default;

    // Address of count * 7 floats, or null when that much cannot be allocated.
    float* reserveOps(size_t count);
    size_t reservedOps() const { return ops_.size() / kOpFields; }
    // A count beyond the reservation applies nothing (kOpBufferOverrun).
    ApplyReport apply(size_t count);

    size_t query(double x0, double y0, double x1, double y1);
    // The same slots as query, in no particular order (each once): for callers that only
    // ask whether a slot is in view, such as culling.
    size_t querySet(double x0, double y0, double x1, double y1);
    std::span<const uint32_t> output() const { return output_; }
    // Leaves only the hit in output().
    int64_t hitTest(double x, double y);
    size_t drawList(double x0, double y0, double x1, double y1);
    // Six floats per draw-list entry.
    std::span<const float> transforms() const { return transforms_; }

    void setTileBucket(int32_t bucket) { dirty_.setBucket(bucket); }
    std::vector<int32_t> takeTiles();
    std::vector<float> takeDirty();

    // Inspection.
    size_t slotCount() const { return alive_.size(); }
    SlotState slot(uint32_t slot) const;
    const DirtyState& dirty() const { return dirty_; }
    const Grid& grid() const { return grid_; }
    const Grid& coarseGrid() const { return coarse_; }
    // Both grids valid, every live slot in exactly one of them (the one its box calls
    // for) and no dead slot in either.
    bool gridsValid() const;
    uint32_t queryGeneration() const { return generation_; }
    // Cells the last query looked up or walked past, in both grids: its cost follows this
    // and the slots it tested.
    size_t cellsExamined() const { return cellsExamined_; }
    // Lets a test drive the counter to its wrap.
    void setQueryGenerationForTesting(uint32_t g) { generation_ = g; }

  private:
    struct Box {
        double minX, minY, maxX, maxY;
    };
    struct Hot {
        Box box;
        float z;
    };
    // Per slot: the query generation that last tested it (the seen mark), and its rank in
    // the bottom-to-top order of all slots (cell entries carry a copy).
    struct Meta {
        uint32_t seen;
        uint32_t rank;
    };
    static constexpr uint32_t kNoRank = 0xffffffffu;
    struct Query {
        double x0, y0, x1, y1;
        CellRange range;
        bool nan; // matches nothing; every box then takes the double test
    };

    static constexpr size_t kBulkOps = 4096;
    bool applyOne(const float* fields, std::string& error);
    // Where a slot's box lives: the fine grid (small boxes, empty and large ranges) or the
    // coarse one (boxes that would cover more than kMaxFineCells fine cells), and its
    // range in that grid's cells.
    struct Spot {
        CellRange range;
        bool coarse = false;
        bool operator==(const Spot& o) const { return coarse == o.coarse && range == o.range; }
    };
    static Spot spotOf(const Box& b);
    Grid& gridOf(const Spot& spot) { return spot.coarse ? coarse_ : grid_; }
    void scanGrid(const Grid& grid, const Query& q, const CellRange& range);
    void rebuildGrid();
    void grow(size_t count);
    void markDirty(const Box& b) { dirty_.mark(b.minX, b.minY, b.maxX, b.maxY); }
    static uint64_t sortKey(float z, uint32_t slot);
    void noteKey(uint32_t slot);
    void rebuildOrder();

    // What a query leaves in the output: every result in order, just the last one in order
    // (hit tests), or every result in any order.
    enum class Collect : uint8_t { Ordered, Top, Set };
    void runQuery(double x0, double y0, double x1, double y1, Collect collect);
    void nextGeneration();
    // The seen mark makes every slot count once per query.
    bool firstVisit(uint32_t slot) {
        if (meta_[slot].seen == generation_) return false;
        meta_[slot].seen = generation_;
        return true;
    }
    // Results are marked by rank in a bitmap (one bit per place in the order, one summary
    // bit per word), which both removes duplicates and yields them bottom to top; a hit
    // test only needs the highest rank.
    void keepRank(uint32_t rank) {
        if (rank >= rankLimit_) return; // stale until the order is rebuilt; never read past
        if (collect_ == Collect::Top) {
            if (int64_t(rank) > best_) best_ = rank;
            return;
        }
        if (collect_ == Collect::Set) {
            setRoom(1)[0] = rank; // slots after the scan
            ++setCount_;
            return;
        }
        ++kept_;
        bits_[rank >> 6] |= uint64_t(1) << (rank & 63);
        summary_[rank >> 12] |= uint64_t(1) << ((rank >> 6) & 63);
    }
    void keep(uint32_t slot) { keepRank(meta_[slot].rank); }
    void testBox(uint32_t slot, const Query& q) {
        const Box& b = hot_[slot].box;
        if (b.minX <= q.x1 && b.maxX >= q.x0 && b.minY <= q.y1 && b.maxY >= q.y0) keep(slot);
    }
    void test(uint32_t slot, const Query& q) {
        if (firstVisit(slot)) testBox(slot, q);
    }
    void testRange(const CellView& cell, uint32_t from, uint32_t to, bool whole, const Query& q,
                   const CellBox& units);
    void testCell(const CellView& cell, int32_t cx, int32_t cy, const Query& q, const CellRange& range,
                  double size);
    // Where the next `n` results of an unordered query go: the buffer keeps its size
    // between queries, so that growing it does not clear memory on every query.
    uint32_t* setRoom(size_t n) {
        if (setCount_ + n > setBuffer_.size())
            setBuffer_.resize(std::max(2 * setBuffer_.size(), setCount_ + n + 1024));
        return setBuffer_.data() + setCount_;
    }
    void emitInOrder();
    void clearMarks();

    std::vector<Hot> hot_;
    std::vector<Meta> meta_;
    std::vector<uint8_t> alive_;
    std::vector<double> tx_, ty_;
    size_t aliveCount_ = 0;
    bool bulk_ = false;      // inside a batch that rebuilds the grid at its end
    bool gridStale_ = false; // memory ran out mid-update; rebuild before the next answer
    // Fine cells (with the large set) and coarse cells share the entry budget.
    Grid grid_{kMaxCellEntries - kMaxCellEntries / 4};
    Grid coarse_{kMaxCellEntries / 4, kCoarseCellSize};
    DirtyState dirty_;
    uint32_t generation_ = 0;

    // Slots by (z in IEEE total order, slot), as of the last rebuild plus slots appended on
    // top since; entries whose slot has moved on are dead weight until the next rebuild.
    std::vector<uint32_t> order_;
    uint64_t lastKey_ = 0;
    bool orderValid_ = true;
    // order_[i] == i throughout (a page loaded bottom to top in slot order): a rank is its
    // slot, and emitting skips the look-up.
    bool identity_ = true;

    std::vector<float> ops_;
    using Found = Grid::LocatedCell;
    std::vector<Found> found_;
    size_t cellsExamined_ = 0;
    std::vector<uint64_t> bits_, summary_; // all zero between queries
    uint32_t rankLimit_ = 0;
    Collect collect_ = Collect::Ordered;
    std::vector<uint32_t> setBuffer_;
    size_t setCount_ = 0;
    int64_t best_ = -1;
    size_t kept_ = 0; // keepRank calls this query: at least the number of results
    std::vector<uint64_t> scratch_;
    std::vector<uint32_t> output_;
    std::vector<float> transforms_;
};

} // namespace zuv::engine
