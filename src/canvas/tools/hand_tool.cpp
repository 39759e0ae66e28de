/*
 * Pans the camera by the stage-pixel step between samples; last_ is both the previous position and
 * the sign that a drag runs.
 */
#include "hand_tool.h"

#include <cmath>

namespace zuv::canvas::tools {

bool HandTool::press(ToolHost&, const ToolEvent& e) {
    if (e.button != Qt::LeftButton) return false;
    last_ = e.stage;
    return true;
}

void HandTool::move(ToolHost& host, const ToolEvent& e) {
    if (!last_ || !(e.buttons & Qt::LeftButton)) return;
    QPointF delta = e.stage - *last_;
    // last_ is kept here, so the next finite sample covers the gap.
    if (!std::isfinite(delta.x()) || !std::isfinite(delta.y())) return;
    last_ = e.stage;
    if (!delta.isNull()) host.panBy(delta);
}

void HandTool::release(ToolHost& host, const ToolEvent& e) {
    if (!last_) return;
    // Qt leaves the released button out of buttons; without adding it move would skip the final
    // step.
    ToolEvent last = e;
    last.buttons |= Qt::LeftButton;
    move(host, last);
    last_.reset();
}

bool HandTool::cancel(ToolHost&) {
    if (!last_) return false;
    last_.reset();
    return true;
}

} // namespace zuv::canvas::tools
