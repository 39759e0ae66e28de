#pragma once
// The View menu's canvas items: zoom in and out, fit, 100 % and selection; rulers, guides
// (shown, cleared), the grid with its sizes ("{size} px": 8, 16, 32, 64), snap to grid and
// snapping as a whole. Check marks follow the canvas each time the menu opens; the local
// settings among them ("zuv.editor.showRulers", "zuv.editor.showGuides",
// "zuv.editor.snapToGrid", "zuv.editor.gridSize") are stored through the editor screen.

#include "editor_screen.h"

class QMenu;

namespace zuv::shell::root {

inline constexpr double kGridMenuSizes[] = {8, 16, 32, 64};

// Adds the items to `menu`; `editor` must outlive it.
void addCanvasViewItems(QMenu* menu, EditorScreen& editor);

} // namespace zuv::shell::root
