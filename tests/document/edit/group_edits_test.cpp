/*
 * Checks the structural edits as plain functions on a document, without an editor: inserting,
 * grouping, framing, ungrouping, releasing booleans, moving into a group and inserting at a point.
 * Each test builds a small page, passes it in with a selection or a list of ids, and reads the new
 * document, the new selection and the changed flag from the outcome. The input page is often used
 * again after a call, so the tests rely on edits leaving it alone. Results are stated as the ids
 * in list order, bottom to top, plus parent and clip links, and refusals as error codes.
 */
#include "document/edit/edit_errors.h"
#include "document/edit/structure_edits.h"

#include "edit_fixture.h"

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::edit;
using namespace zuv::doc::testing;

namespace {

// The nodes are the page before the insert, in list order, and expected is the whole order
// afterwards. The inserted node must not be null, because the loop reads its id to check the
// selection.
struct InsertCase {
    const char* name;
    std::vector<NodePtr> nodes;
    NodePtr inserted;
    const char* expected;
};

} // namespace

// Two placement rules meet here. A node without a parent goes just below the first region, or last
// if there is none; a child goes after the last descendant of its parent. In the nested case m is
// only a grandchild of g, but it still belongs to the block, so n lands at index 3 and not right
// after h. Where the rules conflict the region wins: r is a member of g, yet n goes below it.
TEST(EditInsert, PlacesNodesByParentAndRegions) {
    const InsertCase cases[] = {
        {"empty page", {}, rect("n"), "n"},
        {"no region goes last", {rect("a"), rect("b")}, rect("n"), "a b n"},
        {"below the first of two regions", {rect("a"), node("region", "r1"), node("region", "r2")},
         rect("n"), "a n r1 r2"},
        {"a region goes last", {rect("a"), node("region", "r1")}, node("region", "r2"), "a r1 r2"},
        {"child above the group's members",
         {group("g"), rect("m1", {{"parentId", "g"}}), rect("m2", {{"parentId", "g"}}), rect("z")},
         rect("n", {{"parentId", "g"}}), "g m1 m2 n z"},
        {"child of a nested block",
         {group("g"), group("h", {{"parentId", "g"}}), rect("m", {{"parentId", "h"}}), rect("z")},
         rect("n", {{"parentId", "g"}}), "g h m n z"},
        {"child never above the first region",
         {group("g"), node("region", "r", {{"parentId", "g"}})}, rect("n", {{"parentId", "g"}}),
         "g n r"},
        {"missing parent counts as none", {rect("a"), node("region", "r")},
         rect("n", {{"parentId", "ghost"}}), "a n r"},
    };
    for (const InsertCase& c : cases) {
        auto out = insertNode(page(c.nodes), c.inserted);
        ASSERT_TRUE(out.ok()) << c.name << ": " << out.error();
        EXPECT_EQ(order(out->doc), c.expected) << c.name;
        EXPECT_TRUE(out->changed) << c.name;
        // The new node replaces the selection, so a caller can act on it straight away.
        EXPECT_EQ(out->selection.ids, std::vector<std::string>{c.inserted->id()}) << c.name;
    }
}

TEST(EditInsert, RefusesATakenIdAndLeavesTheDocument) {
    PageDocument doc = page({rect("a")});
    auto out = insertNode(doc, rect("a"));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), kBadTarget);
    // A missing node is reported through the result too, with a different code from the taken id.
    EXPECT_EQ(insertNode(doc, nullptr).error(), kInvalidResult);
}

// The new group takes the place in the tree that its members had: it becomes a child of their
// shared parent, and they become its children.
TEST(EditGroup, GroupsOutermostNodesUnderTheirCommonParent) {
    PageDocument doc = page({group("outer"), rect("a", {{"parentId", "outer"}}, 10, 20, 10, 10),
                             rect("b", {{"parentId", "outer"}}, 40, 5, 20, 5), rect("c")});
    // The ids are given as b, a on purpose. The expected order still has a before b, so members
    // keep their document order whatever the order of selection.
    auto out = groupSelection(doc, sel({"b", "a"}), {false, false, "Pair"});
    ASSERT_TRUE(out.ok()) << out.error();
    // The id is made by the edit, so the test has to read it from the selection before it can
    // state the order.
    const std::string g = out->selection.ids.front();
    EXPECT_EQ(out->selection.groupId, g);
    EXPECT_EQ(order(out->doc), "outer " + g + " a b c");
    const Node* made = out->doc.find(g);
    ASSERT_NE(made, nullptr);
    // The union of the members' boxes: a covers 10 to 20 by 20 to 30 and b covers 40 to 60 by 5 to
    // 10, which together give 10 to 60 by 5 to 30, a width of 50 and a height of 25.
    EXPECT_EQ(made->box(), (Rect{10, 5, 50, 25}));
    EXPECT_EQ(made->string("name"), "Pair");
    EXPECT_EQ(parentOf(out->doc, g), "outer");
    EXPECT_EQ(parentOf(out->doc, "a"), g);
    EXPECT_EQ(parentOf(out->doc, "b"), g);
    EXPECT_EQ(out->doc.nodes.back(), doc.nodes.back()); // untouched nodes are shared
    expectConsistent(out->doc);
}

