/*
 * Checks the cubic curve helpers by comparing each result with one found another way: split halves
 * with the whole curve, the nearest point with a point moved off the curve by a known distance,
 * and snapped vectors with hand-made ones. The curves include straight and zero-length handle
 * cases.
 */
#include "document/paths/bezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zuv::doc::paths {
namespace {

const Cubic kCurves[] = {
    {{0, 0}, {30, -40}, {70, 40}, {100, 0}},
    {{10, 10}, {10, 10}, {90, 90}, {90, 10}}, // one handle on its anchor
    {{0, 0}, {0, 0}, {50, 0}, {50, 0}},       // straight
    {{-5, 3}, {200, 17}, {-150, 90}, {40, -60}},
};

TEST(CubicSplit, BothHalvesTraceTheCurve) {
    for (const Cubic& c : kCurves)
        for (double t : {0.1, 0.37, 0.5, 0.93}) {
            auto [left, right] = c.split(t);
            for (int i = 0; i <= 50; ++i) {
                double s = i / 50.0;
                Point want = c.at(s);
                // Each half has its own 0 to 1 range: for t = 0.1, s = 0.04 falls at 0.4 of the
                // left half.
                Point got = s <= t ? left.at(s / t) : right.at((s - t) / (1 - t));
                EXPECT_NEAR(got.x, want.x, 1e-9);
                EXPECT_NEAR(got.y, want.y, 1e-9);
            }
            EXPECT_EQ(left.p3, right.p0);
        }
}

TEST(CubicNearest, FindsThePointAlongTheNormal) {
    const Cubic& c = kCurves[0];
    for (double t : {0.05, 0.3, 0.5, 0.8}) {
        Point on = c.at(t);
        Point d = c.tangent(t);
        double l = std::hypot(d.x, d.y);
        Point off = {on.x - d.y / l * 3, on.y + d.x / l * 3}; // 3 units along the normal
        Nearest n = nearestOnCubic(c, off);
        EXPECT_NEAR(n.t, t, 1e-6);
        EXPECT_NEAR(n.distance, 3, 1e-6);
    }
    // Beyond an end the end is nearest.
    Nearest end = nearestOnCubic(kCurves[2], {80, 0});
    // The curve ends at (50, 0), so (80, 0) is 30 away and t stops at 1.
    EXPECT_DOUBLE_EQ(end.t, 1);
    EXPECT_NEAR(end.distance, 30, 1e-9);
}

TEST(Snap45, TurnsToTheNearestStepAndKeepsTheLength) {
    struct Case {
        Point in, out;
    } cases[] = {
        {{100, 10}, {std::hypot(100, 10), 0}},
        {{10, 12},
         {std::hypot(10, 12) / std::numbers::sqrt2, std::hypot(10, 12) / std::numbers::sqrt2}},
        {{-3, -100}, {0, -std::hypot(3, 100)}},
        {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        // (10, 12) points at about 50 degrees and turns to 45, so its length of 15.62 gives about
        // 11.05 on both axes. The zero vector has no direction and stays zero.
        Point got = snap45(c.in);
        EXPECT_NEAR(got.x, c.out.x, 1e-9);
        EXPECT_NEAR(got.y, c.out.y, 1e-9);
    }
}

} // namespace
} // namespace zuv::doc::paths
