/*
 * Checks that a pen path built from page-space anchors reads back at the same page positions,
 * whatever box, scale, rotation or shear its node carries. One triangle feeds the building,
 * insertion and rotated re-editing tests. Re-editing takes the anchors read off a node, changes
 * them and passes them to withPageAnchors, which returns a new node to be read again. The JSON
 * reader is tested on its own with damaged records.
 */
#include "path_test_support.h"

#include "document/builders.h"
#include "document/paths/path_errors.h"

#include <cmath>

namespace zuv::doc::paths {
namespace {

using namespace test;

PenAnchors triangle() {
    return {corner(100, 100), corner(200, 100), corner(150, 180)};
}

TEST(BuildPenNode, StrokedPathBoxIncludesHalfTheStroke) {
    NodePtr n = buildPenNode(triangle(), PenStyle{"#112233", 4, std::nullopt});
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->flag("pen"));
    EXPECT_EQ(n->kind(), NodeKind::Path);
    EXPECT_EQ(n->string("stroke"), "#112233");
    EXPECT_EQ(n->number("strokeWidth", 0), 4);
    EXPECT_EQ(n->string("fill"), "transparent");
    // The anchors span 100 to 200 in x and 100 to 180 in y. A stroke of 4 adds 2 on each side,
    // which gives 98, 98 and a size of 104 by 84.
    EXPECT_EQ(n->box(), (Rect{98, 98, 104, 84}));
    // The base equals the width of the new box, so the stored points start out at scale 1.
    EXPECT_EQ(n->number("baseWidth", 0), 104);
    expectSameAnchors(readPageAnchors(*n), triangle());
}

TEST(BuildPenNode, ShapeModeFillsAndTooFewAnchorsGiveNothing) {
    NodePtr n = buildPenNode(triangle(), PenStyle{"#D4D4D4", 1, "#D4D4D4"});
    ASSERT_TRUE(n);
    EXPECT_EQ(n->string("fill"), "#D4D4D4");
    EXPECT_DOUBLE_EQ(n->number("fillOpacity", 0), 0.85);
    // A single anchor makes no path, and the result is a null pointer rather than an empty node.
    EXPECT_FALSE(buildPenNode({corner(1, 1)}, {}));
    EXPECT_FALSE(buildPenNode({}, {}));
}

TEST(AddPenNode, GoesIntoTheFrameUnderTheFirstAnchor) {
    NodePtr frame = createGroupNode({{"x", 50}, {"y", 50}, {"width", 300}, {"height", 300}})
                        ->with({{"isFrame", true}, {"name", "Frame"}});
    ASSERT_TRUE(frame);
    PageDocument d = pageWith({frame});
    auto r = addPenNode(d, triangle(), {});
    ASSERT_TRUE(r) << r.error();
    const Node* pen = r->doc.find(r->id);
    ASSERT_TRUE(pen);
    ASSERT_TRUE(pen->parentId());
    EXPECT_EQ(*pen->parentId(), frame->id());
    // Outside the frame: top level.
    PenAnchors away = triangle();
    // The first anchor moves to 600, 400, past the frame's right and bottom edges at 350.
    for (PenAnchor& a : away)
        a.p = a.p + Point{500, 300};
    auto top = addPenNode(d, away, {});
    ASSERT_TRUE(top);
    EXPECT_FALSE(top->doc.find(top->id)->parentId());
    auto none = addPenNode(d, {corner(0, 0)}, {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), kTooFewAnchors);
}

// Rotation turns about the centre of the box, so a box that grows on one side moves that centre.
// The stored points have to be worked out again, or the untouched anchors would shift on the page.
TEST(WithPageAnchors, RotatedAndShearedPathsDoNotJump) {
    struct Case {
        double rotation, shear;
        bool flip;
    } cases[] = {{0, 0, false}, {30, 0, false}, {-75, 20, false}, {140, -35, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        Json patch = {{"rotation", c.rotation}, {"shear", c.shear}};
        if (c.flip) patch["flipH"] = true;
        NodePtr n = penNode(triangle(), patch);
        ASSERT_TRUE(n);
        PenAnchors page = readPageAnchors(*n);
        // Drag one anchor far out, so the box grows on one side only.
        page[2].p = page[2].p + Point{120, 90};
        page[1].out = Point{40, -30};
        NodePtr moved = withPageAnchors(*n, page);
        ASSERT_TRUE(moved);
        EXPECT_DOUBLE_EQ(moved->rotation(), n->rotation());
        EXPECT_DOUBLE_EQ(moved->shear(), n->shear());
        expectSameAnchors(readPageAnchors(*moved), page);
        EXPECT_NE(moved->box(), n->box());
        // Stored points sit inside the new box.
        for (const PenAnchor& q : readLocalAnchors(*moved)) {
            // The margin of 1e-9 absorbs rounding from the trip through rotation and shear.
            EXPECT_GE(q.p.x, -1e-9);
            EXPECT_LE(q.p.x, moved->width() + 1e-9);
        }
    }
}

TEST(WithPageAnchors, ScaledStoredPointsAndRefusals) {
    // Points stored at base 10 x 10 drawn in a 100 x 50 box.
    Json record = createPenNode(Json::array(), "#fff", 0)->json();
    record["x"] = 0;
    record["y"] = 0;
    record["width"] = 100;
    record["height"] = 50;
    record["baseWidth"] = 10;
    record["baseHeight"] = 10;
    record["points"] = Json::array({{{"x", 0}, {"y", 0}, {"out", {1, 0}}}, {{"x", 10}, {"y", 10}}});
    NodePtr n = Node::make(record);
    ASSERT_TRUE(n);
    PenAnchors page = readPageAnchors(*n);
    ASSERT_EQ(page.size(), 2u);
    // The scale is 100 / 10 = 10 across and 50 / 10 = 5 down, so the stored point 10, 10 lands at
    // 100, 50.
    expectNear(page[1].p, {100, 50});
    expectNear(*page[0].out, {10, 0});
    NodePtr again = withPageAnchors(*n, page);
    ASSERT_TRUE(again);
    // Writing anchors back resets the base to the new box, so the old scale is gone while the page
    // positions stay.
    EXPECT_EQ(again->number("baseWidth", 0), again->width());
    expectSameAnchors(readPageAnchors(*again), page);
    EXPECT_FALSE(withPageAnchors(*n, {}));
    NodePtr rect = createRectNode({{"width", 10}, {"height", 10}});
    EXPECT_FALSE(withPageAnchors(*rect, page));
}

TEST(AnchorsFromJson, BadRecordsAreDroppedOrDefaulted) {
    // Two of the seven entries survive, because x and y must both be numbers. The first keeps its
    // position but loses both handles and its close flag, which have the wrong length or type.
    Json points = Json::parse(R"([
        {"x": 1, "y": 2, "in": [1, "a"], "out": [3], "close": "yes"},
        {"x": "1", "y": 2},
        {"x": null, "y": 2},
        [1, 2],
        null,
        {"x": 5, "y": 6, "in": [-1, -2], "out": [1, 2, 3], "moveTo": true},
        {"y": 3}
    ])",
                              nullptr, false);
    // Parsing runs with exceptions off, so a syntax error would show up only as a discarded value.
    ASSERT_FALSE(points.is_discarded());
    PenAnchors a = anchorsFromJson(points);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_FALSE(a[0].in || a[0].out || a[0].close);
    expectNear(*a[1].in, {-1, -2});
    expectNear(*a[1].out, {1, 2});
    EXPECT_TRUE(a[1].moveTo);
    EXPECT_TRUE(anchorsFromJson(Json("points")).empty());
    EXPECT_TRUE(anchorsFromJson(Json::object()).empty());
}

} // namespace
} // namespace zuv::doc::paths
