/*
 * Paints the pen marks by mapping page points to stage pixels through zoom and pan, with the
 * painter scaled by the device pixel ratio. A draft goes through paintDraftTail, either whole or,
 * when long, over a cached image of its settled part; an edited path is painted in full each time.
 * Two shortcuts keep long paths fast: outline switches to a thin aliased pen, and plainDots blits
 * one shared dot image. Both of these, and the cached image, work in device pixels and so drop the
 * painter's transform or antialiasing for a while, which makes the save and restore pairs
 * necessary.
 */
#include "pen_overlay.h"

#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>

namespace zuv::canvas::tools {

namespace {

// At zoom 2 with a pan of (5, 5), the page point (10, 20) lands on (25, 45).
QPointF toStage(const OverlayView& v, doc::Point p) {
    return {p.x * v.zoom + v.pan.x(), p.y * v.zoom + v.pan.y()};
}

void begin(QPainter& p, const OverlayView& view) {
    // Replaces the transform instead of adding to it, so callers save the painter before and
    // restore it after.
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
        // Handles are stored as offsets from their anchor: an anchor at (10, 10) with a handle of
        // (5, 0) shows it at (15, 10).
        QPointF end = toStage(view, a.p + *h);
        p.setPen(QPen(kPenPurple, 1));
        p.drawLine(at, end);
        anchorDot(p, end, 3, Qt::white, kPenPurple);
    }
}

} // namespace

