#pragma once
// Node creation of the drawing tools: a shape, frame or section placed at a point with a
// zero box, its box set while the drag runs, and the finished node inserted with frame
// adoption. Plain functions on page documents; page units throughout.

#include "document/document.h"
#include "document/geometry.h"
#include "document/edit/edit_types.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::draw {

// The smallest side a drawn node keeps (units); smaller ones are discarded.
inline constexpr double kMinDrawnSide = 4;

struct ShapeOptions {
    std::optional<std::string> intoFrame; // parent; none: the frame under the point
    std::string fill = "#999999";
    std::string stroke = "#FFFFFF";
    double strokeWidth = 0;
    std::string strokeDash = "solid";
    double opacity = 1;
};

struct FrameOptions {
    std::optional<std::string> intoFrame;
};

// A drawn node in its document: `index` is its place in `doc.nodes`.
struct Drawn {
    PageDocument doc;
    std::string id;
    size_t index = 0;
};

// New nodes with a zero box at `p` (not yet in a document).
NodePtr rectNodeAt(Point p, const ShapeOptions& o);
NodePtr ellipseNodeAt(Point p, const ShapeOptions& o);
// A frame: named "Frame", `isFrame`, filled with `pageBackground` ("#FFFFFF" when it is
// transparent or no colour) at fill opacity 1.
NodePtr frameNodeAt(Point p, const std::string& pageBackground);
// A section: "Section {n}", no clipping, fill "#000000" at 0.14, stroke "#000000" at 0.18,
// stroke width 1, corner radius 8.
NodePtr sectionNodeAt(Point p, int n);

// Inserts a node placed at `p`: into `intoFrame`, else the frame under the point, else the
// page. Errors are the edit codes.
Result<Drawn> placeAt(const PageDocument& doc, NodePtr node, Point p,
                      const std::optional<std::string>& intoFrame);

Result<Drawn> addRectAt(const PageDocument& doc, Point p, const ShapeOptions& o);
Result<Drawn> addEllipseAt(const PageDocument& doc, Point p, const ShapeOptions& o);
Result<Drawn> addFrameAt(const PageDocument& doc, Point p, const FrameOptions& o = {});
Result<Drawn> addSectionAt(const PageDocument& doc, Point p, const FrameOptions& o = {});

// The sections already in the page.
int sectionCount(const PageDocument& doc);
// The page's background colour as a frame takes it.
std::string frameFillOf(const PageDocument& doc);

// The node with its box set to `box` (a poly's points rebuilt for it). Null when the box
// is not finite.
NodePtr withDrawnBox(const Node& node, const Rect& box);

// The document with the drawn node replaced (same place): what a drag preview shows.
PageDocument withDrawnNode(const Drawn& drawn, NodePtr node);

// Finishes a drawing: `node` (with its final box) goes into `before` as placeAt put it,
// and a frame or section adopts the siblings its rules allow. Selection: the node.
edit::EditOutcome finishDrawn(const PageDocument& before, NodePtr node, Point pressPoint);

// The box of a drag from `start` to `p`: Shift squares it (the larger side, signs kept),
// Alt draws from the centre. Normalised to a positive size.
Rect dragBox(Point start, Point p, bool square, bool fromCentre);

// A point rounded to the grid of size `grid` (> 0; else unchanged).
Point snapToGrid(Point p, double grid);
// A box whose x, y, width and height are rounded to the grid.
Rect snapBoxToGrid(const Rect& r, double grid);

} // namespace zuv::doc::draw
