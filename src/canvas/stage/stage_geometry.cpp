/*
 * Converts between document units, device pixels and the tile grid, with plain functions that keep
 * no state. A document point p shows at device pixel (p x zoom + pan) x dpr; dirtyDeviceRect
 * applies that mapping and visibleTiles its inverse. The scale from tileScale is what tileKey,
 * visibleTiles and tileDocumentRect take, and the three must be given the same one, or keys and
 * areas stop matching.
 */
#include "stage_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zuv::canvas {

double tileScale(double zoom, double dpr) {
    if (!std::isfinite(zoom) || zoom <= 0) zoom = 1;
    if (!std::isfinite(dpr) || dpr <= 0) dpr = 1;
    double quarters = std::round(std::log2(zoom) * 4);
    // Zoom 1.1 at dpr 3: log2 x 4 is 0.55, rounded to 1, so the scale is 2^0.25 x 2, about 2.38.
    return std::exp2(quarters / 4) * std::min(dpr, 2.0);
}

std::string tileKey(double scale, int column, int row) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, scale);
    std::string key(buf, r.ptr);
    return key + ":" + std::to_string(column) + ":" + std::to_string(row);
}

std::optional<IntRect> dirtyDeviceRect(const std::vector<doc::Rect>& rects,
                                       const Viewport& viewport, double dpr, QSize device) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const doc::Rect& r : rects) {
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
            !std::isfinite(r.height) || r.width < 0 || r.height < 0)
            continue;
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width);
        y1 = std::max(y1, r.y + r.height);
    }
    // With no usable rectangle the bounds are still inverted infinities, which this test turns
    // into nothing.
    if (!(x1 >= x0) || !(y1 >= y0)) return std::nullopt;
    double s = viewport.zoom * dpr;
    auto dx = [&](double x) { return x * s + viewport.panX * dpr; };
    auto dy = [&](double y) { return y * s + viewport.panY * dpr; };
    // Outward rounding keeps partly covered pixels: 10.3 to 30.3 at s = 1.5 without pan is 15.45
    // to 45.45, hence 15 to 46.
    double left = std::floor(dx(x0)), top = std::floor(dy(y0));
    double right = std::ceil(dx(x1)), bottom = std::ceil(dy(y1));
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom))
        return std::nullopt;
    left = std::clamp(left, 0.0, double(device.width()));
    right = std::clamp(right, 0.0, double(device.width()));
    top = std::clamp(top, 0.0, double(device.height()));
    bottom = std::clamp(bottom, 0.0, double(device.height()));
    IntRect out{int(left), int(top), int(right - left), int(bottom - top)};
    if (out.empty()) return std::nullopt;
    return out;
}

bool partialRepaintPaysOff(const IntRect& rect, QSize device) {
    long long area = (long long)rect.width * rect.height;
    long long total = (long long)device.width() * device.height();
    return !rect.empty() && area * 2 < total;
}

TileRange visibleTiles(const Viewport& viewport, double dpr, QSize device, double scale) {
    // Device pixel d shows document point (d / dpr - pan) / zoom, which lies at
    // (d / dpr - pan) / zoom x scale in tile space.
    double k = scale / viewport.zoom;
    auto tx = [&](double d) { return (d / dpr - viewport.panX) * k; };
    auto ty = [&](double d) { return (d / dpr - viewport.panY) * k; };
    double c0 = std::floor(tx(0) / kStageTileSize),
           c1 = std::floor(tx(device.width()) / kStageTileSize);
    double r0 = std::floor(ty(0) / kStageTileSize),
           r1 = std::floor(ty(device.height()) / kStageTileSize);
    // Keeps the casts to int in range; the default range returned instead has a count of 0.
    constexpr double lim = 1 << 30;
    if (!std::isfinite(c0 + c1 + r0 + r1) || std::abs(c0) > lim || std::abs(c1) > lim ||
        std::abs(r0) > lim || std::abs(r1) > lim)
        return {};
    return {int(c0), int(r0), int(c1), int(r1)};
}

doc::Rect tileDocumentRect(double scale, int column, int row) {
    // At scale 2, column 1 starts at (512 - 1) / 2 = 255.5 and is 514 / 2 = 257 units wide, so
    // neighbours overlap by their borders.
    double x = (double(column) * kStageTileSize - kStageTileBorder) / scale;
    double y = (double(row) * kStageTileSize - kStageTileBorder) / scale;
    return {x, y, kStageTileImageSide / scale, kStageTileImageSide / scale};
}

} // namespace zuv::canvas
