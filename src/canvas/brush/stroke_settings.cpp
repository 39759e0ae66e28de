/*
 * Turns the tool settings into one snapshot of values held to their ranges, then derives a dab's
 * diameter from that snapshot and a pressure.
 */
#include "stroke_settings.h"

#include "stroke_path.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace zuv::canvas::brush {

StrokeSettings strokeSettings(const tools::ToolSettings& t, bool erase, bool tablet) {
    auto unit = [](double v, double fallback) {
        return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : fallback;
    };
    StrokeSettings s;
    s.width = std::clamp(t.brushWidth, 1, 256);
    s.hardness = unit(t.brushHardness, 0.6);
    s.opacity = unit(t.brushOpacity, 1);
    s.flow = unit(t.brushFlow, 1);
    s.smoothing = unit(t.brushSmoothing, 0);
    s.roundness = std::clamp(std::isfinite(t.brushRoundness) ? t.brushRoundness : 1, 0.01, 1.0);
    s.angle = std::isfinite(t.brushAngle) ? t.brushAngle : 0;
    s.mode = blendModeFromName(t.brushBlendMode);
    QColor c(QString::fromStdString(t.foreground));
    // An unreadable colour string gives light grey; the alpha below is forced to ff, so a
    // translucent foreground still paints opaque.
    if (!c.isValid()) c = QColor(0xd4, 0xd4, 0xd4);
    s.colour =
        0xff000000u | uint32_t(c.red()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.blue());
    s.pressureSize = t.pressureSize || tablet;
    s.pressureOpacity = t.pressureOpacity;
    s.erase = erase;
    return s;
}

// With pressureSize, width 12 gives 6 at pressure 0.5, but 1 rather than 0.6 at 0.05; a NaN
// pressure counts as 0.5.
double dabDiameter(const StrokeSettings& s, double pressure) {
    double p = usablePressure(pressure);
    return std::max(1.0, s.pressureSize ? s.width * p : s.width);
}

} // namespace zuv::canvas::brush
