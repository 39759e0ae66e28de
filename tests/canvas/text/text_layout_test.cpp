/*
 * Checks line breaking, line positions, font strings, automatic sizes and the paragraph cache.
 * Most tests send a style through layoutText with a FixedMeasurer, whose fixed character widths
 * turn the expected breaks and sizes into plain arithmetic; the last test measures with real fonts
 * and so needs the GUI application first. The cache and its counter are shared between tests, so
 * the cache test clears the one and compares differences of the other.
 */
#include "canvas/text/text_layout.h"

#include "fixed_measurer.h"
#include "gui_app.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

using namespace zuv::canvas;
using zuv::canvas::testing::FixedMeasurer;

namespace {

// Gathers the lines in a QStringList so that a whole layout compares with an expected list at
// once.
QStringList linesOf(const TextLayout& layout) {
    QStringList out;
    for (const QString& l : layout.lines)
        out << l;
    return out;
}

// A box width of 0 turns wrapping off. At font size 10 a Latin character measures 10 px, so
// "Hello" fills a 50 px box exactly.
TextStyle style(const QString& text, double boxWidth = 0) {
    TextStyle s;
    s.text = text;
    s.fontSize = 10;
    s.lineHeight = 2; // 20 px steps
    s.boxWidth = boxWidth;
    return s;
}

} // namespace

TEST(LineBreaking, WrapsWordsCjkAndLongTokens) {
    struct Case {
        const char* name;
        QString text;
        double box;
        QStringList expected;
    };
    // A line may fill its box exactly: "看 Hello" takes 20 + 10 + 50 = 80 px. The space at a break
    // belongs to neither line. A token wider than the box is cut wherever the box is full, so
    // "verylongword" gives three lines of four characters at 40 px.
    const Case cases[] = {
        {"two words in a box just wide enough for the first",
         "Hello world",
         50,
         {"Hello", "world"}},
        {"one long word is broken inside", "Helloworld", 50, {"Hello", "world"}},
        {"words that fit share a line", "a b c", 50, {"a b c"}},
        {"auto width never wraps", "Hello world", 0, {"Hello world"}},
        {"explicit line feeds make paragraphs", "a\n\nb", 0, {"a", "", "b"}},
        {"a long word between short ones",
         "a verylongword b",
         40,
         {"a", "very", "long", "word", "b"}},
        {"a box narrower than a character still ends", "abc", 5, {"a", "b", "c"}},
        {"only whitespace is one empty line", "   ", 30, {""}},
        {"empty text is one empty line", "", 30, {""}},
        // 20 px per CJK character: four fit in 80, the full stop is pulled onto the line.
        {"closing punctuation never starts a line",
         QString::fromUtf8("你好世界。再见"),
         80,
         {QString::fromUtf8("你好世界。"), QString::fromUtf8("再见")}},
        {"an opening bracket never ends a line",
         QString::fromUtf8("我说「你好」"),
         60,
         {QString::fromUtf8("我说"), QString::fromUtf8("「你好」")}},
        {"Latin words inside CJK text stay whole",
         QString::fromUtf8("看 Hello 世界"),
         80,
         {QString::fromUtf8("看 Hello"), QString::fromUtf8("世界")}},
        {"a CJK paragraph that fits is one line",
         QString::fromUtf8("你好"),
         80,
         {QString::fromUtf8("你好")}},
    };
    FixedMeasurer m;
    for (const Case& c : cases) {
        TextLayout layout = layoutText(style(c.text, c.box), m);
        EXPECT_EQ(linesOf(layout), c.expected) << c.name;
        // States the two punctuation rules apart from the table, so that a wrong expected list
        // cannot hide a breach.
        for (const QString& line : layout.lines) {
            EXPECT_FALSE(line.startsWith(QString::fromUtf8("。"))) << c.name;
            EXPECT_FALSE(line.endsWith(QString::fromUtf8("「"))) << c.name;
        }
    }
}

