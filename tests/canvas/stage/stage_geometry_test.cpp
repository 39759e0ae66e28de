/*
 * Checks the stage's coordinate arithmetic against values worked out by hand, without painting
 * anything. Zoom and device pixel ratio give a tile scale, the scale with a column and row gives a
 * tile's key and document rectangle, and a viewport gives the tiles or device pixels to paint.
 * Broken numbers such as NaN must end in a harmless default, an empty range or no rectangle.
 */
#include "canvas/stage/stage_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zuv::canvas {
namespace {

struct ScaleCase {
    double zoom, dpr, want;
};

class TileScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(TileScaleTest, QuantisesZoomToQuarterOctavesAndCapsTheRatioAtTwo) {
    const ScaleCase& c = GetParam();
    EXPECT_NEAR(tileScale(c.zoom, c.dpr), c.want, 1e-12) << c.zoom << " at dpr " << c.dpr;
}

// One quarter-octave step, about 1.1892; four steps double the scale.
const double kQuarter = std::exp2(0.25);

// Zoom 1.09 is 4 * log2(1.09) = 0.497 steps and rounds to 0, while 1.10 is 0.55 steps and rounds
// to 1. A ratio of 3 counts as 2, and zero or NaN input falls back to 1.
INSTANTIATE_TEST_SUITE_P(Cases, TileScaleTest,
                         ::testing::Values(ScaleCase{1.0, 1, 1}, ScaleCase{1.09, 1, 1},
                                           ScaleCase{1.10, 1, kQuarter}, ScaleCase{0.5, 1, 0.5},
                                           ScaleCase{2, 1, 2}, ScaleCase{1.0, 3, 2},
                                           ScaleCase{1.10, 3, 2 * kQuarter}, ScaleCase{1.0, 2, 2},
                                           ScaleCase{1.0, 1.5, 1.5}, ScaleCase{0, 1, 1},
                                           ScaleCase{std::nan(""), std::nan(""), 1}));

TEST(TileKey, JoinsScaleColumnAndRow) {
    EXPECT_EQ(tileKey(1, 0, 0), "1:0:0");
    EXPECT_EQ(tileKey(2, -3, 7), "2:-3:7");
    // The scale is written with 16 significant digits, while a whole scale has no decimal part.
    EXPECT_EQ(tileKey(tileScale(1.1, 1), 1, 2), "1.189207115002721:1:2");
}

TEST(DirtyDeviceRect, MapsThroughTheViewportAndRoundsOutward) {
    Viewport v{10.5, 20, 2};
    // x: 3 * 2 + 10.5 = 16.5 -> 16; right (3 + 4) * 2 + 10.5 = 24.5 -> 25; times dpr 1.
    auto r = dirtyDeviceRect({{3, 1, 4, 2}}, v, 1, {200, 100});
    ASSERT_TRUE(r);
    // For y, 1 * 2 + 20 = 22 and (1 + 2) * 2 + 20 = 26, so the height is 4.
    EXPECT_EQ(*r, (IntRect{16, 22, 9, 4}));
    // The union of two rectangles, at dpr 2.
    auto u = dirtyDeviceRect({{0, 0, 1, 1}, {10, 10, 1, 1}}, {0, 0, 1}, 2, {100, 100});
    ASSERT_TRUE(u);
    // One rectangle spans both, from 0 to 11 * 2 = 22, including the gap between them.
    EXPECT_EQ(*u, (IntRect{0, 0, 22, 22}));
}

TEST(DirtyDeviceRect, ClampsToTheStageAndRefusesWhatIsNotThere) {
    auto r = dirtyDeviceRect({{-50, -50, 100, 100}}, {0, 0, 1}, 1, {30, 20});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (IntRect{0, 0, 30, 20}));
    // No dirty rectangles means no result, which a caller must tell apart from a rectangle.
    EXPECT_FALSE(dirtyDeviceRect({}, {0, 0, 1}, 1, {30, 20}));
    EXPECT_FALSE(dirtyDeviceRect({{100, 100, 5, 5}}, {0, 0, 1}, 1, {30, 20})); // off stage
    EXPECT_FALSE(dirtyDeviceRect({{std::nan(""), 0, 5, 5}}, {0, 0, 1}, 1, {30, 20}));
    EXPECT_FALSE(dirtyDeviceRect({{0, 0, 5, 5}}, {0, 0, INFINITY}, 1, {30, 20}));
}

TEST(PartialRepaint, PaysOffOnlyBelowHalfTheStage) {
    QSize dev{100, 100};
    EXPECT_TRUE(partialRepaintPaysOff({0, 0, 49, 100}, dev));
    // Exactly half, 5000 of 10000 pixels, already counts as too much.
    EXPECT_FALSE(partialRepaintPaysOff({0, 0, 50, 100}, dev));
    EXPECT_FALSE(partialRepaintPaysOff({0, 0, 0, 0}, dev));
}

TEST(VisibleTiles, CoverTheStageAtTheTileScale) {
    // 1920 x 1080 at zoom 1: columns 0..3 (x up to 1920 -> column 3), rows 0..2.
    TileRange r = visibleTiles({0, 0, 1}, 1, {1920, 1080}, 1);
    EXPECT_EQ(r.column0, 0);
    EXPECT_EQ(r.column1, 3);
    EXPECT_EQ(r.row0, 0);
    EXPECT_EQ(r.row1, 2);
    // Panned left by 600 stage pixels: the view starts inside column 1.
    TileRange p = visibleTiles({-600, 0, 1}, 1, {1920, 1080}, 1);
    // 600 / 512 = 1.17 starts in column 1, and (600 + 1920) / 512 = 4.92 ends in column 4.
    EXPECT_EQ(p.column0, 1);
    EXPECT_EQ(p.column1, 4);
    // Drawn at zoom 2 from tiles of scale 1, a stage shows half as many tiles per side.
    TileRange z = visibleTiles({0, 0, 2}, 1, {1024, 1024}, 1);
    // The right edge is at document x = 1024 / 2 = 512, exactly where column 1 begins, and that
    // column is counted.
    EXPECT_EQ(z.column1, 1);
    EXPECT_EQ(visibleTiles({0, 0, 1}, 1, {100, 100}, std::nan("")).count(), 0);
}

TEST(TileDocumentRect, IncludesTheBorder) {
    doc::Rect r = tileDocumentRect(2, 1, 0);
    // Column 1 starts at tile pixel 512; one border pixel before it gives 511, divided by scale 2.
    // The width is (512 + 2) / 2 = 257.
    EXPECT_DOUBLE_EQ(r.x, 511 / 2.0);
    EXPECT_DOUBLE_EQ(r.y, -0.5);
    EXPECT_DOUBLE_EQ(r.width, 257);
}

} // namespace
} // namespace zuv::canvas
