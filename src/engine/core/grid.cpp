/*
 * Keeps a two-way index between cells and slots: each cell owns a run of entries in the pools, and
 * where_ records, for each slot, the cell and position of its entries. insert and remove shift
 * entries between a cell's groups through put, which also corrects the where_ record of the slot
 * whose entry moved. cellAt and releaseCell keep the hash map, the dense table and the free list
 * in step. Positions count from the start of a run, so growCell and layoutPools can move whole
 * runs without touching where_. assign builds the same structures in bulk, and valid cross-checks
 * them.
 */
#include "grid.h"

#include "op_buffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace zuv::engine {

// The limits are compared as doubles before the cast, because converting an out-of-range double to
// int32_t is undefined behaviour. Infinite quotients end at the limits the same way.
int32_t saturatingFloorDiv(double v, double size) {
    double q = std::floor(v / size);
    if (std::isnan(q)) return 0;
    if (q >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (q <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(q);
}

CellRange cellRangeOf(double minX, double minY, double maxX, double maxY, double cellSize) {
    CellRange r;
    r.x0 = saturatingFloorDiv(minX, cellSize);
    r.y0 = saturatingFloorDiv(minY, cellSize);
    r.x1 = saturatingFloorDiv(maxX, cellSize);
    r.y1 = saturatingFloorDiv(maxY, cellSize);
    // Widened to 64 bits because saturated ends can lie nearly 2^32 apart.
    int64_t cols = int64_t(r.x1) - r.x0 + 1;
    int64_t rows = int64_t(r.y1) - r.y0 + 1;
    // Each side is tested on its own first, so the product below stays small. A range of 20 x 13
    // cells passes this test but is large by its 260 cells. An inverted side does not stop the
    // other side from making the range large here.
    if (cols > kMaxRangeCells || rows > kMaxRangeCells)
        r.large = true;
    else if (cols > 0 && rows > 0 && cols * rows > kMaxRangeCells)
        r.large = true;
    return r;
}

// With the default cell size of 256, 2^39 is index 2^31, one past the int32_t maximum. Writing the
// test as a negated comparison makes NaN count as far, since every ordered comparison with NaN is
// false.
bool needsExactTest(double minX, double minY, double maxX, double maxY) {
    // Past 2^39 the cell index saturates and no longer bounds the box.
    constexpr double kFar = 549755813888.0;
    auto far = [](double v) { return !(std::fabs(v) < kFar); }; // NaN too
    return far(minX) || far(minY) || far(maxX) || far(maxY);
}

// Large and empty ranges give 0, which is why callers can use the result directly as the number of
// where_ records a slot owns.
int64_t Grid::cellsIn(const CellRange& r) {
    if (r.large || r.empty()) return 0;
    return (int64_t(r.x1) - r.x0 + 1) * (int64_t(r.y1) - r.y0 + 1);
}

// Finds the cell at these coordinates or creates it. A new cell has no entries and no room, so the
// caller has to fill it. Creation can grow cells_, which invalidates references to cells held
// across the call.
uint32_t Grid::cellAt(int32_t cx, int32_t cy) {
    uint64_t k = CellMap::key(cx, cy);
    uint32_t at = map_.find(k);
    if (at != CellMap::kNone) return at;
    if (!freeCells_.empty()) {
        at = freeCells_.back();
        freeCells_.pop_back();
        // Only the key needs writing on reuse, since releaseCell already reset the record.
        cellKeys_[at] = k;
    } else {
        at = uint32_t(cells_.size());
        cells_.emplace_back();
        cellKeys_.push_back(k);
    }
    // Must precede placeDense, which looks at the map's size and, when it rebuilds, uses the map
    // to tell live cells from freed ones.
    map_.insert(k, at);
    placeDense(cx, cy, at);
    return at;
}

namespace {
// Table area allowed: a floor for small pages, else a few slots per cell.
constexpr int64_t kDenseFloor = int64_t(1) << 16;
constexpr int64_t kDensePerCell = 8;
} // namespace

// Builds the table for an inclusive extent, or switches it off when the area passes the limit. The
// extent must contain every live cell, because the fill loop writes without a bounds check.
bool Grid::rebuildDense(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    int64_t w = x1 - x0 + 1, h = y1 - y0 + 1;
    // The floor of 65536 slots holds up to 8192 cells; beyond that the limit grows by 8 slots per
    // cell.
    int64_t limit = std::max<int64_t>(kDenseFloor, kDensePerCell * int64_t(map_.size()));
    // The sides are checked before they are multiplied, since two sides of 2^32 would overflow
    // int64_t.
    if (w <= 0 || h <= 0 || w > limit || h > limit || w * h > limit) {
        denseOn_ = false;
        dense_ = {};
        return false;
    }
    dense_.assign(size_t(w * h), CellMap::kNone);
    denseX0_ = x0, denseY0_ = y0, denseW_ = w, denseH_ = h;
    for (uint32_t at = 0; at < cells_.size(); ++at) {
        // A freed cell keeps its old key. That key is either gone from the map or belongs to a
        // newer cell at another index, and comparing the index catches both.
        if (map_.find(cellKeys_[at]) != at) continue; // a freed cell
        // The key holds cx in its high half and cy in its low half. Going through uint32_t to
        // int32_t restores negative coordinates.
        int64_t cx = int32_t(uint32_t(cellKeys_[at] >> 32)), cy = int32_t(uint32_t(cellKeys_[at]));
        dense_[size_t((cx - x0) * h + (cy - y0))] = at;
    }
    denseOn_ = true;
    return true;
}

// Records a new cell in the table, enlarging the table when the cell falls outside. Once the table
// is off, it is tried again here only when the new cell is the only one; otherwise assign decides.
void Grid::placeDense(int32_t cx, int32_t cy, uint32_t at) {
    int64_t x = int64_t(cx) - denseX0_, y = int64_t(cy) - denseY0_;
    if (denseOn_ && x >= 0 && y >= 0 && x < denseW_ && y < denseH_) {
        dense_[size_t(x * denseH_ + y)] = at;
        return;
    }
    if (denseOn_ || map_.size() == 1) {
        // Grow to the union with half again as much room, so that a page growing at an
        // edge rebuilds the table a logarithmic number of times.
        int64_t x0 = denseOn_ ? std::min<int64_t>(denseX0_, cx) : cx;
        int64_t y0 = denseOn_ ? std::min<int64_t>(denseY0_, cy) : cy;
        int64_t x1 = denseOn_ ? std::max<int64_t>(denseX0_ + denseW_ - 1, cx) : cx;
        int64_t y1 = denseOn_ ? std::max<int64_t>(denseY0_ + denseH_ - 1, cy) : cy;
        // Only a side the new cell lies on gets padding. A first cell at column 10 has padX 4 and
        // gives columns 6 to 14. A cell at column 15 then makes the union 6 to 15, padX is 10 / 2
        // + 4 = 9, and the table covers 6 to 24.
        int64_t padX = (x1 - x0 + 1) / 2 + 4, padY = (y1 - y0 + 1) / 2 + 4;
        // Clamping to the int32_t range lets withinExtent narrow the table's edges without loss.
        x0 = std::max<int64_t>(x0 - (cx == x0 ? padX : 0), INT32_MIN);
        x1 = std::min<int64_t>(x1 + (cx == x1 ? padX : 0), INT32_MAX);
        y0 = std::max<int64_t>(y0 - (cy == y0 ? padY : 0), INT32_MIN);
        y1 = std::min<int64_t>(y1 + (cy == y1 ? padY : 0), INT32_MAX);
        rebuildDense(x0, y0, x1, y1);
    }
}

// Retires a cell whose last entry is gone. The table and the map are both addressed through the
// cell's key, and the garbage count needs its capacity, so these steps come before the reset. The
// run stays in the pools as garbage until the next layout.
void Grid::releaseCell(uint32_t cell) {
    if (denseOn_) {
        int64_t x = int64_t(int32_t(uint32_t(cellKeys_[cell] >> 32))) - denseX0_;
        int64_t y = int64_t(int32_t(uint32_t(cellKeys_[cell]))) - denseY0_;
        if (x >= 0 && y >= 0 && x < denseW_ && y < denseH_)
            dense_[size_t(x * denseH_ + y)] = CellMap::kNone;
    }
    map_.erase(cellKeys_[cell]);
    poolGarbage_ += cells_[cell].capacity;
    cells_[cell] = Cell{};
    freeCells_.push_back(cell);
}

void Grid::populatedCellsIn(const CellRange& range, std::vector<LocatedCell>& out) const {
    if (range.empty() || range.large) return;
    for (uint32_t at = 0; at < cells_.size(); ++at) {
        if (cells_[at].count == 0) continue; // released, or not filled yet
        int32_t cx = int32_t(uint32_t(cellKeys_[at] >> 32)), cy = int32_t(uint32_t(cellKeys_[at]));
        if (cx >= range.x0 && cx <= range.x1 && cy >= range.y0 && cy <= range.y1)
            out.push_back({at, cx, cy});
    }
}

// Clips to the table, which covers every cell while it is on. A range wholly outside comes back
// inverted and so empty: columns 20 to 22 against a table of 6 to 14 become 20 to 14.
CellRange Grid::withinExtent(const CellRange& range) const {
    if (!denseOn_ || range.empty() || range.large) return range;
    CellRange r = range;
    r.x0 = int32_t(std::max<int64_t>(r.x0, denseX0_));
    r.y0 = int32_t(std::max<int64_t>(r.y0, denseY0_));
    r.x1 = int32_t(std::min<int64_t>(r.x1, denseX0_ + denseW_ - 1));
    r.y1 = int32_t(std::min<int64_t>(r.y1, denseY0_ + denseH_ - 1));
    return r;
}

// The three pools share one index per entry, so they must change size together.
void Grid::resizePools(size_t n) {
    tagged_.resize(n);
    ranks_.resize(n);
    boxes_.resize(n);
}

// Makes sure one more entry fits. The cell's offset may change, and so may the pools' storage, so
// pointers from view do not survive the call.
void Grid::growCell(uint32_t at) {
    if (cells_[at].count < cells_[at].capacity) return;
    // Repacks once dead room passes 65536 entries and half of the pool, so the copying is paid for
    // by the garbage it removes. The new layout leaves count / 8 + 1 spare entries per cell, which
    // gives this cell its room.
    if (poolGarbage_ > 65536 && poolGarbage_ * 2 > tagged_.size()) {
        layoutPools(nullptr);
        if (cells_[at].count < cells_[at].capacity) return;
    }
    Cell& c = cells_[at];
    // Doubling keeps the number of moves logarithmic in the cell's size: capacities from nothing
    // run 4, 8, 16.
    uint32_t room = std::max<uint32_t>(4, c.capacity * 2);
    size_t top = tagged_.size();
    if (c.capacity > 0 && size_t(c.offset) + c.capacity == top) {
        resizePools(top + (room - c.capacity)); // the last run grows where it is
    } else {
        resizePools(top + room);
        // Entries keep their positions within the run, so the group ends and the slots' where_
        // records stay correct.
        std::copy_n(tagged_.begin() + c.offset, c.count, tagged_.begin() + top);
        std::copy_n(ranks_.begin() + c.offset, c.count, ranks_.begin() + top);
        std::copy_n(boxes_.begin() + c.offset, c.count, boxes_.begin() + top);
        poolGarbage_ += c.capacity;
        c.offset = uint32_t(top);
    }
    c.capacity = room;
}

void Grid::layoutPools(const std::vector<uint32_t>* counts) {
    // Cells in column-major order: the order in which a query visits them.
    std::vector<uint32_t> order;
    order.reserve(map_.size());
    if (denseOn_) {
        // The table is itself column-major, so scanning it yields the order without a sort.
        for (uint32_t at : dense_)
            if (at != CellMap::kNone) order.push_back(at);
    } else {
        for (uint32_t at = 0; at < cells_.size(); ++at)
            if (map_.find(cellKeys_[at]) == at) order.push_back(at);
        auto place = [this](uint32_t at) {
            return std::pair{int32_t(uint32_t(cellKeys_[at] >> 32)),
                             int32_t(uint32_t(cellKeys_[at]))};
        };
        std::sort(order.begin(), order.end(),
                  [&](uint32_t a, uint32_t b) { return place(a) < place(b); });
    }
    // With `counts` the runs are sized but left unfilled, and the vector must have an element for
    // every live cell's index.
    auto sizeOf = [&](uint32_t at) { return counts ? (*counts)[at] : cells_[at].count; };
    size_t total = 0;
    for (uint32_t at : order)
        total += sizeOf(at) + sizeOf(at) / 8 + 1;
    std::vector<uint32_t> tagged(total), ranks(total);
    std::vector<CellBox> boxes(total);
    size_t next = 0;
    for (uint32_t at : order) {
        Cell& c = cells_[at];
        if (!counts) {
            std::copy_n(tagged_.begin() + c.offset, c.count, tagged.begin() + next);
            std::copy_n(ranks_.begin() + c.offset, c.count, ranks.begin() + next);
            std::copy_n(boxes_.begin() + c.offset, c.count, boxes.begin() + next);
        }
        c.offset = uint32_t(next);
        // A cell of 20 entries gets 20 + 2 + 1 = 23 places, and an empty one still gets 1. This
        // must match the sum used for the total above, or the runs would overrun the pools.
        c.capacity = sizeOf(at) + sizeOf(at) / 8 + 1;
        next += c.capacity;
    }
    tagged_ = std::move(tagged);
    ranks_ = std::move(ranks);
    boxes_ = std::move(boxes);
    // Only live cells were laid out, so the dead runs are gone with the old arrays.
    poolGarbage_ = 0;
}

// The slot's placement must already hold its range and offset, and where_ must already be long
// enough, because the record's index is computed from them.
void Grid::put(uint32_t cell, uint32_t pos, const CellEntry& e) {
    setEntry(cells_[cell], pos, e);
    const Placement& p = placements_[e.slot()];
    int32_t cx = int32_t(uint32_t(cellKeys_[cell] >> 32));
    int32_t cy = int32_t(uint32_t(cellKeys_[cell]));
    int64_t rows = int64_t(p.range.y1) - p.range.y0 + 1;
    // Column-major position in the range. For columns 3 to 4 and rows 5 to 7, cell (4, 6) is
    // record 1 * 3 + 1 = 4. The loops in insert, assign, update and valid walk the same order.
    int64_t k = (int64_t(cx) - p.range.x0) * rows + (int64_t(cy) - p.range.y0);
    where_[p.offset + size_t(k)] = {cell, pos};
}

void Grid::insert(uint32_t slot, const CellRange& range, const GridBox& box, bool exact,
                  uint32_t rank) {
    if (slot >= placements_.size()) placements_.resize(size_t(slot) + 1);
    size_t count = size_t(cellsIn(range));
    // A range that would pass the entry budget is treated like a large one, so the budget is never
    // exceeded by adding cells.
    bool large = range.large || entryCount() + count > maxEntries_;
    // Reclaim removed places before the pool would have to grow (and copy) anyway.
    if (!large && where_.size() + count > where_.capacity() && garbage_ > 0) compactPlaces();
    // The compaction above has to run before `placed` is set: it copies the records of every
    // placed slot, and this one has no valid offset yet.
    Placement& p = placements_[slot];
    p.range = range;
    p.placed = true;
    p.rank = rank;
    p.exact = exact;
    if (large) {
        // Set even when the range itself is small but the budget is spent, because remove and
        // update choose their path by this flag.
        p.range.large = true;
        insertLarge(slot);
        return;
    }
    if (count == 0) addTo(unplaced_, unplacedIndex_, slot);
    p.offset = uint32_t(where_.size());
    // Sized before the loop, since put writes these records by index.
    where_.resize(where_.size() + count);
    uint32_t base = slot | (exact ? CellEntry::kExactTest : 0);
    // The counters are 64-bit so that a range ending at INT32_MAX does not overflow on the last
    // increment.
    for (int64_t cx = range.x0; cx <= range.x1; ++cx) {
        uint32_t column = cx == range.x0 ? CellEntry::kFirstColumn : 0;
        for (int64_t cy = range.y0; cy <= range.y1; ++cy) {
            uint32_t row = cy == range.y0 ? CellEntry::kFirstRow : 0;
            uint32_t at = cellAt(int32_t(cx), int32_t(cy));
            growCell(at);
            // Taken after cellAt, which may reallocate cells_ and leave an earlier reference
            // dangling.
            Cell& c = cells_[at];
            CellEntry e{cellBoxOf(box, int32_t(cx), int32_t(cy), cellSize_), base | column | row,
                        rank};
            // Append, then walk the hole down to the end of the entry's group: each later
            // group hands its first entry to the hole and grows by one at its start.
            ++c.count;
            c.exact += exact;
            uint32_t hole = c.size() - 1;
            // Take group sizes 2, 1, 0, 3, so ends 2, 3, 3, and a new entry of group 1. The hole
            // starts at 6. Group 3 moves its first entry from 3 to 6, and the empty group 2 only
            // shifts its bounds. The entry lands at 3 and the ends become 2, 4, 4. Order within a
            // group is not kept.
            for (int g = 3; g > e.group(); --g) {
                uint32_t first = c.begin(g);
                if (first != hole) put(at, hole, entryAt(c, first));
                hole = first;
                ++c.end[g - 1];
            }
            put(at, hole, e);
        }
    }
}

void Grid::assign(const std::vector<Placed>& slots) {
    // Starting empty means cellAt hands out indices from 0 upwards with none freed, so counts ends
    // up covering every cell.
    clear();
    // Pass 1: create the cells, count each cell's groups and remember every entry's cell.
    std::vector<uint32_t> cellOf;
    std::vector<std::array<uint32_t, 4>> counts;
    for (const Placed& s : slots) {
        if (s.slot >= placements_.size()) placements_.resize(size_t(s.slot) + 1);
        Placement& p = placements_[s.slot];
        p.range = s.range;
        p.placed = true;
        p.rank = s.rank;
        p.exact = s.exact;
        // cellOf.size() is the number of entries accepted so far and plays the part entryCount()
        // has in insert.
        if (s.range.large || cellOf.size() + size_t(cellsIn(s.range)) > maxEntries_) {
            p.range.large = true;
            insertLarge(s.slot);
            continue;
        }
        if (s.range.empty()) addTo(unplaced_, unplacedIndex_, s.slot);
        // where_ is later filled in the order of cellOf, so this offset is already the final one.
        p.offset = uint32_t(cellOf.size());
        for (int64_t cx = s.range.x0; cx <= s.range.x1; ++cx) {
            for (int64_t cy = s.range.y0; cy <= s.range.y1; ++cy) {
                uint32_t at = cellAt(int32_t(cx), int32_t(cy));
                if (at >= counts.size()) counts.resize(size_t(at) + 1, {0, 0, 0, 0});
                // The same numbering as CellEntry::groupOf: 2 for not being in the first column,
                // plus 1 for not being in the first row. The two must agree, or entries would land
                // in another group's stretch.
                ++counts[at][(cx == s.range.x0 ? 0 : 2) + (cy == s.range.y0 ? 0 : 1)];
                cellOf.push_back(at);
            }
        }
    }
    // Pass 2: size every cell exactly and drop each entry at its group's cursor.
    std::vector<std::array<uint32_t, 4>> cursor(counts.size());
    std::vector<uint32_t> sizes(counts.size());
    for (uint32_t at = 0; at < counts.size(); ++at) {
        // Group counts 2, 1, 0, 3 give ends 2, 3, 3, a count of 6 and cursors 0, 2, 3, 3, each at
        // the start of its group.
        const auto& c = counts[at];
        cells_[at].end[0] = c[0];
        cells_[at].end[1] = c[0] + c[1];
        cells_[at].end[2] = c[0] + c[1] + c[2];
        cells_[at].count = sizes[at] = c[0] + c[1] + c[2] + c[3];
        cursor[at] = {0, cells_[at].end[0], cells_[at].end[1], cells_[at].end[2]};
    }
    // Cells placed one by one may have switched the lookup table off on an early sparse
    // pair; the finished page decides.
    if (!denseOn_ && map_.size() > 0) {
        int64_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (uint32_t at = 0; at < cells_.size(); ++at) {
            int64_t cx = int32_t(uint32_t(cellKeys_[at] >> 32)),
                    cy = int32_t(uint32_t(cellKeys_[at]));
            x0 = std::min(x0, cx), x1 = std::max(x1, cx), y0 = std::min(y0, cy),
            y1 = std::max(y1, cy);
        }
        // Decided before the layout, which takes its cell order from the table when there is one.
        rebuildDense(x0, y0, x1, y1);
    }
    // The pools are still empty although the cells already have counts, so the sizes are passed to
    // keep layoutPools from copying entries.
    layoutPools(&sizes);
    // Headroom, so that the first moves after a page opens do not copy the whole pool.
    where_.reserve(cellOf.size() + cellOf.size() / 4 + 4096);
    where_.resize(cellOf.size());
    size_t k = 0;
    for (const Placed& s : slots) {
        // Reads the stored flag rather than s.range, which does not show slots turned large by the
        // budget. Skipping exactly the slots pass 1 skipped keeps k in step with cellOf.
        if (placements_[s.slot].range.large) continue;
        uint32_t base = s.slot | (s.exact ? CellEntry::kExactTest : 0);
        for (int64_t cx = s.range.x0; cx <= s.range.x1; ++cx) {
            uint32_t column = cx == s.range.x0 ? CellEntry::kFirstColumn : 0;
            for (int64_t cy = s.range.y0; cy <= s.range.y1; ++cy, ++k) {
                uint32_t row = cy == s.range.y0 ? CellEntry::kFirstRow : 0;
                CellEntry e{cellBoxOf(s.box, int32_t(cx), int32_t(cy), cellSize_),
                            base | column | row, s.rank};
                uint32_t at = cellOf[k];
                uint32_t pos = cursor[at][size_t(e.group())]++;
                setEntry(cells_[at], pos, e);
                cells_[at].exact += s.exact;
                where_[k] = {at, pos};
            }
        }
    }
}

void Grid::remove(uint32_t slot) {
    if (slot >= placements_.size() || !placements_[slot].placed) return;
    // A copy, because the range and offset are still needed after the slot is marked as not
    // placed.
    Placement p = placements_[slot];
    placements_[slot].placed = false;
    if (p.range.large) {
        removeLarge(slot);
        return;
    }
    int64_t count = cellsIn(p.range);
    if (count == 0) removeFrom(unplaced_, unplacedIndex_, slot);
    for (int64_t k = 0; k < count; ++k) {
        Where w = where_[p.offset + size_t(k)];
        Cell& c = cells_[w.cell];
        // Walk the hole up to the end: each group from the entry's own gives its last
        // entry to the hole and shrinks by one at its end.
        uint32_t hole = w.pos;
        uint32_t tagged = tagged_[size_t(c.offset) + hole];
        c.exact -= (tagged & CellEntry::kExactTest) != 0;
        // Undoes the walk in insert. With ends 2, 4, 4 and 7 entries, removing position 2 of group
        // 1 moves entry 3 to 2, passes the empty group 2, and moves entry 6 to 3. The ends become
        // 2, 3, 3. In an empty group `last` equals the hole, so nothing moves.
        for (int g = CellEntry::groupOf(tagged); g <= 3; ++g) {
            uint32_t last = c.finish(g) - 1;
            if (last != hole) put(w.cell, hole, entryAt(c, last));
            hole = last;
            if (g < 3) --c.end[g];
        }
        // Lowered only after the walk, because finish(3) is read from the count.
        --c.count;
        if (c.empty()) releaseCell(w.cell);
    }
    garbage_ += size_t(count);
    // The slot is already marked as not placed and its records are counted as garbage, so
    // compaction drops them. The threshold of half the list spreads the cost over many removals.
    if (garbage_ > 4096 && garbage_ * 2 > where_.size()) compactPlaces();
}

// Rewrites entries where they are. The range must be the same as before: the group of an entry
// depends only on its cell's place in the range, so no entry has to change position.
void Grid::update(uint32_t slot, const GridBox& box, bool exact, uint32_t rank) {
    if (slot >= placements_.size() || !placements_[slot].placed) return;
    Placement& p = placements_[slot];
    bool flagChanged = p.exact != exact, rankChanged = p.rank != rank;
    p.exact = exact;
    p.rank = rank;
    // A slot in the large set has no cell entries, so its placement is all there is to change.
    if (p.range.large) return;
    size_t k = p.offset;
    for (int64_t cx = p.range.x0; cx <= p.range.x1; ++cx) {
        for (int64_t cy = p.range.y0; cy <= p.range.y1; ++cy, ++k) {
            Where w = where_[k];
            Cell& c = cells_[w.cell];
            size_t i = size_t(c.offset) + w.pos;
            boxes_[i] = cellBoxOf(box, int32_t(cx), int32_t(cy), cellSize_);
            if (flagChanged) {
                // Toggling is right only because the entries held the old value, which flagChanged
                // established from the placement.
                tagged_[i] ^= CellEntry::kExactTest;
                c.exact = exact ? c.exact + 1 : c.exact - 1;
            }
            if (rankChanged) ranks_[i] = rank;
        }
    }
}

// Copies the records of placed slots together and gives each slot its new offset. Cells are not
// involved, since nothing in them refers to where_ by index.
void Grid::compactPlaces() {
    std::vector<Where> compact;
    size_t live = where_.size() - garbage_;
    // The spare room lets later inserts append for a while before where_ reaches its capacity
    // again.
    compact.reserve(live + live / 4 + 4096);
    for (Placement& p : placements_) {
        if (!p.placed || p.range.large) continue;
        uint32_t offset = uint32_t(compact.size());
        int64_t count = cellsIn(p.range);
        compact.insert(compact.end(), where_.begin() + p.offset, where_.begin() + p.offset + count);
        p.offset = offset;
    }
    where_ = std::move(compact);
    garbage_ = 0;
}

// Checks the cells first, then the lookup structures, then each slot's records against the cells,
// and last compares the totals from both sides.
bool Grid::valid() const {
    size_t inCells = 0;
    if (ranks_.size() != tagged_.size() || boxes_.size() != tagged_.size()) return false;
    std::vector<std::pair<uint32_t, uint32_t>> runs; // no two cells' runs overlap
    for (uint32_t at = 0; at < cells_.size(); ++at) {
        const Cell& c = cells_[at];
        if (c.empty()) continue;
        if (map_.find(cellKeys_[at]) != at) return false;
        if (c.count > c.capacity || size_t(c.offset) + c.capacity > tagged_.size()) return false;
        runs.push_back({c.offset, c.offset + c.capacity});
        uint32_t exact = 0;
        for (int g = 0; g < 4; ++g) {
            if (c.begin(g) > c.finish(g) || c.finish(g) > c.size()) return false;
            for (uint32_t k = c.begin(g); k < c.finish(g); ++k) {
                uint32_t tagged = tagged_[size_t(c.offset) + k];
                if (CellEntry::groupOf(tagged) != g) return false;
                exact += (tagged & CellEntry::kExactTest) != 0;
            }
        }
        if (exact != c.exact) return false;
        inCells += c.size();
    }
    std::sort(runs.begin(), runs.end());
    // After sorting by offset, comparing neighbours is enough to find an overlap.
    for (size_t i = 1; i < runs.size(); ++i)
        if (runs[i].first < runs[i - 1].second) return false;
    if (map_.size() + freeCells_.size() != cells_.size()) return false;
    if (denseOn_) {
        size_t listed = 0;
        for (uint32_t at : dense_)
            listed += at != CellMap::kNone;
        // Equal counts here, together with the look-up of each live cell below, leave no room for
        // stale indices in the table.
        if (listed != map_.size()) return false;
        for (uint32_t at = 0; at < cells_.size(); ++at) {
            if (map_.find(cellKeys_[at]) != at) continue;
            int32_t cx = int32_t(uint32_t(cellKeys_[at] >> 32)),
                    cy = int32_t(uint32_t(cellKeys_[at]));
            if (cellIndex(cx, cy) != at) return false;
        }
    }
    size_t placedEntries = 0, unplaced = 0;
    for (uint32_t slot = 0; slot < placements_.size(); ++slot) {
        const Placement& p = placements_[slot];
        if (!p.placed) continue;
        if (p.range.large) {
            auto it = largeIndex_.find(slot);
            if (it == largeIndex_.end() || large_[it->second] != slot) return false;
            continue;
        }
        if (p.range.empty()) {
            auto it = unplacedIndex_.find(slot);
            if (it == unplacedIndex_.end() || unplaced_[it->second] != slot) return false;
            ++unplaced;
        }
        size_t k = p.offset;
        for (int64_t cx = p.range.x0; cx <= p.range.x1; ++cx) {
            for (int64_t cy = p.range.y0; cy <= p.range.y1; ++cy, ++k) {
                const Where& w = where_[k];
                if (cellKeys_[w.cell] != CellMap::key(int32_t(cx), int32_t(cy))) return false;
                if (w.pos >= cells_[w.cell].size()) return false;
                const CellEntry e = entryAt(cells_[w.cell], w.pos);
                if (e.slot() != slot || e.rank != p.rank) return false;
                if (e.has(CellEntry::kExactTest) != p.exact) return false;
                if (e.has(CellEntry::kFirstColumn) != (cx == p.range.x0)) return false;
                if (e.has(CellEntry::kFirstRow) != (cy == p.range.y0)) return false;
                ++placedEntries;
            }
        }
    }
    // Each record was matched to an entry of its own, so equal totals mean that the cells hold no
    // entry without an owner.
    return placedEntries == inCells && large_.size() == largeIndex_.size() &&
           unplaced == unplaced_.size() && unplaced_.size() == unplacedIndex_.size();
}

// Assigning a fresh grid resets every member at once, while the entry budget and cell size carry
// over.
void Grid::clear() {
    *this = Grid{maxEntries_, cellSize_};
}

// Appends the slot and records its position. A slot already in the index leaves both containers
// unchanged.
void Grid::addTo(std::vector<uint32_t>& list, std::unordered_map<uint32_t, uint32_t>& index,
                 uint32_t slot) {
    if (!index.emplace(slot, uint32_t(list.size())).second) return;
    list.push_back(slot);
}

// Constant-time removal that does not keep order: the last slot fills the gap. Removing 7 from 7,
// 9, 4 leaves 4, 9, and the index of 4 becomes 0. A slot that is not listed is ignored.
void Grid::removeFrom(std::vector<uint32_t>& list, std::unordered_map<uint32_t, uint32_t>& index,
                      uint32_t slot) {
    auto it = index.find(slot);
    if (it == index.end()) return;
    uint32_t pos = it->second;
    index.erase(it);
    uint32_t last = list.back();
    list.pop_back();
    // When the removed slot was itself the last, writing it back would put a dead position into
    // the index.
    if (last != slot) {
        list[pos] = last;
        index[last] = pos;
    }
}

void Grid::insertLarge(uint32_t slot) {
    addTo(large_, largeIndex_, slot);
}

void Grid::removeLarge(uint32_t slot) {
    removeFrom(large_, largeIndex_, slot);
}

} // namespace zuv::engine
