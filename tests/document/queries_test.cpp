/*
 * Exercises the read-only questions asked of a page document, and the builders that create its
 * nodes. The query tests share one JSON tree, parsed afresh by each test that needs it, so a test
 * may edit its copy without affecting another. Nodes lie in a flat list and are linked by
 * parentId, so hierarchy answers come from following those links. The builder tests check
 * defaults, and how boxes and relative coordinates are derived from the given geometry.
 */
#include "document/builders.h"
#include "document/queries.h"
#include "document/serialise.h"

#include <gtest/gtest.h>

using namespace zuv::doc;

namespace {

PageDocument doc(const char* json) {
    auto r = deserialiseDocument(Json::parse(json));
    // EXPECT is used because the ASSERT macros return without a value and so need a void function.
    EXPECT_TRUE(r.ok()) << r.error();
    return r.value();
}

// The nesting is top > inner > leaf and top > bool > member. Only top is hidden and only inner is
// locked, so the tests can tell an inherited state from a node's own. The other nodes have no
// parent.
const char* kTree = R"({"version": 2, "canvasId": "c", "width": 200, "height": 100, "nodes": [
  {"id": "img", "kind": "image", "x": 0, "y": 0, "width": 100, "height": 100},
  {"id": "top", "kind": "group", "x": 0, "y": 0, "width": 100, "height": 100, "visible": false},
  {"id": "inner", "kind": "group", "x": 0, "y": 0, "width": 50, "height": 50, "parentId": "top", "locked": true},
  {"id": "leaf", "kind": "rect", "x": 0, "y": 0, "width": 5, "height": 5, "parentId": "inner"},
  {"id": "bool", "kind": "boolean", "x": 0, "y": 0, "width": 5, "height": 5, "parentId": "top"},
  {"id": "member", "kind": "ellipse", "x": 0, "y": 0, "width": 5, "height": 5, "parentId": "bool"},
  {"id": "free", "kind": "text", "x": 10, "y": 60, "width": 5, "height": 5, "text": "b", "prompt": " sky "},
  {"id": "free2", "kind": "rect", "x": 100, "y": 20, "width": 5, "height": 5, "prompt": "sun"},
  {"id": "reg", "kind": "region", "x": 20, "y": 10, "width": 40, "height": 20, "label": "\n Logo \n\n big \n"}
]})";

} // namespace

TEST(Queries, Hierarchy) {
    PageDocument d = doc(kTree);
    auto ids = [](const std::vector<NodePtr>& v) {
        std::vector<std::string> out;
        for (auto& n : v)
            out.push_back(n->id());
        return out;
    };
    EXPECT_EQ(ids(groupChildren(d, "top")), (std::vector<std::string>{"inner", "bool"}));
    // Each child is followed by its own subtree; going level by level would put "bool" before
    // "leaf".
    EXPECT_EQ(ids(groupDescendants(d, "top")),
              (std::vector<std::string>{"inner", "leaf", "bool", "member"}));
    EXPECT_EQ(ids(booleanChildren(d, "bool")), (std::vector<std::string>{"member"}));
    // "top" does have children, but it is a plain group, so the boolean query returns none.
    EXPECT_TRUE(booleanChildren(d, "top").empty());

    const Node& leaf = *d.find("leaf");
    // The parent "inner" is visible; the answer comes from "top", two levels up, so the walk must
    // not stop at the direct parent.
    EXPECT_TRUE(isHiddenByGroup(d, leaf));
    EXPECT_TRUE(isLockedByGroup(d, leaf));
    EXPECT_FALSE(isInsideBooleanGroup(d, leaf));
    EXPECT_TRUE(isInsideBooleanGroup(d, *d.find("member")));
    EXPECT_EQ(topLevelGroupOf(d, leaf)->id(), "top");
    EXPECT_EQ(topLevelGroupOf(d, *d.find("free")), nullptr);
    EXPECT_FALSE(isLockedByGroup(d, *d.find("inner"))) << "its own lock is not an ancestor's";
}

TEST(Queries, RegionsPromptsAndImages) {
    PageDocument d = doc(kTree);
    auto regions = regionsOf(d);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].color, "#FF0000");
    EXPECT_EQ(regions[0].colorName, "Red");
    // Region boxes are fractions of the page: 20 / 200 = 0.1 for x and 20 / 100 = 0.2 for the
    // height.
    EXPECT_DOUBLE_EQ(regions[0].x, 0.1);
    EXPECT_DOUBLE_EQ(regions[0].height, 0.2);
    // Lines are trimmed and blank ones dropped; the first that remains is the name and the rest
    // are detail.
    auto parts = regionParts(regions[0].label);
    EXPECT_EQ(parts.name, "Logo");
    EXPECT_EQ(parts.detail, std::vector<std::string>{"big"});
    // A negative index must still give a colour from the palette rather than read outside it.
    EXPECT_EQ(getRegionColor(-13).hex, std::string("#FFFF00"));

    auto prompts = promptLayersOf(d);
    // Prompts are trimmed, and "sun" at y 20 precedes "sky" at y 60 although it comes later in the
    // node list.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].prompt, "sun") << "sorted by y";
    EXPECT_EQ(prompts[1].prompt, "sky");

    EXPECT_EQ(imageUnderRect(d, {50, 50, 10, 10})->id(), "img");
    EXPECT_EQ(imageUnderRect(d, {100, 0, 10, 10}), nullptr) << "touching edges have no area";
    PageDocument zero = d;
    // Fractions of a page with zero width are undefined, so no regions are reported.
    zero.header["width"] = 0;
    EXPECT_TRUE(regionsOf(zero).empty());
}

