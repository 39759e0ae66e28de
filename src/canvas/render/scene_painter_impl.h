#pragma once
// The scene painter's working state for one frame, shared by its source files: the
// document pass (scene_painter.cpp) and the layer work of adjustments, warps and effects
// (scene_painter_layers.cpp). Not a public interface.

#include "scene_painter.h"

#include "blur.h"
#include "canvas/text/text_geometry.h"
#include "colour_adjustments.h"
#include "fill.h"
#include "limits.h"
#include "mask.h"
#include "node_effects.h"
#include "node_shape.h"
#include "paint_shader.h"
#include "render_records.h"
#include "pixel.h"
#include "shadow.h"
#include "surface_effects.h"
#include "tapered_stroke.h"
#include "warp_drawing.h"

#include "document/effects/adjustments.h"
#include "document/geometry.h"
#include "document/normalise.h"
#include "document/paint/colour.h"
#include "document/paint/diamond_fill.h"
#include "document/paint/fill_layers.h"
#include "document/paint/gradient.h"
#include "document/paint/image_fill.h"
#include "document/paint/stroke_style.h"
#include "document/queries.h"
#include "engine/index/visual_bounds.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace zuv::canvas::painting {

namespace dp = doc::paint;

// A shadow's document values in a layer of `scale` pixels per unit.
ShadowParams shadowParams(const ShadowEffect& s, double scale);
// A parsed colour premultiplied with `opacity` (0..1); 0 when it does not parse.
uint32_t solidColour(std::string_view text, double opacity);

class Painter {
  public:
    Painter(QImage& target, const RenderOptions& options)
        : o_(options), doc_(*options.doc), target_(target) {}
    // An instance's source drawn into `target` through `pageToDevice` instead of the
    // viewport, one level deeper in the instance nesting.
    Painter(QImage& target, const RenderOptions& options, const Affine& pageToDevice, int nesting)
        : o_(options), doc_(*options.doc), target_(target), nestedView_(pageToDevice),
          nesting_(nesting) {}

    RenderReport run();

  private:
    // How a node's own opacity and blend apply: by itself, or (painted into a layer composited
    // later) not at all, keeping or dropping its layer blur.
    enum class Compose { Own, Container, Plain };

    using Stroke = StrokePaint;

