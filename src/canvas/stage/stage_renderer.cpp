#include "stage_renderer.h"

#include "canvas/render/banded_paint.h"

#include "node_list_change.h"

#include "canvas/render/scene_painter.h"
#include "engine/index/scene_index.h"

#include <QPainter>
#include <QRunnable>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zuv::canvas {

namespace {

// The painter's own cull margin is 2 / zoom; ask the index for one more stage pixel.
doc::Rect deviceToDocument(const IntRect& r, const Viewport& v, double dpr) {
    // Inverts the stage mapping and widens the result: x 100, width 40 at zoom 2, dpr 1 and no pan
    // gives s = 2 and m = 1.5, so 48.5 and 23 units.
    double s = v.zoom * dpr, m = 3 / v.zoom;
    return {(r.x - v.panX * dpr) / s - m, (r.y - v.panY * dpr) / s - m, r.width / s + 2 * m,
            r.height / s + 2 * m};
}

// Copies rows of 4-byte pixels without clipping, so `at` must lie inside `to` and `from` must be
// at least that large. scanLine detaches a shared image first, which is what keeps a snapshot
// sharing these pixels unchanged.
void copyInto(const QImage& from, QImage& to, const IntRect& at) {
    for (int y = 0; y < at.height; ++y)
        std::memcpy(to.scanLine(at.y + y) + size_t(at.x) * 4, from.constScanLine(y),
                    size_t(at.width) * 4);
}

} // namespace

StageRenderer::StageRenderer() : StageRenderer(Settings{}) {}

StageRenderer::StageRenderer(Settings settings)
    : settings_(settings), index_(engine::createSpatialIndex(settings.useSceneEngine)),
      tiles_(settings.tileBudgetBytes) {
    pool_.setMaxThreadCount(std::max(1, settings_.workerThreads));
    frameTimer_.setSingleShot(true);
    QObject::connect(&frameTimer_, &QTimer::timeout, &context_, [this] {
        if (pending_) paintFrame(false);
    });
}

StageRenderer::~StageRenderer() {
    // Queued tiles are discarded and running ones awaited, because their tasks hold `this` and
    // post to context_, which must both still exist.
    pool_.clear();
    pool_.waitForDone();
}

QSize StageRenderer::deviceSize() const {
    return ::zuv::canvas::deviceSize(baseOptions());
}

RenderOptions StageRenderer::baseOptions() const {
    RenderOptions o;
    o.doc = doc_.get();
    o.viewport = viewport_;
    o.dpr = dpr_;
    o.stageWidth = stageWidth_;
    o.stageHeight = stageHeight_;
    o.images = images_;
    o.checkerboardTransparent = checkerboard_;
    o.hiddenNodeId = hiddenNodeId_;
    return o;
}

void StageRenderer::otherChange() {
    // Bars a partial repaint for the next frame, since pixels outside the dirty rectangle may be
    // out of date too.
    otherChanged_ = true;
    requestRender();
}

void StageRenderer::setDocument(std::shared_ptr<const doc::PageDocument> doc, std::string version) {
    changeDocument(std::move(doc), std::move(version), false);
}

// Only edits arriving this way fill dirty_ and changedId_, which paintPartial and paintSplit work
// from.
void StageRenderer::setPreviewDocument(std::shared_ptr<const doc::PageDocument> doc,
                                       std::string version) {
    changeDocument(std::move(doc), std::move(version), true);
}

