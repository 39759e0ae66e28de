#pragma once
// Results of costly steps kept across frames, each map keyed by a JSON text of the step's
// inputs: combined boolean outlines, custom-blend results and soft (blurred) path masks.

#include "canvas/render/path.h"
#include "lru_cache.h"

#include "document/json.h"

#include <QImage>

#include <string>

namespace zuv::canvas {

inline constexpr size_t kBooleanCacheEntries = 24;
inline constexpr size_t kCustomBlendCacheEntries = 24;
inline constexpr size_t kSoftPathCacheEntries = 32;

struct RenderCache {
    LruCache<Path> boolean{kBooleanCacheEntries, 0};
    LruCache<QImage> customBlend{kCustomBlendCacheEntries, 0};
    LruCache<QImage> softPath{kSoftPathCacheEntries, 0};

    void clear() {
        boolean.clear();
        customBlend.clear();
        softPath.clear();
    }
};

// The key of a cache entry: the inputs as compact JSON text.
inline std::string renderCacheKey(const doc::Json& inputs) {
    return inputs.dump();
}

} // namespace zuv::canvas
