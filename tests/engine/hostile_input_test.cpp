// What a damaged page or a hostile caller can feed the engine.
#include "engine/core/wasm_scene.h"
#include "engine/index/scene_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zuv::engine {
namespace {

using test::op;
using test::ops;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();

// An infinite range is a large one, so it tests every alive slot, including those that sit in no
// grid cell.
std::vector<uint32_t> everything(WasmScene& scene) {
    return scene.query(-kInf, -kInf, kInf, kInf);
}

// Valid slots run from 0 to kMaxSlots - 1. A set beyond that ends the batch: in the three-record
// case slot 1 is applied, the second record is refused and slot 2 is not reached, so applied is 1
// and the slot count is 2. Removes and translations beyond the cap count as applied but allocate
// nothing.
TEST(HostileInput, SlotsBeyondTheCapAreRefusedAndCounted) {
    // The last-slot case needs cap - 1 to be exact in float, which holds while kMaxSlots is at
    // most 2^24.
    const float cap = float(kMaxSlots);
    struct Case {
        const char* name;
        std::vector<float> ops;
        size_t applied;
        std::string error;
        size_t slotCount;
    };
    const Case cases[] = {
        {"set at the cap", op(1, cap, 0, 0, 1, 1, 0), 0, kSlotOutOfRange, 0},
        {"set in the billions", op(1, 4e9f, 0, 0, 1, 1, 0), 0, kSlotOutOfRange, 0},
        {"infinite slot", op(1, kInfF, 0, 0, 1, 1, 0), 0, kSlotOutOfRange, 0},
        {"batch stops at the refused set",
         ops({op(1, 1, 0, 0, 1, 1, 0), op(1, cap, 0, 0, 1, 1, 0), op(1, 2, 0, 0, 1, 1, 0)}), 1,
         kSlotOutOfRange, 2},
        {"last slot below the cap", op(1, cap - 1, 0, 0, 1, 1, 0), 1, "", kMaxSlots},
        {"remove beyond the cap does nothing", op(0, 4e9f), 1, "", 0},
        {"translate beyond the cap does nothing", ops({op(2, 4e9f, 1, 1), op(3, cap, 1, 1, 1, 1)}),
         2, "", 0},
    };
    for (const Case& c : cases) {
        // A fresh scene per case, because the slot count would otherwise carry over.
        WasmScene scene;
        ApplyReport report = scene.apply(c.ops);
        EXPECT_EQ(report.applied, c.applied) << c.name;
        EXPECT_EQ(report.error, c.error) << c.name;
        EXPECT_EQ(scene.engine().slotCount(), c.slotCount) << c.name;
    }
}

// Both records land on slot 0: the set writes a box starting at 0 and the translation with the NaN
// slot moves it to 10.
TEST(HostileInput, NegativeAndNaNSlotsMeanSlotZero) {
    WasmScene scene;
    ASSERT_TRUE(scene.apply(ops({op(1, -5, 0, 0, 1, 1, 0), op(2, kNaNF, 10, 0)})).ok());
    EXPECT_EQ(scene.engine().slotCount(), 1u);
    EXPECT_EQ(scene.engine().slot(0).minX, 10);
}

TEST(HostileInput, RemovingSlotsNeverSetIsANoOp) {
    WasmScene scene;
    // Takes what a new scene reports before any record, so the later check sees only the effect of
    // the removes.
    scene.takeTiles();
    ASSERT_TRUE(scene.apply(ops({op(0, 3), op(0, 3), op(0, 0)})).ok());
    EXPECT_TRUE(scene.takeDirty().empty());
    EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{0}));
    EXPECT_TRUE(everything(scene).empty());
    EXPECT_EQ(scene.engine().grid().cellCount(), 0u);
}

// One NaN side is enough to stop a match. Slot 0 has four of them; slot 1 starts with a NaN minY
// and then gets NaN x sides from the translation.
TEST(HostileInput, NaNBoxesNeverMatch) {
    WasmScene scene;
    ASSERT_TRUE(
        scene
            .apply(ops({op(1, 0, kNaNF, kNaNF, kNaNF, kNaNF, 0), op(1, 1, 0, kNaNF, 5, 5, 0),
                        op(2, 1, kNaNF, 0), op(1, 2, 0, 0, 1, 1, kNaNF)}))
            .ok());
    // Slot 2 has a NaN z but a sound box: it sorts last and is found.
    EXPECT_EQ(everything(scene), (std::vector<uint32_t>{2}));
    EXPECT_EQ(scene.query(0, 0, 0, 0), (std::vector<uint32_t>{2}));
    EXPECT_EQ(scene.hitTest(0.5, 0.5), 2);
    std::vector<float> dirty = scene.takeDirty();
    ASSERT_EQ(dirty.size(), 4u);
    // NaN sides give way to the other boxes' values.
    EXPECT_EQ(dirty[0], 0.0f);
    // The 5 comes from slot 1's right side before its translation, so the dirty box also covers
    // where a slot used to be.
    EXPECT_EQ(dirty[2], 5.0f);
}

