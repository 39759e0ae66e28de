#pragma once
// What must be redrawn since the last take: the union rectangle of every marked box and
// the set of screen tiles they touch.
//
// Tiles are 512 / 2^bucket document units square (bucket -8..8, so 131072 down to 2
// units); tile (x, y) covers x*size .. (x+1)*size. A marked box whose tile range spans more
// than 4096 columns, rows or tiles, or a set that would pass 4096 tiles, switches to
// "reset" (redraw everything) and empties the set; while reset holds, no tiles are
// collected. A new state starts in reset, so the first take asks for a full redraw.

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace zuv::engine {

inline constexpr int32_t kMinTileBucket = -8;
inline constexpr int32_t kMaxTileBucket = 8;
inline constexpr double kBaseTileSize = 512;
inline constexpr int64_t kMaxDirtyTiles = 4096;

double tileSizeForBucket(int32_t bucket);

class DirtyState {
  public:
    DirtyState();

    // Marks a box (minX, minY, maxX, maxY). A NaN side of either rectangle takes the
    // other's value in the union.
    void mark(double minX, double minY, double maxX, double maxY);

    // Clamped to -8..8; a change resets the tiles.
    void setBucket(int32_t bucket);
    int32_t bucket() const { return bucket_; }
    bool reset() const { return reset_; }
    size_t tileCount() const { return tiles_.size(); }
    const std::optional<std::array<double, 4>>& rect() const { return rect_; }

    // [reset (0/1), x0, y0, x1, y1, ...] sorted by x then y; clears the flag and the set.
    std::vector<int32_t> takeTiles();
    // [] or [minX, minY, maxX, maxY] rounded outward to float32; forgets the rectangle.
    std::vector<float> takeRect();

  private:
    void markTiles(double minX, double minY, double maxX, double maxY);
    void overflow();

    std::optional<std::array<double, 4>> rect_;
    std::unordered_set<uint64_t> tiles_;
    int32_t bucket_ = 0;
    bool reset_ = true;
};

} // namespace zuv::engine
