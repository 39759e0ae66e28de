/*
 * Computes each new View from the old one and one input; nothing here keeps state. Zooms about a
 * point and pans end in setView, which refuses a non-finite result and clamps the zoom, so a bad
 * step leaves the view as it was. The fitting functions choose a zoom first and let centred derive
 * the pan from it. applyWheel only decides which of zoomAt and panBy gets the event.
 */
#include "camera.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas::viewport {

namespace {

bool finite(double a) {
    return std::isfinite(a);
}

// Solves c * zoom + pan = middle of the area for the pan. With zoom 0.5, cx 400 and an area 1000
// wide at x 0, panX is 500 - 200 = 300.
View centred(double zoom, double cx, double cy, const doc::Rect& area) {
    return {zoom, area.x + area.width / 2 - cx * zoom, area.y + area.height / 2 - cy * zoom};
}

} // namespace

double clampZoom(double zoom, double fallback) {
    if (!finite(zoom) || zoom <= 0) return fallback;
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

View setView(const View& current, const View& next) {
    if (!finite(next.zoom) || !finite(next.panX) || !finite(next.panY)) return current;
    return {clampZoom(next.zoom, current.zoom), next.panX, next.panY};
}

View zoomAt(const View& v, double factor, StagePoint p) {
    if (!finite(factor) || factor <= 0 || !finite(p.x) || !finite(p.y)) return v;
    double z = clampZoom(v.zoom * factor, v.zoom);
    // The ratio comes from the clamped zoom, not from factor. At zoom 8 with factor 2, z stays 8
    // and k is 1, so the pan does not drift at the limit.
    double k = z / v.zoom;
    return setView(v, {z, p.x - (p.x - v.panX) * k, p.y - (p.y - v.panY) * k});
}

View zoomStep(const View& v, double n, double stageWidth, double stageHeight) {
    if (!finite(n)) return v;
    return zoomAt(v, std::pow(kZoomStepFactor, n), {stageWidth / 2, stageHeight / 2});
}

View panBy(const View& v, double dx, double dy) {
    if (!finite(dx) || !finite(dy)) return v;
    return setView(v, {v.zoom, v.panX + dx, v.panY + dy});
}

doc::Point toDocPoint(const View& v, StagePoint s) {
    return {(s.x - v.panX) / v.zoom, (s.y - v.panY) / v.zoom};
}

StagePoint toScreenPoint(const View& v, doc::Point d) {
    return {d.x * v.zoom + v.panX, d.y * v.zoom + v.panY};
}

doc::Rect usableArea(double W, double H, const Insets& in, const std::vector<PanelRect>& panels) {
    constexpr double kGap = 16, kMinOverlap = 40, kMinRemaining = 160;
    Insets e = in;
    for (const PanelRect& p : panels) {
        double ox = std::min(p.x + p.width, W) - std::max(p.x, 0.0);
        double oy = std::min(p.y + p.height, H) - std::max(p.y, 0.0);
        // The negated form also skips a panel whose overlap is NaN.
        if (!(ox > kMinOverlap && oy > kMinOverlap)) continue;
        // A panel narrows the stage from the side it is docked to: the nearer edge.
        double toLeft = p.x, toRight = W - (p.x + p.width);
        double toTop = p.y, toBottom = H - (p.y + p.height);
        // An overlap at least as tall as wide counts as a side panel. On a 1000 x 800 stage a 240
        // x 800 panel at the left edge gives left = 240 + 16 = 256.
        if (oy >= ox) {
            if (toLeft <= toRight)
                e.left = std::max(e.left, p.x + p.width + kGap);
            else
                e.right = std::max(e.right, W - p.x + kGap);
        } else {
            if (toTop <= toBottom)
                e.top = std::max(e.top, p.y + p.height + kGap);
            else
                e.bottom = std::max(e.bottom, H - p.y + kGap);
        }
    }
    auto keep = [](double& a, double& b, double size) {
        if (!finite(a) || a < 0) a = 0;
        if (!finite(b) || b < 0) b = 0;
        // If the two insets leave too little, both are dropped on that axis: 200 + 200 out of 500
        // would leave 100, so the full 500 is used.
        if (size - a - b < kMinRemaining) a = b = 0;
    };
    keep(e.left, e.right, W);
    keep(e.top, e.bottom, H);
    return {e.left, e.top, W - e.left - e.right, H - e.top - e.bottom};
}

View zoomToFit(const View& current, double pw, double ph, double W, double H, const Insets& insets,
               const std::vector<PanelRect>& panels) {
    if (!(pw > 0) || !(ph > 0) || !(W > 0) || !(H > 0) || !finite(pw) || !finite(ph) ||
        !finite(W) || !finite(H))
        return current;
    doc::Rect a = usableArea(W, H, insets, panels);
    // The margin is the total for both sides. Taking at most a fifth of the shorter side keeps the
    // room left for the page positive.
    double m = std::min(96.0, 0.2 * std::min(a.width, a.height));
    double z = std::min({(a.width - m) / pw, (a.height - m) / ph, 1.0});
    z = clampZoom(z, kMinZoom);
    return centred(z, pw / 2, ph / 2, a);
}

View zoomToSelection(const View& current, const std::vector<doc::Rect>& boxes, double W, double H) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const doc::Rect& b : boxes) {
        if (!finite(b.x) || !finite(b.y) || !finite(b.width) || !finite(b.height)) continue;
        x0 = std::min(x0, b.x);
        y0 = std::min(y0, b.y);
        // The minimum side of 1 lets a vertical line pass the x1 > x0 test below and keeps the
        // zoom quotients finite.
        x1 = std::max(x1, b.x + std::max(1.0, b.width));
        y1 = std::max(y1, b.y + std::max(1.0, b.height));
    }
    if (!(x1 > x0) || !(W > 0) || !(H > 0)) return current;
    constexpr double kMargin = 48, kMinUsable = 160;
    double uw = std::max(kMinUsable, W - 2 * kMargin), uh = std::max(kMinUsable, H - 2 * kMargin);
    double z = clampZoom(std::min(uw / (x1 - x0), uh / (y1 - y0)), current.zoom);
    return centred(z, (x0 + x1) / 2, (y0 + y1) / 2, {0, 0, W, H});
}

View zoomToHundred(const View& current, double pw, double ph, double W, double H) {
    if (!finite(pw) || !finite(ph) || !finite(W) || !finite(H)) return current;
    return centred(1, pw / 2, ph / 2, {0, 0, W, H});
}

View applyWheel(const View& v, double dx, double dy, StagePoint p, bool zoomModifier, bool shift) {
    if (!finite(dx) || !finite(dy)) return v;
    // Powers multiply, so a scroll split over several events zooms as far as one event with the
    // summed delta: 100 gives about 0.905, -100 about 1.105.
    if (zoomModifier) return zoomAt(v, std::pow(0.999, dy), p);
    if (shift && dx == 0) std::swap(dx, dy);
    return panBy(v, -dx, -dy);
}

} // namespace zuv::canvas::viewport
