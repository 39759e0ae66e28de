/*
 * Checks the full layout solver against boxes worked out by hand. Most tests hand tables of small
 * pages to runCases, which lays out each page and compares the listed nodes by id. Nested groups,
 * text, rotation, parent loops and very large pages have tests of their own. Another test checks
 * identity, that a settled page comes back as the very same document. Expected positions are page
 * coordinates, not offsets from the parent.
 */
#include "document/layout/solver.h"

#include "layout_fixture.h"

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::layout;
using namespace zuv::doc::testing;

namespace {

// A failed solve is recorded without stopping the test, and the input page is returned so that
// callers never read a value that is not there. Their box checks then usually fail as well, after
// the solver's own error has been printed.
PageDocument laidOut(const PageDocument& doc) {
    auto out = layoutDocument(doc);
    EXPECT_TRUE(out.ok()) << out.error();
    return out.ok() ? out.value() : doc;
}

struct BoxCase {
    const char* what;
    std::vector<NodePtr> nodes;
    // Lists only the nodes a case is about; others on the page go unchecked.
    std::vector<std::pair<std::string, Rect>> expected;
};

void runCases(const std::vector<BoxCase>& cases) {
    for (const BoxCase& c : cases) {
        // Puts the case's title into any failure below, since all cases of a table share the same
        // check lines.
        SCOPED_TRACE(c.what);
        PageDocument out = laidOut(page(c.nodes));
        for (const auto& [id, box] : c.expected) {
            Rect got = boxOf(out, id);
            EXPECT_NEAR(got.x, box.x, 1e-9) << id;
            EXPECT_NEAR(got.y, box.y, 1e-9) << id;
            EXPECT_NEAR(got.width, box.width, 1e-9) << id;
            EXPECT_NEAR(got.height, box.height, 1e-9) << id;
        }
    }
}

// With this base a group's width is its children plus 8 between neighbours plus 20, and its height
// is the tallest child plus 20. The 1 x 1 size given to such groups is only a placeholder that
// hugging replaces.
const Json kHugRow = {{"direction", "horizontal"}, {"widthMode", "hug"}, {"heightMode", "hug"},
                      {"padding", 10},             {"gap", 8}};

// Takes base by value, so the shared constants stay unchanged. The merge is shallow: a key in
// extra replaces the whole old value, and a null is stored as null, not removed.
Json with(Json base, Json extra) {
    for (auto it = extra.begin(); it != extra.end(); ++it) base[it.key()] = it.value();
    return base;
}

} // namespace