namespace {

// Segments i -> i + 1 for i in [from, to - 1) of one open run of anchors, and the closing
// segment when `closing`. Straight segments are lines: flattening them as curves costs.
QPainterPath runPath(const doc::paths::PenAnchors& a, int from, int to, bool closing,
                     const OverlayView& view) {
    using namespace doc::paths;
    QPainterPath path;
    // The end index is exclusive. A run of one anchor gives a path with a start point and no
    // segment, which draws no line.
    if (to - from < 1) return path;
    path.moveTo(toStage(view, a[size_t(from)].p));
    auto add = [&](const Segment& s) {
        // The start point p0 is not passed on: it is where the path already stands after the move
        // or the segment before.
        Cubic c = cubicOf(a, s);
        if (c.straight())
            path.lineTo(toStage(view, c.p3));
        else
            path.cubicTo(toStage(view, c.p1), toStage(view, c.p2), toStage(view, c.p3));
    };
    // For the range 0 to 4 this adds the segments 0-1, 1-2 and 2-3; closing adds 3-0 below.
    for (int k = from; k + 1 < to; ++k)
        add({k, k + 1});
    if (closing) add({to - 1, from, true});
    return path;
}

// Long outlines are stroked one device pixel wide without antialiasing: Qt's antialiased
// stroker costs about 10 ms per thousand segments, a thin aliased line a fraction of it.
constexpr int kThinOutlineFrom = 1000; // anchors

void outline(QPainter& p, const QPainterPath& path, int anchors) {
    if (anchors < kThinOutlineFrom) {
        p.setPen(QPen(kPenPurple, 1.5));
        p.drawPath(path);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen thin(kPenPurple, 0); // cosmetic: one device pixel
    p.setPen(thin);
    p.drawPath(path);
    p.restore();
}

// A plain anchor's dot, rendered once per device pixel ratio and blitted: thousands of
// antialiased ellipses per frame are what makes long drafts slow.
const QImage& dotSprite(double dpr) {
    // One sprite is kept, for the ratio last asked for. A call with another ratio redraws it, so
    // the returned reference is good until then, and the unguarded statics tie calls to one
    // thread.
    static QImage sprite;
    static double spriteDpr = 0;
    if (spriteDpr != dpr) {
        // An even side: the centre lies on a pixel corner, where a whole-unit anchor is.
        int side = 2 * int(std::ceil((kAnchorRadius + 1.5) * dpr));
        sprite = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        QPainter q(&sprite);
        q.setRenderHint(QPainter::Antialiasing, true);
        q.translate(side / 2, side / 2);
        q.scale(dpr, dpr);
        anchorDot(q, {0, 0}, kAnchorRadius, Qt::white, kPenPurple);
        spriteDpr = dpr;
    }
    return sprite;
}

// Plain dots of anchors [from, to) that fall inside the device, one per device pixel.
void plainDots(QPainter& p, const OverlayView& view, const doc::paths::PenAnchors& a, int from,
               int to) {
    const QImage& s = dotSprite(view.dpr);
    QRect bounds = p.device() ? QRect(0, 0, p.device()->width(), p.device()->height()) : QRect();
    // Widened by a sprite on each side, since the test below looks at the dot's top left corner
    // and a dot partly over the edge must still show.
    bounds.adjust(-s.width(), -s.height(), s.width(), s.height());
    p.save();
    // The sprite is already in device pixels; the ratio is applied by hand to the position
    // instead.
    p.resetTransform();
    QPoint last(INT_MIN, INT_MIN);
    for (int i = from; i < to; ++i) {
        QPointF d = toStage(view, a[size_t(i)].p) * view.dpr;
        // Whole pixels keep the blit sharp. With a 12 pixel sprite, an anchor at device (100, 50)
        // is drawn from (94, 44).
        QPoint at(int(std::lround(d.x())) - s.width() / 2,
                  int(std::lround(d.y())) - s.height() / 2);
        // Compares with the dot drawn last, so neighbouring anchors that fall on the same pixel
        // cost one blit.
        if (at == last || (!bounds.isNull() && !bounds.contains(at))) continue;
        p.drawImage(at, s);
        last = at;
    }
    p.restore();
}

// The draft's marks from anchor `settledEnd` on (everything when 0): the outline from the
// anchor before it, the dots, the first anchor, the last anchor's handles, the rubber band.
void paintDraftTail(QPainter& p, const OverlayView& view, const PenDraftMarks& m, int settledEnd) {
    // Needs at least one anchor; both callers return early on an empty draft.
    const auto& a = *m.anchors;
    int n = int(a.size());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kPenPurple, 1.5));
    // Starts one anchor early to draw the segment that joins the cached part. With 64 anchors and
    // 62 settled, the image ends at anchor 61 and this adds 61-62 and 62-63.
    p.drawPath(runPath(a, std::max(0, settledEnd - 1), n, false, view));
    if (a.back().close && n > 1) {
        doc::paths::Cubic c = doc::paths::cubicOf(a, {n - 1, 0, true});
        QPainterPath closing(toStage(view, c.p0));
        closing.cubicTo(toStage(view, c.p1), toStage(view, c.p2), toStage(view, c.p3));
        p.drawPath(closing);
    }
    if (m.rubberBand && m.pointer && !a.back().close) {
        QPen dash(kPenPurple, 1);
        // Dash and gap of 4/zoom units are 4 stage pixels; Qt counts dashes in pen widths.
        dash.setDashPattern({kRubberDash, kRubberDash});
        p.setPen(dash);
        p.drawLine(toStage(view, a.back().p), toStage(view, *m.pointer));
    }
    handleLines(p, view, a.back());
    // Anchor 0 is left out here and of the cached dots: it is painted last, on top, because its
    // fill shows whether the path is about to close.
    int plainFrom = std::max(1, settledEnd);
    for (int i = plainFrom; i < n; ++i)
        if (i != m.active)
            anchorDot(p, toStage(view, a[size_t(i)].p), kAnchorRadius, Qt::white, kPenPurple);
    // An active anchor in the settled part already has a plain dot in the image; radius 6 covers
    // its 4.5.
    if (m.active > 0 && m.active < n)
        anchorDot(p, toStage(view, a[size_t(m.active)].p), kActiveAnchorRadius, kPenPurple,
                  Qt::white);
    QPointF first = toStage(view, a.front().p);
    anchorDot(p, first, kAnchorRadius, m.closeArmed ? kPenFirst : Qt::white, kPenPurple);
    if (m.closeArmed) {
        p.setPen(QPen(kPenFirst, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(first, kCloseRingRadius, kCloseRingRadius);
    }
}

} // namespace

QPainterPath penOutlinePath(const doc::paths::PenAnchors& a, const OverlayView& view) {
    using namespace doc::paths;
    QPainterPath path;
    int n = int(a.size());
    for (int i = 0; i < n; ++i) {
        // Both indices are inclusive, hence last + 1 for the run. With anchors 0 to 2 in one
        // subpath, i is set to 2 and the loop goes on at 3.
        auto [first, last] = subpathOf(a, i);
        QPainterPath run = runPath(a, first, last + 1, a[size_t(last)].close && last > first, view);
        // Joins the two ends into a corner instead of leaving two line caps. A close mark on a
        // single anchor is ignored, as there is nothing to join.
        if (a[size_t(last)].close && last > first) run.closeSubpath();
        path.addPath(run);
        i = last;
    }
    return path;
}

void paintPenDraft(QPainter& p, const OverlayView& view, const PenDraftMarks& m) {
    if (!m.anchors || m.anchors->empty()) return;
    p.save();
    begin(p, view);
    paintDraftTail(p, view, m, 0);
    p.restore();
}

void PenDraftLayer::paint(QPainter& p, const OverlayView& view, const PenDraftMarks& m,
                          uint64_t revision) const {
    if (!m.anchors || m.anchors->empty()) return;
    const auto& a = *m.anchors;
    int n = int(a.size());
    // With 63 anchors this is 0 and nothing is cached; with 64 it is 62, leaving the last two to
    // be drawn live.
    int settledEnd = n >= kCachedFrom ? n - 2 : 0;
    p.save();
    if (settledEnd > 0 && p.device()) {
        QSize size(p.device()->width(), p.device()->height());
        // The image depends on the device size, the revision, the anchor count and the camera; a
        // change in one of them renders it again. Adding an anchor does so too, as it moves
        // settledEnd.
        bool stale = settled_.size() != size || revision_ != revision ||
                     settledEnd_ != settledEnd || view_.pan != view.pan ||
                     view_.zoom != view.zoom || view_.dpr != view.dpr;
        if (stale) {
            settled_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
            settled_.fill(Qt::transparent);
            QPainter q(&settled_);
            begin(q, view);
            q.setBrush(Qt::NoBrush);
            // The settled count decides the pen: a draft of 1001 anchors passes 999 and stays
            // smooth, one of 1002 passes 1000 and gets the thin line.
            outline(q, runPath(a, 0, settledEnd, false, view), settledEnd);
            plainDots(q, view, a, 1, settledEnd);
            revision_ = revision;
            settledEnd_ = settledEnd;
            view_ = view;
        }
        // The image has the device's own size, so it is drawn without a transform; begin then sets
        // the stage transform again for the tail.
        p.resetTransform();
        p.drawImage(0, 0, settled_);
    } else {
        // Without a device there is no size for an image, so the tail paints the whole draft.
        settledEnd = 0;
    }
    begin(p, view);
    paintDraftTail(p, view, m, settledEnd);
    p.restore();
}

void paintPenEdit(QPainter& p, const OverlayView& view, const PenEditMarks& m) {
    if (!m.anchors) return;
    const auto& a = *m.anchors;
    p.save();
    begin(p, view);
    p.setBrush(Qt::NoBrush);
    // Painted from bottom to top: outline, handles, plain dots, selected dots over the plain ones,
    // the active anchor, the insertion point and the lasso. Indices in the marks that lie outside
    // the anchors are skipped.
    outline(p, penOutlinePath(a, view), int(a.size()));
    for (int i : m.handlesOf)
        if (i >= 0 && i < int(a.size())) handleLines(p, view, a[size_t(i)]);
    plainDots(p, view, a, 0, int(a.size()));
    for (int i : m.selected)
        if (i >= 0 && i < int(a.size()) && i != m.active)
            anchorDot(p, toStage(view, a[size_t(i)].p), kAnchorRadius, kPenPurple, kPenPurple);
    if (m.active >= 0 && m.active < int(a.size()))
        anchorDot(p, toStage(view, a[size_t(m.active)].p), kActiveAnchorRadius, kPenPurple,
                  Qt::white);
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
        // A lasso dragged up or left has a negative size. Normalized, stage corners (50, 50) and
        // (20, 30) give a 30 by 20 rectangle at (20, 30).
        p.drawRect(
            QRectF(toStage(view, m.lasso->first), toStage(view, m.lasso->second)).normalized());
    }
    p.restore();
}

} // namespace zuv::canvas::tools
