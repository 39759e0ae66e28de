/*
 * Checks how a child's stored constraints are read and how they place the child when its frame or
 * page changes size. Tables cover the reading of loose JSON and the box arithmetic on plain
 * rectangles. The later tests run the same rules through whole documents, where a resized frame
 * passes its change down to nested children. Boxes are in page coordinates throughout, so moving a
 * frame changes its children's stored positions too.
 */
#include "document/layout/constraints.h"
#include "document/layout/frame_resize.h"

#include "layout_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zuv::doc;
using namespace zuv::doc::layout;
using namespace zuv::doc::testing;

TEST(LayoutConstraints, ValuesAndAliases) {
    using H = HorizontalConstraint;
    using V = VerticalConstraint;
    struct Case {
        Json record;
        H h;
        V v;
    };
    // Case, outer spaces and the separator in a two-sided name do not matter. A word from the
    // other axis maps by its end: "top" reads as left, and "right" given vertically reads as
    // bottom. Unknown words and values that are not strings fall back to left and top.
    const std::vector<Case> cases = {
        {nullptr, H::Left, V::Top},
        {Json::object(), H::Left, V::Top},
        {{{"horizontal", " Right "}, {"vertical", "BOTTOM"}}, H::Right, V::Bottom},
        {{{"horizontal", "left-right"}, {"vertical", "top_bottom"}}, H::LeftRight, V::TopBottom},
        {{{"horizontal", "stretch"}, {"vertical", "fill"}}, H::LeftRight, V::TopBottom},
        {{{"horizontal", "centre"}, {"vertical", "middle"}}, H::Center, V::Center},
        {{{"horizontal", "scale"}, {"vertical", "Scale"}}, H::Scale, V::Scale},
        {{{"horizontal", "top"}, {"vertical", "left"}}, H::Left, V::Top},
        {{{"horizontal", "sideways"}, {"vertical", "right"}}, H::Left, V::Bottom},
        {{{"horizontal", 3}, {"vertical", true}}, H::Left, V::Top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.dump());
        Constraints got = normalizeConstraints(&c.record);
        EXPECT_EQ(got.horizontal, c.h);
        EXPECT_EQ(got.vertical, c.v);
        // Writing the result and reading it back must give the same constraints, so the stored
        // spelling has to be one the reader accepts.
        Json stored = constraintsJson(got);
        EXPECT_EQ(normalizeConstraints(&stored), got);
    }
}

TEST(LayoutConstraints, PlacementWhenAFrameGrowsFrom100To200) {
    using H = HorizontalConstraint;
    struct Case {
        H h;
        double x, width;
    };
    // Child at offset 10, 20 wide.
    const std::vector<Case> cases = {{H::Left, 10, 20},      {H::Right, 110, 20},
                                     {H::Center, 60, 20},    {H::LeftRight, 10, 120},
                                     {H::Scale, 20, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.h));
        Rect r = placeWithConstraints({10, 5, 20, 5}, {0, 0, 100, 50}, {0, 0, 200, 50},
                                      {c.h, VerticalConstraint::Top});
        EXPECT_DOUBLE_EQ(r.x, c.x);
        EXPECT_DOUBLE_EQ(r.width, c.width);
        EXPECT_DOUBLE_EQ(r.y, 5);
    }
}