void StageRenderer::changeDocument(std::shared_ptr<const doc::PageDocument> doc,
                                   std::string version, bool preview) {
    if (!doc || (doc == doc_ && version == version_)) return;
    bool fresh = !doc_ || doc_->header != doc->header;
    auto* scene = dynamic_cast<engine::SceneIndex*>(index_.get());
    if (fresh) {
        index_->update(doc->nodes);
        if (scene) scene->takeDirtyTiles(viewport_.zoom); // start from a clean slate
        pageProps_ = doc->header.dump();
        dropTiles();
        preview = false;
    } else {
        NodeListChange change = compareNodeLists(doc_->nodes, doc->nodes);
        dropRekeyedImages(change.touched);
        // The node hidden while it is edited in place draws nothing, before or after: a
        // keystroke that changes only it leaves the artwork as it is.
        const bool onlyHidden =
            !hiddenNodeId_.empty() && !change.reordered && !change.touched.empty() &&
            std::all_of(change.touched.begin(), change.touched.end(),
                        [&](const doc::NodePtr& n) { return n->id() == hiddenNodeId_; });
        if (preview && onlyHidden) hiddenOnly_ = true;
        artworkChanged_ =
            artworkChanged_ || change.reordered || (!change.touched.empty() && !onlyHidden);
        index_->update(doc->nodes, &change.journal);
        if (change.reordered) {
            dropTiles();
        } else if (scene) {
            invalidateEngineTiles(*scene);
            // The engine knows visual bounds only; glyphs may reach past a text box.
            for (const doc::NodePtr& n : change.touched)
                if (n->kind() == doc::NodeKind::Text) tiles_.invalidate(tileInvalidationBounds(*n));
        } else {
            for (const doc::NodePtr& n : change.touched)
                tiles_.invalidate(tileInvalidationBounds(*n));
        }
        // The hidden node's bounds need no repaint; what its new size moved does.
        if (preview)
            for (const doc::NodePtr& n : change.touched)
                if (hiddenNodeId_.empty() || n->id() != hiddenNodeId_)
                    dirty_.push_back(visualRect(*n));
        if (preview) {
            // touched holds the old and new versions of a changed node.
            std::string id;
            bool single = !change.touched.empty();
            for (const doc::NodePtr& n : change.touched) {
                if (id.empty()) id = n->id();
                single &= n->id() == id;
            }
            changedId_ = single ? id : std::string();
        }
    }
    if (fresh) artworkChanged_ = true;
    previewEdit_ = preview;
    if (!preview) changedId_.clear();
    // A committed document repaints whole, unless all it changed since the last paint is
    // images moved to new keys that show the same pixels (an image edit's commit).
    if (!preview && (artworkChanged_ || !rekeyed_)) otherChanged_ = true;
    ++generation_;
    doc_ = std::move(doc);
    version_ = std::move(version);
    visible_.reset(doc_);
    documentChanged_ = true;
    requestRender();
}

// An image node whose only change is its key, where both keys answer the same pixels (an
// edit's result put in the cache under its new id while the old id still shows the live
// buffer it came from), looks as it did: it is no change to redraw.
void StageRenderer::dropRekeyedImages(std::vector<doc::NodePtr>& touched) {
    if (!images_ || touched.size() < 2) return;
    auto same = [this](const doc::Node& a, const doc::Node& b) {
        if (a.id() != b.id() || a.kind() != doc::NodeKind::Image || b.kind() != a.kind())
            return false;
        std::string ka = a.string("imageId"), kb = b.string("imageId");
        if (ka.empty() || kb.empty() || ka == kb) return false;
        doc::Json rekeyed = a.json();
        rekeyed["imageId"] = kb;
        if (rekeyed != b.json()) return false;
        QImage pa = images_->bitmapOf(a), pb = images_->bitmapOf(b);
        return !pa.isNull() && pa.size() == pb.size() && pa.format() == pb.format() &&
               pa.bytesPerLine() == pb.bytesPerLine() && pa.constBits() == pb.constBits();
    };
    std::vector<doc::NodePtr> kept;
    kept.reserve(touched.size());
    std::vector<bool> drop(touched.size(), false);
    for (size_t i = 0; i < touched.size(); ++i)
        for (size_t j = i + 1; j < touched.size() && !drop[i]; ++j)
            if (!drop[j] && same(*touched[i], *touched[j])) drop[i] = drop[j] = true;
    for (size_t i = 0; i < touched.size(); ++i)
        if (!drop[i]) kept.push_back(touched[i]);
    if (kept.size() != touched.size()) rekeyed_ = true;
    touched = std::move(kept);
}