TEST(TextLayout, LinePositionsBaselineAndSpacing) {
    FixedMeasurer m;
    TextStyle s = style("one\ntwo three", 60);
    s.paragraphSpacing = 10;
    s.letterSpacing = 1;
    TextLayout layout = layoutText(s, m);
    ASSERT_EQ(linesOf(layout), (QStringList{"one", "two", "three"}));
    // Both lines of the wrapped second paragraph carry index 1, which is why no paragraph spacing
    // separates them.
    EXPECT_EQ(layout.paragraphIndexes, (std::vector<int>{0, 1, 1}));
    // Paragraph spacing only between paragraphs: 0, 20 + 10, + 20.
    EXPECT_EQ(layout.lineOffsets, (std::vector<double>{0, 30, 50}));
    // "three" is 5 * 10 + 5 * 1 = 55 px and fits in 60, while "two three" would need 9 * 11 = 99
    // px and has to wrap.
    EXPECT_EQ(layout.widths, (std::vector<double>{33, 33, 55})); // letter spacing per unit
    // The 10 px that remain of the 20 px step after 8 above and 2 below the baseline are split
    // evenly, which puts the baseline at 5 + 8 = 13.
    EXPECT_DOUBLE_EQ(layout.baseline, (20 - 8 - 2) / 2.0 + 8);
}

TEST(TextLayout, LineStepReadsMultiplesAndPixels) {
    struct Case {
        double fontSize, lineHeight, step;
    };
    // The rows fix where the meaning switches: 3 is still a multiple (3 * 16 = 48), but 3.5 is
    // already taken as pixels, whatever the font size.
    const Case cases[] = {{16, 24, 24}, {16, 2, 32}, {16, 3, 48}, {10, 3.5, 3.5}, {32, 1.25, 40}};
    for (const Case& c : cases) {
        TextStyle s;
        s.fontSize = c.fontSize;
        s.lineHeight = c.lineHeight;
        EXPECT_DOUBLE_EQ(lineStepOf(s), c.step) << c.fontSize << " " << c.lineHeight;
    }
}

TEST(TextLayout, TextCaseAndFontString) {
    EXPECT_EQ(applyTextCase("hELLO wORLD", "title"), "Hello World");
    // The first letter may lie outside ASCII, and the double space must survive.
    EXPECT_EQ(applyTextCase(QString::fromUtf8("émile  zola"), "title"),
              QString::fromUtf8("Émile  Zola"));
    EXPECT_EQ(applyTextCase("Mixed", "upper"), "MIXED");
    EXPECT_EQ(applyTextCase("Mixed", "lower"), "mixed");
    // An unknown case name leaves the text as it is.
    EXPECT_EQ(applyTextCase("Mixed", "sideways"), "Mixed");
    TextStyle s;
    s.fontSize = 18;
    s.fontFamily = "'Inter', sans-serif";
    // Default weight and upright style are left out; otherwise the order is style, weight, size,
    // family, as in the CSS font shorthand.
    EXPECT_EQ(fontString(s), "18px 'Inter', sans-serif");
    s.italic = true;
    s.fontWeight = "bold";
    EXPECT_EQ(fontString(s), "italic bold 18px 'Inter', sans-serif");
    s.fontWeight = "300";
    EXPECT_EQ(fontString(s), "italic 300 18px 'Inter', sans-serif");
}

TEST(TextLayout, AutoSizeHorizontalVerticalAndStroked) {
    FixedMeasurer m;
    TextStyle s = style("Hello world", 0);
    TextSize auto1 = autoSize(s, layoutText(s, m));
    EXPECT_EQ(auto1.width, 110);
    EXPECT_EQ(auto1.height, 20);
    s.boxWidth = 70; // wraps into two lines; the box is wider than either
    TextSize wrapped = autoSize(s, layoutText(s, m));
    EXPECT_EQ(wrapped.width, 70);
    EXPECT_EQ(wrapped.height, 40);
    // The stroke width is added once to each dimension and the sum ends on a whole pixel: 72.5
    // becomes 73 and 42.5 becomes 43.
    s.strokeWidth = 2.5;
    TextSize stroked = autoSize(s, layoutText(s, m));
    EXPECT_EQ(stroked.width, 73);
    EXPECT_EQ(stroked.height, 43);

    TextStyle v = style("AB\nC", 0);
    v.vertical = true;
    // In vertical text, letter spacing runs down the column. It adds to the height, 10 + 2 per
    // character, and leaves the 20 px column step alone.
    v.letterSpacing = 2;
    TextLayout columns = layoutText(v, m);
    ASSERT_EQ(linesOf(columns), (QStringList{"AB", "C"})); // AB is drawn as the right column
    TextSize vs = autoSize(v, columns);
    EXPECT_EQ(vs.width, 40);      // two columns of one 20 px step
    EXPECT_EQ(vs.height, 2 * 12); // two characters at fontSize + letterSpacing
}

