#pragma once
// Which layer a brush stroke paints on, and the paint layer nodes the brush makes. Plain
// document logic, no Qt.
//
// A paint layer is an image node with `paint` true. The target is the selected paint layer,
// else the topmost paint layer of the page, else a new one made on the first dab. A target
// that is locked (itself or through a container), has its pixels locked or is hidden is not
// painted on, and then nothing else is tried: the stroke does nothing.

#include "document/document.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas::brush {

inline constexpr const char* kPaintLayerName = "Paint";
inline constexpr const char* kEmptyPaintLayerName = "Layer";

bool isPaintLayer(const doc::Node& node);
// Not locked (node or container), pixels not locked, visible (node and containers).
bool canPaintOn(const doc::PageDocument& doc, const doc::Node& node);

struct PaintTarget {
    enum class Kind { None, Layer, NewLayer };
    Kind kind = Kind::None;
    std::string nodeId; // Kind::Layer
};

// `explicitTarget`: a node id given by the caller (beginPaintStroke's target); it must be a
// paint layer that can be painted on. Else the rules above over `selection` (ids).
PaintTarget choosePaintTarget(const doc::PageDocument& doc,
                              const std::vector<std::string>& selection,
                              const std::optional<std::string>& explicitTarget = {});

// A paint layer node over `box` (page units) showing `imageId`.
doc::NodePtr makePaintLayerNode(const doc::Rect& box, const std::string& imageId,
                                const std::string& name = kPaintLayerName);

// `rect` clipped to the page (0, 0, width, height) and rounded outwards to whole units;
// empty when they do not overlap.
doc::Rect clipToPage(const doc::PageDocument& doc, const doc::Rect& rect);

// The pixel size of a paint layer over `box`: one pixel per unit, scaled down to at most
// `maxSide` pixels a side. {0, 0} for an empty box.
struct PixelSize {
    int width = 0, height = 0;
};
PixelSize paintPixelSize(const doc::Rect& box, int maxSide);

struct NewPaintLayer {
    doc::PageDocument doc; // the page with the layer added on top
    doc::NodePtr node;
};
// createEmptyPaintLayer: a page-sized layer named `name` (empty: "Layer") showing `imageId`,
// on top of the page. Nothing for a page without a size.
std::optional<NewPaintLayer> addEmptyPaintLayer(const doc::PageDocument& doc,
                                                const std::string& imageId,
                                                const std::string& name = {});

} // namespace zuv::canvas::brush
