/*
 * Runs one brush or eraser stroke from press to release. begin() picks the layer and opens a
 * drawing on the host, to() and straight() feed points to the path, and lay() stamps the dabs that
 * come back. While the stroke runs, the layer shows a live view of PaintPixels and the document
 * changes only as a preview. finish() stores the pixels under a new image id and commits, while
 * cancel() drops both preview and live view. A drawing that has been begun must end in one of
 * these two, or in begin()'s own cancel when the layer cannot be opened.
 */
#include "paint_stroke.h"

#include "paint_target.h"
#include "paint_writes.h"

#include "canvas/stage/bitmap_cache.h"
#include "document/geometry.h"
#include "document/ids.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas::brush {

namespace {

// Page units -> layer pixels and back, for a layer whose pixels stretch over its box.
struct Affine2 {
    // A point maps to (ox + a x + b y, oy + c x + d y), so the offset is in output units.
    double ox = 0, oy = 0, a = 1, b = 0, c = 0, d = 1;
    doc::Point apply(doc::Point p) const {
        return {ox + a * p.x + b * p.y, oy + c * p.x + d * p.y};
    }
    Affine2 inverted() const {
        double det = a * d - b * c;
        // A mapping that squashes the plane has no inverse; the identity is returned in its place.
        if (!std::isfinite(det) || std::abs(det) < 1e-12) return {};
        Affine2 i;
        i.a = d / det;
        i.b = -b / det;
        i.c = -c / det;
        i.d = a / det;
        // The offset is carried back through the inverted matrix. With a = 2 and ox = -100, x = 60
        // maps to 20; the inverse has a = 0.5 and ox = 50, which takes 20 back to 60.
        i.ox = -(i.a * ox + i.b * oy);
        i.oy = -(i.c * ox + i.d * oy);
        return i;
    }
};

// Images whose pixels do not simply stretch over the box (cropped, fitted, tiled, warped)
// would need their own mapping: not painted on.
bool plainImageMapping(const doc::Node& n) {
    // A key that is present but null counts as not set.
    for (const char* key : {"crop", "imageTransform", "warpMesh", "perspectiveCorners",
                            "perspectiveQuad", "puppetPins"})
        if (const doc::Json* v = n.get(key); v && !v->is_null()) return false;
    std::string mode = n.string("imageScaleMode");
    return mode.empty() || mode == "stretch";
}

// Swaps the pointer in `doc.nodes` instead of editing the node, so callers pass their own copy of
// the document. False when no entry has the id.
bool replaceNode(doc::PageDocument& doc, const doc::NodePtr& node) {
    for (doc::NodePtr& n : doc.nodes)
        if (n && n->id() == node->id()) {
            n = node;
            return true;
        }
    return false;
}

} // namespace

// Page units to layer pixels and back. `toPage` is always derived from `toPixel`, so whoever
// changes one has to recompute the other.
struct PaintStroke::Mapping {
    Affine2 toPixel, toPage;
};

std::optional<std::string> createEmptyPaintLayer(tools::ToolHost& host, const std::string& name) {
    doc::DocumentPtr doc = host.document();
    if (!doc || !host.bitmaps()) return std::nullopt;
    std::string imageId = doc::newImageId("paint-");
    std::optional<NewPaintLayer> made = addEmptyPaintLayer(*doc, imageId, name);
    if (!made) return std::nullopt;
    PixelSize size = paintPixelSize(made->node->box(), PaintPixels::kMaxSide);
    QImage pixels(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull()) return std::nullopt;
    pixels.fill(0);
    // The pixels enter the cache before the commit, so the new node's image id already has a
    // bitmap when the document appears. The lasting write waits until the commit has succeeded.
    host.bitmaps()->put(imageId, pixels);
    std::string id = made->node->id();
    if (!host.commitDocument(std::move(made->doc), kAddLayerHistoryName, {id})) return std::nullopt;
    paintWrites().write(imageId, pixels);
    return id;
}