// The engine reports the tiles its changed boxes touched at the bucket of the current zoom
// (a bucket change reports a reset); each becomes a document rectangle to drop.
void StageRenderer::invalidateEngineTiles(engine::SceneIndex& scene) {
    engine::DirtyTiles dt = scene.takeDirtyTiles(viewport_.zoom);
    if (dt.reset) {
        dropTiles();
        return;
    }
    // Keys are a flat list of column and row pairs: 2, -1 with size 256 drops the square at (512,
    // -256) with side 256.
    for (size_t i = 0; i + 1 < dt.keys.size(); i += 2)
        tiles_.invalidate(
            {double(dt.keys[i]) * dt.size, double(dt.keys[i + 1]) * dt.size, dt.size, dt.size});
}

void StageRenderer::setViewport(const Viewport& viewport) {
    if (viewport.panX == viewport_.panX && viewport.panY == viewport_.panY &&
        viewport.zoom == viewport_.zoom)
        return;
    viewport_ = viewport;
    otherChange();
}

// Tiles are not dropped here: paintTiles and scheduleRefine do that when they find tileDpr_
// different, and until then tileDone refuses incoming ones.
void StageRenderer::setDevicePixelRatio(double dpr) {
    if (!std::isfinite(dpr) || dpr <= 0 || dpr == dpr_) return;
    dpr_ = dpr;
    otherChange();
}

void StageRenderer::setStageSize(int width, int height) {
    if (width == stageWidth_ && height == stageHeight_) return;
    stageWidth_ = width;
    stageHeight_ = height;
    otherChange();
}

void StageRenderer::setCameraMoving(bool moving) {
    if (moving == cameraMoving_) return;
    cameraMoving_ = moving;
    // The scale is taken once, when motion starts, so tile keys stay the same while the zoom
    // changes and paintTiles stretches the tiles to fit.
    if (moving) frozenScale_ = tileScale(viewport_.zoom, dpr_);
    otherChange();
}

void StageRenderer::setChromeState(const ChromeState& state) {
    if (state == chromeState_) return;
    chromeState_ = state;
    otherChange();
}

void StageRenderer::setImages(const ImageSource* images) {
    // Only the pointer is compared; when the contents of the same source change, invalidateImage
    // or invalidateArtwork has to be called.
    if (images == images_) return;
    images_ = images;
    invalidateArtwork();
}

void StageRenderer::setCheckerboardTransparent(bool on) {
    if (on == checkerboard_) return;
    checkerboard_ = on;
    invalidateArtwork();
}

void StageRenderer::setHiddenNodeId(std::string id) {
    if (id == hiddenNodeId_) return;
    hiddenNodeId_ = std::move(id);
    invalidateArtwork();
}

void StageRenderer::setChromePainter(std::function<void(QImage&, const RenderOptions&)> painter) {
    chrome_ = std::move(painter);
    otherChange();
}

void StageRenderer::invalidateArtwork() {
    // The snapshot key holds neither the image source nor the checkerboard setting, so without
    // this reset a still frame could bring back the old look.
    snapshot_ = QImage();
    dropTiles();
    otherChange();
}

namespace {

bool showsImage(const doc::Node& n, const std::string& key) {
    if (n.string("imageId") == key || n.string("src") == key || n.string("maskId") == key)
        return true;
    const doc::Json* fills = n.get("fills");
    if (!fills || !fills->is_array()) return false;
    for (const doc::Json& f : *fills)
        if (const std::string* id = doc::stringField(f, "imageId"); id && *id == key) return true;
    return false;
}

} // namespace

