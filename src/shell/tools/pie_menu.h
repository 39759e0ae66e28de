#pragma once
// A family's members in a ring around the pointer: a click picks one (its tool becomes
// active) and closes the ring; Escape or a click outside closes it. Members whose tool is
// not built are shown disabled with "Not available yet".

#include "canvas/page/canvas_interaction.h"
#include "canvas/tools/tool_box.h"

#include <QWidget>

class QToolButton;

namespace zuv::shell::tools {

class PieMenu : public QWidget {
    Q_OBJECT
  public:
    PieMenu(canvas::CanvasInteraction& ix, const std::string& familyId, QWidget* parent = nullptr);
    // Opens centred on `globalCentre`.
    void popupAt(QPoint globalCentre);
    const std::vector<QToolButton*>& items() const { return items_; }

  signals:
    void chosen(const QString& toolId);

  private:
    canvas::CanvasInteraction& ix_;
    std::vector<QToolButton*> items_;
};

} // namespace zuv::shell::tools
