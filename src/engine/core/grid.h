#pragma once
// The engine's uniform grid: 256 x 256 document-unit cells, each holding the set of slots
// whose box range covers it, plus one "large" set for boxes whose range would cover more
// than 256 cells (or more than 256 columns or rows).
//
// A cell entry carries a 16-bit copy of the slot's box relative to the cell, so that a
// query rarely touches the per-slot arrays, and whether the cell is the first column or row of the
// slot's range, so that a query reports a slot once, from the first cell of the range it overlaps.
// The grid remembers where each slot's entries are, so a moved box whose cells stay the same is
// rewritten in place.

#include "cell_map.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zuv::engine {

inline constexpr double kCellSize = 256;
inline constexpr int64_t kMaxRangeCells = 256;
// Cell entries over all slots (24 bytes each with their places). A box that would pass the
// budget goes to the large set instead, which answers the same queries for it, so a page
// of many huge boxes costs scan time rather than unbounded memory.
inline constexpr size_t kMaxCellEntries = size_t(1) << 25;

// floor(v / size) as int32, saturating; NaN -> 0.
int32_t saturatingFloorDiv(double v, double size);

// Inclusive cell range of a box or query. Empty when a side is inverted across cells
// (x1 < x0 or y1 < y0); large when it spans more than 256 columns, rows or cells.
struct CellRange {
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool large = false;

