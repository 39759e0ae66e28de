// The engine against a plain model of its rules: per-slot boxes, a linear scan, a sort.
// Random operation streams (NaN, infinite, inverted and huge boxes included) must give the
// same slots, in the same order, for every query.
#include "engine/core/wasm_scene.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace zuv::engine {
namespace {

// The box is kept in double, so repeated float translations add up without rounding to float in
// between. tx and ty hold the sum of translations since the last set; a set or remove zeroes them.
struct ModelSlot {
    double minX = 0, minY = 0, maxX = 0, maxY = 0, tx = 0, ty = 0;
    float z = 0;
    bool alive = false;
};

// What the rules say, with no grid: a small query range sees the slots whose cell range
// meets it and the large ones; a large range sees every alive slot.
class Model {
  public:
    // Reads records of 7 floats and ignores a shorter tail. Slots grow for whatever code a record
    // carries, so a remove of an unseen slot still lengthens the list, leaving a slot that is not
    // alive.
    void apply(const std::vector<float>& ops) {
        for (size_t i = 0; i + 7 <= ops.size(); i += 7) {
            Op op = decodeOp(&ops[i]);
            // Resizing comes before the reference is taken, because growth can move the elements.
            if (op.slot >= slots.size()) slots.resize(op.slot + 1);
            ModelSlot& s = slots[op.slot];
            if (op.code == OpCode::Translate || op.code == OpCode::TranslateResidual) {
                if (!s.alive) continue;
                double dx = op.operand[0], dy = op.operand[1];
                // Residuals are added to the step in double first, so the box and tx receive the
                // same single sum.
                if (op.code == OpCode::TranslateResidual) {
                    dx += double(op.operand[2]);
                    dy += double(op.operand[3]);
                }
                s.minX += dx, s.maxX += dx, s.tx += dx;
                s.minY += dy, s.maxY += dy, s.ty += dy;
            } else {
                s = {op.operand[0],
                     op.operand[1],
                     op.operand[2],
                     op.operand[3],
                     0,
                     0,
                     op.operand[4],
                     op.code != OpCode::Remove};
            }
        }
    }

    // Returns slots from lowest to highest z. Both the cell filter and the box test must pass; the
    // cell filter applies to small ranges, which is why an inverted box, lying in no cell, can
    // still appear in a large query.
    std::vector<uint32_t> query(double x0, double y0, double x1, double y1) const {
        CellRange q = cellRangeOf(x0, y0, x1, y1);
        std::vector<std::pair<uint64_t, uint32_t>> kept;
        for (uint32_t i = 0; i < slots.size(); ++i) {
            const ModelSlot& s = slots[i];
            if (!s.alive) continue;
            if (!q.large) {
                CellRange r = cellRangeOf(s.minX, s.minY, s.maxX, s.maxY);
                bool seen = r.large || (!r.empty() && !q.empty() && r.x0 <= q.x1 && r.x1 >= q.x0 &&
                                        r.y0 <= q.y1 && r.y1 >= q.y0);
                if (!seen) continue;
            }
            // Closed comparisons: touching edges count. A NaN on either side makes its comparison
            // false, so the slot drops out.
            if (s.minX <= x1 && s.maxX >= x0 && s.minY <= y1 && s.maxY >= y0)
                kept.push_back({key(s.z), i});
        }
        // Pairs compare by key, then slot, so equal z values leave the higher slot on top.
        std::sort(kept.begin(), kept.end());
        std::vector<uint32_t> out;
        for (auto& [k, slot] : kept)
            out.push_back(slot);
        return out;
    }

    std::vector<ModelSlot> slots;

  private:
    // Turns float order into unsigned order. 1.0f is 0x3f800000 and becomes 0xbf800000; -1.0f is
    // 0xbf800000 and becomes 0x407fffff, so it sorts lower. -0 lands just below +0, and a NaN with
    // a clear sign bit lands above infinity.
    static uint64_t key(float z) {
        uint32_t bits = std::bit_cast<uint32_t>(z);
        return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    }
};

// One seeded generator feeds every draw, so adding or removing a draw changes everything after it
// for that seed.
class Streams {
  public:
    explicit Streams(uint32_t seed) : rng_(seed) {}

