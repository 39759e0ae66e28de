#pragma once
// The pen tool ("pen"): clicks place corner anchors, drags pull handles (Alt only the out
// handle, Shift 45-degree steps), a click on the first anchor closes and finishes the
// path, Enter finishes, Backspace removes the last anchor, Escape cancels. The draft is
// drawn as the tool's overlay; only the finished path reaches the document, as one
// "editor.pen.change" entry with the new node selected. The curvature pen derives from it.

#include "canvas_tool.h"
#include "pen_overlay.h"

#include "document/paths/pen_draft.h"
#include "document/paths/pen_node.h"

namespace zuv::canvas::tools {

// A tool's point: the pointer's document point, rounded to the grid when grid snapping is
// on and Ctrl/Cmd is not held.
doc::Point toolPoint(ToolHost& host, const ToolEvent& e);
// The pen style from the settings; `shapeMode` fills in pen mode "shape".
doc::paths::PenStyle penStyle(const ToolSettings& s, bool shapeMode);
// Adds the pen node built from `anchors` to the shown page as one "editor.pen.change"
// entry, selected. False (nothing changes) with fewer than two anchors or no page.
bool commitPenPath(ToolHost& host, const doc::paths::PenAnchors& anchors,
                   const doc::paths::PenStyle& style);

class PenTool : public CanvasTool {
  public:
    std::string id() const override { return "pen"; }
    void deactivate(ToolHost& host) override;
    bool press(ToolHost& host, const ToolEvent& e) override;
    void move(ToolHost& host, const ToolEvent& e) override;
    void release(ToolHost& host, const ToolEvent& e) override;
    bool keyPress(ToolHost& host, QKeyEvent* e) override;
    bool cancel(ToolHost& host) override;
    void paintOverlay(QPainter& p, const OverlayView& view) const override;

    // The editor's pen operations (`finishPen`, `cancelDraft`, `popDraftAnchor`).
    bool finishPen(ToolHost& host);
    bool cancelDraft(ToolHost& host);
    // False when the draft is gone afterwards (popping its only anchor cancels it).
    bool popDraftAnchor(ToolHost& host);
    const doc::paths::PenDraft& draft() const { return draft_; }

  protected:
    virtual void pressDraft(ToolHost& host, doc::Point p, const ToolEvent& e);
    virtual void dragDraft(ToolHost& host, doc::Point p, const ToolEvent& e);
    virtual double popTension(ToolHost&) const { return 0; }

    doc::paths::PenDraft draft_;
    PenDraftLayer layer_;
};

} // namespace zuv::canvas::tools
