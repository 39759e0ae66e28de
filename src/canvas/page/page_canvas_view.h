#pragma once
// A thin widget over a PageCanvas: shows its current frame (device pixels, drawn at the
// widget's device pixel ratio), hands the widget's size and ratio to the canvas and repaints
// when the canvas painted a frame. No tools or input handling.

#include "page_canvas.h"

#include <QPointer>
#include <QWidget>

namespace zuv::canvas {

class PageCanvasView : public QWidget {
    Q_OBJECT
  public:
    // `canvas` is not owned; the view shows nothing once it is gone.
    explicit PageCanvasView(PageCanvas* canvas, QWidget* parent = nullptr);
    PageCanvas* canvas() const { return canvas_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void syncDevicePixelRatio();

    QPointer<PageCanvas> canvas_;
    double dpr_ = 0; // last ratio handed to the canvas
};

} // namespace zuv::canvas
