/*
 * Tidies query rectangles and chooses the index implementation, reporting exhausted memory as null
 * instead of an exception.
 */
#include "spatial_index.h"

#include "fallback_index.h"
#include "scene_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace zuv::engine {

Box normaliseQueryRect(Box r) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    auto low = [](double v) { return std::isfinite(v) ? v : -inf; };
    auto high = [](double v) { return std::isfinite(v) ? v : inf; };
    // Replace non-finite sides before ordering the corners, since comparisons with NaN are false
    // and would skip the swap. NaN, 8, 5, 3 becomes -inf, 8, 5, 3 and then -inf, 3, 5, 8.
    r = {low(r.minX), low(r.minY), high(r.maxX), high(r.maxY)};
    if (r.minX > r.maxX) std::swap(r.minX, r.maxX);
    if (r.minY > r.maxY) std::swap(r.minY, r.maxY);
    return r;
}

std::unique_ptr<SpatialIndex> createSpatialIndex(bool useEngine) {
    try {
        if (useEngine) return std::make_unique<SceneIndex>();
        return std::make_unique<FallbackIndex>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace zuv::engine