// Mapping is a complete type at this point, which a std::unique_ptr to it needs when it is
// destroyed.
PaintStroke::PaintStroke() = default;
PaintStroke::~PaintStroke() = default;

// Leaves `path_`, `layerId_` and `newImageId_` alone, so they can still be read after finish() or
// cancel(). begin() replaces them for the next stroke.
void PaintStroke::reset() {
    active_ = false;
    pixels_.reset();
    map_.reset();
    liveKey_.clear();
    oldImageId_.clear();
    newLayer_ = pendingNew_ = eraserPending_ = grew_ = canGrow_ = false;
    painted_ = original_ = {};
    dabs_ = 0;
    // -1 is no valid radius or opacity, so the first dab of a stroke works out its alpha afresh.
    cachedRadius_ = cachedOpacity_ = -1;
}

// Also answers after a stroke has ended, because the path lives until the next begin().
std::optional<doc::Point> PaintStroke::lastPoint() const {
    if (!path_ || !path_->started()) return std::nullopt;
    StrokeSample s = path_->last();
    return doc::Point{s.x, s.y};
}

bool PaintStroke::begin(tools::ToolHost& host, const std::optional<std::string>& target,
                        const StrokeSettings& settings) {
    if (active_) cancel(host);
    reset();
    layerId_.clear();
    newImageId_.clear();
    doc::DocumentPtr doc = host.document();
    if (!doc || !host.bitmaps()) return false;
    settings_ = settings;
    const StrokeSettings& s = settings_;
    // The lambda captures its own copy of the settings and tells the path the dab radius at a
    // given pressure.
    path_.emplace(s.smoothing, [s](double p) { return dabDiameter(s, p) / 2; });
    const doc::Node* node = nullptr;
    if (s.erase) {
        // The selected image, else the one under the first point.
        const doc::Node* chosen = target ? doc->find(*target) : nullptr;
        for (const std::string& id : host.selection().ids)
            if (const doc::Node* n = doc->find(id);
                !chosen && n && n->kind() == doc::NodeKind::Image)
                chosen = n;
        // A named target that is not found, with no selected image to take its place, refuses the
        // stroke. With no target named, the choice waits for the first dab, in lay().
        if (!chosen && target) return false;
        node = chosen;
        eraserPending_ = !node;
    } else {
        PaintTarget t = choosePaintTarget(*doc, host.selection().ids, target);
        if (t.kind == PaintTarget::Kind::None) return false;
        // No layer is made yet: its box depends on the first dab that meets the page, so lay()
        // creates it then.
        if (t.kind == PaintTarget::Kind::NewLayer)
            pendingNew_ = true;
        else
            node = doc->find(t.nodeId);
    }
    if (node && (!canPaintOn(*doc, *node) || !plainImageMapping(*node))) return false;
    if (!host.beginDrawing(kPaintHistoryName)) return false;
    active_ = true;
    // Nothing has been shown or painted at this point, so closing the host's drawing and resetting
    // is enough to back out.
    if (node && !openLayer(host, *node)) {
        host.cancelDrawing();
        reset();
        return false;
    }
    return true;
}

