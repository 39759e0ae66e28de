/*
 * Converts scene operations between seven-float records and Op values, and float buffers to and
 * from bytes. The append helpers write records that decodeOp reads back, so the code numbers and
 * field order on both sides must agree. Doubles narrow through toF32, and each kind of operation
 * handles the rounding error its own way: a set grows its box outward, a translate sends the lost
 * part along.
 */
#include "op_buffer.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace zuv::engine {

OpCode decodeOpCode(float field) {
    if (field == 0.0f) return OpCode::Remove; // -0 too
    if (field == 2.0f) return OpCode::Translate;
    if (field == 3.0f) return OpCode::TranslateResidual;
    // The 1 that appendSet writes has no test of its own and lands here.
    return OpCode::Set;
}

uint32_t saturatingSlot(float field) {
    if (!(field > 0.0f)) return 0; // NaN and negatives
    // The bound is 2^32, the first value whose cast to uint32_t would be undefined; infinity also
    // stops here.
    if (field >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(field);
}

Op decodeOp(const float* fields) {
    Op op;
    op.code = decodeOpCode(fields[0]);
    op.slot = saturatingSlot(fields[1]);
    std::copy(fields + 2, fields + kOpFields, op.operand);
    return op;
}

float toF32(double v) {
    constexpr double kMax = FLT_MAX;
    // FLT_MAX plus half an ulp: from here on, rounding to nearest (ties to even) gives
    // infinity.
    constexpr double kOverflow = 340282356779733661637539395458142568448.0;
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    double a = std::fabs(v);
    if (a <= kMax) return static_cast<float>(v);
    float big = a >= kOverflow ? std::numeric_limits<float>::infinity() : FLT_MAX;
    return v < 0 ? -big : big;
}

float f32Floor(double v) {
    float f = toF32(v);
    // Rounding to nearest may land above v, and one step down is then enough. For 1e39 toF32 gives
    // infinity, which steps back to FLT_MAX. NaN fails the comparison and passes through.
    if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

float f32Ceil(double v) {
    float f = toF32(v);
    if (static_cast<double>(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

namespace {
double widenMargin(double v) {
    // The fixed part rules up to about |v| = 83; at 1000 the margin is 0.00012, against a float
    // spacing of about 0.00006.
    return std::max(1e-5, std::fabs(v) * 12e-8);
}
} // namespace

float widenLow(double v) {
    return toF32(static_cast<double>(toF32(v)) - widenMargin(v));
}

float widenHigh(double v) {
    return toF32(static_cast<double>(toF32(v)) + widenMargin(v));
}

void appendRemove(std::vector<float>& ops, uint32_t slot) {
    ops.insert(ops.end(), {0.0f, static_cast<float>(slot), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
}

void appendSet(std::vector<float>& ops, uint32_t slot, double minX, double minY, double maxX,
               double maxY, float z) {
    ops.insert(ops.end(), {1.0f, static_cast<float>(slot), widenLow(minX), widenLow(minY),
                           widenHigh(maxX), widenHigh(maxY), z});
}

void appendTranslate(std::vector<float>& ops, uint32_t slot, double dx, double dy) {
    float fx = toF32(dx), fy = toF32(dy);
    // The subtraction is done in double: for dx = 0.1, fx is about 0.1000000015 and rx about
    // -1.5e-9, which the engine adds back.
    double rx = dx - static_cast<double>(fx), ry = dy - static_cast<double>(fy);
    if (rx != 0 || ry != 0) {
        ops.insert(ops.end(), {3.0f, static_cast<float>(slot), fx, fy, toF32(rx), toF32(ry), 0.0f});
    } else {
        ops.insert(ops.end(), {2.0f, static_cast<float>(slot), fx, fy, 0.0f, 0.0f, 0.0f});
    }
}

std::vector<float> floatsFromLittleEndian(std::span<const uint8_t> bytes) {
    std::vector<float> out(bytes.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* b = bytes.data() + 4 * i;
        // Shifts give the same value on any host byte order and need no alignment. Each byte is
        // widened first, so shifting by 24 cannot overflow a signed int.
        uint32_t bits =
            uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        out[i] = std::bit_cast<float>(bits);
    }
    return out;
}

std::vector<uint8_t> floatsToLittleEndian(std::span<const float> values) {
    std::vector<uint8_t> out;
    out.reserve(values.size() * 4);
    for (float v : values) {
        uint32_t bits = std::bit_cast<uint32_t>(v);
        // Lowest byte first, the order floatsFromLittleEndian expects.
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(bits >> (8 * k)));
    }
    return out;
}

} // namespace zuv::engine
