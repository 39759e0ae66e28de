// The incremental solver against the full one: random nested layouts, random edits of
// node records, and after every edit the incremental result must equal a full solve of the
// edited page node for node.

#include "document/layout/incremental_layout.h"
#include "document/layout/solver.h"

#include "layout_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::layout;
using namespace zuv::doc::testing;

namespace {

// A seed fixes the whole stream of draws, so within one build the seed and step in a failure's
// trace are enough to replay it.
struct Random {
    std::mt19937 rng;
    explicit Random(unsigned seed) : rng(seed) {}
    // Gives 0 to n - 1. n must be at least 1, because the distribution needs its lower bound not
    // to exceed its upper.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return below(100) < percent; }
    // The reference points into the list's backing array, which lives only until the end of the
    // calling expression, so callers copy the value into a record at once.
    template <class T> const T& pick(std::initializer_list<T> list) {
        return *(list.begin() + below(int(list.size())));
    }
};

Json randomAutoLayout(Random& r) {
    Json a = {{"direction", r.pick({"horizontal", "vertical"})},
              {"gap", r.below(12)},
              {"widthMode", r.pick({"hug", "fixed"})},
              {"heightMode", r.pick({"hug", "fixed"})},
              {"alignItems", r.pick({"start", "center", "end", "stretch"})},
              {"justifyContent", r.pick({"start", "center", "end", "space-between"})}};
    if (r.chance(30)) a["padding"] = r.below(10);
    if (r.chance(20)) {
        a["wrap"] = true;
        a["crossGap"] = r.below(8);
    }
    if (r.chance(15)) a["minWidth"] = 20 + r.below(80);
    if (r.chance(15)) a["maxHeight"] = 30 + r.below(200);
    return a;
}

// Writes only the fields whose draw succeeds. On a new record the others stay absent; in a patch
// they leave the node's present values alone.
void randomChildFields(Random& r, Json& record) {
    if (r.chance(20)) record["layoutWidth"] = r.pick({"fill", "hug", "fixed"});
    if (r.chance(20)) record["layoutHeight"] = r.pick({"fill", "hug", "fixed"});
    if (r.chance(5)) record["layoutPosition"] = "absolute";
    if (r.chance(5)) record["visible"] = false;
    if (r.chance(5)) record["rotation"] = r.below(90);
}

// A parent is drawn only from groups already built, so parentId points to an earlier node and the
// page can hold no parent loop.
PageDocument randomPage(Random& r, int count) {
    std::vector<NodePtr> nodes;
    std::vector<std::string> groups;
    for (int i = 0; i < count; ++i) {
        std::string id = "n" + std::to_string(i);
        Json extra = Json::object();
        // At the first node groups is still empty, and the short circuit keeps below from being
        // called with 0. Later nodes stay at the top level about one time in ten.
        if (!groups.empty() && r.chance(90)) extra["parentId"] = groups[size_t(r.below(int(groups.size())))];
        randomChildFields(r, extra);
        // Node 0 is a group without a draw, so every later node has at least one possible parent.
        bool isGroup = i == 0 || r.chance(35);
        if (isGroup) {
            // The remaining 15% are plain groups, which have children but no layout of their own.
            if (r.chance(85)) extra["autoLayout"] = randomAutoLayout(r);
            nodes.push_back(node(id, "group", r.below(300), r.below(300), 40 + r.below(200),
                                 40 + r.below(200), extra));
            groups.push_back(id);
        } else {
            nodes.push_back(node(id, "rect", r.below(300), r.below(300), 1 + r.below(60),
                                 1 + r.below(60), extra));
        }
    }
    return page(std::move(nodes), 2000, 2000);
}

// A random change of one node's record, of the kinds an editor makes.
NodePtr randomEdit(Random& r, const Node& n) {
    Json patch = Json::object();
    switch (r.below(6)) {
    case 0:
        patch["width"] = 1 + r.below(120);
        break;
    case 1:
        patch["height"] = 1 + r.below(120);
        break;
    case 2:
        // Shifts by -20 to 19 from the present position.
        patch["x"] = n.x() + r.below(40) - 20;
        break;
    case 3:
        // A group gets a wholly new layout, or null in 15% of the draws, so edits also switch a
        // group between laid out and plain.
        if (n.isGroup()) patch["autoLayout"] = r.chance(15) ? Json(nullptr) : randomAutoLayout(r);
        else patch["width"] = 5;
        break;
    case 4:
        randomChildFields(r, patch);
        // All five draws miss about 55% of the time (0.8 x 0.8 x 0.95 cubed), and without this
        // fallback such a patch would change nothing.
        if (patch.empty()) patch["layoutWidth"] = "fill";
        break;
    default:
        patch["visible"] = r.chance(50);
        break;
    }
    return n.with(patch);
}

// Equal records; numbers within a few ulps, since a rotated child's bounds are found from
// its stored box or from its moved one, which round differently in the last digit.
bool sameValue(const Json& a, const Json& b) {
    // Comes before the type check so that an integer 5 and a floating 5.0 count as equal. The
    // tolerance is 1e-9 up to magnitude 1 and relative above it: at 2000 it is 2e-6.
    if (a.is_number() && b.is_number()) {
        double x = a.get<double>(), y = b.get<double>();
        return std::abs(x - y) <= 1e-9 * std::max(1.0, std::abs(x));
    }
    // Equal sizes let the object loop look up the keys of a only: if each one is in b, b has no
    // room for an extra key.
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !sameValue(it.value(), b[it.key()])) return false;
        return true;
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

::testing::AssertionResult sameNodes(const PageDocument& got, const PageDocument& want) {
    // Checked first, since the loop below indexes both lists with one counter. Nodes are matched
    // by position, so a changed order fails too.
    if (got.nodes.size() != want.nodes.size()) return ::testing::AssertionFailure() << "node count";
    for (size_t i = 0; i < got.nodes.size(); ++i)
        if (!sameValue(got.nodes[i]->json(), want.nodes[i]->json()))
            return ::testing::AssertionFailure()
                   << "node " << i << "\n got  " << got.nodes[i]->json().dump()
                   << "\n want " << want.nodes[i]->json().dump();
    return ::testing::AssertionSuccess();
}

// Runs 150 seeds of 25 steps, 3750 comparisons in all. Each step edits the current page, solves it
// both ways, and goes on from the incremental result. The ASSERT macros leave the test at the
// first mismatch, so the trace describes that one alone.
TEST(IncrementalLayout, EqualsTheFullSolveAfterEveryEdit) {
    int incrementalRuns = 0, compared = 0, unstable = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random r(seed);
        PageDocument start = randomPage(r, 12 + r.below(60));
        IncrementalLayout inc;
        auto first = inc.run(std::make_shared<const PageDocument>(start));
        ASSERT_TRUE(first.ok()) << first.error();
        DocumentPtr current = first.value();
        for (int step = 0; step < 25; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // A full solve can move its own result again (a rotated child its parent
            // stretched, a wrapping child whose main axis the parent set); the comparison
            // holds from pages the full solve leaves as they are.
            if (layoutChanges(*current).value()) {
                // One full solve settles the page further. The model in inc belongs to the page
                // before that, so it is reset and run once on the new page; that result is
                // dropped, as the run serves only to give the next edit a state to start from.
                ++unstable;
                current = layoutDocument(current).value();
                inc.reset();
                inc.run(current);
            }
            // Copies the page but shares its node pointers; an edit swaps one pointer and leaves
            // current as it was.
            auto edited = std::make_shared<PageDocument>(*current);
            // Four steps in five make a single edit, the rest one to three. The same node can be
            // drawn twice, and the second edit then builds on the first.
            int edits = 1 + (r.chance(20) ? r.below(3) : 0);
            std::string what;
            for (int e = 0; e < edits; ++e) {
                size_t i = size_t(r.below(int(edited->nodes.size())));
                if (NodePtr next = randomEdit(r, *edited->nodes[i])) {
                    what += "\n edit " + edited->nodes[i]->json().dump() + "\n   to " +
                            next->json().dump();
                    edited->nodes[i] = next;
                }
            }
            SCOPED_TRACE(what);
            // The full solve gets its own copy of the edited page, so neither result is derived
            // from the other.
            auto full = layoutDocument(PageDocument(*edited));
            auto got = inc.run(edited);
            ASSERT_TRUE(full.ok() && got.ok());
            incrementalRuns += inc.lastRun().incremental;
            compared++;
            ASSERT_TRUE(sameNodes(*got.value(), full.value()));
            current = got.value();
        }
    }
    // With 3750 comparisons this asks for at least 3376 incremental runs. Without it, a solver
    // that fell back to a full solve each time would still pass the comparisons.
    EXPECT_GT(incrementalRuns, compared * 9 / 10); // the fast path is what was compared
    EXPECT_LT(unstable, compared / 2);
}