// An existing image: its decoded pixels are the stroke's start. Pixels still loading, or
// that failed to load, cannot be painted on without losing what the layer holds.
bool PaintStroke::openLayer(tools::ToolHost& host, const doc::Node& node) {
    BitmapCache& cache = *host.bitmaps();
    std::string key = BitmapCache::keyOf(node);
    if (key.empty() || cache.isFailed(key)) return false;
    // A large image is kept downscaled for display; painting that would lose its pixels.
    // The whole image is loaded instead and the press waits for it (the next one paints).
    if (!cache.isFullResolution(key)) {
        cache.loadFullResolution(key);
        return false;
    }
    QImage base = cache.get(node);
    if (base.isNull() || !(node.width() > 0) || !(node.height() > 0)) return false;
    // A buffer readied earlier by finish() or prepare() can spare make() from copying the whole
    // layer at the press.
    pixels_ = PaintPixels::make(base, base.width(), base.height(), buffers_.take(base));
    if (!pixels_) return false;
    layerId_ = node.id();
    oldImageId_ = node.string("imageId");
    liveKey_ = key;
    // The stroke gets an image id of its own instead of overwriting the old one, so the pixels
    // under the old id stay as they were.
    newImageId_ = doc::newImageId(isPaintLayer(node) ? "paint-" : "img-");
    // Growing keeps one pixel per unit, so only upright layers at that scale grow.
    canGrow_ = !settings_.erase && node.rotation() == 0 && node.shear() == 0 &&
               std::abs(base.width() - node.width()) < 1e-6 &&
               std::abs(base.height() - node.height()) < 1e-6;
    // Where the old image lies in the buffer. growFor() moves it along, and finish() uses it so
    // that trimming a grown layer never cuts into what it held before.
    original_ = {0, 0, base.width(), base.height()};
    map_ = std::make_unique<Mapping>();
    double sx = base.width() / node.width(), sy = base.height() / node.height();
    // Mapping the page origin and the two unit points gives the whole affine map: the origin is
    // the offset, the differences are the columns. For an upright node at x = 100, 200 wide with a
    // 400-pixel image, sx is 2, ox is -200 and a is 2, so page x 150 falls on pixel 100.
    doc::Point o = doc::pageToLocal(node, {0, 0}), ex = doc::pageToLocal(node, {1, 0}),
               ey = doc::pageToLocal(node, {0, 1});
    map_->toPixel = {o.x * sx,          o.y * sy,          (ex.x - o.x) * sx,
                     (ey.x - o.x) * sx, (ex.y - o.y) * sy, (ey.y - o.y) * sy};
    map_->toPage = map_->toPixel.inverted();
    showLive(host);
    return true;
}

// The layer a stroke makes covers its first dab, clipped to the page, plus a margin to grow
// into; finish() trims it to the dabs.
bool PaintStroke::createLayer(tools::ToolHost& host, const doc::Rect& firstDab) {
    doc::DocumentPtr doc = host.document();
    doc::Rect box =
        clipToPage(*doc, {firstDab.x - kGrowMargin, firstDab.y - kGrowMargin,
                          firstDab.width + 2 * kGrowMargin, firstDab.height + 2 * kGrowMargin});
    box.width = std::min<double>(box.width, PaintPixels::kMaxSide);
    box.height = std::min<double>(box.height, PaintPixels::kMaxSide);
    // A dab wholly off the page leaves no box. The false return keeps `pendingNew_` set, so the
    // next dab tries again.
    if (!(box.width > 0) || !(box.height > 0)) return false;
    pixels_ = PaintPixels::make({}, int(box.width), int(box.height));
    if (!pixels_) return false;
    newImageId_ = doc::newImageId("paint-");
    doc::NodePtr node = makePaintLayerNode(box, newImageId_);
    if (!node) return false;
    doc::PageDocument next = *doc;
    next.nodes.push_back(node);
    // The layer exists only in the preview until finish() commits, so a cancelled stroke leaves no
    // empty layer behind.
    if (!host.previewDrawing(std::make_shared<doc::PageDocument>(std::move(next)))) return false;
    layerId_ = node->id();
    liveKey_ = newImageId_;
    newLayer_ = true;
    pendingNew_ = false;
    canGrow_ = true;
    map_ = std::make_unique<Mapping>();
    // A new layer has one pixel per page unit and no rotation, so the mapping is only a shift by
    // the box's corner.
    map_->toPixel = {-box.x, -box.y, 1, 0, 0, 1};
    map_->toPage = map_->toPixel.inverted();
    showLive(host);
    return true;
}

// Needed once per buffer, not once per dab: the view shares the live pixels. growFor() calls it
// again because growing replaces the buffer.
void PaintStroke::showLive(tools::ToolHost& host) {
    if (pixels_ && !liveKey_.empty()) host.bitmaps()->setLiveBitmap(liveKey_, pixels_->view());
}

