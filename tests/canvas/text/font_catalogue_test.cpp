/*
 * Pins the catalogue's tables and the text functions over them: slugs, weight specs, family lookup
 * in CSS stacks, service URLs and picker lists. Small indexes built in place cover the rules, then
 * the shipped index and curated list are read from the source tree, and lastly malformed bytes go
 * to the readers. A featured family's own weight spec takes precedence over the index, which is
 * why some cases name a family that both know.
 */
#include "canvas/text/font_catalogue.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <map>
#include <set>

using namespace zuv::canvas;

TEST(FontCatalogue, FeaturedFamiliesHaveSlugStackAndWeightSpec) {
    std::set<std::string_view> families;
    for (const BundledFont& font : BUNDLED_FONTS) {
        families.insert(font.family);
        EXPECT_EQ(font.slug, fontSlug(font.family)) << font.family;
        // The stack must open with the quoted family, so that the family itself is tried before
        // its fallbacks. Searching backwards from position 0 can match only at the start, which
        // makes this a prefix test.
        const std::string head = "'" + std::string(font.family) + "', ";
        EXPECT_EQ(std::string(font.stack).rfind(head, 0), 0u) << font.stack;
        // Only the presence of an entry is checked here. The spec itself may be empty, as the next
        // test expects for Archivo Black.
        EXPECT_TRUE(std::any_of(GOOGLE_FONT_WEIGHT_SPECS.begin(), GOOGLE_FONT_WEIGHT_SPECS.end(),
                                [&](const auto& s) { return s.family == font.family; }))
            << font.family;
    }
    // The set drops duplicates, so a family entered twice would not count towards the 17.
    EXPECT_EQ(families.size(), 17u);
    // Fixed positions are checked along with the text, so reordering the table fails here too.
    EXPECT_EQ(BUNDLED_FONTS[0].stack, "'Inter', system-ui, sans-serif");
    EXPECT_EQ(BUNDLED_FONTS[12].stack, "'Bitter', 'Rockwell', serif");
    EXPECT_EQ(BUNDLED_FONTS[13].stack, "'Archivo Black', 'Arial Black', sans-serif");
    EXPECT_EQ(BUNDLED_FONTS[15].stack, "'ZCOOL KuaiLe', 'PingFang SC', sans-serif");
    EXPECT_EQ(BUNDLED_FONTS[16].stack, "'Intel One Mono', ui-monospace, monospace");
}