TEST(LayoutConstraints, EdgeCasesNeverGoNegativeOrNonFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Rect child, before, after;
        Constraints c;
        Rect expected;
    };
    using H = HorizontalConstraint;
    using V = VerticalConstraint;
    // Scaling from a zero size has no ratio, so the child is kept. In the shrinking case the right
    // gap is 70, and 40 - 10 - 70 = -40 stops at 0. The child with a NaN width becomes an empty
    // box at 0, 0, whose gap of 10 to the right edge gives 5 + 20 - 10 = 15.
    const std::vector<Case> cases = {
        {"scale from a zero-wide frame keeps the child", {5, 5, 10, 10}, {0, 0, 0, 0},
         {0, 0, 50, 50}, {H::Scale, V::Scale}, {5, 5, 10, 10}},
        {"shrinking leftRight stops at 0", {10, 0, 20, 10}, {0, 0, 100, 10}, {0, 0, 40, 10},
         {H::LeftRight, V::TopBottom}, {10, 0, 0, 10}},
        {"non-finite container keeps the box", {1, 2, 3, 4}, {0, 0, inf, 10}, {0, 0, 5, 5},
         {H::Right, V::Bottom}, {1, 2, 3, 4}},
        {"non-finite child reads as empty", {1, 2, nan, 4}, {0, 0, 10, 10}, {5, 5, 20, 20},
         {H::Right, V::Bottom}, {15, 15, 0, 0}},
        {"negative sizes read as 0", {0, 0, -10, 10}, {0, 0, 100, 100}, {0, 0, 200, 100},
         {H::Scale, V::Top}, {0, 0, 0, 10}},
        {"moving the frame moves the child", {12, 12, 5, 5}, {10, 10, 50, 50},
         {110, 210, 50, 50}, {H::Left, V::Top}, {112, 212, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placeWithConstraints(c.child, c.before, c.after, c.c), c.expected);
    }
}

TEST(LayoutConstraints, SetAndClearLeaveEqualRecordsAlone) {
    PageDocument doc = page({node("a", "rect", 0, 0, 10, 10)});
    // Setting one axis stores a complete record: the name is put in its standard spelling and the
    // absent vertical is filled in as top.
    PageDocument set = setConstraints(doc, "a", {{"horizontal", "RIGHT"}});
    EXPECT_EQ(set.find("a")->json()["constraints"],
              (Json{{"horizontal", "right"}, {"vertical", "top"}}));
    // The unknown vertical "x" reads as top, so this asks for what is already stored and the node
    // must come out equal.
    PageDocument again = setConstraints(set, "a", {{"horizontal", "right"}, {"vertical", "x"}});
    EXPECT_EQ(again.nodes[0], set.nodes[0]);
    PageDocument cleared = clearConstraints(set, "a");
    EXPECT_FALSE(cleared.find("a")->has("constraints"));
    // Clearing a node that has no constraints leaves it as it was.
    EXPECT_EQ(clearConstraints(cleared, "a").nodes[0], cleared.nodes[0]);
}

TEST(LayoutConstraints, FrameResizeMovesChildrenAndDescendants) {
    PageDocument doc = page({
        node("f", "group", 0, 0, 100, 100, {{"isFrame", true}}),
        node("right", "rect", 80, 10, 10, 10,
             {{"parentId", "f"}, {"constraints", {{"horizontal", "right"}}}}),
        node("free", "rect", 10, 10, 10, 10, {{"parentId", "f"}}),
        node("inner", "group", 20, 20, 40, 40,
             {{"parentId", "f"}, {"constraints", {{"horizontal", "leftRight"}}}}),
        node("deep", "rect", 50, 30, 10, 10,
             {{"parentId", "inner"}, {"constraints", {{"horizontal", "right"}}}}),
    });
    // The patch mixes box fields with an ordinary one; the name must be applied along with the
    // resize.
    PageDocument out = frameResized(doc, "f", {{"x", 10}, {"width", 200}, {"name", "Wide"}});
    EXPECT_EQ(boxOf(out, "f"), (Rect{10, 0, 200, 100}));
    // The right gap was 100 - 80 - 10 = 10 and the frame's new right edge is 210, so x is 210 - 10
    // - 10 = 190.
    EXPECT_EQ(boxOf(out, "right"), (Rect{190, 10, 10, 10}));
    // Without constraints a child acts as left and top, so it follows the frame's move of 10 and
    // keeps its size.
    EXPECT_EQ(boxOf(out, "free"), (Rect{20, 10, 10, 10}));
    // Gaps of 20 on the left and 40 on the right are kept, leaving 200 - 20 - 40 = 140.
    EXPECT_EQ(boxOf(out, "inner"), (Rect{30, 20, 140, 40}));
    // This child is placed against the new box of inner, not that of f. It touched the right edge
    // of inner at 60, and that edge is now 30 + 140 = 170, so x is 160. The parent must therefore
    // be placed first.
    EXPECT_EQ(boxOf(out, "deep"), (Rect{160, 30, 10, 10}));
    EXPECT_EQ(out.find("f")->string("name"), "Wide");
    // An in-flow child of an auto-layout frame ignores its constraints.
    PageDocument al = page({
        node("f", "group", 0, 0, 100, 100, {{"autoLayout", {{"direction", "vertical"}}}}),
        node("c", "rect", 80, 0, 10, 10,
             {{"parentId", "f"}, {"constraints", {{"horizontal", "right"}}}}),
    });
    // Outside auto layout the right constraint would have moved this child to 180.
    EXPECT_EQ(boxOf(frameResized(al, "f", {{"width", 200}}), "c").x, 80);
    // The frame is already 100 wide, so no node may change.
    EXPECT_EQ(frameResized(doc, "f", {{"width", 100}}).nodes, doc.nodes);
}

