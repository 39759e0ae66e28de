/*
 * Keeps a canvas told of this widget's size and pixel ratio and shows the frame it paints. Show,
 * screen and resize events push the values in; the canvas's framePainted signal schedules a
 * repaint, which draws the current frame.
 */
#include "page_canvas_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace zuv::canvas {

PageCanvasView::PageCanvasView(PageCanvas* canvas, QWidget* parent)
    : QWidget(parent), canvas_(canvas) {
    if (canvas_) connect(canvas_, &PageCanvas::framePainted, this, qOverload<>(&QWidget::update));
}

bool PageCanvasView::event(QEvent* event) {
    switch (event->type()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
    case QEvent::ScreenChangeInternal:
    case QEvent::Show:
        syncDevicePixelRatio();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PageCanvasView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Before Qt 6.6 a ratio change on the same screen sends no event; a resize is the next
    // chance to notice it.
    syncDevicePixelRatio();
    if (canvas_) canvas_->setStageSize(width(), height());
}

void PageCanvasView::syncDevicePixelRatio() {
    const double dpr = devicePixelRatioF();
    // dpr_ starts at 0, so the first call with a canvas passes the ratio on; later calls do so
    // only on a change.
    if (dpr == dpr_ || !canvas_) return;
    dpr_ = dpr;
    canvas_->setDevicePixelRatio(dpr);
}

void PageCanvasView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), palette().window());
    if (!canvas_ || canvas_->frame().isNull()) return;
    QImage frame = canvas_->frame(); // shares the pixels
    // The ratio goes on the local copy: a frame 200 pixels wide at ratio 2 covers 100 widget
    // units.
    frame.setDevicePixelRatio(canvas_->devicePixelRatio());
    p.drawImage(QPointF(0, 0), frame);
}

} // namespace zuv::canvas
