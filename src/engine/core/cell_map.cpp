#include "cell_map.h"

namespace zuv::engine {

void CellMap::insert(uint64_t key, uint32_t value) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    size_t i = slotOf(key);
    while (slots_[i].value != kNone)
        i = (i + 1) & mask_;
    slots_[i] = {key, value};
    ++size_;
}

void CellMap::erase(uint64_t key) {
    if (size_ == 0) return;
    size_t i = slotOf(key);
    while (true) {
        if (slots_[i].value == kNone) return;
        if (slots_[i].key == key) break;
        i = (i + 1) & mask_;
    }
    // Backward shift: pull later members of the probe run into the hole when their home
    // slot does not lie strictly between the hole and them.
    size_t hole = i;
    for (size_t j = (hole + 1) & mask_; slots_[j].value != kNone; j = (j + 1) & mask_) {
        size_t home = slotOf(slots_[j].key);
        bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays) continue;
        slots_[hole] = slots_[j];
        hole = j;
    }
    slots_[hole].value = kNone;
    --size_;
}

void CellMap::clear() {
    slots_.clear();
    mask_ = 0;
    size_ = 0;
}

void CellMap::grow() {
    std::vector<Slot> old = std::move(slots_);
    size_t capacity = old.empty() ? 64 : old.size() * 2;
    slots_.assign(capacity, Slot{0, kNone});
    mask_ = capacity - 1;
    size_ = 0;
    for (const Slot& s : old)
        if (s.value != kNone) insert(s.key, s.value);
}

} // namespace zuv::engine