TEST(EditGroup, RefusalsTable) {
    struct Case {
        const char* name;
        std::vector<NodePtr> nodes;
        std::vector<std::string> selected;
        GroupOptions options;
        const char* code;
    };
    // Selecting g together with its member a leaves one outermost node, which is too few for a
    // plain group. In the group frame case a is not locked itself; the lock comes from its parent
    // g. That case asks for a frame, which accepts a single node, so the count cannot be what
    // refuses it.
    const Case cases[] = {
        {"nothing selected", {rect("a")}, {}, {}, kNoSelection},
        {"one node for a group", {rect("a"), rect("b")}, {"a"}, {}, kTooFewNodes},
        {"a member and its own group count once",
         {group("g"), rect("a", {{"parentId", "g"}})}, {"g", "a"}, {}, kTooFewNodes},
        {"locked node", {rect("a", {{"locked", true}}), rect("b")}, {"a", "b"}, {}, kNodeLocked},
        {"locked by group frame",
         {group("g", {{"locked", true}}), rect("a", {{"parentId", "g"}})}, {"a"}, {false, true, {}},
         kNodeLocked},
        {"regions", {node("region", "r1"), node("region", "r2")}, {"r1", "r2"}, {}, kRegion},
    };
    for (const Case& c : cases) {
        auto out = groupSelection(page(c.nodes), sel(c.selected), c.options);
        ASSERT_FALSE(out.ok()) << c.name;
        EXPECT_EQ(out.error(), c.code) << c.name;
    }
}

// A frame may hold one node, unlike a plain group, and its box comes from the node as drawn, after
// rotation.
TEST(EditGroup, FramingOneNodeSpansItsTransformedBoundsWithoutClipping) {
    PageDocument doc = page({rect("a", {{"rotation", 45}}, 0, 0, 10, 10)});
    auto out = frameSelection(doc, sel({"a"}));
    ASSERT_TRUE(out.ok()) << out.error();
    const Node* frame = out->doc.find(out->selection.ids.front());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isFrame());
    // A square with side 10 turned by 45 degrees is as wide as its diagonal, 10 times 1.4142. It
    // turns about its centre at 5, so the left edge lies half a diagonal to the left of that, at
    // about -2.071.
    EXPECT_NEAR(frame->width(), 14.142, 1e-3);
    EXPECT_NEAR(frame->x(), 5 - 7.071, 1e-3);
    // The frame adds nothing visible of its own: a transparent fill, a hidden stroke and no
    // clipping of its content, so wrapping a node keeps the look of the page.
    EXPECT_EQ(frame->string("fill"), "transparent");
    EXPECT_FALSE(frame->flag("clipContent"));
    EXPECT_TRUE(frame->flag("strokeHidden"));
    EXPECT_EQ(parentOf(out->doc, "a"), frame->id());
    // A plain group of one node is refused; a section takes the given name.
    EXPECT_EQ(groupSelection(doc, sel({"a"})).error(), kTooFewNodes);
    PageDocument two = page({rect("a"), rect("b")});
    auto section = createSection(two, sel({"a", "b"}), "Section");
    ASSERT_TRUE(section.ok());
    const Node* s = section->doc.find(section->selection.ids.front());
    EXPECT_TRUE(s->isSection());
    EXPECT_EQ(s->string("name"), "Section");
}

// The queries have to give the same answer as the edits would: one node can be framed but not
// grouped, a locked node cannot be framed, and a plain rect has nothing to ungroup.
TEST(EditGroup, QueriesAgreeWithTheEdits) {
    PageDocument doc = page({rect("a"), rect("b"), rect("c", {{"locked", true}})});
    EXPECT_TRUE(canGroupSelection(doc, sel({"a", "b"})));
    EXPECT_FALSE(canGroupSelection(doc, sel({"a"})));
    EXPECT_TRUE(canFrameSelection(doc, sel({"a"})));
    EXPECT_FALSE(canFrameSelection(doc, sel({"c"})));
    EXPECT_FALSE(canUngroupSelection(doc, sel({"a"})));
}

