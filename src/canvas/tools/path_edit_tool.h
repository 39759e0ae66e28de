#pragma once
// Path editing ("path_edit") of the selected pen path: anchors selected and dragged,
// Alt-press converts an anchor, handles dragged (mirrored unless Alt, Shift for 45
// degrees), a press on a segment inserts an anchor there and drags it, the sub-tools
// (ToolSettings::penSubTool) bend, cut and lasso; arrows nudge (Shift x10), Backspace
// deletes. Each change is one "editor.pen.change" entry. Escape or Ctrl/Cmd+Enter ends the
// edit, as does a press on another node (the select tool takes over).

#include "canvas_tool.h"
#include "pen_overlay.h"

#include "document/paths/path_edit_session.h"

#include <optional>

namespace zuv::canvas::tools {

// Whether Enter or a double-click edits `node` as a path: a pen path, not locked (nor by an
// ancestor), not hidden.
bool canEditPath(const doc::Node& node, const viewport::PageTree& tree);

// Whole-path commands on the selected pen path (the tool options and the Path menu): one
// "editor.pen.change" entry when the path changed (simplify: when its anchor count did).
// False when nothing changed or the selection is no unlocked pen path.
bool smoothSelectedPath(ToolHost& host, double amount);
bool simplifySelectedPath(ToolHost& host, double tolerance = 1);
bool pathToShape(ToolHost& host);

class PathEditTool : public CanvasTool {
  public:
    std::string id() const override { return "path_edit"; }
    void activate(ToolHost& host) override;
    bool press(ToolHost& host, const ToolEvent& e) override;
    void move(ToolHost& host, const ToolEvent& e) override;
    void release(ToolHost& host, const ToolEvent& e) override;
    bool doubleClick(ToolHost& host, const ToolEvent& e) override;
    bool keyPress(ToolHost& host, QKeyEvent* e) override;
    bool cancel(ToolHost& host) override;
    void paintOverlay(QPainter& p, const OverlayView& view) const override;

    // The editor's operations on the edited path.
    bool beginEdit(ToolHost& host, const std::string& id);
    void endEdit(ToolHost& host);
    bool deleteActiveAnchor(ToolHost& host);
    bool convertActiveAnchor(ToolHost& host, std::string_view type);
    bool nudgeActiveAnchor(ToolHost& host, double dx, double dy);
    // The edited path broken at its active anchor.
    bool breakSelectedPathAtAnchor(ToolHost& host);
    const doc::paths::PathEditSession& session() const { return session_; }

  private:
    // The stored node again (undo, another edit); false when it is gone.
    bool refresh(ToolHost& host);
    bool commitNow(ToolHost& host);
    void preview(ToolHost& host);

    doc::paths::PathEditSession session_{nullptr};
    std::optional<doc::Point> hover_;
    double zoom_ = 1;
};

} // namespace zuv::canvas::tools
