#pragma once
// What one frame of the scene painter draws: the page document, the viewport, which pass
// and where decoded pixels come from.

#include "document/components/resolve.h"
#include "document/document.h"
#include "engine/index/spatial_index.h"

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zuv::canvas {

struct DocumentRecords;

// A document point p maps to the stage point p x zoom + pan (stage pixels); device pixels
// are stage pixels x dpr.
struct Viewport {
    double panX = 0, panY = 0;
    double zoom = 1;
};

// Decoded pixels for image nodes and image fills. Answers may be null images (not loaded,
// failed): the painter then draws nothing for that paint. Painters of the bands of one
// frame, and tile workers, ask at the same time: implementations must allow that.
class ImageSource {
  public:
    virtual ~ImageSource() = default;
    // The bitmap of an image node (its `imageId` / `src`).
    virtual QImage bitmapOf(const doc::Node& node) const = 0;
    // An image fill's pixels by image id or URL.
    virtual QImage imageFor(std::string_view idOrUrl) const = 0;
    // The size of the image behind a node's bitmap, when the bitmap is a reduced copy of it
    // (crops are stored in the image's own pixels); invalid when they are the same or unknown.
    virtual QSize sourceSizeOf(const doc::Node&) const { return {}; }
    // The mask bitmap of a node (`maskId`); by default looked up like any image.
    virtual QImage maskOf(const doc::Node& node) const {
        const doc::Json* id = node.get("maskId");
        return id && id->is_string() ? imageFor(id->get<std::string>()) : QImage();
    }
};

struct RenderOptions {
    const doc::PageDocument* doc = nullptr;
    Viewport viewport;
    double dpr = 1;
    int stageWidth = 0, stageHeight = 0; // stage pixels
    // Where the target's top-left pixel sits on the stage, in device pixels, when the target
    // is a part of it (a repaint of a dirty area). Dissolve picks pixels by stage position.
    int originX = 0, originY = 0;
    bool pageBackground = true;
    // A "transparent" page background shows a checkerboard on screen; exports keep alpha.
    bool checkerboardTransparent = false;
    std::optional<std::unordered_set<std::string>> paintNodeIds;
    std::string hiddenNodeId;
    bool cullOffscreen = true;
    // With cullOffscreen, the visible set is asked of this index instead of testing every
    // node's bounds. It must be up to date with `doc`: nodes it does not know are culled.
    engine::SpatialIndex* spatialIndex = nullptr;
    const ImageSource* images = nullptr;
    // Adjustment layers and node adjustments are left out (the editor's bypass switch).
    bool bypassAdjustments = false;
    // Solid fills without a clip composite straight from the rasterizer; off, every fill
    // goes through a coverage mask (the plain path the fast one is checked against).
    bool directSolidFills = true;
    // The page's canvas instances expanded over the project (doc::expandInstances). Without
    // it, instances are resolved against the page alone (its `components` map); a source
    // found nowhere draws the "Source canvas unavailable" placeholder.
    const doc::CanvasExpansion* instances = nullptr;
    // The records of `doc`, prepared (RenderRecords::prepare) for exactly this document; the
    // painter prepares its own when null. Painters working in parallel share one.
    std::shared_ptr<const DocumentRecords> records;
    // The node positions to paint, in paint order, when a caller already left out nodes it
    // knows to be out of view (the bands of a frame); null: every node.
    const std::vector<int>* order = nullptr;
};

// What a frame left out, so callers can say so instead of failing silently.
struct RenderReport {
    // An adjustment layer (or node adjustments) that could not be drawn in full; the rest of
    // the frame is painted regardless. Codes: "adjustment-unreadable" (`adjustments` is not
    // a record), "adjustment-mask-invalid", "adjustment-mask-empty" and
    // "adjustment-mask-too-complex" (a live filter whose selection mask cannot be drawn,
    // left out; the other entries still apply; see selection_mask.h),
    // "adjustment-out-of-memory".
    struct LayerFailure {
        std::string nodeId;
        std::string code;
    };
    int nodesPainted = 0;
    int adjustmentLayersApplied = 0;
    std::vector<LayerFailure> adjustmentFailures;
    int nodesRejected = 0; // unusable geometry (non-finite transform, empty box)
};

} // namespace zuv::canvas