TEST(LayoutSolver, HugSizingAndAlignment) {
    // In the first case the width is 10 + 40 + 8 + 60 + 10 = 128 and b starts at 100 + 10 + 40 + 8
    // = 158. Centring puts a half of the spare 10 lower, at 115. In the column a ends at the right
    // edge, 60 - 40 = 20. Under the limits, the hugged 30 is lifted to the minimum 120 although
    // the maximum is 100, and a maximum written as the string "50" still cuts 120 down to 50.
    runCases({
        {"hug row with padding and gap",
         {group("g", 100, 100, 1, 1, kHugRow), child("a", "g", 40, 20), child("b", "g", 60, 30)},
         {{"g", {100, 100, 128, 50}}, {"a", {110, 110, 40, 20}}, {"b", {158, 110, 60, 30}}}},
        {"centred cross alignment",
         {group("g", 100, 100, 1, 1, with(kHugRow, {{"alignItems", "center"}})),
          child("a", "g", 40, 20), child("b", "g", 60, 30)},
         {{"a", {110, 115, 40, 20}}, {"b", {158, 110, 60, 30}}}},
        {"end cross alignment, vertical hug column",
         {group("g", 0, 0, 1, 1,
                {{"direction", "vertical"}, {"widthMode", "hug"}, {"heightMode", "hug"},
                 {"gap", 5}, {"alignItems", "end"}}),
          child("a", "g", 40, 20), child("b", "g", 60, 30)},
         {{"g", {0, 0, 60, 55}}, {"a", {20, 0, 40, 20}}, {"b", {0, 25, 60, 30}}}},
        {"hidden and absolute children neither placed nor counted",
         {group("g", 100, 100, 1, 1, kHugRow), child("a", "g", 40, 20),
          child("h", "g", 500, 500, {{"visible", false}, {"x", 7}, {"y", 8}}),
          child("abs", "g", 300, 300, {{"layoutPosition", "absolute"}, {"x", 9}}),
          child("b", "g", 60, 30)},
         {{"g", {100, 100, 128, 50}}, {"h", {7, 8, 500, 500}}, {"abs", {9, 0, 300, 300}},
          {"b", {158, 110, 60, 30}}}},
        {"min wins over max",
         {group("g", 0, 0, 1, 1, with(kHugRow, {{"minWidth", 120}, {"maxWidth", 100}})),
          child("a", "g", 10, 10)},
         {{"g", {0, 0, 120, 30}}}},
        {"max clamps hug",
         {group("g", 0, 0, 1, 1, with(kHugRow, {{"maxWidth", "50"}, {"minHeight", 90}})),
          child("a", "g", 100, 10)},
         {{"g", {0, 0, 50, 90}}}},
        {"negative and garbage gaps and paddings read as 0",
         {group("g", 0, 0, 1, 1,
                {{"direction", "horizontal"}, {"widthMode", "hug"}, {"heightMode", "hug"},
                 {"gap", -20}, {"padding", {-5, "x"}}}),
          child("a", "g", 10, 10), child("b", "g", 10, 10)},
         {{"g", {0, 0, 20, 10}}, {"b", {10, 0, 10, 10}}}},
    });
}

TEST(LayoutSolver, FillStretchAndDistribution) {
    // No size modes are given, so the groups built on this keep their stored width and height, and
    // free space exists to share out.
    const Json fixedRow = {{"direction", "horizontal"}, {"gap", 10}};
    // The fill child gets 200 - 50 - 50 - 2 x 10 = 80; under wrap it keeps its own 5. Stretching
    // leaves 60 - 5 - 15 = 40 inside the padding. With 60 free, space-between gives each of two
    // gaps 30, so b starts at 40. Space-around gives each of two items 30, half on either side,
    // hence 15 and 55. Space-evenly makes three gaps of 20, hence 20 and 60.
    runCases({
        {"fill child takes the free main length",
         {group("g", 0, 0, 200, 50, fixedRow), child("a", "g", 50, 10),
          child("f", "g", 5, 10, {{"layoutWidth", "fill"}}), child("b", "g", 50, 10)},
         {{"a", {0, 0, 50, 10}}, {"f", {60, 0, 80, 10}}, {"b", {150, 0, 50, 10}}}},
        {"with wrap the fill rule does not apply",
         {group("g", 0, 0, 200, 50, with(fixedRow, {{"wrap", true}})), child("a", "g", 50, 10),
          child("f", "g", 5, 10, {{"layoutWidth", "fill"}}), child("b", "g", 50, 10)},
         {{"f", {60, 0, 5, 10}}}},
        {"two fills split evenly",
         {group("g", 0, 0, 100, 50, {{"direction", "horizontal"}}),
          child("f1", "g", 1, 10, {{"layoutWidth", "fill"}}),
          child("f2", "g", 1, 10, {{"layoutWidth", "fill"}})},
         {{"f1", {0, 0, 50, 10}}, {"f2", {50, 0, 50, 10}}}},
        {"stretch and cross fill",
         {group("g", 0, 0, 100, 60, {{"direction", "horizontal"}, {"alignItems", "stretch"},
                                     {"padding", {{"top", 5}, {"bottom", 15}}}}),
          child("a", "g", 10, 10), child("b", "g", 10, 10)},
         {{"a", {0, 5, 10, 40}}, {"b", {10, 5, 10, 40}}}},
        {"cross fill without stretch",
         {group("g", 0, 0, 100, 60, {{"direction", "vertical"}}), child("a", "g", 10, 10),
          child("b", "g", 10, 10, {{"layoutWidth", "fill"}})},
         {{"a", {0, 0, 10, 10}}, {"b", {0, 10, 100, 10}}}},
        {"space-between with 60 free over three items",
         {group("g", 0, 0, 90, 10, {{"direction", "horizontal"}, {"justifyContent", "space-between"}}),
          child("a", "g", 10, 10), child("b", "g", 10, 10), child("c", "g", 10, 10)},
         {{"a", {0, 0, 10, 10}}, {"b", {40, 0, 10, 10}}, {"c", {80, 0, 10, 10}}}},
        {"space-between with one item adds nothing",
         {group("g", 0, 0, 90, 10, {{"direction", "horizontal"}, {"justifyContent", "space-between"}}),
          child("a", "g", 10, 10)},
         {{"a", {0, 0, 10, 10}}}},
        {"space-around", 
         {group("g", 0, 0, 80, 10, {{"direction", "horizontal"}, {"justifyContent", "space-around"}}),
          child("a", "g", 10, 10), child("b", "g", 10, 10)},
         {{"a", {15, 0, 10, 10}}, {"b", {55, 0, 10, 10}}}},
        {"space-evenly and centre",
         {group("g", 0, 0, 100, 10, {{"direction", "horizontal"}, {"justifyContent", "space-evenly"}}),
          child("a", "g", 20, 10), child("b", "g", 20, 10),
          group("h", 0, 100, 100, 10, {{"direction", "horizontal"}, {"justifyContent", "center"}}),
          child("c", "h", 20, 10)},
         {{"a", {20, 0, 20, 10}}, {"b", {60, 0, 20, 10}}, {"c", {40, 100, 20, 10}}}},
        {"end", 
         {group("g", 0, 0, 100, 10, {{"direction", "horizontal"}, {"justifyContent", "end"}}),
          child("a", "g", 20, 10)},
         {{"a", {80, 0, 20, 10}}}},
    });
}

