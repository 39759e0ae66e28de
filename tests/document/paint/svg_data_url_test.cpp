/*
 * Checks the steps that carry SVG markup in a CSS fill string and bring it back: percent coding,
 * url() unwrapping, data URL decoding, attribute lookup and JSON packed as percent-coded text. The
 * tests go from the innermost coding outwards, so a coding fault can also show up in the later
 * ones. Refused input is expected as std::nullopt, not as an empty string.
 */
#include "document/paint/svg_data_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zuv::doc::paint {
namespace {

TEST(PaintSvgDataUrl, UriComponentCoding) {
    const struct {
        std::string plain, encoded;
    } cases[] = {
        {"abcXYZ019-_.!~*'()", "abcXYZ019-_.!~*'()"},
        {"a b<>\"#%", "a%20b%3C%3E%22%23%25"},
        {"\xE4\xB8\xAD", "%E4%B8%AD"},
        {std::string("\0x", 2), "%00x"},
    };
    // The NUL row needs its explicit length of 2: built from a plain C string it would stop at the
    // NUL and test empty text.
    for (const auto& c : cases) {
        EXPECT_EQ(encodeUriComponent(c.plain), c.encoded);
        EXPECT_EQ(decodeUriComponent(c.encoded), c.plain);
    }
    // One bad escape refuses the whole string. In "%%41" the first % is followed by "%4", not two
    // hex digits, so the valid %41 does not rescue it.
    const std::string malformed[] = {"%", "%4", "%zz", "abc%g1", "%%41"};
    for (const std::string& m : malformed)
        EXPECT_EQ(decodeUriComponent(m), std::nullopt) << m;
    EXPECT_EQ(decodeUriComponent("%41%62"), "Ab");
}

TEST(PaintSvgDataUrl, UnwrapsCssUrls) {
    const struct {
        std::string fill, inner;
    } cases[] = {
        {"url(\"a b\")", "a b"},
        {"url('x')", "x"},
        {"url(x)", "x"},
        {"  URL( \"x\" )  ", "x"},
        {"x", "x"},
        {"url(\"x')", "\"x'"},
        {"url(", ""},
        {"url(\")", "\""},
    };
    // Quotes are removed only as a matching pair. In url(") the single quote cannot both open and
    // close, so it stays.
    for (const auto& c : cases)
        EXPECT_EQ(unwrapCssUrl(c.fill), c.inner) << c.fill;
}

TEST(PaintSvgDataUrl, SvgTextOfFill) {
    const struct {
        std::string fill;
        std::optional<std::string> svg;
    } cases[] = {
        {svgFillUrl("<svg a=\"1\"/>"), "<svg a=\"1\"/>"},
        {"data:image/svg+xml,%3Csvg%2F%3E", "<svg/>"},
        {"url(\"data:image/svg+xml;utf8,<svg/>\")", "<svg/>"},
        {"url(data:image/svg+xml;base64,PHN2Zy8+)", "<svg/>"},
        {"data:image/svg+xml;base64,!!!", std::nullopt},
        {"data:image/svg+xml,100%25 and 5% off", "100% and 5% off"},
        {"data:image/png;base64,AAAA", std::nullopt},
        {"data:image/svg+xml", std::nullopt},
        {"#fff", std::nullopt},
    };
    // Decoding is lenient here, unlike decodeUriComponent: in "100%25 and 5% off" the %25 becomes
    // % while the stray "% o" is kept.
    for (const auto& c : cases)
        EXPECT_EQ(svgTextOfFill(c.fill), c.svg) << c.fill;
}

TEST(PaintSvgDataUrl, ReadsAttributes) {
    const std::string svg = "<svg xdata-a=\"no\" data-a = 'one' data-b=\"two\" data-c=x data-d=\"";
    const struct {
        std::string name;
        std::optional<std::string> value;
    } cases[] = {{"data-a", "one"},
                 {"data-b", "two"},
                 {"data-c", std::nullopt},
                 {"data-d", std::nullopt},
                 {"data-e", std::nullopt}};
    for (const auto& c : cases) {
        auto got = svgAttribute(svg, c.name);
        EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, c.value) << c.name;
    }
}

TEST(PaintSvgDataUrl, DataJson) {
    Json value = {{"a", 1}, {"b", "x y"}};
    EXPECT_EQ(decodeDataJson(encodeDataJson(value)), value);
    // Invalid UTF-8 is replaced rather than failing the dump.
    auto replaced = decodeDataJson(encodeDataJson(Json(std::string("\xFF"))));
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(replaced->is_string());
    const std::string bad[] = {"%7B", "%ZZ", "not%20json",
                               std::string(9, '[') + std::string(9, ']')};
    for (const std::string& b : bad)
        EXPECT_EQ(decodeDataJson(b), std::nullopt) << b;
    // Nesting of 8 arrays is accepted, while the 9 in the table above are refused.
    EXPECT_TRUE(decodeDataJson(std::string(8, '[') + std::string(8, ']')));
}

} // namespace
} // namespace zuv::doc::paint
