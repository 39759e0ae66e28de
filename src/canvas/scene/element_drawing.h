#pragma once
// Draws one element of a render scene with a QPainter whose transform maps document units
// to device pixels: its clipping ancestors and mask, then, about its bounds centre, the
// background blur, outer shadows, depth stamps, fills, inner shadows, strokes (text strokes
// first) and noise, with the layer blur, blend mode and opacity applied through layers of
// device pixels.

#include "adjusted_images.h"
#include "element_geometry.h"

#include "canvas/render/render_options.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <optional>
#include <unordered_map>

namespace zuv::canvas {

class ElementFrame {
  public:
    // `backdrop` returns the device pixels drawn so far in a rectangle (for background
    // blur); it may be empty, and then background blur draws nothing.
    ElementFrame(const RenderScene& scene, const ImageSource* images,
                 std::function<QImage(const QRect&)> backdrop);
    ElementFrame(const ElementFrame&) = delete;
    ElementFrame& operator=(const ElementFrame&) = delete;

    // Draws element `index` (nothing for invisible and mask elements, or bounds that are not
    // finite). `p` holds the scene's document-to-device transform and no clip of its own
    // beyond the frame's.
    void draw(QPainter& p, size_t index);
    // Top-level frames' titles, in device pixels, `zoom` and `dpr` of the frame.
    void drawTitle(QPainter& p, size_t index, double zoom, double dpr);

    // Keeps adjusted images between frames; by default the frame's own.
    void setAdjustedImages(AdjustedImages* cache) { adjusted_ = cache ? cache : &ownAdjusted_; }

    // Off: ancestors' clips are left to the caller (recorded pictures, whose replay must
    // not have its own clip replaced by theirs).
    void setAncestorClips(bool on) { ancestorClips_ = on; }

    // The clipping ancestors of element `index`, innermost first: those with `clipContent`
    // that do not provably hold it (rotated, rounded or not a box, or its bounds grown by
    // its visual overflow reaching outside). None for connections and overlays.
    std::vector<size_t> clipsOf(size_t index) const;

    const RenderScene& scene() const { return scene_; }
    std::optional<size_t> find(const std::string& id) const;
    const ElementGeometry& geometry(size_t index);

  private:
    void drawBody(QPainter& q, QPainter& parent, const RenderElement& e, const ElementGeometry& g);
    void drawContent(QPainter& q, const RenderElement& e, const ElementGeometry& g,
                     bool blurredNoise);
    void drawNoise(QPainter& q, const RenderElement& e, const QPainterPath& shape,
                   bool afterLayerBlur);

    const RenderScene& scene_;
    const ImageSource* images_;
    std::function<QImage(const QRect&)> backdrop_;
    std::unordered_map<std::string, size_t> byId_;
    std::vector<std::optional<ElementGeometry>> geometry_;
    bool ancestorClips_ = true;
    AdjustedImages ownAdjusted_;
    AdjustedImages* adjusted_ = &ownAdjusted_;
};

// Whether noise layer `i` of `e` is listed after "layer-blur" in its effect order (and so
// blurred with the element).
bool noiseAfterLayerBlur(const RenderElement& e, size_t i);

} // namespace zuv::canvas
