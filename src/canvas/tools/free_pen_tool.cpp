/*
 * Samples a left drag into anchors and commits them as an unfilled pen path on release. The
 * sampler's active state is the only record of a running drag: press starts it, and move, release,
 * Escape and cancel do nothing without it.
 */
#include "free_pen_tool.h"

#include "pen_tool.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace zuv::canvas::tools {

bool FreePenTool::press(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton) return false;
    doc::Point p = toolPoint(host, e);
    // The press is taken but no stroke starts, so the moves and the release after it are ignored.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return true;
    sampler_.start(p);
    host.overlayChanged();
    return true;
}

void FreePenTool::move(ToolHost& host, const ToolEvent& e) {
    if (!sampler_.active() || !(e.buttons & Qt::LeftButton)) return;
    if (sampler_.add(toolPoint(host, e))) host.overlayChanged();
}

void FreePenTool::release(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton || !sampler_.active()) return;
    const ToolSettings& s = host.settings();
    // Guards against NaN, which std::clamp would pass on.
    double tension = std::isfinite(s.curveTension) ? std::clamp(s.curveTension, 0.2, 3.0) : 1;
    doc::paths::PenAnchors anchors = sampler_.finish(toolPoint(host, e), tension);
    host.overlayChanged();
    commitPenPath(host, anchors, penStyle(s, false));
}

bool FreePenTool::keyPress(ToolHost& host, QKeyEvent* e) {
    // Without a stroke Escape is left to the canvas.
    if (e->key() != Qt::Key_Escape || !sampler_.active()) return false;
    return cancel(host);
}

bool FreePenTool::cancel(ToolHost& host) {
    if (!sampler_.active()) return false;
    sampler_.clear();
    host.overlayChanged();
    return true;
}

void FreePenTool::paintOverlay(QPainter& p, const OverlayView& view) const {
    PenDraftMarks marks;
    marks.anchors = &sampler_.anchors();
    marks.rubberBand = false;
    paintPenDraft(p, view, marks);
}

} // namespace zuv::canvas::tools
