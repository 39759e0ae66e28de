#pragma once
// The workspace view: several pages on one shared camera, each drawn by the scene painter
// (render/scene_painter.h, in bands on the frame threads) at its place in the workspace
// (workspace_layout.h) over the workspace background. Each page's render records are kept
// between frames. A page is painted only where its box meets the stage, into an
// image of that part, and composited in page order; what a page draws outside its own box
// is not shown. Lives on one thread (the UI thread).
//
// A frame is skipped when none of the documents, layouts, pan, zoom, size, device pixel
// ratio, background colour, revision, spatial index and image source changed since the
// last frame drawn, and no invalidate() came in between.

#include "workspace_layout.h"

#include "canvas/render/render_options.h"
#include "canvas/render/render_records.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas {

struct WorkspacePageInput {
    std::shared_ptr<const doc::PageDocument> doc; // a new version is a new object
    std::optional<QPointF> stored;                // the stored layout position, document units
};

struct WorkspaceFrameInput {
    std::vector<WorkspacePageInput> pages;
    bool vertical = false; // pages without a stored position run top to bottom
    Viewport viewport;     // the shared camera: a workspace point p is at p x zoom + pan
    int stageWidth = 0, stageHeight = 0; // stage pixels
    double dpr = 1;
    // The document's background colour (empty: none) and the editor surface's colour.
    std::string documentBackground;
    QColor surfaceColour = Qt::transparent;
    uint64_t revision = 0;
    // Compared by identity only: a new index means the pages were indexed anew. Pages are
    // culled by their nodes' bounds, since one index cannot answer for several pages.
    const engine::SpatialIndex* spatialIndex = nullptr;
    const ImageSource* images = nullptr; // called on this thread; may be null
    bool dotGrid = false; // the dots behind the pages (workspace_rules.h)
    // Page titles above the pages (empty: none), where workspace_rules.h hits them;
    // `selectedTitle` is drawn in the selection blue.
    std::vector<std::string> titles;
    std::optional<size_t> selectedTitle;
};

class WorkspaceView {
  public:
    struct Result {
        bool drawn = false;   // a new frame is in frame()
        bool skipped = false; // nothing changed: the last frame stands
        int pagesPainted = 0; // pages whose box met the stage
    };

    Result draw(const WorkspaceFrameInput& input);
    // Decoded images or fonts arrived: the next frame is drawn even when its input is the
    // same (connect a bitmap cache's onLoad here).
    void invalidate() { last_.reset(); }
    // Device pixels, premultiplied ARGB32: round(stage x dpr), at least 1 x 1.
    const QImage& frame() const { return frame_; }
    // Where each page of the last frame drawn stands, document units.
    const std::vector<QPointF>& placements() const { return placements_; }

  private:
    struct Key {
        // Held, so that a freed document's address cannot come back as a "same" one.
        std::vector<std::shared_ptr<const doc::PageDocument>> docs;
        std::vector<std::optional<QPointF>> stored;
        bool vertical = false;
        double panX = 0, panY = 0, zoom = 0, dpr = 0;
        int width = 0, height = 0;
        QRgb background = 0;
        uint64_t revision = 0;
        const engine::SpatialIndex* index = nullptr;
        const ImageSource* images = nullptr;
        bool dots = false;
        std::vector<std::string> titles;
        std::optional<size_t> selectedTitle;
        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const WorkspaceFrameInput& input);
    std::vector<RenderRecords> records_;

    std::optional<Key> last_;
    QImage frame_;
    std::vector<QPointF> placements_;
};

} // namespace zuv::canvas
