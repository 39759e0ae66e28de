#include "engine/core/wasm_scene.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace zuv::engine {
namespace {

using test::op;
using test::ops;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Asks for an infinite range, which takes the whole-scene path instead of reading cells. A slot
// with a NaN edge is missing even here, because comparisons with NaN are false.
std::vector<uint32_t> everything(WasmScene& scene) {
    return scene.query(-kInf, -kInf, kInf, kInf);
}

TEST(SceneEngine, SetOfSlot1000GrowsEveryArrayAndLeavesTheRestDead) {
    WasmScene scene;
    ASSERT_TRUE(scene.apply(op(1, 1000, 0, 0, 10, 10, 0)).ok());
    EXPECT_EQ(scene.engine().slotCount(), 1001u);
    for (uint32_t s = 0; s < 1000; ++s)
        ASSERT_FALSE(scene.engine().slot(s).alive) << s;
    // Checked through the infinite range and through a small finite one, since the two take
    // different paths to the same slot.
    EXPECT_EQ(everything(scene), (std::vector<uint32_t>{1000}));
    EXPECT_EQ(scene.query(0, 0, 5, 5), (std::vector<uint32_t>{1000}));
}

TEST(SceneEngine, TranslationOfADeadSlotChangesAndMarksNothing) {
    struct Case {
        const char* name;
        std::vector<float> setup;
    };
    const Case cases[] = {
        {"never set", {}},
        {"removed", ops({op(1, 4, 0, 0, 10, 10, 0), op(0, 4)})},
    };
    for (const Case& c : cases) {
        WasmScene scene;
        ASSERT_TRUE(scene.apply(c.setup).ok());
        // Drains what the setup itself marked, so anything reported later comes from the two
        // translations.
        scene.takeDirty();
        scene.takeTiles();
        ASSERT_TRUE(scene.apply(ops({op(2, 4, 100, 100), op(3, 4, 1, 1, 0.5f, 0.5f)})).ok());
        SlotState s = scene.engine().slot(4);
        EXPECT_FALSE(s.alive) << c.name;
        EXPECT_EQ(s.tx, 0) << c.name;
        EXPECT_TRUE(scene.takeDirty().empty()) << c.name;
        // With no tile marked the result is a list holding a single 0, not an empty list.
        EXPECT_EQ(scene.takeTiles(), (std::vector<int32_t>{0})) << c.name;
        EXPECT_TRUE(everything(scene).empty()) << c.name;
    }
}

TEST(SceneEngine, TranslationMovesTheBoxAndAccumulatesUntilTheNextSet) {
    WasmScene scene;
    ASSERT_TRUE(
        scene.apply(ops({op(1, 0, 0, 0, 10, 10, 0), op(2, 0, 5, -2), op(2, 0, 1, 1)})).ok());
    SlotState s = scene.engine().slot(0);
    // The two moves add up to 5 + 1 = 6 in x and -2 + 1 = -1 in y, so the box runs from 6 to 16
    // and from -1 to 9. The last two numbers of the draw transform carry the same sums.
    EXPECT_EQ(s.minX, 6);
    EXPECT_EQ(s.maxY, 9);
    EXPECT_EQ(s.tx, 6);
    EXPECT_EQ(s.ty, -1);
    DrawList list = scene.drawList(-100, -100, 100, 100);
    EXPECT_EQ(list.ids, (std::vector<uint32_t>{0}));
    EXPECT_EQ(list.transforms, (std::vector<float>{1, 0, 0, 1, 6, -1}));
    // Setting the slot again gives its box in full, so the translation gathered so far must start
    // over from zero; keeping it would shift the new drawing by 6, -1.
    ASSERT_TRUE(scene.apply(op(1, 0, 0, 0, 10, 10, 0)).ok());
    EXPECT_EQ(scene.engine().slot(0).tx, 0);
    EXPECT_EQ(scene.drawList(0, 0, 1, 1).transforms, (std::vector<float>{1, 0, 0, 1, 0, 0}));
}

TEST(SceneEngine, ResidualTranslationAddsInDoublePrecision) {
    WasmScene scene;
    float dx = 0.1f;
    // Small enough to vanish in float arithmetic: floats near 0.1 are about 7.5e-9 apart, so
    // adding -1.5e-9 would round straight back to dx. The expected sum is reached only if both
    // operands are widened to double before they are added.
    float rx = -1.4901161e-09f;
    ASSERT_TRUE(scene.apply(ops({op(1, 0, 0, 0, 1, 1, 0), op(3, 0, dx, 0, rx, 0)})).ok());
    EXPECT_EQ(scene.engine().slot(0).tx, double(dx) + double(rx));
    // Code 2 ignores operands 4 and 5.
    ASSERT_TRUE(scene.apply(ops({op(1, 1, 0, 0, 1, 1, 0), op(2, 1, dx, 0, rx, 7)})).ok());
    EXPECT_EQ(scene.engine().slot(1).tx, double(dx));
}

TEST(SceneEngine, QueriesUseClosedIntervals) {
    WasmScene scene;
    ASSERT_TRUE(scene
                    .apply(ops({op(1, 0, 0, 0, 10, 10, 0), op(1, 1, 10, 0, 20, 10, 1),
                                op(1, 2, kNaNf, 0, 5, 5, 2)}))
                    .ok());
    struct Case {
        double x0, y0, x1, y1;
        std::vector<uint32_t> slots;
    };
    // Touching counts here, unlike the open overlap rule of the R-tree tests. The point (10, 10)
    // is the lower right corner of slot 0 and lies on the left edge of slot 1, so it finds both. A
    // NaN bound in the query matches nothing.
    const Case cases[] = {
        {0, 0, 10, 10, {0, 1}}, // the shared edge at x = 10 counts
        {10, 10, 10, 10, {0, 1}},
        {10.5, 0, 11, 1, {1}},
        {20, 10, 30, 30, {1}},
        {20.001, 0, 30, 30, {}},
        {-kInf, -kInf, kInf, kInf, {0, 1}}, // the NaN side never matches
        {std::nan(""), 0, 100, 100, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene.query(c.x0, c.y0, c.x1, c.y1), c.slots)
            << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
}

TEST(SceneEngine, SortsBottomToTopByTotalOrderOfZThenSlot) {
    WasmScene scene;
    // The position in the array is the slot number. An ordinary less-than would tie -0 with +0 and
    // leave NaN without a place, so the order needs a rule that ranks every bit pattern; slots 0
    // and 2 share z = 3 and fall back to the slot number.
    const float zs[] = {3,
                        -1,
                        3,
                        -0.0f,
                        0.0f,
                        std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(),
                        kNaNf,
                        -kNaNf,
                        1e-45f};
    std::vector<float> buffer;
    for (uint32_t s = 0; s < std::size(zs); ++s) {
        auto o = op(1, float(s), 0, 0, 1, 1, zs[s]);
        buffer.insert(buffer.end(), o.begin(), o.end());
    }
    ASSERT_TRUE(scene.apply(buffer).ok());
    // -NaN < -inf < -1 < -0 < +0 < 1e-45 < 3 (slot 0) < 3 (slot 2) < inf < NaN.
    EXPECT_EQ(everything(scene), (std::vector<uint32_t>{8, 6, 1, 3, 4, 9, 0, 2, 5, 7}));
}

// Cell entries carry a copy of each slot's rank: restacking in place (same cells),
// stacking on top, and moving across cells must all reach the copies that finite queries
// and hit tests read, not only the whole-scene path.
TEST(SceneEngine, RestackingReachesTheRanksThatCellQueriesRead) {
    WasmScene scene;
    std::vector<float> buffer;
    // Four identical boxes whose z equals their slot, so stacking alone decides the order of the
    // results.
    for (uint32_t s = 0; s < 4; ++s) {
        auto o = op(1, float(s), 10, 10, 20, 20, float(s));
        buffer.insert(buffer.end(), o.begin(), o.end());
    }
    ASSERT_TRUE(scene.apply(buffer).ok());
    EXPECT_EQ(scene.query(0, 0, 30, 30), (std::vector<uint32_t>{0, 1, 2, 3}));
    ASSERT_TRUE(scene.apply(op(1, 0, 10, 10, 20, 20, 9)).ok()); // same box, now on top
    EXPECT_EQ(scene.query(0, 0, 30, 30), (std::vector<uint32_t>{1, 2, 3, 0}));
    EXPECT_EQ(scene.hitTest(15, 15), 0);
    ASSERT_TRUE(scene.apply(op(1, 3, 10, 10, 20, 20, -1)).ok()); // sinks below all
    EXPECT_EQ(scene.query(0, 0, 30, 30), (std::vector<uint32_t>{3, 1, 2, 0}));
    // The box moves from the cell column starting at 0 to the one starting at 256. Its rank stays
    // on top, while the hit test at (15, 15) must no longer see it: of the slots left there, 2 has
    // the highest z.
    ASSERT_TRUE(scene.apply(op(1, 0, 500, 500, 510, 510, 9)).ok()); // another cell
    EXPECT_EQ(scene.query(0, 0, 600, 600), (std::vector<uint32_t>{3, 1, 2, 0}));
    EXPECT_EQ(scene.hitTest(15, 15), 2);
    // At 600 x 600 this box covers 3 x 3 fine cells, over the limit of four, so it goes to the
    // coarse grid. Its z of 1.5 falls between slots 1 and 2, which sit in the fine grid, so
    // results from both grids must be merged by rank and not simply joined.
    ASSERT_TRUE(scene.apply(op(1, 7, 0, 0, 600, 600, 1.5f)).ok()); // a new slot mid-stack
    EXPECT_EQ(scene.query(0, 0, 600, 600), (std::vector<uint32_t>{3, 1, 7, 2, 0}));
    EXPECT_EQ(scene.query(100, 100, 300, 300), (std::vector<uint32_t>{7}));
}

TEST(SceneEngine, HitTestReturnsTheTopSlotWithHighestSlotOnEqualZ) {
    WasmScene scene;
    ASSERT_TRUE(scene
                    .apply(ops({op(1, 0, 0, 0, 10, 10, 5), op(1, 1, 0, 0, 10, 10, 5),
                                op(1, 2, 0, 0, 10, 10, 1), op(1, 3, 20, 20, 30, 30, 0)}))
                    .ok());
    struct Case {
        double x, y;
        int64_t slot;
    };
    // The corner (10, 10) still counts as inside, and of slots 0 and 1, both at z = 5, the higher
    // number wins. A miss or a NaN coordinate gives -1, which is why the result is signed and
    // wider than a slot number.
    const Case cases[] = {{5, 5, 1}, {10, 10, 1}, {25, 25, 3}, {15, 15, -1}, {std::nan(""), 5, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(scene.hitTest(c.x, c.y), c.slot) << c.x << "," << c.y;
}

TEST(SceneEngine, GenerationWrapClearsTheSeenMarks) {
    WasmScene scene;
    // Slot 0 is 600 wide and covers three cells, so a query over all of them meets it three times;
    // the seen marks are what keeps it to one result.
    ASSERT_TRUE(scene.apply(ops({op(1, 0, 0, 0, 600, 10, 0), op(1, 1, 5, 5, 6, 6, 1)})).ok());
    std::vector<uint32_t> before = scene.query(0, 0, 600, 600); // marks both with generation 1
    ASSERT_EQ(before, (std::vector<uint32_t>{0, 1}));
    ASSERT_EQ(scene.engine().queryGeneration(), 1u);
    scene.engine().setQueryGenerationForTesting(std::numeric_limits<uint32_t>::max());
    // The next query wraps to 0, which must restart at 1 with the stale marks cleared.
    EXPECT_EQ(scene.query(0, 0, 600, 600), before);
    EXPECT_EQ(scene.engine().queryGeneration(), 1u);
    EXPECT_EQ(scene.query(0, 0, 600, 600), before);
}

// Boxes of at most kMaxFineCells fine cells stay in the fine grid; bigger ones take the
// coarse grid's cells; either way a query over all their cells reports them once.
TEST(SceneEngine, SlotsSpanningSeveralCellsAreReportedOnce) {
    struct Case {
        double maxX, maxY;
        size_t fineCells, coarseCells;
    };
    // Fine cells are 256 wide and coarse ones 512. A width of 1100 reaches fine columns 0 to 4,
    // one too many, and coarse columns 0 to 2. A box is held by one grid at a time, so the other
    // count is 0.
    const Case cases[] = {
        {300, 300, 4, 0},   // 2 x 2 fine cells
        {1000, 200, 4, 0},  // 4 x 1 fine: the limit
        {1100, 200, 0, 3},  // 5 x 1 fine: past it; 3 x 1 coarse
        {1000, 1000, 0, 4}, // 4 x 4 fine; 2 x 2 coarse
    };
    for (const Case& c : cases) {
        WasmScene scene;
        ASSERT_TRUE(scene.apply(op(1, 0, 0, 0, float(c.maxX), float(c.maxY), 0)).ok());
        EXPECT_EQ(scene.engine().grid().cellCount(), c.fineCells) << c.maxX;
        EXPECT_EQ(scene.engine().coarseGrid().cellCount(), c.coarseCells) << c.maxX;
        EXPECT_TRUE(scene.engine().gridsValid()) << c.maxX;
        EXPECT_EQ(scene.query(0, 0, c.maxX, c.maxY), (std::vector<uint32_t>{0})) << c.maxX;
        EXPECT_EQ(scene.query(c.maxX, c.maxY, c.maxX, c.maxY), (std::vector<uint32_t>{0}))
            << c.maxX;
        // x = 280 lies in the second fine column, so such a range never visits the box's first
        // cell. Reporting a slot only from its first cell would lose it here.
        for (double x0 : {0.0, 280.0, c.maxX - 1}) { // from the box's first cell and inner ones
            EXPECT_EQ(scene.engine().querySet(x0, 100, c.maxX, c.maxY), 1u) << c.maxX << " " << x0;
        }
        EXPECT_EQ(scene.hitTest(c.maxX / 2, c.maxY / 2), 0) << c.maxX;
    }
}

// Cell entries compare edges in 1/256 (fine) or 1/128 (coarse) units: edges closer than
// one unit tie there and must be settled on the double box, on both sides of the box.
TEST(SceneEngine, EdgesWithinOneCellUnitAreSettledExactly) {
    // Half a fine unit past 10. In units of 1/256 this edge is 2560.5, and the query ends below
    // are 2560.25 and 2560.75: all three share the whole number 2560, so the cell entry alone
    // can't tell the miss from the hit. The value is exact in float, so the cast loses nothing.
    const double minX = 10 + 1.0 / 512;
    struct Case {
        double x0, x1;
        bool meets;
    };
    for (double width : {100.0, 2000.0}) { // fine grid, coarse grid
        const double maxX = minX + width;
        const Case cases[] = {
            {0, 10 + 1.0 / 1024, false},
            {0, 10 + 3.0 / 1024, true},
            {0, minX, true},
            {maxX + 1.0 / 1024, maxX + 50, false},
            {maxX - 1.0 / 1024, maxX + 50, true},
            {maxX, maxX + 50, true},
        };
        WasmScene scene;
        ASSERT_TRUE(scene.apply(op(1, 0, float(minX), 0, float(maxX), 5, 0)).ok());
        ASSERT_EQ(scene.engine().coarseGrid().cellCount() > 0, width > 1000);
        for (const Case& c : cases) {
            auto want = c.meets ? std::vector<uint32_t>{0} : std::vector<uint32_t>{};
            EXPECT_EQ(scene.query(c.x0, 1, c.x1, 2), want) << width << " " << c.x0 << " " << c.x1;
            // Picks the query end that lies next to the box: x1 for the cases left of it, which
            // start at 0, and x0 for those on the right. The hit test then has to settle the same
            // close call.
            double x = c.x0 == 0 ? c.x1 : c.x0;
            EXPECT_EQ(scene.hitTest(x, 2), c.meets ? 0 : -1) << width << " " << x;
        }
    }
}

// A box goes to the fine grid, the coarse grid or the large set as its size says, and
// moves between them when it is set again.
TEST(SceneEngine, BoxesMoveBetweenTheFineGridTheCoarseGridAndTheLargeSet) {
    struct Step {
        float maxX, maxY;
        size_t fine, coarse, large;
    };
    // The order makes the box pass between all three homes. 2000 x 100 needs eight fine columns
    // but four coarse ones, 5000 x 5000 needs 10 x 10 coarse cells, and 1e6 wide is too much for
    // either grid. Large boxes are kept in a list on the fine grid object.
    const Step steps[] = {
        {100, 100, 1, 0, 0}, {2000, 100, 0, 4, 0}, {5000, 5000, 0, 100, 0},
        {1e6f, 10, 0, 0, 1}, {300, 10, 2, 0, 0},   {5000, 5000, 0, 100, 0},
    };
    WasmScene scene;
    for (const Step& st : steps) {
        ASSERT_TRUE(scene.apply(op(1, 0, 0, 0, st.maxX, st.maxY, 0)).ok());
        EXPECT_EQ(scene.engine().grid().cellCount(), st.fine) << st.maxX;
        EXPECT_EQ(scene.engine().coarseGrid().cellCount(), st.coarse) << st.maxX;
        EXPECT_EQ(scene.engine().grid().large().size(), st.large) << st.maxX;
        EXPECT_TRUE(scene.engine().gridsValid()) << st.maxX;
        EXPECT_EQ(scene.query(st.maxX / 2, st.maxY / 2, st.maxX, st.maxY),
                  (std::vector<uint32_t>{0}))
            << st.maxX;
        // One unit past the right edge nothing may answer. After a shrinking step this also shows
        // that the larger box's old entries are gone.
        EXPECT_TRUE(scene.query(st.maxX + 1, 0, st.maxX + 2, 1).empty()) << st.maxX;
        // 700 is no multiple of 256 or 512, so the trip crosses cell borders and the entries have
        // to be refiled, not just kept.
        ASSERT_TRUE(scene.apply(op(2, 0, 700, 0)).ok()); // there and back by translation
        ASSERT_TRUE(scene.apply(op(2, 0, -700, 0)).ok());
        EXPECT_TRUE(scene.engine().gridsValid()) << st.maxX;
    }
    ASSERT_TRUE(scene.apply(op(0, 0)).ok());
    EXPECT_EQ(scene.engine().coarseGrid().cellCount(), 0u);
    EXPECT_TRUE(scene.engine().gridsValid());
}

// Crowded cells (the batched tests of long entry runs) against a plain scan, with the
// paint order equal to the slot order and shuffled, after a load and after moves.
TEST(SceneEngine, CrowdedCellsAnswerAsAPlainScan) {
    for (bool shuffled : {false, true}) {
        std::mt19937 rng(shuffled ? 7 : 3);
        auto uniform = [&](double lo, double hi) {
            return std::uniform_real_distribution<double>(lo, hi)(rng);
        };
        struct Slot {
            float minX, minY, maxX, maxY, z;
        };
        std::vector<Slot> slots;
        std::vector<float> buffer;
        for (uint32_t s = 0; s < 3000; ++s) {
            float x = float(uniform(0, 1500)), y = float(uniform(0, 1500));
            // Mostly boxes within a cell or two; some of them big enough for coarse cells.
            float w = float(s % 5 == 0 ? uniform(300, 1400) : uniform(1, 60));
            float h = float(s % 5 == 0 ? uniform(300, 1000) : uniform(1, 60));
            // Shuffled z values are whole numbers from 0 to 49 for 3000 slots, so many slots tie
            // and the slot number has to decide between them. Otherwise z equals the slot and
            // paint order is slot order.
            float z = shuffled ? float(int(uniform(0, 50))) : float(s);
            slots.push_back({x, y, x + w, y + h, z});
            test::appendOp(buffer, op(1, float(s), x, y, x + w, y + h, z));
        }
        WasmScene scene;
        ASSERT_TRUE(scene.apply(buffer).ok());
        // The plain scan that stands as the answer, with closed comparisons on the same floats
        // that were sent to the scene. Slots are gathered in rising order and the sort is stable,
        // so equal z keeps the lower slot first, as the scene must.
        auto expected = [&](double x0, double y0, double x1, double y1) {
            std::vector<uint32_t> out;
            for (uint32_t s = 0; s < slots.size(); ++s) {
                const Slot& b = slots[s];
                if (b.minX <= x1 && b.maxX >= x0 && b.minY <= y1 && b.maxY >= y0) out.push_back(s);
            }
            std::stable_sort(out.begin(), out.end(),
                             [&](uint32_t a, uint32_t b) { return slots[a].z < slots[b].z; });
            return out;
        };
        // The unordered query: the same slots, each once.
        auto asSet = [&](double x0, double y0, double x1, double y1) {
            // querySet leaves its slots in the engine's output, from where they are copied before
            // sorting. Nothing drops duplicates, so a slot reported twice shows up as a mismatch.
            scene.engine().querySet(x0, y0, x1, y1);
            std::vector<uint32_t> out(scene.engine().output().begin(),
                                      scene.engine().output().end());
            std::sort(out.begin(), out.end());
            return out;
        };
        auto sorted = [](std::vector<uint32_t> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        for (int round = 0; round < 2; ++round) {
            for (int k = 0; k < 61; ++k) {
                double x0 = uniform(-100, 1600), y0 = uniform(-100, 1600);
                double x1 = x0 + uniform(0, 700), y1 = y0 + uniform(0, 700);
                if (k == 60) x0 = y0 = -1e6, x1 = y1 = 1e6; // a range too large for cells
                ASSERT_EQ(scene.query(x0, y0, x1, y1), expected(x0, y0, x1, y1))
                    << shuffled << " " << round << " " << x0 << "," << y0 << " " << x1 << "," << y1;
                ASSERT_EQ(asSet(x0, y0, x1, y1), sorted(expected(x0, y0, x1, y1)))
                    << shuffled << " " << round << " " << x0 << "," << y0 << " " << x1 << "," << y1;
                // A point is a query of zero size. The scan lists slots bottom to top, so the last
                // one is what the hit test should return, or -1 if there is none.
                std::vector<uint32_t> at = expected(x0, y0, x0, y0);
                ASSERT_EQ(scene.hitTest(x0, y0), at.empty() ? -1 : int64_t(at.back()));
            }
            // Move a third of the slots (most stay in their cells) and ask again.
            std::vector<float> moves;
            for (uint32_t s = 0; s < slots.size(); s += 3) {
                float dx = float(uniform(-40, 40)), dy = float(uniform(-40, 40));
                Slot& b = slots[s];
                // The reference is changed first and the operation is built from it, so both sides
                // hold the same rounded floats. z is sent unchanged, which leaves the stacking
                // alone and tests just the move.
                b = {b.minX + dx, b.minY + dy, b.maxX + dx, b.maxY + dy, b.z};
                test::appendOp(moves, op(1, float(s), b.minX, b.minY, b.maxX, b.maxY, b.z));
            }
            ASSERT_TRUE(scene.apply(moves).ok());
            ASSERT_TRUE(scene.engine().gridsValid());
        }
    }
}

TEST(SceneEngine, PlacesBoxesInCellsOrTheLargeSet) {
    struct Case {
        double minX, minY, maxX, maxY;
        size_t cells;
        bool large;
    };
    // Cell borders belong to the next cell, so a box ending at exactly 256 takes two columns, and
    // one from -1 to 0 takes two on each axis. The limit is on the product: 16 x 16 = 256 cells
    // fit, while 17 x 16 = 272 and 257 x 1 do not.
    const Case cases[] = {
        {0, 0, 255.9, 255.9, 1, false},
        {0, 0, 256, 0, 2, false},
        {-1, -1, 0, 0, 4, false},
        {0, 0, 16 * 256 - 1, 16 * 256 - 1, 256, false}, // 16 x 16 cells: the limit
        {0, 0, 17 * 256 - 1, 16 * 256 - 1, 0, true},
        {0, 0, 256 * 256, 0, 0, true}, // 257 columns
        {0, 0, kInf, 10, 0, true},
        {300, 300, 0, 0, 0, false}, // inverted across cells: no cell at all
    };
    for (const Case& c : cases) {
        Grid grid;
        CellRange r = cellRangeOf(c.minX, c.minY, c.maxX, c.maxY);
        grid.insert(0, r, GridBox{c.minX, c.minY, c.maxX, c.maxY}, false, 0);
        EXPECT_EQ(grid.cellCount(), c.cells) << c.maxX;
        EXPECT_EQ(grid.large().size(), c.large ? 1u : 0u) << c.maxX;
        // Removal must work for all three outcomes: a box in cells, a box in the large set, and
        // the inverted one that was filed in neither.
        grid.remove(0);
        EXPECT_EQ(grid.cellCount(), 0u);
        EXPECT_TRUE(grid.large().empty());
    }
}

TEST(SceneEngine, SpentEntryBudgetSendsBoxesToTheLargeSet) {
    Grid grid(100);
    CellRange fourByFour = cellRangeOf(0, 0, 1000, 1000);
    for (uint32_t slot = 0; slot < 7; ++slot)
        grid.insert(slot, fourByFour, GridBox{0, 0, 1000, 1000}, false, slot);
    // The budget of 100 is checked for the whole box before any cell is written: 96 + 16 = 112 is
    // too many, so slot 6 goes to the large set and leaves no partial entries behind.
    EXPECT_EQ(grid.entryCount(), 96u); // six boxes of 16 cells; the seventh would pass 100
    EXPECT_EQ(grid.large(), (std::vector<uint32_t>{6}));
    EXPECT_TRUE(grid.valid());
    // Without slot 0 there are 80 entries, so slot 6, taken out and put in again, brings the count
    // back to 96 and gets its cells.
    grid.remove(0);
    grid.remove(6);
    grid.insert(6, fourByFour, GridBox{0, 0, 1000, 1000}, false, 6);
    EXPECT_TRUE(grid.large().empty());
    EXPECT_EQ(grid.entryCount(), 96u);
    EXPECT_TRUE(grid.valid());
}

TEST(SceneEngine, MovesBetweenCellsAndTheLargeSetKeepTheGridExact) {
    WasmScene scene;
    ASSERT_TRUE(scene.apply(op(1, 0, 0, 0, 10, 10, 0)).ok());
    ASSERT_TRUE(scene.apply(op(2, 0, 300, 0)).ok()); // next cell over
    EXPECT_EQ(scene.engine().grid().cellCount(), 1u);
    // The old cell must have let go of the box, and the query below must find it in the new one.
    EXPECT_EQ(scene.query(0, 0, 20, 20), std::vector<uint32_t>{});
    EXPECT_EQ(scene.query(300, 0, 301, 1), (std::vector<uint32_t>{0}));
    // 1e6 is thousands of cells wide in both grids, so the box leaves its cell for the large set,
    // where a query deep inside it must still find it.
    ASSERT_TRUE(scene.apply(op(1, 0, 0, 0, 1e6, 10, 0)).ok()); // large now
    EXPECT_EQ(scene.engine().grid().cellCount(), 0u);
    EXPECT_EQ(scene.engine().grid().large().size(), 1u);
    EXPECT_EQ(scene.query(5e5, 0, 5e5, 0), (std::vector<uint32_t>{0}));
    ASSERT_TRUE(scene.apply(op(0, 0)).ok());
    EXPECT_TRUE(scene.engine().grid().large().empty());
    EXPECT_TRUE(everything(scene).empty());
}

// Cells are found through a table over their extent while it stays compact, else through
// the hash map: a page growing in every direction, then one box far away, then that box
// gone again, must answer the same at every step.
TEST(SceneEngine, CellLookupFollowsThePageAsItGrowsAndSpreads) {
    WasmScene scene;
    std::vector<uint32_t> all;
    auto check = [&](const char* step) {
        EXPECT_TRUE(scene.engine().gridsValid()) << step;
        for (uint32_t s : all) {
            // Reads the box back from the engine because the stored floats can differ from what
            // was asked for. Near 3e9 floats are 256 apart, so 3e9 + 10 becomes 3e9 and the far
            // box shrinks to a point, which closed comparisons still hit.
            SlotState st = scene.engine().slot(s);
            EXPECT_EQ(scene.hitTest((st.minX + st.maxX) / 2, (st.minY + st.maxY) / 2), int64_t(s))
                << step << " slot " << s;
        }
    };
    // Each spot pushes the extent out on another side, negative coordinates included. The boxes
    // lie far apart, so the centre of each can only answer with its own slot, and all earlier
    // slots are asked again after every step.
    const double spots[][2] = {{0, 0}, {-5000, 0}, {0, -9000}, {70000, 300}, {-80000, -80000}};
    uint32_t slot = 0;
    for (auto [x, y] : spots) {
        ASSERT_TRUE(scene.apply(op(1, float(slot), x, y, x + 10, y + 10, float(slot))).ok());
        all.push_back(slot++);
        check("grow");
    }
    ASSERT_TRUE(scene.apply(op(1, float(slot), 3e9, -3e9, 3e9 + 10, -3e9 + 10, 99)).ok());
    all.push_back(slot++);
    check("far");
    EXPECT_EQ(scene.query(-1e10, -1e10, 1e10, 1e10).size(), all.size());
    ASSERT_TRUE(scene.apply(op(0, float(slot - 1))).ok());
    all.pop_back();
    check("far removed");
    EXPECT_EQ(scene.query(-100, -100, 100, 100), (std::vector<uint32_t>{0}));
}

// A sparse page (a zoomed-out view over boxes far apart): a query reads the cells there are,
// not every empty cell its range covers, and still answers what a plain scan answers.
TEST(SceneEngine, QueriesOverSparsePagesReadOnlyTheCellsThereAre) {
    WasmScene scene;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> anywhere(0, 1e6), size(4, 40);
    std::vector<float> setOps;
    std::vector<SlotState> boxes;
    for (uint32_t i = 0; i < 1000; ++i) {
        double x = anywhere(rng), y = anywhere(rng);
        appendSet(setOps, i, x, y, x + size(rng), y + size(rng), float(i));
    }
    ASSERT_TRUE(scene.apply(setOps).ok());
    const SceneEngine& e = scene.engine();
    const size_t cells = e.grid().cellSlots() + e.coarseGrid().cellSlots();
    // From one cell to the whole page, through the sizes whose ranges hold thousands of empty
    // cells while staying under the full-scan cut-off.
    for (double side : {100.0, 3000.0, 20000.0, 40000.0, 200000.0, 1e6}) {
        for (double at : {0.0, 250000.0, 1e6 - side}) {
            double x0 = at, y0 = at / 2, x1 = at + side, y1 = at / 2 + side;
            std::vector<uint32_t> expected;
            for (uint32_t s = 0; s < e.slotCount(); ++s) {
                SlotState b = e.slot(s);
                if (b.minX <= x1 && b.maxX >= x0 && b.minY <= y1 && b.maxY >= y0)
                    expected.push_back(s);
            }
            std::vector<uint32_t> got = scene.query(x0, y0, x1, y1);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected) << side << " at " << at;
            EXPECT_LE(scene.engine().cellsExamined(), cells) << side << " at " << at;
        }
    }
}

TEST(SceneEngine, ApplyBeyondTheReservationAppliesNothing) {
    SceneEngine engine;
    float* buffer = engine.reserveOps(1);
    ASSERT_NE(buffer, nullptr);
    const float set[7] = {1, 0, 0, 0, 1, 1, 0};
    std::copy(set, set + 7, buffer);
    ApplyReport report = engine.apply(2);
    // The count is checked before anything runs, so the one valid record is not applied either. It
    // stays in the buffer, and the following apply(1) uses it.
    EXPECT_EQ(report.error, kOpBufferOverrun);
    EXPECT_EQ(report.applied, 0u);
    EXPECT_EQ(engine.slotCount(), 0u);
    EXPECT_TRUE(engine.apply(1).ok());
    EXPECT_TRUE(engine.slot(0).alive);
}

TEST(SceneEngine, ReservationZeroesTheBuffer) {
    SceneEngine engine;
    float* buffer = engine.reserveOps(2);
    ASSERT_NE(buffer, nullptr);
    std::fill(buffer, buffer + 14, 1.0f);
    // Reserving again must wipe the 14 ones just written, not only the added record. The test goes
    // on with the pointer from this call, not the earlier one.
    buffer = engine.reserveOps(3);
    for (int i = 0; i < 21; ++i)
        ASSERT_EQ(buffer[i], 0.0f) << i;
    // Three zero records are removes of slot 0.
    EXPECT_TRUE(engine.apply(3).ok());
    // Removing a slot that was never set still brings it into being, as a dead one.
    EXPECT_EQ(engine.slotCount(), 1u);
    EXPECT_FALSE(engine.slot(0).alive);
}

TEST(WasmScene, RejectsListsThatAreNotWholeOperations) {
    auto scene = createWasmScene();
    ASSERT_TRUE(scene);
    // The lengths lie just off multiples of seven. Eight floats hold one whole operation and a
    // stray value, yet nothing may be applied, so the length is judged before the first record is
    // read.
    for (size_t n : {1u, 6u, 8u, 13u}) {
        std::vector<float> floats(n, 1.0f);
        ApplyReport report = scene->apply(floats);
        EXPECT_EQ(report.error, kOpLengthError) << n;
        EXPECT_EQ(report.applied, 0u);
        EXPECT_EQ(scene->engine().slotCount(), 0u);
    }
    // An empty list is zero whole operations and therefore succeeds.
    EXPECT_TRUE(scene->apply({}).ok());
}

} // namespace
} // namespace zuv::engine
