/*
 * Tests how evaluateModifiers turns a node list and a list of array modifiers into the nodes to
 * draw. The source stays in its place, its copies follow directly after it, and nodes without a
 * modifier pass through. The expected ids and positions are written out by hand, so the naming of
 * copies, their order and the geometry are all fixed here. Further tests cover depth, modifiers
 * that make no copies, errors, the bound on the total, and the rule that evaluated copies cannot
 * be saved.
 */
#include "document/animation/modifier_evaluation.h"

#include "document/serialise.h"
#include "test_nodes.h"

#include <gtest/gtest.h>

using namespace zuv::doc;
using zuv::doc::animtest::node;
using zuv::doc::animtest::page;

namespace {

std::vector<std::string> ids(const std::vector<NodePtr>& nodes) {
    std::vector<std::string> out;
    for (const NodePtr& n : nodes)
        out.push_back(n->id());
    return out;
}

// Just the id and position of a node. Tests that care about other fields read the JSON of the copy
// directly.
struct Placed {
    std::string id;
    double x, y;
};

void expectPlaced(const std::vector<NodePtr>& nodes, const std::vector<Placed>& expected) {
    // The sizes must match before the loop indexes both lists. A failed ASSERT leaves this helper
    // but not the calling test, which goes on with its own checks.
    ASSERT_EQ(nodes.size(), expected.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(nodes[i]->id(), expected[i].id);
        // A tolerance is needed because rotated and circular positions come from sine and cosine,
        // which seldom give exact whole numbers.
        EXPECT_NEAR(nodes[i]->x(), expected[i].x, 1e-9);
        EXPECT_NEAR(nodes[i]->y(), expected[i].y, 1e-9);
    }
}

} // namespace

TEST(ModifierEvaluation, SourceFirstCopiesAfterItOthersUntouched) {
    std::vector<NodePtr> nodes = {node({{"id", "a"}}), node({{"id", "b"}, {"x", 100}, {"y", 10}}),
                                  node({{"id", "c"}})};
    // The modifier targets the middle node, which shows that copies are inserted after their
    // source and not at the end of the list. Slot i lies at (100 + 10i, 10 + 5i), so slot 2 is at
    // (120, 20).
    Json mods = Json::array({{{"id", "m"},
                              {"type", "linearArray"},
                              {"targetId", "b"},
                              {"count", 3},
                              {"step", {{"x", 10}, {"y", 5}}}}});
    auto out = evaluateModifiers(nodes, mods);
    ASSERT_TRUE(out.ok()) << out.error();
    expectPlaced(*out, {{"a", 0, 0},
                        {"b", 100, 10},
                        {"b__arr_m_s1", 110, 15},
                        {"b__arr_m_s2", 120, 20},
                        {"c", 0, 0}});
    // These compare pointers: the source and the untouched nodes are the same objects as in the
    // input. Node "c" moves from index 2 to 4 because two copies were put before it.
    EXPECT_EQ((*out)[0], nodes[0]);
    EXPECT_EQ((*out)[1], nodes[1]);
    EXPECT_EQ((*out)[4], nodes[2]);
    // Links a copy back to its modifier and source. Slot 0 is the source itself, so the copies
    // have slots 1 and 2.
    EXPECT_EQ((*out)[3]->json()["arrayInstance"],
              (Json{{"modifierId", "m"}, {"sourceId", "b"}, {"slot", 2}}));
    // The step has no z, so a flat copy must not gain a spatial field.
    EXPECT_FALSE((*out)[3]->has("spatial"));
    EXPECT_EQ((*out)[2]->string("kind"), "rect");
}

TEST(ModifierEvaluation, GridTwoByThreeRowByRow) {
    std::vector<NodePtr> nodes = {node({{"id", "s"}})};
    // No layers are given, so there is one, seen as l0 in the ids. Columns run fastest, x is 10
    // times the column and y is 20 times the row. Cell r0 c0 is the source, which leaves 2 x 3 - 1
    // = 5 copies.
    Json mods = Json::array({{{"id", "g"},
                              {"type", "gridArray"},
                              {"targetId", "s"},
                              {"rows", 2},
                              {"cols", 3},
                              {"step", {{"x", 10}, {"y", 20}}}}});
    auto out = evaluateModifiers(nodes, mods);
    ASSERT_TRUE(out.ok()) << out.error();
    expectPlaced(*out, {{"s", 0, 0},
                        {"s__grid_g_r0_c1_l0", 10, 0},
                        {"s__grid_g_r0_c2_l0", 20, 0},
                        {"s__grid_g_r1_c0_l0", 0, 20},
                        {"s__grid_g_r1_c1_l0", 10, 20},
                        {"s__grid_g_r1_c2_l0", 20, 20}});
    // The mark of a grid copy has its type and three cell indexes where a linear copy has a slot.
    EXPECT_EQ(out->back()->json()["arrayInstance"], (Json{{"modifierId", "g"},
                                                          {"sourceId", "s"},
                                                          {"type", "gridArray"},
                                                          {"row", 1},
                                                          {"col", 2},
                                                          {"layer", 0}}));
}