TEST(FontCatalogue, WeightSpecOfFeaturedAndIndexedFamilies) {
    // An index built in place accepts empty weights, while the text reader refuses such a line as
    // malformed.
    const WebFontIndex index({
        {"Zilla Slab", "Serif", "300,400,500,600,700"},
        {"Abel", "Sans Serif", "400"},
        {"Empty Weights", "Display", ""},
        {"Caveat", "Handwriting", "400,500"}, // the featured spec wins
    });
    struct Case {
        const char* family;
        const char* spec;
    };
    // Indexed weights change their commas to semicolons, so "300,400,500,600,700" becomes
    // ":wght@300;400;500;600;700", while a featured spec may be a range such as "100..900". Empty
    // weights and an unknown family both give an empty spec, so the spec alone cannot tell them
    // apart.
    const Case cases[] = {
        {"Inter", ":wght@100..900"},
        {"Poppins", ":wght@100;200;300;400;500;600;700;800;900"},
        {"Open Sans", ":wght@300..800"},
        {"Lato", ":wght@100;300;400;700;900"},
        {"Oswald", ":wght@200..700"},
        {"Caveat", ":wght@400..700"},
        {"Archivo Black", ""},
        {"Intel One Mono", ""},
        {"Zilla Slab", ":wght@300;400;500;600;700"},
        {"Abel", ":wght@400"},
        {"Empty Weights", ""},
        {"Not Indexed", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(weightSpecFor(index, c.family), c.spec) << c.family;
    // Asking the index directly bypasses the featured table, so Caveat gives 400;500 here and
    // 400..700 above.
    EXPECT_EQ(indexedWeightSpec(index, "Caveat"), ":wght@400;500");
}

TEST(FontCatalogue, ResolvesTheFamilyOfAStack) {
    struct Case {
        const char* stack;
        std::optional<std::string> bundled;
        std::optional<std::string> loadable;
    };
    // An unquoted name counts only when it is featured: Caveat is found, Georgia is not. In the
    // system-ui stack the unquoted names are passed over and the quoted 'Segoe UI' is loadable.
    // Quotes alone are not enough, as 'System Font' and 'my-sans-serif' show, and an empty or
    // unterminated name gives nothing.
    const Case cases[] = {
        {"'Inter', system-ui, sans-serif", "Inter", "Inter"},
        {"'ZCOOL KuaiLe', 'PingFang SC', sans-serif", "ZCOOL KuaiLe", "ZCOOL KuaiLe"},
        {"Caveat, cursive", "Caveat", "Caveat"}, // unquoted but featured
        {"'Zilla Slab', serif", std::nullopt, "Zilla Slab"},
        {"\"Fira Code\", monospace", std::nullopt, "Fira Code"},
        {"system-ui, -apple-system, 'Segoe UI', sans-serif", std::nullopt, "Segoe UI"},
        {"'System Font', serif", std::nullopt, std::nullopt},
        {"'my-sans-serif', serif", std::nullopt, std::nullopt},
        {"Georgia, serif", std::nullopt, std::nullopt},
        {"'', serif", std::nullopt, std::nullopt},
        {"'unterminated, serif", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bundledFamilyOf(c.stack), c.bundled) << c.stack;
        EXPECT_EQ(loadableFamilyOf(c.stack), c.loadable) << c.stack;
    }
}

TEST(FontCatalogue, SlugLowersAndJoinsWhitespaceRuns) {
    EXPECT_EQ(fontSlug("Noto Sans SC"), "noto-sans-sc");
    EXPECT_EQ(fontSlug("Ma  Shan\tZheng"), "ma-shan-zheng");
    EXPECT_EQ(fontSlug("Inter"), "inter");
}

TEST(FontCatalogue, ServiceUrlEncodesTheFamily) {
    EXPECT_EQ(googleFontUrl("Playfair Display", ":wght@400..900"),
              "https://fonts.googleapis.com/css2?family=Playfair%20Display:wght@400..900"
              "&display=swap");
    // The endpoint's trailing slash must not double the one before css2, and é is encoded as its
    // two UTF-8 bytes, C3 A9.
    EXPECT_EQ(googleFontUrl("A&B=C+D/é", "", "http://127.0.0.1:8080/"),
              "http://127.0.0.1:8080/css2?family=A%26B%3DC%2BD%2F%C3%A9&display=swap");
    // The weight spec goes in as it stands: its colon, at sign and semicolon are not
    // percent-encoded.
    EXPECT_EQ(googleFontUrl("Poppins", ":wght@100;900", "http://h"),
              "http://h/css2?family=Poppins:wght@100;900&display=swap");
    // The encoded query keeps its parameters apart.
    const QUrl url(googleFontUrl("A&display=x", ""));
    // A bare "&" would end the family parameter and turn the rest of the name into a display
    // parameter of its own. The query is read fully encoded so that %26 and %3D stay visible.
    EXPECT_EQ(url.query(QUrl::FullyEncoded), "family=A%26display%3Dx&display=swap");
}

TEST(FontCatalogue, PickerListsAndTexts) {
    const WebFontIndex index({
        {"Zilla Slab", "Serif", "400"},
        {"Abel", "Sans Serif", "400"},
        {"Inter", "Sans Serif", "100,900"},
    });
    const std::vector<FontPickerEntry> curated = {
        {"Inter", "Sans Serif", "'Inter', system-ui, sans-serif"},
    };
    // Inter stands in both lists but must come out once, hence three entries from one curated and
    // three indexed. Curated entries lead, and the rest follow by name: Abel comes before Zilla
    // Slab although the index was given them the other way round.
    const auto entries = webFontPickerEntries(curated, index);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].family, "Inter");
    EXPECT_EQ(entries[1].family, "Abel");
    EXPECT_EQ(entries[1].stack, "'Abel', sans-serif");
    EXPECT_EQ(entries[2].family, "Zilla Slab");
    EXPECT_EQ(index.find("Abel")->category, "Sans Serif");
    // Lookup is case-sensitive, and a miss gives a null pointer.
    EXPECT_EQ(index.find("abel"), nullptr);

    EXPECT_EQ(SYSTEM_FONT_STACKS.size(), 15u);
    EXPECT_EQ(SYSTEM_FONT_STACKS[0].label, "System Sans");
    EXPECT_EQ(SYSTEM_FONT_STACKS[14].label, "Comic Sans MS");
    EXPECT_EQ(systemFontsTabLabel(SYSTEM_FONT_STACKS.size()), "System (15)");
    EXPECT_EQ(webFontsTabLabel(1949), "Google Fonts (1949)");
    EXPECT_EQ(kFontSearchPlaceholder, "Search font...");
    EXPECT_EQ(kFontSearchEmpty, "No fonts found");
    EXPECT_EQ(kSystemFontPreview, "System · Aa Bb Gg 123 中文");
}

