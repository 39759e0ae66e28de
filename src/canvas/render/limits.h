#pragma once
// Bounds applied to stored values before they reach the pixel code, so a hostile or broken
// document costs bounded time and memory (values are document units unless noted).

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

// Effects: the stored ranges of the effect records allow blur and spread up to 100 and
// offsets up to 200; importer lists are unchecked, so allow some headroom, no more.
inline constexpr double kMaxBlurDoc = 250; // layer blur, shadow blur
inline constexpr double kMaxShadowOffsetDoc = 1000;
inline constexpr double kMaxSpreadDoc = 250;
// How far, in device pixels, effects may reach beyond a node; bounds effect layer sizes.
inline constexpr double kMaxEffectReachDevice = 1024;
inline constexpr double kMaxStrokeWidthDoc = 10000;
inline constexpr int kMaxDashesPerStroke = 20000; // beyond that the stroke is drawn solid
inline constexpr int kMaxDeviceSide = 16384;      // stage and layer sides, device pixels
inline constexpr int kMaxLayerDepth = 32;         // nested isolated groups

// `v` clamped to [lo, hi]; `fallback` when not finite.
inline double clampFinite(double v, double lo, double hi, double fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

} // namespace zuv::canvas
