#pragma once
// Painting helpers the overlay's marks share: document units to device pixels, lines on
// the pixel grid one stage pixel wide, and the rounded label box. Internal to page/.

#include "selection_overlay.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zuv::canvas::overlay {

inline const QColor kLabelText(0x11, 0x11, 0x11);

// Document units to device pixels, and the widths of one stage pixel.
struct Mapper {
    double zoom, panX, panY, dpr;
    double lw; // one stage pixel in whole device pixels
    int width, height;
    QPointF dev(doc::Point p) const {
        return {(p.x * zoom + panX) * dpr, (p.y * zoom + panY) * dpr};
    }
    double devX(double x) const { return (x * zoom + panX) * dpr; }
    double devY(double y) const { return (y * zoom + panY) * dpr; }
    // A line coordinate on the pixel grid for a line lw wide.
    double crisp(double v) const {
        double base = std::round(v);
        return int(lw) % 2 ? base + 0.5 : base;
    }
};

inline Mapper mapperOf(const RenderOptions& o, const QImage& img) {
    double dpr = o.dpr > 0 && std::isfinite(o.dpr) ? o.dpr : 1;
    return {o.viewport.zoom, o.viewport.panX, o.viewport.panY, dpr, std::max(1.0, std::round(dpr)),
            img.width(),     img.height()};
}

inline QPen pen(const QColor& c, const Mapper& m, bool dashed = false) {
    QPen p(c, m.lw);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    if (dashed) p.setDashPattern({5 * m.dpr / m.lw, 4 * m.dpr / m.lw});
    return p;
}

// A selection-coloured rounded box with dark text, 18 stage pixels high, kept 4 pixels
// inside the stage.
inline void label(QPainter& p, const Mapper& m, const QString& text, QPointF anchor, bool above,
           const QColor& fill = kSelectionColour) {
    QFont font;
    font.setPixelSize(std::max(1, int(std::round(11 * m.dpr))));
    font.setWeight(QFont::Medium);
    QFontMetricsF fm(font);
    double h = 18 * m.dpr, pad = 5 * m.dpr, w = fm.horizontalAdvance(text) + 2 * pad;
    double x = anchor.x() - w / 2, y = above ? anchor.y() - h : anchor.y();
    double edge = 4 * m.dpr;
    x = std::clamp(x, edge, std::max(edge, m.width - w - edge));
    y = std::clamp(y, edge, std::max(edge, m.height - h - edge));
    QRectF r(std::round(x), std::round(y), std::round(w), std::round(h));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 4 * m.dpr, 4 * m.dpr);
    p.setFont(font);
    p.setPen(kLabelText);
    p.drawText(r, Qt::AlignCenter, text);
}

inline void line(QPainter& p, const Mapper& m, QPointF a, QPointF b, const QColor& c) {
    p.setPen(pen(c, m));
    bool straight = a.x() == b.x() || a.y() == b.y();
    p.setRenderHint(QPainter::Antialiasing, !straight);
    if (a.x() == b.x()) a.rx() = b.rx() = m.crisp(a.x());
    if (a.y() == b.y()) a.ry() = b.ry() = m.crisp(a.y());
    p.drawLine(a, b);
}


// The marks of cropping, gradient editing and regions (selection_overlay_edit.cpp).
void paintRegionMarks(QPainter& p, const Mapper& m, const SelectionOverlay& o);
void paintCropMarks(QPainter& p, const Mapper& m, const SelectionOverlay::Crop& c);
void paintGradientMarks(QPainter& p, const Mapper& m, const SelectionOverlay::Gradient& g);

} // namespace zuv::canvas::overlay
