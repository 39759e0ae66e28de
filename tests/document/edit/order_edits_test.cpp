/*
 * Exercises the edits that change the stacking order of a page's nodes, listed from the back
 * (first) to the front (last). Most checks are table rows: a page is built from a node list, one
 * edit runs on some ids, and the resulting order is compared as ids joined by spaces. The later
 * tests call the edits that take a target index. Three rules recur: groups and clipping stacks
 * move as whole blocks, locked nodes are not crossed, and ordinary nodes stay below the regions.
 */
#include "document/edit/edit_errors.h"
#include "document/edit/structure_edits.h"

#include "edit_fixture.h"

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::edit;
using namespace zuv::doc::testing;

namespace {

struct OrderCase {
    const char* name;
    std::vector<NodePtr> nodes;
    std::vector<std::string> ids;
    const char* expected; // order after; null: refused
    const char* code = nullptr;
};

// A failed ASSERT leaves this helper, not the test that called it: the remaining rows of that
// table are skipped, but a second runTable call in the same test still runs.
void runTable(const std::vector<OrderCase>& cases,
              const std::function<EditOutcome(const PageDocument&, const std::vector<std::string>&)>& op) {
    for (const OrderCase& c : cases) {
        PageDocument doc = page(c.nodes);
        auto out = op(doc, c.ids);
        if (c.code) {
            ASSERT_FALSE(out.ok()) << c.name;
            EXPECT_EQ(out.error(), c.code) << c.name;
            continue;
        }
        ASSERT_TRUE(out.ok()) << c.name << ": " << out.error();
        EXPECT_EQ(order(out->doc), c.expected) << c.name;
        // `changed` is derived from the row instead of being listed: an edit that has nowhere to
        // go succeeds with the same order, so "already frontmost" ("a b c" before and after) must
        // report false.
        EXPECT_EQ(out->changed, order(doc) != c.expected) << c.name;
        expectConsistent(out->doc);
    }
}

std::vector<NodePtr> abc() {
    return {rect("a"), rect("b"), rect("c")};
}

} // namespace

TEST(EditOrder, StepForwardTable) {
    // Ids that move together must not undo each other: moving b first turns "a b c" into "a c b",
    // then a gives "c a b", whereas a first would give "b a c" and then "a b c" again. A node with
    // a locked neighbour above is refused, while one at the top of its group or just below a
    // region succeeds and stays put.
    runTable(
        {
            {"one step", abc(), {"a"}, "b a c"},
            {"already frontmost", abc(), {"c"}, "a b c"},
            {"two nodes frontmost first", abc(), {"a", "b"}, "c a b"},
            {"clipping stack moves whole",
             {rect("base"), rect("x", {{"clipTo", "base"}}), rect("c")}, {"x"}, "c base x"},
            {"over a whole clipping stack",
             {rect("a"), rect("base"), rect("x", {{"clipTo", "base"}})}, {"a"}, "base x a"},
            {"within the group only",
             {group("g"), rect("m1", {{"parentId", "g"}}), rect("m2", {{"parentId", "g"}}), rect("z")},
             {"m2"}, "g m1 m2 z"},
            {"a group with its members",
             {group("g"), rect("m", {{"parentId", "g"}}), rect("z")}, {"g"}, "z g m"},
            {"not into the regions", {rect("a"), node("region", "r")}, {"a"}, "a r"},
            {"locked neighbour", {rect("a"), rect("l", {{"locked", true}})}, {"a"}, nullptr, kNodeLocked},
            {"locked node itself", {rect("l", {{"locked", true}}), rect("a")}, {"l"}, nullptr, kNodeLocked},
            {"missing", abc(), {"ghost"}, nullptr, kNodeMissing},
        },
        [](const PageDocument& d, const std::vector<std::string>& ids) { return reorderNodes(d, ids, +1); });
}

TEST(EditOrder, StepBackwardTable) {
    // One step can pass several list entries, because the neighbour counts as a block: z goes
    // below both g and its member m. Asking for the clipped x moves base too, so the pair keeps
    // its order and lands below a.
    runTable(
        {
            {"one step", abc(), {"c"}, "a c b"},
            {"already at the back", abc(), {"a"}, "a b c"},
            {"clipped node takes its base along",
             {rect("a"), rect("base"), rect("x", {{"clipTo", "base"}})}, {"x"}, "base x a"},
            {"below a group block",
             {group("g"), rect("m", {{"parentId", "g"}}), rect("z")}, {"z"}, "z g m"},
        },
        [](const PageDocument& d, const std::vector<std::string>& ids) { return reorderNodes(d, ids, -1); });
}

TEST(EditOrder, FrontAndBackTable) {
    auto front = [](const PageDocument& d, const std::vector<std::string>& ids) { return moveToFront(d, ids); };
    auto back = [](const PageDocument& d, const std::vector<std::string>& ids) { return moveToBack(d, ids); };
    // Unlike a single step, a move to the front does not fail on a locked node further up; it
    // stops below it, so a in "a b l c" ends just under l. Naming the member m lifts its whole
    // group g, with the first region as the ceiling.
    runTable(
        {
            {"to front", {rect("a"), rect("b"), rect("c"), rect("d")}, {"a"}, "b c d a"},
            {"member brings its top-level group, below the first region",
             {group("g"), rect("m", {{"parentId", "g"}}), rect("x"), rect("y"), node("region", "r")},
             {"m"}, "x y g m r"},
            {"stops at a locked node",
             {rect("a"), rect("b"), rect("l", {{"locked", true}}), rect("c")}, {"a"}, "b a l c"},
            {"skips a clipping stack whole",
             {rect("a"), rect("base"), rect("x", {{"clipTo", "base"}})}, {"a"}, "base x a"},
            {"already at the front", abc(), {"c"}, "a b c"},
            {"locked node", {rect("l", {{"locked", true}}), rect("a")}, {"l"}, nullptr, kNodeLocked},
        },
        front);
    runTable(
        {
            {"to back", {rect("a"), rect("b"), rect("c"), rect("d")}, {"d"}, "d a b c"},
            {"stops above a locked node",
             {rect("a"), rect("l", {{"locked", true}}), rect("b"), rect("c")}, {"c"}, "a l c b"},
            {"under a whole group",
             {group("g"), rect("m", {{"parentId", "g"}}), rect("z")}, {"z"}, "z g m"},
            {"a region stays among regions",
             {rect("a"), node("region", "r1"), node("region", "r2")}, {"r2"}, "a r2 r1"},
        },
        back);
}

