#include "scene_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

namespace zuv::engine {

float* SceneEngine::reserveOps(size_t count) {
    if (count > ops_.max_size() / kOpFields) return nullptr;
    try {
        ops_.assign(count * kOpFields, 0.0f);
    } catch (const std::bad_alloc&) {
        ops_.clear();
        return nullptr;
    }
    return ops_.data();
}

ApplyReport SceneEngine::apply(size_t count) {
    ApplyReport report;
    if (count > reservedOps()) {
        report.error = kOpBufferOverrun;
        return report;
    }
    // A batch that rewrites most of the scene (opening a page) rebuilds the grid once at
    // the end instead of placing slot after slot.
    bulk_ = gridStale_ || (count >= kBulkOps && count >= aliveCount_);
    try {
        // Moving many slots is a chain of cache misses per slot; walking the chains of the
        // next few operations ahead lets the misses overlap.
        constexpr size_t kStages = 4, kStride = 3;
        auto ahead = [&](size_t i, int stage) {
            if (i >= count) return;
            uint32_t slot = saturatingSlot(ops_[i * kOpFields + 1]);
            if (slot >= alive_.size()) return;
            if (stage == 0) __builtin_prefetch(&hot_[slot], 1);
            grid_.prefetch(slot, stage);
            coarse_.prefetch(slot, stage);
        };
        for (; report.applied < count; ++report.applied) {
            size_t i = report.applied;
            for (size_t stage = 0; stage < kStages; ++stage)
                ahead(i + (kStages - stage) * kStride, int(stage));
            if (!applyOne(ops_.data() + i * kOpFields, report.error)) break;
        }
        if (bulk_) rebuildGrid();
    } catch (const std::bad_alloc&) {
        report.error = kOutOfMemory;
        // The grid may be half updated: rebuild it from the slots before it answers again.
        grid_.clear();
        coarse_.clear();
        gridStale_ = true;
    }
    bulk_ = false;
    return report;
}

void SceneEngine::grow(size_t count) {
    hot_.resize(count, Hot{{0, 0, 0, 0}, 0.0f});
    meta_.resize(count, Meta{0, kNoRank});
    alive_.resize(count, 0);
    tx_.resize(count, 0.0);
    ty_.resize(count, 0.0);
}

bool SceneEngine::applyOne(const float* fields, std::string& error) {
    Op op = decodeOp(fields);
    bool translate = op.code == OpCode::Translate || op.code == OpCode::TranslateResidual;
    if (op.slot >= alive_.size()) {
        if (op.slot >= kMaxSlots) {
            // Only a set needs the slot to exist; the rest act on a slot never set.
            if (op.code != OpCode::Set) return true;
            error = kSlotOutOfRange;
            return false;
        }
        grow(size_t(op.slot) + 1);
    }
    uint32_t s = op.slot;
    Box& box = hot_[s].box;
    bool wasAlive = alive_[s] != 0;
    Spot before;
    if (wasAlive) {
        markDirty(box);
        before = spotOf(box);
    }
    bool keyChanged = false;
    if (translate) {
        if (!wasAlive) return true;
        double dx = double(op.operand[0]), dy = double(op.operand[1]);
        if (op.code == OpCode::TranslateResidual) {
            dx += double(op.operand[2]);
            dy += double(op.operand[3]);
        }
        box.minX += dx;
        box.maxX += dx;
        box.minY += dy;
        box.maxY += dy;
        tx_[s] += dx;
        ty_[s] += dy;
    } else {
        alive_[s] = op.code != OpCode::Remove;
        box = {op.operand[0], op.operand[1], op.operand[2], op.operand[3]};
        keyChanged = std::bit_cast<uint32_t>(hot_[s].z) != std::bit_cast<uint32_t>(op.operand[4]);
        hot_[s].z = op.operand[4];
        tx_[s] = ty_[s] = 0;
    }
    if (!alive_[s]) {
        if (wasAlive) {
            if (!bulk_) gridOf(before).remove(s);
            --aliveCount_;
        }
        return true;
    }
    markDirty(box);
    if (!wasAlive) ++aliveCount_;
    if (!wasAlive || keyChanged) noteKey(s);
    if (bulk_) return true;
    Spot after = spotOf(box);
    GridBox copy{box.minX, box.minY, box.maxX, box.maxY};
    bool exact = needsExactTest(box.minX, box.minY, box.maxX, box.maxY);
    if (wasAlive && after == before) {
        gridOf(after).update(s, copy, exact, meta_[s].rank); // same cells: only the copy changes
    } else {
        if (wasAlive) gridOf(before).remove(s);
        gridOf(after).insert(s, after.range, copy, exact, meta_[s].rank);
    }
    return true;
}

SceneEngine::Spot SceneEngine::spotOf(const Box& b) {
    CellRange fine = cellRangeOf(b.minX, b.minY, b.maxX, b.maxY);
    if (!fine.large &&
        (fine.empty() ||
         (int64_t(fine.x1) - fine.x0 + 1) * (int64_t(fine.y1) - fine.y0 + 1) <= kMaxFineCells))
        return {fine, false};
    // An empty or large coarse range stays with the fine grid, whose rule (no cell, or the
    // large set) then answers as it always has.
    CellRange coarse = cellRangeOf(b.minX, b.minY, b.maxX, b.maxY, kCoarseCellSize);
    if (coarse.large || coarse.empty()) return {fine, false};
    return {coarse, true};
}

void SceneEngine::rebuildGrid() {
    std::vector<Grid::Placed> fine, coarse;
    fine.reserve(aliveCount_);
    for (uint32_t s = 0; s < alive_.size(); ++s) {
        if (!alive_[s]) continue;
        const Box& b = hot_[s].box;
        Spot spot = spotOf(b);
        (spot.coarse ? coarse : fine)
            .push_back({s, spot.range, GridBox{b.minX, b.minY, b.maxX, b.maxY},
                        needsExactTest(b.minX, b.minY, b.maxX, b.maxY), meta_[s].rank});
    }
    grid_.assign(fine);
    coarse_.assign(coarse);
    gridStale_ = false;
}

bool SceneEngine::gridsValid() const {
    if (!grid_.valid() || !coarse_.valid()) return false;
    if (gridStale_) return true; // rebuilt before the next answer
    for (uint32_t s = 0; s < alive_.size(); ++s) {
        bool alive = alive_[s] != 0;
        bool fine = grid_.holds(s), coarse = coarse_.holds(s);
        if (alive ? fine == coarse : fine || coarse) return false;
        if (alive && coarse != spotOf(hot_[s].box).coarse) return false;
    }
    return true;
}

uint64_t SceneEngine::sortKey(float z, uint32_t slot) {
    // IEEE total order as an unsigned key: negatives reversed below positives.
    uint32_t bits = std::bit_cast<uint32_t>(z);
    uint32_t ordered = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return uint64_t(ordered) << 32 | slot;
}

void SceneEngine::noteKey(uint32_t slot) {
    if (!orderValid_) return;
    // New nodes go on top, so their keys usually extend the order; anything else waits for
    // a rebuild at the next query.
    uint64_t key = sortKey(hot_[slot].z, slot);
    if (!order_.empty() && key <= lastKey_) {
        orderValid_ = false;
        return;
    }
    meta_[slot].rank = uint32_t(order_.size());
    identity_ = identity_ && slot == order_.size();
    order_.push_back(slot);
    lastKey_ = key;
}

namespace {

// LSD radix sort on bytes, skipping the bytes that all keys share (z values and slot
// numbers leave most high bytes constant).
void radixSort(std::vector<uint64_t>& keys, std::vector<uint64_t>& scratch) {
    const size_t n = keys.size();
    if (n < 64) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    uint64_t all = ~uint64_t(0), any = 0;
    for (uint64_t k : keys) {
        all &= k;
        any |= k;
    }
    uint64_t varying = all ^ any;
    scratch.resize(n);
    uint64_t* from = keys.data();
    uint64_t* to = scratch.data();
    for (int shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xff) == 0) continue;
        uint32_t count[256] = {};
        for (size_t i = 0; i < n; ++i)
            ++count[(from[i] >> shift) & 0xff];
        uint32_t offset = 0;
        for (uint32_t& c : count) {
            uint32_t here = c;
            c = offset;
            offset += here;
        }
        for (size_t i = 0; i < n; ++i)
            to[count[(from[i] >> shift) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys.data()) std::copy(from, from + n, keys.data());
}

} // namespace

void SceneEngine::rebuildOrder() {
    std::vector<uint64_t> keys;
    keys.reserve(aliveCount_);
    for (uint32_t s = 0; s < alive_.size(); ++s)
        if (alive_[s]) keys.push_back(sortKey(hot_[s].z, s));
    radixSort(keys, scratch_);
    order_.resize(keys.size());
    identity_ = true;
    for (size_t i = 0; i < keys.size(); ++i) {
        uint32_t s = uint32_t(keys[i]);
        order_[i] = s;
        meta_[s].rank = uint32_t(i);
        identity_ = identity_ && s == i;
    }
    lastKey_ = keys.empty() ? 0 : keys.back();
    orderValid_ = true;
    grid_.refreshRanks([this](uint32_t s) { return meta_[s].rank; });
    coarse_.refreshRanks([this](uint32_t s) { return meta_[s].rank; });
}

void SceneEngine::nextGeneration() {
    if (++generation_ == 0) {
        for (Meta& m : meta_)
            m.seen = 0;
        generation_ = 1;
    }
}

void SceneEngine::testRange(const CellView& cell, uint32_t from, uint32_t to, bool whole,
                            const Query& q, const CellBox& u) {
    const uint32_t* rank = cell.ranks;
    const CellBox* b = cell.boxes;
    // Settles an entry from its unit box: strictly apart or strictly overlapping on every
    // side; a tie takes the double test.
    auto unitTest = [&](uint32_t k) {
        if (b[k].minX > u.maxX || b[k].maxX < u.minX || b[k].minY > u.maxY || b[k].maxY < u.minY)
            return;
        if (b[k].minX < u.maxX && b[k].maxX > u.minX && b[k].minY < u.maxY && b[k].maxY > u.minY)
            keepRank(rank[k]);
        else
            testBox(cell.tagged[k] & CellEntry::kSlotMask, q);
    };
    if (cell.exact() == 0 && !q.nan) {
        // A cell the query covers whole meets every box placed in it: only ranks are read.
        if (whole && collect_ == Collect::Set) {
            // Each slot is read in one cell of the range only, so a copy is the answer.
            uint32_t* out = setRoom(to - from);
            uint32_t limit = rankLimit_, n = 0;
            for (uint32_t k = from; k < to; ++k) {
                uint32_t r = rank[k];
                out[n] = r;
                n += r < limit;
            }
            setCount_ += n;
        } else if (whole && collect_ == Collect::Ordered) {
            // The hot loop of a viewport: bitmap pointers in registers, one count.
            uint64_t* bits = bits_.data();
            uint64_t* summary = summary_.data();
            uint32_t limit = rankLimit_;
            for (uint32_t k = from; k < to; ++k) {
                uint32_t r = rank[k];
                if (r >= limit) continue;
                bits[r >> 6] |= uint64_t(1) << (r & 63);
                summary[r >> 12] |= uint64_t(1) << ((r >> 6) & 63);
            }
            kept_ += to - from;
        } else if (whole) {
            for (uint32_t k = from; k < to; ++k)
                keepRank(rank[k]);
        } else if (to - from < 32) {
            for (uint32_t k = from; k < to; ++k)
                unitTest(k);
        } else {
            // Without branches on the outcome, which is a coin toss in a cell the query
            // edge crosses: the positions that surely meet and the ties are gathered in
            // chunks, then kept or double tested.
            constexpr uint32_t kChunk = 256;
            uint32_t hits[kChunk], ties[kChunk];
            for (uint32_t at = from; at < to; at += kChunk) {
                uint32_t end = std::min(to, at + kChunk);
                uint32_t nh = 0, nt = 0;
                for (uint32_t k = at; k < end; ++k) {
                    const CellBox& e = b[k];
                    uint32_t apart = uint32_t(e.minX > u.maxX) | uint32_t(e.maxX < u.minX) |
                                     uint32_t(e.minY > u.maxY) | uint32_t(e.maxY < u.minY);
                    uint32_t inside = uint32_t(e.minX < u.maxX) & uint32_t(e.maxX > u.minX) &
                                      uint32_t(e.minY < u.maxY) & uint32_t(e.maxY > u.minY);
                    hits[nh] = k;
                    nh += inside;
                    ties[nt] = k;
                    nt += (apart | inside) ^ 1u;
                }
                for (uint32_t i = 0; i < nh; ++i)
                    keepRank(rank[hits[i]]);
                for (uint32_t i = 0; i < nt; ++i)
                    testBox(cell.tagged[ties[i]] & CellEntry::kSlotMask, q);
            }
        }
        return;
    }
    for (uint32_t k = from; k < to; ++k) {
        if ((cell.tagged[k] & CellEntry::kExactTest) || q.nan)
            testBox(cell.tagged[k] & CellEntry::kSlotMask, q);
        else if (whole)
            keepRank(rank[k]);
        else
            unitTest(k);
    }
}

void SceneEngine::testCell(const CellView& cell, int32_t cx, int32_t cy, const Query& q,
                           const CellRange& range, double size) {
    // A slot is reported from the first cell of its range that the query range covers -
    // the cell where the seen mark would first stop it - so each cell reads only the
    // groups of entries whose slots may start there.
    bool firstColumn = cx == range.x0, firstRow = cy == range.y0;
    bool whole = q.x0 <= cx * size && (cx + 1.0) * size <= q.x1 && q.y0 <= cy * size &&
                 (cy + 1.0) * size <= q.y1;
    // The query's edges in this cell's units, rounded as the box edges they meet (a cell
    // the query covers whole does not need them).
    CellBox u{0, 0, 0, 0};
    if (!whole)
        u = {cellCeil(q.x0, cx, size), cellCeil(q.y0, cy, size), cellFloor(q.x1, cx, size),
             cellFloor(q.y1, cy, size)};
    if (firstColumn && firstRow) {
        testRange(cell, 0, cell.finish(3), whole, q, u);
    } else if (firstColumn) {
        testRange(cell, 0, cell.finish(0), whole, q, u);
        testRange(cell, cell.begin(2), cell.finish(2), whole, q, u);
    } else if (firstRow) {
        testRange(cell, 0, cell.finish(1), whole, q, u);
    } else {
        testRange(cell, 0, cell.finish(0), whole, q, u);
    }
}

void SceneEngine::scanGrid(const Grid& grid, const Query& q, const CellRange& range) {
    if (grid.cellCount() == 0 || range.empty()) return;
    const double size = grid.cellSize();
    // Look up every cell and fetch the cell records, then read the cells while the
    // entries of the cells a few steps ahead are being fetched: the misses overlap
    // each other and the testing.
    found_.clear();
    // A range with more cells than the grid holds (a zoomed-out view of a sparse page) walks
    // the cells there are instead of looking up every empty one: a query then never costs
    // more than reading the whole grid. The reading order does not matter: each slot is
    // reported from one cell, and the ordered query sorts by rank.
    const CellRange cells = grid.withinExtent(range);
    if (cells.empty()) return;
    const int64_t cols = int64_t(cells.x1) - cells.x0 + 1, rows = int64_t(cells.y1) - cells.y0 + 1;
    const int64_t walk = int64_t(grid.cellSlots());
    if (cols > walk || rows > walk || cols * rows > walk) {
        grid.populatedCellsIn(cells, found_);
        cellsExamined_ += size_t(walk);
    } else {
        cellsExamined_ += size_t(cols * rows);
        for (int64_t cx = cells.x0; cx <= cells.x1; ++cx) {
            for (int64_t cy = cells.y0; cy <= cells.y1; ++cy) {
                uint32_t at = grid.cellIndex(int32_t(cx), int32_t(cy));
                if (at == CellMap::kNone) continue;
                __builtin_prefetch(&grid.cellAtIndex(at));
                found_.push_back({at, int32_t(cx), int32_t(cy)});
            }
        }
    }
    auto fetch = [&](const Found& f) {
        // Only the groups testCell will read: in an interior cell of a page of big
        // boxes that is a small share of the entries.
        const CellView cell = grid.view(f.cell);
        bool whole = q.x0 <= f.cx * size && (f.cx + 1.0) * size <= q.x1 && q.y0 <= f.cy * size &&
                     (f.cy + 1.0) * size <= q.y1;
        auto span = [](const auto* from, const auto* to) {
            const char* at = reinterpret_cast<const char*>(from);
            const char* end = reinterpret_cast<const char*>(to);
            for (; at < end; at += 64)
                __builtin_prefetch(at);
        };
        auto lines = [&](uint32_t from, uint32_t to) {
            span(cell.ranks + from, cell.ranks + to);
            if (!whole) span(cell.boxes + from, cell.boxes + to);
            if (cell.exact()) span(cell.tagged + from, cell.tagged + to);
        };
        bool firstColumn = f.cx == range.x0, firstRow = f.cy == range.y0;
        if (firstColumn && firstRow) {
            lines(0, cell.finish(3));
        } else if (firstColumn) {
            lines(0, cell.finish(0));
            lines(cell.begin(2), cell.finish(2));
        } else {
            lines(0, cell.finish(firstRow ? 1 : 0));
        }
    };
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < std::min(kAhead, found_.size()); ++i)
        fetch(found_[i]);
    for (size_t i = 0; i < found_.size(); ++i) {
        if (i + kAhead < found_.size()) fetch(found_[i + kAhead]);
        const Found& f = found_[i];
        testCell(grid.view(f.cell), f.cx, f.cy, q, range, size);
    }
}