// Drops just the tiles under nodes that use the image, and asks for no frame when none does.
void StageRenderer::invalidateImage(const std::string& key) {
    if (!doc_ || key.empty()) return;
    bool any = false;
    for (const doc::NodePtr& n : doc_->nodes)
        if (n && showsImage(*n, key)) {
            tiles_.invalidate(tileInvalidationBounds(*n));
            any = true;
        }
    if (!any) return;
    snapshot_ = QImage();
    ++generation_; // tiles being painted may have drawn without the image
    otherChange();
}

void StageRenderer::invalidatePixels(const doc::Rect& rect) {
    if (!doc_ || !(rect.width > 0) || !(rect.height > 0)) return;
    tiles_.invalidate(rect);
    ++generation_; // a tile being painted may have read the pixels before the change
    // The snapshot shares the artwork: let it go now, or the next write into the artwork
    // copies the whole stage.
    snapshot_ = QImage();
    pixelDirty_.push_back(rect);
    requestRender();
}

void StageRenderer::dropTiles() {
    tiles_.clear();
    ++generation_; // results of tiles being painted are stale too
}

void StageRenderer::requestRender() {
    // Later requests join the waiting frame without restarting the timer, so a steady stream of
    // changes cannot keep postponing it.
    if (pending_) return;
    pending_ = true;
    frameTimer_.start(std::max(0, settings_.frameIntervalMs));
}

// Paints at once, even with stage painting disabled, and takes the place of a frame that was
// waiting on the timer.
void StageRenderer::paintNow() {
    frameTimer_.stop();
    paintFrame(true);
}

// With documentOnly set, the listener runs only after frames that follow a document change. The
// returned id is what unsubscribeRender takes.
int StageRenderer::subscribeRender(Listener listener, bool documentOnly) {
    int id = nextListener_++;
    listeners_[id] = {std::move(listener), documentOnly};
    return id;
}

void StageRenderer::unsubscribeRender(int id) {
    listeners_.erase(id);
}

StageRenderer::SnapshotKey StageRenderer::snapshotKey() const {
    return {dpr_,       stageWidth_,    stageHeight_,   version_,
            pageProps_, viewport_.panX, viewport_.panY, viewport_.zoom};
}

void StageRenderer::paintRect(const IntRect& rect, QImage& into) {
    RenderOptions o = baseOptions();
    doc::PageDocument cut = visible_.cut(*index_, deviceToDocument(rect, viewport_, dpr_));
    o.doc = &cut;
    o.records = records_.prepare(cut);
    o.viewport.panX -= rect.x / dpr_;
    o.viewport.panY -= rect.y / dpr_;
    o.originX = rect.x;
    o.originY = rect.y;
    if (rect.x == 0 && rect.y == 0 && into.width() == rect.width && into.height() == rect.height) {
        paintSceneInBands(into, o, settings_.frameThreads);
        return;
    }
    QImage part(rect.width, rect.height, QImage::Format_ARGB32_Premultiplied);
    if (part.isNull()) return;
    paintScene(part, o);
    copyInto(part, into, rect);
}

void StageRenderer::paintFull(StageFrame& frame) {
    QSize dev = deviceSize();
    if (artwork_.size() != dev) artwork_ = QImage(dev, QImage::Format_ARGB32_Premultiplied);
    if (artwork_.isNull()) return;
    paintRect({0, 0, dev.width(), dev.height()}, artwork_);
    frame.kind = FrameKind::Full;
    snapshot_ = QImage();
    // A 1920 x 1080 stage takes 8,294,400 bytes; a stage above the limit gets no snapshot and is
    // painted in full again when neither partial nor split applies.
    if (size_t(dev.width()) * size_t(dev.height()) * 4 <= settings_.snapshotMaxBytes) {
        snapshot_ = artwork_; // shared until the next partial repaint writes artwork_
        snapshotKey_ = snapshotKey();
    }
}

