#pragma once
// Filters that move, restyle or restore pixels: twirl, zoom blur, clouds, halftone,
// diffuse glow, denoise, defringe and haze removal. In place over ARGB32 premultiplied
// pixels; `amount` is the filter strength over 100 (twirl -1..1, the others 0..1) and
// `scale` device pixels per document unit.

#include <QImage>

#include <cstdint>

namespace zuv::canvas {

// Rotates pixels about the centre by amount x pi x (1 - d / R)^2, R half the shorter side.
void twirl(QImage& image, double amount);
// Averages 16 samples on the way to the centre, reaching amount x 30 % of the distance.
void zoomBlur(QImage& image, double amount);
// Mixes in grey value-noise clouds (four octaves, 32-unit cells) by amount.
void clouds(QImage& image, double amount, double scale, uint32_t seed);
// A black dot screen on white (6-unit cells, dot area = the cell's darkness), mixed by amount.
void halftone(QImage& image, double amount, double scale);
// Brightens towards white where a blurred copy of the light parts reaches, by amount.
void diffuseGlow(QImage& image, double amount, double scale);
// Averages each 5 x 5 neighbourhood weighted by colour likeness, so edges stay sharp.
void denoise(QImage& image, double amount);
// Takes the colour out of high-contrast edges, where fringes show.
void defringe(QImage& image, double amount);
// Dark-channel dehaze: the transmission 1 - 0.95 amount x (darkest channel over 7 x 7
// pixels) divides out the haze against a white airlight.
void removeHaze(QImage& image, double amount);

} // namespace zuv::canvas
