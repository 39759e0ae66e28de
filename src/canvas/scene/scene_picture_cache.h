#pragma once
// The element renderer's caches for flat, unstyled pages, both as recorded pictures in
// document units (QPicture), replayed under the frame's transform:
//
// - picture tiles: when the scene engine's index is at hand, every visible engine tile
//   (512 / 2^bucket document units) is replayed from its picture, recorded from the
//   engine's draw list for the tile. The engine's dirty tile keys drop their pictures; its
//   reset flag or a bucket change clears them all. At most 128 pictures are kept (least
//   recently used out first); a view needing more than 256 tiles with one ring around it
//   clears the cache and is drawn directly.
// - large-document split: a page of 1000 nodes or more keeps the pictures of the nodes
//   below and above the one node whose record changed, and draws lower, node, upper. A
//   change to more than one node, or to the node count, drops them.
//
// Replaying a QPicture costs more than drawing the same elements directly (bench_scene), so
// on a software surface each visible tile also keeps the pixels its replay left; a later
// frame at the same device scale and pan phase, whose pixels beneath the tile (background,
// grid, page frame) hash the same, copies them back instead of replaying. The split keeps
// the stage after its lower picture the same way (same transform, same pixels beneath);
// the upper picture is replayed, since composited as one kept layer it would round up to
// 2 levels away from the direct draw.
//
// Each tile owns whole device pixels (from the ceiling of its left edge to the ceiling of
// its right edge), so the tiles partition the stage and every pixel is drawn once.

#include "element_drawing.h"

#include "canvas/stage/lru_cache.h"
#include "engine/index/scene_index.h"

#include <QPicture>

#include <climits>

namespace zuv::canvas {

inline constexpr size_t kScenePictureMax = 128;
inline constexpr double kScenePictureTilesPerFrameMax = 256;
inline constexpr size_t kLargeDocumentNodes = 1000;

class ScenePictureCache {
  public:
    // A single page (its frame first, or a canvas root) that the tiles and the split may
    // draw: the page without rotation, flips, effects, stroke, fills list, corner radius or
    // opacity below 1, and nodes all top level with no shadows, fills lists, strokes,
    // masks, clipping, blend modes, blurs, noise, depth, opacity below 1, animation or
    // enabled effects.
    static bool qualifies(const RenderScene& scene, const doc::PageDocument& doc);

    // Draws the page's node elements from tiles over what `p` holds (the page frame is the
    // caller's). `p` maps document units to device pixels as `zoom`, `dpr` and the pan
    // (stage pixels) say; `index` must be in step with the scene. False, with nothing
    // drawn and the tiles cleared, when the view needs too many tiles.
    bool drawTiles(QPainter& p, ElementFrame& frame, engine::SceneIndex& index, double zoom,
                   double dpr, QPointF pan);

    // Draws the node elements through the large-document split; false (nothing drawn) when
    // this frame must be drawn directly.
    bool drawSplit(QPainter& p, ElementFrame& frame);

    void clear();
    size_t tileCount() const { return tiles_.size(); }
    bool hasTile(int column, int row) const;
    int recordedLastFrame() const { return recorded_; }
    int drawnLastFrame() const { return drawn_; }
    // Tiles (or the split's lower half) copied from kept pixels instead of replayed.
    int copiedLastFrame() const { return copied_; }
    bool splitReady() const { return splitAt_ != SIZE_MAX; }

  private:
    struct Tile {
        QPicture picture;
        bool clipped = false; // some node in it reaches outside the page
        // The device pixels the replay left, kept while the tile stays in view: valid for
        // one device scale and pan phase over the same pixels beneath (by their hash).
        QImage raster;
        QRect rasterPart; // the pixels kept, relative to the tile's own corner
        double scale = 0, phaseX = -1, phaseY = -1;
        size_t beneath = 0;
    };
    LruCache<Tile> tiles_{kScenePictureMax, 0};
    int32_t bucket_ = INT32_MIN;
    int recorded_ = 0, drawn_ = 0, copied_ = 0;
    // Split state: the nodes of the last frame (by pointer), the split element and its
    // pictures.
    std::vector<const void*> lastNodes_;
    size_t splitAt_ = SIZE_MAX;
    QPicture lower_, upper_;
    struct SplitPixels {
        QImage lower; // the stage after the lower nodes
        QTransform transform;
        size_t beneath = 0;
    } split_;
};

} // namespace zuv::canvas