// The checkerboard's cells start at the stage origin: a repainted rectangle starts on a cell
// boundary. False when the cells do not fall on whole device pixels.
bool StageRenderer::inCheckerboardPhase(IntRect& rect) const {
    if (!checkerboard_) return true;
    double period = 16 * dpr_;
    if (std::abs(period - std::round(period)) > 1e-9) return false;
    int p = int(std::round(period));
    int x0 = rect.x / p * p, y0 = rect.y / p * p;
    rect = IntRect{x0, y0, rect.right() - x0, rect.bottom() - y0};
    return true;
}

bool StageRenderer::paintPartial(StageFrame& frame) {
    if (otherChanged_ || dirty_.empty()) return false;
    if (last_.kind == FrameKind::None || last_.kind == FrameKind::Tiles) return false;
    const ChromeState& c = chromeState_;
    if (c.selectedCount > 1 || c.marquee || c.textDraft || c.hoveredNode || c.mixedLayerMode ||
        !c.selectToolActive)
        return false;
    QSize dev = deviceSize();
    if (artwork_.size() != dev) return false;
    std::optional<IntRect> rect = dirtyDeviceRect(dirty_, viewport_, dpr_, dev);
    if (rect && !inCheckerboardPhase(*rect)) return false;
    if (rect && !partialRepaintPaysOff(*rect, dev)) return false;
    frame.kind = FrameKind::Partial;
    frame.repainted = rect;
    if (rect) paintRect(*rect, artwork_);
    return true;
}

// Only pixels changed since the last frame: whatever the tool and chrome, the artwork
// outside the rectangle is what the last frame painted.
bool StageRenderer::paintPixels(StageFrame& frame) {
    if (pixelDirty_.empty() || otherChanged_ || artworkChanged_) return false;
    if (last_.kind == FrameKind::None || last_.kind == FrameKind::Tiles) return false;
    QSize dev = deviceSize();
    if (artwork_.size() != dev) return false;
    std::optional<IntRect> rect = dirtyDeviceRect(pixelDirty_, viewport_, dpr_, dev);
    if (rect && !inCheckerboardPhase(*rect)) return false;
    if (rect && !partialRepaintPaysOff(*rect, dev)) return false;
    frame.kind = FrameKind::Partial;
    frame.repainted = rect;
    if (rect) paintRect(*rect, artwork_);
    return true;
}

// Documents that only moved images to keys showing the same pixels (and their commit), or
// previews that changed only the node hidden for in-place editing: the artwork stays.
bool StageRenderer::keepArtwork(StageFrame& frame) {
    if (!(rekeyed_ || hiddenOnly_) || !documentChanged_ || artworkChanged_ || otherChanged_ ||
        !dirty_.empty() || !pixelDirty_.empty())
        return false;
    if (last_.kind == FrameKind::None || last_.kind == FrameKind::Tiles) return false;
    if (artwork_.size() != deviceSize()) return false;
    frame.kind = FrameKind::Snapshot;
    return true;
}

// A preview edit and changed pixels in one frame: the edit's rectangles and the pixels'.
bool StageRenderer::paintPartialWithPixels(StageFrame& frame) {
    if (!dirty_.empty()) dirty_.insert(dirty_.end(), pixelDirty_.begin(), pixelDirty_.end());
    return paintPartial(frame);
}

void StageRenderer::paintLayer(QImage& into, std::vector<doc::NodePtr> nodes, bool background,
                               const IntRect& rect) {
    // A page of top-level plain rectangles: a list of some of its nodes is a page of its own,
    // and the painter then indexes only those.
    doc::PageDocument part;
    part.header = doc_->header;
    part.nodes = std::move(nodes);
    RenderOptions o = baseOptions();
    o.doc = &part;
    o.records = records_.prepare(part);
    o.pageBackground = background;
    o.viewport.panX -= rect.x / dpr_;
    o.viewport.panY -= rect.y / dpr_;
    o.originX = rect.x;
    o.originY = rect.y;
    paintScene(into, o);
}

