#pragma once
// Tiles of the page painted at a fixed scale while the camera moves: 512 x 512 device
// pixels plus a 1-pixel border, least recently used first out past the byte budget
// (width x height x 4 per tile). Keys are tileKey(scale, column, row).

#include "lru_cache.h"
#include "stage_geometry.h"

#include <QImage>

#include <string>

namespace zuv::canvas {

class StageTileCache {
  public:
    explicit StageTileCache(size_t budgetBytes = kStageCacheBudget) : lru_(0, budgetBytes) {}

    // A hit refreshes recency; null on a miss.
    const QImage* get(const std::string& key);
    bool contains(const std::string& key) const { return lru_.contains(key); }
    void put(double scale, int column, int row, QImage image);
    // Drops the tiles whose drawn area (the 512 x 512 inside the border, half-open) meets
    // `rect` (document units, half-open; a zero-width side counts as a line).
    size_t invalidate(const doc::Rect& rect);
    void clear() { lru_.clear(); }

    size_t size() const { return lru_.size(); }
    size_t bytes() const { return lru_.bytes(); }
    size_t budget() const { return lru_.maxBytes(); }
    std::vector<std::string> keys() const { return lru_.keys(); }

  private:
    struct Tile {
        QImage image;
        double scale;
        int column, row;
    };
    LruCache<Tile> lru_;
};

} // namespace zuv::canvas