// A hug chain: the leaf's edit reaches its ancestors and their children only.
TEST(IncrementalLayout, OneLeafEditPlacesOnlyTheGroupsItReaches) {
    std::vector<NodePtr> nodes;
    Json hug = {{"direction", "horizontal"}, {"gap", 2}, {"widthMode", "hug"}, {"heightMode", "hug"}};
    for (int g = 0; g < 50; ++g) {
        nodes.push_back(group("g" + std::to_string(g), 0, g * 40.0, 1, 1, hug));
        for (int c = 0; c < 4; ++c)
            nodes.push_back(child("c" + std::to_string(g) + "-" + std::to_string(c),
                                  "g" + std::to_string(g), 10, 10));
    }
    IncrementalLayout inc;
    DocumentPtr doc = inc.run(std::make_shared<const PageDocument>(page(nodes))).value();
    // Four children of 10 and three gaps of 2 make 46.
    EXPECT_EQ(boxOf(*doc, "g7").width, 46);
    auto edited = std::make_shared<PageDocument>(*doc);
    // Each group takes five slots, itself and then its four children, so group 7 stands at 35 and
    // its first child at 36.
    edited->nodes[size_t(7 * 5 + 1)] = edited->nodes[size_t(7 * 5 + 1)]->with({{"width", 30}}); // c7-0
    DocumentPtr out = inc.run(edited).value();
    EXPECT_TRUE(inc.lastRun().incremental);
    // g7 has no parent, so the new width goes no further up than g7 itself.
    EXPECT_EQ(inc.lastRun().groupsPlaced, 1u);
    // The leaf grows by 20, and so does the row, from 46 to 66. Its siblings move along: c7-1
    // starts at 30 + 2 = 32, and c7-3 two steps of 12 later at 56.
    EXPECT_EQ(boxOf(*out, "g7").width, 66);
    EXPECT_EQ(boxOf(*out, "c7-1").x, 32);
    EXPECT_EQ(boxOf(*out, "c7-3").x, 56);
    for (size_t i = 0; i < out->nodes.size(); ++i) {
        // Slots 35 to 39 are g7 and its children. Outside them the test compares pointers, so a
        // node rebuilt with equal contents would fail.
        if (i >= 35 && i < 40) continue;
        EXPECT_EQ(out->nodes[i], edited->nodes[i]) << i; // untouched
    }
}

TEST(IncrementalLayout, ACycleDropsTheModelAndReportsTheGroup) {
    Json hug = {{"direction", "horizontal"}, {"widthMode", "hug"}, {"heightMode", "hug"}};
    PageDocument loop = page({group("a", 0, 0, 10, 10, hug, {{"parentId", "b"}}),
                              group("b", 0, 0, 10, 10, hug, {{"parentId", "a"}})});
    IncrementalLayout inc;
    auto out = inc.run(std::make_shared<const PageDocument>(loop));
    ASSERT_FALSE(out.ok());
    // rfind with position 0 tests for a prefix; the group's id may follow it.
    EXPECT_EQ(out.error().rfind(kAutoLayoutCycle, 0), 0u);
    PageDocument fine = page({group("a", 0, 0, 10, 10, hug), child("x", "a", 5, 5)});
    auto next = inc.run(std::make_shared<const PageDocument>(fine));
    ASSERT_TRUE(next.ok());
    // The same solver object is used again after the failure. It must start afresh here and not
    // build on a model left from the looped page.
    EXPECT_FALSE(inc.lastRun().incremental);
    EXPECT_EQ(boxOf(*next.value(), "a").width, 5);
}

} // namespace
