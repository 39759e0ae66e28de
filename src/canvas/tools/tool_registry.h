#pragma once
// Makes the drawing tool behind a tool id. The select tool is the canvas's own
// (CanvasInteraction), so "select" has no object here; nor does an id whose behaviour is
// not built, which the tool box shows disabled.

#include "canvas_tool.h"

#include <memory>
#include <string>

namespace zuv::canvas::tools {

// A new tool for `id`, or null for "select" and for ids without a tool.
std::unique_ptr<CanvasTool> makeTool(const std::string& id);

// Whether makeTool gives a tool for `id` (without making one).
bool hasTool(const std::string& id);

} // namespace zuv::canvas::tools