TEST(LayoutSolver, WrapLinesAndContentAlignment) {
    // The width stays as stored and decides where lines break, while the height hugs the lines
    // that result.
    const Json wrapRow = {{"direction", "horizontal"}, {"wrap", true}, {"gap", 10},
                          {"crossGap", 4}, {"heightMode", "hug"}};
    // Two items need 40 + 10 + 40 = 90 of 100 and a third would need 140, so c opens a second line
    // at 20 + 4 = 24 and the height is 34. A null crossGap falls back to the gap of 10, giving 10
    // + 10 + 10 = 30. With alignContent end, the two lines fill 20 of 100 and start at 80. In the
    // last case a grows to its line's tallest item, 25, while c, alone in its line, stays at 5.
    runCases({
        {"three 40-wide items over 100 make two lines",
         {group("g", 0, 0, 100, 1, wrapRow), child("a", "g", 40, 10), child("b", "g", 40, 20),
          child("c", "g", 40, 10)},
         {{"g", {0, 0, 100, 34}}, {"a", {0, 0, 40, 10}}, {"b", {50, 0, 40, 20}},
          {"c", {0, 24, 40, 10}}}},
        {"cross gap defaults to the gap",
         {group("g", 0, 0, 100, 1, with(wrapRow, {{"crossGap", nullptr}})),
          child("a", "g", 60, 10), child("b", "g", 60, 10)},
         {{"g", {0, 0, 100, 30}}, {"b", {0, 20, 60, 10}}}},
        {"alignContent end in a fixed height",
         {group("g", 0, 0, 100, 100,
                {{"direction", "horizontal"}, {"wrap", true}, {"alignContent", "end"}}),
          child("a", "g", 60, 10), child("b", "g", 60, 10)},
         {{"a", {0, 80, 60, 10}}, {"b", {0, 90, 60, 10}}}},
        {"stretch within each line when wrapping",
         {group("g", 0, 0, 100, 100,
                {{"direction", "horizontal"}, {"wrap", true}, {"alignItems", "stretch"}}),
          child("a", "g", 60, 10), child("b", "g", 30, 25), child("c", "g", 60, 5)},
         {{"a", {0, 0, 60, 25}}, {"b", {60, 0, 30, 25}}, {"c", {0, 25, 60, 5}}}},
    });
}

