/*
 * Copies the colour shown under the pointer into the foreground setting on a left press and during
 * the drag.
 */
#include "eyedropper_tool.h"

namespace zuv::canvas::tools {

void EyedropperTool::sample(ToolHost& host, QPointF stage) {
    std::string c = host.colourAt(stage);
    // An unchanged colour returns early, sparing the options bar an update.
    if (c.empty() || c == host.settings().foreground) return;
    host.settings().foreground = c;
    host.settingsChanged();
}

bool EyedropperTool::press(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton) return false;
    pressed_ = true;
    sample(host, e.stage);
    return true;
}

void EyedropperTool::move(ToolHost& host, const ToolEvent& e) {
    if (pressed_ && (e.buttons & Qt::LeftButton)) sample(host, e.stage);
}

} // namespace zuv::canvas::tools
