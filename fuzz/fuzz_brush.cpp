// Arbitrary bytes read as pointer samples and brush settings (as a tablet or a broken driver
// might send them: NaN, infinities, huge jumps, out-of-range pressure) and painted into a
// small layer through the stroke path, the dab shapes and the live pixels. Nothing may
// crash, the stroke's coverage never passes its opacity, and no pixel leaves premultiplied
// range.
#include "canvas/brush/dab.h"
#include "canvas/brush/paint_pixels.h"
#include "canvas/brush/stroke_path.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace zuv::canvas;
using namespace zuv::canvas::brush;

namespace {

// Says which rule broke before stopping, so a finding reads at once.
#define check(ok)                                                                                  \
    do {                                                                                           \
        if (!(ok)) {                                                                               \
            std::fprintf(stderr, "fuzz_brush: %s broken (line %d)\n", #ok, __LINE__);              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool more() const { return at + 8 <= size; }
    double number() {
        double v = 0;
        if (at + 8 <= size) std::memcpy(&v, data + at, 8);
        at += 8;
        return v;
    }
    // Small numbers mostly: a byte as a fraction of `range`.
    double scaled(double range) { return at < size ? data[at++] / 255.0 * range : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int kSide = 64;
    Reader in{data, size};
    double width = 1 + in.scaled(60), hardness = in.scaled(1.2) - 0.1, opacity = in.scaled(1);
    double roundness = in.scaled(1.1), angle = in.scaled(720) - 360, smoothing = in.scaled(1);
    bool erase = in.scaled(1) > 0.5;
    // The layer's own scale, turn and shear, as a rotated or resized paint layer maps them.
    double scale = 0.05 + in.scaled(4), turn = in.scaled(6.3), shear = in.scaled(2) - 1;
    const double j00 = scale * std::cos(turn), j01 = scale * (std::sin(turn) + shear),
                 j10 = -scale * std::sin(turn), j11 = scale * std::cos(turn);
    auto pixels = PaintPixels::make({}, kSide, kSide);
    check(pixels != nullptr);
    StrokePath path(smoothing,
                    [width](double p) { return std::max(0.5, width * usablePressure(p)) / 2; });
    double alpha =
        normalisedDabAlpha(opacity, hardness, width / 2 * roundness, dabSpacing(width / 2));
    check(alpha >= 0 && alpha <= 1);
    int dabs = 0;
    while (in.more() && dabs < 20000) {
        // Raw doubles for the position (any bit pattern), then a byte for the pressure.
        StrokeSample s{in.number(), in.number(), in.scaled(1.4) - 0.2};
        for (const StrokeSample& d : path.started() ? path.add(s) : path.begin(s)) {
            check(std::isfinite(d.x) && std::isfinite(d.y));
            DabShape shape = dabShape(std::max(0.5, width * usablePressure(d.pressure)) / 2,
                                      roundness, angle, j00, j01, j10, j11);
            shape.centreX = d.x;
            shape.centreY = d.y;
            shape.hardness = hardness;
            shape.alpha = alpha;
            shape.cap = opacity;
            PixelRect hit = pixels->stamp(shape);
            if (!hit.empty()) {
                check(hit.x >= 0 && hit.y >= 0 && hit.right() <= kSide && hit.bottom() <= kSide);
                pixels->compose(hit, BlendMode::SourceOver, 0xff3366cc, erase);
            }
            ++dabs;
        }
    }
    path.finish();
    const uint32_t cap = uint32_t(std::lround(std::clamp(opacity, 0.0, 1.0) * kMaskOne));
    QImage out = pixels->view();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            check(pixels->maskAt(x, y) <= cap);
            QRgb p = reinterpret_cast<const QRgb*>(out.constScanLine(y))[x];
            check(qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p));
            check(erase || qAlpha(p) <= std::lround(std::clamp(opacity, 0.0, 1.0) * 255) + 1);
        }
    return 0;
}
