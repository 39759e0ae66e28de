/*
 * Covers clipping one node to another and combining nodes into a boolean. The edits take a
 * document and a selection or ids and return a new document with a changed flag, or an error code,
 * so one starting page can serve many calls. Nodes are listed from the bottom up in one flat list;
 * parentId gives the container and clipTo the clip base. Clipping depends on both: the base has to
 * sit below the node and share its parent.
 */
#include "document/edit/edit_errors.h"
#include "document/edit/structure_edits.h"

#include "edit_fixture.h"

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::edit;
using namespace zuv::doc::testing;

TEST(EditClipping, ClipNodeIntoTable) {
    // The order matters: "base" comes first so that it is below the nodes that clip to it, and
    // "member" is the one candidate inside a group.
    PageDocument doc = page({
        rect("base"),
        node("adjustment", "adj"),
        rect("hiddenBase", {{"visible", false}}),
        group("g"),
        rect("member", {{"parentId", "g"}}),
        rect("n"),
        rect("lockedNode", {{"locked", true}}),
        rect("clipped", {{"clipTo", "base"}}),
        node("region", "reg"),
    });
    struct Case {
        const char* node;
        const char* base;
        const char* code; // null: allowed
    };
    // "n" is an unlocked rect above "base" in the same container, so in the rows that use it only
    // the base can be the reason for a refusal.
    const Case cases[] = {
        {"n", "base", nullptr},
        {"n", "ghost", kNodeMissing},
        {"ghost", "base", kNodeMissing},
        {"lockedNode", "base", kNodeLocked},
        {"n", "hiddenBase", kClipInvalid},
        {"n", "adj", kClipInvalid},
        {"n", "g", kClipInvalid},
        {"g", "base", kClipInvalid},          // a group cannot be clipped
        {"n", "member", kClipInvalid},        // another parent
        {"base", "n", kClipInvalid},          // base must be below
        {"clipped", "base", kClipInvalid},    // already clipped to it
        {"reg", "base", kClipInvalid},
    };
    // Every row starts from the untouched page, so an allowed clip does not influence the rows
    // after it.
    for (const Case& c : cases) {
        auto out = clipNodeInto(doc, c.node, c.base);
        if (!c.code) {
            ASSERT_TRUE(out.ok()) << c.node << ": " << out.error();
            EXPECT_EQ(clipOf(out->doc, c.node), c.base);
        } else {
            ASSERT_FALSE(out.ok()) << c.node << " into " << c.base;
            EXPECT_EQ(out.error(), c.code) << c.node << " into " << c.base;
        }
    }
}

TEST(EditClipping, RefusesAClipChainThatWouldLoop) {
    // Built in memory without the reader's repairs: b clips to the node above it.
    PageDocument doc = page({rect("b", {{"clipTo", "a"}}), rect("a")});
    // "b" is below "a" with the same parent, so the position rules allow it. Following the links
    // gives a to b to a, which is why the code is kClipCycle and not kClipInvalid.
    auto out = clipNodeInto(doc, "a", "b");
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), kClipCycle);
}

TEST(EditClipping, CreateMaskClipsToTheNearestUsableNodeBelowInTheSameContainer) {
    PageDocument doc = page({rect("base"), group("g"), rect("m", {{"parentId", "g"}}),
                             rect("hidden", {{"visible", false}}), node("adjustment", "adj"),
                             rect("top"), rect("second"), rect("lockedTop", {{"locked", true}})});
    // Locked nodes and nodes without a base are passed over, and the call still succeeds for the
    // rest of the selection.
    auto out = createClippingMask(doc, sel({"top", "second", "lockedTop", "m"}));
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(clipOf(out->doc, "top"), "base"); // skips hidden, adjustment and the group
    // The nearest node below is "top", which is itself selected and clipped by the same call; that
    // does not rule it out as a base.
    EXPECT_EQ(clipOf(out->doc, "second"), "top");
    EXPECT_EQ(clipOf(out->doc, "lockedTop"), "");
    EXPECT_EQ(clipOf(out->doc, "m"), ""); // alone in its group
    expectConsistent(out->doc);
    // Again: every node already clips to that base, so nothing changes.
    auto again = createClippingMask(out->doc, sel({"top", "second"}));
    ASSERT_TRUE(again.ok());
    // An edit without effect is a success with changed left false, not an error.
    EXPECT_FALSE(again->changed);
}

