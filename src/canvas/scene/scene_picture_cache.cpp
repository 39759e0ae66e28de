/*
 * Avoids redrawing elements one by one by replaying recorded pictures of them, in two separate
 * ways. `drawTiles` keeps a picture per document tile and records again those the scene index
 * reports dirty; `drawSplit` serves edits to a single node, with one picture of what lies below it
 * and one of what lies above. On a premultiplied ARGB32 image both also keep finished pixels, and
 * a hash of the pixels beneath tells whether these still hold. Both return false, with nothing
 * drawn, when they cannot serve the frame, and the caller must then draw it another way.
 */
#include "scene_picture_cache.h"

#include "canvas/stage/picture_tiles.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace zuv::canvas {

namespace {

// The separator keeps column 1, row 12 apart from column 11, row 2: "1:12" and "11:2".
std::string keyOf(int column, int row) {
    return std::to_string(column) + ":" + std::to_string(row);
}

// `indices` gives the paint order. The hints are set here because a new painter starts without
// them, whatever the final target uses.
QPicture record(ElementFrame& frame, const std::vector<size_t>& indices) {
    QPicture picture;
    QPainter rp(&picture);
    rp.setRenderHint(QPainter::Antialiasing);
    rp.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t i : indices)
        frame.draw(rp, i);
    // Recording must end before the picture is returned: the painter still refers to this local.
    rp.end();
    return picture;
}

// A hash of the pixels of `rect` in `image`.
size_t hashPixels(const QImage& image, const QRect& rect) {
    // `rect` must lie within an image of 4 bytes a pixel; `imageTarget` lets no other format
    // through.
    size_t h = 1469598103934665603ull;
    const size_t bytes = size_t(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* row = reinterpret_cast<const char*>(image.constScanLine(y)) + rect.left() * 4;
        h = (h ^ std::hash<std::string_view>{}(std::string_view(row, bytes))) * 1099511628211ull;
    }
    return h;
}

// Kept pixels need the pixels beneath; only an image target gives them cheaply.
const QImage* imageTarget(const QPainter& p) {
    if (p.device()->devType() != QInternal::Image) return nullptr;
    const auto* image = static_cast<const QImage*>(p.device());
    return image->format() == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

// The page frame's clip (flat pages hold every node directly under it), or none.
std::optional<QPainterPath> pageClip(ElementFrame& frame) {
    // Takes the first clipping frame that has no source node and maps its path through the
    // element's transform, to match the coordinates the tiles are replayed in.
    const RenderScene& scene = frame.scene();
    for (size_t i = 0; i < scene.elements.size(); ++i) {
        const RenderElement& e = scene.elements[i];
        if (!e.source && e.kind == "frame" && e.clipContent)
            return elementTransform(e).map(frame.geometry(i).path);
    }
    return std::nullopt;
}

bool plainElement(const RenderElement& e) {
    // Four spellings of normal blending pass, the empty one included. The effects tested below
    // must all be absent: an opacity of 0.99 is enough to fail.
    const bool passThrough = e.blendMode.empty() || e.blendMode == "pass-through" ||
                             e.blendMode == "source-over" || e.blendMode == "normal";
    return passThrough && e.opacity == 1 && e.shadows.empty() && e.strokes.empty() &&
           e.noise.empty() && !e.depth.enabled && e.layerBlur == 0 && e.backgroundBlur == 0 &&
           e.maskId.empty() && !e.isMask;
}

} // namespace

// Elements with no source node are exempt from the element test; one failing element rules out
// tiles for the whole scene.
bool ScenePictureCache::qualifies(const RenderScene& scene, const doc::PageDocument& doc) {
    if (!PictureTileCache::qualifies(doc)) return false;
    // Pictures are recorded at the document's own coordinates: no workspace offset.
    for (const RenderElement& e : scene.elements)
        if (e.source &&
            (!plainElement(e) || e.bounds.x() != e.source->x() || e.bounds.y() != e.source->y()))
            return false;
    return true;
}

void ScenePictureCache::clear() {
    tiles_.clear();
    split_ = {};
    lastNodes_.clear();
    // SIZE_MAX marks that no split is recorded; `drawSplit` then returns false until a single node
    // changes.
    splitAt_ = SIZE_MAX;
    lower_ = QPicture();
    upper_ = QPicture();
}

bool ScenePictureCache::hasTile(int column, int row) const {
    return tiles_.contains(keyOf(column, row));
}

