#pragma once
// The element renderer: draws a flattened render scene (render_scene.h) with QPainter onto
// an OpenGL surface when the platform offers one, else onto a software image. It serves the
// workspace view (several pages on one camera) and pages whose documents it can draw (see
// mediaOrMotionReason); everything else stays on the scene painter.
//
// Its name and operations follow the renderer role it fills in the editor (initialize,
// resize, render, inspectTextLayouts, dispose); methods report failures as texts instead
// of throwing.

#include "element_geometry.h"
#include "render_scene.h"
#include "scene_images.h"
#include "scene_overlays.h"

#include "canvas/render/render_options.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv::engine {
class SceneIndex;
}

namespace zuv::canvas {

inline constexpr const char* kRendererAlreadyInitialized = "SkiaRenderer is already initialized";
inline constexpr const char* kRendererNotInitialized = "SkiaRenderer is not initialized";
inline constexpr const char* kNoFontCanShape = "No registered CanvasKit font can shape this text.";

struct RenderViewport {
    double x = 0, y = 0; // pan, stage pixels
    double zoom = 1;
    int width = 1024, height = 768; // stage pixels
    double dpr = 1;
    // The pointer in document units: "dots" near it are highlighted at zoom 0.5 and above.
    std::optional<QPointF> pointer = std::nullopt;
};

// One text element as the renderer would lay it out.
struct TextLayoutReport {
    std::string nodeId;
    std::string status; // "measured" or "unsupported"
    std::string reason;
    std::string text, fontFamily, fontWeight;
    double availableWidth = 0, availableHeight = 0;
    double measuredWidth = 0, intrinsicWidth = 0, measuredHeight = 0;
    int lineCount = 0;
    bool maxLinesExceeded = false, clipped = false;
    int missingGlyphs = 0;
    std::vector<uint32_t> unresolvedCodepoints;
};

// What one frame may draw through the picture caches: the single page the scene was built
// from and, when the scene engine is on, its index (in step with the page).
struct FrameSources {
    const doc::PageDocument* doc = nullptr;
    engine::SceneIndex* index = nullptr;
};

class ScenePictureCache;

class SkiaRenderer {
  public:
    struct Options {
        bool allowOpenGL = true;
        const ImageSource* images = nullptr; // pixels of image nodes; may be null
    };
    SkiaRenderer();
    ~SkiaRenderer();
    SkiaRenderer(const SkiaRenderer&) = delete;
    SkiaRenderer& operator=(const SkiaRenderer&) = delete;

    // The back end chosen: "opengl" or "software"; `error` set when it cannot start.
    struct Started {
        std::string backEnd;
        std::string error;
    };
    Started initialize(const Options& options);
    std::string backEnd() const;
    bool ready() const;

    // Backing store round(size x ratio), at least 1 x 1.
    std::string resize(int width, int height, double devicePixelRatio);
    // Draws one frame: background, grid, elements, then `overlays` (scene_overlays.h); the
    // result is the last frame's pixels (premultiplied ARGB32).
    std::string render(const RenderScene& scene, const RenderViewport& viewport,
                       const FrameSources& sources = {}, const SceneOverlays& overlays = {});
    // The active overlays of the last frame, space-separated (activeOverlayStates); the
    // stage widget mirrors it as its "data-skia-active-states" property.
    std::string activeStates() const;
    // The overlays the last frame painted, in order.
    const std::vector<std::string>& paintedOverlays() const;
    // How the last frame drew its nodes: "tiles", "split" or "direct".
    std::string lastPath() const;
    const ScenePictureCache& pictureCache() const;
    const QImage& frame() const;

    // Images named by URL (scene_images.h): starts what the scene needs and releases what
    // it no longer needs; the frame draws them once loaded, failed ones as a placeholder.
    std::string updateResources(const RenderScene& scene);
    std::string preloadImage(const std::string& url);
    // `done` runs once: "" when every image URL of the scene finished (loaded or failed),
    // else "Skia resources did not load within {timeoutMs}ms", or at once with the
    // not-initialised text.
    void waitForResources(const RenderScene& scene, int timeoutMs,
                          std::function<void(std::string)> done);
    // Called when an image finished loading (or failed), so that the owner repaints.
    void setOnInvalidate(std::function<void()> handler);
    const SceneImages* sceneImages() const; // null unless ready

    // Reports on the text elements among `elements` (all of them when `ids` is empty).
    std::vector<TextLayoutReport>
    inspectTextLayouts(const std::vector<RenderElement>& elements,
                       const std::vector<std::string>& ids = {}) const;

    void dispose();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zuv::canvas
