#pragma once
// The flattened render scene: one page (or several, for the workspace view) as a flat list
// of elements in paint order, each carrying what the element renderer needs to draw it
// without walking the document again. The page itself is the first element, a frame named
// "frame-{pageId}"; a canvas root contributes no frame and its top-level nodes no parent.

#include "document/document.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::canvas {

struct ElementPaint {
    std::string color;  // the fill or stroke value (solid colour or gradient string)
    double opacity = 1; // 0..1
    // Image fills: the image key, its fit in the box ("fill" stretches, "cover", "contain",
    // "tile"; anything else keeps the image's own size) and the anchor ("top-left" ...
    // "bottom-right", "center").
    std::string imageUrl, imageFit, imagePosition;
    // An `adjustments` record run over the image's pixels before it is drawn; null for none.
    doc::Json imageAdjustments;
};

// Widths of the four sides of a box stroke, document units.
struct SideWidths {
    double top = 0, right = 0, bottom = 0, left = 0;
};

struct ElementStroke {
    std::string color;
    double opacity = 1;
    double width = 0;
    std::string align = "center"; // "inside", "center", "outside"
    std::string lineCap = "butt", lineJoin = "miter";
    double miterLimit = 4;
    std::vector<double> dash;
    std::optional<SideWidths> sideWidths; // boxes only: each side stroked on its own
    // A stroke painted with a gradient (its fill text) or an image (its key, stretched over
    // the element's bounds) instead of `color`. The image wins when it is at hand.
    std::string gradient, imageUrl;
};

struct ElementShadow {
    double offsetX = 0, offsetY = 0, blur = 0, spread = 0;
    uint32_t colour = 0; // premultiplied ARGB, the effect's opacity included
    bool inset = false;
    // Outer shadows: composited onto what lies below with this mode ("pass-through" is
    // plain source-over), and, unless showBehindTransparent, cut out under the element's
    // silhouette so that it shows only around it.
    std::string blendMode = "pass-through";
    bool showBehindTransparent = true;
};

// One layer of scattered noise dots over the element.
struct ElementNoise {
    std::string mode = "single"; // "single", "dual", "multicolor"
    double size = 2;             // dot radius is clamp(0.45 + size x 0.025, 0.25, 3)
    double density = 0.5;        // 0..1
    std::string color = "rgba(0, 0, 0, 0.25)", secondaryColor = "rgba(255, 255, 255, 0.25)";
    double opacity = 0.25; // multicolor: dot opacity is opacity x density
    std::string blendMode = "source-over";
    std::string effectKey; // the entry of effectOrder naming this layer
};

// Extrusion: the shape stamped repeatedly towards `angle` (degrees) up to `distance`.
struct ElementDepth {
    bool enabled = false;
    double distance = 8; // 0..24
    double angle = 45;
    std::string color = "#00000040";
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
    double layerBlur = 0, backgroundBlur = 0; // blur values: sigma is value / 2
    std::vector<ElementNoise> noise;          // at most two layers
    // Effect keys in the order the node lists them; noise layers after "layer-blur" are
    // blurred with the element.
    std::vector<std::string> effectOrder;
    ElementDepth depth;
    // "pass-through" (normal), a native mode name, "plus-lighter" or "plus-darker".
    std::string blendMode = "pass-through";
    // Masks: an "alpha" mask is an image key whose alpha keeps the element's pixels; a
    // "clip" mask names the element whose shape clips this one. Mask elements draw nothing.
    std::string maskId, maskType;
    bool isMask = false;
    // Geometry beyond the box.
    std::string pathData; // SVG path text, box-local (origin at the bounds' top-left)
    bool pathClosed = true;
    std::string fillRule = "nonzero"; // "nonzero", "evenodd"
    int polygonSides = 0;             // polygons: at least 3, default 6
    doc::Json booleanSources;         // boolean: source snapshots relative to the box
    std::string booleanOperation = "union";
    double ellipseInnerRadius = 0; // percent of the radii, 0..99
    double ellipseStartAngle = 0;  // degrees, clockwise from the positive x axis
    double ellipseSweep = 360;     // degrees, -360..360
    std::string imageUrl;          // image nodes: the bitmap's key
    doc::Json imageAdjustments;    // image nodes: run over the bitmap before it is drawn
    // Connections: a cubic curve in document units, stroked with the element's strokes.
    QPointF start, controlStart, controlEnd, end;
    // Text.
    std::string text, textColor, fontFamily, fontWeight;
    double fontSize = 0;
    bool italic = false, underline = false, strikethrough = false;
    double lineHeight = 0; // pixels
    double letterSpacing = 0, paragraphSpacing = 0;
    std::string textAlign = "left", textAlignVertical = "top", textDirection = "horizontal";
    bool textAutoWidth = false;
    int maxLines = 0; // 0: no limit
    bool ellipsis = false;
    bool textVisible = true;
    double textOpacity = 1;
    // Frames.
    std::string title;
    bool isComponent = false, isMainComponent = false, readOnly = false;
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

// Box-local SVG path text of a path ("M x y L ... C ... Z", numbers as the shortest text that
// reads back the same), and its reading: M, L, H, V, C, S, Q, T, Z in either case; arcs and
// malformed data end the path where they start.
std::string svgPathText(const QPainterPath& path);
QPainterPath parseSvgPath(std::string_view text);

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