void SceneEngine::runQuery(double x0, double y0, double x1, double y1, Collect collect) {
    output_.clear();
    cellsExamined_ = 0;
    nextGeneration();
    if (gridStale_) rebuildGrid();
    if (!orderValid_ || order_.size() > 2 * aliveCount_ + 1024) rebuildOrder();
    rankLimit_ = uint32_t(order_.size());
    collect_ = collect;
    setCount_ = 0;
    best_ = -1;
    kept_ = 0;
    if (collect == Collect::Ordered) {
        size_t words = (size_t(rankLimit_) + 63) / 64;
        if (bits_.size() < words) bits_.resize(words, 0);
        if (summary_.size() * 64 < words) summary_.resize((words + 63) / 64, 0);
    }
    Query q{x0,
            y0,
            x1,
            y1,
            cellRangeOf(x0, y0, x1, y1),
            std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)};
    // A query past the box limit (a viewport over a big page) still reads cells while
    // they are few against the cells there are; it then also tests the slots in no cell,
    // as the scan of every slot would.
    auto readable = [](CellRange r, const Grid& g) {
        r.large = false;
        int64_t cols = int64_t(r.x1) - r.x0 + 1, rows = int64_t(r.y1) - r.y0 + 1;
        int64_t limit = 4 * int64_t(g.cellCount()) + 4096;
        return cols <= limit && rows <= limit && cols * rows <= limit ? r : CellRange{};
    };
    CellRange fine = q.range, coarse = cellRangeOf(x0, y0, x1, y1, kCoarseCellSize);
    if (q.range.large) {
        fine = readable(q.range, grid_);
        coarse = readable(coarse, coarse_);
    }
    bool scanAll = q.range.large && (fine.empty() || coarse.empty());
    if (scanAll) {
        for (uint32_t s = 0; s < alive_.size(); ++s)
            if (alive_[s]) test(s, q);
    } else {
        scanGrid(grid_, q, fine);
        scanGrid(coarse_, q, coarse);
        for (uint32_t s : grid_.large())
            test(s, q);
        if (q.range.large)
            for (uint32_t s : grid_.unplaced())
                test(s, q);
    }
    if (collect == Collect::Ordered) {
        emitInOrder();
    } else if (collect == Collect::Set) {
        output_.assign(setBuffer_.begin(), setBuffer_.begin() + ptrdiff_t(setCount_));
        if (!identity_)
            for (uint32_t& r : output_)
                r = order_[r];
    } else if (best_ >= 0) {
        output_.push_back(order_[size_t(best_)]);
    }
}

