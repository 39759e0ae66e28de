/*
 * Checks how colour text becomes an Rgba, how an Rgba becomes hex text, and how opacity percents
 * and alpha bytes convert in between. Alpha is a fraction from 0 to 1, while opacity is a percent
 * from 0 to 100. Numbers out of range are expected to clamp, whereas malformed text gives no
 * value. The tests share no state.
 */
#include "document/paint/colour.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zuv::doc::paint {
namespace {

struct ColourCase {
    std::string text;
    std::optional<Rgba> expected;
};

// Short hex doubles its digits, so D becomes 0xDD. Channels clamp to 0..255 and percents round:
// 50% of 255 is 127.5, giving 128. Text such as nan, 1e999 or 0x10 is refused rather than clamped.
TEST(PaintColour, ParsesEveryStoredForm) {
    const ColourCase cases[] = {
        {"#abc", Rgba{0xAA, 0xBB, 0xCC, 1}},
        {"#ABCD", Rgba{0xAA, 0xBB, 0xCC, 0xDD / 255.0}},
        {"#a1b2c3", Rgba{0xA1, 0xB2, 0xC3, 1}},
        {"#a1b2c380", Rgba{0xA1, 0xB2, 0xC3, 0x80 / 255.0}},
        {"  #fff  ", Rgba{255, 255, 255, 1}},
        {"rgb(10, 20, 30)", Rgba{10, 20, 30, 1}},
        {"rgba(10,20,30,0.5)", Rgba{10, 20, 30, 0.5}},
        {"RGBA( 255 , 0 , 0 , 1.5 )", Rgba{255, 0, 0, 1}},
        {"rgb(300, -5, 50%)", Rgba{255, 0, 128, 1}},
        {"rgb(1 2 3 / 25%)", Rgba{1, 2, 3, 0.25}},
        {"rgba(1, 2, 3, -1)", Rgba{1, 2, 3, 0}},
        {"transparent", Rgba{0, 0, 0, 0}},
        {"NONE", Rgba{0, 0, 0, 0}},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#ab", std::nullopt},
        {"#abcde", std::nullopt},
        {"#ggg", std::nullopt},
        {"#abcdef012", std::nullopt},
        {"red", std::nullopt},
        {"rgb(1,2)", std::nullopt},
        {"rgb(1,2,3", std::nullopt},
        {"rgb(a,b,c)", std::nullopt},
        {"rgb(nan,1,2)", std::nullopt},
        {"rgb(inf,1,2)", std::nullopt},
        {"rgb(1e999,1,2)", std::nullopt},
        {"rgb(0x10,1,2)", std::nullopt},
        {"rgb(1,2,3,4,5)", std::nullopt},
        {"rgb(1px,2,3)", std::nullopt},
        {"rgbx(1,2,3)", std::nullopt},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = parseColour(c.text);
        // After this the two are both present or both empty, so testing got alone is enough before
        // either is dereferenced.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->r, c.expected->r);
        EXPECT_EQ(got->g, c.expected->g);
        EXPECT_EQ(got->b, c.expected->b);
        EXPECT_DOUBLE_EQ(got->a, c.expected->a);
    }
}

// Alpha 0.5 gives 127.5, which rounds to 128, or 80 in hex; channels 300 and -4 clamp to FF and
// 00. The six-digit form drops alpha.
TEST(PaintColour, FormatsHex) {
    const struct {
        Rgba colour;
        std::string hex6, hex8;
    } cases[] = {
        {{0xAA, 0xBB, 0xCC, 1}, "#AABBCC", "#AABBCCFF"},
        {{0, 0, 0, 0}, "#000000", "#00000000"},
        {{1, 2, 255, 0.5}, "#0102FF", "#0102FF80"},
        {{300, -4, 16, 2}, "#FF0010", "#FF0010FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatHex6(c.colour), c.hex6);
        EXPECT_EQ(formatHex8(c.colour), c.hex8);
    }
}

// Opacity 87 gives 0.87 x 255 = 221.85, so 222 or DE; at 100 and above the alpha digits are left
// out.
TEST(PaintColour, StopColourUsesEightDigitsBelowFullOpacity) {
    const Rgba colour{0xAA, 0xBB, 0xCC, 1};
    const struct {
        double opacity;
        std::string expected;
    } cases[] = {
        {100, "#AABBCC"},  {150, "#AABBCC"}, {87, "#AABBCCDE"},
        {50, "#AABBCC80"}, {0, "#AABBCC00"}, {-20, "#AABBCC00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        EXPECT_EQ(formatStopColour(colour, c.opacity), c.expected);
    }
}

// One byte step is about 0.39 percent, so a whole percent comes back after rounding to a byte. The
// reverse does not hold: byte 221 becomes 87 percent and then 222.
TEST(PaintColour, OpacityAndAlphaConversions) {
    // round(0xDD / 255 x 100) = 87 and back round(87 / 100 x 255) = 222.
    EXPECT_EQ(opacityPercent(0xDD / 255.0), 87);
    EXPECT_EQ(alphaByte(87), 222);
    EXPECT_EQ(opacityPercent(2), 100);
    EXPECT_EQ(alphaByte(-5), 0);
    // Every whole percent survives percent -> byte -> percent.
    for (int p = 0; p <= 100; ++p)
        EXPECT_EQ(opacityPercent(alphaByte(p) / 255.0), p) << p;
}

// The whole word has to match, so nonexistent is paint although it begins with none. A hex colour
// with zero alpha also counts as paint.
TEST(PaintColour, NoPaintValues) {
    const struct {
        std::string text;
        bool none;
    } cases[] = {{"", true},      {"  ", true},         {"transparent", true}, {"None", true},
                 {"#000", false}, {"#00000000", false}, {"nonexistent", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isNoPaint(c.text), c.none) << c.text;
}

// t is held to 0..1, so -3 and 7 give the two ends. Channels round, 63.75 to 64, while alpha stays
// a fraction.
TEST(PaintColour, MixesChannelByChannel) {
    const Rgba black{0, 0, 0, 1}, white{255, 255, 255, 0};
    const struct {
        double t;
        Rgba expected;
    } cases[] = {{0, {0, 0, 0, 1}},          {1, {255, 255, 255, 0}}, {0.5, {128, 128, 128, 0.5}},
                 {0.25, {64, 64, 64, 0.75}}, {-3, {0, 0, 0, 1}},      {7, {255, 255, 255, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        Rgba got = mixColour(black, white, c.t);
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_DOUBLE_EQ(got.a, c.expected.a);
    }
}

} // namespace
} // namespace zuv::doc::paint