TEST(LayoutSolver, NestedLayoutsAndDescendantsMoveTogether) {
    // An inner hug row inside an outer hug column, with a plain group of two rectangles.
    std::vector<NodePtr> nodes = {
        group("outer", 10, 10, 1, 1,
              {{"direction", "vertical"}, {"widthMode", "hug"}, {"heightMode", "hug"},
               {"gap", 5}, {"padding", 2}}),
        group("inner", 500, 500, 1, 1,
              {{"direction", "horizontal"}, {"widthMode", "hug"}, {"heightMode", "hug"}, {"gap", 1}},
              {{"parentId", "outer"}}),
        child("i1", "inner", 10, 10),
        child("i2", "inner", 20, 10),
        node("plain", "group", 300, 300, 30, 30, {{"parentId", "outer"}}),
        node("p1", "rect", 305, 310, 5, 5, {{"parentId", "plain"}}),
    };
    PageDocument out = laidOut(page(nodes));
    // The inner row must have its hugged size, 10 + 1 + 20 = 31 wide, before the outer column can
    // be measured or anything below it placed.
    EXPECT_EQ(boxOf(out, "inner"), (Rect{12, 12, 31, 10}));
    EXPECT_EQ(boxOf(out, "i1"), (Rect{12, 12, 10, 10}));
    EXPECT_EQ(boxOf(out, "i2"), (Rect{23, 12, 20, 10}));
    // Top 10, padding 2, the inner row's 10 and the gap of 5 put this group at y 27.
    EXPECT_EQ(boxOf(out, "plain"), (Rect{12, 27, 30, 30}));
    // Its group went from (300, 300) to (12, 27), and the same shift of (-288, -273) takes (305,
    // 310) to (17, 37).
    EXPECT_EQ(boxOf(out, "p1"), (Rect{17, 37, 5, 5})); // moved with its group
    // Across, 31 + 2 x 2 = 35; down, 2 + 10 + 5 + 30 + 2 = 49.
    EXPECT_EQ(boxOf(out, "outer"), (Rect{10, 10, 35, 49}));
}

TEST(LayoutSolver, HugInsideFillAndTextBoxWidth) {
    std::vector<NodePtr> nodes = {
        group("row", 0, 0, 300, 40, {{"direction", "horizontal"}, {"gap", 10}}),
        group("card", 0, 0, 1, 1,
              {{"direction", "vertical"}, {"widthMode", "hug"}, {"heightMode", "hug"},
               {"maxWidth", 150}, {"alignItems", "stretch"}},
              {{"parentId", "row"}, {"layoutWidth", "fill"}}),
        node("t", "text", 0, 0, 40, 20, {{"parentId", "card"}, {"text", "hello"}}),
        child("side", "row", 90, 40),
    };
    PageDocument out = laidOut(page(nodes));
    // The fill width 300 - 90 - 10 = 200 is clamped by the card's own maximum.
    EXPECT_EQ(boxOf(out, "card").width, 150);
    // Placed after the clamped width, 150 + 10; the 50 the card could not take stays free at the
    // end of the row.
    EXPECT_EQ(boxOf(out, "side").x, 160);
    // The card was sized by its parent on the width, so it stretches its text to it.
    EXPECT_EQ(boxOf(out, "t").width, 150);
    // The width is also written into the text's record as boxWidth. The fallback of -1 makes an
    // absent field fail the check.
    EXPECT_EQ(out.find("t")->number("boxWidth", -1), 150);
}

