#pragma once
// The line and arrow tools: a press places a two-point path at the point, the end follows
// the pointer (Shift in 45° steps, Alt from the centre, grid snapping unless Ctrl), and the
// release keeps a line of at least 4 units with one "editor.drawing.change" entry, selected,
// and returns to select. Shorter ones roll back without an entry.

#include "canvas_tool.h"

#include "document/draw/line_draw.h"
#include "document/draw/shape_draw.h"

#include <optional>

namespace zuv::canvas::tools {

class LineTool : public CanvasTool {
  public:
    explicit LineTool(bool arrow) : arrow_(arrow) {}
    std::string id() const override { return arrow_ ? "arrow" : "line"; }

    void deactivate(ToolHost& host) override;
    bool press(ToolHost& host, const ToolEvent& e) override;
    void move(ToolHost& host, const ToolEvent& e) override;
    void release(ToolHost& host, const ToolEvent& e) override;
    bool cancel(ToolHost& host) override;

  private:
    doc::draw::LineOptions options(ToolHost& host) const;

    bool arrow_;
    std::optional<doc::draw::Drawn> drawn_;
    doc::DocumentPtr before_;
    doc::Point start_;
    std::pair<doc::Point, doc::Point> ends_;
    doc::NodePtr current_;
};

} // namespace zuv::canvas::tools