bool ScenePictureCache::drawTiles(QPainter& p, ElementFrame& frame, engine::SceneIndex& index,
                                  double zoom, double dpr, QPointF pan) {
    recorded_ = drawn_ = copied_ = 0;
    const double s = zoom * dpr, panX = pan.x() * dpr, panY = pan.y() * dpr;
    // On this way out the dirty list below is not taken, so the tiles are emptied lest an outdated
    // picture survive.
    if (!(s > 0) || !std::isfinite(s) || !std::isfinite(panX) || !std::isfinite(panY)) {
        tiles_.clear();
        return false;
    }
    const engine::DirtyTiles dt = index.takeDirtyTiles(zoom);
    // Tiles are keyed by column and row alone, so pictures from another bucket would be mistaken
    // for this one's.
    if (dt.reset || dt.bucket != bucket_) {
        tiles_.clear();
        bucket_ = dt.bucket;
    } else {
        // Keys come flat, column then row: {3, 1, 4, 1} drops 3:1 and 4:1.
        for (size_t i = 0; i + 1 < dt.keys.size(); i += 2)
            tiles_.remove(keyOf(dt.keys[i], dt.keys[i + 1]));
    }
    const QSize device(p.device()->width(), p.device()->height());
    Viewport v;
    v.zoom = zoom;
    v.panX = pan.x();
    v.panY = pan.y();
    constexpr double kFar = 1 << 30; // device pixels an int position can hold
    // Past these limits the tiles are given up. The pan bound helps keep tile positions within an
    // int when they are narrowed for QRect below.
    if (PictureTileCache::tilesWithRing(device, v, dpr, dt.size) > kScenePictureTilesPerFrameMax ||
        std::abs(panX) > kFar / 2 || std::abs(panY) > kFar / 2) {
        tiles_.clear();
        return false;
    }
    const double span = dt.size * s;
    // A tile spans its document size times the scale. With size 256, scale 2 and panX -600, a
    // device 1000 wide shows columns floor(600 / 512) = 1 to floor(1600 / 512) = 3.
    const double c0 = std::floor(-panX / span), c1 = std::floor((device.width() - panX) / span);
    const double r0 = std::floor(-panY / span), r1 = std::floor((device.height() - panY) / span);
    const QTransform toDevice = p.transform();
    const std::optional<QPainterPath> clip = pageClip(frame);
    const QImage* target = imageTarget(p);
    // The sub-pixel part of the pan affects how edges are antialiased: -10.25 has phase 0.75.
    // Panning by whole pixels leaves it unchanged, so kept pixels can be copied to the new
    // position.
    const double phaseX = panX - std::floor(panX), phaseY = panY - std::floor(panY);
    std::unordered_set<std::string> inView;
    for (int r = int(r0); r <= int(r1); ++r)
        for (int c = int(c0); c <= int(c1); ++c) {
            // Neighbours compute their shared edge with the same formula, so tiles neither overlap
            // nor leave gaps. At span 100.5 and pan 0, tile 0 owns pixel columns 0 to 100 and tile
            // 1 owns 101 to 200.
            const long long x0 = (long long)std::ceil(c * span + panX);
            const long long x1 = (long long)std::ceil((c + 1) * span + panX);
            const long long y0 = (long long)std::ceil(r * span + panY);
            const long long y1 = (long long)std::ceil((r + 1) * span + panY);
            if (x1 <= x0 || y1 <= y0) continue;
            const std::string key = keyOf(c, r);
            Tile* tile = tiles_.get(key);
            if (!tile) {
                // The tile's document area, grown by antialiasing's reach.
                const double m = 3 / zoom;
                // The margin is 3 stage pixels: at zoom 0.5 it is 6 document units.
                const engine::DrawList list =
                    index.drawList({c * dt.size - m, r * dt.size - m, (c + 1) * dt.size + m,
                                    (r + 1) * dt.size + m});
                std::vector<size_t> indices;
                for (uint32_t slot : list.ids)
                    if (const engine::SceneItem* item = index.item(slot); item && item->node)
                        if (auto i = frame.find(item->node->id())) indices.push_back(*i);
                // Back to scene order, which `record` paints in; a repeated index would paint its
                // node twice.
                std::sort(indices.begin(), indices.end());
                indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
                // A recorded clip would be restored on replay as "no clip", dropping the
                // tile's own: tile pictures hold none, and the page's clip is applied
                // around the replay of the tiles whose nodes reach outside the page.
                Tile fresh;
                for (size_t i : indices)
                    fresh.clipped = fresh.clipped || !frame.clipsOf(i).empty();
                frame.setAncestorClips(false);
                fresh.picture = record(frame, indices);
                // The frame belongs to the caller, and clips left off would be missing from what
                // it draws next.
                frame.setAncestorClips(true);
                tiles_.put(key, std::move(fresh), 0);
                // `fresh` was moved away; from here on `tile` is the cache's own, so pixels stored
                // in it last beyond this frame.
                tile = tiles_.get(key);
                ++recorded_;
            }
            ++drawn_;
            inView.insert(key);
            const QRect owned(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
            const QRect onDevice = owned.intersected(QRect(QPoint(0, 0), device));
            size_t beneath = 0;
            if (target && !onDevice.isEmpty()) {
                // Hashed before this tile draws. Neighbours do not disturb it, as their drawing is
                // clipped to their own pixels.
                beneath = hashPixels(*target, onDevice);
                // The same part of the tile (a tile cut by the stage's edge shows less).
                const QRect part = onDevice.translated(-owned.topLeft());
                // Kept pixels stand for one part of the tile, at one scale and phase, over one
                // background; a difference in one of these forces a replay. A tile starting 40
                // pixels left of the device has a part starting at x = 40.
                if (!tile->raster.isNull() && tile->rasterPart == part && tile->scale == s &&
                    tile->phaseX == phaseX && tile->phaseY == phaseY && tile->beneath == beneath) {
                    p.save();
                    p.resetTransform();
                    // The kept pixels already contain what was beneath; blending them over it
                    // would count translucent parts twice.
                    p.setCompositionMode(QPainter::CompositionMode_Source);
                    p.drawImage(onDevice.topLeft(), tile->raster);
                    p.restore();
                    ++copied_;
                    continue;
                }
            }
            p.save();
            p.resetTransform();
            // Set under the identity transform, so the clip is in device pixels; the view's
            // transform comes back afterwards for the replay.
            p.setClipRect(owned);
            p.setTransform(toDevice);
            if (clip && tile->clipped) p.setClipPath(*clip, Qt::IntersectClip);
            p.drawPicture(0, 0, tile->picture);
            p.restore();
            if (target && !onDevice.isEmpty()) {
                tile->raster = target->copy(onDevice);
                tile->rasterPart = onDevice.translated(-owned.topLeft());
                tile->scale = s;
                tile->phaseX = phaseX;
                tile->phaseY = phaseY;
                tile->beneath = beneath;
            }
        }
    // Only tiles in view keep their pixels.
    tiles_.removeIf([&](const std::string& key, Tile& tile) {
        // The predicate returns false, so no tile is removed; the call just visits them. A tile
        // out of view keeps its picture and is replayed when it comes back.
        if (!inView.count(key)) tile.raster = QImage();
        return false;
    });
    return true;
}

bool ScenePictureCache::drawSplit(QPainter& p, ElementFrame& frame) {
    copied_ = 0;
    const RenderScene& scene = frame.scene();
    // Elements with no source node are left out of both lists, so this function does not draw
    // them. A node's pointer stands for its content: a changed node must come with a new pointer
    // to be noticed.
    std::vector<const void*> nodes;
    std::vector<size_t> indices;
    for (size_t i = 0; i < scene.elements.size(); ++i)
        if (scene.elements[i].source) {
            nodes.push_back(scene.elements[i].source.get());
            indices.push_back(i);
        }
    // The lists are compared position by position, which an added or removed node would shift. A
    // first call ends here too, and leaves its list for the next one to compare with.
    if (nodes.size() < kLargeDocumentNodes || nodes.size() != lastNodes_.size()) {
        clear();
        lastNodes_ = std::move(nodes);
        return false;
    }
    std::vector<size_t> changed;
    // Two differences are enough to rule out a split, so the search stops there.
    for (size_t k = 0; k < nodes.size() && changed.size() < 2; ++k)
        if (nodes[k] != lastNodes_[k]) changed.push_back(k);
    lastNodes_ = std::move(nodes);
    if (changed.size() > 1) {
        splitAt_ = SIZE_MAX;
        split_ = {};
        lower_ = upper_ = QPicture();
        return false;
    }
    // Further edits to the same node reuse the pictures, as neither contains it. For a change at
    // position 2 of 5 nodes, the lower picture holds 0 and 1, the upper 3 and 4.
    if (changed.size() == 1 && changed[0] != splitAt_) {
        const size_t k = changed[0];
        split_ = {};
        lower_ = record(frame, std::vector<size_t>(indices.begin(), indices.begin() + long(k)));
        upper_ = record(frame, std::vector<size_t>(indices.begin() + long(k) + 1, indices.end()));
        splitAt_ = k;
    }
    // No single-node change since the last reset, so there is no split to draw. An unchanged frame
    // after a split still uses it.
    if (splitAt_ == SIZE_MAX) return false;
    const QImage* target = imageTarget(p);
    if (!target) {
        // The pictures keep their own clips: nothing around them clips the replay.
        p.drawPicture(0, 0, lower_);
        frame.draw(p, indices[splitAt_]);
        p.drawPicture(0, 0, upper_);
        return true;
    }
    // On an image the stage after the lower nodes is kept as pixels while the view and what
    // lies beneath stay. The upper nodes replay over the moving one: kept apart and
    // composited as one layer they would round differently (up to 2 levels measured).
    const QRect stage = target->rect();
    // Has to be read before anything is drawn, or it would include the lower nodes.
    const size_t beneath = hashPixels(*target, stage);
    if (split_.lower.isNull() || split_.transform != p.transform() ||
        split_.lower.size() != stage.size() || split_.beneath != beneath) {
        p.drawPicture(0, 0, lower_);
        // Copied before the changed node is drawn, so that later frames can place it anew over
        // these pixels.
        split_.lower = target->copy();
        split_.transform = p.transform();
        split_.beneath = beneath;
    } else {
        p.save();
        p.resetTransform();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, split_.lower);
        p.restore();
        ++copied_;
    }
    // Drawn live from the current frame, between the two pictures, to keep its place in the
    // stacking order.
    frame.draw(p, indices[splitAt_]);
    p.drawPicture(0, 0, upper_);
    return true;
}

} // namespace zuv::canvas