namespace {
// Without a popcount instruction in the baseline, std::popcount is a library call.
uint32_t bitCount(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return uint32_t((x * 0x0101010101010101ULL) >> 56);
}
} // namespace

void SceneEngine::emitInOrder() {
    // Reading the bitmap clears it for the next query. Every result was kept at least
    // once, so kept_ bounds the count. A word's bits are written four at a time whatever
    // its count (past the last bit the pointer stops and the next write replaces the
    // spare): sparse words then cost no mispredicted loop exit per result.
    output_.resize(kept_ + 4);
    uint32_t* out = output_.data();
    for (size_t si = 0; si < summary_.size(); ++si) {
        uint64_t words = summary_[si];
        if (!words) continue;
        summary_[si] = 0;
        for (; words; words &= words - 1) {
            size_t wi = si * 64 + size_t(std::countr_zero(words));
            uint64_t bits = bits_[wi];
            bits_[wi] = 0;
            uint32_t base = uint32_t(wi * 64);
            uint32_t* stop = out + bitCount(bits);
            do {
                for (int k = 0; k < 4; ++k) {
                    out[k] = base + uint32_t(std::countr_zero(bits));
                    bits &= bits - 1;
                }
                out += 4;
            } while (out < stop);
            out = stop;
        }
    }
    size_t n = size_t(out - output_.data());
    output_.resize(n);
    // Ranks to slots in a loop of independent loads, unless they are the same.
    if (!identity_)
        for (uint32_t& r : output_)
            r = order_[r];
}

