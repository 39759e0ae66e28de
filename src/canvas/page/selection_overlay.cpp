/*
 * Paints the select tool's marks straight into the stage image. paintSelectionOverlay makes one
 * mapper and one painter per call and hands both to small helpers, which map document coordinates
 * to device pixels. The painter's pen, brush and hints carry over from one helper to the next, so
 * a helper has to set what it relies on. Later marks cover earlier ones: grid and guides lie
 * lowest, then outlines and regions, the selection box, hover, marquee, snap marks, gradient and
 * measurements, with the rulers on top.
 */
#include "selection_overlay.h"
#include "overlay_painting.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

using viewport::Frame;
using namespace overlay;

const QColor kGuideColour(0xff, 0x4d, 0x8d);
const QColor kMeasureColour(0xff, 0x6b, 0x6b);
const QColor kRulerBackground(0x26, 0x26, 0x26, 235);
const QColor kRulerInk(0xa3, 0xa3, 0xa3);

// fmod lets whole turns count as unrotated: 0, 360 and -720 take the rectangle path with edges
// snapped by crisp(), while 90 goes through the polygon path, whose corners are left where they
// fall.
void outline(QPainter& p, const Mapper& m, const Frame& f, const QColor& c, bool dashed = false) {
    p.setPen(pen(c, m, dashed));
    p.setBrush(Qt::NoBrush);
    if (std::fmod(f.rotation, 360) == 0) {
        p.setRenderHint(QPainter::Antialiasing, false);
        double x0 = m.crisp(m.devX(f.box.x)), y0 = m.crisp(m.devY(f.box.y));
        double x1 = m.crisp(m.devX(f.box.x + f.box.width)),
               y1 = m.crisp(m.devY(f.box.y + f.box.height));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF poly;
    for (auto h :
         {viewport::Handle::NW, viewport::Handle::NE, viewport::Handle::SE, viewport::Handle::SW})
        poly << m.dev(viewport::handlePoint(f, h));
    p.drawPolygon(poly);
}

// Many outlines at once (a large selection): the unrotated ones in one call.
void outlines(QPainter& p, const Mapper& m, const std::vector<Frame>& frames) {
    // Rotated frames are drawn during the loop and the straight ones collected here, so the
    // straight outlines end up above the rotated ones.
    std::vector<QRectF> straight;
    straight.reserve(frames.size());
    for (const Frame& f : frames) {
        if (std::fmod(f.rotation, 360) != 0) {
            outline(p, m, f, kSelectionColour);
            continue;
        }
        straight.emplace_back(QPointF(m.crisp(m.devX(f.box.x)), m.crisp(m.devY(f.box.y))),
                              QPointF(m.crisp(m.devX(f.box.x + f.box.width)),
                                      m.crisp(m.devY(f.box.y + f.box.height))));
    }
    if (straight.empty()) return;
    // On pixel centres (crisp), so antialiasing blends nothing.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(pen(kSelectionColour, m));
    p.setBrush(Qt::NoBrush);
    p.drawRects(straight.data(), int(straight.size()));
}

// The side is 8 stage pixels rounded to whole device pixels, 8 at ratio 1 and 10 at 1.25. The
// corner is rounded too: a centre at x 100.4 puts the left edge at round(96.4) = 96. The white
// square, inset by the line width, leaves the ink as a border.
void handle(QPainter& p, const Mapper& m, QPointF c, const QColor& ink = kSelectionColour) {
    double s = std::round(8 * m.dpr);
    QRectF r(std::round(c.x() - s / 2), std::round(c.y() - s / 2), s, s);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r, ink);
    p.fillRect(r.adjusted(m.lw, m.lw, -m.lw, -m.lw), Qt::white);
}

// The radius is in stage pixels and scales with the device pixel ratio alone, so dots keep their
// size at every zoom.
void dot(QPainter& p, const Mapper& m, QPointF c, double radius,
         const QColor& ink = kSelectionColour) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(pen(ink, m));
    p.setBrush(Qt::white);
    p.drawEllipse(c, radius * m.dpr, radius * m.dpr);
}

void handles(QPainter& p, const Mapper& m, const Frame& f, const QColor& ink = kSelectionColour) {
    for (auto h :
         {viewport::Handle::NW, viewport::Handle::NE, viewport::Handle::SE, viewport::Handle::SW})
        handle(p, m, m.dev(viewport::handlePoint(f, h)), ink);
}

// The text gives the unrotated box in document units, but the place comes from the four rotated
// corners: centred on them, below the lowest. Near the stage's bottom it moves above the highest
// corner instead; at ratio 1 on a stage 600 high that happens once the lowest corner passes 572,
// since 572 + 6 + 18 = 596.
void sizeLabel(QPainter& p, const Mapper& m, const Frame& f, const QColor& ink = kSelectionColour) {
    QString text =
        QStringLiteral("%1 × %2").arg(std::round(f.box.width)).arg(std::round(f.box.height));
    double bottom = -INFINITY, top = INFINITY, cx = 0;
    for (auto h :
         {viewport::Handle::NW, viewport::Handle::NE, viewport::Handle::SE, viewport::Handle::SW}) {
        QPointF d = m.dev(viewport::handlePoint(f, h));
        bottom = std::max(bottom, d.y());
        top = std::min(top, d.y());
        cx += d.x() / 4;
    }
    double gap = 6 * m.dpr, h = 18 * m.dpr;
    bool above = bottom + gap + h > m.height - 4 * m.dpr;
    label(p, m, text, {cx, above ? top - gap : bottom + gap}, above, ink);
}

