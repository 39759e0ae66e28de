/*
 * Applies encoded operations to a scene and reads back which tiles and which rectangle need
 * redrawing. Taking tiles returns a flag followed by x, y pairs: {1} asks for a full redraw, {0}
 * means nothing changed. Each take empties what it returns, so tests first drain the initial reset
 * and then look only at their own changes. The last tests drive the collecting state directly with
 * NaN and oversized values.
 */
#include "engine/core/wasm_scene.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace zuv::engine {
namespace {

using test::op;
using test::ops;

// A scene whose first (reset) take has been consumed.
WasmScene settled() {
    // A new scene starts in the reset state, in which no tiles are collected, so both takes have
    // to happen before a test can see individual tiles.
    WasmScene scene;
    scene.takeTiles();
    scene.takeDirty();
    return scene;
}

TEST(DirtyTiles, FirstTakeAsksForAFullRedraw) {
    WasmScene scene;
    EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{1}));
    EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{0}));
    EXPECT_TRUE(scene.takeDirty().empty());
}

TEST(DirtyTiles, ListsTouchedTilesSortedByXThenY) {
    struct Case {
        const char* name;
        std::vector<float> ops;
        std::vector<int32_t> tiles;
    };
    // Tiles are 512 units wide and a box includes the tile its far edge lands on: x from 500 to
    // 512 covers columns 0 and 1. Negative values round down, so -600 falls in column -2 and -500
    // in column -1. A move marks the old and new boxes separately, which is why the far move lists
    // two tiles and not the thousands between them.
    const Case cases[] = {
        {"one tile", op(1, 0, 10, 10, 20, 20, 0), {0, 0, 0}},
        {"edge on the boundary", op(1, 0, 500, 0, 512, 10, 0), {0, 0, 0, 1, 0}},
        {"negative tiles", op(1, 0, -600, -10, -500, 10, 0), {0, -2, -1, -2, 0, -1, -1, -1, 0}},
        {"set then move", ops({op(1, 0, 0, 0, 10, 10, 0), op(2, 0, 1024, 0)}), {0, 0, 0, 2, 0}},
        {"remove marks the old box", ops({op(1, 0, 2000, 0, 2010, 10, 0), op(0, 0)}), {0, 3, 0}},
        {"far move of a small box lists two tiles",
         ops({op(1, 0, 0, 0, 10, 10, 0), op(2, 0, 5000 * 512, 0)}),
         {0, 0, 0, 5000, 0}},
    };
    for (const Case& c : cases) {
        WasmScene scene = settled();
        ASSERT_TRUE(scene.apply(c.ops).ok()) << c.name;
        EXPECT_EQ(scene.takeTiles(), c.tiles) << c.name;
        EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{0})) << c.name;
    }
}

TEST(DirtyTiles, OverflowResetsInsteadOfListing) {
    struct Case {
        const char* name;
        std::vector<float> ops;
    };
    const float tile = 512;
    // The far edge at 4096 * 512 lands in column 4096, and counting from 0 that makes 4097. The
    // square case stays far below 4096 on each axis, but 65 * 65 = 4225 tiles is too many in
    // total.
    const Case cases[] = {
        // A node spanning 5000 tiles, moved: its range passes 4096 columns.
        {"range of 4097 columns", op(1, 0, 0, 0, 4096 * tile, 10, 0)},
        {"moving a 5000-tile-wide node",
         ops({op(1, 0, 0, 0, 5000 * tile, 10, 0), op(2, 0, 10, 0)})},
        {"range of 4097 rows", op(1, 0, 0, 0, 10, 4096 * tile, 0)},
        {"65 x 65 tiles", op(1, 0, 0, 0, 64 * tile, 64 * tile, 0)},
        {"infinite box", op(1, 0, 0, 0, std::numeric_limits<float>::infinity(), 10, 0)},
    };
    for (const Case& c : cases) {
        WasmScene scene = settled();
        ASSERT_TRUE(scene.apply(c.ops).ok()) << c.name;
        EXPECT_TRUE(scene.engine().dirty().reset()) << c.name;
        EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{1})) << c.name;
    }
}