TEST(EditClipping, ReleaseWithNothingSelectedReleasesEveryUnlockedMask) {
    PageDocument doc = page({rect("base"), rect("a", {{"clipTo", "base"}}),
                             rect("b", {{"clipTo", "base"}, {"locked", true}}),
                             group("g", {{"locked", true}}),
                             rect("c", {{"parentId", "g"}}), rect("d", {{"parentId", "g"}, {"clipTo", "c"}})});
    auto all = releaseClippingMask(doc, {});
    // An empty selection means the whole page here, whereas combining with nothing selected is
    // refused.
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(clipOf(all->doc, "a"), "");
    EXPECT_EQ(clipOf(all->doc, "b"), "base");
    EXPECT_EQ(clipOf(all->doc, "d"), "c"); // locked by its group
    auto one = releaseClippingMask(doc, sel({"b"}));
    ASSERT_TRUE(one.ok());
    // Releasing a locked node quietly does nothing, unlike clipNodeInto, which reports
    // kNodeLocked.
    EXPECT_FALSE(one->changed);
    EXPECT_TRUE(hasClippedSelection(doc, sel({"a"})));
    EXPECT_FALSE(hasClippedSelection(doc, sel({"base"})));
}

TEST(EditBoolean, CombinesShapesIntoABooleanAtTheFirstPosition) {
    PageDocument doc = page({rect("under"), rect("a", {{"fill", "#ff0000"}}, 0, 0, 20, 20),
                             rect("between"), node("ellipse", "b", {}, 10, 10, 20, 20),
                             rect("clipsA", {{"clipTo", "a"}}), rect("bClips", {{"clipTo", "under"}})});
    auto out = combineSelected(doc, sel({"a", "b"}), "subtract");
    ASSERT_TRUE(out.ok()) << out.error();
    const std::string id = out->selection.ids.front();
    const Node* b = out->doc.find(id);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isBoolean());
    EXPECT_EQ(b->string("operation"), "subtract");
    // The paint comes from "a", the lower of the two members.
    EXPECT_EQ(b->string("fill"), "#ff0000");
    // Joint bounds of the members: 0 to 20 and 10 to 30 on both axes.
    EXPECT_EQ(b->box(), (Rect{0, 0, 30, 30}));
    ASSERT_TRUE(b->get("sources")->is_array());
    EXPECT_EQ(b->get("sources")->size(), 2u);
    // The boolean goes in just before its lowest member. The members keep their places, so
    // "between" still stands between them without belonging to the combination; membership rests
    // on parentId alone.
    EXPECT_EQ(order(out->doc), "under " + id + " a between b clipsA bClips");
    EXPECT_EQ(parentOf(out->doc, "a"), id);
    EXPECT_EQ(parentOf(out->doc, "b"), id);
    // "a" now has the boolean as its parent while "clipsA" stays outside, so the two no longer
    // share a container and the link is dropped.
    EXPECT_EQ(clipOf(out->doc, "clipsA"), ""); // a link across the combination's edge
    EXPECT_EQ(clipOf(out->doc, "bClips"), "under");
    expectConsistent(out->doc);
}

TEST(EditBoolean, OneSelectedBooleanTakesTheOperation) {
    PageDocument doc = page({node("boolean", "b", {{"operation", "union"}}), rect("m", {{"parentId", "b"}})});
    auto out = combineSelected(doc, sel({"b"}), "intersect");
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->doc.find("b")->string("operation"), "intersect");
    // This starts from the first page again, where the operation is still "union", so there is
    // nothing to change.
    auto same = combineSelected(doc, sel({"b"}), "union");
    ASSERT_TRUE(same.ok());
    EXPECT_FALSE(same->changed);
}

TEST(EditBoolean, RefusalsTable) {
    PageDocument doc = page({rect("a"), rect("b"), node("text", "t"), rect("l", {{"locked", true}}),
                             node("boolean", "lb", {{"locked", true}})});
    struct Case {
        std::vector<std::string> ids;
        const char* op;
        const char* code;
    };
    // The unknown operation is paired with two valid shapes, so only the name can cause the
    // refusal. A lone rect is too few, while a lone boolean passes that check and is stopped by
    // its lock.
    const Case cases[] = {
        {{"a", "b"}, "blend", kBadOperation},
        {{}, "union", kNoSelection},
        {{"a"}, "union", kTooFewNodes},
        {{"a", "t"}, "union", kCannotCombine},
        {{"a", "l"}, "union", kNodeLocked},
        {{"lb"}, "subtract", kNodeLocked},
    };
    for (const Case& c : cases) {
        auto out = combineSelected(doc, sel(c.ids), c.op);
        ASSERT_FALSE(out.ok()) << c.op;
        EXPECT_EQ(out.error(), c.code) << c.op;
    }
    // The predicate has to agree with combineSelected, which refuses the same text node in the
    // table above.
    EXPECT_TRUE(canCombineSelection(doc, sel({"a", "b"})));
    EXPECT_FALSE(canCombineSelection(doc, sel({"a", "t"})));
}