// The type decides what the numbers mean. For "v" and "h", pos is the line's place and a0 to a1
// its extent on the other axis, ignored when `across` spans the stage. For gaps, a0 to a1 runs
// along the gap at height or column `cross`. For "isometric", a0 and a1 are the x and y of one
// point. Other types draw nothing.
void snapMark(QPainter& p, const Mapper& m, const viewport::SnapMark& k) {
    if (k.type == "v" || k.type == "h") {
        bool v = k.type == "v";
        double at = v ? m.devX(k.pos) : m.devY(k.pos);
        double a0 = k.across ? 0 : (v ? m.devY(k.a0) : m.devX(k.a0));
        double a1 = k.across ? (v ? m.height : m.width) : (v ? m.devY(k.a1) : m.devX(k.a1));
        if (v)
            line(p, m, {at, a0}, {at, a1}, kSelectionColour);
        else
            line(p, m, {a0, at}, {a1, at}, kSelectionColour);
        return;
    }
    if (k.type == "gap_h" || k.type == "gap_v") {
        bool h = k.type == "gap_h";
        QPointF a =
            h ? QPointF(m.devX(k.a0), m.devY(k.cross)) : QPointF(m.devX(k.cross), m.devY(k.a0));
        QPointF b =
            h ? QPointF(m.devX(k.a1), m.devY(k.cross)) : QPointF(m.devX(k.cross), m.devY(k.a1));
        line(p, m, a, b, kSelectionColour);
        double t = 4 * m.dpr;
        for (QPointF e : {a, b}) {
            if (h)
                line(p, m, {e.x(), e.y() - t}, {e.x(), e.y() + t}, kSelectionColour);
            else
                line(p, m, {e.x() - t, e.y()}, {e.x() + t, e.y()}, kSelectionColour);
        }
        QPointF mid = (a + b) / 2;
        label(p, m, QString::fromStdString(k.label), mid + QPointF(0, 4 * m.dpr), false);
        return;
    }
    if (k.type == "isometric") {
        QPointF c = m.dev({k.a0, k.a1});
        double r = 10 * m.dpr;
        // Three strokes through the point, 60 degrees apart and 20 stage pixels long.
        for (double deg : {30.0, 150.0, 90.0}) {
            double a = deg * M_PI / 180;
            line(p, m, c - QPointF(std::cos(a) * r, std::sin(a) * r),
                 c + QPointF(std::cos(a) * r, std::sin(a) * r), kSelectionColour);
        }
    }
}

// Grid lines every `size` units across the stage; none while they would be closer than
// 8 pixels.
void grid(QPainter& p, const Mapper& m, double size) {
    // Written as a negation so that a NaN size is refused as well. The spacing limit also bounds
    // the number of lines drawn: a cell of 10 shows at zoom 1 but not at 0.5, where lines would be
    // 5 pixels apart.
    if (!(size > 0) || size * m.zoom < 8) return;
    QColor ink = kSelectionColour;
    ink.setAlphaF(0.18f);
    double w = m.width / m.dpr, h = m.height / m.dpr;
    // Starts on the multiple of `size` at or before the stage's edge. With panX 30, zoom 2 and
    // size 10, the edge is at -15, so x0 is -20 and the first line on the stage is -10, at pixel
    // 10.
    double x0 = std::floor((0 - m.panX) / m.zoom / size) * size;
    double y0 = std::floor((0 - m.panY) / m.zoom / size) * size;
    for (double x = x0; (x * m.zoom + m.panX) <= w; x += size)
        line(p, m, {m.devX(x), 0}, {m.devX(x), double(m.height)}, ink);
    for (double y = y0; (y * m.zoom + m.panY) <= h; y += size)
        line(p, m, {0, m.devY(y)}, {double(m.width), m.devY(y)}, ink);
}