TEST(Queries, DescribeNode) {
    PageDocument d = doc(kTree);
    struct Case {
        Json node;
        const char* expected;
    };
    auto n = [](Json extra) {
        Json b = {{"id", "x"}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}};
        // Keys in extra replace the base ones, which is how a row turns the default rect into
        // another kind.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b[it.key()] = it.value();
        return b;
    };
    const Case cases[] = {
        {n({{"name", " Hero "}}), "Hero"},
        {n({{"kind", "text"}, {"text", "A long headline that goes on"}}), "A long headline th"},
        {n({{"kind", "text"}, {"text", "你好世界你好世界你好世界你好世界你好世界"}}),
         "你好世界你好世界你好世界你好世界你好"},
        {n({{"kind", "text"}, {"text", ""}}), "Text"},
        {n({{"kind", "path"}, {"pen", true}}), "Vector"},
        {n({{"kind", "path"}, {"poly", true}, {"polyKind", "star"}}), "Star"},
        {n({{"kind", "path"}, {"poly", true}}), "Polygon"},
        {n({{"kind", "path"}}), "Stroke"},
        {n({{"kind", "group"}, {"isFrame", true}}), "Frame"},
        {n({{"kind", "group"}}), "Group"},
        {n({{"kind", "boolean"}, {"operation", "exclude"}}), "Exclude overlap"},
        {n({{"kind", "adjustment"}}), "Adjustment layer"},
        {n({{"kind", "canvasInstance"}}), "Canvas instance"},
        {n({{"kind", "region"}}), "Region"},
    };
    // Text labels are cut at 18 characters, not bytes: the Chinese row keeps 18 of its 20
    // characters, which is 54 bytes of UTF-8. Names are trimmed, and empty text falls back to the
    // kind's label.
    for (const Case& c : cases)
        EXPECT_EQ(describeNode(*Node::make(c.node), 0), c.expected) << c.node.dump();
    // A kind without a label of its own is numbered from its zero-based index, so 4 gives "Layer
    // 5".
    EXPECT_EQ(describeNode(*Node::make(n({{"kind", "video"}})), 4), "Layer 5");
}

TEST(Queries, TextCaseAndEstimate) {
    // Title case lowers the rest of each word and keeps the double space.
    EXPECT_EQ(applyTextCase("hello  wORLD x", "title"), "Hello  World X");
    EXPECT_EQ(applyTextCase("MiXed", "upper"), "MIXED");
    EXPECT_EQ(applyTextCase("MiXed", "lower"), "mixed");
    EXPECT_EQ(applyTextCase("MiXed", "other"), "MiXed");

    TextSize latin = estimateTextSize("abcd", 10, 0);
    // Latin characters count 0.55 of the font size, so 4 * 5.5 = 22, and a row is 1.25 times the
    // font size. A wrap width of 0 means no wrapping.
    EXPECT_DOUBLE_EQ(latin.width, 22);
    EXPECT_DOUBLE_EQ(latin.height, 12.5);
    TextSize cjk = estimateTextSize("你好\nab", 10, 0);
    // CJK characters count a full font size: the first row is 2 * 10 = 20, wider than "ab" at 11,
    // and the widest row sets the width.
    EXPECT_DOUBLE_EQ(cjk.width, 20);
    EXPECT_DOUBLE_EQ(cjk.height, 25);
    TextSize wrapped = estimateTextSize("abcdefghij", 10, 20); // 55 wide -> 3 rows
    EXPECT_DOUBLE_EQ(wrapped.height, 37.5);
    TextSizeOptions metrics;
    metrics.measure = [](std::string_view, double) { return TextSize{10.2, 3.1}; };
    TextSize measured = estimateTextSize("x", 10, 0, metrics);
    // Sizes from a supplied measure function are rounded up, so 10.2 becomes 11 and 3.1 becomes 4.
    EXPECT_EQ(measured.width, 11);
    EXPECT_EQ(measured.height, 4);
}

