#pragma once
// The operation record the editor sends to the scene engine: seven float32 values per
// operation, packed back to back (little-endian when carried as bytes).
//
//   field 0  op code: exactly 0 remove, 2 translate, 3 translate with residual; any other
//            value (NaN, 2.5, 7, ...) is a set
//   field 1  slot, converted to uint32 with saturation (negative or NaN -> 0)
//   2..6     set: minX, minY, maxX, maxY, z (document units)
//            translate: dx, dy, then zeros
//            translate with residual: dx, dy, rx, ry, 0; the move is dx + rx, dy + ry in
//            double precision, so moves that float32 cannot hold stay exact
//   remove:  operands ignored (sent as zeros)
//
// Nothing here allocates except the append helpers and the byte decoder; nothing throws
// other than std::bad_alloc from those.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zuv::engine {

inline constexpr size_t kOpFields = 7;

enum class OpCode : uint8_t { Remove, Set, Translate, TranslateResidual };

struct Op {
    OpCode code = OpCode::Set;
    uint32_t slot = 0;
    float operand[5] = {0, 0, 0, 0, 0}; // fields 2..6
};

OpCode decodeOpCode(float field);
uint32_t saturatingSlot(float field);
// `fields` points at the seven floats of one operation.
Op decodeOp(const float* fields);

// Round to the nearest float32 (ties to even). Finite values beyond the float range become
// +-FLT_MAX or +-infinity as IEEE rounding says, without the undefined behaviour of a
// plain cast.
float toF32(double v);
// Largest float32 <= v and smallest float32 >= v (NaN stays NaN).
float f32Floor(double v);
float f32Ceil(double v);

// The widened float32 sides of a set: lo(v) = f32(v) - max(1e-5, |v| * 12e-8) and
// hi(v) = f32(v) + max(1e-5, |v| * 12e-8), so the stored box always contains the true box
// (the margin exceeds one float32 ulp of v).
float widenLow(double v);
float widenHigh(double v);

void appendRemove(std::vector<float>& ops, uint32_t slot);
// A set with the box widened by widenLow/widenHigh.
void appendSet(std::vector<float>& ops, uint32_t slot, double minX, double minY, double maxX,
               double maxY, float z);
// Code 3 with residuals dx - f32(dx), dy - f32(dy) when either is non-zero, else code 2.
void appendTranslate(std::vector<float>& ops, uint32_t slot, double dx, double dy);

// Float32 values from little-endian bytes; a trailing partial value is ignored.
std::vector<float> floatsFromLittleEndian(std::span<const uint8_t> bytes);
std::vector<uint8_t> floatsToLittleEndian(std::span<const float> values);

} // namespace zuv::engine