TEST(EditUngroup, MembersMoveToTheNearestSurvivingAncestor) {
    // Here c is clipped to inner without being its member, so it shows what happens to a clip link
    // when its base disappears.
    PageDocument doc = page({group("outer"), group("inner", {{"parentId", "outer"}}),
                             rect("a", {{"parentId", "inner"}}), rect("b", {{"parentId", "inner"}}),
                             rect("c", {{"clipTo", "inner"}})});
    auto out = ungroupSelection(doc, {{"inner"}, {}});
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(order(out->doc), "outer a b c");
    EXPECT_EQ(parentOf(out->doc, "a"), "outer");
    EXPECT_EQ(parentOf(out->doc, "b"), "outer");
    EXPECT_EQ(clipOf(out->doc, "c"), ""); // the clip base went with the container
    // The freed members become the selection. Since c was not a member, it is left out.
    EXPECT_EQ(out->selection.ids, (std::vector<std::string>{"a", "b"}));
    // Ungrouping both levels leaves the members at the top level.
    auto both = ungroupSelection(doc, {{"outer", "inner"}, {}});
    // With both containers gone the search for a new parent has to climb past inner and outer, so
    // a and b end with no parent instead of a link to a removed node.
    ASSERT_TRUE(both.ok());
    EXPECT_EQ(order(both->doc), "a b c");
    EXPECT_EQ(parentOf(both->doc, "a"), "");
}

TEST(EditUngroup, LockedContainersAndLockedMembersStay) {
    // The two groups are held back for different reasons: g is locked itself, while h is unlocked
    // but has the locked member b.
    PageDocument doc = page({group("g", {{"locked", true}}), rect("a", {{"parentId", "g"}}),
                             group("h"), rect("b", {{"parentId", "h"}, {"locked", true}}),
                             rect("c")});
    auto out = ungroupSelection(doc, {{"g", "h"}, {}});
    ASSERT_TRUE(out.ok());
    // Locked containers are skipped, not refused, so the call succeeds with nothing changed. Only
    // the empty selection below gives an error.
    EXPECT_FALSE(out->changed);
    EXPECT_EQ(order(out->doc), order(doc));
    EXPECT_EQ(ungroupSelection(doc, {}).error(), kNoSelection);
}

TEST(EditUngroup, ReleasingABooleanFreesItsMembersWithTheirGeometry) {
    PageDocument doc = page({node("boolean", "b", {{"operation", "union"}}, 0, 0, 30, 30),
                             rect("r1", {{"parentId", "b"}}, 0, 0, 20, 20),
                             node("ellipse", "e1", {{"parentId", "b"}}, 10, 10, 20, 20),
                             group("g"), rect("m", {{"parentId", "g"}})});
    auto out = releaseBoolean(doc, {{"b", "g"}, {}}); // the plain group is not a boolean
    ASSERT_TRUE(out.ok()) << out.error();
    // Only the boolean is dissolved. The group g was in the same selection but stays, and m
    // remains its member.
    EXPECT_EQ(order(out->doc), "r1 e1 g m");
    // Members hold page coordinates, so releasing them needs no shift and the ellipse keeps its
    // box.
    EXPECT_EQ(out->doc.find("e1")->box(), (Rect{10, 10, 20, 20}));
    EXPECT_EQ(parentOf(out->doc, "m"), "g");
}

// Only a is named, but a-clip travels with it because it is clipped to a. Leaving it behind would
// put it below its clip base, which expectConsistent rejects.
TEST(EditMoveIntoGroup, MovesTheBlockAfterTheTargetsDescendants) {
    PageDocument doc = page({rect("a"), rect("a-clip", {{"clipTo", "a"}}), group("g"),
                             rect("m", {{"parentId", "g"}}), rect("z")});
    auto out = moveIntoGroup(doc, {"a"}, "g");
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(order(out->doc), "g m a a-clip z");
    EXPECT_EQ(parentOf(out->doc, "a"), "g");
    EXPECT_EQ(clipOf(out->doc, "a-clip"), "a");
    expectConsistent(out->doc);
}