TEST(Queries, SmallPredicates) {
    PageDocument d = doc(kTree);
    EXPECT_EQ(colourKeyOf(*createPathNode({{"points", {{0, 0}, {1, 1}}}})), "stroke");
    EXPECT_EQ(colourKeyOf(*createRectNode()), "fill");
    EXPECT_FALSE(supportsColour(*d.find("top")));
    EXPECT_TRUE(supportsColour(*createGroupNode({{"section", true}})));
    EXPECT_FALSE(supportsColour(*d.find("reg")));
    // Combining needs at least two nodes, and a text or locked node among them rules it out.
    EXPECT_TRUE(canCombine({createRectNode(), createEllipseNode()}));
    EXPECT_FALSE(canCombine({createRectNode()}));
    EXPECT_FALSE(canCombine({createRectNode(), createTextNode({{"text", "a"}})}));
    EXPECT_FALSE(canCombine({createRectNode(), createRectNode()->with({{"locked", true}})}));
    EXPECT_FALSE(hasBlendModes(d));
    PageDocument blended = d;
    blended.nodes.push_back(createRectNode()->with({{"blendMode", "multiply"}}));
    EXPECT_TRUE(hasBlendModes(blended));
    EXPECT_EQ(effectivePage(d), (Rect{0, 0, 200, 100}));
    // A crop in the header takes the place of the full page, including its origin.
    d.header["crop"] = {{"x", 5}, {"y", 5}, {"width", 10}, {"height", 20}};
    EXPECT_EQ(effectivePage(d), (Rect{5, 5, 10, 20}));
}

TEST(Builders, DefaultsAndBounds) {
    NodePtr rect = createRectNode();
    EXPECT_EQ(rect->id().size(), 36u);
    EXPECT_NE(createRectNode()->id(), rect->id());
    EXPECT_EQ(rect->json()["fill"], "#999999");
    EXPECT_EQ(rect->json()["blendMode"], "source-over");
    EXPECT_EQ(rect->json()["visible"], true);

    NodePtr path = createPathNode({{"points", {{10, 10}, {20, 30, 0.5}}}, {"strokeWidth", 4}});
    // Half the stroke is added on each side: x runs from 10 - 2 to 20 + 2 and y from 8 to 32,
    // hence 14 x 24. Points are then stored relative to that corner, so (10, 10) becomes (2, 2);
    // an optional third value is carried along unchanged.
    EXPECT_EQ(path->box(), (Rect{8, 8, 14, 24}));
    EXPECT_EQ(path->json()["points"][0], Json({2.0, 2.0}));
    EXPECT_EQ(path->json()["points"][1], Json({12.0, 22.0, 0.5}));
    EXPECT_EQ(path->json()["baseWidth"], 14);

    NodePtr dot = createPathNode({{"points", {{5, 5}}}, {"strokeWidth", 0}});
    EXPECT_EQ(dot->box(), (Rect{5, 5, 1, 1})) << "at least 1 x 1";

    // A curve bulging above its end points: bounds reach the extremum (y = -75).
    Json anchors = Json::array(
        {{{"x", 0}, {"y", 0}, {"out", {0, -100}}}, {{"x", 100}, {"y", 0}, {"in", {0, -100}}}});
    // The y control values are 0, -100, -100, 0, so at t = 0.5 the curve reaches 2 * 3/8 * -100 =
    // -75. Taking the handles as bounds would give -100.
    Rect pen = penAnchorsBounds(anchors);
    EXPECT_NEAR(pen.y, -75, 1e-9);
    EXPECT_NEAR(pen.height, 75, 1e-9);
    NodePtr penNode = createPenNode(anchors, "#000", 2);
    EXPECT_TRUE(penNode->flag("pen"));
    EXPECT_EQ(penNode->json()["strokeCap"], "round");
    // The first anchor moves from 0 to 0 - (-75) = 75. The stroke width of 2 adds no margin here,
    // unlike in createPathNode.
    EXPECT_NEAR(penNode->json()["points"][0]["y"].get<double>(), 75, 1e-9);

    NodePtr text = createTextNode({{"text", "Hi"}});
    EXPECT_EQ(text->json()["fontSize"], 32);
    EXPECT_EQ(text->json()["lineHeight"], 1.25);
    EXPECT_EQ(text->width(), 0);

    NodePtr a = createRectNode({{"x", 10}, {"y", 10}, {"width", 20}, {"height", 20}})
                    ->with({{"fill", "#123456"}});
    NodePtr b = createEllipseNode({{"x", 25}, {"y", 5}, {"width", 10}, {"height", 40}});
    NodePtr boolean = createBooleanNode({a, b}, "nand", "frame-1");
    // The union of both boxes: x from 10 to 35 and y from 5 to 45.
    EXPECT_EQ(boolean->box(), (Rect{10, 5, 25, 40}));
    // An unknown operation falls back to "union", and the fill is taken from the first source.
    EXPECT_EQ(boolean->json()["operation"], "union");
    EXPECT_EQ(boolean->json()["fill"], "#123456");
    EXPECT_EQ(*boolean->parentId(), "frame-1");
    ASSERT_EQ(boolean->json()["sources"].size(), 2u);
    // 25 - 10 = 15.
    EXPECT_EQ(boolean->json()["sources"][1]["x"], 15) << "relative to the boolean's box";
    EXPECT_EQ(boolean->json()["sources"][1]["type"], "ellipse");

    EXPECT_EQ(createVideoNode()->box(), (Rect{0, 0, 320, 180}));
    EXPECT_EQ(createImageNode({{"src", "blob:x"}, {"imageId", "img-1"}})->has("src"), false);
    EXPECT_EQ(createRegionNode({{"intent", "bogus"}})->json()["intent"], "place");
}