    bool empty() const { return !large && (x1 < x0 || y1 < y0); }
    bool operator==(const CellRange& o) const {
        if (large || o.large) return large == o.large;
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

CellRange cellRangeOf(double minX, double minY, double maxX, double maxY,
                      double cellSize = kCellSize);

// A box in document units, as the engine keeps it.
struct GridBox {
    double minX, minY, maxX, maxY;
};

// A box as one cell's entry sees it: each edge's place from the cell's corner in 1/256
// units, clamped to the cell (0..65535), minimum edges rounded down and maximum edges up.
// A query rounds its edges through the same functions for the cell it reads, so that
// comparing the units settles most boxes (the functions are monotonic, hence a strict
// comparison is exact) and only a tie sends a box to its double test.
struct CellBox {
    uint16_t minX, minY, maxX, maxY;
};
inline uint16_t clampUnits(double u) {
    if (!(u > 0)) return 0; // NaN too
    return u >= 65535 ? 65535 : uint16_t(u);
}
// Cell sizes are powers of two, so the scale is exact.
inline double cellUnits(double v, int32_t c, double cellSize) {
    return (v - double(c) * cellSize) * (65536.0 / cellSize);
}
inline uint16_t cellFloor(double v, int32_t c, double cellSize = kCellSize) {
    return clampUnits(std::floor(cellUnits(v, c, cellSize)));
}
inline uint16_t cellCeil(double v, int32_t c, double cellSize = kCellSize) {
    return clampUnits(std::ceil(cellUnits(v, c, cellSize)));
}
inline CellBox cellBoxOf(const GridBox& b, int32_t cx, int32_t cy, double cellSize = kCellSize) {
    return {cellFloor(b.minX, cx, cellSize), cellFloor(b.minY, cy, cellSize),
            cellCeil(b.maxX, cx, cellSize), cellCeil(b.maxY, cy, cellSize)};
}

// One entry of a cell, as a value: the cell stores the parts in separate arrays, so that a
// query reads only the ranks of a cell it covers whole and the unit boxes of the others.
struct CellEntry {
    static constexpr uint32_t kFirstColumn = 1u << 31;
    static constexpr uint32_t kFirstRow = 1u << 30;
    // The box has a NaN side or one too far out for the unit boxes and cell arithmetic:
    // always test the double box.
    static constexpr uint32_t kExactTest = 1u << 29;
    static constexpr uint32_t kSlotMask = kExactTest - 1;

    CellBox box;
    uint32_t tagged;
    // The slot's place in the engine's bottom-to-top order, kept here so that a query
    // orders what it finds without reading per-slot records.
    uint32_t rank;

    static int groupOf(uint32_t tagged) {
        return ((tagged & kFirstColumn) ? 0 : 2) + ((tagged & kFirstRow) ? 0 : 1);
    }
    uint32_t slot() const { return tagged & kSlotMask; }
    bool has(uint32_t flag) const { return (tagged & flag) != 0; }
    // 0: the slot's first column and row, 1: first column only, 2: first row only,
    // 3: neither.
    int group() const { return groupOf(tagged); }
};

// One cell: its entries are a run of the grid's pools, grouped by CellEntry::group() in
// that order: a query needs only the groups whose slots can start in this cell of its range
// (the origin group in an interior cell, everything in its first cell). The runs lie in
// column-major cell order with a little room after each, so that a query reading a column
// of cells streams through memory instead of chasing one allocation per cell.
struct Cell {
    uint32_t offset = 0;         // first entry in the pools
    uint32_t count = 0;          // entries
    uint32_t capacity = 0;       // room at offset before the next run
    uint32_t end[3] = {0, 0, 0}; // ends of groups 0, 1, 2; group 3 ends at size()
    uint32_t exact = 0;          // entries flagged kExactTest

    uint32_t size() const { return count; }
    bool empty() const { return count == 0; }
    uint32_t begin(int group) const { return group == 0 ? 0 : end[group - 1]; }
    uint32_t finish(int group) const { return group == 3 ? size() : end[group]; }
};

// A cell as a query reads it: the record and pointers to its run, valid until the grid
// changes.
struct CellView {
    const Cell* cell;
    const uint32_t* tagged;
    const uint32_t* ranks;
    const CellBox* boxes;

    uint32_t size() const { return cell->count; }
    uint32_t exact() const { return cell->exact; }
    uint32_t begin(int group) const { return cell->begin(group); }
    uint32_t finish(int group) const { return cell->finish(group); }
};

// True when a box's unit boxes and cells cannot stand in for it.
bool needsExactTest(double minX, double minY, double maxX, double maxY);

class Grid {
  public:
    // `cellSize` is a power of two; ranges given to insert are in cells of that size.
    explicit Grid(size_t maxEntries = kMaxCellEntries, double cellSize = kCellSize)
        : maxEntries_(maxEntries), cellSize_(cellSize) {}
    double cellSize() const { return cellSize_; }
    // The slot has a place here (in cells or the large set).
    bool holds(uint32_t slot) const {
        return slot < placements_.size() && placements_[slot].placed;
    }

    // Places a slot that is not placed (in the large set when its range is large or the
    // entry budget is spent). `slot` must be below CellEntry::kSlotMask.
    void insert(uint32_t slot, const CellRange& range, const GridBox& box, bool exact,
                uint32_t rank);
    struct Placed {
        uint32_t slot;
        CellRange range;
        GridBox box;
        bool exact;
        uint32_t rank;
    };
    // Replaces the contents with these slots (each once), as inserting them in order
    // would, but in two sequential passes instead of one hash look-up and entry shuffle
    // per cell of every box.
    void assign(const std::vector<Placed>& slots);
    // Forgets a slot's placement; nothing when it has none.
    void remove(uint32_t slot);
    // A new box, flag and rank for a slot whose range is unchanged.
    void update(uint32_t slot, const GridBox& box, bool exact, uint32_t rank);
    // Rewrites every entry's rank as `rankOf(slot)` says (after the order was rebuilt).
    template <class RankOf> void refreshRanks(RankOf rankOf) {
        for (const Cell& c : cells_)
            for (uint32_t k = c.offset; k < c.offset + c.count; ++k)
                ranks_[k] = rankOf(tagged_[k] & CellEntry::kSlotMask);
        for (uint32_t s = 0; s < placements_.size(); ++s)
            if (placements_[s].placed) placements_[s].rank = rankOf(s);
    }
    void clear();

    // The same in two steps, so that a query can look up all its cells before reading any.
    uint32_t cellIndex(int32_t cx, int32_t cy) const {
        if (!denseOn_) return map_.find(CellMap::key(cx, cy));
        int64_t x = int64_t(cx) - denseX0_, y = int64_t(cy) - denseY0_;
        if (x < 0 || y < 0 || x >= denseW_ || y >= denseH_) return CellMap::kNone;
        return dense_[size_t(x * denseH_ + y)];
    }
    const Cell& cellAtIndex(uint32_t at) const { return cells_[at]; }
    // A cell with entries and its place.
    struct LocatedCell {
        uint32_t cell;
        int32_t cx, cy;
    };
    // Appends the cells with entries inside `range`, in no particular order, at a cost that
    // follows the cells there are rather than the range's area.
    void populatedCellsIn(const CellRange& range, std::vector<LocatedCell>& out) const;
    // The part of `range` where cells can be: all of it unless the dense table is on.
    CellRange withinExtent(const CellRange& range) const;
    // Slots in cells_, released ones included: what populatedCellsIn walks.
    size_t cellSlots() const { return cells_.size(); }
    CellView view(uint32_t at) const {
        const Cell& c = cells_[at];
        return {&c, tagged_.data() + c.offset, ranks_.data() + c.offset,
                boxes_.data() + c.offset};
    }
    const std::vector<uint32_t>& large() const { return large_; }
    // Slots whose range is inverted across cells: in no cell, yet a query too big for
    // its cells to be read one by one tests them (as it tests every slot).
    const std::vector<uint32_t>& unplaced() const { return unplaced_; }
    size_t cellCount() const { return map_.size(); }

    // Cache warming for a batch that will move `slot`: each stage reads what the previous
    // one fetched and fetches the next link (placement, places, cells, entries).
    void prefetch(uint32_t slot, int stage) const {
        if (slot >= placements_.size()) return;
        const Placement& p = placements_[slot];
        if (stage == 0) {
            __builtin_prefetch(&p);
        } else if (p.placed && cellsIn(p.range) > 0) {
            const Where& w = where_[p.offset];
            if (stage == 1)
                __builtin_prefetch(&w);
            else if (stage == 2)
                __builtin_prefetch(&cells_[w.cell]);
            else
                __builtin_prefetch(boxes_.data() + cells_[w.cell].offset + w.pos, 1);
        }
    }
    // Entries of every cell (a slot counts once per cell it covers).
    size_t entryCount() const { return where_.size() - garbage_; }
    // Structural checks for tests and fuzzing: groups in order, every placed slot's
    // entries where its places say, with the right flags, and nothing else in the cells.
    bool valid() const;

  private:
    struct Placement {
        CellRange range;
        uint32_t offset = 0; // first of the slot's places in where_
        // What the entries hold, so that an update writes only what changed: a moved
        // box then touches only the unit boxes.
        uint32_t rank = 0;
        bool exact = false;
        bool placed = false;
    };
    // Where one of a slot's entries lives: the cell index and the position in it.
    struct Where {
        uint32_t cell;
        uint32_t pos;
    };

    static int64_t cellsIn(const CellRange& r);
    CellEntry entryAt(const Cell& c, uint32_t k) const {
        size_t i = size_t(c.offset) + k;
        return {boxes_[i], tagged_[i], ranks_[i]};
    }
    void setEntry(const Cell& c, uint32_t k, const CellEntry& e) {
        size_t i = size_t(c.offset) + k;
        boxes_[i] = e.box;
        tagged_[i] = e.tagged;
        ranks_[i] = e.rank;
    }
    // Room for one more entry in the cell, moving its run to the end of the pools when
    // the next run is in the way.
    void growCell(uint32_t at);
    void resizePools(size_t n);
    // Lays every cell's run out again in column-major cell order, each with `slack(count)`
    // spare entries after it; `counts` (by cell index) gives the sizes the runs will have
    // when the caller fills them, else the entries are copied.
    void layoutPools(const std::vector<uint32_t>* counts);
    uint32_t cellAt(int32_t cx, int32_t cy);
    void releaseCell(uint32_t cell);
    // Puts `e` at `pos` of `cell` and records it in its slot's places.
    void put(uint32_t cell, uint32_t pos, const CellEntry& e);
    void compactPlaces();
    static void addTo(std::vector<uint32_t>& list, std::unordered_map<uint32_t, uint32_t>& index,
                      uint32_t slot);
    static void removeFrom(std::vector<uint32_t>& list,
                           std::unordered_map<uint32_t, uint32_t>& index, uint32_t slot);
    void insertLarge(uint32_t slot);
    void removeLarge(uint32_t slot);

    size_t maxEntries_;
    double cellSize_;
    std::vector<Placement> placements_; // by slot
    // Per placed slot, one Where per cell of its range in column-major order, from the
    // slot's offset. Removed slots leave garbage that compactPlaces reclaims.
    std::vector<Where> where_;
    size_t garbage_ = 0;

    // The cells' extent as a column-major table of cell indices, while that extent is
    // small against the number of cells (any real page); queries then look cells up
    // without hashing, a column at a time. Pages spread thinly over a huge area (or
    // hostile ones) use only the hash map.
    void placeDense(int32_t cx, int32_t cy, uint32_t at);
    bool rebuildDense(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    bool denseOn_ = false;
    int64_t denseX0_ = 0, denseY0_ = 0, denseW_ = 0, denseH_ = 0;
    std::vector<uint32_t> dense_;

    CellMap map_; // cell key -> index into cells_
    std::vector<Cell> cells_;
    // The cells' entries, one run per cell (see Cell), and the dead runs left behind when a
    // cell moved or was released: re-laid when they reach half of the pools.
    std::vector<uint32_t> tagged_, ranks_;
    std::vector<CellBox> boxes_;
    size_t poolGarbage_ = 0;
    std::vector<uint64_t> cellKeys_;
    std::vector<uint32_t> freeCells_;

    std::vector<uint32_t> large_;
    // Position of a slot in large_, so that removal does not scan (a hostile page can
    // make every box large).
    std::unordered_map<uint32_t, uint32_t> largeIndex_;
    std::vector<uint32_t> unplaced_;
    std::unordered_map<uint32_t, uint32_t> unplacedIndex_;
};

} // namespace zuv::engine
