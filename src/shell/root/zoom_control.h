#pragma once
// The zoom control in the canvas's bottom-right corner: zoom out, the zoom percentage (a
// menu with fit, 100 % and selection), zoom in, and fit. It acts on the canvas
// interaction's camera and shows the zoom the camera has after every change.

#include "canvas/page/canvas_interaction.h"

#include <QFrame>

class QToolButton;

namespace zuv::shell::root {

class ZoomControl : public QFrame {
    Q_OBJECT
  public:
    // `interaction` must outlive the control.
    explicit ZoomControl(canvas::CanvasInteraction& interaction, QWidget* parent = nullptr);
    // Shows the camera's zoom now ("72%").
    void refresh();
    QString percentText() const;

  private:
    canvas::CanvasInteraction& ix_;
    QToolButton* percent_ = nullptr;
};

// The zoom as the control shows it: whole percents, at least "1%".
QString zoomPercentText(double zoom);

} // namespace zuv::shell::root