// A box without finite sides cannot be spread over cells. It is kept in a separate set that small
// queries also look at, which is how a single far point finds it.
TEST(HostileInput, InfiniteBoxesGoToTheLargeSet) {
    WasmScene scene;
    scene.takeTiles();
    ASSERT_TRUE(scene.apply(op(1, 0, -kInfF, -kInfF, kInfF, kInfF, 0)).ok());
    EXPECT_EQ(scene.engine().grid().large().size(), 1u);
    EXPECT_EQ(scene.query(12345, -999, 12345, -999), (std::vector<uint32_t>{0}));
    EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{1}));
    std::vector<float> dirty = scene.takeDirty();
    EXPECT_EQ(dirty, (std::vector<float>{-kInfF, -kInfF, kInfF, kInfF}));
    // Translating infinity gives NaN sides: the slot then matches nothing.
    ASSERT_TRUE(scene.apply(ops({op(1, 1, 0, 0, kInfF, 1, 0), op(2, 1, -kInfF, 0)})).ok());
    // Slot 1 ran from 0 to infinity; adding minus infinity leaves its right side NaN, so the
    // comparison with the query's left edge fails.
    EXPECT_EQ(scene.query(0, 0, 1, 1), (std::vector<uint32_t>{0}));
}

// With minX 300 and maxX 0, the closed test asks for x1 >= 300 and x0 <= 0. A query from -10 to
// 5000 meets both; one starting at 100 fails the second, so only slot 1 is left.
TEST(HostileInput, InvertedBoxesFollowThePlacementRule) {
    WasmScene scene;
    ASSERT_TRUE(scene.apply(op(1, 0, 300, 300, 0, 0, 0)).ok());
    // In no cell: a small query does not see it; a large query tests every slot and the
    // closed test passes when the query spans both sides.
    EXPECT_EQ(scene.engine().grid().cellCount(), 0u);
    EXPECT_TRUE(scene.query(0, 0, 20, 20).empty());
    EXPECT_EQ(everything(scene), (std::vector<uint32_t>{0}));
    // Past the box limit (20 x 20 cells) but read cell by cell: the same answer.
    ASSERT_TRUE(scene.apply(op(1, 1, 1000, 1000, 1010, 1010, 1)).ok());
    EXPECT_EQ(scene.query(-10, -10, 5000, 5000), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(scene.query(100, -10, 5000, 5000), (std::vector<uint32_t>{1}));
}

// Each record moves the box by 3e38 plus an equal residual, 6e38 in all, and twenty of them reach
// 1.2e40. Slot state holds that as a double, but it is beyond float, so the dirty box and the draw
// transform must give infinity.
TEST(HostileInput, HugeTranslationsStayDefined) {
    WasmScene scene;
    std::vector<float> list = op(1, 0, 0, 0, 1, 1, 0);
    for (int i = 0; i < 20; ++i) {
        auto t = op(3, 0, 3e38f, 3e38f, 3e38f, 3e38f);
        list.insert(list.end(), t.begin(), t.end());
    }
    ASSERT_TRUE(scene.apply(list).ok());
    SlotState s = scene.engine().slot(0);
    EXPECT_GT(s.minX, 1e39);
    std::vector<float> dirty = scene.takeDirty();
    EXPECT_EQ(dirty[2], kInfF);
    DrawList d = scene.drawList(-kInf, -kInf, kInf, kInf);
    // Six values make up one slot's transform.
    ASSERT_EQ(d.transforms.size(), 6u);
    EXPECT_EQ(d.transforms[4], kInfF);
}

TEST(HostileInput, NodesWithExtremeGeometryDoNotBreakTheIndex) {
    SceneIndex index;
    NodeList nodes = {
        test::node("huge", -1e300, -1e300, 1e300, 1e300),
        test::node("far", 1e30, 1e30, 5, 5),
        test::node("negative", 50, 50, -20, -20),
        test::node("normal", 0, 0, 10, 10, {{"strokeWidth", 1e308}, {"stroke", "#000"}}),
    };
    index.sync(nodes);
    EXPECT_TRUE(index.lastReport().ok());
    EXPECT_EQ(index.size(), 4u);
    // Negative sizes read as the box between the corners.
    std::vector<const IndexItem*> hits = index.search({35, 35, 36, 36});
    ASSERT_FALSE(hits.empty());
    // Syncing an empty list removes every node, and even an infinite search must then find nothing
    // left behind.
    index.sync({});
    EXPECT_EQ(index.size(), 0u);
    EXPECT_TRUE(index.search({-kInf, -kInf, kInf, kInf}).empty());
}

} // namespace
} // namespace zuv::engine
