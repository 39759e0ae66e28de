#pragma once
// Gaussian blur, separable, in place. Small sigmas (below 2) convolve with the sampled
// Gaussian itself; larger ones run three box blurs whose widths (odd, w and w + 2) are
// chosen so their combined variance equals sigma^2 (Kovesi, "Fast almost-Gaussian
// filtering"), which stays within a few percent of the true kernel. Pixels outside the
// image count as transparent, so callers pad layers by about 3 sigma. Sigma is in the
// image's own pixels: callers scale document blur values to device pixels.

#include <QImage>

#include <cstdint>

namespace zuv::canvas {

// Largest sigma the kernels accept; larger values are clamped (the result is then close to
// a flat average anyway).
inline constexpr double kMaxBlurSigma = 2000;
// Below this sigma the sampled kernel is used instead of boxes.
inline constexpr double kBoxBlurMinSigma = 2;

// The three (odd, centred) box widths used for `sigma`; {0, 0, 0} when sigma is below 2
// or not finite (the direct kernel serves those). Exposed for tests.
struct BoxSizes {
    int size[3] = {0, 0, 0};
};
BoxSizes gaussianBoxes(double sigma);

// Blurs ARGB32 premultiplied pixels in place. `image` must be Format_ARGB32_Premultiplied.
void gaussianBlur(QImage& image, double sigma);

// Blurs an 8-bit coverage plane in place (width x height, `stride` bytes per row).
void gaussianBlurPlane(uint8_t* data, int width, int height, int stride, double sigma);

} // namespace zuv::canvas
