#pragma once
// The brush ("brush", mode "normal") and the eraser ("eraser", destination-out) on the page
// canvas: a press begins a paint stroke, drags paint, the release finishes it with one
// "editor.paint.change" entry. Shift-press draws a straight stroke from the last brush point.
// The settings (width, hardness, opacity, ... and what the bracket keys change) are read from
// ToolSettings at each press. The brush modes other than "normal" are not built here: with
// one of them chosen the brush paints nothing.

#include "canvas_tool.h"

#include "canvas/brush/paint_stroke.h"

#include <optional>

namespace zuv::canvas::tools {

inline constexpr const char* kBrushToolId = "brush";
inline constexpr const char* kEraserToolId = "eraser";

class BrushTool : public CanvasTool {
  public:
    explicit BrushTool(bool eraser = false) : eraser_(eraser) {}
    std::string id() const override { return eraser_ ? kEraserToolId : kBrushToolId; }

    void activate(ToolHost& host) override;
    void deactivate(ToolHost& host) override;
    bool press(ToolHost& host, const ToolEvent& e) override;
    void move(ToolHost& host, const ToolEvent& e) override;
    void release(ToolHost& host, const ToolEvent& e) override;
    bool cancel(ToolHost& host) override;
    // The brush's outline at the pointer: its width, roundness and angle at the zoom.
    void paintOverlay(QPainter& painter, const OverlayView& view) const override;

    const brush::PaintStroke& stroke() const { return stroke_; }
    // Where the last stroke ended: the start of a Shift-press straight stroke.
    std::optional<doc::Point> lastBrushPoint() const { return last_; }

  private:
    void remember();
    void follow(ToolHost& host, const ToolEvent& e);

    bool eraser_;
    brush::PaintStroke stroke_;
    std::optional<doc::Point> last_;
    bool pressed_ = false;
    // The outline: where the pointer is and the brush it shows.
    std::optional<doc::Point> pointer_;
    // What the stroke buffer was last prepared for.
    doc::DocumentPtr preparedDoc_;
    std::vector<std::string> preparedSelection_;
    double outlineWidth_ = 0, outlineRoundness_ = 1, outlineAngle_ = 0;
};

} // namespace zuv::canvas::tools
