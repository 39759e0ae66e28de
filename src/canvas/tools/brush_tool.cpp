/*
 * Feeds pointer samples to one paint or erase stroke and draws the brush ring at the pointer. A
 * press or move first goes through follow, which refreshes the ring and, for an idle brush,
 * prepares the stroke again when the document or selection has changed; after that the point goes
 * to stroke_. Release and deactivate call remember() before finishing the stroke, which gives a
 * later Shift-press its start.
 */
#include "brush_tool.h"

#include <QPainter>

#include <cmath>

namespace zuv::canvas::tools {

// A stroke without a last point leaves last_ as it was, so the earlier start for a Shift-press
// survives.
void BrushTool::remember() {
    if (std::optional<doc::Point> p = stroke_.lastPoint()) last_ = p;
}

// Also runs from follow during hovering. Recording the document and selection here keeps follow
// from preparing again on each pointer move.
void BrushTool::activate(ToolHost& host) {
    if (eraser_) return; // the eraser's image is found under the press
    preparedDoc_ = host.document();
    preparedSelection_ = host.selection().ids;
    stroke_.prepare(host);
}

void BrushTool::deactivate(ToolHost& host) {
    pointer_.reset();
    if (!stroke_.active()) return;
    remember();
    stroke_.finish(host);
    pressed_ = false;
}

void BrushTool::follow(ToolHost& host, const ToolEvent& e) {
    const ToolSettings& s = host.settings();
    brush::StrokeSettings now = brush::strokeSettings(s, eraser_, e.tablet);
    double width = brush::dabDiameter(now, e.pressure);
    bool moved = !pointer_ || pointer_->x != e.doc.x || pointer_->y != e.doc.y;
    bool changed =
        width != outlineWidth_ || now.roundness != outlineRoundness_ || now.angle != outlineAngle_;
    // A non-finite position hides the ring, since paintOverlay draws nothing without a pointer.
    pointer_ =
        std::isfinite(e.doc.x) && std::isfinite(e.doc.y) ? std::optional(e.doc) : std::nullopt;
    outlineWidth_ = width;
    outlineRoundness_ = now.roundness;
    outlineAngle_ = now.angle;
    if (moved || changed) host.overlayChanged();
    // Another page state may mean another layer to have a buffer ready for.
    if (!eraser_ && !stroke_.active() &&
        (host.document() != preparedDoc_ || host.selection().ids != preparedSelection_))
        activate(host);
}

void BrushTool::paintOverlay(QPainter& p, const OverlayView& view) const {
    if (!pointer_ || !(outlineWidth_ > 0)) return;
    // Page units to device pixels: a width of 20 at zoom 0.5 and dpr 2 gives k = 1 and rx = 10,
    // and roundness 0.5 makes ry = 5.
    double k = view.zoom * view.dpr;
    QPointF centre((pointer_->x * view.zoom + view.pan.x()) * view.dpr,
                   (pointer_->y * view.zoom + view.pan.y()) * view.dpr);
    double rx = outlineWidth_ / 2 * k, ry = rx * outlineRoundness_;
    if (rx < 1.5) return; // a dot under the cross cursor says nothing
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(centre);
    p.rotate(outlineAngle_);
    // Dark under light, so the outline shows on any artwork.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 160), 3 * view.dpr));
    p.drawEllipse(QPointF(), rx, ry);
    p.setPen(QPen(QColor(255, 255, 255, 230), 1 * view.dpr));
    p.drawEllipse(QPointF(), rx, ry);
    p.restore();
}

bool BrushTool::press(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton) return false;
    follow(host, e);
    if (stroke_.active()) stroke_.finish(host); // a press without the release before it
    // From here the press counts as taken even if nothing can be painted, so the canvas does not
    // apply its select rules to it.
    pressed_ = true;
    // Only the normal mode paints; the retouching modes belong to the image workspace.
    if (!eraser_ && host.settings().brushMode != "normal") return true;
    brush::StrokeSettings s = brush::strokeSettings(host.settings(), eraser_, e.tablet);
    if (!stroke_.begin(host, std::nullopt, s)) return true; // no usable target: nothing
    if ((e.mods & Qt::ShiftModifier) && last_)
        stroke_.straight(host, *last_, e.doc, e.pressure);
    else
        stroke_.to(host, e.doc, e.pressure);
    return true;
}

void BrushTool::move(ToolHost& host, const ToolEvent& e) {
    follow(host, e);
    if (!pressed_ || !(e.buttons & Qt::LeftButton) || !stroke_.active()) return;
    stroke_.to(host, e.doc, e.pressure);
}

void BrushTool::release(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (!stroke_.active()) return;
    // The release point goes in before remember(), so a following straight stroke can start where
    // this one ended.
    stroke_.to(host, e.doc, e.pressure);
    remember();
    stroke_.finish(host);
}

// last_ stays untouched, as the dropped stroke left no paint to continue from.
bool BrushTool::cancel(ToolHost& host) {
    pressed_ = false;
    if (!stroke_.active()) return false;
    stroke_.cancel(host);
    return true;
}

} // namespace zuv::canvas::tools
