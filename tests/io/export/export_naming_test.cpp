// File names of exports: hostile titles, reserved names, the scale suffix and the 120-byte
// limit.

#include "io/export/export_naming.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace zuv::io::exporting;

// One row of the naming table: title, format and scale go in, and the complete file name must come
// out.
struct NameCase {
    std::string title;
    ExportFormat format;
    double scale;
    std::string expected;
};

// Empty fixture; it ties the parameter type to the suite so that the table below can feed it.
class ExportFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExportFileNames, FollowTheNamingRules) {
    const NameCase& c = GetParam();
    EXPECT_EQ(exportFileName(c.title, c.format, c.scale), c.expected) << c.title;
}

// The rows cover these rules: the suffix appears for scales above 1 and never for SVG, PSD or Fig;
// a reserved device name gains a leading underscore, also when an extension follows, while "com0"
// and "console" pass; one ".zuv" ending goes in either case but ".png" stays; forbidden, control
// and invalid bytes become underscores; outer spaces and trailing dots are trimmed, and a title
// with nothing left becomes "Untitled".
INSTANTIATE_TEST_SUITE_P(
    Hostile, ExportFileNames,
    ::testing::Values(
        NameCase{"Poster", ExportFormat::Png, 1, "Poster.png"},
        NameCase{"Poster", ExportFormat::Png, 2, "Poster@2x.png"},
        NameCase{"Poster", ExportFormat::Jpeg, 1.5, "Poster@1.5x.jpg"},
        NameCase{"Poster", ExportFormat::Svg, 3, "Poster.svg"},
        NameCase{"Poster", ExportFormat::Psd, 2, "Poster.psd"},
        NameCase{"Poster", ExportFormat::Fig, 2, "Poster.fig"},
        NameCase{"Poster", ExportFormat::Pdf, 2, "Poster@2x.pdf"},
        NameCase{"Poster", ExportFormat::Png, 0.5, "Poster.png"},
        NameCase{"con", ExportFormat::Png, 1, "_con.png"},
        NameCase{"CON", ExportFormat::Png, 1, "_CON.png"},
        NameCase{"nul.txt", ExportFormat::Png, 1, "_nul.txt.png"},
        NameCase{"com1", ExportFormat::Png, 1, "_com1.png"},
        NameCase{"lpt\u00B9", ExportFormat::Png, 1, "_lpt\u00B9.png"},
        NameCase{"com0", ExportFormat::Png, 1, "com0.png"},
        NameCase{"console", ExportFormat::Png, 1, "console.png"},
        NameCase{"Design.zuv", ExportFormat::Png, 1, "Design.png"},
        NameCase{"Design.ZUV", ExportFormat::Png, 1, "Design.png"},
        NameCase{"Design.png.png", ExportFormat::Png, 1, "Design.png.png"},
        NameCase{"a/b\\c:d*e?f\"g<h>i|j", ExportFormat::Png, 1, "a_b_c_d_e_f_g_h_i_j.png"},
        NameCase{"tab\there\nnew", ExportFormat::Png, 1, "tab_here_new.png"},
        NameCase{"c1\u0085c1", ExportFormat::Png, 1, "c1_c1.png"},
        NameCase{"del\x7f", ExportFormat::Png, 1, "del_.png"},
        NameCase{"  spaced out  ", ExportFormat::Png, 1, "spaced out.png"},
        NameCase{"dots...", ExportFormat::Png, 1, "dots.png"},
        NameCase{"...", ExportFormat::Png, 1, "Untitled.png"},
        NameCase{"", ExportFormat::Png, 2, "Untitled@2x.png"},
        NameCase{"   ", ExportFormat::Png, 1, "Untitled.png"},
        NameCase{"???", ExportFormat::Png, 1, "___.png"},
        NameCase{"bad\xff\xfe utf8", ExportFormat::Png, 1, "bad__ utf8.png"},
        NameCase{"\u8bbe\u8ba1\u7a3f", ExportFormat::Webp, 1, "\u8bbe\u8ba1\u7a3f.webp"}));

// Counts characters by skipping continuation bytes, which have the bit form 10xxxxxx. A three-byte
// character has one lead byte and so adds 1.
size_t utf8Chars(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The suffix and extension are kept whole and the title gives way: "@2x.png" takes 7 bytes,
// leaving 113 of the 200 letters.
TEST(ExportFileNameLimit, ATwoHundredCharacterTitleStaysWithin120BytesWithTheSuffix) {
    const std::string title(200, 'a');
    const std::string name = exportFileName(title, ExportFormat::Png, 2);
    EXPECT_EQ(name.size(), kMaxExportNameBytes);
    EXPECT_EQ(name, std::string(120 - 7, 'a') + "@2x.png");
}

TEST(ExportFileNameLimit, CutsByWholeCharacters) {
    std::string title;
    for (int i = 0; i < 100; ++i)
        title += "\u8bbe"; // three bytes each
    const std::string name = exportFileName(title, ExportFormat::Png, 1);
    // An upper bound and not equality, because whole characters need not fill the room: 114 bytes
    // plus ".png" make 118.
    EXPECT_LE(name.size(), kMaxExportNameBytes);
    // 116 bytes of room: 38 whole characters (114 bytes), never a split one.
    EXPECT_EQ(utf8Chars(name), 38u + 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".png");
}

// Trimming has to happen after the cut as well as before. The title is 120 bytes and ends in x, so
// nothing is trimmed at first; cutting to 116 leaves 115 letters and one dot, which must then go.
TEST(ExportFileNameLimit, TrailingDotsLeftByTheCutGo) {
    const std::string title = std::string(115, 'b') + "....x";
    const std::string name = exportFileName(title, ExportFormat::Png, 1);
    EXPECT_EQ(name, std::string(115, 'b') + ".png");
}

// Replacement keeps the length here, one underscore for each asterisk, so the limit still applies:
// 113 bytes of title and 7 of "@3x.jpg".
TEST(ExportFileNameLimit, TenThousandCharacters) {
    const std::string name = exportFileName(std::string(10000, '*'), ExportFormat::Jpeg, 3);
    EXPECT_EQ(name.size(), kMaxExportNameBytes);
    EXPECT_EQ(name.substr(name.size() - 7), "@3x.jpg");
}

// The first non-empty value wins, and an id used as the last resort gets the prefix "slice-".
// Forbidden characters are replaced one for one, as in titles.
TEST(SliceLabels, LabelThenNameThenId) {
    EXPECT_EQ(sliceLabel("Hero", "name", "r1"), "Hero");
    EXPECT_EQ(sliceLabel("", "name", "r1"), "name");
    EXPECT_EQ(sliceLabel("", "", "r1"), "slice-r1");
    EXPECT_EQ(sliceLabel("a/b:c", "", "r1"), "a_b_c");
    EXPECT_EQ(sliceLabel("\\/:*?\"<>|", "", "r1"), "_________");
}

// These numbers end up in text such as "@1.5x", so large values are written out in full digits
// with no exponent, whole numbers have no decimal point, and NaN becomes "0".
TEST(ShortestNumbers, NoExponent) {
    EXPECT_EQ(shortestNumber(2), "2");
    EXPECT_EQ(shortestNumber(1.5), "1.5");
    EXPECT_EQ(shortestNumber(562.5), "562.5");
    EXPECT_EQ(shortestNumber(1e21), "1000000000000000000000");
    EXPECT_EQ(shortestNumber(std::nan("")), "0");
}

} // namespace
