/*
 * Paints satin, bevel and grain over a finished layer, limited to its silhouette. Satin and bevel
 * work on planes of the layer's alpha: they shift or blur them, derive a strength per pixel and
 * composite a flat colour at that strength. Grain scatters repeatable pseudo-random dots into a
 * separate image and blends that over the layer row by row. Effects that are switched off and null
 * layers return at once.
 */
#include "surface_effects.h"

#include "blur.h"
#include "limits.h"
#include "pixel.h"
#include "shadow.h"

#include "document/paint/colour.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

uint32_t* rowOf(QImage& image, int y) {
    return reinterpret_cast<uint32_t*>(image.scanLine(y));
}

// Source-over of `colour` (premultiplied) at coverage `k` (0..255) onto *p.
void paintOver(uint32_t* p, uint32_t colour, uint32_t k) {
    // Zero coverage would leave the pixel as it is, so the blend is skipped.
    if (k) *p = sourceOver(*p, byteMul(colour, k));
}

} // namespace

void drawSatin(QImage& layer, const SatinEffect& satin, double scale) {
    if (!satin.colour || layer.isNull()) return;
    Plane shape = alphaPlane(layer);
    double rad = satin.angle * M_PI / 180;
    double reach = std::min(satin.distance * scale, kMaxEffectReachDevice);
    // Rows grow downwards, so the sine is negated to make positive angles point up: 90 degrees
    // with a reach of 10 gives dx = 0 and dy = -10.
    int dx = int(std::lround(std::cos(rad) * reach)), dy = int(std::lround(-std::sin(rad) * reach));
    Plane a = shape, b = shape;
    shiftPlane(a, dx, dy, 0);
    shiftPlane(b, -dx, -dy, 0);
    double sigma = std::min(satin.blur / 2 * scale, kMaxBlurSigma);
    gaussianBlurPlane(a.data.data(), a.width, a.height, a.width, sigma);
    gaussianBlurPlane(b.data.data(), b.width, b.height, b.width, sigma);
    for (int y = 0; y < layer.height(); ++y) {
        uint32_t* row = rowOf(layer, y);
        for (int x = 0; x < layer.width(); ++x) {
            uint32_t inside = shape.at(x, y);
            if (!inside) continue;
            // The two copies moved in opposite directions cancel where both cover the pixel
            // equally and leave a band where they differ. Values of 200 and 50 give 150, or 105
            // when inverted.
            uint32_t v = uint32_t(std::abs(int(a.at(x, y)) - int(b.at(x, y))));
            if (satin.invert) v = 255 - v;
            paintOver(row + x, satin.colour, mul255(v, inside));
        }
    }
}

