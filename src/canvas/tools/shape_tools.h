#pragma once
// The shape tools: "rect", "ellipse", "frame", "section", "polygon" and "star". A press
// places the node with a zero box (in the frame under the point) and selects it; the drag
// sets its box (Shift square for the shapes, Alt from the centre, grid snapping unless Ctrl,
// frames and sections snapping as a corner resize with smart guides); the release keeps it
// when both sides reach 4 units, with frame adoption and one "editor.drawing.change" entry,
// and returns to select; otherwise the drawing rolls back and no entry is made.

#include "canvas_tool.h"

#include "document/draw/shape_draw.h"

#include <optional>
#include <string>

namespace zuv::canvas::tools {

enum class ShapeKind { Rect, Ellipse, Frame, Section, Polygon, Star };

inline constexpr const char* kDrawingHistoryName = "editor.drawing.change";

// The tool id of a kind and back.
std::string shapeToolId(ShapeKind kind);
std::optional<ShapeKind> shapeKindOf(const std::string& toolId);

// The grid a tool point snaps to: none with Ctrl or snapping off, else the grid size
// (8 when none is set).
std::optional<double> toolGrid(const viewport::SnapOptions& o, Qt::KeyboardModifiers mods);

// The end of a drawing that kept its node: the node finished into `before` (parent and
// frame adoption, draw::finishDrawn), committed as the drawing's one entry with `id`
// selected, and the tool back at select. Anything refused rolls the drawing back.
void commitDrawnNode(ToolHost& host, const doc::PageDocument& before, doc::NodePtr node,
                     doc::Point pressPoint, const std::string& id);

class ShapeTool : public CanvasTool {
  public:
    explicit ShapeTool(ShapeKind kind) : kind_(kind) {}
    std::string id() const override { return shapeToolId(kind_); }

    void deactivate(ToolHost& host) override;
    bool press(ToolHost& host, const ToolEvent& e) override;
    void move(ToolHost& host, const ToolEvent& e) override;
    void release(ToolHost& host, const ToolEvent& e) override;
    bool cancel(ToolHost& host) override;
    void paintOverlay(QPainter& p, const OverlayView& view) const override;

    bool drawing() const { return drawn_.has_value(); }

  private:
    doc::NodePtr startNode(ToolHost& host, doc::Point p) const;
    doc::Rect boxFor(ToolHost& host, const ToolEvent& e);

    ShapeKind kind_;
    std::optional<doc::draw::Drawn> drawn_;
    doc::DocumentPtr before_;
    doc::Point start_;
    doc::NodePtr current_;
    std::vector<viewport::SnapMark> marks_;
    bool snapped_ = false;
};

} // namespace zuv::canvas::tools
