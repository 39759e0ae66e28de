/*
 * Covers removing nodes from a page and duplicating them, with most attention on the links between
 * nodes. Removal takes emptied plain groups with it and cuts clip links to nodes that are gone.
 * Duplication gives the copies fresh ids, points parent, clip, boolean-source and interaction
 * links at the copies where the linked node was copied too, and places the copied block directly
 * above the original one. duplicateSelected also takes and returns a DuplicateMemory; the caller
 * has to hand the returned value to the next call for a move to be repeated.
 */
#include "document/edit/duplicate.h"
#include "document/edit/edit_errors.h"
#include "document/edit/structure_edits.h"

#include "edit_fixture.h"

#include <set>

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::edit;
using namespace zuv::doc::testing;

TEST(EditRemove, Table) {
    struct Case {
        const char* name;
        std::vector<NodePtr> nodes;
        std::vector<std::string> ids;
        const char* expected;
        const char* code = nullptr;
    };
    // Emptying climbs upward: removing m empties h, removing h empties g, and an empty string as
    // the expected order means that no node is left. A frame or section stays even when empty. A
    // request for just the locked l is refused, but {l, a} succeeds and removes a.
    const Case cases[] = {
        {"only child of a plain group takes the group",
         {group("g"), rect("m", {{"parentId", "g"}}), rect("z")}, {"m"}, "z"},
        {"only child of a frame keeps the frame",
         {group("f", {{"isFrame", true}}), rect("m", {{"parentId", "f"}})}, {"m"}, "f"},
        {"only child of a section keeps the section",
         {group("s", {{"section", true}}), rect("m", {{"parentId", "s"}})}, {"m"}, "s"},
        {"emptying climbs through nested plain groups",
         {group("g"), group("h", {{"parentId", "g"}}), rect("m", {{"parentId", "h"}})}, {"m"}, ""},
        {"a group goes with its members",
         {group("g"), rect("m1", {{"parentId", "g"}}), rect("m2", {{"parentId", "g"}}), rect("z")},
         {"g"}, "z"},
        {"a group with a member left stays",
         {group("g"), rect("m1", {{"parentId", "g"}}), rect("m2", {{"parentId", "g"}})}, {"m1"}, "g m2"},
        {"last member of a boolean takes the boolean",
         {node("boolean", "b"), rect("m", {{"parentId", "b"}})}, {"m"}, ""},
        {"locked node stays", {rect("l", {{"locked", true}}), rect("a")}, {"l"}, nullptr, kNodeLocked},
        {"a group with a locked member stays",
         {group("g"), rect("m", {{"parentId", "g"}, {"locked", true}})}, {"g"}, nullptr, kNodeLocked},
        {"locked part of the request stays, the rest goes",
         {rect("l", {{"locked", true}}), rect("a")}, {"l", "a"}, "l"},
        {"missing", {rect("a")}, {"ghost"}, nullptr, kNodeMissing},
        {"nothing", {rect("a")}, {}, nullptr, kNoSelection},
    };
    for (const Case& c : cases) {
        auto out = removeIds(page(c.nodes), c.ids);
        if (c.code) {
            ASSERT_FALSE(out.ok()) << c.name;
            EXPECT_EQ(out.error(), c.code) << c.name;
            continue;
        }
        ASSERT_TRUE(out.ok()) << c.name << ": " << out.error();
        EXPECT_EQ(order(out->doc), c.expected) << c.name;
    }
}

TEST(EditRemove, CutsClipLinksToRemovedNodes) {
    PageDocument doc = page({rect("base"), rect("a", {{"clipTo", "base"}}), rect("b", {{"clipTo", "a"}})});
    auto out = removeIds(doc, {"base"});
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(order(out->doc), "a b");
    EXPECT_EQ(clipOf(out->doc, "a"), "");
    EXPECT_EQ(clipOf(out->doc, "b"), "a");
    // b is at index 1 here and at 2 in the source, because base is gone. a could not serve for
    // this check, as its clip link had to change.
    EXPECT_EQ(out->doc.nodes[1], doc.nodes[2]); // untouched nodes are shared
}

