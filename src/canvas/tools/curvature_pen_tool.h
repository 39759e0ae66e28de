#pragma once
// The curvature pen ("curvature_pen"): clicks place anchors and the handles follow the
// curvature rule with the curve tension setting after every change; Alt-click places a
// corner; dragging moves the anchor just placed. Keys, closing and finishing as the pen.

#include "pen_tool.h"

namespace zuv::canvas::tools {

class CurvaturePenTool : public PenTool {
  public:
    std::string id() const override { return "curvature_pen"; }

  protected:
    void pressDraft(ToolHost& host, doc::Point p, const ToolEvent& e) override;
    void dragDraft(ToolHost& host, doc::Point p, const ToolEvent& e) override;
    double popTension(ToolHost& host) const override;
};

} // namespace zuv::canvas::tools
