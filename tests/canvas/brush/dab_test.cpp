/*
 * Checks the arithmetic of a single brush dab and of the mask it is stamped into. Dabs go through
 * a small mask fixture that reads coverage back as 0 to 1, so falloff, overlap, cap, shape and
 * rejected input are tested on real pixels. The stroke test joins the parts: spacing feeds the
 * normalised alpha, and the stamped row must then show the requested opacity.
 */
#include "canvas/brush/dab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zuv::canvas::brush {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Mask {
    int w, h;
    std::vector<uint16_t> m;
    Mask(int width, int height) : w(width), h(height), m(size_t(width) * size_t(height)) {}
    // Row-major, with no bounds check: x and y must lie inside the mask. Dividing by kMaskOne
    // turns stored coverage into 0 to 1.
    double at(int x, int y) const {
        return m[size_t(y) * size_t(w) + size_t(x)] / double(kMaskOne);
    }
    PixelRect stamp(const DabShape& d) { return stampDab(m.data(), w, h, d, {0, 0, w, h}); }
};

// A circle at one pixel per unit. The centre, hardness, alpha and cap are set afterwards because
// dabShape takes only size, roundness, angle and the 2 x 2 scale.
DabShape roundDab(double cx, double cy, double radius, double hardness, double alpha = 1,
                  double cap = 1) {
    DabShape d = dabShape(radius, 1, 0, 1, 0, 0, 1);
    d.centreX = cx;
    d.centreY = cy;
    d.hardness = hardness;
    d.alpha = alpha;
    d.cap = cap;
    return d;
}

