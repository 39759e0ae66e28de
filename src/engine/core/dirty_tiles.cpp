/*
 * Collects redraw damage along two separate paths: mark() widens the union rectangle and, unless
 * reset is on, adds the touched tiles to a hash set. Too large a box or set, or a new bucket,
 * trades the set for the reset flag. takeTiles() drains the tiles and the flag, takeRect() only
 * the rectangle, so a caller that wants both must call both.
 */
#include "dirty_tiles.h"

#include "grid.h"
#include "op_buffer.h"

#include <algorithm>
#include <cmath>

namespace zuv::engine {

namespace {
// The casts to uint32_t stop a negative y from sign-extending over x's half of the key.
uint64_t tileKey(int32_t x, int32_t y) {
    return uint64_t(uint32_t(x)) << 32 | uint32_t(y);
}
} // namespace

double tileSizeForBucket(int32_t bucket) {
    return std::ldexp(kBaseTileSize, -std::clamp(bucket, kMinTileBucket, kMaxTileBucket));
}

DirtyState::DirtyState() {
    // The set holds at most 4096 tiles between marks, and one box adds at most 4096 more before
    // the size check, so this room covers the peak.
    tiles_.reserve(2 * kMaxDirtyTiles);
}

void DirtyState::mark(double minX, double minY, double maxX, double maxY) {
    if (!rect_) {
        rect_ = std::array<double, 4>{minX, minY, maxX, maxY};
    } else {
        auto& r = *rect_;
        // fmin/fmax return the other operand when one is NaN, which is the rule we want.
        r[0] = std::fmin(r[0], minX);
        r[1] = std::fmin(r[1], minY);
        r[2] = std::fmax(r[2], maxX);
        r[3] = std::fmax(r[3], maxY);
    }
    if (!reset_) markTiles(minX, minY, maxX, maxY);
}

void DirtyState::markTiles(double minX, double minY, double maxX, double maxY) {
    double s = tileSizeForBucket(bucket_);
    int32_t x0 = saturatingFloorDiv(minX, s), x1 = saturatingFloorDiv(maxX, s);
    int32_t y0 = saturatingFloorDiv(minY, s), y1 = saturatingFloorDiv(maxY, s);
    int64_t spanX = int64_t(x1) - x0, spanY = int64_t(y1) - y0;
    if (spanX > kMaxDirtyTiles - 1 || spanY > kMaxDirtyTiles - 1) return overflow();
    if (spanX < 0 || spanY < 0) return; // inverted box: no tiles
    if ((spanX + 1) * (spanY + 1) > kMaxDirtyTiles) return overflow();
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y)
            tiles_.insert(tileKey(int32_t(x), int32_t(y)));
    if (int64_t(tiles_.size()) > kMaxDirtyTiles) overflow();
}

void DirtyState::overflow() {
    reset_ = true;
    tiles_.clear();
}

void DirtyState::setBucket(int32_t bucket) {
    bucket = std::clamp(bucket, kMinTileBucket, kMaxTileBucket);
    if (bucket == bucket_) return;
    bucket_ = bucket;
    // Tiles already collected are numbered in the old size and cannot be mixed with new ones.
    overflow();
}

std::vector<int32_t> DirtyState::takeTiles() {
    std::vector<std::pair<int32_t, int32_t>> sorted;
    sorted.reserve(tiles_.size());
    for (uint64_t k : tiles_)
        sorted.emplace_back(int32_t(uint32_t(k >> 32)), int32_t(uint32_t(k)));
    std::sort(sorted.begin(), sorted.end());
    std::vector<int32_t> out;
    out.reserve(1 + 2 * sorted.size());
    out.push_back(reset_ ? 1 : 0);
    for (auto [x, y] : sorted) {
        out.push_back(x);
        out.push_back(y);
    }
    reset_ = false;
    tiles_.clear();
    return out;
}

std::vector<float> DirtyState::takeRect() {
    if (!rect_) return {};
    auto r = *rect_;
    rect_.reset();
    return {f32Floor(r[0]), f32Floor(r[1]), f32Ceil(r[2]), f32Ceil(r[3])};
}

} // namespace zuv::engine