    void index();
    void setupView();
    void paintBackground();
    void paintPageFills(const Surface& s);
    bool backgroundCoversTarget() const;
    void paintList(const std::vector<int>& list, const Surface& surface);
    void paintContainer(int iso, const Surface& surface);
    void paintOne(int idx, const Surface& surface);
    void paintNode(const doc::Node& node, const RenderRecord& rec, const Surface& surface,
                   const Mask* clip, Compose compose);
    // The record of the node at a position of the document.
    const RenderRecord& rec(int idx) const { return *d_->records[size_t(idx)]; }
    const RecordStructure& st() const { return *d_->structure; }
    bool paintClipGroup(int base, const Surface& surface);
    void paintWarped(const doc::Node& node, const RenderRecord& rec, const NodeOutline& outline,
                     const WarpGrid& grid,
                     const NodeEffects& fx, const Surface& surface, const Affine& m,
                     const Mask* clip, BlendMode blend, double opacity, const QImage& maskImage,
                     bool adjust);
    std::optional<IntRect> effectLayerRect(const doc::Bounds& deviceBounds, int pad) const;
    void applyAdjustmentLayer(int idx, const Surface& surface);
    bool adjustNodeLayer(const doc::Node& node, const RenderRecord& rec, QImage& layer,
                         const Affine& pageToLayer);
    bool skipAdjustment(int idx) const;
    void recordFailure(const doc::Node& node, std::string code);
    void drawBody(const doc::Node& node, const RenderRecord& rec, const NodeOutline& outline,
                  const Surface& surface, const Affine& m, const Mask* clip, BlendMode blend,
                  double opacity);
    // `w` x `h`: the box the paint's geometry (gradients, image fits) spans.
    bool paintFill(const FillPaint& paint, double w, double h, const Affine& m,
                   const Surface& surface, const Mask& shape, BlendMode mode, double opacity,
                   const Mask* clip);
    void paintImageNode(const doc::Node& node, const RenderRecord& rec, const Affine& m,
                        const Surface& surface, const Mask& shape, BlendMode mode, double opacity,
                        const Mask* clip);
    void paintArrowheads(const doc::Node& node, const RenderRecord& rec, const Affine& m,
                         const Surface& surface, BlendMode blend, double opacity,
                         const Mask* clip, const IntRect& limit);
    // A canvas instance: its source fitted into its box, or the placeholder (scene_painter_
    // instances.cpp).
    void paintInstance(const doc::Node& node, const Affine& m, const Surface& surface,
                       const Mask* clip, BlendMode blend, double opacity, const IntRect& limit);
    void drawDepth(const RenderRecord& rec, const NodeOutline& outline, const Surface& surface,
                   const Affine& m, const Mask* clip, double opacity);
    static void cutOut(QImage& image, const Mask& mask);
    void paintInstancePlaceholder(const doc::Node& node, const Affine& m, const Surface& surface,
                                  const Mask* clip, BlendMode blend, double opacity,
                                  const IntRect& limit);
    const doc::InstanceExpansion* expansionOf(const doc::Node& node);
    std::vector<Stroke> strokesOf(const doc::Node& node, bool closed) const;
    void drawTextBody(const doc::Node& node, const RenderRecord& rec, const NodeOutline& outline,
                      const Surface& surface,
                      const Affine& m, const Mask* clip, BlendMode blend, double opacity,
                      const IntRect& limit);
    void drawInnerEffects(const NodeEffects& fx, const doc::Node& node, const NodeOutline& outline,
                          QImage& layer, const Affine& toLayer, double scale);
    void drawGlass(const GlassEffect& glass, const doc::Node& node, const Surface& layer,
                   const Affine& m);
    void drawOverlays(const OverlayEffects& o, const doc::Node& node, const NodeOutline& outline,
                      const Surface& layer, const Affine& m);
    void applyMask(const doc::Node& node, const RenderRecord& rec, const QImage& mask,
                   const Surface& layer, const Affine& m);
    void blurBehind(const NodeOutline& outline, const Affine& m, const Surface& surface,
                    const Mask* clip, double blur);
    const Mask* clipFor(int idx, bool everyFrame = false);
    Mask shapeMaskOfNode(int idx, const IntRect& limit);
    bool provablyInside(int idx, int frame) const;
    int outermostIsolating(int idx) const;
    bool skip(int idx) const;
    bool outOfView(int idx) const; // by the spatial index, else the record's bounds

    const RenderOptions& o_;
    const doc::PageDocument& doc_;
    QImage& target_;
    RenderReport report_;
    Rasterizer raster_;

    // The document's records and structure: from the options, else prepared here.
    std::shared_ptr<const DocumentRecords> d_;
    RenderRecords ownRecords_; // when the options bring none: this frame's only
    std::vector<char> done_;
    std::vector<char> active_; // containers being painted into their layers, by position
    int depth_ = 0;

    Affine view_;      // page -> device
    double scale_ = 1; // device pixels per document unit
    IntRect stage_;
    doc::Rect visible_;        // document rectangle in view (culling)
    std::vector<char> inView_; // by node position, from the spatial index
    bool useIndex_ = false;
    // The page's coverage, rasterized on first use: most frames of a square page never need
    // it (nodes inside the page are not clipped to it).
    const Mask& pageClip();
    Path pagePath_;
    bool pageClipReady_ = false;
    Mask pageClip_;
    bool hasPageClip_ = false;
    bool pageSquare_ = false; // the page has no corner radius

    bool insidePage(int idx) const {
        engine::Box b = rec(idx).bounds;
        double overflow = rec(idx).reach;
        return b.minX - overflow >= 0 && b.minY - overflow >= 0 &&
               b.maxX + overflow <= doc_.width() && b.maxY + overflow <= doc_.height();
    }

    std::string clipKey_;
    Mask clipMask_;

    std::optional<Affine> nestedView_; // page -> device of a nested painter
    int nesting_ = 0;
    // This page's instances, from the options or expanded here on first use.
    std::shared_ptr<const doc::CanvasExpansion> ownExpansion_;
    std::unordered_map<std::string, const doc::InstanceExpansion*> instanceById_;
    bool instancesIndexed_ = false;
};

} // namespace zuv::canvas::painting