void SceneEngine::clearMarks() {
    std::fill(bits_.begin(), bits_.end(), 0);
    std::fill(summary_.begin(), summary_.end(), 0);
}

size_t SceneEngine::query(double x0, double y0, double x1, double y1) {
    try {
        runQuery(x0, y0, x1, y1, Collect::Ordered);
    } catch (const std::bad_alloc&) {
        output_.clear();
        clearMarks();
    }
    return output_.size();
}

size_t SceneEngine::querySet(double x0, double y0, double x1, double y1) {
    try {
        runQuery(x0, y0, x1, y1, Collect::Set);
    } catch (const std::bad_alloc&) {
        output_.clear();
    }
    return output_.size();
}

int64_t SceneEngine::hitTest(double x, double y) {
    try {
        runQuery(x, y, x, y, Collect::Top);
    } catch (const std::bad_alloc&) {
        output_.clear();
    }
    return output_.empty() ? -1 : int64_t(output_.back());
}

size_t SceneEngine::drawList(double x0, double y0, double x1, double y1) {
    transforms_.clear();
    size_t n = query(x0, y0, x1, y1);
    try {
        transforms_.reserve(n * 6);
        for (uint32_t s : output_)
            transforms_.insert(transforms_.end(),
                               {1.0f, 0.0f, 0.0f, 1.0f, toF32(tx_[s]), toF32(ty_[s])});
    } catch (const std::bad_alloc&) {
        output_.clear();
        transforms_.clear();
        return 0;
    }
    return n;
}

std::vector<int32_t> SceneEngine::takeTiles() {
    try {
        return dirty_.takeTiles();
    } catch (const std::bad_alloc&) {
        return {1}; // cannot list the tiles: ask for a full redraw
    }
}

std::vector<float> SceneEngine::takeDirty() {
    try {
        return dirty_.takeRect();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

SlotState SceneEngine::slot(uint32_t s) const {
    if (s >= alive_.size()) return {};
    const Hot& h = hot_[s];
    return {h.box.minX, h.box.minY, h.box.maxX, h.box.maxY, h.z, tx_[s], ty_[s], alive_[s] != 0};
}

} // namespace zuv::engine