TEST(TextLayout, AnEditReBreaksOnlyTheChangedParagraph) {
    FixedMeasurer m;
    // An empty cache keeps paragraphs from earlier tests from counting as hits. The differences
    // then add up: 3 for the first layout, 1 more for the edited paragraph, and 3 more once the
    // width changes.
    clearTextLayoutCache();
    TextStyle s = style("first paragraph here\nsecond one\nthird paragraph", 60);
    uint64_t before = paragraphsBroken();
    TextLayout a = layoutText(s, m);
    EXPECT_EQ(paragraphsBroken() - before, 3u);
    s.text = "first paragraph here\nsecond one!\nthird paragraph";
    TextLayout b = layoutText(s, m);
    EXPECT_EQ(paragraphsBroken() - before, 4u);
    EXPECT_EQ(a.lines.front(), b.lines.front());
    // A different wrapping width is a different layout, not a cache hit.
    s.boxWidth = 200;
    layoutText(s, m);
    EXPECT_EQ(paragraphsBroken() - before, 7u);
    clearTextLayoutCache();
    EXPECT_EQ(textLayoutCacheSize(), 0u);
}

TEST(TextLayout, HostileText) {
    FixedMeasurer m;
    // One 1 MB paragraph without a break opportunity, wrapped: every line full, none lost.
    QString huge(1 << 20, 'x');
    TextLayout layout = layoutText(style(huge, 1000), m);
    // 100 characters of 10 px fill a line, so 1048576 characters make 10485 full lines and one
    // last line of 76.
    ASSERT_EQ(layout.lines.size(), size_t((1 << 20) / 100 + 1));
    qsizetype total = 0;
    for (const QString& l : layout.lines)
        total += l.size();
    EXPECT_EQ(total, huge.size());
    // 10 000 lines.
    QString many;
    for (int i = 0; i < 10000; ++i)
        many += QStringLiteral("line\n");
    // The final line feed opens one more, empty paragraph, hence 10001.
    EXPECT_EQ(layoutText(style(many, 0), m).lines.size(), 10001u);
    // Invalid UTF-8 arrives as replacement characters; a lone surrogate is one unit.
    QString broken = QString::fromUtf8("ab\xff\xfe cd");
    broken += QChar(0xD800);
    EXPECT_FALSE(layoutText(style(broken, 20), m).lines.empty());
}

// Auto layout's question: how big is this text child when it may be at most so wide.
TEST(TextLayout, MeasureTextNodeForAutoLayout) {
    zuv::canvas::testing::ensureGuiApp();
    // Builds a text node whose fields can be overridden by the caller. The stored width and height
    // of 10 lie below each expected size, so returning them unmeasured would fail.
    auto node = [](zuv::doc::Json extra) {
        zuv::doc::Json j = {{"id", "t"},
                            {"kind", "text"},
                            {"x", 0},
                            {"y", 0},
                            {"width", 10},
                            {"height", 10},
                            {"text", "Hello world"},
                            {"fontSize", 16},
                            {"lineHeight", 1.5}};
        for (auto& [k, v] : extra.items())
            j[k] = v;
        return zuv::doc::Node::make(j);
    };
    const auto autoWidth = node(zuv::doc::Json::object());
    // A limit of 0 means no limit, so this is the width of the unwrapped line. The height is one
    // step, 16 * 1.5 = 24.
    const TextSize natural = measureTextNode(*autoWidth, 0);
    EXPECT_GT(natural.width, 40);
    EXPECT_EQ(natural.height, 24);
    // The limit is only a maximum: a wider one does not stretch the result.
    EXPECT_EQ(measureTextNode(*autoWidth, natural.width + 5).width, natural.width);
    const TextSize squeezed = measureTextNode(*autoWidth, natural.width * 0.7);
    EXPECT_EQ(squeezed.height, 48) << "wraps into two lines";
    EXPECT_LE(squeezed.width, std::ceil(natural.width * 0.7));
    // A NaN limit counts as no limit, too.
    EXPECT_EQ(measureTextNode(*autoWidth, std::nan("")).width, natural.width);

    // The node's own box width sets its size even though the text is narrower, but a smaller limit
    // from outside still wraps the text.
    const auto boxed = node({{"boxWidth", 400}});
    EXPECT_EQ(measureTextNode(*boxed, 0).width, 400);
    EXPECT_EQ(measureTextNode(*boxed, natural.width * 0.7).height, 48);

    const auto vertical = node({{"direction", "vertical"}});
    const TextSize v = measureTextNode(*vertical, 5);
    EXPECT_EQ(v.width, 24) << "vertical text is one column per paragraph, never reflowed";
}
