/*
 * Feeds style sheets to parseFontFaceCss and checks the rules or the error code that come back.
 * Accepted syntax comes first, then sheets without a usable face, with broken syntax or with too
 * many bytes, and last the cap on faces. Broken syntax or an excess fails the whole sheet instead
 * of returning part of its rules.
 */
#include "canvas/text/font_face_css.h"

#include <gtest/gtest.h>

using namespace zuv::canvas;

TEST(FontFaceCss, ReadsFacesAsTheServiceWritesThem) {
    const char* css = R"(/* latin-ext */
@font-face {
  font-family: 'Playfair Display';
  font-style: normal;
  font-weight: 400 900;
  font-display: swap;
  src: url(https://example.test/s/playfair/v1/ext.woff2) format('woff2');
  unicode-range: U+0100-02AF, U+0304;
}
/* latin */
@FONT-FACE{font-family:"Playfair Display";font-weight:700;
  src: local('Playfair'), url( "files/b;c.ttf" ) format("truetype"), url('x.woff')}
.not-a-face { src: url(ignored.ttf); }
@font-face { font-family: NoSource; }
)";
    auto rules = parseFontFaceCss(css);
    ASSERT_TRUE(rules.ok()) << rules.error();
    // Of three @font-face blocks two count: the one without a source is dropped and does not fail
    // the sheet. The url in the ordinary rule is ignored.
    ASSERT_EQ(rules->size(), 2u);
    EXPECT_EQ((*rules)[0].family, "Playfair Display");
    EXPECT_EQ((*rules)[0].weight, "400 900");
    EXPECT_EQ((*rules)[0].style, "normal");
    EXPECT_EQ((*rules)[0].urls,
              std::vector<std::string>{"https://example.test/s/playfair/v1/ext.woff2"});
    EXPECT_EQ((*rules)[1].weight, "700");
    // local() sources are left out, the urls keep their order, and the semicolon inside the quoted
    // url does not end the declaration.
    EXPECT_EQ((*rules)[1].urls, (std::vector<std::string>{"files/b;c.ttf", "x.woff"}));
}

TEST(FontFaceCss, BadSheetsGiveErrorCodes) {
    struct Case {
        const char* name;
        std::string css;
        const char* error;
    };
    // The NUL case passes its length, 2 + 10 + 1 + 2 = 15, because the string would otherwise end
    // at its first byte.
    const Case cases[] = {
        {"empty", "", "fontCssNoFaces"},
        {"html error page", "<html><body>Not found</body></html>", "fontCssNoFaces"},
        {"face without url", "@font-face { font-family: A; src: local(A); }", "fontCssNoFaces"},
        {"unclosed comment", "/* @font-face { src: url(a.ttf) }", "fontCssMalformed"},
        {"unclosed block", "@font-face { src: url(a.ttf);", "fontCssMalformed"},
        {"truncated url", "@font-face { src: url(a.ttf }", "fontCssMalformed"},
        {"unclosed string", "@font-face { font-family: 'A; src: url(a.ttf) }", "fontCssMalformed"},
        {"unclosed quoted url", "@font-face { src: url('a.ttf) }", "fontCssMalformed"},
        {"oversized", std::string(kMaxFontCssBytes + 1, ' '), "fontCssTooLarge"},
        {"nul bytes", std::string("\0\0@font-face\0{}", 15), "fontCssNoFaces"},
    };
    for (const Case& c : cases) {
        auto rules = parseFontFaceCss(c.css);
        ASSERT_FALSE(rules.ok()) << c.name;
        EXPECT_EQ(rules.error(), c.error) << c.name;
    }
}

TEST(FontFaceCss, CapsTheNumberOfFaces) {
    std::string css;
    // Running up to and including the cap makes one face too many.
    for (size_t i = 0; i <= kMaxFontFaceRules; ++i)
        css += "@font-face{src:url(f" + std::to_string(i) + ".woff2)}";
    auto rules = parseFontFaceCss(css);
    ASSERT_FALSE(rules.ok());
    EXPECT_EQ(rules.error(), "fontCssTooManyFaces");
}
