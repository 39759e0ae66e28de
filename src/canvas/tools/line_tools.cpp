/*
 * Draws a two-point path by dragging. A press opens a drawing on the host and places a zero-length
 * node in the page, a move rebuilds that node from the fixed start and the pointer and previews
 * it, and the release either hands the last node to commitDrawnNode or rolls the drawing back. A
 * set drawn_ means a drag is under way; move, release and cancel do nothing without it.
 */
#include "line_tools.h"

#include "shape_tools.h"

#include <cmath>

namespace zuv::canvas::tools {

namespace draw = doc::draw;

// Read again on each move, so a setting changed during the drag shows in the next preview.
draw::LineOptions LineTool::options(ToolHost& host) const {
    const ToolSettings& s = host.settings();
    draw::LineOptions o;
    o.stroke = s.foreground;
    o.strokeWidth = s.penStrokeWidth;
    o.strokeDash = s.shapeStrokeDash;
    o.arrow = arrow_;
    o.arrowSize = s.arrowSize;
    o.arrowStart = s.arrowStart;
    o.arrowEnd = s.arrowEnd;
    o.arrowHead = s.arrowHead;
    return o;
}

bool LineTool::press(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton) return false;
    if (drawn_) cancel(host);
    doc::DocumentPtr d = host.document();
    if (!d || !std::isfinite(e.doc.x) || !std::isfinite(e.doc.y)) return true;
    std::optional<double> grid = toolGrid(host.snapOptions(), e.mods);
    start_ = grid ? draw::snapToGrid(e.doc, *grid) : e.doc;
    ends_ = {start_, start_};
    // The node is built before beginDrawing, so a failure here leaves no open drawing behind; a
    // failure of placeAt below has to cancel the one just opened.
    doc::NodePtr node = draw::lineNode(start_, start_, options(host));
    if (!node || !host.beginDrawing(kDrawingHistoryName)) return true;
    auto placed = draw::placeAt(*d, node, start_, std::nullopt);
    if (!placed) {
        host.cancelDrawing();
        return true;
    }
    before_ = d;
    drawn_ = std::move(placed.value());
    current_ = drawn_->doc.nodes[drawn_->index];
    if (!host.previewDrawing(std::make_shared<const doc::PageDocument>(drawn_->doc))) {
        drawn_.reset();
        return true;
    }
    viewport::SelectionState sel = host.selection();
    sel.ids = {drawn_->id};
    sel.group.reset();
    host.setSelection(sel);
    return true;
}

void LineTool::move(ToolHost& host, const ToolEvent& e) {
    if (!drawn_ || !(e.buttons & Qt::LeftButton)) return;
    if (!std::isfinite(e.doc.x) || !std::isfinite(e.doc.y)) return;
    std::optional<double> grid = toolGrid(host.snapOptions(), e.mods);
    doc::Point p = grid ? draw::snapToGrid(e.doc, *grid) : e.doc;
    ends_ = draw::lineEnds(start_, p, e.mods & Qt::ShiftModifier, e.mods & Qt::AltModifier);
    // Shift and Alt can put the ends elsewhere than the snapped pointer, so both are snapped
    // again.
    if (grid) ends_ = {draw::snapToGrid(ends_.first, *grid), draw::snapToGrid(ends_.second, *grid)};
    const doc::Node& was = *drawn_->doc.nodes[drawn_->index];
    // Keeps the id and parent of the placed node, so that the new line takes its place in the page
    // instead of adding a second one.
    doc::NodePtr next = draw::lineNode(ends_.first, ends_.second, options(host), was.id(),
                                       was.parentId());
    if (!next) return;
    current_ = next;
    if (!host.previewDrawing(
            std::make_shared<const doc::PageDocument>(draw::withDrawnNode(*drawn_, next))))
        drawn_.reset();
}

void LineTool::release(ToolHost& host, const ToolEvent& e) {
    if (!drawn_) return;
    ToolEvent last = e;
    // A release event no longer lists the released button, and move ignores events without it;
    // setting it lets the final pointer position count.
    last.buttons |= Qt::LeftButton;
    move(host, last);
    if (!drawn_) return;
    std::string id = drawn_->id;
    // Cleared before the commit: if the commit switches tools, deactivate calls cancel, which then
    // finds no drag and leaves the finished line alone.
    drawn_.reset();
    // A drag from (0, 0) to (3, 0) has length 3, under the 4-unit minimum, and is rolled back.
    if (!current_ || draw::lineLength(ends_) < draw::kMinDrawnSide) {
        host.cancelDrawing();
        return;
    }
    std::shared_ptr<const doc::PageDocument> before = std::move(before_);
    commitDrawnNode(host, *before, current_, start_, id);
}

bool LineTool::cancel(ToolHost& host) {
    if (!drawn_) return false;
    drawn_.reset();
    before_.reset();
    host.cancelDrawing();
    return true;
}

void LineTool::deactivate(ToolHost& host) {
    cancel(host);
}

} // namespace zuv::canvas::tools