TEST(EditDuplicate, GroupWithMembersAndClippedNodesGetsFreshLinkedCopies) {
    // `outside` is not a member of g but clips to the member m, so it belongs to the copied block;
    // z does not.
    PageDocument doc = page({group("g"), rect("m", {{"parentId", "g"}}, 5, 5),
                             rect("c", {{"parentId", "g"}, {"clipTo", "m"}}),
                             rect("outside", {{"clipTo", "m"}}), rect("z")});
    doc.header["prototype"] = {{"interactions",
                                Json::array({{{"id", "i1"}, {"sourceId", "m"}, {"targetId", "z"}}})}};
    auto out = duplicateNode(doc, "g", 10);
    ASSERT_TRUE(out.ok()) << out.error();
    const PageDocument& d = out->doc;
    // Five originals plus copies of g, m, c and outside. The exact size is asserted first because
    // ids[5] to ids[7] are read below.
    ASSERT_EQ(d.nodes.size(), 9u);
    // Copies follow the last of the copied block, in their relative order.
    std::vector<std::string> ids;
    for (const NodePtr& n : d.nodes)
        ids.push_back(n->id());
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4),
              (std::vector<std::string>{"g", "m", "c", "outside"}));
    EXPECT_EQ(ids.back(), "z");
    const std::string g2 = out->newId, m2 = ids[5], c2 = ids[6], o2 = ids[7];
    EXPECT_EQ(ids[4], g2);
    std::set<std::string> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size());
    EXPECT_EQ(parentOf(d, m2), g2);
    EXPECT_EQ(parentOf(d, c2), g2);
    EXPECT_EQ(clipOf(d, c2), m2);
    EXPECT_EQ(clipOf(d, o2), m2);
    // 5 plus the offset of 10 passed to duplicateNode.
    EXPECT_EQ(d.find(m2)->x(), 15);
    EXPECT_FALSE(d.find(m2)->flag("locked"));
    const Json& interactions = d.header["prototype"]["interactions"];
    // The original interaction remains and a second one is added for the copied source m2, with
    // its own id.
    ASSERT_EQ(interactions.size(), 2u);
    EXPECT_EQ(interactions[1]["sourceId"], m2);
    EXPECT_EQ(interactions[1]["targetId"], "z"); // the target was not copied
    EXPECT_NE(interactions[1]["id"], "i1");
    expectConsistent(d);
    EXPECT_EQ(duplicateNode(page({rect("l", {{"locked", true}})}), "l", 10).error(), kNodeLocked);
}

TEST(EditDuplicate, BooleanSourcesNameTheCopies) {
    PageDocument doc = page({rect("a", {}, 0, 0, 20, 20), rect("b", {}, 10, 10, 20, 20)});
    auto combined = combineSelected(doc, sel({"a", "b"}), "union");
    ASSERT_TRUE(combined.ok());
    const std::string bid = combined->selection.ids.front();
    auto out = duplicateNode(combined->doc, bid, 0);
    ASSERT_TRUE(out.ok());
    const Node* copy = out->doc.find(out->newId);
    ASSERT_NE(copy, nullptr);
    std::set<std::string> members;
    for (const NodePtr& n : out->doc.nodes)
        if (parentOf(out->doc, n->id()) == out->newId) members.insert(n->id());
    ASSERT_EQ(members.size(), 2u);
    // A boolean names its sources in its own data as well as through the parent links, so both
    // have to point at the copies; an id left over from a or b is not in `members`.
    for (const Json& s : *copy->get("sources"))
        EXPECT_TRUE(members.count(s["id"].get<std::string>())) << s["id"];
}

TEST(EditDuplicate, SelectedDuplicatePlacesCopiesAndRepeatsTheLastMove) {
    PageDocument doc = page({rect("a", {}, 100, 100), rect("z")});
    DuplicateMemory memory;
    auto first = duplicateSelected(doc, sel({"a"}), memory);
    ASSERT_TRUE(first.ok()) << first.error();
    const std::string copy1 = first->edit.selection.ids.front();
    EXPECT_EQ(order(first->edit.doc), "a " + copy1 + " z"); // directly above the original
    EXPECT_EQ(first->edit.doc.find(copy1)->x(), 100);        // exactly on top
    memory = first->memory;

    // The user moves the copy 30 to the right; the next duplicate repeats that move.
    PageDocument moved = first->edit.doc;
    // with() yields a node that replaces the entry in this list, hence the loop by reference.
    for (NodePtr& n : moved.nodes)
        if (n->id() == copy1) n = n->with({{"x", 130}});
    auto second = duplicateSelected(moved, sel({copy1}), memory);
    ASSERT_TRUE(second.ok());
    const std::string copy2 = second->edit.selection.ids.front();
    // copy1 is now 30 to the right of where it was put, so the new copy goes to 130 + 30.
    EXPECT_EQ(second->edit.doc.find(copy2)->x(), 160);
    EXPECT_DOUBLE_EQ(second->delta.dx, 30);
    memory = second->memory;

    // Not moved since: the remembered delta is used again.
    auto third = duplicateSelected(second->edit.doc, sel({copy2}), memory);
    ASSERT_TRUE(third.ok());
    // copy2 still lies at 160 where it was placed; the remembered 30 gives 190.
    EXPECT_EQ(third->edit.doc.find(third->edit.selection.ids.front())->x(), 190);
    // Without repeat, or for another selection, the copy lands in place.
    auto plain = duplicateSelected(second->edit.doc, sel({copy2}), memory, false);
    // `memory` was not updated after the third call, so this check and the next start from the
    // same state that produced 190.
    EXPECT_EQ(plain->edit.doc.find(plain->edit.selection.ids.front())->x(), 160);
    // z is not the copy that the memory refers to, so the earlier move does not apply.
    auto other = duplicateSelected(second->edit.doc, sel({"z"}), memory);
    EXPECT_EQ(other->delta.dx, 0);
}