TEST(ModifierEvaluation, RotatedSourceAndCircle) {
    std::vector<NodePtr> nodes = {node({{"id", "r"}, {"x", 5}, {"y", 5}, {"rotation", 90}}),
                                  node({{"id", "o"}, {"x", 300}, {"y", 300}})};
    // A linear step follows the rotation of its source: (50, 0) turned by 90 degrees becomes (0,
    // 50), so the copy of (5, 5) is at (5, 55). The circle passes through its source at angle 0,
    // which puts the centre at (200, 300). A full turn is divided by the count, 360 / 4 = 90
    // degrees, because dividing by the three gaps would put the last copy on top of the source.
    Json mods = Json::array({{{"id", "l"},
                              {"type", "linearArray"},
                              {"targetId", "r"},
                              {"count", 2},
                              {"step", {{"x", 50}, {"y", 0}}}},
                             {{"id", "c"},
                              {"type", "circularArray"},
                              {"targetId", "o"},
                              {"count", 4},
                              {"radius", 100},
                              {"startAngle", 0},
                              {"arcSpan", 360}}});
    auto out = evaluateModifiers(nodes, mods);
    ASSERT_TRUE(out.ok()) << out.error();
    expectPlaced(*out, {{"r", 5, 5},
                        {"r__arr_l_s1", 5, 55},
                        {"o", 300, 300},
                        {"o__arr_c_s1", 200, 400},
                        {"o__arr_c_s2", 100, 300},
                        {"o__arr_c_s3", 200, 200}});
}

TEST(ModifierEvaluation, DepthGoesIntoSpatial) {
    std::vector<NodePtr> nodes = {node({{"id", "d"}, {"spatial", {{"z", 5}, {"rotationX", 0}}}}),
                                  node({{"id", "e"}, {"is3d", true}})};
    // The z step is added to the depth of the source: 5 + 10 = 15, then 25. Node "e" has no
    // spatial field, so its depth starts at 0 and the copy gets a new one with z 7.
    Json mods = Json::array({{{"id", "m"},
                              {"type", "linearArray"},
                              {"targetId", "d"},
                              {"count", 3},
                              {"step", {{"x", 0}, {"y", 0}, {"z", 10}}}},
                             {{"id", "k"},
                              {"type", "gridArray"},
                              {"targetId", "e"},
                              {"rows", 1},
                              {"cols", 1},
                              {"layers", 2},
                              {"step", {{"x", 0}, {"y", 0}, {"z", 7}}}}});
    auto out = evaluateModifiers(nodes, mods);
    ASSERT_TRUE(out.ok()) << out.error();
    // Stops the test if a node is missing, since the lines below read fixed indexes.
    ASSERT_EQ(ids(*out), (std::vector<std::string>{"d", "d__arr_m_s1", "d__arr_m_s2", "e",
                                                   "e__grid_k_r0_c0_l1"}));
    // The other spatial fields, here rotationX, are copied unchanged along with the new z.
    EXPECT_EQ((*out)[1]->json()["spatial"], (Json{{"z", 15.0}, {"rotationX", 0}}));
    EXPECT_EQ((*out)[2]->json()["spatial"]["z"], 25.0);
    EXPECT_EQ((*out)[4]->json()["spatial"], (Json{{"z", 7.0}}));
}

TEST(ModifierEvaluation, NoCopiesWhenOffOrSingle) {
    // A disabled modifier, a count of 1 in a line or circle, and a grid of one cell are all valid
    // but leave just the source.
    const Json cases[] = {
        {{"id", "m"},
         {"type", "linearArray"},
         {"targetId", "s"},
         {"count", 3},
         {"enabled", false},
         {"step", {{"x", 1}, {"y", 1}}}},
        {{"id", "m"},
         {"type", "linearArray"},
         {"targetId", "s"},
         {"count", 1},
         {"step", {{"x", 1}, {"y", 1}}}},
        {{"id", "m"},
         {"type", "gridArray"},
         {"targetId", "s"},
         {"rows", 1},
         {"cols", 1},
         {"step", {{"x", 1}, {"y", 1}}}},
        {{"id", "m"},
         {"type", "circularArray"},
         {"targetId", "s"},
         {"count", 1},
         {"radius", 5},
         {"startAngle", 0},
         {"arcSpan", 360}},
    };
    std::vector<NodePtr> nodes = {node({{"id", "s"}})};
    for (const Json& m : cases) {
        auto out = evaluateModifiers(nodes, Json::array({m}));
        ASSERT_TRUE(out.ok()) << out.error();
        // Comparing the vectors compares pointers, so the very same nodes must come back.
        EXPECT_EQ(*out, nodes) << m.dump();
    }
}

