#pragma once
// Camera math of the page canvas: the viewport that maps document units to stage pixels
// (p x zoom + pan), zooming about a stage point, fitting a page or a selection into the
// stage, and the wheel's reading. Plain C++ (no Qt); all inputs may be hostile: non-finite
// values leave the viewport as it was, zoom is always clamped to kMinZoom..kMaxZoom.

#include "document/geometry.h"

#include <vector>

namespace zuv::canvas::viewport {

inline constexpr double kMinZoom = 0.01;
inline constexpr double kMaxZoom = 8;
inline constexpr double kZoomStepFactor = 1.25;
inline constexpr int kSettleMs = 400; // the moving flag clears this long after the last change

struct View {
    double zoom = 1, panX = 0, panY = 0;
    bool operator==(const View&) const = default;
};

struct StagePoint {
    double x = 0, y = 0;
};

// Clamps to kMinZoom..kMaxZoom; non-finite or non-positive values give `fallback`.
double clampZoom(double zoom, double fallback = 1);

// `next` when all its values are finite (its zoom clamped), else `current`.
View setView(const View& current, const View& next);

// The document point under stage point p stays put; non-finite input changes nothing.
View zoomAt(const View& v, double factor, StagePoint p);
// 1.25^n about the stage centre.
View zoomStep(const View& v, double n, double stageWidth, double stageHeight);
View panBy(const View& v, double dx, double dy);

doc::Point toDocPoint(const View& v, StagePoint stage);
StagePoint toScreenPoint(const View& v, doc::Point document);

// The usable part of the stage: x, y, width, height in stage pixels.
struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
};
// A docked panel's rectangle in stage pixels; it narrows the usable area when it overlaps
// the stage by more than 40 x 40 pixels.
using PanelRect = doc::Rect;
doc::Rect usableArea(double stageWidth, double stageHeight, const Insets& insets,
                     const std::vector<PanelRect>& panels = {});

// The page whole and centred in the usable area, never above 100 %. `current` comes back
// for empty pages or stages.
View zoomToFit(const View& current, double pageWidth, double pageHeight, double stageWidth,
               double stageHeight, const Insets& insets = {},
               const std::vector<PanelRect>& panels = {});
// The union of `boxes` (each side at least 1) centred with a 48-pixel margin; `current`
// when there is no finite box.
View zoomToSelection(const View& current, const std::vector<doc::Rect>& boxes, double stageWidth,
                     double stageHeight);
// Zoom 1 with the page centred in the stage.
View zoomToHundred(const View& current, double pageWidth, double pageHeight, double stageWidth,
                   double stageHeight);

// One wheel event, deltas as the browser-style pixel deltas (positive: content scrolls up /
// left). With zoomModifier (Ctrl/Cmd or Alt, and pinch) it zooms about the pointer by
// 0.999^deltaY; otherwise it pans by (-deltaX, -deltaY), Shift with no horizontal delta
// turning the vertical one sideways.
View applyWheel(const View& v, double deltaX, double deltaY, StagePoint pointer, bool zoomModifier,
                bool shift);

} // namespace zuv::canvas::viewport
