// The overlay's marks for cropping, gradient editing and regions (see selection_overlay.h).

#include "overlay_painting.h"

#include <QPainterPath>
#include <QTransform>

#include <vector>

namespace zuv::canvas {

namespace {

using namespace overlay;

const QColor kShade(0, 0, 0, 128);
const QColor kHalo(0, 0, 0, 90);

// Scale 1 measures in stage pixels, the device pixel ratio paints in device pixels. The lower
// bound of 1 is there because Qt refuses a pixel size of zero or less.
QFont regionFont(double scale) {
    QFont f;
    f.setPixelSize(std::max(1, int(std::round(11 * scale))));
    f.setWeight(QFont::Medium);
    return f;
}

QColor colourOf(const std::string& text, const QColor& fallback) {
    QColor c(QString::fromStdString(text));
    return c.isValid() ? c : fallback;
}

// Maps the unit square onto the parallelogram nw, ne, sw (device pixels).
QTransform unitTo(QPointF nw, QPointF ne, QPointF sw) {
    // Sends (0,0) to nw, (1,0) to ne and (0,1) to sw; the fourth corner follows as ne + sw - nw.
    return QTransform(ne.x() - nw.x(), ne.y() - nw.y(), sw.x() - nw.x(), sw.y() - nw.y(), nw.x(),
                      nw.y());
}

QPolygonF devicePolygon(const Mapper& m, const std::array<doc::Point, 4>& corners) {
    QPolygonF poly;
    for (const doc::Point& c : corners)
        poly << m.dev(c);
    return poly;
}

// Compares exactly and in corner order, so a box turned by 90 degrees does not pass even though
// its sides are level: its first edge is vertical.
bool axisAligned(const QPolygonF& q) {
    return q[0].y() == q[1].y() && q[1].x() == q[2].x() && q[2].y() == q[3].y() &&
           q[3].x() == q[0].x();
}

// The frame's own coordinates, in device pixels from its nw corner, x along its top edge.
void enterFrame(QPainter& p, const QPolygonF& q) {
    QPointF top = q[1] - q[0];
    double angle = std::atan2(top.y(), top.x()) * 180 / M_PI;
    p.translate(q[0]);
    p.rotate(angle);
}

} // namespace

// Works in stage pixels, so callers painting on the device scale it themselves. The tag is 18 high
// and starts 20 above the corner, leaving a gap of 2: a corner at (100, 50) with a name 40.2 wide
// gives x 100, y 30, width 51.
QRectF regionLabelRect(const viewport::RegionMark& r, const viewport::View& view) {
    viewport::StagePoint nw = viewport::toScreenPoint(view, r.corners[0]);
    QFontMetricsF fm(regionFont(1));
    double w = std::ceil(fm.horizontalAdvance(QString::fromStdString(r.name))) + 10;
    return QRectF(nw.x, nw.y - 20, w, 18);
}

namespace overlay {

void paintRegionMarks(QPainter& p, const Mapper& m, const SelectionOverlay& o) {
    const viewport::View view{m.zoom, m.panX, m.panY};
    for (const viewport::RegionMark& r : o.regions) {
        QColor ink = colourOf(r.colour, QColor(0xff, 0, 0));
        QPolygonF box = devicePolygon(m, r.corners);
        QPainterPath shape;
        // A polygon takes precedence over the ellipse flag, and the plain box is what remains when
        // neither is set.
        if (!r.polygon.empty()) {
            QPolygonF poly;
            for (const doc::Point& pt : r.polygon)
                poly << m.dev(pt);
            shape.addPolygon(poly);
            shape.closeSubpath();
        } else if (r.ellipse) {
            QPainterPath unit;
            unit.addEllipse(QRectF(0, 0, 1, 1));
            // Mapping a unit circle through the corners makes the ellipse turn with the region.
            // The third argument is box[3], the sw corner, because the corners run nw, ne, se, sw.
            shape = unitTo(box[0], box[1], box[3]).map(unit);
        } else if (axisAligned(box)) {
            // On pixel centres, as the selection outline, so the line stays one pixel.
            shape.addRect(QRectF(QPointF(m.crisp(box[0].x()), m.crisp(box[0].y())),
                                 QPointF(m.crisp(box[2].x()), m.crisp(box[2].y()))));
        } else {
            shape.addPolygon(box);
            shape.closeSubpath();
        }
        QColor wash = ink;
        wash.setAlphaF(0.08f);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(pen(ink, m, r.locked));
        p.setBrush(wash);
        p.drawPath(shape);
        // The tag: the region's colour, its name in white or near-black, whichever reads.
        QRectF tag = regionLabelRect(r, view);
        QRectF dev(std::round(tag.x() * m.dpr), std::round(tag.y() * m.dpr),
                   std::round(tag.width() * m.dpr), std::round(tag.height() * m.dpr));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(dev, 4 * m.dpr, 4 * m.dpr);
        // Weighted brightness from 0 to 1: yellow comes to 0.886 and gets the dark text, pure red
        // to 0.299 and gets white.
        double luma = 0.299 * ink.redF() + 0.587 * ink.greenF() + 0.114 * ink.blueF();
        p.setFont(regionFont(m.dpr));
        p.setPen(luma > 0.6 ? kLabelText : QColor(Qt::white));
        p.drawText(dev, Qt::AlignCenter, QString::fromStdString(r.name));
    }
}

// The shade is painted in stage coordinates; thirds, border and grips follow in the frame's own,
// entered by enterFrame, so they stay plain rectangles and lines even when the crop frame is
// rotated.
void paintCropMarks(QPainter& p, const Mapper& m, const SelectionOverlay::Crop& c) {
    QPolygonF image = devicePolygon(m, c.image), frame = devicePolygon(m, c.frame);
    const bool straight = axisAligned(frame);
    // Only a level frame is snapped to whole pixels; rounding the corners of a rotated one
    // separately would bend its right angles.
    if (straight)
        for (QPointF& q : frame)
            q = QPointF(std::round(q.x()), std::round(q.y()));
    // Outside the frame the image is shaded.
    QPainterPath shade;
    // With the odd-even rule, points inside both polygons are counted twice and stay clear, which
    // cuts the frame out of the shaded image.
    shade.setFillRule(Qt::OddEvenFill);
    shade.addPolygon(image);
    shade.closeSubpath();
    shade.addPolygon(frame);
    shade.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing, !straight || !axisAligned(image));
    p.fillPath(shade, kShade);