// Speeds up dragging one node by keeping the nodes below and above it as two finished layers, so
// that each frame paints the node alone and blends three images over its box. On false, paintFrame
// falls back to the snapshot or a full paint.
bool StageRenderer::paintSplit(StageFrame& frame) {
    if (!previewEdit_ || !doc_) return false;
    // A single selected node takes precedence; otherwise the node that the last preview edit
    // changed is used.
    const std::string& id = chromeState_.selectedCount == 1 && !chromeState_.selectedId.empty()
                                ? chromeState_.selectedId
                                : changedId_;
    if (id.empty() || chromeState_.selectedCount > 1) return false;
    // The node count stands for "not found", since no node has that position.
    size_t position = doc_->nodes.size();
    for (size_t i = 0; i < doc_->nodes.size() && position == doc_->nodes.size(); ++i)
        if (doc_->nodes[i]->id() == id) position = i;
    if (position == doc_->nodes.size()) return false;
    QSize dev = deviceSize();
    const IntRect stage{0, 0, dev.width(), dev.height()};
    // Covers what the layers depend on apart from the nodes themselves, including the edited
    // node's place in the stacking order.
    EditSplitKey key{
        id,          position,     dpr_,       viewport_.panX, viewport_.panY, viewport_.zoom,
        dev.width(), dev.height(), pageProps_, checkerboard_};
    // While the layers stand, the other nodes are the ones already checked: only the
    // edited node needs the test on each frame of the drag.
    bool fresh = !split_.matches(key, *doc_);
    if (fresh ? !isSimpleRectangleDocument(*doc_, true)
              : !isSimpleRectangleNode(*doc_->nodes[position], true))
        return false;
    if (fresh) {
        split_.clear();
        QImage lower(dev, QImage::Format_ARGB32_Premultiplied),
            upper(dev, QImage::Format_ARGB32_Premultiplied);
        if (lower.isNull() || upper.isNull()) return false;
        const auto& all = doc_->nodes;
        // With five nodes and position 2, the lower layer gets nodes 0 and 1 plus the page
        // background, the upper one nodes 3 and 4. The base made from both is the page without the
        // edited node.
        paintLayer(lower, {all.begin(), all.begin() + long(position)}, true, stage);
        paintLayer(upper, {all.begin() + long(position) + 1, all.end()}, false, stage);
        QImage base = lower.copy();
        {
            QPainter p(&base);
            p.drawImage(0, 0, upper);
        }
        split_ = {key,
                  nodesBesides(*doc_, position),
                  std::move(lower),
                  std::move(upper),
                  std::move(base),
                  true,
                  std::nullopt};
    }
    // The stored composite everywhere (restored only where the node was last frame), then
    // lower layer, node and upper layer recomposed over the node's box.
    if (fresh || last_.kind != FrameKind::Split || artwork_.size() != dev) {
        artwork_ = split_.base.copy();
    } else if (split_.lastBox) {
        // Puts back the base where the node stood last frame; otherwise a moving node would leave
        // its old picture behind.
        const IntRect& r = *split_.lastBox;
        // This painter has to end with its block, because Qt allows one active painter per image
        // and another opens on artwork_ below.
        QPainter p(&artwork_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(r.x, r.y), split_.base, QRect(r.x, r.y, r.width, r.height));
    }
    const doc::NodePtr& node = doc_->nodes[position];
    std::optional<IntRect> box = dirtyDeviceRect({visualRect(*node)}, viewport_, dpr_, dev);
    if (box && !box->empty()) {
        QImage part(box->width, box->height, QImage::Format_ARGB32_Premultiplied);
        if (part.isNull()) return false;
        paintLayer(part, {node}, false, *box);
        QPainter p(&artwork_);
        const QRect r(box->x, box->y, box->width, box->height);
        // The box already shows the upper layer from the base. Source mode replaces those pixels
        // with the lower layer; blending over them would apply translucent upper nodes twice.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(r.topLeft(), split_.lower, r);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(r.topLeft(), part);
        p.drawImage(r.topLeft(), split_.upper, r);
    }
    // Tells the next split frame what to restore; with the node off the stage it is empty and
    // nothing needs restoring.
    split_.lastBox = box;
    frame.kind = FrameKind::Split;
    frame.repainted = box;
    snapshot_ = QImage();
    return true;
}

