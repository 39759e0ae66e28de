/*
 * Draws a document's page and nodes into a premultiplied 32-bit QImage. paintScene builds a
 * Painter, whose run fixes the view, lays down the page and then walks a list of node indices.
 * Containers that isolate their members are gathered into a layer and composited as one, while
 * ordinary nodes go through paintOne to paintNode, which draws straight onto the surface or
 * through a layer when effects, masks, adjustments or custom blends need one. The done_ and
 * active_ flags, indexed by node, keep the recursion between paintList and paintContainer finite.
 * View and page state have to be set up before nodes are drawn, because culling and clipping read
 * them.
 */
#include "scene_painter_impl.h"

#include "document/draw/arrowhead.h"

namespace zuv::canvas {

namespace painting {

namespace {

// Box-like nodes may leave sides of their stroke out (`strokeSides`). The region of the
// drawn sides: the triangles from the box centre through each drawn side, reaching past the
// box by more than any stroke. Empty when every side draws.
Path sidesRegion(const doc::Node& node, uint8_t sides, double strokeWidth) {
    if (sides == kAllSides) return {};
    bool top = sides & kSideTop, right = sides & kSideRight, bottom = sides & kSideBottom,
         left = sides & kSideLeft;
    double w = node.width(), h = node.height(), cx = w / 2, cy = h / 2;
    // For a 100 x 50 box and a stroke of 2, e is 5, so the outer corners lie at (-55, -30) and
    // (155, 80).
    double e = 2 * strokeWidth + 1; // beyond the outermost stroke
    PointF tl{-e - cx, -e - cy}, tr{w + e + cx, -e - cy}, br{w + e + cx, h + e + cy},
        bl{-e - cx, h + e + cy};
    Path p;
    auto triangle = [&](PointF a, PointF b) {
        p.moveTo(cx, cy);
        p.lineTo(a.x, a.y);
        p.lineTo(b.x, b.y);
        p.close();
    };
    if (top) triangle(tl, tr);
    if (right) triangle(tr, br);
    if (bottom) triangle(br, bl);
    if (left) triangle(bl, tl);
    // A lone point encloses no area but keeps the path from being empty, which drawBody would take
    // to mean that every side draws.
    if (p.empty()) p.moveTo(cx, cy); // no side drawn: a region of nothing
    return p;
}

// 8 x 8 stage-pixel cells of white and light grey.
class CheckerShader : public Shader {
  public:
    // A cell of at least one pixel keeps the divisions in shade away from zero.
    explicit CheckerShader(double cell) : cell_(std::max(1.0, cell)) {}
    void shade(int y, int x, int n, uint32_t* out) const override {
        for (int i = 0; i < n; ++i) {
            // floor rather than truncation keeps the cells alternating across zero, where
            // truncation would merge the two cells beside it. With a cell of 16, the pixel (20, 5)
            // falls in column 1 and row 0; the sum is odd, so it is grey.
            bool odd = (int(std::floor((x + i) / cell_)) + int(std::floor(y / cell_))) & 1;
            out[i] = odd ? 0xffe3e3e3u : 0xffffffffu;
        }
    }

