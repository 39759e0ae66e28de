/*
 * Writes a texture as one small SVG tile and reads its settings back from the tile's data
 * attribute, without looking at the drawn shapes. Structs and JSON records alike pass through
 * normalized() before use, so tileBody can rely on a known pattern, a seven-character colour and a
 * scale within range.
 */
#include "texture_fill.h"

#include "css_text.h"
#include "gradient.h"
#include "svg_data_url.h"

#include "../normalise.h"

#include <algorithm>

namespace zuv::doc::paint {

namespace {

TexturePattern normalized(TexturePattern t) {
    if (std::find(TEXTURE_PATTERNS.begin(), TEXTURE_PATTERNS.end(), t.pattern) ==
        TEXTURE_PATTERNS.end())
        t.pattern = "dots";
    // The length test turns away other hex forms such as "#fff".
    if (t.color.size() != 7 || !isHexColour(t.color)) t.color = DEFAULT_TEXTURE_COLOR;
    t.scale = clampOr(t.scale, 25, 400, 100);
    return t;
}

// The text begins with the quote that closes the caller's d attribute and ends the element, so it
// must come last. An edge of 64 gives a stroke of 4; edges up to 16 give 1.
std::string strokeAttributes(const TexturePattern& t, double e) {
    return "\" stroke=\"" + t.color + "\" stroke-width=\"" + formatNumber(std::max(1.0, e / 16)) +
           "\" fill=\"none\"/>";
}

std::string tileBody(const TexturePattern& t, double e) {
    auto n = [](double v) { return formatNumber(v); };
    // The right and bottom lines come from the neighbouring tiles.
    if (t.pattern == "grid")
        return "<path d=\"M0 0H" + n(e) + "M0 0V" + n(e) + strokeAttributes(t, e);
    // With e = 16 the main stroke runs from (0,16) to (16,0). The other two pass through the
    // top-left and bottom-right corners, filling in the stroke width that is cut off where
    // neighbouring diagonals meet the tile edge.
    if (t.pattern == "lines")
        return "<path d=\"M0 " + n(e) + "L" + n(e) + " 0M" + n(-e / 2) + " " + n(e / 2) + "L" +
               n(e / 2) + " " + n(-e / 2) + "M" + n(e / 2) + " " + n(e * 1.5) + "L" + n(e * 1.5) +
               " " + n(e / 2) + strokeAttributes(t, e);
    // Dots need no test, being the only pattern left after normalising.
    return "<circle cx=\"" + n(e / 2) + "\" cy=\"" + n(e / 2) + "\" r=\"" + n(e / 8) +
           "\" fill=\"" + t.color + "\"/>";
}

} // namespace

TexturePattern normalizeTexture(const Json& settings) {
    TexturePattern t;
    if (const std::string* pattern = stringField(settings, "pattern")) t.pattern = *pattern;
    if (const std::string* color = stringField(settings, "color")) t.color = *color;
    t.scale = numericValue(field(settings, "scale")).value_or(100);
    return normalized(std::move(t));
}

Json textureToJson(const TexturePattern& texture) {
    TexturePattern t = normalized(texture);
    return {{"pattern", t.pattern}, {"color", t.color}, {"scale", jsonNumber(t.scale)}};
}

double textureTileSize(double scale) {
    // The clamp keeps the edge within 4 to 64 pixels; a scale of 200 gives 32.
    return 16 * clampOr(scale, 25, 400, 100) / 100;
}

std::string buildTextureFill(const TexturePattern& texture) {
    TexturePattern t = normalized(texture);
    const double e = textureTileSize(t.scale);
    const std::string size = formatNumber(e);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" +
                      size + "\" viewBox=\"0 0 " + size + " " + size + "\" data-zuv-texture=\"" +
                      encodeDataJson(textureToJson(t)) + "\">" + tileBody(t, e) + "</svg>";
    return svgFillUrl(svg);
}

std::optional<TexturePattern> readTextureFill(std::string_view fill) {
    auto svg = svgTextOfFill(fill);
    if (!svg) return std::nullopt;
    auto attribute = svgAttribute(*svg, "data-zuv-texture");
    if (!attribute) return std::nullopt;
    auto settings = decodeDataJson(*attribute);
    return settings ? normalizeTexture(*settings) : TexturePattern{};
}

} // namespace zuv::doc::paint
