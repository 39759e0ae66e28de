#pragma once
// Page documents and selections to SVG text.
//
// Vector content is written as SVG elements with deduplicated defs (gradients, patterns,
// clip paths, masks, filters); what SVG cannot express is drawn by the scene painter through
// the raster hooks and embedded as PNG data URLs: the whole page when any visible node uses
// a background blur, glass or is an adjustment layer; single nodes with effects,
// adjustments, live filters, warps, layer blur or fills SVG has no form for. Numbers are
// written with at most two decimals (non-finite as 0); text and attribute values are
// escaped. Coordinates are document pixels.

#include "document/components/resolve.h"
#include "document/document.h"
#include "document/result.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuv::io::svg {

inline constexpr const char* kSceneRendererRequired = "SVG_SCENE_RENDERER_REQUIRED";
inline constexpr const char* kRasterContextUnavailable = "SVG_RASTER_CONTEXT_UNAVAILABLE";
inline constexpr const char* kBitmapEmbeddingUnavailable =
    "SVG bitmap embedding requires a 2D context";

// A picture placed in page pixels.
struct RasterImage {
    std::string dataUrl; // "data:image/png;base64,..."
    doc::Rect box;
};

// Where pixels come from. Each may be empty; a needed hook that is missing or answers
// nothing fails the write with the error named.
struct SvgRasterHooks {
    // An image node's bitmap as a PNG data URL (else its `src` URL is written).
    std::function<std::optional<std::string>(const doc::Node&)> bitmapOf;
    // An image node's mask bitmap as a PNG data URL.
    std::function<std::optional<std::string>(const doc::Node&)> maskOf;
    // One node (and its members) drawn alone at full resolution over its rounded-out
    // transformed bounds (kRasterContextUnavailable).
    std::function<std::optional<RasterImage>(const doc::PageDocument&, const doc::Node&)> rasterOf;
    // The whole page over `box` at scale 1 (kSceneRendererRequired).
    std::function<std::optional<std::string>(const doc::PageDocument&, const doc::Rect& box)>
        rasterSceneOf;
};

struct SvgWriteOptions {
    SvgRasterHooks hooks;
    bool transparent = false; // leave out the page background
    // The page's canvas instances expanded (doc::expandInstances); without it instances
    // are drawn by the node raster fallback.
    const doc::CanvasExpansion* instances = nullptr;
};

// Errors: kSceneRendererRequired, kRasterContextUnavailable.
Result<std::string> writePageSvg(const doc::PageDocument& page, const SvgWriteOptions& options = {});

struct NodesSvgOptions {
    SvgRasterHooks hooks;
    std::string backgroundColor = "transparent";
    const doc::CanvasExpansion* instances = nullptr;
};

// `nodes` (with their members among them) written over their union box, which becomes the
// viewBox. Errors: as writePageSvg.
Result<std::string> writeNodesSvg(const std::vector<doc::NodePtr>& nodes,
                                  const NodesSvgOptions& options = {});

// The node and all its descendants. Errors: "node-not-found", as writePageSvg.
Result<std::string> getNodeSvg(const doc::PageDocument& page, const std::string& id,
                               const NodesSvgOptions& options = {});
// The selected nodes and their descendants, in paint order.
Result<std::string> getSelectedSvg(const doc::PageDocument& page,
                                   const std::vector<std::string>& selection,
                                   const NodesSvgOptions& options = {});

// Whether the page needs the whole-scene fallback, and whether one node needs its own.
bool needsSceneRaster(const doc::PageDocument& page);
bool needsNodeRaster(const doc::Node& node);

} // namespace zuv::io::svg
