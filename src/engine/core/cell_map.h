#pragma once
// Open-addressing hash map from a cell's (x, y) to a uint32 index: one probe sequence in a
// flat array instead of a bucket chain, since queries look up every cell of their range.
// Linear probing with backward-shift deletion (no tombstones); load kept at most 1/2.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuv::engine {

class CellMap {
  public:
    static constexpr uint32_t kNone = 0xffffffffu;

    static uint64_t key(int32_t cx, int32_t cy) {
        return uint64_t(uint32_t(cx)) << 32 | uint32_t(cy);
    }

    uint32_t find(uint64_t key) const {
        if (size_ == 0) return kNone;
        for (size_t i = slotOf(key);; i = (i + 1) & mask_) {
            if (slots_[i].value == kNone) return kNone;
            if (slots_[i].key == key) return slots_[i].value;
        }
    }
    // `value` must not be kNone; the key must not be present.
    void insert(uint64_t key, uint32_t value);
    void erase(uint64_t key);
    void clear();
    size_t size() const { return size_; }

  private:
    size_t slotOf(uint64_t key) const {
        // The murmur3 finaliser: neighbouring cells land far apart.
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        key *= 0xc4ceb9fe1a85ec53ULL;
        key ^= key >> 33;
        return size_t(key) & mask_;
    }
    void grow();

    struct Slot {
        uint64_t key;
        uint32_t value; // kNone when free
    };
    std::vector<Slot> slots_; // key and value together: one cache miss per probe
    size_t mask_ = 0;
    size_t size_ = 0;
};

} // namespace zuv::engine