TEST(LayoutSolver, UnchangedLayoutReturnsTheSameDocument) {
    auto doc = std::make_shared<const PageDocument>(
        page({group("g", 0, 0, 1, 1, kHugRow), child("a", "g", 40, 20), node("z", "rect", 1, 1, 1, 1)}));
    auto first = layoutDocument(doc);
    ASSERT_TRUE(first.ok());
    // These checks compare document pointers, not contents. The first solve has work to do, as g
    // grows from 1 x 1 to 60 x 40, so it must return a new document.
    EXPECT_NE(first.value(), doc);
    EXPECT_EQ(first.value()->nodes[2], doc->nodes[2]); // untouched node shared
    auto second = layoutDocument(first.value());
    ASSERT_TRUE(second.ok());
    // Nothing is left to move, so the input pointer itself comes back, and a caller can detect "no
    // change" by comparing pointers.
    EXPECT_EQ(second.value(), first.value());
    auto plain = std::make_shared<const PageDocument>(page({node("r", "rect", 0, 0, 5, 5)}));
    // A page without any auto layout also comes back as the same pointer.
    EXPECT_EQ(layoutDocument(plain).value(), plain);
}

// Only a has a layout, but the parent links run from a to b and back, so the loop passes through a
// plain group. The error names a.
TEST(LayoutSolver, LoopsFailWithTheCycleError) {
    std::vector<NodePtr> nodes = {
        group("a", 0, 0, 10, 10, kHugRow, {{"parentId", "b"}}),
        group("b", 0, 0, 10, 10, nullptr, {{"parentId", "a"}}),
    };
    auto out = layoutDocument(page(nodes));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "auto-layout-cycle:a");
}

TEST(LayoutSolver, RotatedChildrenUseTheirTransformedBounds) {
    std::vector<NodePtr> nodes = {
        group("g", 0, 0, 1, 1, {{"direction", "horizontal"}, {"widthMode", "hug"}, {"heightMode", "hug"}}),
        child("r", "g", 20, 10, {{"rotation", 90}}),
        child("b", "g", 10, 10),
    };
    PageDocument out = laidOut(page(nodes));
    // Turned a quarter, the 20 x 10 box covers 10 x 20 about its centre.
    EXPECT_NEAR(boxOf(out, "g").width, 20, 1e-9);
    EXPECT_NEAR(boxOf(out, "g").height, 20, 1e-9);
    // The turned box covers 0 to 10 across and 0 to 20 down, so its centre is (5, 10). The stored
    // box is the unturned 20 x 10 about that centre, hence x = 5 - 10 = -5 and y = 10 - 5 = 5.
    EXPECT_NEAR(boxOf(out, "r").x, -5, 1e-9);
    EXPECT_NEAR(boxOf(out, "r").y, 5, 1e-9);
    // Follows the turned width of 10, not the stored 20.
    EXPECT_NEAR(boxOf(out, "b").x, 10, 1e-9);
}

TEST(LayoutSolver, DeepNestingAndWideGroupsFinish) {
    // 10 000 nested hug groups: no recursion, one pass.
    std::vector<NodePtr> deep;
    const int depth = 10000;
    for (int i = 0; i < depth; ++i) {
        Json extra = Json::object();
        // Each group is the child of the one before it; the first has no parent.
        if (i) extra["parentId"] = "g" + std::to_string(i - 1);
        deep.push_back(group("g" + std::to_string(i), 0, 0, 1, 1,
                             {{"direction", "vertical"}, {"widthMode", "hug"},
                              {"heightMode", "hug"}, {"padding", 1}},
                             extra));
    }
    deep.push_back(child("leaf", "g" + std::to_string(depth - 1), 5, 5));
    PageDocument out = laidOut(page(deep));
    // Each level adds 1 of padding on both sides, so the leaf's 5 grows to 20005 at the outermost
    // group, while the leaf itself moves in by 1 per level to 10000.
    EXPECT_EQ(boxOf(out, "g0").width, 5 + 2.0 * depth);
    EXPECT_EQ(boxOf(out, "leaf").x, depth);

    // Padding and gap are zeroed so that child i starts exactly at i and the total width equals
    // the number of children.
    std::vector<NodePtr> wide = {group("w", 0, 0, 1, 1, with(kHugRow, {{"padding", 0}, {"gap", 0}}))};
    for (int i = 0; i < 100000; ++i) wide.push_back(child("c" + std::to_string(i), "w", 1, 1));
    PageDocument wideOut = laidOut(page(wide));
    EXPECT_EQ(boxOf(wideOut, "w").width, 100000);
    EXPECT_EQ(boxOf(wideOut, "c99999").x, 99999);
}
