// Arbitrary bytes as a script for the scene engine: batches of operation records, queries,
// hit tests, tile buckets and takes, plus the same boxes through the fallback R-tree. Every
// answer is checked against the rules it must follow.
//
// Script: a command byte, then its operands as little-endian float32 values.
//   0..2  a batch: a count byte, then up to count * 7 floats (a short tail is passed on
//         as is, so the length check is exercised too); slots are folded below 4096
//         except in every seventh step, where they stay as given
//   3     a query: four floats
//   4     a hit test: two floats
//   5     a tile bucket byte, then both takes
//   6     an R-tree step: a byte (insert or remove) and a box of four floats
#include "engine/core/wasm_scene.h"
#include "engine/index/rtree.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace zuv::engine;

// The full checks walk every slot; they run only on states small enough to churn through.
constexpr size_t kCheapSlots = 1 << 16;

class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    float number() {
        uint8_t b[4] = {byte(), byte(), byte(), byte()};
        return std::bit_cast<float>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                    uint32_t(b[3]) << 24);
    }
    std::vector<float> numbers(size_t n) {
        size_t available = std::min(n, (size_ - std::min(at_, size_)) / 4);
        std::vector<float> out;
        for (size_t i = 0; i < available; ++i)
            out.push_back(number());
        return out;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void check(bool ok) {
    if (!ok) std::abort();
}

bool meets(const SlotState& s, double x0, double y0, double x1, double y1) {
    return s.minX <= x1 && s.maxX >= x0 && s.minY <= y1 && s.maxY >= y0;
}

uint64_t orderKey(const SlotState& s, uint32_t slot) {
    uint32_t bits = std::bit_cast<uint32_t>(s.z);
    uint32_t ordered = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return uint64_t(ordered) << 32 | slot;
}

void checkQuery(WasmScene& scene, double x0, double y0, double x1, double y1) {
    std::vector<uint32_t> got = scene.query(x0, y0, x1, y1);
    const SceneEngine& e = scene.engine();
    for (size_t i = 0; i < got.size(); ++i) {
        SlotState s = e.slot(got[i]);
        check(s.alive && meets(s, x0, y0, x1, y1));
        if (i > 0) check(orderKey(e.slot(got[i - 1]), got[i - 1]) < orderKey(s, got[i]));
    }
    // A large range tests every alive slot, so nothing may be missing.
    if (cellRangeOf(x0, y0, x1, y1).large && e.slotCount() < kCheapSlots) {
        size_t expected = 0;
        for (uint32_t s = 0; s < e.slotCount(); ++s)
            if (e.slot(s).alive && meets(e.slot(s), x0, y0, x1, y1)) ++expected;
        check(expected == got.size());
    }
    // The unordered query finds the same slots, each once.
    scene.engine().querySet(x0, y0, x1, y1);
    std::vector<uint32_t> set(scene.engine().output().begin(), scene.engine().output().end());
    std::sort(set.begin(), set.end());
    std::sort(got.begin(), got.end());
    check(set == got);
    int64_t hit = scene.hitTest(x0, y0);
    std::vector<uint32_t> atPoint = scene.query(x0, y0, x0, y0);
    check(hit == (atPoint.empty() ? -1 : int64_t(atPoint.back())));
}

void rtreeStep(RTree& tree, std::vector<RTree::Entry>& model, uint32_t& nextValue, uint8_t how,
               const Box& box) {
    if (how % 3 == 0 && !model.empty()) {
        size_t at = how % model.size();
        check(tree.remove(model[at].box, model[at].value));
        model.erase(model.begin() + long(at));
    } else {
        uint32_t value = nextValue++;
        tree.insert(box, value);
        model.push_back({sanitiseBox(box), value});
    }
    check(tree.valid() && tree.size() == model.size());
    std::vector<uint32_t> found, expected;
    Box query = sanitiseBox(box);
    tree.search(query, [&](uint32_t v, const Box&) { found.push_back(v); });
    for (const auto& e : model)
        if (boxesMeet(e.box, query)) expected.push_back(e.value);
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    check(found == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    WasmScene scene;
    RTree tree;
    std::vector<RTree::Entry> model;
    uint32_t nextValue = 0;
    int steps = 0;
    while (!in.done() && ++steps < 200) {
        switch (in.byte() % 7) {
        case 0:
        case 1:
        case 2: {
            bool raw = steps % 7 == 2; // hostile slot numbers, kept rare because they are slow
            std::vector<float> ops = in.numbers(size_t(in.byte() % 33) * kOpFields);
            if (!raw)
                for (size_t i = 1; i < ops.size(); i += kOpFields)
                    ops[i] = float(saturatingSlot(ops[i]) % 4096);
            ApplyReport report = scene.apply(ops);
            if (ops.size() % kOpFields != 0) {
                check(report.error == kOpLengthError && report.applied == 0);
            } else {
                check(report.ok() || report.error == kSlotOutOfRange);
            }
            check(scene.engine().slotCount() <= kMaxSlots);
            if (scene.engine().slotCount() < kCheapSlots) check(scene.engine().gridsValid());
            break;
        }
        case 3: {
            double x0 = in.number(), y0 = in.number(), x1 = in.number(), y1 = in.number();
            checkQuery(scene, x0, y0, x1, y1);
            DrawList list = scene.drawList(x0, y0, x1, y1);
            check(list.transforms.size() == list.ids.size() * 6);
            break;
        }
        case 4: {
            double x = in.number(), y = in.number();
            checkQuery(scene, x, y, x, y);
            break;
        }
        case 5: {
            scene.setTileBucket(int8_t(in.byte()));
            std::vector<int32_t> tiles = scene.takeTiles();
            check(!tiles.empty() && tiles.size() % 2 == 1 && tiles.size() <= 1 + 2 * 4096);
            check(tiles[0] == 0 || tiles.size() == 1);
            std::vector<float> dirty = scene.takeDirty();
            check(dirty.empty() || dirty.size() == 4);
            break;
        }
        case 6: {
            uint8_t how = in.byte();
            Box box{in.number(), in.number(), in.number(), in.number()};
            if (model.size() < 400) rtreeStep(tree, model, nextValue, how, box);
            break;
        }
        }
    }
    return 0;
}