// Draws the moving view from cached tiles at the frozen scale, stretched to the current zoom, and
// orders the missing ones from the pool. A missing tile stays a transparent gap until tileDone
// asks for another frame.
void StageRenderer::paintTiles(StageFrame& frame) {
    if (tileDpr_ != dpr_) {
        dropTiles();
        tileDpr_ = dpr_;
    }
    if (!(frozenScale_ > 0)) frozenScale_ = tileScale(viewport_.zoom, dpr_);
    double s = frozenScale_;
    QSize dev = deviceSize();
    TileRange range = visibleTiles(viewport_, dpr_, dev, s);
    // One tile takes 514 x 514 x 4 = 1,056,784 bytes, so a budget of 48 MiB allows 47 tiles in
    // view and a 48th leads to the full paint.
    if (range.count() == 0 ||
        double(range.count()) * double(kStageTileBytes) > double(settings_.tileBudgetBytes)) {
        paintFull(frame); // the view needs more tiles than the cache may hold
        // Also ends the sharing with artwork_, so the next frame of the motion can write to it
        // without a copy being made first.
        snapshot_ = QImage();
        return;
    }
    if (artwork_.size() != dev) artwork_ = QImage(dev, QImage::Format_ARGB32_Premultiplied);
    if (artwork_.isNull()) return;
    artwork_.fill(0);
    frame.kind = FrameKind::Tiles;
    frame.tileScale = s;
    QPainter p(&artwork_);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Motion that began at zoom 2 with dpr 1 has s = 2; at zoom 3, k is 1.5, so a tile spans 768
    // device pixels and column 1 starts at 768 plus the pan.
    double k = viewport_.zoom / s * dpr_; // device pixels per tile pixel
    for (int r = range.row0; r <= range.row1; ++r)
        for (int c = range.column0; c <= range.column1; ++c) {
            std::string key = tileKey(s, c, r);
            if (const QImage* img = tiles_.get(key)) {
                QRectF target(double(c) * kStageTileSize * k + viewport_.panX * dpr_,
                              double(r) * kStageTileSize * k + viewport_.panY * dpr_,
                              kStageTileSize * k, kStageTileSize * k);
                p.drawImage(
                    target, *img,
                    QRectF(kStageTileBorder, kStageTileBorder, kStageTileSize, kStageTileSize));
                ++frame.tilesDrawn;
                continue;
            }
            ++frame.tilesMissing;
            // A key stays in flight until its result returns, even a stale one, so a tile dropped
            // meanwhile is ordered again only after tileDone.
            if (!inFlight_.count(key)) {
                scheduleTile(s, c, r, false);
                ++frame.tilesScheduled;
            }
        }
}

void StageRenderer::scheduleTile(double scale, int column, int row, bool refine) {
    std::string key = tileKey(scale, column, row);
    inFlight_.insert(key);
    doc::Rect area = tileDocumentRect(scale, column, row);
    double m = 3 / scale;
    auto cut = std::make_shared<doc::PageDocument>(
        visible_.cut(*index_, {area.x - m, area.y - m, area.width + 2 * m, area.height + 2 * m}));
    RenderOptions o = baseOptions();
    o.doc = cut.get();
    o.records = records_.prepare(*cut); // immutable: the worker may read it while we go on
    o.dpr = 1;
    o.viewport = {-(double(column) * kStageTileSize - kStageTileBorder),
                  -(double(row) * kStageTileSize - kStageTileBorder), scale};
    o.stageWidth = o.stageHeight = kStageTileImageSide;
    uint64_t generation = generation_;
    pool_.start(QRunnable::create([this, cut, o, key, scale, column, row, generation, refine] {
        QImage img(kStageTileImageSide, kStageTileImageSide, QImage::Format_ARGB32_Premultiplied);
        if (!img.isNull()) paintScene(img, o);
        QMetaObject::invokeMethod(
            &context_,
            [this, key, scale, column, row, img, generation, refine] {
                tileDone(key, scale, column, row, img, generation, refine);
            },
            Qt::QueuedConnection);
    }));
}

