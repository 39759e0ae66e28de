#pragma once
// The freeform pen ("free_pen"): a drag lays an anchor whenever the pointer is 6 units
// from the last one; the release gives the anchors curvature handles and finishes the
// path (never filled). Escape or a lost pointer during the drag drops the stroke.

#include "canvas_tool.h"
#include "pen_overlay.h"

#include "document/paths/curvature.h"

namespace zuv::canvas::tools {

class FreePenTool : public CanvasTool {
  public:
    std::string id() const override { return "free_pen"; }
    void deactivate(ToolHost& host) override { cancel(host); }
    bool press(ToolHost& host, const ToolEvent& e) override;
    void move(ToolHost& host, const ToolEvent& e) override;
    void release(ToolHost& host, const ToolEvent& e) override;
    bool keyPress(ToolHost& host, QKeyEvent* e) override;
    bool cancel(ToolHost& host) override;
    void paintOverlay(QPainter& p, const OverlayView& view) const override;

    const doc::paths::FreeformSampler& stroke() const { return sampler_; }

  private:
    doc::paths::FreeformSampler sampler_;
};

} // namespace zuv::canvas::tools