TEST(LayoutConstraints, PageResizes) {
    PageDocument doc = page({node("a", "rect", 100, 100, 50, 50,
                                  {{"constraints", {{"horizontal", "right"}, {"vertical", "bottom"}}}}),
                             node("b", "rect", 10, 10, 10, 10)},
                            400, 300);
    // Page sizes are held within limits: 10000 comes down to 8192 and 50 is raised to 64.
    PageDocument clamped = documentResized(doc, 10000, 50);
    EXPECT_EQ(clamped.width(), 8192);
    EXPECT_EQ(clamped.height(), 64);
    // Sizes are rounded to whole numbers before comparing, so 400.2 by 299.6 is still 400 by 300
    // and nothing moves.
    EXPECT_EQ(documentResized(doc, 400.2, 299.6).nodes, doc.nodes);

    // The second and fourth flags pick the right and bottom edges, which move out by 100 and 50.
    // Node a keeps its gaps of 250 and 150 to them, while b stays put.
    PageDocument edges = documentEdgesResized(doc, {false, true, false, true}, 100, 50, false);
    EXPECT_EQ(edges.width(), 500);
    EXPECT_EQ(edges.height(), 350);
    EXPECT_EQ(boxOf(edges, "a"), (Rect{200, 150, 50, 50}));
    EXPECT_EQ(boxOf(edges, "b"), (Rect{10, 10, 10, 10}));
    // Moving the left edge 1000 to the right would leave a negative width, so the page stops at
    // the minimum.
    PageDocument tiny = documentEdgesResized(doc, {true, false, false, false}, 1000, 0, false);
    EXPECT_EQ(tiny.width(), MIN_DOC_SIZE);

    // Scaling by width uses 800 / 400 = 2 on both axes and on the text's own measures, although
    // the page height stays 300.
    PageDocument scaled = documentResized(
        page({node("t", "text", 10, 10, 100, 20,
                   {{"fontSize", 10}, {"letterSpacing", 2}, {"strokeWidth", 1},
                    {"cornerRadius", {{"tl", 2}, {"tr", 2}, {"br", 2}, {"bl", 2}}}})},
             400, 300),
        800, 300, ScaleMode::Width);
    const Node& t = *scaled.find("t");
    EXPECT_EQ(scaled.width(), 800);
    EXPECT_EQ(t.box(), (Rect{20, -130, 200, 40})); // centred vertically: oy = (300 - 600) / 2
    EXPECT_EQ(t.number("fontSize", 0), 20);
    EXPECT_EQ(t.number("letterSpacing", 0), 4);
    EXPECT_EQ(t.number("strokeWidth", 0), 2);
    // Four equal corners are stored as a single number after scaling.
    EXPECT_EQ(t.json()["cornerRadius"], 4);
}
