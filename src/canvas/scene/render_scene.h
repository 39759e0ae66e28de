#pragma once
// The flattened render scene: one page (or several, for the workspace view) as a flat list
// of elements in paint order, each carrying what the element renderer needs to draw it
// without walking the document again. The page itself is the first element, a frame named
// "frame-{pageId}"; a canvas root contributes no frame and its top-level nodes no parent.

#include "document/document.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas {

struct ElementPaint {
    std::string color;  // the fill or stroke value (solid colour or gradient string)
    double opacity = 1; // 0..1
    std::string imageUrl, imageFit, imagePosition;
};

struct ElementStroke {
    std::string color;
    double opacity = 1;
    double width = 0;
    std::string align = "center"; // "inside", "center", "outside"
    std::string lineCap = "butt", lineJoin = "miter";
    double miterLimit = 4;
    std::vector<double> dash;
};

struct ElementShadow {
    double offsetX = 0, offsetY = 0, blur = 0, spread = 0;
    uint32_t colour = 0; // premultiplied ARGB, the effect's opacity included
    bool inset = false;
};

struct RenderElement {
    std::string id, parentId;
    std::string kind = "node"; // "frame", "node", "connection", "overlay"
    std::string shape;         // nodes: "rect", "ellipse", "polygon", "path", "text", ...
    std::string nodeType;      // the node's kind name
    QRectF bounds;             // document units, page offset applied
    bool visible = true;
    double opacity = 1;
    double rotation = 0;
    bool flipX = false, flipY = false;
    int zIndex = 0;
    bool clipContent = false;
    std::array<double, 4> cornerRadii{}; // top-left, top-right, bottom-right, bottom-left
    std::vector<ElementPaint> fills;     // first entry ends on top
    std::vector<ElementStroke> strokes;
    std::vector<ElementShadow> shadows;
    double layerBlur = 0, backgroundBlur = 0;
    std::string blendMode = "source-over";
    bool isMask = false;
    // Text.
    std::string text, textColor, fontFamily, fontWeight;
    double fontSize = 0;
    int maxLines = 0; // 0: no limit
    // Frames.
    std::string title;
    bool isComponent = false, readOnly = false;
    // The node the element stands for (geometry is taken from it); null for the page frame.
    doc::NodePtr source;
};

struct RenderScene {
    uint64_t revision = 0;
    std::string backgroundColor = "#F4F4F5";
    std::string gridMode = "dots"; // "dots", "lines", "none"
    std::vector<RenderElement> elements;
};

// One page as it enters the scene: its document, id, title and place in the workspace.
struct ScenePage {
    const doc::PageDocument* doc = nullptr;
    std::string id;
    std::string title;
    QPointF offset;
};

// Appends the page's elements (page frame first) to `scene`.
void appendPageElements(RenderScene& scene, const ScenePage& page);
RenderScene buildRenderScene(const std::vector<ScenePage>& pages, uint64_t revision = 0);

// Why a document must stay on the scene painter, or nullopt when the element renderer can
// draw it. Asking the element renderer to draw it fails with kMediaDocumentError.
inline constexpr const char* kMediaDocumentError =
    "Media and motion documents require the Canvas2D renderer";
std::optional<std::string> mediaOrMotionReason(const doc::PageDocument& doc);

// Workspace placement: pages at their stored positions, the others side by side from left
// to right (or top to bottom) after the previous one with a gap of 80 units.
inline constexpr double kWorkspaceGap = 80;
struct WorkspacePage {
    QSizeF size;
    std::optional<QPointF> stored;
};
std::vector<QPointF> layoutWorkspace(const std::vector<WorkspacePage>& pages,
                                     bool vertical = false);

} // namespace zuv::canvas