TEST(EditOrder, ReorderNodeToRefusesToCrossALockedNodeEitherWay) {
    std::vector<NodePtr> nodes = {rect("a"), rect("b"), rect("l", {{"locked", true}}), rect("c"), rect("d")};
    PageDocument doc = page(nodes);
    // The index is the position the node has afterwards in the whole list, here 0 to 4 with l at
    // 2. Going from 0 to 4 or from 4 to 0 would pass l and is refused, unlike moveToFront and
    // moveToBack, which stop short of it.
    EXPECT_EQ(reorderNodeTo(doc, {"a"}, 4).error(), kNodeLocked);
    EXPECT_EQ(reorderNodeTo(doc, {"d"}, 0).error(), kNodeLocked);
    auto within = reorderNodeTo(doc, {"a"}, 1);
    ASSERT_TRUE(within.ok()) << within.error();
    EXPECT_EQ(order(within->doc), "b a l c d");
    auto above = reorderNodeTo(doc, {"d"}, 3);
    ASSERT_TRUE(above.ok()) << above.error();
    EXPECT_EQ(order(above->doc), "a b l d c");
    EXPECT_EQ(reorderNodeTo(doc, {"a"}, 0).error(), kBadTarget); // onto itself
    EXPECT_EQ(reorderNodeTo(doc, {"a"}, std::nan("")).error(), kBadTarget);
    EXPECT_EQ(reorderNodeTo(page({rect("a"), node("region", "r")}), {"a"}, 1).error(), kBadTarget);
}

TEST(EditOrder, MoveNodeToRootTakesTheNodeOutBeforeTheSlotGiven) {
    PageDocument doc = page({rect("a"), group("g"), rect("m", {{"parentId", "g"}}),
                             rect("mc", {{"parentId", "g"}, {"clipTo", "m"}}), rect("z"),
                             rect("zc", {{"clipTo", "z"}}), node("region", "r")});
    // `index` is a double so that a row can pass NaN, which lands in the highest slot below the
    // region, as 3 does; -5 is clamped to 0.
    struct Case {
        double index;
        const char* expected;
    };
    // Slots: a, g, z, r (zc clips); the block never goes above the region.
    const Case cases[] = {{0, "m mc a g z zc r"},
                          {1, "a m mc g z zc r"},
                          {2, "a g m mc z zc r"},
                          {3, "a g z zc m mc r"},
                          {std::nan(""), "a g z zc m mc r"},
                          {-5, "m mc a g z zc r"}};
    for (const Case& c : cases) {
        auto out = moveNodeToRoot(doc, {"m"}, c.index);
        ASSERT_TRUE(out.ok()) << c.index << ": " << out.error();
        EXPECT_EQ(order(out->doc), c.expected) << c.index;
        EXPECT_EQ(parentOf(out->doc, "m"), "");
        EXPECT_EQ(parentOf(out->doc, "mc"), "g"); // dependants keep their links
        EXPECT_EQ(clipOf(out->doc, "mc"), "m");
    }
    PageDocument locked = page({rect("l", {{"locked", true}}), group("g"), rect("m", {{"parentId", "g"}})});
    // Slot 0 would put m under the locked l, so the edit succeeds with the lowest place above it
    // instead of failing.
    auto above = moveNodeToRoot(locked, {"m"}, 0);
    ASSERT_TRUE(above.ok());
    EXPECT_EQ(order(above->doc), "l m g");
    EXPECT_EQ(moveNodeToRoot(locked, {"l"}, 0).error(), kNodeLocked);
    EXPECT_EQ(moveNodeToRoot(doc, {"r"}, 0).error(), kRegion);
}

TEST(EditOrder, ReorderGroupToMovesTheBlockAndStopsAboveLocks) {
    PageDocument doc = page({rect("a"), rect("l", {{"locked", true}}), rect("b"), group("g"),
                             rect("m", {{"parentId", "g"}}), rect("c"), node("region", "r")});
    // Here the index is clamped, not refused: 0 gives the lowest place above l, and 99 the highest
    // place below r, with m following g both times.
    auto low = reorderGroupTo(doc, "g", 0);
    ASSERT_TRUE(low.ok()) << low.error();
    EXPECT_EQ(order(low->doc), "a l g m b c r"); // not below the locked node
    auto high = reorderGroupTo(doc, "g", 99);
    ASSERT_TRUE(high.ok());
    EXPECT_EQ(order(high->doc), "a l b c g m r"); // not above the regions
    EXPECT_EQ(reorderGroupTo(doc, "a", 0).error(), kNotContainer);
    EXPECT_EQ(reorderGroupTo(doc, "g", std::nan("")).error(), kBadTarget);
    // A lock inside the group holds the whole block, although g itself is not locked.
    PageDocument withLockedMember = page({group("g"), rect("m", {{"parentId", "g"}, {"locked", true}}), rect("z")});
    EXPECT_EQ(reorderGroupTo(withLockedMember, "g", 3).error(), kNodeLocked);
}