// Between hardness and 1 the expected values follow 1 - u²(3 - 2u), with u = (t - hardness) / (1 -
// hardness). For t = 0.7 and hardness 0.6, u is 0.25 and the result 0.84375. A NaN distance gives
// no coverage.
TEST(DabProfile, IsOneInTheCoreAndFallsOffWithASmoothstep) {
    struct Case {
        double t, hardness, expected;
    } cases[] = {
        {0, 0.6, 1},   {0.6, 0.6, 1}, {0.8, 0.6, 0.5},
        {1, 0.6, 0},   {1.5, 0.6, 0}, {0.7, 0.6, 1 - 0.25 * 0.25 * 2.5},
        {0.5, 0, 0.5}, {0.99, 1, 1},  {kNaN, 0.6, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(dabProfile(c.t, c.hardness), c.expected, 1e-9) << c.t << " " << c.hardness;
}

TEST(DabSpacing, FollowsTheRadiusPastSmallBrushes) {
    struct Case {
        double radius, expected;
    } cases[] = {{0.5, 0.35},      {6, 0.35},          {6.66, 0.35},
                 {32, 0.35 * 4.8}, {128, 0.35 * 19.2}, {kNaN, 0.35}};
    for (const Case& c : cases)
        EXPECT_NEAR(dabSpacing(c.radius), c.expected, 1e-9) << c.radius;
}

TEST(DabStamp, ASingleDabHasTheProfileAtCentreCoreEdgeFalloffAndRim) {
    Mask mask(101, 101);
    // Pixel centres sit at half coordinates: put the dab's centre on pixel (50, 50)'s.
    PixelRect hit = mask.stamp(roundDab(50.5, 50.5, 20, 0.6));
    ASSERT_FALSE(hit.empty());
    EXPECT_NEAR(mask.at(50, 50), 1, 1e-4);   // centre
    EXPECT_NEAR(mask.at(62, 50), 1, 1e-4);   // core edge: 0.6 x 20 = 12 px out
    EXPECT_NEAR(mask.at(50, 66), 0.5, 0.01); // t = 0.8: half way down the falloff
    EXPECT_NEAR(mask.at(69, 50), dabProfile(19.0 / 20, 0.6), 0.01);
    EXPECT_EQ(mask.at(70, 50), 0); // the rim
    EXPECT_EQ(mask.at(65, 65), 0); // 21.2 px out diagonally
    // The dab spans 30.5 to 70.5, so the touched rectangle must run from pixel 30 to the exclusive
    // edge 71.
    EXPECT_LE(hit.x, 30);
    EXPECT_GE(hit.right(), 71);
}

TEST(DabStamp, AlphaScalesTheProfileAndOverlapsComposite) {
    Mask mask(41, 41);
    mask.stamp(roundDab(20.5, 20.5, 10, 0.6, 0.5));
    EXPECT_NEAR(mask.at(20, 20), 0.5, 1e-3);
    mask.stamp(roundDab(20.5, 20.5, 10, 0.6, 0.5));
    EXPECT_NEAR(mask.at(20, 20), 0.75, 1e-3); // 0.5 + 0.5 x (1 − 0.5)
}

TEST(DabStamp, TheCapHoldsWhateverTheOverlap) {
    Mask mask(41, 41);
    // Without the cap, fifty dabs of alpha 0.3 would composite to nearly 1.
    for (int i = 0; i < 50; ++i)
        mask.stamp(roundDab(20.5, 20.5, 10, 0.6, 0.3, 0.5));
    EXPECT_NEAR(mask.at(20, 20), 0.5, 1e-4);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            ASSERT_LE(mask.at(x, y), 0.5 + 1e-4);
}

TEST(DabStamp, RoundnessSquashesAndAngleTurns) {
    Mask flat(101, 101), turned(101, 101);
    DabShape d = dabShape(20, 0.25, 0, 1, 0, 0, 1);
    d.centreX = d.centreY = 50.5;
    d.hardness = 0.9;
    flat.stamp(d);
    // 15 of 20 px is t = 0.75, inside the 0.9 core.
    EXPECT_GT(flat.at(65, 50), 0.9); // along the major axis
    EXPECT_EQ(flat.at(50, 60), 0);   // 10 px across: past 20 x 0.25
    DabShape t = dabShape(20, 0.25, 90, 1, 0, 0, 1);
    t.centreX = t.centreY = 50.5;
    t.hardness = 0.9;
    turned.stamp(t);
    EXPECT_GT(turned.at(50, 65), 0.9);
    EXPECT_EQ(turned.at(60, 50), 0);
}

TEST(DabStamp, ALayerScaleMapsPageRadiusToPixels) {
    Mask mask(101, 101);
    DabShape d = dabShape(10, 1, 0, 2, 0, 0, 2); // two layer pixels per page unit
    d.centreX = d.centreY = 50.5;
    d.hardness = 0.6;
    mask.stamp(d);
    EXPECT_NEAR(mask.at(50 + 16, 50), 0.5, 0.01); // t = 0.8 at 16 px, not 8
}

TEST(DabStamp, BadShapesTouchNothing) {
    Mask mask(20, 20);
    EXPECT_TRUE(mask.stamp(roundDab(kNaN, 5, 4, 0.5)).empty());
    // Finite, but far beyond what an int pixel coordinate can hold.
    EXPECT_TRUE(mask.stamp(roundDab(1e300, 5, 4, 0.5)).empty());
    EXPECT_TRUE(mask.stamp(roundDab(-50, -50, 4, 0.5)).empty());  // off the layer
    EXPECT_TRUE(mask.stamp(roundDab(10, 10, 4, 0.5, 0)).empty()); // no alpha
    DabShape degenerate = roundDab(10, 10, 4, 0.5);
    degenerate.m00 = degenerate.m01 = degenerate.m10 = degenerate.m11 = 0;
    EXPECT_TRUE(mask.stamp(degenerate).empty());
    EXPECT_TRUE(stampDab(nullptr, 20, 20, roundDab(10, 10, 4, 0.5), {0, 0, 20, 20}).empty());
    // The mask starts zeroed, so this shows that the rejected dabs wrote nothing, beyond reporting
    // an empty rectangle.
    for (uint16_t v : mask.m)
        ASSERT_EQ(v, 0);
}

// The alpha is chosen so the dabs of a straight stroke composite to the opacity along its
// centre line: checked by stamping such a stroke into a mask.
TEST(DabNormalisation, AStraightStrokeReachesItsOpacityOnTheCentreLine) {
    struct Case {
        double opacity, hardness, radius;
    } cases[] = {{0.5, 0.6, 16}, {0.2, 0.6, 32}, {0.8, 0.0, 8}, {0.3, 1.0, 12}, {0.5, 0.6, 2}};
    for (const Case& c : cases) {
        double spacing = dabSpacing(c.radius);
        double a = normalisedDabAlpha(c.opacity, c.hardness, c.radius, spacing);
        ASSERT_GT(a, 0);
        ASSERT_LE(a, 1);
        Mask mask(400, 80);
        // The cap is 1, so only the compositing of overlapping dabs can bring the row to the
        // opacity. Pixel 200 is far enough from both ends to get every dab that overlaps it in an
        // endless stroke.
        for (double x = 20; x < 380; x += spacing)
            mask.stamp(roundDab(x, 40.5, c.radius, c.hardness, a, 1));
        EXPECT_NEAR(mask.at(200, 40), c.opacity, 0.02)
            << c.opacity << " " << c.hardness << " " << c.radius;
    }
    // Partial dabs never composite to exactly 1, so full opacity needs alpha 1. NaN opacity counts
    // as full.
    EXPECT_EQ(normalisedDabAlpha(1, 0.6, 16, 1), 1);
    EXPECT_EQ(normalisedDabAlpha(0, 0.6, 16, 1), 0);
    EXPECT_EQ(normalisedDabAlpha(kNaN, 0.6, 16, 1), 1);
}

TEST(PixelRects, UniteAndIntersect) {
    PixelRect a{0, 0, 10, 10}, b{5, 5, 10, 10};
    PixelRect u = unite(a, b), i = intersect(a, b);
    EXPECT_EQ(u.x, 0);
    EXPECT_EQ(u.right(), 15);
    EXPECT_EQ(i.x, 5);
    EXPECT_EQ(i.width, 5);
    EXPECT_TRUE(intersect(a, {20, 20, 5, 5}).empty());
    // An empty rectangle adds nothing to a union; otherwise its origin would pull x down to 0.
    EXPECT_EQ(unite({}, b).x, 5);
}

} // namespace
} // namespace zuv::canvas::brush