// One unit is added to the radius on each side: a diameter of 20 gives a box 22 wide. Roundness is
// ignored, so a flattened dab gets a box that is larger than it needs.
doc::Rect PaintStroke::dabPageBounds(const StrokeSample& s) const {
    double r = dabDiameter(settings_, s.pressure) / 2 + 1;
    return {s.x - r, s.y - r, 2 * r, 2 * r};
}

// All four corners are mapped, because on a rotated or sheared layer any of them may be the
// outermost. The box is then widened by one unit per side; an empty rectangle stays empty, which
// cancel() tests for.
doc::Rect PaintStroke::pageRectOf(const PixelRect& r) const {
    if (!map_ || r.empty()) return {};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (doc::Point c :
         {doc::Point{double(r.x), double(r.y)}, doc::Point{double(r.right()), double(r.y)},
          doc::Point{double(r.x), double(r.bottom())},
          doc::Point{double(r.right()), double(r.bottom())}}) {
        doc::Point p = map_->toPage.apply(c);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2};
}

// Grows an upright layer to hold `dab` (clipped to the page), by whole pixels, with a margin.
bool PaintStroke::growFor(tools::ToolHost& host, const doc::Rect& dab) {
    doc::DocumentPtr doc = host.document();
    const doc::Node* node = doc ? doc->find(layerId_) : nullptr;
    if (!node) return false;
    doc::Rect want = clipToPage(*doc, dab);
    if (!(want.width > 0)) return false;
    const doc::Rect& box = node->box();
    double right = box.x + box.width, bottom = box.y + box.height;
    if (want.x >= box.x && want.y >= box.y && want.x + want.width <= right &&
        want.y + want.height <= bottom)
        return false;
    // Rounds the missing length plus the margin up to whole pixels, but never past the page edge.
    // The room is floored beforehand for that reason: with box.x = 7.6 it is 7, so the layer moves
    // no further left than 0.6.
    auto grow = [](double need, double room) {
        return need > 0 ? int(std::ceil(std::min(need + kGrowMargin, room))) : 0;
    };
    int left = grow(box.x - want.x, std::floor(box.x));
    int up = grow(box.y - want.y, std::floor(box.y));
    int wide = grow(want.x + want.width - right, std::floor(doc->width() - right));
    int down = grow(want.y + want.height - bottom, std::floor(doc->height() - bottom));
    int w = std::min(pixels_->width() + left + wide, PaintPixels::kMaxSide);
    int h = std::min(pixels_->height() + up + down, PaintPixels::kMaxSide);
    // When the size limit cuts the growth short, the left and top sides are served first. A width
    // of 8000 with left = 150 and wide = 100 is held at 8192: left keeps its 150 and the right
    // side gets 42. With left = 250, left is cut to 192 and the right gets none.
    left = std::min(left, w - pixels_->width());
    up = std::min(up, h - pixels_->height());
    if (w == pixels_->width() && h == pixels_->height()) return false;
    if (!pixels_->grow(w, h, left, up)) return false;
    // One pixel is one page unit here, so moving the corner by `left` and `up` keeps the old
    // pixels in place on the page.
    doc::NodePtr grown =
        node->with({{"x", box.x - left}, {"y", box.y - up}, {"width", w}, {"height", h}});
    doc::PageDocument next = *doc;
    if (!grown || !replaceNode(next, grown)) return false;
    host.previewDrawing(std::make_shared<doc::PageDocument>(std::move(next)));
    // Rectangles kept in buffer pixels have to follow the old pixels to their new position; empty
    // ones stay at zero.
    auto shift = [left, up](PixelRect r) {
        if (!r.empty()) r.x += left, r.y += up;
        return r;
    };
    painted_ = shift(painted_);
    original_ = shift(original_);
    // If box.x goes from 90 to 40, `left` is 50 and ox goes from -90 to -40: page x 100, once
    // pixel 10, is now pixel 60, just where grow() moved it.
    map_->toPixel.ox += left;
    map_->toPixel.oy += up;
    map_->toPage = map_->toPixel.inverted();
    grew_ = true;
    showLive(host);
    return true;
}

