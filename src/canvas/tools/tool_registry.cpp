/*
 * Turns a tool id into a newly built tool by looking it up in one table of factories. makeTool
 * runs the factory it finds, while hasTool only tests for the key, so the two agree on every id.
 * Tools are not kept here: each successful makeTool call gives a separate object that the caller
 * owns.
 */
#include "tool_registry.h"

#include "brush_tool.h"
#include "eyedropper_tool.h"
#include "hand_tool.h"
#include "line_tools.h"
#include "shape_tools.h"
#include "curvature_pen_tool.h"
#include "free_pen_tool.h"
#include "path_edit_tool.h"
#include "pen_tool.h"
#include "text_tool.h"

#include <functional>
#include <map>

namespace zuv::canvas::tools {

namespace {

using Factory = std::function<std::unique_ptr<CanvasTool>()>;

// One line per tool.
const std::map<std::string, Factory, std::less<>>& factories() {
    // Built on the first call and kept until the program ends. Some entries share a class and
    // differ only in the argument, such as false for the line and true for the arrow. Keys must be
    // unique, since a map keeps one entry per key and drops a duplicate without an error.
    static const std::map<std::string, Factory, std::less<>> table = {
        {kBrushToolId, [] { return std::make_unique<BrushTool>(false); }},
        {kEraserToolId, [] { return std::make_unique<BrushTool>(true); }},
        {"rect", [] { return std::make_unique<ShapeTool>(ShapeKind::Rect); }},
        {"ellipse", [] { return std::make_unique<ShapeTool>(ShapeKind::Ellipse); }},
        {"frame", [] { return std::make_unique<ShapeTool>(ShapeKind::Frame); }},
        {"section", [] { return std::make_unique<ShapeTool>(ShapeKind::Section); }},
        {"polygon", [] { return std::make_unique<ShapeTool>(ShapeKind::Polygon); }},
        {"star", [] { return std::make_unique<ShapeTool>(ShapeKind::Star); }},
        {"line", [] { return std::make_unique<LineTool>(false); }},
        {"arrow", [] { return std::make_unique<LineTool>(true); }},
        {"hand", [] { return std::make_unique<HandTool>(); }},
        {"dropper", [] { return std::make_unique<EyedropperTool>(); }},
        {"pen", [] { return std::make_unique<PenTool>(); }},
        {"curvature_pen", [] { return std::make_unique<CurvaturePenTool>(); }},
        {"free_pen", [] { return std::make_unique<FreePenTool>(); }},
        {"path_edit", [] { return std::make_unique<PathEditTool>(); }},
        {kTextToolId, [] { return std::make_unique<TextTool>(); }},
    };
    return table;
}

} // namespace

std::unique_ptr<CanvasTool> makeTool(const std::string& id) {
    auto it = factories().find(id);
    // An id that is not in the table gives null, not an exception, so the caller must test the
    // result before using it.
    return it == factories().end() ? nullptr : it->second();
}

bool hasTool(const std::string& id) {
    return factories().count(id) > 0;
}

} // namespace zuv::canvas::tools
