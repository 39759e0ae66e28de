#include "tool_registry.h"

#include "brush_tool.h"
#include "curvature_pen_tool.h"
#include "free_pen_tool.h"
#include "path_edit_tool.h"
#include "pen_tool.h"

#include <functional>
#include <map>

namespace zuv::canvas::tools {

namespace {

using Factory = std::function<std::unique_ptr<CanvasTool>()>;

// One line per tool.
const std::map<std::string, Factory, std::less<>>& factories() {
    static const std::map<std::string, Factory, std::less<>> table = {
        {kBrushToolId, [] { return std::make_unique<BrushTool>(false); }},
        {kEraserToolId, [] { return std::make_unique<BrushTool>(true); }},
        {"pen", [] { return std::make_unique<PenTool>(); }},
        {"curvature_pen", [] { return std::make_unique<CurvaturePenTool>(); }},
        {"free_pen", [] { return std::make_unique<FreePenTool>(); }},
        {"path_edit", [] { return std::make_unique<PathEditTool>(); }},
    };
    return table;
}

} // namespace

std::unique_ptr<CanvasTool> makeTool(const std::string& id) {
    auto it = factories().find(id);
    return it == factories().end() ? nullptr : it->second();
}

bool hasTool(const std::string& id) {
    return factories().count(id) > 0;
}

} // namespace zuv::canvas::tools
