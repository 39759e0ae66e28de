#include "brush_tool.h"

namespace zuv::canvas::tools {

void BrushTool::remember() {
    if (std::optional<doc::Point> p = stroke_.lastPoint()) last_ = p;
}

void BrushTool::deactivate(ToolHost& host) {
    if (!stroke_.active()) return;
    remember();
    stroke_.finish(host);
    pressed_ = false;
}

bool BrushTool::press(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton) return false;
    if (stroke_.active()) stroke_.finish(host); // a press without the release before it
    pressed_ = true;
    // Only the normal mode paints; the retouching modes belong to the image workspace.
    if (!eraser_ && host.settings().brushMode != "normal") return true;
    brush::StrokeSettings s = brush::strokeSettings(host.settings(), eraser_, e.tablet);
    if (!stroke_.begin(host, std::nullopt, s)) return true; // no usable target: nothing
    if ((e.mods & Qt::ShiftModifier) && last_)
        stroke_.straight(host, *last_, e.doc, e.pressure);
    else
        stroke_.to(host, e.doc, e.pressure);
    return true;
}

void BrushTool::move(ToolHost& host, const ToolEvent& e) {
    if (!pressed_ || !(e.buttons & Qt::LeftButton) || !stroke_.active()) return;
    stroke_.to(host, e.doc, e.pressure);
}

void BrushTool::release(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (!stroke_.active()) return;
    stroke_.to(host, e.doc, e.pressure);
    remember();
    stroke_.finish(host);
}

bool BrushTool::cancel(ToolHost& host) {
    pressed_ = false;
    if (!stroke_.active()) return false;
    stroke_.cancel(host);
    return true;
}

} // namespace zuv::canvas::tools