void rulers(QPainter& p, const Mapper& m) {
    double t = viewport::kRulerThickness * m.dpr;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(0, 0, m.width, t), kRulerBackground);
    p.fillRect(QRectF(0, 0, t, m.height), kRulerBackground);
    viewport::RulerSteps s = viewport::rulerSteps(m.zoom);
    QFont font;
    font.setPixelSize(std::max(1, int(std::round(9 * m.dpr))));
    p.setFont(font);
    auto axis = [&](bool horizontal) {
        double extent = horizontal ? m.width : m.height;
        double pan = horizontal ? m.panX : m.panY;
        // Document coordinates at the ruler's inner edge and at the stage's far end; t is in
        // device pixels, so it is divided by the ratio before the pan is taken off.
        double d0 = (t / m.dpr - pan) / m.zoom, d1 = (extent / m.dpr - pan) / m.zoom;
        double first = std::floor(d0 / s.minor) * s.minor;
        int guard = 0;
        for (double d = first; d <= d1 && guard < 4000; d += s.minor, ++guard) {
            double at = m.crisp((d * m.zoom + pan) * m.dpr);
            // `first` is rounded down, so its tick may fall under the corner square.
            if (at < t) continue;
            // Adding up steps drifts, so a tick counts as major when it is near a multiple from
            // either side. With a major step of 50 the tolerance is 0.00005, and 99.99999 still
            // gets its label.
            bool major = std::abs(std::remainder(d, s.major)) < 1e-6 * s.major;
            double len = (major ? 8 : 4) * m.dpr;
            p.setPen(pen(kRulerInk, m));
            if (horizontal) {
                p.drawLine(QPointF(at, t - len), QPointF(at, t));
                if (major)
                    p.drawText(QPointF(at + 2 * m.dpr, 9 * m.dpr),
                               QString::fromStdString(viewport::tickLabel(d)));
            } else {
                p.drawLine(QPointF(t - len, at), QPointF(t, at));
                if (major) {
                    p.save();
                    p.translate(9 * m.dpr, at - 2 * m.dpr);
                    p.rotate(-90);
                    p.drawText(QPointF(0, 0), QString::fromStdString(viewport::tickLabel(d)));
                    p.restore();
                }
            }
        }
    };
    axis(true);
    axis(false);
    // Vertical labels run upward from their tick and can reach into the corner, so the square is
    // filled once more after both axes.
    p.fillRect(QRectF(0, 0, t, t), kRulerBackground);
}

} // namespace

void paintSelectionOverlay(QImage& stage, const RenderOptions& frame, const SelectionOverlay& o) {
    if (stage.isNull() || !(frame.viewport.zoom > 0)) return;
    Mapper m = mapperOf(frame, stage);
    QPainter p(&stage);
    if (o.grid) grid(p, m, *o.grid);
    for (const viewport::Guide& g : o.guides) {
        if (g.vertical)
            line(p, m, {m.devX(g.pos), 0}, {m.devX(g.pos), double(m.height)}, kGuideColour);
        else
            line(p, m, {0, m.devY(g.pos)}, {double(m.width), m.devY(g.pos)}, kGuideColour);
    }
    outlines(p, m, o.outlines);
    paintRegionMarks(p, m, o);
    // One box at most is drawn: cropping wins over the common box, and that over the single one.
    if (o.crop) {
        paintCropMarks(p, m, *o.crop);
    } else if (o.common) {
        Frame f{*o.common, 0};
        outline(p, m, f, kSelectionColour, true);
        handles(p, m, f);
        if (o.sizeLabel) sizeLabel(p, m, f);
    } else if (o.single) {
        const Frame& f = *o.single;
        const QColor& ink = o.singleColour;
        outline(p, m, f, ink);
        if (o.rotatable) {
            QPointF top = m.dev(viewport::framePoint(f, {f.box.width / 2, 0}));
            // Dividing by the zoom cancels the mapper's scale, so the grip stays the same number
            // of stage pixels from the top edge; the negative y puts it outside the box, along the
            // box's own rotated axis.
            QPointF grip = m.dev(
                viewport::framePoint(f, {f.box.width / 2, -viewport::kRotateGripOffset / m.zoom}));
            line(p, m, top, grip, ink);
            dot(p, m, grip, 4, ink);
        }
        if (o.cornerRadius)
            for (int c = 0; c < 4; ++c)
                dot(p, m, m.dev(viewport::cornerDot(f, c, *o.cornerRadius)), 4, ink);
        if (o.handles) handles(p, m, f, ink);
        if (o.sizeLabel) sizeLabel(p, m, f, ink);
    }
    if (o.hover) outline(p, m, *o.hover, kSelectionColour);
    if (o.marquee) {
        QRectF r(m.dev({o.marquee->x, o.marquee->y}),
                 m.dev({o.marquee->x + o.marquee->width, o.marquee->y + o.marquee->height}));
        QColor fill = kSelectionColour;
        fill.setAlphaF(0.12f);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(r, fill);
        outline(p, m, Frame{*o.marquee, 0}, kSelectionColour);
    }
    for (const viewport::SnapMark& k : o.marks)
        snapMark(p, m, k);
    if (o.gradient) paintGradientMarks(p, m, *o.gradient);
    for (const viewport::Measure& k : o.measures) {
        QPointF a = m.dev({k.x1, k.y1}), b = m.dev({k.x2, k.y2});
        line(p, m, a, b, kMeasureColour);
        label(p, m, QString::number(k.distance), (a + b) / 2, false, kMeasureColour);
    }
    if (o.rulers) rulers(p, m);
}

} // namespace zuv::canvas
