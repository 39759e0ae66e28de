// Every blend kernel against the compositing formulas written out here independently, in
// double precision, on a table of colour pairs and alphas.

#include "canvas/render/blend_modes.h"
#include "canvas/render/pixel.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zuv::canvas;

namespace {

// Channels run 0..1 for inputs, but expected() reuses the type for a premultiplied result in
// 0..255.
struct C {
    double r, g, b, a; // straight colour
};

double cl(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// A burn by the doubled source below one half and a dodge above it. For b = 0.6, s = 0.25 gives 1
// - 0.4 / 0.5 = 0.2, while s = 0.75 gives 0.6 / 0.5, clamped to 1. The guards avoid division by
// zero, and the backdrop is tested first: white stays white in the burn half and black stays black
// in the dodge half.
double vivid(double b, double s) {
    if (s <= 0.5) return b >= 1 ? 1 : (s <= 0 ? 0 : cl(1 - (1 - b) / (2 * s)));
    return b <= 0 ? 0 : (s >= 1 ? 1 : cl(b / (2 * (1 - s))));
}

// Blends one channel, with b the backdrop and s the source, both straight in 0..1. A name that
// matches no branch returns the source, which is what plain source-over needs.
double sepB(const std::string& m, double b, double s) {
    if (m == "multiply") return b * s;
    if (m == "screen") return b + s - b * s;
    if (m == "overlay") return b <= 0.5 ? s * 2 * b : s + (2 * b - 1) - s * (2 * b - 1);
    if (m == "darken") return std::min(b, s);
    if (m == "lighten") return std::max(b, s);
    // The backdrop test comes before the source test, so black under a full white source stays
    // black; color-burn mirrors this for white under black.
    if (m == "color-dodge") return b == 0 ? 0 : (s == 1 ? 1 : std::min(1.0, b / (1 - s)));
    if (m == "color-burn") return b == 1 ? 1 : (s == 0 ? 0 : 1 - std::min(1.0, (1 - b) / s));
    if (m == "hard-light") return s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1);
    if (m == "soft-light") {
        // Both halves give b at s = 0.5, so soft-light has no step there.
        if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
        double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return b + (2 * s - 1) * (d - b);
    }
    if (m == "difference") return std::fabs(b - s);
    if (m == "exclusion") return b + s - 2 * b * s;
    if (m == "linear-burn") return cl(b + s - 1);
    if (m == "linear-dodge") return cl(b + s);
    if (m == "vivid-light") return vivid(b, s);
    if (m == "linear-light") return cl(s <= 0.5 ? b + 2 * s - 1 : b + 2 * (s - 0.5));
    if (m == "pin-light") return s <= 0.5 ? std::min(b, 2 * s) : std::max(b, 2 * s - 1);
    // Cutting vivid-light at one half makes the result jump the full range for a tiny input
    // change, which is why nearStep exists.
    if (m == "hard-mix") return vivid(b, s) >= 0.5 ? 1 : 0;
    if (m == "subtract") return cl(b - s);
    if (m == "divide") return s <= 0 ? (b > 0 ? 1 : 0) : cl(b / s);
    return s;
}

// The weights add up to 1, so adding the same amount to each channel moves the luminosity by
// exactly that amount. setLum depends on this.
double lum(C c) {
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}
// Pulls an out-of-range colour towards its own luminosity, which keeps that luminosity. For {-0.2,
// 0.5, 0.5} the luminosity is 0.29, red becomes 0 and the other two about 0.414, and the weighted
// sum is still 0.29.
C clip(C c) {
    double l = lum(c), n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
    if (n < 0)
        c = {l + (c.r - l) * l / (l - n), l + (c.g - l) * l / (l - n), l + (c.b - l) * l / (l - n),
             c.a};
    if (x > 1)
        c = {l + (c.r - l) * (1 - l) / (x - l), l + (c.g - l) * (1 - l) / (x - l),
             l + (c.b - l) * (1 - l) / (x - l), c.a};
    return c;
}
// Shifting the channels can push them outside 0..1, so the result goes through clip before it is
// used.
C setLum(C c, double l) {
    double d = l - lum(c);
    return clip({c.r + d, c.g + d, c.b + d, c.a});
}
double sat(C c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}
// Stretches the channels so that the smallest is 0 and the largest is s, keeping the middle one in
// proportion. {0.9, 0.2, 0.1} with s = 0.4 becomes {0.4, 0.05, 0}. A grey has no spread to scale
// and becomes black; setLum then restores its brightness.
C setSat(C c, double s) {
    // Sorting pointers rather than values lets the writes below land in the right channels. The
    // middle value must be computed first, since it needs the old smallest and largest.
    double* v[3] = {&c.r, &c.g, &c.b};
    std::sort(v, v + 3, [](double* a, double* b) { return *a < *b; });
    if (*v[2] > *v[0]) {
        *v[1] = (*v[1] - *v[0]) * s / (*v[2] - *v[0]);
        *v[2] = s;
    } else {
        *v[1] = *v[2] = 0;
    }
    *v[0] = 0;
    return c;
}

// The first four modes mix whole colours: hue, for one, takes the source's hue with the backdrop's
// saturation and luminosity. The remaining modes work channel by channel. The alpha returned here
// differs between branches and is ignored by expected().
C mixed(const std::string& m, C b, C s) {
    if (m == "hue") return setLum(setSat(s, sat(b)), lum(b));
    if (m == "saturation") return setLum(setSat(b, sat(s)), lum(b));
    if (m == "color") return setLum(s, lum(b));
    if (m == "luminosity") return setLum(b, lum(s));
    return {sepB(m, b.r, s.r), sepB(m, b.g, s.g), sepB(m, b.b, s.b), 1};
}

// Modes that expected() composites by the simpler rule. A name missing here would be checked
// against the wrong formula wherever the backdrop is translucent.
const char* kCustom[] = {"linear-burn", "linear-dodge", "vivid-light", "linear-light",
                         "pin-light",   "hard-mix",     "subtract",    "divide"};

// Expected premultiplied result, channels 0..255.
C expected(const std::string& m, C b, C s) {
    // Alpha is the same for each mode: a source of 0.7 over a backdrop of 0.6 gives 0.7 + 0.6 *
    // 0.3 = 0.88.
    double ao = s.a + b.a * (1 - s.a);
    C x = mixed(m, b, s);
    bool custom = std::find(std::begin(kCustom), std::end(kCustom), m) != std::end(kCustom);
    auto ch = [&](double xb, double xs, double xm) {
        // Here the blended colour takes the full source alpha, even where the backdrop is
        // transparent. The usual rule below instead shows the plain source there and uses the
        // blended colour only where both overlap. Over an opaque backdrop the two agree.
        if (custom) return xm * s.a + xb * b.a * (1 - s.a);
        return xs * s.a * (1 - b.a) + xb * b.a * (1 - s.a) + xm * s.a * b.a;
    };
    return {ch(b.r, s.r, x.r) * 255, ch(b.g, s.g, x.g) * 255, ch(b.b, s.b, x.b) * 255, ao * 255};
}

// Rounds alpha first and caps each channel at it, because a premultiplied channel may not exceed
// its alpha. Pure red at alpha 0.5 packs to 0x80800000.
uint32_t pack(C c) {
    auto q = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    uint32_t a = q(c.a);
    auto p = [&](double v) { return std::min(a, uint32_t(std::lround(v * c.a * 255))); };
    return (a << 24) | (p(c.r) << 16) | (p(c.g) << 8) | p(c.b);
}

// Straight colour as the packed pixel carries it (premultiplied quantisation included).
C unpackPixel(uint32_t p) {
    double a = (p >> 24) / 255.0;
    // A fully transparent pixel carries no colour, and dividing by its alpha would be a division
    // by zero.
    if (a == 0) return {0, 0, 0, 0};
    return {((p >> 16) & 255) / 255.0 / a, ((p >> 8) & 255) / 255.0 / a, (p & 255) / 255.0 / a, a};
}

// Black, white and mid-grey reach the zero and one guards and the one-half thresholds of the
// formulas; the others have unequal channels, which the hue and saturation modes need.
const C kColours[] = {{0.9, 0.2, 0.1, 1},   {0.1, 0.5, 0.95, 1}, {0.5, 0.5, 0.5, 1},
                      {0.0, 0.0, 0.0, 1},   {1.0, 1.0, 1.0, 1},  {0.3, 0.8, 0.25, 1},
                      {0.75, 0.6, 0.05, 1}, {0.2, 0.0, 0.6, 1}};
const double kAlphas[] = {1.0, 0.7, 0.4};
const double kBackdropAlphas[] = {1.0, 0.6};

// Premultiplied 8-bit inputs make straight colours imprecise at low alpha and several modes
// have steps (hard-mix, divide, dodge); compare where the reference is not on a step.
double tolerance(const std::string& m) {
    // These modes divide by an input or cut at a threshold, which magnifies rounding in the packed
    // pixels. The limits are levels out of 255.
    if (m == "hard-mix" || m == "divide" || m == "color-dodge" || m == "color-burn" ||
        m == "vivid-light")
        return 3;
    return 2;
}

// Tells whether a small change in the source makes the reference jump, so that a rounding
// difference is not taken for a wrong kernel.
bool nearStep(const std::string& m, C b, C s) {
    // Move each input by half a level and see if the reference jumps.
    const double e = 1.5 / 255;
    C base = expected(m, b, s);
    // The three source channels move together by one and a half levels each way, and the backdrop
    // stays put. A slope of 2 moves the result by about 3 levels, under the limit of 8, while a
    // hard-mix flip at source alpha 0.4 moves it by 102.
    for (double d : {-e, e}) {
        C s2{std::clamp(s.r + d, 0.0, 1.0), std::clamp(s.g + d, 0.0, 1.0),
             std::clamp(s.b + d, 0.0, 1.0), s.a};
        C x = expected(m, b, s2);
        if (std::fabs(x.r - base.r) > 8 || std::fabs(x.g - base.g) > 8 ||
            std::fabs(x.b - base.b) > 8)
            return true;
    }
    return false;
}

class BlendFormula : public ::testing::TestWithParam<int> {};

// Each table entry is packed, read back, put through the reference and then through blendSpan on a
// one-pixel row.
TEST_P(BlendFormula, KernelMatchesFormulaOnColourTable) {
    BlendMode mode = BlendMode(GetParam());
    std::string name(blendModeName(mode));
    int checked = 0;
    for (C cb : kColours)
        for (C cs : kColours)
            for (double as : kAlphas)
                for (double ab : kBackdropAlphas) {
                    uint32_t dst = pack({cb.r, cb.g, cb.b, ab});
                    uint32_t src = pack({cs.r, cs.g, cs.b, as});
                    // The reference gets the colours as the packed pixels hold them, not the table
                    // values. A channel of 0.1 at alpha 0.4 is stored as 10 and reads back as 10 /
                    // 102, about 0.098; using 0.1 would blame the kernel for that loss.
                    C b = unpackPixel(dst), s = unpackPixel(src);
                    if (nearStep(name, b, s)) continue;
                    C want = expected(name, b, s);
                    // blendSpan writes over its destination, so it works on a copy. The reference
                    // has no coverage term, which matches passing no coverage array.
                    uint32_t got = dst;
                    blendSpan(mode, &got, &src, nullptr, 1, 0, 0);
                    double tol = tolerance(name);
                    SCOPED_TRACE(name + " as=" + std::to_string(as) + " ab=" + std::to_string(ab));
                    // Alpha does not depend on the mode and has no steps, so it gets a tighter
                    // limit than colour.
                    EXPECT_NEAR(double(got >> 24), want.a, 1.0);
                    EXPECT_NEAR(double((got >> 16) & 255), want.r, tol);
                    EXPECT_NEAR(double((got >> 8) & 255), want.g, tol);
                    EXPECT_NEAR(double(got & 255), want.b, tol);
                    ++checked;
                }
    // The table has 8 * 8 * 3 * 2 = 384 combinations, so at most 83 may be skipped for a mode.
    EXPECT_GT(checked, 300); // the step filter must not hide the table
}

// Dissolve picks whole pixels instead of mixing colours, so no per-pixel formula fits it; its own
// test below checks the share it takes.
std::vector<int> formulaModes() {
    std::vector<int> modes;
    for (int i = 0; i < kBlendModeCount; ++i)
        if (BlendMode(i) != BlendMode::Dissolve) modes.push_back(i);
    return modes;
}

INSTANTIATE_TEST_SUITE_P(AllModes, BlendFormula, ::testing::ValuesIn(formulaModes()),
                         [](const auto& info) {
                             // Test names may not contain hyphens, so color-burn is listed as
                             // color_burn.
                             std::string n(blendModeName(BlendMode(info.param)));
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

TEST(BlendModes, NamesRoundTripAndUnknownIsSourceOver) {
    for (int i = 0; i < kBlendModeCount; ++i)
        EXPECT_EQ(blendModeFromName(blendModeName(BlendMode(i))), BlendMode(i));
    EXPECT_EQ(blendModeFromName("normal"), BlendMode::SourceOver);
    EXPECT_EQ(blendModeFromName("pass-through"), BlendMode::SourceOver);
    EXPECT_EQ(blendModeFromName("plus-weird"), BlendMode::SourceOver);
    int custom = 0;
    for (int i = 0; i < kBlendModeCount; ++i)
        custom += isCustomBlend(BlendMode(i));
    // One more than the eight names in kCustom. A new custom mode has to update this count, and
    // kCustom too if it uses that compositing rule.
    EXPECT_EQ(custom, 9);
}

TEST(BlendModes, CustomModeOverTransparentBackdropTakesBOfBlack) {
    // Linear burn of a light grey over nothing: B(0, 0.8) = 0, so black at the source alpha.
    uint32_t dst = 0;
    uint32_t src = pack({0.8, 0.8, 0.8, 1});
    blendSpan(BlendMode::LinearBurn, &dst, &src, nullptr, 1, 0, 0);
    EXPECT_EQ(dst, 0xff000000u);
    // A fully transparent source leaves the backdrop alone.
    uint32_t keep = 0x80402010u, none = 0;
    blendSpan(BlendMode::Subtract, &keep, &none, nullptr, 1, 0, 0);
    EXPECT_EQ(keep, 0x80402010u);
}

TEST(BlendModes, DissolveIsStableAndKeepsAboutTheSourceAlphaShare) {
    const int n = 4096;
    std::vector<uint32_t> a(n, 0xff0000ffu), b(n, 0xff0000ffu);
    // Half-transparent red is stored as 0x80800000, yet a pixel that is taken must come out as
    // opaque 0xffff0000, so the mode has to restore the full colour.
    std::vector<uint32_t> src(n, pack({1, 0, 0, 0.5}));
    // The second pass shows that the choice depends on position alone. A fresh choice each time
    // would take about half of the remaining pixels too, for a share near 0.75 instead of 0.5.
    for (int row = 0; row < 2; ++row) {
        blendSpan(BlendMode::Dissolve, a.data(), src.data(), nullptr, n, 10, 7);
        blendSpan(BlendMode::Dissolve, b.data(), src.data(), nullptr, n, 10, 7);
    }
    EXPECT_EQ(a, b);
    int taken = 0;
    for (uint32_t p : a) {
        ASSERT_TRUE(p == 0xff0000ffu || p == 0xffff0000u) << std::hex << p;
        taken += p == 0xffff0000u;
    }
    // Two passes at alpha 0.5 over the same pixels take the same ones: about half.
    EXPECT_NEAR(double(taken) / n, 0.5, 0.05);
}

// The two entry points may round differently, so one level of difference is accepted. A length of
// 37 leaves a remainder for groups of 4 or 8 pixels, so tail handling is compared as well.
TEST(BlendModes, SolidSpanAgreesWithPerPixelSpan) {
    uint8_t cov[37];
    uint32_t base[37], viaSolid[37], viaSpan[37], src[37];
    for (int i = 0; i < 37; ++i) {
        // Gives 37 different coverages starting at zero; the backdrop channels below repeat with
        // periods 7, 5, 3 and 4, so the combinations vary along the row.
        cov[i] = uint8_t((i * 53) % 256);
        base[i] = pack({(i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0, 0.3 + (i % 4) * 0.2});
    }
    uint32_t colour = pack({0.2, 0.6, 0.9, 0.7});
    for (BlendMode mode : {BlendMode::SourceOver, BlendMode::Multiply, BlendMode::LinearBurn}) {
        // Both calls blend in place, so each mode starts again from the same untouched backdrop.
        std::copy(base, base + 37, viaSolid);
        std::copy(base, base + 37, viaSpan);
        std::fill(src, src + 37, colour);
        blendSolidSpan(mode, viaSolid, colour, cov, 37, 0, 0);
        blendSpan(mode, viaSpan, src, cov, 37, 0, 0);
        for (int i = 0; i < 37; ++i)
            for (int sh : {0, 8, 16, 24})
                EXPECT_NEAR(int((viaSolid[i] >> sh) & 255), int((viaSpan[i] >> sh) & 255), 1)
                    << blendModeName(mode) << " pixel " << i;
    }
}

// The vector source-over paths against the scalar byte formula, for every destination byte
// under every source alpha (runs) and a spread of coverages (spans).
TEST(BlendModes, SolidSourceOverEqualsTheScalarFormulaForEveryByte) {
    std::vector<uint32_t> run(256), span(256);
    std::vector<uint8_t> cov(256);
    for (uint32_t a = 0; a < 256; ++a) {
        const uint32_t colour = premultiply(200, 100, 30, a);
        for (uint32_t i = 0; i < 256; ++i) {
            // Repeating byte i in all four channels gives a valid premultiplied pixel, since no
            // channel exceeds alpha. As 97 is odd, the coverages of one pass run through all 256
            // values, and adding a pairs them with other destinations on the next pass.
            run[i] = span[i] = i * 0x01010101u;
            cov[i] = uint8_t((i * 97 + a) & 255);
        }
        // The run takes one coverage for its whole length; at 255 the colour applies unscaled, so
        // its check needs no byteMul.
        blendSolidRun(BlendMode::SourceOver, run.data(), colour, 255, 256, 0, 0);
        blendSolidSpan(BlendMode::SourceOver, span.data(), colour, cov.data(), 256, 0, 0);
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t d = i * 0x01010101u;
            ASSERT_EQ(run[i], sourceOver(d, colour)) << "alpha " << a << " dst " << i;
            // Zero coverage must leave the destination bytes exactly as they were. The comparison
            // is exact here, unlike the formula tests.
            const uint32_t expected = cov[i] ? sourceOver(d, byteMul(colour, cov[i])) : d;
            ASSERT_EQ(span[i], expected) << "alpha " << a << " dst " << i;
        }
    }
}

// The row kernels of rectangles and round shapes against the same formula: every length of
// outline and run up to a few vector groups (so each tail form is met), short and long runs,
// a spread of source alphas, and pixels outside the row left alone; in their 128-bit and,
// where the processor has them, 256-bit forms.
class ShapeRowKernels : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        // The return value is taken as the form now in effect, so asking for wide and getting
        // false means it is unavailable.
        if (setWideKernels(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor has no 256-bit kernels";
    }
    // The choice outlives the fixture, so it is put back even after a skip; otherwise later tests
    // could run with the narrow kernels.
    void TearDown() override { setWideKernels(true); }
};

TEST_P(ShapeRowKernels, EqualTheScalarFormula) {
    constexpr int kWidth = 40;
    auto dstAt = [](int x, int y) { return uint32_t((x * 37 + y * 101) & 255) * 0x01010101u; };
    auto covAt = [](int x, uint32_t a) { return uint8_t((x * 53 + a * 7) & 255); };
    // Half-open bounds with x0 <= run0 <= run1 <= x1. {2, 5, 13, 14} has outline pixels 2 to 4, a
    // run of eight from 5 to 12 and one outline pixel at 13. Outline pixels use their own
    // coverage, the run a single shared one.
    struct RowCase {
        int x0, run0, run1, x1;
    };
    // Short and long runs (from 32 pixels the run takes its own loop).
    const RowCase rows[] = {{3, 3, 3, 3},    {3, 4, 4, 4},   {3, 5, 5, 5},   {2, 5, 13, 14},
                            {1, 3, 10, 16},  {0, 7, 8, 15},  {5, 5, 17, 17}, {4, 9, 9, 18},
                            {2, 11, 30, 33}, {6, 6, 6, 39},  {0, 0, 40, 40}, {1, 3, 36, 39},
                            {0, 5, 37, 38},  {2, 2, 34, 34}, {3, 4, 38, 40}, {1, 3, 5, 8},
                            {2, 4, 7, 10},   {0, 2, 14, 16}, {5, 6, 20, 22}, {7, 7, 31, 38}};
    for (uint32_t a : {0u, 1u, 77u, 128u, 254u, 255u}) {
        const uint32_t colour = premultiply(200, 100, 30, a);
        for (const RowCase& rc : rows)
            for (uint8_t runCov : {uint8_t(0), uint8_t(90), uint8_t(255)}) {
                std::vector<uint32_t> dst(kWidth);
                std::vector<uint8_t> cov(kWidth);
                for (int x = 0; x < kWidth; ++x) {
                    const bool inRun = x >= rc.run0 && x < rc.run1;
                    dst[size_t(x)] = dstAt(x, 0);
                    // The array also holds the run's coverage inside the run, so a kernel may take
                    // it from there or from the runCov argument.
                    cov[size_t(x)] = inRun ? runCov : covAt(x, a);
                }
                solidOverShapeRow(dst.data(), colour, cov.data(), rc.x0, rc.run0, rc.run1, rc.x1,
                                  runCov);
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t d = dstAt(x, 0);
                    const bool inRun = x >= rc.run0 && x < rc.run1;
                    const uint32_t c = inRun ? runCov : cov[size_t(x)];
                    // Pixels left of x0 or from x1 on keep their old value, which catches a vector
                    // write that reaches past the row.
                    const uint32_t want =
                        x < rc.x0 || x >= rc.x1 || c == 0 ? d : sourceOver(d, byteMul(colour, c));
                    ASSERT_EQ(dst[size_t(x)], want)
                        << "alpha " << a << " row " << rc.x0 << "," << rc.run0 << "," << rc.run1
                        << "," << rc.x1 << " run coverage " << int(runCov) << " x " << x;
                }
            }
        // Rectangles: three rows of a 40-pixel stride, starting at column 2.
        for (int inner = 0; inner <= 21; ++inner)
            for (bool hasRight : {false, true}) {
                const uint8_t left = covAt(inner, a), mid = uint8_t(255 - inner), right = 200;
                // One row more than is drawn, so a write below the rectangle is noticed.
                std::vector<uint32_t> img(size_t(kWidth) * 4);
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        img[size_t(y * kWidth + x)] = dstAt(x, y);
                solidOverRectRows(img.data() + 2, kWidth, 3, 1, colour, left, inner, mid, hasRight,
                                  right);
                // Column 2 is the left edge, the inner columns follow, and the right edge comes
                // last if there is one. With inner = 4 and a right edge, the middle is columns 3
                // to 6 and last is 7.
                const int last = 2 + inner + (hasRight ? 1 : 0);
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        const uint32_t d = dstAt(x, y);
                        uint32_t c = x == 2 ? left : (x == last && hasRight ? right : mid);
                        // Zero coverage stands for untouched: the spare fourth row and the columns
                        // on either side must keep their bytes.
                        if (y == 3 || x < 2 || x > last) c = 0;
                        const uint32_t want = c == 0 ? d : sourceOver(d, byteMul(colour, c));
                        ASSERT_EQ(img[size_t(y * kWidth + x)], want)
                            << "alpha " << a << " inner " << inner << " right " << hasRight
                            << " at " << x << "," << y;
                    }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(BlendModes, ShapeRowKernels, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Wide" : "Narrow"; });

// QPainter's native modes are only used where they agree with the formula.
TEST(BlendModes, ClaimedNativeModesMatchTheFormula) {
    int claimed = 0;
    for (int i = 0; i < kBlendModeCount; ++i) {
        BlendMode mode = BlendMode(i);
        auto native = nativeCompositionMode(mode);
        // A mode without a native counterpart makes no claim and has nothing to compare.
        if (!native) continue;
        ++claimed;
        std::string name(blendModeName(mode));
        for (C cb : kColours)
            for (C cs : kColours)
                for (double as : kAlphas)
                    for (double ab : kBackdropAlphas) {
                        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
                        uint32_t dst = pack({cb.r, cb.g, cb.b, ab});
                        uint32_t src = pack({cs.r, cs.g, cs.b, as});
                        img.setPixel(0, 0, dst);
                        QImage s(1, 1, QImage::Format_ARGB32_Premultiplied);
                        s.setPixel(0, 0, src);
                        {
                            // The inner scope ends the painter before the pixel is read, so
                            // drawing is finished by then.
                            QPainter p(&img);
                            p.setCompositionMode(*native);
                            p.drawImage(0, 0, s);
                        }
                        // No step filter here: a mode offered as native has to match on the entire
                        // table, within the small limits below.
                        C want = expected(name, unpackPixel(dst), unpackPixel(src));
                        uint32_t got = img.pixel(0, 0);
                        SCOPED_TRACE(name);
                        EXPECT_NEAR(double(got >> 24), want.a, 2);
                        EXPECT_NEAR(double((got >> 16) & 255), want.r, 3);
                        EXPECT_NEAR(double((got >> 8) & 255), want.g, 3);
                        EXPECT_NEAR(double(got & 255), want.b, 3);
                    }
    }
    // Without this the test would pass with nothing compared if no mode were offered as native.
    EXPECT_GE(claimed, 1);
}

} // namespace