TEST(EditDuplicate, RepeatScalesPathsAndTurns) {
    PageDocument doc = page({node("path", "p",
                                  {{"points", Json::array({Json::array({0, 0}), Json::array({10, 10})})},
                                   {"baseWidth", 10}, {"baseHeight", 10}},
                                  0, 0, 10, 10)});
    DuplicateMemory memory;
    auto first = duplicateSelected(doc, sel({"p"}), memory);
    const std::string c1 = first->edit.selection.ids.front();
    PageDocument changed = first->edit.doc;
    for (NodePtr& n : changed.nodes)
        if (n->id() == c1)
            n = n->with({{"width", 20}, {"baseWidth", 20}, {"rotation", 15},
                         {"points", Json::array({Json::array({0, 0}), Json::array({20, 10})})}});
    // The change made to c1 is taken relative to its state when it was placed: width 20 / 10 = 2,
    // height 10 / 10 = 1, rotation 15 - 0 = 15. Applied once more to c1 that gives 40, 10 and 30,
    // and the point at x 20 goes to 40 along with baseWidth.
    auto second = duplicateSelected(changed, sel({c1}), first->memory);
    ASSERT_TRUE(second.ok());
    const Node* c2 = second->edit.doc.find(second->edit.selection.ids.front());
    EXPECT_EQ(c2->width(), 40);
    EXPECT_EQ(c2->height(), 10);
    EXPECT_EQ(c2->number("baseWidth", 0), 40);
    EXPECT_EQ((*c2->get("points"))[1][0].get<double>(), 40);
    EXPECT_DOUBLE_EQ(c2->rotation(), 30);
}

TEST(EditDuplicate, ContainerCopiesGoAboveTheLastCopiedDescendant) {
    PageDocument doc = page({group("g"), rect("m1", {{"parentId", "g"}}),
                             rect("m2", {{"parentId", "g"}}), rect("z")});
    auto out = duplicateSelected(doc, {{"g"}, std::string("g")}, {});
    ASSERT_TRUE(out.ok());
    const PageDocument& d = out->edit.doc;
    ASSERT_EQ(d.nodes.size(), 7u);
    // Originals fill 0 to 2, so the copy of g is at 3, followed by its members' copies at 4 and 5.
    // The selection's groupId moves to the copy as well.
    EXPECT_EQ(d.nodes[3]->id(), out->edit.selection.ids.front());
    EXPECT_EQ(out->edit.selection.groupId, out->edit.selection.ids.front());
    EXPECT_EQ(parentOf(d, d.nodes[4]->id()), d.nodes[3]->id());
    EXPECT_EQ(d.nodes[6]->id(), "z");
    expectConsistent(d);
}

// A node inside a group's span that is not its member but clips to a member: its copy
// follows the copied group, so its clip link still holds.
TEST(EditDuplicate, ANonMemberClippedInsideAGroupKeepsItsClipOnTheCopy) {
    PageDocument doc = page({group("g"), rect("a", {{"parentId", "g"}}),
                             rect("x", {{"clipTo", "a"}}), rect("b", {{"parentId", "g"}})});
    DuplicateMemory memory;
    auto out = duplicateSelected(doc, sel({"g"}), memory);
    ASSERT_TRUE(out.ok()) << out.error();
    const PageDocument& d = out->edit.doc;
    ASSERT_EQ(d.nodes.size(), 8u);
    std::string xCopy;
    // x is the only original with a clip link, so another node that has one must be the copy of x.
    for (const NodePtr& n : d.nodes)
        if (n->id() != "x" && n->clipTo()) xCopy = n->id();
    ASSERT_FALSE(xCopy.empty()) << "the copy of x lost its clip link";
    const std::string base = clipOf(d, xCopy);
    EXPECT_NE(base, "a"); // the copy of a, not a
    // The kind rules out the copied group as the base.
    EXPECT_EQ(d.find(base)->kind(), NodeKind::Rect);
    EXPECT_EQ(clipOf(d, "x"), "a");
    expectConsistent(d);
}