void drawBevel(QImage& layer, const BevelEffect& bevel, double scale) {
    if (!bevel.on || layer.isNull()) return;
    int w = layer.width(), h = layer.height();
    Plane shape = alphaPlane(layer);
    Plane height = shape;
    // The lower bound keeps a slope to measure, and a gain above zero, even for a bevel of size 0.
    double sigma = std::clamp(bevel.size * scale / 2, 0.5, kMaxBlurSigma);
    gaussianBlurPlane(height.data.data(), w, h, w, sigma);
    double rad = bevel.angle * M_PI / 180, lx = std::cos(rad), ly = -std::sin(rad);
    // Central differences of a blurred edge peak near 0.8 / sigma; times sigma the slope is
    // about 0..1 whatever the size.
    double gain = sigma * 1.25 / 255;
    Plane light{w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
    Plane shade{w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
    // Repeats the edge pixel beyond the border, so the image edge itself adds no slope.
    auto at = [&](int x, int y) {
        return double(height.at(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double gx = at(x + 1, y) - at(x - 1, y), gy = at(x, y + 1) - at(x, y - 1);
            // The blurred alpha acts as a height map, and the slope is taken against the light
            // direction. With angle 0 the light comes from the right: on a right-hand edge the
            // height falls, gx is negative and s is positive, so that edge is lit.
            double s = -(gx * lx + gy * ly) * gain; // > 0 faces the light
            size_t i = size_t(y) * size_t(w) + size_t(x);
            light.data[i] = uint8_t(std::lround(std::clamp(s, 0.0, 1.0) * 255));
            shade.data[i] = uint8_t(std::lround(std::clamp(-s, 0.0, 1.0) * 255));
        }
    double soft = bevel.softness / 100 * sigma;
    if (soft > 0) {
        gaussianBlurPlane(light.data.data(), w, h, w, soft);
        gaussianBlurPlane(shade.data.data(), w, h, w, soft);
    }
    uint32_t depth = uint32_t(std::lround(std::clamp(bevel.depth, 0.0, 100.0) / 100 * 255));
    for (int y = 0; y < h; ++y) {
        uint32_t* row = rowOf(layer, y);
        for (int x = 0; x < w; ++x) {
            // Depth and the original alpha both limit the strength, which keeps the softened light
            // and shade from spilling outside the shape.
            uint32_t inside = mul255(shape.at(x, y), depth);
            if (!inside) continue;
            paintOver(row + x, 0xffffffffu, mul255(light.at(x, y), inside));
            paintOver(row + x, 0xff000000u, mul255(shade.at(x, y), inside));
        }
    }
}

// A 100 x 50 node gets round(5000 / 96) = 52 dots. An area that is not finite is treated as huge
// and ends at the upper limit.
int noiseDotCount(double width, double height) {
    double area = std::isfinite(width * height) ? std::max(0.0, width * height) : 1e12;
    return int(std::clamp(std::round(area / 96), 1.0, 480.0));
}

double noiseDotRadius(double size) {
    return std::clamp(0.45 + (std::isfinite(size) ? size : 0) * 0.025, 0.25, 3.0);
}

std::vector<NoiseDot> noiseDots(std::string_view id, int layerIndex, uint32_t seed, double width,
                                double height, bool twoColours) {
    uint32_t h = 2166136261u + uint32_t(layerIndex) * 2654435761u;
    for (unsigned char c : id)
        h = h * 31 + c;
    // The seed goes in as its decimal digits, so 12 adds the characters 1 and 2. Changing this, or
    // the order of the draws below, would move the dots of existing textures.
    for (char c : std::to_string(seed))
        h = h * 31 + uint32_t(c);
    auto next = [&h] {
        h = h * 1664525u + 1013904223u;
        return double(h) / 4294967296.0;
    };
    std::vector<NoiseDot> dots(size_t(noiseDotCount(width, height)));
    for (NoiseDot& d : dots) {
        d.x = next() * width;
        d.y = next() * height;
        // The third draw happens just with two colours, so switching the second colour on also
        // changes the positions of the dots after the first.
        if (twoColours) d.secondary = next() < 0.5;
    }
    return dots;
}

void drawGrain(Rasterizer& rasterizer, QImage& layer, const Affine& toLayer,
               const GrainEffect& grain, std::string_view id, double width, double height) {
    if (!grain.on || layer.isNull() || !(width > 0) || !(height > 0)) return;
    bool two = !grain.secondary.empty();
    // One colour at the grain's opacity; two colours at 0.7 x density of it.
    double alpha = grain.opacity * (two ? 0.7 * grain.density : 1);
    auto colourOf = [&](const std::string& text) {
        // Text that does not parse as a colour falls back to opaque mid grey.
        auto c = doc::paint::parseColour(text).value_or(doc::paint::Rgba{128, 128, 128, 1});
        return premultipliedColour(c.r, c.g, c.b, c.a * alpha);
    };
    uint32_t primary = colourOf(grain.colour), secondary = two ? colourOf(grain.secondary) : 0;
    // Dots are gathered in their own image first, so where they overlap, the grain's blend mode is
    // still applied to the layer once.
    QImage dots(layer.size(), QImage::Format_ARGB32_Premultiplied);
    if (dots.isNull()) return;
    dots.fill(0);
    Surface ds = Surface::of(dots);
    double r = noiseDotRadius(grain.size);
    for (const NoiseDot& d : noiseDots(id, 0, grain.seed, width, height, two)) {
        Path circle;
        circle.addEllipse(d.x - r, d.y - r, 2 * r, 2 * r);
        Mask m = rasterizeMask(rasterizer, circle, toLayer, FillRule::NonZero, ds.rect());
        if (!m.empty())
            compositeMask(ds, m, d.secondary ? secondary : primary, BlendMode::SourceOver, 1);
    }
    BlendMode mode = blendModeFromName(grain.blendMode);
    Surface ls = Surface::of(layer);
    // One row of alpha, copied out before blending because the blend writes to the same layer
    // pixels.
    std::vector<uint8_t> coverage(size_t(layer.width()));
    for (int y = 0; y < layer.height(); ++y) {
        uint32_t* l = ls.row(y);
        const uint32_t* s = ds.row(y);
        // Only where the node painted: the layer's alpha is the coverage.
        for (int x = 0; x < layer.width(); ++x)
            coverage[size_t(x)] = uint8_t(l[x] >> 24);
        blendSpan(mode, l, s, coverage.data(), layer.width(), 0, y);
    }
}

} // namespace zuv::canvas
