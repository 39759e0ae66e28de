#pragma once
// Layer effects drawn over a node's painted layer, inside its silhouette (the layer's
// alpha): satin, bevel and texture grain. Layers are ARGB32 premultiplied; the caller
// passes device pixels per document unit as `scale`.

#include "mask.h"
#include "node_effects.h"

#include <QImage>

#include <string_view>
#include <vector>

namespace zuv::canvas {

void drawSatin(QImage& layer, const SatinEffect& satin, double scale);
void drawBevel(QImage& layer, const BevelEffect& bevel, double scale);

// Grain dots in node-local units. The generator is seeded from the node id: h starts at
// 2166136261 + layerIndex x 2654435761 and takes h x 31 + each byte of the id (32-bit),
// then the texture seed the same way; each draw is one linear congruential step
// (h x 1664525 + 1013904223) scaled to 0..1. A dot takes x, y and, with two colours, a
// third draw that picks the secondary colour below 0.5.
struct NoiseDot {
    double x = 0, y = 0;
    bool secondary = false;
};
int noiseDotCount(double width, double height); // min(480, max(1, round(w h / 96)))
double noiseDotRadius(double size);             // clamp(0.45 + size x 0.025, 0.25, 3)
std::vector<NoiseDot> noiseDots(std::string_view id, int layerIndex, uint32_t seed, double width,
                                double height, bool twoColours);

// Draws the grain of a `width` x `height` node over `layer` with the grain's blend mode,
// only where the layer has alpha. `toLayer` maps node-local units to layer pixels.
void drawGrain(Rasterizer& rasterizer, QImage& layer, const Affine& toLayer,
               const GrainEffect& grain, std::string_view id, double width, double height);

} // namespace zuv::canvas
