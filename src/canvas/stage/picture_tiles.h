#pragma once
// Tiles of a flat, unstyled page recorded from the scene engine's draw list and dropped by
// its dirty tiles. Tiles are engine tiles (512 / 2^bucket document units for the zoom's
// bucket); each is kept as the raster of the device pixels it owns, so the frame drawn from
// them has the pixels of a direct paint. Rasters, unlike recorded pictures, belong to one
// device scale and one sub-pixel pan phase: a change of either clears the cache, as does
// the engine's reset flag or a bucket change. At most 128 tiles are kept (least recently
// used out first); a view needing more than 256 tiles with one ring around it is left to
// the ordinary path.

#include "lru_cache.h"

#include "canvas/render/render_options.h"
#include "engine/index/scene_index.h"

#include <QImage>

#include <climits>

namespace zuv::canvas {

inline constexpr size_t kPictureTileMax = 128;
inline constexpr long long kPictureTilesPerFrameMax = 256;

class PictureTileCache {
  public:
    // A page without rotation, flips, effects, stroke, fills, corner radius or opacity
    // below 1, whose nodes are all top level with no shadows, fill lists, strokes, masks,
    // clipping, blend modes, blurs, animation or enabled effects.
    static bool qualifies(const doc::PageDocument& doc);

    // Paints every visible tile (recording the missing ones: the page background and the
    // nodes of the engine's draw list for the tile) into `target` (the stage's device size).
    // `index` must be up to date with `doc`. False, with nothing drawn and the cache cleared, when
    // the page does not qualify or the view needs too many tiles.
    bool draw(QImage& target, engine::SceneIndex& index, const doc::PageDocument& doc,
              const Viewport& viewport, double dpr, const ImageSource* images = nullptr);

    // Tiles of `tileSize` document units covering the device rectangle, with one ring.
    static double tilesWithRing(QSize device, const Viewport& viewport, double dpr,
                                double tileSize);

    void clear();
    size_t size() const { return tiles_.size(); }
    bool contains(int column, int row) const;
    int recordedLastFrame() const { return recorded_; }
    int drawnLastFrame() const { return drawn_; }

  private:
    LruCache<QImage> tiles_{kPictureTileMax, 0};
    int32_t bucket_ = INT32_MIN;
    double scale_ = 0, phaseX_ = -1, phaseY_ = -1;
    int recorded_ = 0, drawn_ = 0;
};

} // namespace zuv::canvas