TEST(EditMoveIntoGroup, RefusesCyclesLocksAndNonContainers) {
    PageDocument doc = page({group("g"), group("h", {{"parentId", "g"}}),
                             rect("m", {{"parentId", "h"}}), rect("x", {{"locked", true}}),
                             rect("r"), group("lockedGroup", {{"locked", true}})});
    struct Case {
        std::vector<std::string> ids;
        const char* target;
        const char* code;
    };
    // Each row breaks one rule, on either side of the move: the moved node can be missing, locked,
    // already a member or an ancestor of the target, and the target can be missing, locked or not
    // a container.
    const Case cases[] = {
        {{"g"}, "h", kParentCycle},        // a group into its own member
        {{"g"}, "g", kParentCycle},        // into itself
        {{"m"}, "h", kAlreadyMember},
        {{"x"}, "g", kNodeLocked},
        {{"r"}, "m", kNotContainer},
        {{"r"}, "lockedGroup", kNodeLocked},
        {{"r"}, "ghost", kNodeMissing},
        {{"ghost"}, "g", kNodeMissing},
    };
    // Every row needs at least one id, since the failure message prints the first.
    for (const Case& c : cases) {
        auto out = moveIntoGroup(doc, c.ids, c.target);
        ASSERT_FALSE(out.ok()) << c.target;
        EXPECT_EQ(out.error(), c.code) << c.ids.front() << " into " << c.target;
    }
}

TEST(EditInsertAt, TheFrameUnderThePointTakesTheNode) {
    PageDocument doc = page({node("group", "outer", {{"isFrame", true}}, 0, 0, 200, 200),
                             node("group", "inner", {{"isFrame", true}, {"parentId", "outer"}}, 150, 150, 100, 100),
                             node("group", "hiddenFrame", {{"isFrame", true}, {"visible", false}}, 0, 0, 50, 50),
                             node("group", "lockedFrame", {{"isFrame", true}, {"locked", true}}, 300, 0, 50, 50)});
    struct Case {
        Point p;
        const char* parent;
    };
    // Boxes: outer covers 0 to 200 and inner 150 to 250 on both axes. The point 160 lies in both
    // and goes to the inner one. The point 240 lies in inner but beyond outer, so no frame is
    // visible there. The hidden frame covers 10, 10 and lies higher in the list, but is passed
    // over.
    const Case cases[] = {
        {{10, 10}, "outer"},    // the hidden frame above it does not count
        {{160, 160}, "inner"},
        {{240, 240}, ""},       // inner reaches here, but outer clips it away
        {{310, 10}, ""},        // locked
        {{900, 900}, ""},
    };
    for (const Case& c : cases) {
        auto out = insertNodeAt(doc, rect("n", {}, c.p.x, c.p.y), c.p);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(parentOf(out->doc, "n"), c.parent) << c.p.x << "," << c.p.y;
        expectConsistent(out->doc);
    }
}

TEST(EditInsertAt, ANewFrameAdoptsTheSmallerSiblingsItCovers) {
    // Around the 100 by 100 frame, each node tests one condition: inside fits and is smaller, big
    // is larger than the frame, outside lies beyond it, lockedInside fits but is locked, and r is
    // a region.
    PageDocument doc = page({rect("inside", {}, 20, 20, 10, 10), rect("clip", {{"clipTo", "inside"}}, 22, 22, 5, 5),
                             rect("big", {}, 0, 0, 500, 500), rect("outside", {}, 300, 300, 10, 10),
                             rect("lockedInside", {{"locked", true}}, 40, 40, 5, 5),
                             node("region", "r", {}, 20, 20, 20, 20)});
    NodePtr frame = node("group", "f", {{"isFrame", true}}, 0, 0, 100, 100);
    auto out = insertNodeAt(doc, frame, {50, 50});
    ASSERT_TRUE(out.ok()) << out.error();
    // The frame goes in just below the region, and the adopted nodes move up to follow it in their
    // old relative order. The others keep their places among themselves.
    EXPECT_EQ(order(out->doc), "big outside lockedInside f inside clip r");
    EXPECT_EQ(parentOf(out->doc, "inside"), "f");
    // The clipped node is adopted along with its base, so the pair stays under one parent and the
    // clip link still holds.
    EXPECT_EQ(parentOf(out->doc, "clip"), "f");
    EXPECT_EQ(parentOf(out->doc, "big"), "");
    EXPECT_EQ(parentOf(out->doc, "lockedInside"), "");
    EXPECT_EQ(clipOf(out->doc, "clip"), "inside");
    expectConsistent(out->doc);
    // Too small a frame adopts nothing.
    auto tiny = insertNodeAt(doc, node("group", "t", {{"isFrame", true}}, 20, 20, 3, 3), {21, 21});
    // This frame is 3 by 3 and lies within the box of inside, which is 10 by 10, so it covers no
    // sibling.
    ASSERT_TRUE(tiny.ok());
    EXPECT_EQ(parentOf(tiny->doc, "inside"), "");
}
