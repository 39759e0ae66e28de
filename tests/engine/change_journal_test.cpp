/*
 * Checks how two node lists become a list of changes, and how several lists of changes shrink to
 * one. Nodes are compared as objects and by their place in the list, so a new object or a shifted
 * position counts as a change. Results are flattened to short strings, which makes both content
 * and order part of each expectation.
 */
#include "engine/index/change_journal.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace zuv::engine {
namespace {

using test::node;

// "id@z" for a change, "-id" for a removal.
std::vector<std::string> describe(const std::vector<NodeChange>& changes) {
    std::vector<std::string> out;
    for (const NodeChange& c : changes)
        out.push_back(c.isRemoval() ? "-" + c.removedId
                                    : c.node->id() + "@" + std::to_string(int(c.z)));
    return out;
}

TEST(ChangeJournal, DiffListsChangedMovedAndVanishedNodes) {
    doc::NodePtr a = node("a", 0, 0, 1, 1), b = node("b", 0, 0, 1, 1), c = node("c", 0, 0, 1, 1);
    doc::NodePtr a2 = test::moved(a, 5, 5);
    struct Case {
        const char* name;
        NodeList before, after;
        std::vector<std::string> changes;
    };
    // Changes come first in the order of the new list, then removals. In "removed", c drops from
    // position 2 to 1 and is listed although its object is the same, while a stays at 0 and is
    // left out.
    const Case cases[] = {
        {"same", {a, b}, {a, b}, {}},
        {"first list", {}, {a, b}, {"a@0", "b@1"}},
        {"object changed", {a, b}, {a2, b}, {"a@0"}},
        {"positions swapped", {a, b}, {b, a}, {"b@0", "a@1"}},
        {"inserted below shifts the rest", {a, b}, {c, a, b}, {"c@0", "a@1", "b@2"}},
        {"removed", {a, b, c}, {a, c}, {"c@1", "-b"}},
        {"everything gone", {a, b}, {}, {"-a", "-b"}},
        {"repeated id removed once", {a, a}, {}, {"-a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(diffNodeLists(c.before, c.after)), c.changes) << c.name;
}

TEST(ChangeJournal, CollapseKeepsTheLastChangePerId) {
    doc::NodePtr a = node("a", 0, 0, 1, 1), b = node("b", 0, 0, 1, 1);
    // Node a is set at 0, removed, then set at 1, so only a@1 survives; an earlier removal must
    // not cancel a later set.
    std::vector<std::vector<NodeChange>> steps = {
        {NodeChange::set(a, 0), NodeChange::set(b, 1)},
        {NodeChange::removal("a")},
        {NodeChange::set(b, 0), NodeChange::set(a, 1)},
        {NodeChange::removal("c")},
    };
    EXPECT_EQ(describe(collapseSteps(steps)), (std::vector<std::string>{"a@1", "b@0", "-c"}));
}

TEST(ChangeJournal, SameNodeListComparesObjects) {
    doc::NodePtr a = node("a", 0, 0, 1, 1), b = node("b", 0, 0, 1, 1);
    EXPECT_TRUE(sameNodeList({a, b}, {a, b}));
    EXPECT_FALSE(sameNodeList({a, b}, {b, a}));
    EXPECT_FALSE(sameNodeList({a}, {a, b}));
    // Same id and geometry but a separately made object, so the lists differ.
    EXPECT_FALSE(sameNodeList({a}, {node("a", 0, 0, 1, 1)}));
}

} // namespace
} // namespace zuv::engine