TEST(DirtyTiles, LimitsAreInclusive) {
    const float tile = 512;
    WasmScene scene = settled();
    // 4096 columns in one row, and 64 x 64 tiles: both exactly at the limit.
    ASSERT_TRUE(scene.apply(op(1, 0, 0, 0, 4095 * tile, 10, 0)).ok());
    EXPECT_FALSE(scene.engine().dirty().reset());
    EXPECT_EQ(scene.engine().dirty().tileCount(), 4096u);
    // One flag plus two integers per tile. This take also empties the set, without which the
    // square below would be added to the long row and exceed the limit.
    EXPECT_EQ(scene.takeTiles().size(), 1u + 2 * 4096);

    // The far edges land in column and row 63, giving 64 * 64 = 4096 tiles.
    ASSERT_TRUE(scene.apply(op(1, 1, 0, 0, 63 * tile, 63 * tile, 0)).ok());
    EXPECT_EQ(scene.engine().dirty().tileCount(), 4096u);
    // One more tile in the set tips it over.
    ASSERT_TRUE(scene.apply(op(1, 2, -tile, 0, -tile, 0, 0)).ok());
    EXPECT_TRUE(scene.engine().dirty().reset());
    EXPECT_EQ(scene.engine().dirty().tileCount(), 0u);
    // Nothing is collected while reset holds.
    ASSERT_TRUE(scene.apply(op(1, 3, 0, 0, 1, 1, 0)).ok());
    EXPECT_EQ(scene.engine().dirty().tileCount(), 0u);
    EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{1}));
}

TEST(DirtyTiles, BucketChangesResetAndFixTheTileSize) {
    WasmScene scene = settled();
    scene.setTileBucket(0);
    EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{0})); // unchanged bucket
    scene.setTileBucket(1);
    EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{1}));
    // Bucket 1 halves the tile to 256 units, and 300 / 256 is about 1.17, so the box lies in tile
    // 1, 1.
    ASSERT_TRUE(scene.apply(op(1, 0, 300, 300, 310, 310, 0)).ok()); // 256-unit tiles
    EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{0, 1, 1}));
    scene.setTileBucket(20);
    // Buckets are held between -8 and 8.
    EXPECT_EQ(scene.engine().dirty().bucket(), 8);
    scene.setTileBucket(-20);
    EXPECT_EQ(scene.engine().dirty().bucket(), -8);
    // Discards the reset caused by the bucket changes; while it holds, the next box would not be
    // listed.
    scene.takeTiles();
    // At bucket -8 a tile is 512 * 256 = 131072 units, and 200000 reaches into column 1.
    ASSERT_TRUE(scene.apply(op(1, 0, 0, 0, 200000, 10, 0)).ok()); // 131072-unit tiles
    EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{0, 0, 0, 1, 0}));
}

TEST(DirtyTiles, DirtyRectangleIsTheUnionRoundedOutward) {
    WasmScene scene = settled();
    ASSERT_TRUE(scene.apply(ops({op(1, 0, 0.1f, 0.1f, 1.1f, 1.1f, 0), op(2, 0, 0.2f, 0)})).ok());
    std::vector<float> rect = scene.takeDirty();
    ASSERT_EQ(rect.size(), 4u);
    // The union of the set box and the moved box, in double, rounded outward.
    double minX = double(0.1f), maxX = double(1.1f) + double(0.2f);
    EXPECT_LE(double(rect[0]), minX);
    EXPECT_EQ(rect[0], f32Floor(minX));
    EXPECT_EQ(rect[2], f32Ceil(maxX));
    EXPECT_GE(double(rect[2]), maxX);
    // The move leaves y alone, so these sides are already exact floats and need no rounding.
    EXPECT_EQ(rect[1], 0.1f);
    EXPECT_EQ(rect[3], 1.1f);
    EXPECT_TRUE(scene.takeDirty().empty());
}

TEST(DirtyTiles, NaNSidesTakeTheOtherRectanglesValue) {
    DirtyState state;
    const double nan = std::nan("");
    // Each side is merged on its own and NaN gives way to a number: the left side goes NaN, 5, -1
    // and ends at -1, while the bottom goes NaN, 20, 4 and ends at 20.
    state.mark(nan, 0, 10, nan);
    state.mark(5, nan, nan, 20);
    state.mark(-1, 2, 3, 4);
    std::vector<float> rect = state.takeRect();
    EXPECT_EQ(rect, (std::vector<float>{-1, 0, 10, 20}));
}

TEST(DirtyTiles, ValuesBeyondFloatRangeRoundOutward) {
    DirtyState state;
    // 1e39 exceeds the largest float. As a minimum it rounds down to FLT_MAX, as a maximum it
    // rounds up to infinity, so the rectangle can only grow.
    state.mark(-1e39, 1e39, 1e39, 1e39);
    std::vector<float> rect = state.takeRect();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(rect, (std::vector<float>{-inf, FLT_MAX, inf, inf}));
}

} // namespace
} // namespace zuv::engine