  private:
    double cell_;
};

} // namespace

// A shadow's document values in a layer of `scale` pixels per unit.
ShadowParams shadowParams(const ShadowEffect& s, double scale) {
    ShadowParams p;
    p.offsetX = s.offsetX * scale;
    p.offsetY = s.offsetY * scale;
    // Half the blur is the Gaussian's sigma, so a blur of 6 at scale 2 gives a sigma of 6 device
    // pixels.
    p.sigma = s.blur / 2 * scale;
    p.spread = s.spread * scale;
    p.colour = s.colour;
    return p;
}

// Returns 0 for text that does not parse, which callers cannot tell from a fully transparent
// colour; paintBackground treats both alike. The opacity multiplies the colour's own alpha before
// premultiplying.
uint32_t solidColour(std::string_view text, double opacity) {
    auto c = dp::parseColour(text);
    if (!c) return 0;
    return premultipliedColour(c->r, c->g, c->b, c->a * clampFinite(opacity, 0, 1, 1));
}

// Has to run before anything that reads a record, a parent or bounds. Records handed in by the
// caller are used as they are, and otherwise the painter prepares its own. done_ marks nodes
// already dealt with, active_ the containers whose members are being painted at the moment.
void Painter::index() {
    d_ = o_.records ? o_.records : ownRecords_.prepare(doc_);
    done_.assign(doc_.nodes.size(), 0);
    active_.assign(doc_.nodes.size(), 0);
}

// Sets the page-to-device matrix, its scale, the stage rectangle and the page area used for
// culling. A nested view is taken whole and returns early, so it ignores the viewport options and
// culls by bounds instead of the spatial index.
void Painter::setupView() {
    if (nestedView_) {
        view_ = *nestedView_;
        // The floor keeps the margin below finite when the matrix collapses to nothing.
        scale_ = std::max(view_.maxScale(), 1e-9);
        stage_ = {0, 0, target_.width(), target_.height()};
        // The stage's corners back on the page, for culling.
        Affine inv = view_.inverted();
        doc::Bounds b;
        // All four corners are mapped because the view may be rotated or skewed, where two
        // opposite corners would not give the full extent.
        for (PointF c : {PointF{0, 0}, PointF{double(stage_.width), 0},
                         PointF{double(stage_.width), double(stage_.height)},
                         PointF{0, double(stage_.height)}}) {
            PointF p = inv.map(c);
            b.add({p.x, p.y});
        }
        double m = 2 / scale_;
        // A view without a finite inverse gets a zero-size area. NaN limits would make every
        // comparison in outOfView false, so no node would be culled.
        visible_ = inv.isFinite() ? doc::Rect{b.minX - m, b.minY - m, b.maxX - b.minX + 2 * m,
                                              b.maxY - b.minY + 2 * m}
                                  : doc::Rect{0, 0, 0, 0};
        return;
    }
    double zoom = clampFinite(o_.viewport.zoom, 1e-4, 1e4, 1);
    double dpr = clampFinite(o_.dpr, 0.1, 16, 1);
    double px = clampFinite(o_.viewport.panX, -1e9, 1e9, 0);
    double py = clampFinite(o_.viewport.panY, -1e9, 1e9, 0);
    // Pan is in stage units and is scaled by dpr alone, not by zoom. With zoom 2, dpr 2 and panX
    // 10, page x 5 lands on device x 4 * 5 + 20 = 40.
    view_ = {dpr * zoom, 0, 0, dpr * zoom, dpr * px, dpr * py};
    scale_ = dpr * zoom;
    stage_ = {0, 0, target_.width(), target_.height()};
    double m = 2 / zoom; // a margin for antialiased edges
    // The inverse of the view, widened by the margin. With zoom 2, dpr 2, panX 10 and a stage 800
    // device pixels wide, m is 1, so the area starts at -6 and is 202 page units wide.
    visible_ = {-px / zoom - m, -py / zoom - m, stage_.width / scale_ + 2 * m,
                stage_.height / scale_ + 2 * m};
    // The index is queried once per run and its hits are kept as a flag per node, so that
    // outOfView becomes a lookup. Items whose id is not among the document's nodes are dropped.
    if (o_.cullOffscreen && o_.spatialIndex) {
        inView_.assign(doc_.nodes.size(), 0);
        engine::Box q{visible_.x, visible_.y, visible_.x + visible_.width,
                      visible_.y + visible_.height};
        for (const engine::IndexItem* item : o_.spatialIndex->searchUnordered(q))
            if (auto it = st().ids.find(item->id); it != st().ids.end())
                inView_[size_t(it->second)] = 1;
        useIndex_ = true;
    }
}

// Also prepares the page's clip, which clipFor needs even when the background itself is switched
// off; that is why the path and flags are set before the pageBackground test. A canvas root has no
// page edge and returns before a clip is set.
void Painter::paintBackground() {
    if (doc_.isCanvasRoot()) return;
    double w = doc_.width(), h = doc_.height();
    doc::CornerRadii r = doc::resolveCornerRadii(doc::field(doc_.header, "cornerRadius"), w, h);
    pagePath_.clear();
    pagePath_.addRoundedRect(0, 0, w, h, {r.tl, r.tr, r.br, r.bl});
    // The mask is only rasterized when pageClip is first asked for, so a new path has to
    // invalidate the old one.
    pageClipReady_ = false;
    hasPageClip_ = true;
    pageSquare_ = r.tl <= 0 && r.tr <= 0 && r.br <= 0 && r.bl <= 0;
    if (!o_.pageBackground) return;
    Surface s = Surface::of(target_);
    const std::string* bg = doc::stringField(doc_.header, "backgroundColor");
    std::string colour = bg ? *bg : "transparent";
    // The checker shows only where the background paints nothing at all: no paint, an unreadable
    // colour or zero alpha. A half-transparent colour gets none. At dpr 2 a cell is 16 device
    // pixels.
    if ((dp::isNoPaint(colour) || solidColour(colour, 1) == 0) && o_.checkerboardTransparent)
        compositeMask(s, pageClip(), CheckerShader(8 * clampFinite(o_.dpr, 0.1, 16, 1)),
                      BlendMode::SourceOver, 1);
    // The same coverage as the mask's, without a stage-sized mask on every frame.
    if (!dp::isNoPaint(colour) && solidColour(colour, 1) != 0)
        fillPath(raster_, s, pagePath_, view_, FillRule::NonZero, solidColour(colour, 1),
                 BlendMode::SourceOver, &stage_);
    paintPageFills(s);
}

// True lets run skip clearing the target, so each doubtful case has to answer false; otherwise old
// pixels would remain where the page does not fully cover.
bool Painter::backgroundCoversTarget() const {
    if (doc_.isCanvasRoot() || !o_.pageBackground || nestedView_) return false;
    const std::string* bg = doc::stringField(doc_.header, "backgroundColor");
    // The top byte is alpha, and only a fully opaque colour replaces what lay beneath it.
    if (!bg || (solidColour(*bg, 1) >> 24) != 255) return false;
    doc::CornerRadii r = doc::resolveCornerRadii(doc::field(doc_.header, "cornerRadius"),
                                                 doc_.width(), doc_.height());
    if (r.tl > 0 || r.tr > 0 || r.br > 0 || r.bl > 0) return false;
    // Whole device pixels inside the page on every side (the page's edge would blend).
    if (view_.b != 0 || view_.c != 0) return false;
    // min and max allow for a mirrored view. A 1000 x 800 page at scale 2 without pan spans 0 to
    // 2000 and 0 to 1600, which covers a 1920 x 1080 target; panning it right by one pixel does
    // not.
    PointF a = view_.map({0, 0}), b = view_.map({doc_.width(), doc_.height()});
    return std::min(a.x, b.x) <= 0 && std::min(a.y, b.y) <= 0 &&
           std::max(a.x, b.x) >= target_.width() && std::max(a.y, b.y) >= target_.height();
}

// The page's own fill layers, over its background and under its nodes.
void Painter::paintPageFills(const Surface& s) {
    std::vector<dp::FillLayer> fills = dp::readFillLayers(doc_.header);
    if (fills.empty()) return;
    const double w = std::max(0.0, doc_.width()), h = std::max(0.0, doc_.height());
    const ImageFit pageFit = readImageFit("fill", "center", 1);
    for (dp::FillLayer& layer : fills) {
        if (!layer.visible || dp::isNoPaint(layer.fill)) continue;
        // Blend mode and opacity are read before the layer is moved into fillPaintOf, since a
        // moved-from layer can no longer be relied on for its values.
        BlendMode mode = blendModeFromName(layer.blendMode);
        double opacity = clampFinite(layer.opacity, 0, 1, 1);
        paintFill(fillPaintOf(std::move(layer), pageFit), w, h, view_, s, pageClip(), mode,
                  opacity, nullptr);
    }
}

// Rasterizes the page path once and hands out the cached mask. It is built with view_ and stage_,
// so setupView has to come first.
const Mask& Painter::pageClip() {
    if (!pageClipReady_) {
        pageClip_ = rasterizeMask(raster_, pagePath_, view_, FillRule::NonZero, stage_);
        pageClipReady_ = true;
    }
    return pageClip_;
}

// Walks from the node itself up through its parents and keeps the last isolating one met, passing
// over those already being painted. For isolating A around isolating B around a leaf, the leaf
// gives A, then B while A is active, then -1 while both are. The guard ends a walk through parents
// that form a loop.
int Painter::outermostIsolating(int idx) const {
    int found = -1, guard = 0;
    for (int i = idx; i >= 0 && guard < 4096; i = st().parent[size_t(i)], ++guard)
        if (!active_[size_t(i)] && rec(i).isolates) found = i;
    return found;
}

// Containers pass the paintNodeIds filter here, so paintOne tests the filter again before drawing
// a frame's own box. Records marked as groups are not culled.
bool Painter::skip(int idx) const {
    const doc::Node& n = *doc_.nodes[size_t(idx)];
    const RenderRecord& r = rec(idx);
    if (st().hidden[size_t(idx)] || st().inBoolean[size_t(idx)]) return true;
    if (!o_.hiddenNodeId.empty() && n.id() == o_.hiddenNodeId) return true;
    if (o_.paintNodeIds && !o_.paintNodeIds->count(n.id()) && !r.container) return true;
    if (o_.cullOffscreen && !r.group) return outOfView(idx);
    return false;
}

bool Painter::outOfView(int idx) const {
    if (useIndex_) return !inView_[size_t(idx)];
    const engine::Box& b = d_->bounds[size_t(idx)];
    // Strict comparisons keep a node that just touches the visible area.
    return b.maxX < visible_.x || b.maxY < visible_.y || b.minX > visible_.x + visible_.width ||
           b.minY > visible_.y + visible_.height;
}

// Paints in list order, except that an isolating container is painted whole at the position of its
// first unfinished member. Members that come up later in the list are then already done and are
// passed over.
void Painter::paintList(const std::vector<int>& list, const Surface& surface) {
    // The records of the nodes a few steps ahead are fetched while these are drawn: each
    // lives in its own allocation, as do its paints and outline.
    constexpr size_t kAhead = 4;
    const RecordStructure& s = st();
    // A top-level leaf out of view is settled from the side arrays, without its record.
    auto culled = [&](int idx) {
        // Only a node without a parent and without clipped adjustments may be dropped this early,
        // because nothing else depends on its turn in the list: it triggers no container and no
        // clip group.
        return o_.cullOffscreen && d_->cullableLeaf[size_t(idx)] && s.parent[size_t(idx)] < 0 &&
               !s.clippedAdjustments[size_t(idx)] && outOfView(idx);
    };
    auto fetch = [&](size_t k) {
        if (k >= list.size() || culled(list[k])) return;
        const char* r = reinterpret_cast<const char*>(d_->records[size_t(list[k])]);
        // The three prefetches cover the record's first 192 bytes at 64-byte steps. They are hints
        // that cannot fault, and culled nodes are left out so that their records stay out of the
        // cache.
        __builtin_prefetch(r);
        __builtin_prefetch(r + 64);
        __builtin_prefetch(r + 128);
    };
    for (size_t k = 0; k < kAhead; ++k)
        fetch(k);
    for (size_t k = 0; k < list.size(); ++k) {
        fetch(k + kAhead);
        const int idx = list[k];
        if (done_[size_t(idx)]) continue;
        if (culled(idx)) {
            done_[size_t(idx)] = 1;
            continue;
        }
        int iso = outermostIsolating(idx);
        if (iso >= 0 && !done_[size_t(iso)]) {
            // The node is not marked here. paintContainer comes back through paintList with the
            // container active, and the node is drawn and marked there.
            paintContainer(iso, surface);
            continue;
        }
        // Marked before drawing, so that a list painted while this node is in progress does not
        // start it again.
        done_[size_t(idx)] = 1;
        // When paintClipGroup returns false the node is painted alone, as if it had no clipped
        // adjustments.
        if (st().clippedAdjustments[size_t(idx)] && paintClipGroup(idx, surface)) continue;
        paintOne(idx, surface);
    }
}

// Paints a container and all its descendants into a transparent layer of the surface's size, then
// composites that layer once, so overlapping members do not show through each other at partial
// opacity.
void Painter::paintContainer(int iso, const Surface& surface) {
    std::vector<int> members;
    // The scan starts at the container, so it relies on descendants coming after it in doc_.nodes.
    // The container is its own first member, which is how a frame's box gets into the layer.
    for (size_t j = size_t(iso); j < doc_.nodes.size(); ++j) {
        int guard = 0;
        for (int a = int(j); a >= 0 && guard < 4096; a = st().parent[size_t(a)], ++guard)
            if (a == iso) {
                members.push_back(int(j));
                break;
            }
    }
    const doc::Node& group = *doc_.nodes[size_t(iso)];
    if (st().hidden[size_t(iso)] || (!o_.hiddenNodeId.empty() && group.id() == o_.hiddenNodeId)) {
        // Marking every member lets paintList pass them; otherwise the remaining members would
        // each bring it back to this container.
        for (int m : members)
            done_[size_t(m)] = 1;
        return;
    }
    QImage layer;
    if (depth_ < kMaxLayerDepth)
        layer = QImage(surface.width, surface.height, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) { // too deep, or no memory: paint the members in place
        // With the flag set, outermostIsolating passes over this container, and the nested
        // paintList does not return to it without end. The container's opacity, blend and layer
        // blur are not applied on this path.
        active_[size_t(iso)] = 1;
        paintList(members, surface);
        active_[size_t(iso)] = 0;
        return;
    }
    layer.fill(0);
    // Keeping the surface's origin lets members draw at the same device coordinates as they would
    // without the layer.
    Surface ls = Surface::of(layer).at(surface.originX, surface.originY);
    ++depth_;
    active_[size_t(iso)] = 1;
    paintList(members, ls);
    active_[size_t(iso)] = 0;
    --depth_;
    const RenderRecord& g = rec(iso);
    // Blurring comes before the clip is applied in compositing, so the clip's edge stays sharp.
    if (g.fx.layerBlur > 0) gaussianBlur(layer, g.fx.layerBlur * scale_);
    double opacity = g.opacity;
    BlendMode mode = g.blend;
    // Has to be fetched after the members are painted, because clipFor returns a pointer to one
    // shared mask that their own calls overwrite.
    const Mask* clip = clipFor(iso);
    compositeLayer(surface, ls, surface.rect(), mode, opacity, clip);
}

void Painter::paintOne(int idx, const Surface& surface) {
    const doc::Node& n = *doc_.nodes[size_t(idx)];
    const RenderRecord& r = rec(idx);
    // An adjustment layer works on what lies below it, wherever its own box is: not culled.
    if (r.kind == doc::NodeKind::Adjustment) {
        if (!skipAdjustment(idx)) applyAdjustmentLayer(idx, surface);
        return;
    }
    if (skip(idx)) return;
    switch (r.kind) {
    case doc::NodeKind::Region:
        return; // an annotation for the assistant, not artwork
    case doc::NodeKind::Group:
        if (!r.frame) return; // only frames paint their own box
        break;
    default:
        break;
    }
    if (o_.paintNodeIds && !o_.paintNodeIds->count(n.id())) return;
    const Mask* clip = clipFor(idx);
    // A null clip means unclipped, while an empty mask means that nothing can show.
    if (clip && clip->empty()) return;
    // An active container draws its own box without its opacity and blend, because paintContainer
    // applies them to the whole layer; applying them here as well would count them twice.
    paintNode(n, r, surface, clip, active_[size_t(idx)] ? Compose::Container : Compose::Own);
}

// Lets clipFor leave out a frame's mask when it could not cut anything. False only means that the
// clip is kept, so rotated, mirrored or round-cornered frames answer false. In a frame spanning 0
// to 100, a node ending at 95 with a reach of 4 is inside; with a reach of 6 it is not.
bool Painter::provablyInside(int idx, int frameIdx) const {
    const RenderRecord& f = rec(frameIdx);
    const Affine& t = f.toPage;
    if (t.b != 0 || t.c != 0 || t.a <= 0 || t.d <= 0 || !f.squareCorners) return false;
    const doc::Node& frame = *doc_.nodes[size_t(frameIdx)];
    const engine::Box& b = rec(idx).bounds;
    double overflow = rec(idx).reach;
    return b.minX - overflow >= frame.x() && b.minY - overflow >= frame.y() &&
           b.maxX + overflow <= frame.x() + frame.width() &&
           b.maxY + overflow <= frame.y() + frame.height();
}

Mask Painter::shapeMaskOfNode(int idx, const IntRect& limit) {
    const RenderRecord& r = rec(idx);
    // Holds an outline laid out on the spot, so that the reference below stays valid until the
    // mask is made.
    NodeOutline text;
    if (!r.outlineReady) text = nodeOutline(*doc_.nodes[size_t(idx)]);
    const NodeOutline& outline = r.outlineReady ? r.outline : text;
    Affine m = view_.after(r.toPage);
    // The empty mask returned here hides everything when it is used as a clip.
    if (!m.isFinite() || outline.path.empty()) return {};
    return rasterizeMask(raster_, outline.path, m, outline.rule, limit);
}

// Returns null when nothing clips the node, otherwise a pointer to the shared clipMask_, which
// holds only until the next call with a different set of clips.
const Mask* Painter::clipFor(int idx, bool everyFrame) {
    // Which shapes clip this node: the fixed page, frames around it (unless provably
    // inside, or with `everyFrame` in any case), and its clip base.
    std::vector<int> frames;
    int guard = 0;
    for (int a = st().parent[size_t(idx)]; a >= 0 && guard < 4096;
         a = st().parent[size_t(a)], ++guard)
        if (rec(a).clipsContent && (everyFrame || !provablyInside(idx, a))) frames.push_back(a);
    int base = -1;
    guard = 0;
    // Follows the chain of clip bases to its end and keeps only the last: if node 7 is clipped by
    // 5 and 5 by 2, the mask comes from 2. A base that names itself stops the walk, and the guard
    // ends longer loops.
    for (int c = idx; st().clipBase[size_t(c)] >= 0 && guard < 4096; ++guard) {
        int next = st().clipBase[size_t(c)];
        if (next == base) break;
        base = c = next;
    }
    // The page clips only what could reach past a square-cornered page.
    bool pageClips = hasPageClip_ && (everyFrame || !(pageSquare_ && insidePage(idx)));
    if (frames.empty() && base < 0 && !pageClips) return nullptr;
    std::string key;
    // Frames go innermost first, so frames 4 and 1 with base 2 and the page give "4,1,|2p". The
    // key holds no geometry, so the cached mask depends on the view and nodes staying the same
    // while painting.
    for (int f : frames)
        key += std::to_string(f) + ",";
    key += "|" + std::to_string(base) + (pageClips ? "p" : "");
    if (key == clipKey_) return &clipMask_; // consecutive nodes share their frames
    Mask m;
    bool first = true;
    auto add = [&](Mask next) {
        // The first mask is taken as it is, because intersecting it with the empty starting mask
        // would clear everything.
        m = first ? std::move(next) : intersectMasks(m, next);
        first = false;
    };
    // The lambda takes its mask by value, so the cached page mask is copied here and not moved
    // away.
    if (pageClips) add(pageClip());
    for (int f : frames)
        add(shapeMaskOfNode(f, stage_));
    if (base >= 0) add(shapeMaskOfNode(base, stage_));
    clipKey_ = key;
    clipMask_ = std::move(m);
    return &clipMask_;
}

std::vector<Painter::Stroke> Painter::strokesOf(const doc::Node& node, bool closed) const {
    return readStrokePaints(node, closed);
}

// Paints one fill through a coverage mask. Shaders work from device pixels, so each mapping first
// goes back through the inverse of m to the node's units and from there to the tile or image.
// False means that the paint had no gradient, tile or image to draw with.
bool Painter::paintFill(const FillPaint& paint, double w, double h, const Affine& m,
                        const Surface& surface, const Mask& shape, BlendMode mode, double opacity,
                        const Mask* clip) {
    Affine inv = m.inverted();
    switch (paint.kind) {
    case dp::FillKind::Solid:
        if (!paint.solid) return true;
        compositeMask(surface, shape, paint.solidPixel(opacity), mode, 1, clip);
        return true;
    case dp::FillKind::Linear:
    case dp::FillKind::Radial:
    case dp::FillKind::Angular:
    case dp::FillKind::Diamond:
        if (!paint.gradient) return false;
        compositeMask(surface, shape, GradientShader(*paint.gradient, w, h, inv, opacity), mode, 1,
                      clip);
        return true;
    case dp::FillKind::Mesh: {
        if (!paint.meshTile) return false;
        const QImage& tile = *paint.meshTile;
        // Stretches the one tile over the node's box: a tile 100 pixels wide on a node of 200
        // units is sampled at half a pixel per unit.
        Affine toTile = Affine::scaling(tile.width() / w, tile.height() / h).after(inv);
        compositeMask(surface, shape, ImageShader(tile, toTile, false, opacity), mode, 1, clip);
        return true;
    }
    case dp::FillKind::Texture: {
        // The grain is drawn at the device scale, so its tile follows the zoom.
        double e = 1;
        QImage tile = textureTile(paint.layer.fill, scale_, e);
        if (tile.isNull()) return false;
        // One repeat of the tile covers e units of the node, so its pixel size divided by e gives
        // the pixels per unit.
        Affine toTile = Affine::scaling(tile.width() / e, tile.height() / e).after(inv);
        compositeMask(surface, shape, ImageShader(tile, toTile, true, opacity), mode, 1, clip);
        return true;
    }
    case dp::FillKind::Image: {
        if (!o_.images) return false;
        QImage img = o_.images->imageFor(paint.imageKey);
        if (img.isNull()) return false;
        bool tiled = false;
        Affine fit = imageFitMapping(w, h, img.width(), img.height(), paint.imageFit, tiled);
        compositeMask(surface, shape, ImageShader(img, fit.after(inv), tiled, opacity), mode, 1,
                      clip);
        return true;
    }
    default:
        return false;
    }
}

void Painter::paintImageNode(const doc::Node& node, const RenderRecord& rec, const Affine& m,
                             const Surface& surface, const Mask& shape, BlendMode mode,
                             double opacity, const Mask* clip) {
    if (!o_.images) return;
    QImage img = o_.images->bitmapOf(node);
    if (img.isNull()) return;
    if (rec.imageCrop) {
        const IntRect& c = *rec.imageCrop;
        QRect r(c.x, c.y, c.width, c.height);
        // The crop is in the image's own pixels; a bitmap kept reduced for display takes it
        // at its scale (rounded outwards, so the cut never loses an edge row).
        const QSize source = o_.images->sourceSizeOf(node);
        if (source.isValid() && !source.isEmpty() && source != img.size()) {
            // With a 4000-pixel source kept at 1000, sx is 0.25. A crop at x 10 and 101 wide runs
            // from floor(2.5) = 2 to ceil(27.75) = 28, a cut of 26 pixels.
            const double sx = double(img.width()) / source.width();
            const double sy = double(img.height()) / source.height();
            const int x0 = int(std::floor(c.x * sx)), y0 = int(std::floor(c.y * sy));
            // Adding as doubles keeps a large offset plus width from overflowing int.
            const int x1 = int(std::ceil((double(c.x) + c.width) * sx));
            const int y1 = int(std::ceil((double(c.y) + c.height) * sy));
            r = QRect(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0));
        }
        r = r.intersected(img.rect());
        // A crop that misses the bitmap altogether leaves the whole image in use.
        if (!r.isEmpty()) img = img.copy(r);
    }
    Affine inv = m.inverted();
    Affine localToImage;
    bool tiled = false;
    // The inverse of imageUnit takes the node's units to a 0 to 1 square, which is then scaled to
    // pixels. The size is that of the cropped image, so the crop has to come first.
    if (rec.imageUnit)
        localToImage = Affine::scaling(img.width(), img.height()).after(rec.imageUnit->inverted());
    else
        localToImage = imageFitMapping(node.width(), node.height(), img.width(), img.height(),
                                       rec.imageFit, tiled);
    compositeMask(surface, shape, ImageShader(img, localToImage.after(inv), tiled, opacity), mode,
                  1, clip);
}

// Text paints its highlight bands, then its shadow (cast by what follows), then the stroke
// (round joins, on the outline's centre), then its fills over the glyphs, so a stroke never
// hides the letters.
void Painter::drawTextBody(const doc::Node& node, const RenderRecord& rec, const NodeOutline& outline,
                           const Surface& surface, const Affine& m, const Mask* clip,
                           BlendMode blend, double opacity, const IntRect& limit) {
    if (rec.highlight) {
        Path bands;
        for (const QRectF& r : textGeometry(node).highlights)
            if (r.width() > 0 && r.height() > 0)
                bands.addRoundedRect(r.x(), r.y(), r.width(), r.height(), {});
        Mask mask = rasterizeMask(raster_, bands, m, FillRule::NonZero, limit);
        if (!mask.empty())
            paintFill(*rec.highlight, node.width(), node.height(), m, surface, mask, blend,
                      opacity, clip);
    }
    // The silhouette is rasterized past `limit` by the shadow's reach, so that letters just
    // outside it still cast their shadows in.
    const std::optional<ShadowEffect>& shadow = rec.fx.textShadow;
    ShadowParams shadowAt;
    IntRect reach = limit;
    if (shadow) {
        shadowAt = shadowParams(*shadow, m.maxScale());
        int r = shadowReach(shadowAt);
        // Grows on all four sides: a limit of 100 x 50 with a reach of 10 becomes 120 x 70,
        // starting 10 pixels further up and left.
        reach = {limit.x - r, limit.y - r, limit.width + 2 * r, limit.height + 2 * r};
    }
    std::vector<std::pair<Mask, const Stroke*>> strokes;
    for (const Stroke& s : rec.strokes) {
        StrokeGeometry g = s.geometry;
        g.join = StrokeJoin::Round;
        Mask mask = rasterizeMask(raster_, strokeOutline(outline.path, g, 1), m, FillRule::NonZero,
                                  reach);
        // The pointer refers to a stroke in rec, which outlives this list, so only the mask is
        // owned here.
        if (!mask.empty()) strokes.emplace_back(std::move(mask), &s);
    }
    const std::vector<FillPaint>& fills = rec.fills; // visible ones with a paint
    Mask glyphs = rasterizeMask(raster_, outline.path, m, outline.rule, reach);
    if (shadow) {
        std::vector<const Mask*> silhouette;
        // Text without fills casts the shadow of its strokes alone, not of the solid letters.
        if (!fills.empty()) silhouette.push_back(&glyphs);
        for (const auto& [mask, s] : strokes)
            silhouette.push_back(&mask);
        compositeMaskShadow(surface, silhouette, shadowAt, opacity, limit, clip);
    }
    const double w = node.width(), h = node.height();
    for (const auto& [mask, s] : strokes)
        paintFill(s->paint, w, h, m, surface, mask, blend, opacity * s->opacity, clip);
    // Tested only after the strokes, which can have coverage where the glyph fill has none.
    if (glyphs.empty()) return;
    for (const FillPaint& f : fills)
        paintFill(f, w, h, m, surface, glyphs, f.nodeBlend ? blend : f.mode, opacity * f.opacity,
                  clip);
}

void Painter::drawBody(const doc::Node& node, const RenderRecord& rec,
                       const NodeOutline& outline, const Surface& surface, const Affine& m,
                       const Mask* clip, BlendMode blend, double opacity) {
    // Nothing outside the clip can show, so rasterizing is kept to the part it shares with the
    // surface.
    IntRect limit = clip ? surface.rect().intersected(clip->rect) : surface.rect();
    if (limit.empty()) return;
    if (rec.kind == doc::NodeKind::Text) {
        drawTextBody(node, rec, outline, surface, m, clip, blend, opacity, limit);
        return;
    }
    if (rec.kind == doc::NodeKind::CanvasInstance) {
        paintInstance(node, m, surface, clip, blend, opacity, limit);
        ++report_.nodesPainted;
        return;
    }
    const bool image = rec.kind == doc::NodeKind::Image;
    // An unclipped solid fill can go straight from path to pixels, which saves building a mask.
    auto direct = [&](const FillPaint& f) {
        return o_.directSolidFills && !clip && f.kind == dp::FillKind::Solid;
    };
    bool needShape = image;
    // Inside and outside strokes need the filled shape to be cut against, even when each fill is
    // direct.
    for (const Stroke& s : rec.strokes)
        needShape |= outline.closed && s.align != StrokeAlign::Center;
    for (const FillPaint& f : rec.fills)
        needShape |= !direct(f);
    Mask shape;
    if (outline.closed && needShape)
        shape = rasterizeMask(raster_, outline.path, m, outline.rule, limit);
    if (image) {
        paintImageNode(node, rec, m, surface, shape, blend, opacity, clip);
    } else {
        for (const FillPaint& f : rec.fills) {
            BlendMode mode = f.nodeBlend ? blend : f.mode;
            double alpha = opacity * f.opacity;
            if (direct(f)) {
                fillPath(raster_, surface, outline.path, m, outline.rule, f.solidPixel(alpha),
                         mode, &limit);
                continue;
            }
            if (!shape.empty())
                paintFill(f, node.width(), node.height(), m, surface, shape, mode, alpha, clip);
        }
    }
    for (const Stroke& s : rec.strokes) {
        bool aligned = outline.closed && s.align != StrokeAlign::Center;
        // An aligned stroke is built at double width on the outline and then cut by the shape,
        // leaving the full width on one side. An inside stroke of 4 starts 8 wide, 4 on each side,
        // and keeps the inner 4.
        Path area = strokeArea(outline.path, s.geometry, aligned ? 2 : 1);
        Mask mask = rasterizeMask(raster_, area, m, FillRule::NonZero, limit);
        if (aligned && s.align == StrokeAlign::Inside) mask = intersectMasks(mask, shape);
        if (aligned && s.align == StrokeAlign::Outside) mask = subtractMask(mask, shape);
        if (Path sides = sidesRegion(node, rec.strokeSides, s.geometry.width); !sides.empty())
            mask = intersectMasks(mask, rasterizeMask(raster_, sides, m, FillRule::NonZero, limit));
        paintFill(s.paint, node.width(), node.height(), m, surface, mask, blend,
                  opacity * s.opacity, clip);
    }
    if (rec.kind == doc::NodeKind::Path && !rec.strokes.empty())
        paintArrowheads(node, rec, m, surface, blend, opacity, clip, limit);
    ++report_.nodesPainted;
}

// An arrow's heads in its first stroke's paint: closed heads filled, barbs stroked like the
// line (solid, whatever the line's dash).
void Painter::paintArrowheads(const doc::Node& node, const RenderRecord& rec, const Affine& m,
                              const Surface& surface, BlendMode blend, double opacity,
                              const Mask* clip, const IntRect& limit) {
    std::vector<doc::draw::ArrowheadPart> heads = doc::draw::arrowheadsOf(node);
    if (heads.empty()) return;
    const Stroke& s = rec.strokes.front();
    Path filled, barbs;
    for (const doc::draw::ArrowheadPart& part : heads) {
        if (part.points.size() < 2) continue;
        Path& into = part.closed ? filled : barbs;
        into.moveTo(part.points[0].x, part.points[0].y);
        for (size_t i = 1; i < part.points.size(); ++i)
            into.lineTo(part.points[i].x, part.points[i].y);
        if (part.closed) into.close();
    }
    StrokeGeometry g = s.geometry;
    g.dashPattern.clear();
    // Heads and barbs are joined into one mask, so where they overlap a translucent paint is laid
    // down once.
    Path area = filled;
    if (!barbs.empty()) area.addPath(strokeOutline(barbs, g, 1));
    Mask mask = rasterizeMask(raster_, area, m, FillRule::NonZero, limit);
    paintFill(s.paint, node.width(), node.height(), m, surface, mask, blend, opacity * s.opacity,
              clip);
}

// The device rectangle of a node's effect layer: its device bounds grown by `pad`, within
// the stage grown by the same (effects reach in from outside it) and the side limit.
std::optional<IntRect> Painter::effectLayerRect(const doc::Bounds& b, int pad) const {
    IntRect grown{stage_.x - pad, stage_.y - pad, stage_.width + 2 * pad, stage_.height + 2 * pad};
    double x0 = std::floor(b.minX) - pad, y0 = std::floor(b.minY) - pad;
    double x1 = std::ceil(b.maxX) + pad, y1 = std::ceil(b.maxY) + pad;
    // Written as a negation so that NaN bounds are rejected as well.
    if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
    x0 = std::max(x0, double(grown.x));
    y0 = std::max(y0, double(grown.y));
    // Limiting to the grown stage before converting keeps huge bounds out of the int casts. With a
    // stage 800 wide, a pad of 20 and bounds from 750 to 900.5, the range 730 to 921 is cut at
    // 820, so the layer is 90 wide.
    x1 = std::min({x1, double(grown.right()), x0 + kMaxDeviceSide});
    y1 = std::min({y1, double(grown.bottom()), y0 + kMaxDeviceSide});
    if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
    return IntRect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

// Draws a node the short way, straight onto the surface, or through a layer of its own when
// effects, a mask, adjustments or a custom blend need its finished pixels first.
void Painter::paintNode(const doc::Node& node, const RenderRecord& rec, const Surface& surface,
                        const Mask* clip, Compose compose) {
    if (!rec.placeable) {
        ++report_.nodesRejected;
        return;
    }
    Affine m = view_.after(rec.toPage);
    if (!m.isFinite()) {
        ++report_.nodesRejected;
        return;
    }
    NodeOutline text;
    if (!rec.outlineReady) text = nodeOutline(node); // text: laid out with the fonts at hand
    const NodeOutline& outline = rec.outlineReady ? rec.outline : text;
    if (outline.path.empty() && rec.kind != doc::NodeKind::Image) {
        ++report_.nodesRejected;
        return;
    }
    // An isolated container's opacity and blend apply when its layer is composited.
    bool own = compose == Compose::Own;
    BlendMode blend = own ? rec.blend : BlendMode::SourceOver;
    double opacity = own ? rec.opacity : 1;
    if (opacity <= 0) return;
    // Inside an isolated container the layer blur applies to the whole container instead.
    NodeEffects withoutBlur;
    const NodeEffects* effects = &rec.fx;
    if (compose == Compose::Container && rec.fx.layerBlur > 0) {
        withoutBlur = rec.fx;
        withoutBlur.layerBlur = 0;
        effects = &withoutBlur;
    }
    const NodeEffects& fx = *effects;
    bool adjust = !o_.bypassAdjustments && rec.hasAdjustments;
    QImage maskImage = o_.images && rec.hasMask ? o_.images->maskOf(node) : QImage();
    // Works on what is already on the surface, so it has to run before any part of the node is
    // drawn.
    if (fx.backgroundBlur > 0 && outline.closed)
        blurBehind(outline, m, surface, clip, fx.backgroundBlur);
    if (rec.hasWarp) {
        // An empty grid falls through, and the node is painted unwarped.
        if (WarpGrid grid = rec.warp ? warpGridOf(*rec.warp, scale_) : WarpGrid{}; !grid.empty()) {
            paintWarped(node, rec, outline, grid, fx, surface, m, clip, blend, opacity, maskImage,
                        adjust);
            return;
        }
    }
    // The record's anyEffects still counts the layer blur, so once the blur has been taken out the
    // copy has to be asked instead.
    if (!isCustomBlend(blend) && (effects == &rec.fx ? !rec.anyEffects : !fx.any()) &&
        maskImage.isNull() && !adjust) {
        drawDepth(rec, outline, surface, m, clip, opacity);
        drawBody(node, rec, outline, surface, m, clip, blend, opacity);
        return;
    }
    // Through a layer: effects need the painted silhouette, custom blends the whole node.
    double strokeReach = 0;
    // Takes the full stroke width, not half, because an outside stroke lies wholly beyond the
    // outline.
    for (const Stroke& s : rec.outlineReady ? rec.strokes : strokesOf(node, outline.closed))
        strokeReach = std::max(strokeReach, s.geometry.width);
    if (node.flag("arrow")) strokeReach = std::max(strokeReach, doc::draw::arrowheadSize(node));
    // The layer also keeps the inner effects' reach of the node around what it shows, so
    // that a layer cut at the stage (or a band of it) adds no edge they could see.
    double reachDoc = std::max(fx.reach(), fx.innerReach()) + strokeReach + 1;
    int pad = int(std::ceil(std::min(reachDoc * scale_, kMaxEffectReachDevice)));
    doc::Bounds b;
    for (doc::Point p : {doc::Point{0, 0}, doc::Point{node.width(), 0},
                         doc::Point{node.width(), node.height()}, doc::Point{0, node.height()}}) {
        PointF d = m.map({p.x, p.y});
        b.add({d.x, d.y});
    }
    std::optional<IntRect> area = effectLayerRect(b, pad);
    if (!area) return;
    const IntRect rect = *area;
    QImage layer(rect.width, rect.height, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(0);
    Surface ls = Surface::of(layer);
    Affine toLayer = Affine::translation(-rect.x, -rect.y).after(m);
    // Drawn at full opacity and without clip or blend, as those are applied once when the layer is
    // composited. A clip here would also cut the silhouette from which the shadows are made.
    drawBody(node, rec, outline, ls, toLayer, nullptr, BlendMode::SourceOver, 1);
    // The order matters: the mask, adjustments, blur and inner effects change the layer in turn,
    // and the drop shadows are then cast from the result, so a masked-out part casts none.
    if (!maskImage.isNull()) applyMask(node, rec, maskImage, ls, toLayer);
    // Adjustments are given the page-to-layer matrix, not the node's own, hence view_ and not m.
    if (adjust) adjustNodeLayer(node, rec, layer, Affine::translation(-rect.x, -rect.y).after(view_));
    if (fx.layerBlur > 0) gaussianBlur(layer, fx.layerBlur * scale_);
    drawInnerEffects(fx, node, outline, layer, toLayer, scale_);
    Mask silhouette; // the node's shape, for shadows kept from showing through it
    for (const ShadowEffect& s : fx.drop) {
        QImage shadow = dropShadow(layer, shadowParams(s, scale_));
        if (shadow.isNull()) continue;
        if (!s.showBehindTransparent && outline.closed) {
            // Rasterized for the first shadow that needs it and reused for the others.
            if (silhouette.empty())
                silhouette = rasterizeMask(raster_, outline.path, toLayer, outline.rule,
                                           {0, 0, rect.width, rect.height});
            cutOut(shadow, silhouette);
        }
        compositeLayer(surface, Surface::of(shadow), rect, s.blend, opacity, clip);
    }
    // Depth goes over the shadows and under the node. It draws on the surface itself, so it takes
    // m and not the layer's matrix.
    drawDepth(rec, outline, surface, m, clip, opacity);
    compositeLayer(surface, ls, rect, blend, opacity, clip);
}

// The outline stamped towards the depth angle, farthest first, under the node.
void Painter::drawDepth(const RenderRecord& rec, const NodeOutline& outline,
                        const Surface& surface, const Affine& m, const Mask* clip,
                        double opacity) {
    if (rec.depthStamps.empty() || !outline.closed) return;
    IntRect limit = clip ? surface.rect().intersected(clip->rect) : surface.rect();
    for (const PointF& o : rec.depthStamps) {
        // The offset is applied before m, so it is in the node's units and turns and scales with
        // the node.
        Mask mask = rasterizeMask(raster_, outline.path, m.after(Affine::translation(o.x, o.y)),
                                  outline.rule, limit);
        if (!mask.empty()) compositeMask(surface, mask, rec.depthColour, BlendMode::SourceOver,
                                         opacity, clip);
    }
}

// Clears `image` where `mask` covers it (destination-out).
void Painter::cutOut(QImage& image, const Mask& mask) {
    for (int y = std::max(0, mask.rect.y); y < std::min(image.height(), mask.rect.bottom()); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        const uint8_t* cov = mask.row(y);
        for (int x = std::max(0, mask.rect.x); x < std::min(image.width(), mask.rect.right());
             ++x) {
            uint32_t keep = 255 - cov[x - mask.rect.x];
            uint32_t p = row[x];
            // Adding 127 before dividing rounds to nearest: a channel of 200 under coverage 55
            // keeps 200 / 255 of itself, (40000 + 127) / 255 = 157. Alpha is scaled like the
            // colours, which keeps the pixel validly premultiplied.
            auto ch = [&](int shift) { return ((((p >> shift) & 255) * keep + 127) / 255) << shift; };
            row[x] = ch(24) | ch(16) | ch(8) | ch(0);
        }
    }
}

// The steps build on each other: index provides the records, setupView the matrix that the
// coverage test and background use, and paintBackground the page clip used for nodes. A null
// target or another pixel format returns the report without drawing.
RenderReport Painter::run() {
    if (target_.isNull() || target_.format() != QImage::Format_ARGB32_Premultiplied) return report_;
    index();
    setupView();
    // An opaque square page over the whole target paints every pixel itself: no clear.
    if (!backgroundCoversTarget()) target_.fill(0);
    paintBackground();
    std::vector<int> all;
    if (!o_.order) {
        all.resize(doc_.nodes.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = int(i);
    }
    // A given order decides which nodes start painting and when, but a container reached through
    // it still brings in all its members, in document order.
    paintList(o_.order ? *o_.order : all, Surface::of(target_).at(o_.originX, o_.originY));
    return report_;
}

} // namespace painting

QSize deviceSize(const RenderOptions& options) {
    double dpr = clampFinite(options.dpr, 0.1, 16, 1);
    auto side = [&](int stage) {
        // At least one pixel per side, even for a zero or negative stage. A side of 333 at dpr 1.5
        // is 499.5 and rounds to 500. The dpr limits match those in setupView, so size and view
        // agree.
        return int(std::clamp(std::lround(std::max(0, stage) * dpr), 1L, long(kMaxDeviceSide)));
    };
    return {side(options.stageWidth), side(options.stageHeight)};
}

RenderReport paintScene(QImage& target, const RenderOptions& options) {
    // Without a document the target is left untouched, not cleared.
    if (!options.doc) return {};
    painting::Painter painter(target, options);
    return painter.run();
}

} // namespace zuv::canvas
