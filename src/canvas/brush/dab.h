#pragma once
// One brush dab: a disc (an ellipse with roundness and angle) whose alpha is 1 inside the
// hard core (hardness x radius) and falls off with a smoothstep to 0 at the rim, stamped into
// a stroke's coverage mask. Plain pixel math, no Qt.
//
// Units: radius and spacing are in the pixels the stroke is laid out in (page units at one
// layer pixel per unit); the mask is in layer pixels.

#include <cstdint>
#include <optional>

namespace zuv::canvas::brush {

// Alpha of the dab profile at t = distance / radius (0 … 1, 0 past the rim).
double dabProfile(double t, double hardness);

// The distance between dab centres along a stroke of dab radius `radius`:
// max(0.35, 0.35 x max(1, 0.15 x radius)).
double dabSpacing(double radius);

// The alpha each dab is stamped with so that the dabs of a straight stroke, `spacing` apart,
// composite to `opacity` along its centre line. `radius` is the dab's smallest half-extent
// (roundness squashes it), so a stroke in any direction reaches at least the opacity, which
// the cap then holds. 1 when opacity is 1.
double normalisedDabAlpha(double opacity, double hardness, double radius, double spacing);

// The mask a stroke builds up: one coverage value per layer pixel, 0 … kMaskOne.
inline constexpr uint32_t kMaskOne = 65535;

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};
PixelRect unite(const PixelRect& a, const PixelRect& b);
PixelRect intersect(const PixelRect& a, const PixelRect& b);

struct DabShape {
    double centreX = 0, centreY = 0; // layer pixels
    // Maps a pixel offset from the centre (layer pixels) to the dab's unit disc: the inverse
    // of the dab's radius, roundness and angle, and of the layer's own scale and rotation.
    double m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    double hardness = 0.6;
    double alpha = 1; // the normalised dab alpha times flow, 0 … 1
    double cap = 1;   // the stroke's opacity: the mask never passes it
};

// The unit-disc mapping of a dab of `radius` (page units) with `roundness` (0.01 … 1) and
// `angleDeg`, on a layer whose page-to-pixel Jacobian is (j00 j01; j10 j11).
DabShape dabShape(double radius, double roundness, double angleDeg, double j00, double j01,
                  double j10, double j11);

// The dab's bounding box in layer pixels (its reach, not clipped).
PixelRect dabBounds(const DabShape& dab);

// Composites the dab into `mask` (width x height, row-major) as m + a f (1 − m), capped at
// cap x kMaskOne, inside `clip`. Returns the pixels it touched (empty when none).
PixelRect stampDab(uint16_t* mask, int width, int height, const DabShape& dab,
                   const PixelRect& clip);

} // namespace zuv::canvas::brush
