/*
 * Checks aligning, distributing, tidying and measuring plain boxes against results worked out by
 * hand. The functions that move boxes return patches only for the boxes whose position changes, so
 * an expected list also proves which boxes stay put. The gap statistics and distances only read
 * the same kind of boxes. Each test builds its own input and shares nothing with the others.
 */
#include "canvas/viewport/align.h"

#include <gtest/gtest.h>

namespace zuv::canvas::viewport {
namespace {

using Patches = std::vector<PositionPatch>;

TEST(Align, SeveralBoxesAlignToTheirCommonBox) {
    const std::vector<Box> boxes = {{"a", 10, 10, 20, 20}, {"b", 50, 40, 10, 30}};
    struct Case {
        AlignMode mode;
        Patches want;
    };
    // The common box is 10..60 x 10..70. A box already on the target line gets no patch: for
    // Right, b ends at 60 and stays, while a moves to 60 - 20 = 40.
    const Case cases[] = {
        {AlignMode::Left, {{"b", 10, 40}}},
        {AlignMode::Right, {{"a", 40, 10}}},
        {AlignMode::HorizontalCentre, {{"a", 25, 10}, {"b", 30, 40}}},
        {AlignMode::Top, {{"b", 50, 10}}},
        {AlignMode::Bottom, {{"a", 10, 50}}},
        {AlignMode::VerticalCentre, {{"a", 10, 30}, {"b", 50, 25}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(alignSelection(boxes, c.mode), c.want) << int(c.mode);
}

TEST(Align, OneBoxAlignsToItsReference) {
    // A child inside a frame goes to the frame's left edge; a top-level node to the page.
    EXPECT_EQ(alignSelection({{"c", 130, 20, 10, 10}}, AlignMode::Left, Box{"f", 100, 0, 200, 100}),
              (Patches{{"c", 100, 20}}));
    EXPECT_EQ(alignSelection({{"n", 30, 20, 10, 10}}, AlignMode::Right, Box{"", 0, 0, 800, 600}),
              (Patches{{"n", 790, 20}}));
    // Without a reference a single box has only itself to align to, so no patch comes back.
    EXPECT_TRUE(alignSelection({{"n", 30, 20, 10, 10}}, AlignMode::Left).empty());
    EXPECT_TRUE(alignSelection({}, AlignMode::Left).empty());
}

TEST(Align, DistributeNeedsThreeAndTidyWithAGapTwo) {
    const std::vector<Box> two = {{"a", 0, 0, 10, 10}, {"b", 100, 0, 10, 10}};
    EXPECT_TRUE(distributeSelection(two, Axis::Horizontal).empty());
    EXPECT_TRUE(tidyUpSelection(two, Axis::Horizontal).empty());
    EXPECT_EQ(tidyUpSelection(two, Axis::Horizontal, 5.0), (Patches{{"b", 15, 0}}));
    // 10009 is a's right edge at 10 plus 9999: a huge gap is capped, not refused.
    EXPECT_EQ(tidyUpSelection(two, Axis::Horizontal, 1e9), (Patches{{"b", 10009, 0}}));
    // The list is not in x order. The outer boxes a and c hold their places and b, last in the
    // list, is the one between them that moves.
    const std::vector<Box> three = {
        {"a", 0, 0, 10, 10}, {"c", 200, 0, 10, 10}, {"b", 30, 0, 50, 10}};
    EXPECT_EQ(distributeSelection(three, Axis::Horizontal), (Patches{{"b", 80, 0}}));
    // Free space 210 - 70 = 140 in two gaps of 70.
    EXPECT_EQ(tidyUpSelection(three, Axis::Horizontal), (Patches{{"b", 80, 0}}));
    // All three tie at y 0, so they stack in list order: a at 0, c at 10, b at 20.
    EXPECT_EQ(tidyUpSelection(three, Axis::Vertical, 0.0),
              (Patches{{"c", 200, 10}, {"b", 30, 20}}));
}

TEST(Align, GapStatisticsAndTheGapField) {
    auto s = gapStats({{"a", 0, 0, 10, 10}, {"b", 30, 5, 10, 10}, {"c", 60, 0, 10, 10}});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->axis, Axis::Horizontal);
    EXPECT_EQ(s->avgGap, 20);
    EXPECT_TRUE(s->isEquidistant);
    // Sorted down the page the gaps are 15 - 10 = 5 and 60 - 25 = 35.
    auto v = gapStats({{"a", 0, 0, 10, 10}, {"b", 0, 15, 10, 10}, {"c", 2, 60, 10, 10}});
    EXPECT_EQ(v->dominantAxis, Axis::Vertical);
    EXPECT_EQ(v->minGap, 5);
    EXPECT_EQ(v->maxGap, 35);
    EXPECT_FALSE(v->isEquidistant);
    EXPECT_FALSE(gapStats({{"a", 0, 0, 1, 1}}));
    EXPECT_EQ(gapFieldText(12.345), "12.3");
    EXPECT_EQ(gapFieldText(12), "12");
}

TEST(Align, MeasurementsBetweenBoxes) {
    auto inside = measureBetween({20, 10, 10, 10}, {0, 0, 100, 50});
    ASSERT_EQ(inside.size(), 4u);
    EXPECT_EQ(inside[0].side, "top");
    EXPECT_EQ(inside[0].distance, 10);
    // The last entry is the right side: 100 - 30.
    EXPECT_EQ(inside[3].distance, 70);
    // Coinciding boxes have four distances of zero, and zero distances are left out.
    EXPECT_EQ(measurePadding({0, 0, 100, 50}, {0, 0, 100, 50}).size(), 0u);
    auto apart = measureBetween({0, 0, 10, 10}, {30, 5, 10, 10});
    ASSERT_EQ(apart.size(), 1u);
    EXPECT_EQ(apart[0].side, "horizontal");
    EXPECT_EQ(apart[0].distance, 20);
    EXPECT_EQ(apart[0].y1, 7.5); // the middle of the vertical overlap
    // No overlap on either axis gives one distance for each: 30 - 10 = 20 across, then 40 - 10 =
    // 30 down.
    auto diagonal = measureBetween({0, 0, 10, 10}, {30, 40, 10, 10});
    ASSERT_EQ(diagonal.size(), 2u);
    EXPECT_EQ(diagonal[1].distance, 30);
    EXPECT_TRUE(isContained({1, 1, 2, 2}, {0, 0, 5, 5}));
}

} // namespace
} // namespace zuv::canvas::viewport
