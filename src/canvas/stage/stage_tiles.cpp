#include "stage_tiles.h"

namespace zuv::canvas {

const QImage* StageTileCache::get(const std::string& key) {
    Tile* t = lru_.get(key);
    return t ? &t->image : nullptr;
}

void StageTileCache::put(double scale, int column, int row, QImage image) {
    size_t bytes = size_t(image.width()) * size_t(image.height()) * 4;
    lru_.put(tileKey(scale, column, row), Tile{std::move(image), scale, column, row}, bytes);
}

namespace {

// Half-open spans [a0, a1) and [b0, b1); an empty span counts as the point it sits on.
bool spansMeet(double a0, double a1, double b0, double b1) {
    if (b1 <= b0) return a0 <= b0 && b0 < a1;
    return a0 < b1 && b0 < a1;
}

} // namespace

size_t StageTileCache::invalidate(const doc::Rect& rect) {
    // Only a tile's inner 512 x 512 pixels are ever drawn, so its border does not count.
    return lru_.removeIf([&](const std::string&, const Tile& t) {
        double side = kStageTileSize / t.scale;
        double x = t.column * side, y = t.row * side;
        return spansMeet(x, x + side, rect.x, rect.x + rect.width) &&
               spansMeet(y, y + side, rect.y, rect.y + rect.height);
    });
}

} // namespace zuv::canvas
