// Satin, glass, bevel and texture grain: drawn inside the node, nothing outside it.

#include "canvas/render/surface_effects.h"
#include "scene_test_support.h"

#include <limits>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// Draws a 20 x 20 box with surface effects on a white page and compares its pixels with the plain
// fill and the page, then tests the noise dot functions directly. boxWith puts the box at x
// 10..30, y 5..25, and the two scanning helpers repeat those bounds as literals, so they must
// change together. One helper catches paint that leaks out of the box; the other shows that an
// effect drew something without fixing its exact look. The default mid grey leaves room for both
// lighter and darker results.
doc::Json boxWith(doc::Json effects, const std::string& fill = "#808080") {
    doc::Json n = rectNode("box", 10, 5, 20, 20, fill);
    n["effects"] = std::move(effects);
    return n;
}

// A plain mean of the three channels, ignoring alpha; the 0xff808080 fill gives 128, the 0x80 the
// tests measure from.
int luminance(uint32_t p) {
    return int(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
}

// Pixels outside the node's box must be the page's white, untouched.
void expectOutsideUntouched(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Half-open bounds: column 29 is the last inside, column 30 the first outside.
            bool inside = x >= 10 && x < 30 && y >= 5 && y < 25;
            if (!inside) {
                // ASSERT leaves this helper at the first bad pixel, so a leak gives one message
                // instead of hundreds; the calling test still runs on.
                ASSERT_EQ(pixelAt(img, x, y), 0xffffffffu) << x << "," << y;
            }
        }
}

// Pixels inside the box that differ from the plain node.
int changedInside(const QImage& img, uint32_t plain) {
    // The comparison is exact, so a channel off by one counts as changed. The result runs from 0
    // to 400.
    int n = 0;
    for (int y = 5; y < 25; ++y)
        for (int x = 10; x < 30; ++x)
            n += pixelAt(img, x, y) != plain;
    return n;
}

TEST(SceneSurfaceEffects, SatinShadesInsideTheShape) {
    Rendered r = render(pageOf(doc::Json::array({boxWith(
        {{"satin", {{"color", "#000000"}, {"distance", 4}, {"blur", 2}, {"opacity", 100}}}})})));
    expectOutsideUntouched(r.image);
    EXPECT_GT(changedInside(r.image, 0xff808080u), 20);
    // The satin follows the edges moved along its angle; the middle of the box, where both
    // moved copies overlap fully, stays plain.
    EXPECT_TRUE(pixelNear(r.image, 20, 15, 0xff808080u, 2));
}

TEST(SceneSurfaceEffects, BevelLightsTheSideFacingItsAngle) {
    Rendered r = render(pageOf(doc::Json::array(
        {boxWith({{"bevel", {{"depth", 100}, {"size", 6}, {"angle", 135}, {"softness", 0}}}})})));
    expectOutsideUntouched(r.image);
    // Light from the upper left (135 degrees): the top-left rim is lit, the bottom-right
    // rim shaded, the flat middle plain.
    EXPECT_GT(luminance(pixelAt(r.image, 11, 15)), 0x80 + 20);
    // The four rim probes sit one pixel in from the box's outermost rows and columns, well within
    // the bevel's size of 6.
    EXPECT_GT(luminance(pixelAt(r.image, 20, 6)), 0x80 + 20);
    EXPECT_LT(luminance(pixelAt(r.image, 28, 15)), 0x80 - 20);
    EXPECT_LT(luminance(pixelAt(r.image, 20, 23)), 0x80 - 20);
    // The centre is about 10 pixels from every edge, beyond the reach of a size 6 bevel.
    EXPECT_TRUE(pixelNear(r.image, 20, 15, 0xff808080u, 3));
}

TEST(SceneSurfaceEffects, GlassTintsAndHighlightsFromItsAngle) {
    // With no blur and a tint of zero opacity, the highlight is what remains to change the grey.
    Rendered r = render(pageOf(doc::Json::array({boxWith({{"glass",
                                                           {{"blur", 0},
                                                            {"tint", "#000000"},
                                                            {"opacity", 0},
                                                            {"highlight", 100},
                                                            {"angle", 135}}}})})));
    expectOutsideUntouched(r.image);
    EXPECT_GT(luminance(pixelAt(r.image, 11, 6)), 0x80 + 40); // the highlight's start
    EXPECT_TRUE(pixelNear(r.image, 28, 23, 0xff808080u, 2));  // past halfway: none
}

