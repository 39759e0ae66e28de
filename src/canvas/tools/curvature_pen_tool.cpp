/*
 * Passes presses and drags to the inherited draft with the curve tension, read from the settings
 * on each call.
 */
#include "curvature_pen_tool.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas::tools {

namespace {
// std::clamp would let NaN through, hence the finite test; 0 becomes 0.2 and 5 becomes 3.0.
double tensionOf(const ToolSettings& s) {
    return std::isfinite(s.curveTension) ? std::clamp(s.curveTension, 0.2, 3.0) : 1.0;
}
} // namespace

void CurvaturePenTool::pressDraft(ToolHost& host, doc::Point p, const ToolEvent& e) {
    draft_.pressCurvature(p, e.mods & Qt::AltModifier, host.view().zoom,
                          tensionOf(host.settings()));
}

void CurvaturePenTool::dragDraft(ToolHost& host, doc::Point p, const ToolEvent&) {
    draft_.dragCurvature(p, tensionOf(host.settings()));
}

double CurvaturePenTool::popTension(ToolHost& host) const {
    return tensionOf(host.settings());
}

} // namespace zuv::canvas::tools
