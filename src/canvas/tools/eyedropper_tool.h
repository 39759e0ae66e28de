#pragma once
// The eyedropper ("dropper"): a press (and a drag) sets the foreground colour from the
// composited colour the canvas shows at the point.

#include "canvas_tool.h"

namespace zuv::canvas::tools {

class EyedropperTool : public CanvasTool {
  public:
    std::string id() const override { return "dropper"; }
    bool press(ToolHost& host, const ToolEvent& e) override;
    void move(ToolHost& host, const ToolEvent& e) override;
    void release(ToolHost&, const ToolEvent&) override { pressed_ = false; }
    bool cancel(ToolHost&) override {
        bool was = pressed_;
        pressed_ = false;
        return was;
    }

  private:
    void sample(ToolHost& host, QPointF stage);
    bool pressed_ = false;
};

} // namespace zuv::canvas::tools
