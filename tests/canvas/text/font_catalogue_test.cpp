#include "canvas/text/font_catalogue.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <set>

using namespace zuv::canvas;

TEST(FontCatalogue, FeaturedFamiliesHaveSlugStackAndWeightSpec) {
    std::set<std::string_view> families;
    for (const BundledFont& font : BUNDLED_FONTS) {
        families.insert(font.family);
        EXPECT_EQ(font.slug, fontSlug(font.family)) << font.family;
        const std::string head = "'" + std::string(font.family) + "', ";
        EXPECT_EQ(std::string(font.stack).rfind(head, 0), 0u) << font.stack;
        EXPECT_TRUE(std::any_of(GOOGLE_FONT_WEIGHT_SPECS.begin(), GOOGLE_FONT_WEIGHT_SPECS.end(),
                                [&](const auto& s) { return s.family == font.family; }))
            << font.family;
    }
    EXPECT_EQ(families.size(), 17u);
    EXPECT_EQ(BUNDLED_FONTS[0].stack, "'Inter', system-ui, sans-serif");
    EXPECT_EQ(BUNDLED_FONTS[12].stack, "'Bitter', 'Rockwell', serif");
    EXPECT_EQ(BUNDLED_FONTS[13].stack, "'Archivo Black', 'Arial Black', sans-serif");
    EXPECT_EQ(BUNDLED_FONTS[15].stack, "'ZCOOL KuaiLe', 'PingFang SC', sans-serif");
    EXPECT_EQ(BUNDLED_FONTS[16].stack, "'Intel One Mono', ui-monospace, monospace");
}

TEST(FontCatalogue, WeightSpecOfFeaturedAndIndexedFamilies) {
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
    EXPECT_EQ(indexedWeightSpec(index, "Caveat"), ":wght@400;500");
}

TEST(FontCatalogue, ResolvesTheFamilyOfAStack) {
    struct Case {
        const char* stack;
        std::optional<std::string> bundled;
        std::optional<std::string> loadable;
    };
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
    EXPECT_EQ(googleFontUrl("A&B=C+D/é", "", "http://127.0.0.1:8080/"),
              "http://127.0.0.1:8080/css2?family=A%26B%3DC%2BD%2F%C3%A9&display=swap");
    EXPECT_EQ(googleFontUrl("Poppins", ":wght@100;900", "http://h"),
              "http://h/css2?family=Poppins:wght@100;900&display=swap");
    // The encoded query keeps its parameters apart.
    const QUrl url(googleFontUrl("A&display=x", ""));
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
    const auto entries = webFontPickerEntries(curated, index);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].family, "Inter");
    EXPECT_EQ(entries[1].family, "Abel");
    EXPECT_EQ(entries[1].stack, "'Abel', sans-serif");
    EXPECT_EQ(entries[2].family, "Zilla Slab");
    EXPECT_EQ(index.find("Abel")->category, "Sans Serif");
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
