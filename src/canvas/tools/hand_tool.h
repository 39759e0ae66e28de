#pragma once
// The hand tool ("hand"): a drag pans the camera by the pointer's movement.

#include "canvas_tool.h"

#include <optional>

namespace zuv::canvas::tools {

class HandTool : public CanvasTool {
  public:
    std::string id() const override { return "hand"; }
    bool press(ToolHost& host, const ToolEvent& e) override;
    void move(ToolHost& host, const ToolEvent& e) override;
    void release(ToolHost& host, const ToolEvent& e) override;
    bool cancel(ToolHost& host) override;
    QCursor cursor() const override { return last_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor; }

  private:
    std::optional<QPointF> last_;
};

} // namespace zuv::canvas::tools