// The shipped index and curated list, read from the source tree as the executable reads them
// from its resources.
TEST(FontCatalogue, ShippedIndexAndCuratedList) {
    const QString fonts = QStringLiteral(ZUV_RESOURCES_DIR) + "/fonts/";
    const WebFontIndexRead read = loadWebFontIndex(fonts + "web-font-index.tsv");
    ASSERT_TRUE(read.opened);
    // The reader drops a bad line and carries on, so without this check a damaged line in the
    // shipped file would only show as a missing family.
    EXPECT_EQ(read.skippedLines, 0u);
    EXPECT_GE(read.index.entries().size(), 1900u);
    std::map<std::string, size_t> categories;
    for (const WebFontEntry& e : read.index.entries())
        ++categories[e.category];
    EXPECT_EQ(categories.size(), 5u);
    EXPECT_GT(categories["Sans Serif"], categories["Monospace"]);
    EXPECT_EQ(indexedWeightSpec(read.index, "Lato"), ":wght@100;300;400;700;900");
    EXPECT_EQ(weightSpecFor(read.index, "Open Sans"), ":wght@300..800"); // featured wins
    EXPECT_EQ(indexedWeightSpec(read.index, "No Such Family"), "");

    const auto curated = loadCuratedFonts(fonts + "curated-fonts.tsv");
    ASSERT_EQ(curated.size(), 100u);
    std::map<std::string, size_t> byCategory;
    for (const FontPickerEntry& e : curated) {
        ++byCategory[e.category];
        EXPECT_NE(read.index.find(e.family), nullptr) << e.family;
    }
    // The counts add up to the 100 entries checked above. The curated list uses six categories
    // where the index has five.
    const std::map<std::string, size_t> expected = {{"Sans Serif", 31}, {"Serif", 20},
                                                    {"Display", 15},    {"Handwriting", 15},
                                                    {"Monospace", 10},  {"Chinese", 9}};
    EXPECT_EQ(byCategory, expected);
    EXPECT_EQ(curated[0].stack, "'Inter', system-ui, sans-serif"); // featured stack
    // A family missing from the list gives an empty string, so the comparison fails and prints
    // both values.
    auto stackOf = [&](const std::string& family) {
        for (const auto& e : curated)
            if (e.family == family) return e.stack;
        return std::string();
    };
    EXPECT_EQ(stackOf("Lora"), "'Lora', serif");
    EXPECT_EQ(stackOf("Pacifico"), "'Pacifico', cursive");
    EXPECT_EQ(stackOf("Long Cang"), "'Long Cang', 'PingFang SC', 'Microsoft YaHei', sans-serif");
    const auto picker = webFontPickerEntries(curated, read.index);
    EXPECT_EQ(picker.size(), read.index.entries().size()); // every curated family is indexed
    // Positions 0 to 99 hold the curated entries, so 100 is the first one taken from the index
    // alone, with a stack built from its name and category.
    EXPECT_EQ(picker[100].stack, "'" + picker[100].family + "', sans-serif");
    EXPECT_FALSE(loadWebFontIndex(fonts + "missing.tsv").opened);
}

