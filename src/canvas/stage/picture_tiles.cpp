/*
 * Paints a page from cached rasters, one per tile of a document-space grid. draw() first refuses
 * pages or views that the tiles cannot serve, then drops rasters made stale by edits or a new
 * scale, records the missing ones through the scene painter and copies the visible ones into the
 * target. A refusal empties the cache and returns false before anything is painted, so the target
 * keeps its former pixels.
 */
#include "picture_tiles.h"

#include "canvas/render/scene_painter.h"

#include <QPainter>

#include <cmath>

namespace zuv::canvas {

namespace {

std::string keyOf(int column, int row) {
    return std::to_string(column) + ":" + std::to_string(row);
}

// Null, false and empty lists or records count as absent; a zero or an empty string counts as
// present, so numeric fields go through nonZero() instead.
bool has(const doc::Json& rec, const char* key) {
    const doc::Json* v = doc::field(rec, key);
    return v && !v->is_null() && !(v->is_boolean() && !v->get<bool>()) &&
           !(v->is_array() && v->empty()) && !(v->is_object() && v->empty());
}

bool nonZero(const doc::Json& rec, const char* key) {
    auto v = doc::finiteNumber(doc::field(rec, key));
    return v && *v != 0;
}

bool plainBlend(const doc::Json& rec) {
    const std::string* b = doc::stringField(rec, "blendMode");
    return !b || *b == "normal" || *b == "source-over" || *b == "pass-through";
}

} // namespace

// Checks the page header first, then every node; a single null, nested, container or clipped node
// refuses the page. Node opacity is not a reason to refuse, since a tile holds the background and
// all nodes painted over it.
bool PictureTileCache::qualifies(const doc::PageDocument& doc) {
    const doc::Json& h = doc.header;
    for (const char* key : {"effects", "stroke", "fills", "flipH", "flipV", "flipX", "flipY"})
        if (has(h, key)) return false;
    if (nonZero(h, "rotation") || nonZero(h, "cornerRadius")) return false;
    if (auto o = doc::finiteNumber(doc::field(h, "opacity")); o && *o < 1) return false;
    for (const doc::NodePtr& n : doc.nodes) {
        if (!n || n->parentId() || n->isContainer() || n->clipTo()) return false;
        const doc::Json& r = n->json();
        for (const char* key : {"effects", "shadow", "fills", "maskId", "animation", "maskBase"})
            if (has(r, key)) return false;
        // A stroke refuses the page only together with a non-zero width.
        if (has(r, "stroke") && nonZero(r, "strokeWidth")) return false;
        if (nonZero(r, "layerBlur") || nonZero(r, "backgroundBlur") || !plainBlend(r)) return false;
    }
    return true;
}

void PictureTileCache::clear() {
    tiles_.clear();
}

bool PictureTileCache::contains(int column, int row) const {
    return tiles_.contains(keyOf(column, row));
}

double PictureTileCache::tilesWithRing(QSize device, const Viewport& v, double dpr,
                                       double tileSize) {
    double span = tileSize * v.zoom * dpr, panX = v.panX * dpr, panY = v.panY * dpr;
    double c0 = std::floor(-panX / span), c1 = std::floor((device.width() - panX) / span);
    double r0 = std::floor(-panY / span), r1 = std::floor((device.height() - panY) / span);
    // The 3 is one for the inclusive range plus one ring tile on each side. With no pan, a span of
    // 256 and a width of 1000, columns 0 to 3 are visible and 6 are counted. A NaN result becomes
    // infinity so that it exceeds any finite limit.
    double n = (c1 - c0 + 3) * (r1 - r0 + 3);
    return std::isfinite(n) ? n : INFINITY;
}

bool PictureTileCache::draw(QImage& target, engine::SceneIndex& index, const doc::PageDocument& doc,
                            const Viewport& v, double dpr, const ImageSource* images) {
    recorded_ = drawn_ = 0;
    double s = v.zoom * dpr, panX = v.panX * dpr, panY = v.panY * dpr;
    if (!qualifies(doc) || !(s > 0) || !std::isfinite(s) || !std::isfinite(panX) ||
        !std::isfinite(panY) || target.isNull()) {
        clear();
        return false;
    }
    engine::DirtyTiles dt = index.takeDirtyTiles(v.zoom);
    // A raster fits only its exact scale and subpixel offset. Panning from 10.25 to 13.25 keeps
    // the phase 0.25, so tiles are reused three pixels further on; panning to 13.5 changes the
    // phase and clears them.
    double phaseX = panX - std::floor(panX), phaseY = panY - std::floor(panY);
    if (dt.reset || dt.bucket != bucket_ || s != scale_ || phaseX != phaseX_ || phaseY != phaseY_) {
        clear();
        bucket_ = dt.bucket;
        scale_ = s;
        phaseX_ = phaseX;
        phaseY_ = phaseY;
    } else {
        // The keys are a flat list of column and row pairs, hence the step of 2. Dropping these
        // tiles before the lookups below makes them record again.
        for (size_t i = 0; i + 1 < dt.keys.size(); i += 2)
            tiles_.remove(keyOf(dt.keys[i], dt.keys[i + 1]));
    }
    double T = dt.size, span = T * s; // device pixels per tile
    double c0 = std::floor(-panX / span), c1 = std::floor((target.width() - panX) / span);
    double r0 = std::floor(-panY / span), r1 = std::floor((target.height() - panY) / span);
    constexpr double kFar = 1 << 30; // device pixels an int position can hold
    // This must come before the loops: it bounds their work and keeps the tile numbers and pixel
    // positions within int range.
    if (tilesWithRing(target.size(), v, dpr, T) > kPictureTilesPerFrameMax ||
        std::abs(panX) > kFar / 2 || std::abs(panY) > kFar / 2) {
        clear();
        return false;
    }
    RenderOptions base;
    base.viewport = v;
    base.dpr = dpr;
    base.stageWidth = int(std::lround(target.width() / dpr));
    base.stageHeight = int(std::lround(target.height() / dpr));
    base.images = images;
    // Each tile holds the page background under its nodes, and the tiles partition the
    // stage: copying them in gives every pixel once.
    QPainter p(&target);
    // Source mode replaces the target's pixels instead of blending, so a translucent background
    // does not mix with what the target held before.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int r = int(r0); r <= int(r1); ++r)
        for (int c = int(c0); c <= int(c1); ++c) {
            // The device pixels a tile owns: whole pixels from the ceiling of its left edge
            // to the ceiling of its right edge, so tiles partition the stage.
            long long x0 = (long long)std::ceil(c * span + panX);
            // The same expression gives the next tile's left edge, so neighbours neither overlap
            // nor leave a gap. With a span of 100.5 and no pan, tile 0 owns pixels 0 to 100 and
            // tile 1 owns 101 to 200.
            long long x1 = (long long)std::ceil((c + 1) * span + panX);
            long long y0 = (long long)std::ceil(r * span + panY);
            long long y1 = (long long)std::ceil((r + 1) * span + panY);
            // A tile narrower than a pixel may own none: with a span of 0.4 and no pan, both edges
            // of tile 1 round up to 1.
            if (x1 <= x0 || y1 <= y0) continue;
            std::string key = keyOf(c, r);
            QImage* raster = tiles_.get(key);
            if (!raster) {
                // Document area of the owned pixels, grown by the painter's cull margin.
                double m = 3 / v.zoom;
                auto list = index.drawList({(x0 - panX) / s - m, (y0 - panY) / s - m,
                                            (x1 - panX) / s + m, (y1 - panY) / s + m});
                doc::PageDocument cut;
                cut.header = doc.header;
                for (uint32_t slot : list.ids)
                    if (const engine::SceneItem* item = index.item(slot); item && item->node)
                        cut.nodes.push_back(item->node);
                RenderOptions o = base;
                o.doc = &cut;
                // Shifts the view so that the tile's first owned pixel lands at 0 in its raster.
                // With dpr 2, panX 10 and x0 at 276, the tile's panX is 10 - 138 = -128.
                o.viewport.panX = v.panX - double(x0) / dpr;
                o.viewport.panY = v.panY - double(y0) / dpr;
                QImage img(int(x1 - x0), int(y1 - y0), QImage::Format_ARGB32_Premultiplied);
                if (img.isNull()) continue;
                paintScene(img, o);
                tiles_.put(key, std::move(img), 0);
                // The image was moved into the cache, so the pointer for drawing has to come from
                // a new lookup.
                raster = tiles_.get(key);
                ++recorded_;
            }
            p.drawImage(QPoint(int(x0), int(y0)), *raster);
            ++drawn_;
        }
    return true;
}

} // namespace zuv::canvas
