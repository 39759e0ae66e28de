#pragma once
// The editor-side wrapper around one scene engine. The name comes from the engine's first
// form as a WebAssembly module; here the engine is linked in, and each wrapper owns its
// own engine (destroying the wrapper frees it).

#include "scene_engine.h"

#include <memory>
#include <span>
#include <vector>

namespace zuv::engine {

inline constexpr const char* kOpLengthError = "Expected seven float32 values per operation";

struct DrawList {
    std::vector<uint32_t> ids;     // slots, bottom to top
    std::vector<float> transforms; // six per id: 1, 0, 0, 1, tx, ty
};

class WasmScene {
  public:
    // A length that is not a multiple of seven applies nothing (kOpLengthError); otherwise
    // the floats are copied into the engine's op buffer and applied in order. On a refused
    // operation the report says how many were applied before it.
    ApplyReport apply(std::span<const float> ops);
    std::vector<uint32_t> query(double x0, double y0, double x1, double y1);
    int64_t hitTest(double x, double y) { return engine_.hitTest(x, y); }
    DrawList drawList(double x0, double y0, double x1, double y1);
    void setTileBucket(int32_t bucket) { engine_.setTileBucket(bucket); }
    std::vector<int32_t> takeTiles() { return engine_.takeTiles(); }
    std::vector<float> takeDirty() { return engine_.takeDirty(); }

    const SceneEngine& engine() const { return engine_; }
    SceneEngine& engine() { return engine_; }

  private:
    SceneEngine engine_;
};

// Null only when memory is exhausted.
std::unique_ptr<WasmScene> createWasmScene();

} // namespace zuv::engine
