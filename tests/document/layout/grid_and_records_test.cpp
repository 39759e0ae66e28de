/*
 * Checks how loosely written auto-layout and grid records become clean settings, and what lines or
 * bands a grid then produces. Unusable values fall back to a default or are clamped, and both
 * kinds of record are written out and read back to show that storing keeps them equal. The
 * geometry test starts from default-built grids, so its expected numbers also depend on the
 * default count, gutter and margin.
 */
#include "document/layout/auto_layout_record.h"
#include "document/layout/layout_grid.h"

#include <gtest/gtest.h>

using namespace zuv::doc;
using namespace zuv::doc::layout;

TEST(LayoutRecords, NormalizeAutoLayout) {
    EXPECT_FALSE(normalizeAutoLayout(nullptr));
    // An unknown direction rejects the whole record, while the bad values further down cost just
    // their own field.
    Json diagonal = {{"direction", "diagonal"}};
    EXPECT_FALSE(normalizeAutoLayout(&diagonal));
    struct Case {
        Json padding;
        Padding expected;
    };
    // Lists follow the CSS order of top, right, bottom, left, so two values repeat as 1, 2, 1, 2
    // and a third sets the bottom. Numeric strings count as numbers; negative or unreadable
    // entries become 0 one by one.
    const std::vector<Case> paddings = {
        {7, {7, 7, 7, 7}},
        {"3", {3, 3, 3, 3}},
        {Json::array({1}), {1, 1, 1, 1}},
        {Json::array({1, 2}), {1, 2, 1, 2}},
        {Json::array({1, 2, 3}), {1, 2, 3, 2}},
        {Json::array({1, 2, 3, 4}), {1, 2, 3, 4}},
        {Json::array({-1, "x", 3, 4}), {0, 0, 3, 4}},
        {{{"top", 1}, {"left", "5"}, {"right", -2}}, {1, 0, 0, 5}},
        {"wide", {0, 0, 0, 0}},
    };
    for (const Case& c : paddings) {
        Json record = {{"direction", "horizontal"}, {"padding", c.padding}};
        EXPECT_EQ(normalizeAutoLayout(&record)->padding, c.expected) << c.padding.dump();
    }
    // Numeric strings are accepted, but the string "true" does not turn wrap on and "HUG" in
    // capitals is not a known mode. An empty or null limit means no limit, whereas a negative one
    // becomes 0.
    Json record = {{"direction", "vertical"}, {"wrap", "true"},       {"gap", "12"},
                   {"crossGap", -4},          {"alignItems", "middle"}, {"justifyContent", "space-around"},
                   {"widthMode", "HUG"},      {"heightMode", "hug"},  {"minWidth", ""},
                   {"maxWidth", "40"},        {"minHeight", -3},      {"maxHeight", nullptr}};
    AutoLayout a = *normalizeAutoLayout(&record);
    EXPECT_FALSE(a.wrap);
    EXPECT_EQ(a.gap, 12);
    EXPECT_EQ(a.crossGap, 0);
    EXPECT_EQ(a.alignItems, AlignItems::Start);
    EXPECT_EQ(a.justifyContent, Distribution::SpaceAround);
    EXPECT_EQ(a.widthMode, SizeMode::Fixed);
    EXPECT_EQ(a.heightMode, SizeMode::Hug);
    EXPECT_FALSE(a.minWidth);
    EXPECT_EQ(a.maxWidth, 40);
    EXPECT_EQ(a.minHeight, 0);
    EXPECT_FALSE(a.maxHeight);
    Json stored = autoLayoutJson(a);
    EXPECT_EQ(normalizeAutoLayout(&stored), a);
}

TEST(LayoutGrids, NormalizeLayoutGrid) {
    EXPECT_FALSE(normalizeLayoutGrid(nullptr).enabled);
    // The number 0 does not switch the grid off, while the boolean false below does. Numbers are
    // clamped, even when given as text, and the short colour form falls back to the default.
    Json bad = {{"enabled", 0}, {"type", "hex"}, {"size", 0.2}, {"count", 100},
                {"gutter", -1}, {"margin", "700"}, {"colour", "#abc"}};
    LayoutGrid g = normalizeLayoutGrid(&bad);
    EXPECT_TRUE(g.enabled);
    EXPECT_EQ(g.type, GridType::Grid);
    EXPECT_EQ(g.size, 1);
    EXPECT_EQ(g.count, 64);
    EXPECT_EQ(g.gutter, 0);
    EXPECT_EQ(g.margin, 512);
    EXPECT_EQ(g.colour, "#FF3B30");
    Json good = {{"enabled", false}, {"type", "rows"}, {"size", 7.6}, {"colour", "#12abef"}};
    g = normalizeLayoutGrid(&good);
    EXPECT_FALSE(g.enabled);
    EXPECT_EQ(g.type, GridType::Rows);
    EXPECT_EQ(g.size, 8);
    EXPECT_EQ(g.colour, "#12ABEF");
    Json stored = layoutGridJson(g);
    EXPECT_EQ(normalizeLayoutGrid(&stored), g);
}

TEST(LayoutGrids, Geometry) {
    LayoutGrid columns;
    columns.enabled = true;
    columns.type = GridType::Columns;
    auto geo = layoutGridGeometry({0, 0, 1440, 900}, columns);
    ASSERT_EQ(geo.bands.size(), 12u);
    // The defaults give 12 bands, two margins of 16 (32) and eleven gutters of 16 (176).
    EXPECT_NEAR(geo.bands[0].width, (1440.0 - 32 - 176) / 12, 1e-9);
    EXPECT_EQ(geo.bands[0].x, 16);
    EXPECT_NEAR(geo.bands[1].x, 16 + geo.bands[0].width + 16, 1e-9);
    EXPECT_EQ(geo.bands[0].height, 900);
    EXPECT_EQ(geo.opacity, 0.08);

    LayoutGrid rows = columns;
    rows.type = GridType::Rows;
    rows.count = 2;
    geo = layoutGridGeometry({10, 20, 100, 100}, rows);
    ASSERT_EQ(geo.bands.size(), 2u);
    // The rows share 100 - 32 - 16 = 52, so each is 26 high, and the second starts after the
    // margin, the first row and the gutter.
    EXPECT_EQ(geo.bands[1], (Rect{10, 20 + 16 + 26 + 16, 100, 26}));

    // Two margins of 60 exceed the height of 100, so no band is produced.
    rows.margin = 60; // no room left
    EXPECT_TRUE(layoutGridGeometry({0, 0, 100, 100}, rows).bands.empty());

    LayoutGrid square;
    square.enabled = true;
    square.size = 10;
    geo = layoutGridGeometry({5, 5, 30, 20}, square);
    // Lines on the frame's own edges are left out, and vertical lines come before horizontal ones.
    ASSERT_EQ(geo.lines.size(), 3u); // x = 15, 25; y = 15
    EXPECT_EQ(geo.lines[0], (GridLine{15, 5, 15, 25}));
    EXPECT_EQ(geo.lines[2], (GridLine{5, 15, 35, 15}));
    EXPECT_EQ(geo.opacity, 0.12);

    // An area with no width yields no lines and zero opacity, but the colour is still filled in.
    auto none = layoutGridGeometry({0, 0, 0, 10}, square);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.opacity, 0);
    EXPECT_EQ(none.colour, "#FF3B30");
    EXPECT_EQ(layoutGridGeometry({0, 0, 10, 10}, LayoutGrid{}).opacity, 0);
}