TEST(SceneSurfaceEffects, TextureGrainIsStableAndInsideTheNode) {
    doc::Json effects = {
        {"texture", {{"color", "#000000"}, {"opacity", 1}, {"size", 12}, {"blendMode", "normal"}}}};
    // boxWith takes its effects by value, so the seed set further down does not alter this page.
    auto page = pageOf(doc::Json::array({boxWith(effects, "#ffffff")}));
    Rendered a = render(page), b = render(page);
    EXPECT_EQ(a.image, b.image);
    expectOutsideUntouched(a.image);
    EXPECT_GT(changedInside(a.image, 0xffffffffu), 0);
    // Another seed moves the dots.
    effects["texture"]["seed"] = 7;
    Rendered c = render(pageOf(doc::Json::array({boxWith(effects, "#ffffff")})));
    EXPECT_NE(a.image, c.image);
}

TEST(NoiseDots, CountAndRadiusFollowTheRule) {
    struct {
        double w, h;
        int count;
    } cases[] = {{0, 0, 1},       {1, 1, 1},         {10, 10, 1},        {96, 10, 10},
                 {200, 200, 417}, {1000, 1000, 480}, {1e308, 1e308, 480}};
    // The expected counts equal the area over 96, rounded and held to 1..480: 200 x 200 gives
    // 416.7, hence 417. The last case overflows to infinity when multiplied and must still give
    // 480.
    for (const auto& c : cases) {
        EXPECT_EQ(noiseDotCount(c.w, c.h), c.count) << c.w << " x " << c.h;
        EXPECT_EQ(noiseDots("n", 0, 1, c.w, c.h, false).size(), size_t(c.count));
    }
    // These values fit 0.45 + 0.025 * size, held to 0.25..3: size 12 gives 0.75, while 1000 would
    // give 25.45 and stops at 3. NaN yields what size 0 would.
    EXPECT_DOUBLE_EQ(noiseDotRadius(2), 0.5);
    EXPECT_DOUBLE_EQ(noiseDotRadius(12), 0.75);
    EXPECT_DOUBLE_EQ(noiseDotRadius(1000), 3);
    EXPECT_DOUBLE_EQ(noiseDotRadius(-1000), 0.25);
    EXPECT_DOUBLE_EQ(noiseDotRadius(std::numeric_limits<double>::quiet_NaN()), 0.45);
}

TEST(NoiseDots, DeterministicPerIdAndLayerAndInsideTheBox) {
    // `again` repeats the same arguments, `other` changes just the id and `second` just the layer,
    // so a difference has a single cause.
    auto a = noiseDots("node-1", 0, 1, 200, 100, true);
    auto again = noiseDots("node-1", 0, 1, 200, 100, true);
    auto other = noiseDots("node-2", 0, 1, 200, 100, true);
    auto second = noiseDots("node-1", 1, 1, 200, 100, true);
    // This must stop the test on a mismatch, because the loop indexes `again` by the size of `a`.
    ASSERT_EQ(a.size(), again.size());
    int secondaries = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, again[i].x);
        EXPECT_EQ(a[i].y, again[i].y);
        EXPECT_GE(a[i].x, 0);
        EXPECT_LT(a[i].x, 200);
        EXPECT_GE(a[i].y, 0);
        EXPECT_LT(a[i].y, 100);
        secondaries += a[i].secondary;
    }
    EXPECT_NE(a[0].x, other[0].x);
    EXPECT_NE(a[0].x, second[0].x);
    // Two colours are picked about evenly.
    EXPECT_GT(secondaries, int(a.size()) / 4);
    // For 200 x 100 the count is 208, so the secondaries must number between 53 and 155.
    EXPECT_LT(secondaries, int(a.size()) * 3 / 4);
}

TEST(SceneSurfaceEffects, AbsurdValuesAreClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    doc::Json n = boxWith({{"satin", {{"distance", inf}, {"blur", nan}, {"angle", nan}}},
                           {"bevel", {{"size", 1e300}, {"depth", inf}, {"softness", nan}}},
                           {"glass", {{"highlight", inf}, {"angle", -inf}, {"blur", nan}}},
                           {"texture", {{"size", inf}, {"seed", -5}, {"opacity", nan}}}});
    doc::PageDocument page;
    page.header = {{"version", 2}, {"width", 40}, {"height", 30}, {"backgroundColor", "#ffffff"}};
    page.nodes.push_back(doc::Node::make(n));
    Rendered r = render(page);
    // No exact look is expected from such input: the page's corner must stay white and the box's
    // centre opaque.
    EXPECT_EQ(pixelAt(r.image, 0, 0), 0xffffffffu);
    EXPECT_EQ(pixelAt(r.image, 20, 15) >> 24, 255u);
}

} // namespace
