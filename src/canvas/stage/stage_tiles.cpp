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

size_t StageTileCache::invalidate(const doc::Rect& rect) {
    return lru_.removeIf([&](const std::string&, const Tile& t) {
        doc::Rect r = tileDocumentRect(t.scale, t.column, t.row);
        return r.x <= rect.x + rect.width && rect.x <= r.x + r.width &&
               r.y <= rect.y + rect.height && rect.y <= r.y + r.height;
    });
}

} // namespace zuv::canvas