    p.save();
    p.setRenderHint(QPainter::Antialiasing, !straight);
    enterFrame(p, frame);
    const double w = std::hypot(frame[1].x() - frame[0].x(), frame[1].y() - frame[0].y());
    const double h = std::hypot(frame[3].x() - frame[0].x(), frame[3].y() - frame[0].y());
    // A line of odd width must be centred on a pixel to fill whole pixels: width 1 is shifted by
    // 0.5, width 2 by nothing.
    const double lw = m.lw, half = int(lw) % 2 ? 0.5 : 0;
    QColor third(255, 255, 255, 115);
    p.setPen(QPen(third, lw));
    for (int i = 1; i < 3; ++i) {
        double x = std::round(w * i / 3) + half, y = std::round(h * i / 3) + half;
        p.drawLine(QPointF(x, 0), QPointF(x, h));
        p.drawLine(QPointF(0, y), QPointF(w, y));
    }
    // A dark line just outside the white one, so the frame reads over light pixels too.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kHalo, lw));
    // With a line width of 1 and w 300, this stroke fills columns -1 and 300, and the white one
    // below it columns 0 and 299, so the two touch without overlapping.
    p.drawRect(QRectF(half - lw, half - lw, w + lw, h + lw));
    p.setPen(QPen(Qt::white, lw));
    p.drawRect(QRectF(half, half, w - lw, h - lw));
    // Grips: corners as L shapes, edges as bars, 3 stage pixels thick, 16 long, each with
    // a dark rim.
    const double t = std::round(3 * m.dpr), len = std::round(16 * m.dpr);
    // Limits the arms to half the frame, so those of opposite corners meet but never cross: a
    // frame 20 wide gets arms of 10, not 16.
    const double gx = std::min(len, w / 2), gy = std::min(len, h / 2);
    std::vector<QRectF> bars;
    auto bar = [&](double x, double y, double bw, double bh) { bars.emplace_back(x, y, bw, bh); };
    // Two bars per corner in the order nw, ne, se, sw, then top, bottom, left and right. Every bar
    // lies outside the frame with its inner side on the frame's edge, so the grips cover none of
    // the kept picture.
    bar(-t, -t, gx + t, t);
    bar(-t, -t, t, gy + t);
    bar(w - gx, -t, gx + t, t);
    bar(w, -t, t, gy + t);
    bar(w - gx, h, gx + t, t);
    bar(w, h - gy, t, gy + t);
    bar(-t, h, gx + t, t);
    bar(-t, h - gy, t, gy + t);
    bar(std::round(w / 2 - gx / 2), -t, gx, t);
    bar(std::round(w / 2 - gx / 2), h, gx, t);
    bar(-t, std::round(h / 2 - gy / 2), t, gy);
    bar(w, std::round(h / 2 - gy / 2), t, gy);
    // All rims go down before any white bar; rim and bar in one pass would let the second arm of
    // an L draw its dark rim across the first.
    for (const QRectF& r : bars)
        p.fillRect(r.adjusted(-lw, -lw, lw, lw), kHalo);
    for (const QRectF& r : bars)
        p.fillRect(r, Qt::white);
    p.restore();
}

void paintGradientMarks(QPainter& p, const Mapper& m, const SelectionOverlay::Gradient& g) {
    // On pixel centres, so that a level line is one crisp row.
    auto centred = [&](doc::Point d) {
        QPointF q = m.dev(d);
        return QPointF(std::floor(q.x()) + 0.5, std::floor(q.y()) + 0.5);
    };
    QPointF s = centred(g.start), e = centred(g.end);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    // The dark pass is 3 stage pixels wide and the white one on top 1, which leaves a dark rim of
    // 1 on both sides.
    for (const auto& [colour, width] : {std::pair{kHalo, 3.0}, std::pair{QColor(Qt::white), 1.0}}) {
        p.setPen(QPen(colour, width * m.dpr));
        p.drawLine(s, e);
        if (g.angular) {
            double r = std::hypot(e.x() - s.x(), e.y() - s.y());
            p.drawEllipse(s, r, r);
        }
    }
    // The ring is centred on the radius and the halo 2 further out: for radius 7 the ring covers 6
    // to 8 and the halo 8.5 to 9.5, in stage pixels.
    auto disc = [&](QPointF c, double radius, const QColor& fill, const QColor& ring) {
        p.setPen(QPen(kHalo, 1 * m.dpr));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, (radius + 2) * m.dpr, (radius + 2) * m.dpr);
        p.setPen(QPen(ring, 2 * m.dpr));
        p.setBrush(fill);
        p.drawEllipse(c, radius * m.dpr, radius * m.dpr);
    };
    // The handles are rings, so that the stops at their ends show through.
    disc(s, 7, Qt::transparent, Qt::white);
    disc(e, 7, Qt::transparent, kSelectionColour);
    for (size_t i = 0; i < g.stops.size(); ++i) {
        // Stops beyond the end of the colour list are filled white. An `active` of -1 matches no
        // index, so every stop then keeps the smaller radius.
        QColor fill = i < g.colours.size() ? g.colours[i] : QColor(Qt::white);
        disc(centred(g.stops[i]), int(i) == g.active ? 5 : 4, fill, Qt::white);
    }
}

} // namespace overlay

} // namespace zuv::canvas
