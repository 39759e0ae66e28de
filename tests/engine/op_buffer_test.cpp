/*
 * Checks the flat float format that carries scene changes: records of seven floats holding a code,
 * a slot and five operands. Decoding must give a defined result for whatever float arrives, NaN
 * and infinity included. Encoding has to keep what float would lose, either by widening a box
 * outward or by sending the dropped part of a translation as a residual. The rounding helpers
 * behind this are tested on their own, as is the conversion to and from little-endian bytes.
 */
#include "engine/core/op_buffer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace zuv::engine {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Exactly 0, 2 and 3 have their own meaning and everything else is a set, so 2.5 is not rounded to
// a translation. -0 equals 0 and removes, while the tiny 1e-30 does not.
TEST(OpBuffer, DecodesOpCodes) {
    struct Case {
        float field;
        OpCode code;
    };
    const Case cases[] = {
        {0.0f, OpCode::Remove},
        {-0.0f, OpCode::Remove},
        {1.0f, OpCode::Set},
        {2.0f, OpCode::Translate},
        {3.0f, OpCode::TranslateResidual},
        {2.5f, OpCode::Set},
        {4.0f, OpCode::Set},
        {-1.0f, OpCode::Set},
        {kNaN, OpCode::Set},
        {kInf, OpCode::Set},
        {1e-30f, OpCode::Set},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeOpCode(c.field), c.code) << c.field;
}

