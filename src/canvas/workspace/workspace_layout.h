#pragma once
// Where the pages of the workspace view stand, and the colour behind them.

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas {

inline constexpr double kWorkspaceGap = 80; // document units between automatic placements
inline constexpr const char* kDefaultCanvasColour = "#F4F4F5";

struct WorkspacePage {
    QSizeF size; // document units
    std::optional<QPointF> stored;
};

// Pages at their stored positions, the others side by side from left to right (or top to
// bottom) after the furthest edge so far, kWorkspaceGap apart. Document units.
std::vector<QPointF> layoutWorkspace(const std::vector<WorkspacePage>& pages,
                                     bool vertical = false);

// The document's background colour when it reads as one, else the editor surface's colour
// when it is not fully transparent, else kDefaultCanvasColour.
QColor workspaceBackground(const std::string& documentBackground, const QColor& surface);

} // namespace zuv::canvas
