/*
 * Exercises selection as a state that goes in with a PageTree and comes back changed. A plain
 * click climbs from the clicked node to its outermost group, stopping at a frame or at the
 * isolated group, and selects the leaves found there. The exact variants skip that climb, and
 * marquees test the shapes themselves. Ids are looked up in the tree, so unknown ones drop out of
 * the results.
 */
#include "canvas/viewport/selection.h"

#include "viewport_test_support.h"

namespace zuv::canvas::viewport {
namespace {

using testing::group;
using testing::page;
using testing::rect;
using Ids = std::vector<std::string>;

// g { a, b, g2 { x } }, frame f { c }, d, locked e, hidden h, lockPosition p, ellipse o.
doc::PageDocument sample() {
    // The order of this list matters, since leaves, select-all and matches come back in it. The
    // fills of b and d are one colour written in different case, while the other rects keep the
    // helper's default fill.
    return page(doc::Json::array({
        group("g", 0, 0, 200, 200),
        rect("a", 0, 0, 50, 50, {{"parentId", "g"}}),
        rect("b", 60, 0, 50, 50, {{"parentId", "g"}, {"fill", "#FF0000"}}),
        group("g2", 0, 100, 100, 100, {{"parentId", "g"}}),
        rect("x", 0, 100, 40, 40, {{"parentId", "g2"}}),
        group("f", 300, 0, 200, 200, {{"frame", true}}),
        rect("c", 320, 20, 40, 40, {{"parentId", "f"}}),
        rect("d", 600, 0, 50, 50, {{"fill", "#ff0000"}}),
        rect("e", 700, 0, 50, 50, {{"locked", true}}),
        rect("h", 800, 0, 50, 50, {{"visible", false}}),
        rect("p", 900, 0, 50, 50, {{"lockPosition", true}}),
        {{"id", "o"}, {"kind", "ellipse"}, {"x", 0}, {"y", 400}, {"width", 100}, {"height", 100}},
    }));
}

TEST(Selection, ClicksSelectUnits) {
    doc::PageDocument d = sample();
    PageTree t(d);
    struct Case {
        std::string clicked;
        Ids ids;
        std::optional<std::string> group;
    };
    // x climbs through g2 up to g, so it gives the same three leaves as a. c stops below f and is
    // selected alone, without a group.
    const Case cases[] = {
        {"a", {"a", "b", "x"}, "g"}, // inside a group: the outermost group's leaves
        {"x", {"a", "b", "x"}, "g"}, {"c", {"c"}, std::nullopt}, // a frame bounds the climb
        {"f", {"f"}, std::nullopt},                              // frames select themselves
        {"d", {"d"}, std::nullopt},  {"missing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SelectionState s = select({}, t, c.clicked);
        EXPECT_EQ(s.ids, c.ids) << c.clicked;
        EXPECT_EQ(s.group, c.group) << c.clicked;
        // The primary node is the first selected id, and there is none when nothing is selected.
        EXPECT_EQ(s.primary() ? *s.primary() : "", c.ids.empty() ? "" : c.ids.front());
    }
}

TEST(Selection, IsolationSelectsChildrenUntilLeft) {
    doc::PageDocument d = sample();
    PageTree t(d);
    SelectionState s = enterGroup({}, t, "g");
    EXPECT_EQ(s.isolation, "g");
    // The climb now ends below g, so a is a unit by itself instead of bringing b and x along.
    s = select(s, t, "a");
    EXPECT_EQ(s.ids, Ids{"a"});
    EXPECT_EQ(s.isolation, "g");
    s = select(s, t, "x"); // a nested group is a unit inside the isolation group
    EXPECT_EQ(s.ids, Ids{"x"});
    // The group field names the nested unit that was picked; isolation goes on naming the group
    // that was entered.
    EXPECT_EQ(s.group, "g2");
    SelectionState out = exitGroup(s, t); // Escape: the group is selected again
    EXPECT_FALSE(out.isolation);
    EXPECT_EQ(out.group, "g");
    SelectionState outside = select(s, t, "d");
    EXPECT_FALSE(outside.isolation);                     // selecting outside leaves the group
    // f is a group node too, but its frame flag makes entering it a step without effect.
    EXPECT_EQ(enterGroup({}, t, "f"), SelectionState{}); // frames are not entered
}

TEST(Selection, TogglesByUnitAndExactly) {
    doc::PageDocument d = sample();
    PageTree t(d);
    SelectionState s = select({}, t, "d");
    // A toggle adds the whole unit behind the current ids, so d stays first and remains the
    // primary node.
    s = toggleSelect(s, t, "a");
    EXPECT_EQ(s.ids, (Ids{"d", "a", "b", "x"}));
    s = toggleSelect(s, t, "b"); // the unit goes as a whole
    EXPECT_EQ(s.ids, Ids{"d"});
    // No climb here: x comes in without a and b, which a plain toggle would have added.
    s = toggleExactly(s, t, "x");
    EXPECT_EQ(s.ids, (Ids{"d", "x"}));
    s = toggleExactly(s, t, "d");
    EXPECT_EQ(s.ids, Ids{"x"});
    // Unknown ids and repeats are dropped, and the first occurrence fixes the order.
    EXPECT_EQ(selectExactly({}, t, {"x", "nope", "x", "a"}).ids, (Ids{"x", "a"}));
}

TEST(Selection, SelectAllLeavesOutGroupsLockedAndHidden) {
    doc::PageDocument d = sample();
    PageTree t(d);
    // f is in because a frame counts as a node of its own, unlike g and g2. p is pinned in place
    // only, which does not keep it from being selected.
    EXPECT_EQ(selectAll({}, t).ids, (Ids{"a", "b", "x", "f", "c", "d", "p", "o"}));
}

TEST(Selection, MarqueeTouchesShapesExactly) {
    auto d = page(doc::Json::array({
        rect("r", 100, 100, 100, 100, {{"rotation", 45}}),
        {{"id", "o"}, {"kind", "ellipse"}, {"x", 400}, {"y", 100}, {"width", 100}, {"height", 100}},
        rect("plain", 600, 100, 50, 50),
        rect("lockedOne", 700, 100, 50, 50, {{"locked", true}}),
    }));
    PageTree t(d);
    // The rotated square's bounding box reaches (79.3, 79.3); its shape does not.
    EXPECT_EQ(nodesWithin(t, {75, 75, 10, 10}), Ids{});
    // The square reaches 70.7 from its centre (150, 150) along both axes. This marquee lies wholly
    // inside and crosses no edge, so containment has to count as well as crossing.
    EXPECT_EQ(nodesWithin(t, {140, 140, 5, 5}), Ids{"r"});
    // The ellipse's bounding-box corner is empty.
    EXPECT_EQ(nodesWithin(t, {400, 100, 10, 10}), Ids{});
    // The ellipse's topmost point (450, 100) lies in the marquee. The corner marquee above gets no
    // closer than (410, 110), where 0.64 + 0.64 is still more than 1.
    EXPECT_EQ(nodesWithin(t, {445, 95, 10, 10}), Ids{"o"});
    // Touching an edge counts; locked nodes never.
    EXPECT_EQ(nodesWithin(t, {650, 150, 100, 10}), Ids{"plain"});
    // Shift adds to the selection; candidates narrow the search.
    SelectionState s = selectExactly({}, t, {"o"});
    EXPECT_EQ(selectWithin(s, t, {590, 90, 200, 200}, true).ids, (Ids{"o", "plain"}));
    // An empty candidate list means that no node can match, unlike a list that is not given, which
    // leaves the search open. Without Shift the earlier selection of o goes too.
    std::vector<int> none;
    EXPECT_EQ(selectWithin(s, t, {590, 90, 200, 200}, false, &none).ids, Ids{});
}

TEST(Selection, SelectSameMatchesTheAnchor) {
    doc::PageDocument d = sample();
    PageTree t(d);
    SelectionState s = selectExactly({}, t, {"b"});
    EXPECT_EQ(selectSame(s, t, "fill").ids, (Ids{"b", "d"})); // case-insensitive colour
    // The anchor comes first and the other rects follow in list order; e is locked and h hidden,
    // so both are left out.
    EXPECT_EQ(selectSame(s, t, "kind").ids, (Ids{"b", "a", "x", "c", "d", "p"}));
    // An unknown property gives back the state unchanged rather than an empty selection.
    EXPECT_EQ(selectSame(s, t, "bogus"), s);
    // The fills of a and b differ, so there is no common value to match and the selection stays.
    // Going by a alone would have added x, c and p.
    EXPECT_EQ(selectSame(selectExactly({}, t, {"a", "b"}), t, "fill").ids, (Ids{"a", "b"}));
}

TEST(Selection, RestoredDocumentsDropVanishedIds) {
    doc::PageDocument d = sample();
    PageTree t(d);
    SelectionState s;
    s.ids = {"a", "gone", "d"};
    s.group = "lost";
    s.isolation = "g";
    s.hovered = "vanished";
    // The fields are checked one by one: a lost group does not end the isolation, since g still
    // exists.
    SelectionState p = pruneSelection(s, t);
    EXPECT_EQ(p.ids, (Ids{"a", "d"}));
    EXPECT_FALSE(p.group);
    EXPECT_EQ(p.isolation, "g");
    EXPECT_FALSE(p.hovered);
}

TEST(Selection, TransformRootsSkipLockedAndNestedNodes) {
    doc::PageDocument d = sample();
    PageTree t(d);
    SelectionState s = selectExactly({}, t, {"f", "c", "p", "e", "d"});
    std::vector<std::string> ids;
    for (const doc::Node* n : transformRoots(s, t))
        ids.push_back(n->id());
    EXPECT_EQ(ids, (Ids{"f", "d"})); // c moves with f; p and e are locked
    // The ids are the leaves a, b and x, but the recorded group makes g the single root, so a
    // transform is applied once to the group and not to its leaves separately.
    SelectionState g = select({}, t, "a");
    ASSERT_EQ(transformRoots(g, t).size(), 1u);
    EXPECT_EQ(transformRoots(g, t)[0]->id(), "g");
}

TEST(Selection, BackgroundClearsNodes) {
    doc::PageDocument d = sample();
    PageTree t(d);
    // Background and node selection exclude each other: choosing one clears the other.
    SelectionState s = selectBackground(select({}, t, "d"));
    EXPECT_TRUE(s.background);
    EXPECT_TRUE(s.ids.empty());
    EXPECT_FALSE(select(s, t, "d").background);
}

} // namespace
} // namespace zuv::canvas::viewport