void PaintStroke::to(tools::ToolHost& host, doc::Point point, double pressure) {
    if (!active_ || !path_) return;
    StrokeSample s{point.x, point.y, pressure};
    lay(host, path_->started() ? path_->add(s) : path_->begin(s));
}

// `from` counts only when the path has not started; otherwise the line continues from the path's
// own last point.
void PaintStroke::straight(tools::ToolHost& host, doc::Point from, doc::Point point,
                           double pressure) {
    if (!active_ || !path_) return;
    if (!path_->started()) lay(host, path_->begin({from.x, from.y, pressure}));
    lay(host, path_->lineTo({point.x, point.y, pressure}));
}

void PaintStroke::lay(tools::ToolHost& host, const std::vector<StrokeSample>& dabs) {
    PixelRect touched;
    for (const StrokeSample& s : dabs) {
        // The flag is cleared before the hit test, so only the first dab ever chooses the image. A
        // miss cancels the whole stroke, which finish() notices through `active_`.
        if (eraserPending_) {
            // The eraser's image is the one under its first point; none: nothing happens.
            eraserPending_ = false;
            doc::NodePtr hit = host.hitTest({s.x, s.y});
            doc::DocumentPtr doc = host.document();
            if (!hit || hit->kind() != doc::NodeKind::Image || !canPaintOn(*doc, *hit) ||
                !plainImageMapping(*hit) || !openLayer(host, *hit)) {
                cancel(host);
                return;
            }
        }
        if (pendingNew_) {
            if (!createLayer(host, dabPageBounds(s))) continue; // off the page: wait
        } else if (canGrow_) {
            // The result is not needed: if the layer cannot grow, stamp() clips the dab to the
            // pixels there are.
            growFor(host, dabPageBounds(s));
        }
        if (!pixels_ || !map_) continue;
        double r = dabDiameter(settings_, s.pressure) / 2;
        double opacity = settings_.pressureOpacity ? settings_.opacity * usablePressure(s.pressure)
                                                   : settings_.opacity;
        // normalisedDabAlpha() searches in up to 40 steps, each walking over the overlapping dabs,
        // so its result is kept while radius and opacity stay the same.
        if (r != cachedRadius_ || opacity != cachedOpacity_) {
            cachedRadius_ = r;
            cachedOpacity_ = opacity;
            cachedAlpha_ = normalisedDabAlpha(opacity, settings_.hardness, r * settings_.roundness,
                                              dabSpacing(r));
        }
        // Taken after any growth, since growing shifts the offset the centre is computed with.
        const Affine2& m = map_->toPixel;
        DabShape dab = dabShape(r, settings_.roundness, settings_.angle, m.a, m.b, m.c, m.d);
        doc::Point c = m.apply({s.x, s.y});
        dab.centreX = c.x;
        dab.centreY = c.y;
        dab.hardness = settings_.hardness;
        dab.alpha = cachedAlpha_ * settings_.flow;
        // Overlapping dabs build up to the cap and stop there: at opacity 0.5 the mask ends at
        // 32768 however often the stroke crosses itself. When pressure lowers the cap, pixels
        // already above it keep their value.
        dab.cap = opacity;
        PixelRect hit = pixels_->stamp(dab);
        if (hit.empty()) continue;
        ++dabs_;
        // The mask must be stamped first, because the live pixels are rebuilt from it; only the
        // box the dab touched is redone.
        pixels_->compose(hit, settings_.mode, settings_.colour, settings_.erase);
        touched = unite(touched, hit);
    }
    if (touched.empty()) return;
    painted_ = unite(painted_, touched);
    host.pixelsChanged(pageRectOf(touched));
}

