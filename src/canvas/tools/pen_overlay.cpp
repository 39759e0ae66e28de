#include "pen_overlay.h"

#include <QPainterPath>

#include <algorithm>

namespace zuv::canvas::tools {

namespace {

QPointF toStage(const OverlayView& v, doc::Point p) {
    return {p.x * v.zoom + v.pan.x(), p.y * v.zoom + v.pan.y()};
}

void begin(QPainter& p, const OverlayView& view) {
    p.setTransform(QTransform::fromScale(view.dpr, view.dpr));
    p.setRenderHint(QPainter::Antialiasing, true);
}

void anchorDot(QPainter& p, QPointF at, double radius, const QColor& fill, const QColor& edge) {
    p.setPen(QPen(edge, 1.5));
    p.setBrush(fill);
    p.drawEllipse(at, radius, radius);
}

void handleLines(QPainter& p, const OverlayView& view, const doc::paths::PenAnchor& a) {
    QPointF at = toStage(view, a.p);
    for (const auto& h : {a.in, a.out}) {
        if (!h) continue;
        QPointF end = toStage(view, a.p + *h);
        p.setPen(QPen(kPenPurple, 1));
        p.drawLine(at, end);
        anchorDot(p, end, 3, Qt::white, kPenPurple);
    }
}

} // namespace

QPainterPath penOutlinePath(const doc::paths::PenAnchors& a, const OverlayView& view) {
    using namespace doc::paths;
    QPainterPath path;
    int n = int(a.size());
    for (int i = 0; i < n; ++i) {
        auto [first, last] = subpathOf(a, i);
        path.moveTo(toStage(view, a[size_t(first)].p));
        for (int k = first; k < last; ++k) {
            Cubic c = cubicOf(a, {k, k + 1});
            path.cubicTo(toStage(view, c.p1), toStage(view, c.p2), toStage(view, c.p3));
        }
        if (a[size_t(last)].close && last > first) {
            Cubic c = cubicOf(a, {last, first, true});
            path.cubicTo(toStage(view, c.p1), toStage(view, c.p2), toStage(view, c.p3));
            path.closeSubpath();
        }
        i = last;
    }
    return path;
}

void paintPenDraft(QPainter& p, const OverlayView& view, const PenDraftMarks& m) {
    if (!m.anchors || m.anchors->empty()) return;
    const auto& a = *m.anchors;
    p.save();
    begin(p, view);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kPenPurple, 1.5));
    p.drawPath(penOutlinePath(a, view));
    if (m.rubberBand && m.pointer && !a.back().close) {
        QPen dash(kPenPurple, 1);
        // Dash and gap of 4/zoom units are 4 stage pixels; Qt counts dashes in pen widths.
        dash.setDashPattern({kRubberDash, kRubberDash});
        p.setPen(dash);
        p.drawLine(toStage(view, a.back().p), toStage(view, *m.pointer));
    }
    handleLines(p, view, a.back());
    for (int i = 0; i < int(a.size()); ++i) {
        QPointF at = toStage(view, a[size_t(i)].p);
        if (i == 0) {
            anchorDot(p, at, kAnchorRadius, m.closeArmed ? kPenFirst : Qt::white, kPenPurple);
            if (m.closeArmed) {
                p.setPen(QPen(kPenFirst, 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(at, kCloseRingRadius, kCloseRingRadius);
            }
        } else if (i == m.active) {
            anchorDot(p, at, kActiveAnchorRadius, kPenPurple, Qt::white);
        } else {
            anchorDot(p, at, kAnchorRadius, Qt::white, kPenPurple);
        }
    }
    p.restore();
}

void paintPenEdit(QPainter& p, const OverlayView& view, const PenEditMarks& m) {
    if (!m.anchors) return;
    const auto& a = *m.anchors;
    p.save();
    begin(p, view);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kPenPurple, 1.5));
    p.drawPath(penOutlinePath(a, view));
    for (int i : m.handlesOf)
        if (i >= 0 && i < int(a.size())) handleLines(p, view, a[size_t(i)]);
    for (int i = 0; i < int(a.size()); ++i) {
        QPointF at = toStage(view, a[size_t(i)].p);
        bool selected = std::ranges::find(m.selected, i) != m.selected.end();
        if (i == m.active) anchorDot(p, at, kActiveAnchorRadius, kPenPurple, Qt::white);
        else anchorDot(p, at, kAnchorRadius, selected ? kPenPurple : Qt::white, kPenPurple);
    }
    if (m.insertion) {
        p.setPen(QPen(kPenPurple, 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(toStage(view, *m.insertion), 3.5, 3.5);
    }
    if (m.lasso) {
        QPen dash(kPenPurple, 1);
        dash.setDashPattern({4, 4});
        p.setPen(dash);
        p.setBrush(QColor(0xc0, 0x84, 0xfc, 0x22));
        p.drawRect(QRectF(toStage(view, m.lasso->first), toStage(view, m.lasso->second)).normalized());
    }
    p.restore();
}

} // namespace zuv::canvas::tools
