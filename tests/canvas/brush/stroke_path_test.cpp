#include "canvas/brush/dab.h"
#include "canvas/brush/stroke_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zuv::canvas::brush {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<StrokeSample> operator+(std::vector<StrokeSample> a,
                                    const std::vector<StrokeSample>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

double distance(const StrokeSample& a, const StrokeSample& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(StrokePath, TheFirstPointIsOneDab) {
    StrokePath path(0, [](double) { return 6.0; });
    auto dabs = path.begin({10, 20, 0.5});
    ASSERT_EQ(dabs.size(), 1u);
    EXPECT_EQ(dabs[0].x, 10);
    EXPECT_EQ(dabs[0].y, 20);
}

// Dabs along a straight run of several pointer moves stay one spacing apart across the
// pieces: the leftover distance of each piece is carried into the next.
TEST(StrokePath, DabsKeepTheirSpacingAcrossPiecesWithTheLeftoverCarried) {
    for (double radius : {2.0, 32.0}) {
        double spacing = dabSpacing(radius);
        StrokePath path(0, [radius](double) { return radius; });
        auto dabs = path.begin({0, 0, 0.5});
        // Uneven steps that are not multiples of the spacing.
        for (double x : {3.3, 7.1, 7.2, 19.9, 25.0, 40.7})
            dabs = dabs + path.add({x, 0, 0.5});
        dabs = dabs + path.finish();
        ASSERT_GT(dabs.size(), 10u);
        for (size_t i = 1; i < dabs.size(); ++i) {
            ASSERT_NEAR(distance(dabs[i - 1], dabs[i]), spacing, 1e-6) << radius << " " << i;
            ASSERT_NEAR(dabs[i].y, 0, 1e-9);
        }
        EXPECT_NEAR(dabs.back().x + path.leftover(), 40.7, 1e-6);
        EXPECT_LT(path.leftover(), spacing);
    }
}

TEST(StrokePath, SmoothingPullsEachPointTowardsTheLastOne) {
    struct Case {
        double s, expected;
    } cases[] = {{0, 100}, {0.5, 62.5}, {1, 25}};
    for (const Case& c : cases) {
        StrokePath path(c.s, [](double) { return 1.0; });
        path.begin({0, 0, 0.5});
        path.add({100, 0, 0.5});
        EXPECT_NEAR(path.last().x, c.expected, 1e-9) << c.s;
        path.add({100, 0, 0.5}); // the next step starts from the smoothed point
        EXPECT_NEAR(path.last().x, c.expected + (100 - c.expected) * (1 - 0.75 * c.s), 1e-9);
    }
}

// Between the midpoints of successive points the dabs follow the quadratic whose control is
// the point between them: for points (0,0), (50,50), (100,0) the piece from (25,25) to
// (75,25) peaks at y = 37.5.
TEST(StrokePath, DabsFollowTheQuadraticThroughTheMidpoints) {
    StrokePath path(0, [](double) { return 1.0; });
    path.begin({0, 0, 0.5});
    path.add({50, 50, 0.5});
    auto curve = path.add({100, 0, 0.5});
    ASSERT_GT(curve.size(), 50u);
    double top = 0;
    for (const StrokeSample& d : curve) {
        top = std::max(top, d.y);
        // On the curve: x = 25 + 50 t, y = 25 + 25 t (1 − t) x 2 ... i.e. y(x) below.
        double t = (d.x - 25) / 50;
        ASSERT_NEAR(d.y, 25 + 25 * 2 * t * (1 - t), 0.05) << d.x;
    }
    EXPECT_NEAR(top, 37.5, 0.05);
}

TEST(StrokePath, PressureIsCarriedAndNaNReadsAsAHalf) {
    StrokePath path(0, [](double p) { return 1 + 10 * p; });
    auto first = path.begin({0, 0, kNaN});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].pressure, 0.5);
    auto dabs = path.add({20, 0, 1.0});
    dabs = dabs + path.finish();
    ASSERT_FALSE(dabs.empty());
    for (size_t i = 1; i < dabs.size(); ++i)
        ASSERT_GE(dabs[i].pressure, dabs[i - 1].pressure);
    EXPECT_NEAR(dabs.back().pressure, 1.0, 0.1);
    EXPECT_EQ(usablePressure(-3), 0);
    EXPECT_EQ(usablePressure(7), 1);
    EXPECT_EQ(usablePressure(std::numeric_limits<double>::infinity()), 0.5);
}

TEST(StrokePath, NonFinitePointsAreIgnoredAndHugeJumpsLayNothing) {
    StrokePath path(0, [](double) { return 4.0; });
    EXPECT_TRUE(path.begin({kNaN, 0, 0.5}).empty());
    EXPECT_FALSE(path.started());
    path.begin({0, 0, 0.5});
    EXPECT_TRUE(path.add({kNaN, 5, 0.5}).empty());
    EXPECT_TRUE(path.add({1.7e308, 1.7e308, 0.5}).empty()); // would overflow the curve
    EXPECT_TRUE(path.lineTo({-1e10, 0, 0.5}).empty());
    EXPECT_EQ(path.last().x, 0);
    auto far = path.add({1e12, 0, 0.5});
    far = far + path.finish();
    EXPECT_TRUE(far.empty());
}

// Lighter pressure shrinks the spacing below the distance already walked: the next dab goes
// where the walk stands, never before the piece (a tiny piece once put it at infinity).
TEST(StrokePath, ASpacingThatShrinksBelowTheLeftoverPlacesTheDabAtTheWalk) {
    StrokePath path(0, [](double p) { return 1 + 100 * p; });
    path.begin({0, 0, 1});
    EXPECT_TRUE(path.add({4, 0, 1}).empty()); // 2 walked, the spacing is 5.29
    path.add({4.0001, 0, 0});
    auto dabs = path.add({4.0002, 0, 0});
    ASSERT_FALSE(dabs.empty());
    for (const StrokeSample& d : dabs) {
        EXPECT_GE(d.x, 4.00004);
        EXPECT_LE(d.x, 4.0002);
    }
    // Subnormal steps after a heavy press stay finite too.
    StrokePath tiny(0, [](double p) { return 1 + 100 * p; });
    tiny.begin({3e-310, -1.8e-307, 1});
    for (double x : {1e-308, 2e-308, 5e-308}) {
        auto more = tiny.add({x, -1.8e-307, 0});
        for (const StrokeSample& d : more)
            ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
    }
}

TEST(StrokePath, AStraightPieceIsALine) {
    StrokePath path(0.9, [](double) { return 1.0; });
    path.begin({0, 0, 0.5});
    auto line = path.lineTo({0, 30, 0.5});
    ASSERT_FALSE(line.empty());
    for (const StrokeSample& d : line)
        ASSERT_NEAR(d.x, 0, 1e-9);
    EXPECT_EQ(path.last().y, 30); // no smoothing on a straight piece
}

} // namespace
} // namespace zuv::canvas::brush
