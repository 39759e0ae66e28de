/*
 * Looks up kinds by exact, case-sensitive name in the constant tables, scanning for slider
 * settings and testing membership through one template that accepts arrays of different lengths.
 */
#include "adjustment_catalogue.h"

#include <algorithm>

namespace zuv::doc {

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view kind) {
    return std::find(set.begin(), set.end(), kind) != set.end();
}

} // namespace

const AdjustmentSlider* findAdjustmentSlider(std::string_view kind) {
    // Iterates by reference because the returned pointer must refer to the constant table, not to
    // a loop copy.
    for (const AdjustmentSlider& s : ADJUSTMENT_SLIDERS)
        if (s.kind == kind) return &s;
    return nullptr;
}

std::string adjustmentLabelKey(std::string_view kind) {
    return "editor.props." + std::string(kind);
}

bool isAdjustmentKind(std::string_view kind) {
    return contains(ADJUSTMENT_KINDS, kind);
}
bool isLiveFilterKind(std::string_view kind) {
    return contains(LIVE_FILTER_KINDS, kind);
}
bool isColorAdjustmentKind(std::string_view kind) {
    return contains(COLOR_ADJUSTMENT_KINDS, kind);
}

} // namespace zuv::doc