TEST(ModifierEvaluation, ErrorsFromValidationAndFromCopiesOfTwoModifiers) {
    // "a" + "__arr_" + "b__arr_c" + "_s1" equals "a__arr_b" + "__arr_" + "c" + "_s1".
    std::vector<NodePtr> nodes = {node({{"id", "a"}}), node({{"id", "a__arr_b"}})};
    // Each modifier is valid by itself and the two targets differ. The clash appears once the ids
    // of the copies are built, so checking stored ids is not enough.
    Json mods = Json::array({{{"id", "b__arr_c"},
                              {"type", "linearArray"},
                              {"targetId", "a"},
                              {"count", 2},
                              {"step", {{"x", 1}, {"y", 0}}}},
                             {{"id", "c"},
                              {"type", "linearArray"},
                              {"targetId", "a__arr_b"},
                              {"count", 2},
                              {"step", {{"x", 1}, {"y", 0}}}}});
    auto clash = evaluateModifiers(nodes, mods);
    ASSERT_FALSE(clash.ok());
    EXPECT_EQ(clash.error(),
              "Derived instance ID collision: \"a__arr_b__arr_c_s1\" already exists in document");

    // A list that fails validation gives the validator's own message, the same one that the edit
    // calls return.
    auto invalid = evaluateModifiers(nodes, Json::object());
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error(), "doc.modifiers must be an array");
}

TEST(ModifierEvaluation, CopiesCannotBeStored) {
    std::vector<NodePtr> nodes = {node({{"id", "s"}})};
    Json mods = Json::array({{{"id", "m"},
                              {"type", "linearArray"},
                              {"targetId", "s"},
                              {"count", 2},
                              {"step", {{"x", 1}, {"y", 0}}}}});
    auto out = evaluateModifiers(nodes, mods);
    ASSERT_TRUE(out.ok());
    // The page now holds a copy as if it were an ordinary node. Saving must fail, or the copy
    // would be stored as a real node and the array would be applied again on top of it.
    auto stored = serialiseDocument(page(*out));
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error(), kEvaluatedFrameError);
    // The source nodes with the modifier in the header can be saved. What is stored is the rule
    // for making copies, not the copies.
    EXPECT_TRUE(serialiseDocument(page(nodes, {{"modifiers", mods}})).ok());
}

TEST(ModifierEvaluation, CopyCountFollowsTheModifier) {
    // The number is the copies without the source: 250 - 1, 4 x 5 x 1 - 1 and 36 - 1.
    const std::pair<Json, size_t> cases[] = {
        {{{"type", "linearArray"}, {"count", 250}, {"step", {{"x", 1}, {"y", 0}}}}, 249},
        {{{"type", "gridArray"},
          {"rows", 4},
          {"cols", 5},
          {"layers", 1},
          {"step", {{"x", 1}, {"y", 1}}}},
         19},
        {{{"type", "circularArray"},
          {"count", 36},
          {"radius", 10},
          {"startAngle", 0},
          {"arcSpan", 360}},
         35},
    };
    std::vector<NodePtr> nodes = {node({{"id", "s"}})};
    // Taken by value, because the id and target that all cases share are filled in below and the
    // table is const.
    for (auto [m, copies] : cases) {
        m["id"] = "m";
        m["targetId"] = "s";
        auto out = evaluateModifiers(nodes, Json::array({m}));
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(out->size(), copies + 1);
    }
}

TEST(ModifierEvaluation, TotalCopiesAreBoundedBeforeAnyIsMade) {
    // Eleven sources of 100 000 instances each pass one by one and fail together.
    std::vector<NodePtr> nodes;
    // Each modifier asks for the largest allowed count, so none of them fails on its own. Together
    // they come to 11 x 99 999 = 1 099 989 copies, which is over the bound on the total.
    Json mods = Json::array();
    for (int i = 0; i < 11; ++i) {
        std::string id = "s" + std::to_string(i);
        nodes.push_back(node({{"id", id}}));
        mods.push_back({{"id", "m" + std::to_string(i)},
                        {"type", "linearArray"},
                        {"targetId", id},
                        {"count", kMaxArrayInstances},
                        {"step", {{"x", 1}, {"y", 0}}}});
    }
    auto out = evaluateModifiers(nodes, mods);
    ASSERT_FALSE(out.ok());
    // The whole evaluation is refused, with no partial list. The sum has to be checked first,
    // because making the copies before counting them would use the memory that the bound is there
    // to save.
    EXPECT_EQ(out.error(), kEvaluationBoundsError);
}
