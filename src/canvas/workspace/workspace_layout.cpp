/*
 * Places pages along one axis in a single pass and picks the colour behind them from an ordered
 * list of fallbacks.
 */
#include "workspace_layout.h"

#include "document/paint/colour.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

std::vector<QPointF> layoutWorkspace(const std::vector<WorkspacePage>& pages, bool vertical) {
    std::vector<QPointF> out;
    out.reserve(pages.size());
    double cursor = 0;
    for (const WorkspacePage& p : pages) {
        QPointF at = p.stored ? *p.stored : (vertical ? QPointF(0, cursor) : QPointF(cursor, 0));
        out.push_back(at);
        const double extent = vertical ? at.y() + p.size.height() : at.x() + p.size.width();
        // The max keeps the cursor from moving back past an earlier edge. A horizontal page stored
        // at x 500 with width 100 sends the next automatic page to 680.
        cursor = std::max(cursor, extent + kWorkspaceGap);
    }
    return out;
}

QColor workspaceBackground(const std::string& documentBackground, const QColor& surface) {
    if (!documentBackground.empty())
        if (auto c = doc::paint::parseColour(documentBackground))
            return QColor(c->r, c->g, c->b, std::clamp(int(std::lround(c->a * 255)), 0, 255));
    if (surface.isValid() && surface.alpha() > 0) return surface;
    return QColor(kDefaultCanvasColour);
}

} // namespace zuv::canvas