bool PaintStroke::finish(tools::ToolHost& host) {
    if (!active_) return false;
    // The path may still hold back dabs, and laying them can create, grow or even cancel the
    // layer. The document and node are therefore read only afterwards.
    if (path_) lay(host, path_->finish());
    if (!active_) return false; // the eraser found nothing
    doc::DocumentPtr doc = host.document();
    const doc::Node* node = doc && !layerId_.empty() ? doc->find(layerId_) : nullptr;
    // A stroke that left no mark is cancelled, so it adds nothing to the history.
    if (!pixels_ || !node || painted_.empty()) {
        cancel(host);
        return false;
    }
    // A layer made or grown by the stroke ends where its pixels do.
    PixelRect keep = {0, 0, pixels_->width(), pixels_->height()};
    if (newLayer_)
        keep = painted_;
    else if (grew_)
        keep = unite(original_, painted_);
    QImage result = pixels_->result(keep);
    doc::Json patch = {{"imageId", newImageId_}};
    // `keep` is in buffer pixels, which equal page units on layers made or grown here, so it adds
    // straight to the node's corner. A layer at x = 90 grown by 50 to the left sits at 40 with its
    // old pixels from 50; paint starting at pixel 30 makes keep.x 30 and the final x 70.
    if (newLayer_ || grew_) {
        patch["x"] = node->x() + keep.x;
        patch["y"] = node->y() + keep.y;
        patch["width"] = keep.width;
        patch["height"] = keep.height;
    }
    doc::NodePtr painted = node->with(patch);
    doc::PageDocument next = *doc;
    if (result.isNull() || !painted || !replaceNode(next, painted)) {
        cancel(host);
        return false;
    }
    BitmapCache& cache = *host.bitmaps();
    cache.put(newImageId_, result); // shown at once; the store gets the bytes later
    host.previewDrawing(std::make_shared<doc::PageDocument>(std::move(next)));
    std::string live = liveKey_;
    bool committed = host.commitDrawing(host.selection().ids);
    // Cleared only once the node names the new image, as the layer could otherwise show its old
    // pixels for a moment. This also runs when the commit is refused.
    if (!live.empty()) cache.clearLiveBitmap(live);
    if (committed) {
        paintWrites().write(newImageId_, result);
        buffers_.prepare(result); // the next stroke on this layer starts from these pixels
    }
    reset();
    return committed;
}

// Does the slow work ahead of the press: it asks for a full-resolution image, without which
// openLayer() would refuse the stroke, or else readies a copy of the pixels. A running stroke is
// left alone.
void PaintStroke::prepare(tools::ToolHost& host) {
    doc::DocumentPtr doc = host.document();
    if (active_ || !doc || !host.bitmaps()) return;
    PaintTarget t = choosePaintTarget(*doc, host.selection().ids);
    const doc::Node* node = t.kind == PaintTarget::Kind::Layer ? doc->find(t.nodeId) : nullptr;
    if (!node) return;
    std::string key = BitmapCache::keyOf(*node);
    if (key.empty() || host.bitmaps()->isFailed(key)) return;
    if (!host.bitmaps()->isFullResolution(key)) {
        host.bitmaps()->loadFullResolution(key);
        return;
    }
    QImage pixels = host.bitmaps()->get(*node);
    if (!pixels.isNull()) buffers_.prepare(pixels);
}

void PaintStroke::cancel(tools::ToolHost& host) {
    if (!active_) return;
    // Worked out first, because reset() drops both the mapping and the painted area.
    doc::Rect shown = pageRectOf(painted_);
    if (!liveKey_.empty() && host.bitmaps()) host.bitmaps()->clearLiveBitmap(liveKey_);
    host.cancelDrawing();
    // The repaint comes after the live view and the preview are gone, so that the area is drawn
    // from the restored document.
    if (shown.width > 0) host.pixelsChanged(shown);
    reset();
}

} // namespace zuv::canvas::brush