TEST(FontCatalogue, IndexReaderSkipsMalformedLines) {
    struct Case {
        const char* name;
        QByteArray text;
        size_t entries, skipped;
    };
    // A line needs exactly three tab-separated fields. Comments, the empty rest after the last
    // line end and a repeated family are not counted as skipped. The control character case splits
    // its literal because "\x01b" would be read as one longer hex escape. The NUL case passes its
    // length, since QByteArray would otherwise stop at the first NUL: 15 bytes for the Abel line
    // with its line end, plus 3 NULs, make 18.
    const Case cases[] = {
        {"good, CRLF and comment", "# c\r\nAbel\tSans Serif\t400\r\nLora\tSerif\t400,700\n", 2, 0},
        {"truncated line", "Abel\tSans Serif", 0, 1},
        {"extra field", "Abel\tSans Serif\t400\tx", 0, 1},
        {"unknown category", "Abel\tCursive\t400", 0, 1},
        {"weights out of order", "Abel\tSerif\t700,400", 0, 1},
        {"weight not a number", "Abel\tSerif\tbold", 0, 1},
        {"weight out of range", "Abel\tSerif\t0,400,1001", 0, 1},
        {"empty weights", "Abel\tSerif\t", 0, 1},
        {"quote in family", "A'b\tSerif\t400", 0, 1},
        {"control character",
         QByteArray("A\x01"
                    "b\tSerif\t400"),
         0, 1},
        {"repeat keeps first", "Abel\tSerif\t400\nAbel\tDisplay\t700", 1, 0},
        {"no line end, NUL bytes", QByteArray("Abel\tSerif\t400\n\0\0\0", 18), 1, 1},
    };
    for (const Case& c : cases) {
        const WebFontIndexRead read = readWebFontIndex(c.text);
        EXPECT_EQ(read.index.entries().size(), c.entries) << c.name;
        EXPECT_EQ(read.skippedLines, c.skipped) << c.name;
    }
    // The count in the table cannot show which of two repeated lines was kept; the category can.
    EXPECT_EQ(readWebFontIndex("Abel\tSerif\t400\nAbel\tDisplay\t700").index.find("Abel")->category,
              "Serif");
    // A long hostile file is read line by line without trouble.
    QByteArray big;
    // Odd numbers give a complete line and even ones a line without weights, so 20000 lines split
    // into 10000 entries and 10000 skipped.
    for (int i = 0; i < 20000; ++i)
        big += "F" + QByteArray::number(i) + (i % 2 ? "\tSerif\t400\n" : "\tSerif\n");
    const auto read = readWebFontIndex(big);
    EXPECT_EQ(read.index.entries().size(), 10000u);
    EXPECT_EQ(read.skippedLines, 10000u);
    // Only the first line survives: "broken" has no tab, the second Abel is a repeat, and the lone
    // tab separates two empty fields.
    const auto curated = readCuratedFonts("Abel\tSans Serif\nbroken\nAbel\tSerif\n\t\n");
    ASSERT_EQ(curated.size(), 1u);
    EXPECT_EQ(curated[0].stack, "'Abel', sans-serif");
}
