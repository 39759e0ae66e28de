/*
 * Moves operations into the engine's buffer and copies results out of it, so callers own vectors
 * that outlast the engine's next call, and a failed copy becomes an empty result.
 */
#include "wasm_scene.h"

#include <algorithm>
#include <new>

namespace zuv::engine {

ApplyReport WasmScene::apply(std::span<const float> ops) {
    if (ops.size() % kOpFields != 0) return {0, kOpLengthError};
    size_t count = ops.size() / kOpFields;
    float* buffer = engine_.reserveOps(count);
    // A null buffer is an error only when there are operations to store; an empty batch goes on to
    // the engine, since copying nothing writes nothing.
    if (!buffer && count > 0) return {0, kOutOfMemory};
    std::copy(ops.begin(), ops.end(), buffer);
    return engine_.apply(count);
}

std::vector<uint32_t> WasmScene::query(double x0, double y0, double x1, double y1) {
    engine_.query(x0, y0, x1, y1);
    try {
        return {engine_.output().begin(), engine_.output().end()};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

DrawList WasmScene::drawList(double x0, double y0, double x1, double y1) {
    engine_.drawList(x0, y0, x1, y1);
    try {
        return {{engine_.output().begin(), engine_.output().end()},
                {engine_.transforms().begin(), engine_.transforms().end()}};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::unique_ptr<WasmScene> createWasmScene() {
    try {
        return std::make_unique<WasmScene>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace zuv::engine
