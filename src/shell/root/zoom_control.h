#pragma once
// The zoom control in the canvas's bottom-right corner: zoom out, the zoom percentage (a
// menu with fit, 100 % and selection), zoom in, and fit. It acts on the canvas
// interaction's camera and shows the zoom the camera has after every change.

#include "canvas/page/canvas_interaction.h"
#include "canvas/page/canvas_workspace.h"

#include <QPointer>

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
    // While `workspace` is shown, fit, 100 % and the steps act on the workspace (all the
    // project's pages); null: always on the page canvas.
    void setWorkspace(canvas::WorkspaceCanvas* workspace);
    // What the buttons do: a zoom step (1.25^n), fit, 100 %, on the page or the workspace.
    void step(double n);
    void fit();
    void hundred();
    QString percentText() const;

  private:
    bool onWorkspace() const { return workspace_ && !workspace_->isHidden(); }

    canvas::CanvasInteraction& ix_;
    QPointer<canvas::WorkspaceCanvas> workspace_;
    QToolButton* percent_ = nullptr;
};

// The zoom as the control shows it: whole percents, at least "1%".
QString zoomPercentText(double zoom);

} // namespace zuv::shell::root
