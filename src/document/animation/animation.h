#pragma once
// Keyframe animation of node properties.
//
// A node's `animations` is a list of tracks {property, keyframes: [{time, value, easing}]}.
// Times are seconds from the start of the document timeline; values are in the property's
// own unit (pixels, degrees, opacity 0-1). Tracks read here are normalised: one track per
// property, keyframes sorted by time with distinct times, values clamped for the property.

#include "document/document.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc {

enum class AnimProperty { X, Y, Width, Height, Rotation, Opacity };
inline constexpr std::array<std::string_view, 6> kAnimatableProperties = {
    "x", "y", "width", "height", "rotation", "opacity"};

std::optional<AnimProperty> parseAnimProperty(std::string_view name);
std::string_view animPropertyName(AnimProperty property);
// Opacity to 0-1, width and height to >= 1; other properties unchanged.
double clampAnimatedValue(AnimProperty property, double value);

enum class EasingKind { Linear, Hold, EaseIn, EaseOut, EaseInOut, CubicBezier };
struct Easing {
    EasingKind kind = EasingKind::Linear;
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1; // control points of a cubic-bezier
    bool operator==(const Easing&) const = default;
};

// "linear", "hold", "ease-in", "ease-out", "ease-in-out", or "cubic-bezier(x1, y1, x2, y2)"
// with x1, x2 in 0-1 and |y1|, |y2| <= 2. Anything else reads as linear.
Easing parseEasing(std::string_view text);
Easing parseEasing(const Json* value);
// The stored spelling; a curve is written "cubic-bezier(x1, y1, x2, y2)".
std::string easingText(const Easing& easing);
// Eased fraction for u in 0-1 (clamped to it). Hold is 0 throughout; a cubic-bezier finds its
// curve parameter by 24 bisection steps on the x polynomial and returns the y polynomial,
// exactly 0 at u = 0 and 1 at u = 1.
double applyEasing(const Easing& easing, double u);

struct Keyframe {
    double time = 0; // seconds, >= 0
    double value = 0;
    Easing easing; // from this keyframe to the next
};

struct AnimationTrack {
    AnimProperty property = AnimProperty::X;
    std::vector<Keyframe> keyframes; // sorted by time, distinct times
};

// Normalising: drops tracks whose property is not animatable or whose keyframes are not a
// list, keyframes that are not records or have a non-finite or negative time or a non-finite
// value; merges tracks of one property (first appearance keeps its place); a later keyframe
// at a time already used replaces the earlier; sorts by time; drops empty tracks.
std::vector<AnimationTrack> readAnimationTracks(const Json* tracks);
Json animationTracksJson(const std::vector<AnimationTrack>& tracks);
// The stored form of the above; an empty array when nothing remains (or `tracks` is null).
Json normalizeAnimationTracks(const Json* tracks);

// Value at time t (seconds): none without keyframes; the first value at or before the first
// time (and for a NaN t); the last value after the last time; between keyframes a and b
// (a.time < t <= b.time) b's value at b's time, else a + (b - a) * E((t - a.time) / span)
// with a's easing, clamped for the property.
std::optional<double> interpolateTrack(const AnimationTrack& track, double t);

// Sets (finite `value`) or removes (null `value`) the keyframe of `property` at `time` on a
// node; a replaced keyframe keeps its easing, a new one is linear. Returns the document
// unchanged (same nodes, equal header) when the property is not animatable, the time is not
// finite or negative, the value is neither null nor finite, the node is missing or locked
// (by itself or an ancestor), or nothing would change. Only the edited node is replaced;
// a node left without tracks loses its `animations`.
PageDocument setKeyframe(const PageDocument& doc, std::string_view nodeId,
                         std::string_view property, double time, const Json& value);

} // namespace zuv::doc
