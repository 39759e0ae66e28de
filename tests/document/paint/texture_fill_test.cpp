/*
 * Follows texture settings through their whole life: normalised from loose JSON, built into an SVG
 * fill, and read back from that fill. The settings travel inside the SVG as a data-zuv-texture
 * attribute, so reading does not depend on interpreting the drawn shapes. Building normalises as
 * well, which makes the round trip exact only for settings already in range.
 */
#include "document/paint/gradient.h"
#include "document/paint/svg_data_url.h"
#include "document/paint/texture_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuv::doc::paint {
namespace {

TEST(PaintTextureFill, NormalisesSettings) {
    const struct {
        const char* json;
        TexturePattern expected;
    } cases[] = {
        {"{}", {"dots", "#757575", 100}},
        {"null", {"dots", "#757575", 100}},
        {R"({"pattern":"grid","color":"#112233","scale":50})", {"grid", "#112233", 50}},
        {R"({"pattern":"lines","color":"#AbCdEf"})", {"lines", "#AbCdEf", 100}},
        {R"({"pattern":"waves"})", {"dots", "#757575", 100}},
        {R"({"color":"red"})", {"dots", "#757575", 100}},
        {R"({"color":"#abc"})", {"dots", "#757575", 100}},
        {R"({"color":"#11223344"})", {"dots", "#757575", 100}},
        {R"({"scale":10})", {"dots", "#757575", 25}},
        {R"({"scale":1000})", {"dots", "#757575", 400}},
        {R"({"scale":"200"})", {"dots", "#757575", 200}},
        {R"({"scale":null})", {"dots", "#757575", 100}},
    };
    // Each field falls back by itself: an unknown pattern or a colour other than # with six hex
    // digits takes the default, but a numeric scale is clamped to 25..400, so 10 gives 25 and 1000
    // gives 400. The string "200" counts as a number, and the case of a colour is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(normalizeTexture(Json::parse(c.json)), c.expected);
    }
}

TEST(PaintTextureFill, BuildThenRead) {
    const TexturePattern patterns[] = {{"dots", "#757575", 100},
                                       {"lines", "#102030", 37.5},
                                       {"grid", "#FFFFFF", 400},
                                       {"grid", "#000000", 25}};
    for (const TexturePattern& t : patterns) {
        std::string fill = buildTextureFill(t);
        SCOPED_TRACE(fill);
        EXPECT_EQ(readTextureFill(fill), t);
        // A texture and a gradient are both SVG fills, so the gradient parser must not claim a
        // texture as one of its own.
        EXPECT_EQ(parseGradientFill(fill).type, GradientType::Solid);
    }
    // Out-of-range settings are normalised before building.
    EXPECT_EQ(readTextureFill(buildTextureFill({"zigzag", "blue", 1})),
              (TexturePattern{"dots", "#757575", 25}));
}

TEST(PaintTextureFill, TileGeometry) {
    const struct {
        TexturePattern texture;
        std::vector<std::string> parts;
    } cases[] = {
        // e = 16: a circle of radius e/8 at the centre.
        {{"dots", "#757575", 100},
         {"width=\"16\" height=\"16\" viewBox=\"0 0 16 16\"",
          "<circle cx=\"8\" cy=\"8\" r=\"2\" fill=\"#757575\"/>"}},
        // e = 8: top and left edges, width max(1, 0.5) = 1.
        {{"grid", "#112233", 50},
         {"width=\"8\"", "<path d=\"M0 0H8M0 0V8\" stroke=\"#112233\" stroke-width=\"1\""}},
        // e = 64: three diagonals from lower left to upper right, width 4.
        {{"lines", "#112233", 400},
         {"width=\"64\"", "<path d=\"M0 64L64 0M-32 32L32 -32M32 96L96 32\" stroke=\"#112233\" "
                          "stroke-width=\"4\""}},
    };
    // The tile edge e is 16 * scale / 100, and strokes are e / 16 wide but at least 1. The two
    // outer diagonals of "lines" are the middle one shifted by -e/2 and +e/2 on both axes; they
    // cross the tile's corners, so the stripes join up when the tile repeats.
    for (const auto& c : cases) {
        auto svg = svgTextOfFill(buildTextureFill(c.texture));
        ASSERT_TRUE(svg);
        EXPECT_NE(svg->find("data-zuv-texture=\""), std::string::npos);
        for (const std::string& part : c.parts)
            EXPECT_NE(svg->find(part), std::string::npos) << part << "\n" << *svg;
    }
    EXPECT_DOUBLE_EQ(textureTileSize(50), 8);
    // Scale 1 is first raised to 25, giving 16 * 0.25 = 4.
    EXPECT_DOUBLE_EQ(textureTileSize(1), 4);
}

TEST(PaintTextureFill, ReadingOtherFills) {
    const struct {
        std::string fill;
        std::optional<TexturePattern> expected;
    } cases[] = {
        {svgFillUrl("<svg data-zuv-texture=\"%ZZ\"/>"), TexturePattern{}},
        {svgFillUrl("<svg data-zuv-texture=\"" +
                    encodeUriComponent(R"({"pattern":"grid","scale":"x"})") + "\"/>"),
         TexturePattern{"grid", "#757575", 100}},
        {svgFillUrl("<svg data-gradient-type=\"mesh\"/>"), std::nullopt},
        {"url(https://example.com/tile.svg)", std::nullopt},
        {"#757575", std::nullopt},
    };
    // The attribute's presence decides whether a fill is a texture. With undecodable content such
    // as %ZZ it still reads as a default texture, while an SVG without the attribute gives
    // std::nullopt. A bad scale alone leaves the pattern "grid" intact.
    for (const auto& c : cases)
        EXPECT_EQ(readTextureFill(c.fill), c.expected) << c.fill;
}

} // namespace
} // namespace zuv::doc::paint