    float coordinate() {
        switch (pick(40)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return std::numeric_limits<float>::infinity();
        case 2:
            return -std::numeric_limits<float>::infinity();
        case 3:
            return float(uniform(-1e12, 1e12)); // beyond the cell arithmetic
        default:
            return float(uniform(-3000, 3000));
        }
    }
    // Up to 30 records share 48 slots, so sets, moves and removes keep meeting on the same ones.
    // Half of the draws are sets.
    std::vector<float> batch() {
        std::vector<float> ops;
        int n = 1 + int(pick(30));
        for (int i = 0; i < n; ++i) {
            float slot = float(pick(48));
            switch (pick(6)) {
            case 0:
                test::appendOp(ops, test::op(0, slot));
                break;
            case 1:
                test::appendOp(
                    ops, test::op(2, slot, float(uniform(-300, 300)), float(uniform(-300, 300))));
                break;
            case 2:
                appendTranslate(ops, uint32_t(slot), uniform(-700, 700), uniform(-700, 700));
                break;
            default: {
                float x = coordinate(), y = coordinate();
                // One box in five gets a negative width and is inverted; of the rest, one in eight
                // may be up to 80000 wide.
                float w = pick(5) == 0 ? float(uniform(-50, 0))
                                       : float(uniform(0, pick(8) == 0 ? 80000 : 600));
                float h = float(uniform(0, 600));
                // Whole values 0 to 4 make equal z likely, which exercises the slot tie-break.
                float z = pick(4) == 0 ? float(pick(5)) : float(uniform(-100, 100));
                // The code is 1, 4 or 7; the last two must decode as sets too.
                test::appendOp(ops, test::op(float(1 + pick(3) * 3), slot, x, y, x + w, y + h, z));
            }
            }
        }
        return ops;
    }
    std::array<double, 4> rect() {
        if (pick(20) == 0) return {std::nan(""), 0, 10, 10};
        double x = uniform(-4000, 4000), y = uniform(-4000, 4000);
        double w = pick(3) == 0 ? 0 : uniform(0, pick(4) == 0 ? 100000 : 2000);
        return {x, y, x + w, y + uniform(0, 2000)};
    }

    double uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }
    // n must be at least 1, since n - 1 would wrap at zero.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  private:
    std::mt19937 rng_;
};

TEST(EngineModel, RandomStreamsMatchThePlainRules) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        Streams r(seed);
        WasmScene scene;
        Model model;
        for (int step = 0; step < 150; ++step) {
            std::vector<float> ops = r.batch();
            // Now and then a batch big enough to rebuild the grid in one go.
            while (step % 50 == 0 && ops.size() < 4100 * 7) {
                std::vector<float> more = r.batch();
                ops.insert(ops.end(), more.begin(), more.end());
            }
            ASSERT_TRUE(scene.apply(ops).ok());
            model.apply(ops);
            ASSERT_TRUE(scene.engine().gridsValid()) << "seed " << seed << " step " << step;
            for (int k = 0; k < 4; ++k) {
                auto [x0, y0, x1, y1] = r.rect();
                ASSERT_EQ(scene.query(x0, y0, x1, y1), model.query(x0, y0, x1, y1))
                    << "seed " << seed << " step " << step << " rect " << x0 << "," << y0 << " "
                    << x1 << "," << y1;
                // A range of zero size at the point lists what covers it; the last entry is the
                // topmost slot, which hitTest must return.
                std::vector<uint32_t> atPoint = model.query(x0, y0, x0, y0);
                ASSERT_EQ(scene.hitTest(x0, y0), atPoint.empty() ? -1 : int64_t(atPoint.back()));
            }
        }
        for (uint32_t s = 0; s < model.slots.size(); ++s) {
            SlotState got = scene.engine().slot(s);
            const ModelSlot& want = model.slots[s];
            ASSERT_EQ(got.alive, want.alive) << s;
            if (!want.alive) continue;
            // NaN is unequal to itself, so it is mapped to 0 before comparing.
            ASSERT_EQ(std::isnan(got.minX) ? 0 : got.minX, std::isnan(want.minX) ? 0 : want.minX);
            ASSERT_EQ(std::isnan(got.tx) ? 0 : got.tx, std::isnan(want.tx) ? 0 : want.tx);
        }
    }
}

} // namespace
} // namespace zuv::engine