void StageRenderer::tileDone(std::string key, double scale, int column, int row, QImage image,
                             uint64_t generation, bool refine) {
    inFlight_.erase(key);
    if (refine) refining_ = false;
    // Accepts the image only if no document, artwork or cache change came in between and the cache
    // still belongs to the current pixel ratio.
    if (generation == generation_ && !image.isNull() && tileDpr_ == dpr_)
        tiles_.put(scale, column, row, std::move(image));
    // In motion a new frame shows the tile; at rest the still artwork needs none, and the next
    // tile is prepared instead.
    if (cameraMoving_)
        requestRender();
    else
        scheduleRefine();
}

// Fills the cache at rest with tiles for the current zoom, ready for the next motion. It starts
// one tile per call and tileDone calls it again, until each tile in view is cached or in flight.
void StageRenderer::scheduleRefine() {
    if (cameraMoving_ || refining_ || !doc_ || !settings_.refineAfterMotion) return;
    if (tileDpr_ != dpr_) {
        dropTiles();
        tileDpr_ = dpr_;
    }
    double s = tileScale(viewport_.zoom, dpr_);
    TileRange range = visibleTiles(viewport_, dpr_, deviceSize(), s);
    if (range.count() == 0 ||
        double(range.count()) * double(kStageTileBytes) > double(settings_.tileBudgetBytes))
        return;
    for (int r = range.row0; r <= range.row1; ++r)
        for (int c = range.column0; c <= range.column1; ++c) {
            std::string key = tileKey(s, c, r);
            if (tiles_.contains(key) || inFlight_.count(key)) continue;
            refining_ = true;
            scheduleTile(s, c, r, true);
            return;
        }
}

void StageRenderer::paintFrame(bool readback) {
    pending_ = false;
    StageFrame frame;
    frame.documentChanged = documentChanged_;
    QSize dev = deviceSize();
    if (!doc_) {
        artwork_ = QImage(dev, QImage::Format_ARGB32_Premultiplied);
        artwork_.fill(0);
    } else if (cameraMoving_) {
        paintTiles(frame);
    } else if (!paintPixels(frame) && !keepArtwork(frame) && !paintPartialWithPixels(frame) &&
               !paintSplit(frame)) {
        if (!documentChanged_ && !snapshot_.isNull() && snapshotKey_ == snapshotKey() &&
            snapshot_.size() == dev) {
            artwork_ = snapshot_;
            frame.kind = FrameKind::Snapshot;
        } else {
            paintFull(frame);
        }
    }
    if (chrome_) {
        composed_ = artwork_.copy();
        RenderOptions o = baseOptions();
        chrome_(composed_, o);
    }
    // The split's layers live only while the edit goes on.
    if (frame.kind != FrameKind::Split && frame.kind != FrameKind::Partial) split_.clear();
    otherChanged_ = false;
    documentChanged_ = false;
    dirty_.clear();
    pixelDirty_.clear();
    artworkChanged_ = false;
    rekeyed_ = false;
    hiddenOnly_ = false;
    last_ = frame;
    auto listeners = listeners_;
    for (auto& [id, entry] : listeners)
        if (!entry.second || frame.documentChanged) entry.first(readback);
    if (!cameraMoving_) scheduleRefine();
}

} // namespace zuv::canvas
