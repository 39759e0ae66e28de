#pragma once
// The workspace view: several pages on one shared camera, drawn by the element renderer.
//
// Pages stand at their stored layout positions, else side by side (layoutWorkspace). A
// page holding image or text nodes, or a media or motion document (mediaOrMotionReason),
// contributes only its frame; its content is drawn by the page's own canvas, which the
// result lists. A frame is skipped when none of the documents, layouts, pan, zoom, size,
// device pixel ratio, background colour, revision, spatial index and image resolver
// changed since the last frame drawn.

#include "element_renderer.h"

#include <QColor>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv::engine {
class SpatialIndex;
}

namespace zuv::canvas {

inline constexpr const char* kWorkspaceDrawFailed =
    "Workspace Skia draw failed; using Canvas2D artwork";
inline constexpr const char* kDefaultCanvasColour = "#F4F4F5";

struct WorkspacePageInput {
    std::shared_ptr<const doc::PageDocument> doc; // a new version is a new object
    std::string id, title;
    std::optional<QPointF> stored; // the stored layout position, document units
};

struct WorkspaceFrameInput {
    std::vector<WorkspacePageInput> pages;
    bool vertical = false; // pages without a stored position run top to bottom
    RenderViewport viewport;
    // The document's background colour (empty: none), and the computed colour of the
    // editor surface behind the view.
    std::string documentBackground;
    QColor surfaceColour = Qt::transparent;
    uint64_t revision = 0;
    const engine::SpatialIndex* spatialIndex = nullptr; // compared by identity only
    const ImageSource* images = nullptr;                // the image resolver
};

// The document's colour, else the surface's when it is not fully transparent (as #rrggbb,
// or #aarrggbb when translucent), else kDefaultCanvasColour.
std::string workspaceBackground(const std::string& documentBackground, const QColor& surface);

// Whether a page contributes only its frame: it holds an image or text node, or is a
// media or motion document.
bool workspacePageFrameOnly(const doc::PageDocument& page);

class WorkspaceRenderer {
  public:
    struct Result {
        bool drawn = false;   // a new frame is in frame()
        bool skipped = false; // nothing changed: the last frame stands
        // kWorkspaceDrawFailed when the frame failed (the pages fall back to their own
        // canvases), with the renderer's reason in `cause`.
        std::string error, cause;
        std::vector<std::string> frameOnlyPages; // ids whose content their own canvas draws
    };

    explicit WorkspaceRenderer(bool allowOpenGL = false);
    // Starts the images the frame's scene names by URL before drawing it.
    Result draw(const WorkspaceFrameInput& input);
    // Called when an image of the scene finished loading; the next frame is then drawn even
    // when its input did not change.
    void setOnInvalidate(std::function<void()> handler);
    const QImage& frame() const { return renderer_.frame(); }
    const RenderScene& lastScene() const { return scene_; }
    SkiaRenderer& renderer() { return renderer_; }

  private:
    struct Key {
        // Held, so that a freed document's address cannot come back as a "same" one.
        std::vector<std::shared_ptr<const doc::PageDocument>> docs;
        std::vector<std::string> ids, titles;
        std::vector<std::optional<QPointF>> stored;
        bool vertical = false;
        double x = 0, y = 0, zoom = 0, dpr = 0;
        int width = 0, height = 0;
        std::string background;
        uint64_t revision = 0;
        const engine::SpatialIndex* index = nullptr;
        const ImageSource* images = nullptr;
        bool operator==(const Key&) const = default;
    };

    bool allowOpenGL_;
    SkiaRenderer renderer_;
    const ImageSource* images_ = nullptr;
    std::optional<Key> last_;
    RenderScene scene_;
    bool started_ = false;
    std::function<void()> onInvalidate_;
};

} // namespace zuv::canvas