// Fractions are cut off, NaN and negatives become 0, and values from 2^32 up become the largest
// slot. The limits must be applied before the cast, because converting an out-of-range float to an
// integer is undefined in C++.
TEST(OpBuffer, SaturatesSlots) {
    struct Case {
        float field;
        uint32_t slot;
    };
    const Case cases[] = {
        {0.0f, 0},
        {-1.0f, 0},
        {-kInf, 0},
        {kNaN, 0},
        {0.9f, 0},
        {5.0f, 5},
        {1000.75f, 1000},
        {4294967040.0f, 4294967040u}, // largest float below 2^32
        {4294967296.0f, 4294967295u},
        {1e20f, 4294967295u},
        {kInf, 4294967295u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saturatingSlot(c.field), c.slot) << c.field;
}

TEST(OpBuffer, DecodesWholeRecord) {
    const float fields[7] = {3, 12.5f, 1, 2, 3, 4, 5};
    Op op = decodeOp(fields);
    EXPECT_EQ(op.code, OpCode::TranslateResidual);
    EXPECT_EQ(op.slot, 12u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(op.operand[i], float(i + 1));
}

// Converting a double beyond float range is undefined in C++, so overflow must become infinity
// explicitly. A value just above FLT_MAX, by less than half a step, still rounds down to it.
TEST(OpBuffer, RoundsToFloatWithoutOverflowTraps) {
    struct Case {
        double in;
        float out;
    };
    const Case cases[] = {
        {0.5, 0.5f},    {1e39, kInf},
        {-1e39, -kInf}, {double(FLT_MAX) * (1 + 1e-9), FLT_MAX}, // within half an ulp: rounds down
        {3.5e38, kInf}, {-3.5e38, -kInf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toF32(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(toF32(std::nan(""))));
}

// 16777217 lies between the floats 16777216 and 16777218, so floor and ceil must return those two.
// For 1e39 the pair is FLT_MAX and infinity, which nextafter also treats as neighbours.
TEST(OpBuffer, FloorAndCeilBracketTheValue) {
    const double values[] = {0.1, -0.1, 0.5, 1e-45, 16777217.0, -3.3e38, 1e39, -1e39, 123456.789};
    for (double v : values) {
        float lo = f32Floor(v), hi = f32Ceil(v);
        EXPECT_LE(double(lo), v) << v;
        EXPECT_GE(double(hi), v) << v;
        // Adjacent floats, or the same one when v is representable.
        if (double(lo) == v) {
            EXPECT_EQ(lo, hi) << v;
        } else {
            EXPECT_EQ(std::nextafter(lo, kInf), hi) << v;
        }
    }
}

// Strictly wider on both sides, even for values float holds exactly, so a box does not lose an
// edge to rounding. The margin is 1e-5 until |v| passes about 83, then grows with it: 1.2e-5 at
// 100.
TEST(OpBuffer, WidenedSidesContainTheTrueValue) {
    const double values[] = {0,         0.1,     -0.1,       1e-7,        100,         16777217,
                             1e6 + 0.3, -3.4e30, 123456.789, -98765.4321, 4096.0000001};
    for (double v : values) {
        float lo = widenLow(v), hi = widenHigh(v);
        EXPECT_LT(double(lo), v) << v;
        EXPECT_GT(double(hi), v) << v;
        double margin = std::max(1e-5, std::fabs(v) * 12e-8);
        // Not wider than the margin plus the float rounding on either side.
        EXPECT_LE(v - double(lo), 2 * margin + std::fabs(v) * 1.2e-7) << v;
        EXPECT_LE(double(hi) - v, 2 * margin + std::fabs(v) * 1.2e-7) << v;
    }
}

// Code 2 is used when both steps are exact in float; one inexact axis is enough for code 3. Near
// 1e7 floats are 1 apart, so 1e7 + 0.1 is sent as 1e7 with a residual of about 0.1.
TEST(OpBuffer, EncodesTranslationsWithResidualsOnlyWhenNeeded) {
    struct Case {
        double dx, dy;
        float code;
    };
    const Case cases[] = {
        {0.5, -2, 2},         {0, 0, 2}, {0.1, 0, 3}, {1, 0.1, 3},
        {1e-3, 1e7 + 0.1, 3}, // float32 keeps none of the 0.1 at 1e7
    };
    for (const Case& c : cases) {
        std::vector<float> ops;
        appendTranslate(ops, 7, c.dx, c.dy);
        ASSERT_EQ(ops.size(), 7u);
        EXPECT_EQ(ops[0], c.code) << c.dx << "," << c.dy;
        EXPECT_EQ(ops[1], 7.0f);
        EXPECT_EQ(ops[6], 0.0f);
        double mx = double(ops[2]) + double(ops[4]);
        double my = double(ops[3]) + double(ops[5]);
        // The residual carries what float32 dropped, to within float32 of the residual.
        EXPECT_NEAR(mx, c.dx, std::fabs(c.dx) * 1e-14) << c.dx;
        EXPECT_NEAR(my, c.dy, std::fabs(c.dy) * 1e-14) << c.dy;
    }
}

// Low sides are widened down and high sides up, while z is stored as given. A remove still fills
// all seven fields with zeros after the slot, so the next record starts at the right offset.
TEST(OpBuffer, EncodesSetsAndRemoves) {
    std::vector<float> ops;
    appendSet(ops, 3, 0.1, 0.2, 10.1, 20.2, 4);
    appendRemove(ops, 9);
    ASSERT_EQ(ops.size(), 14u);
    EXPECT_EQ(ops[0], 1.0f);
    EXPECT_EQ(ops[1], 3.0f);
    EXPECT_EQ(ops[2], widenLow(0.1));
    EXPECT_EQ(ops[5], widenHigh(20.2));
    EXPECT_EQ(ops[6], 4.0f);
    const float remove[7] = {0, 9, 0, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ops[7 + i], remove[i]);
}

// 1.0f is 0x3f800000, written lowest byte first as 00 00 80 3f. Reading nine bytes gives two
// floats and drops the odd one.
TEST(OpBuffer, ConvertsLittleEndianBytes) {
    std::vector<uint8_t> bytes = floatsToLittleEndian(std::vector<float>{1.0f, -2.5f});
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x20, 0xc0};
    EXPECT_EQ(bytes, expected);
    bytes.push_back(0x7f); // a partial value is ignored
    std::vector<float> back = floatsFromLittleEndian(bytes);
    EXPECT_EQ(back, (std::vector<float>{1.0f, -2.5f}));
}

} // namespace
} // namespace zuv::engine
