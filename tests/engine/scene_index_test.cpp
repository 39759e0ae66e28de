/*
 * Drives a SceneIndex through short histories of node lists and checks both what the index reports
 * and what reaches the engine beneath it. A sync or a journal assigns slots by node id, then turns
 * each difference into a plain translation or a full replacement. Searches ask the engine first
 * and then filter against the double-precision boxes. The dirty slots and dirty tiles are drained
 * by reading them, so tests that care about one change first take away what the initial sync left
 * behind.
 */
#include "engine/index/scene_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zuv::engine {
namespace {

using test::moved;
using test::node;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Keeps the order of the search result, so comparing against a literal list checks stacking order
// as well as membership.
std::vector<std::string> ids(const std::vector<const IndexItem*>& items) {
    std::vector<std::string> out;
    for (const IndexItem* item : items)
        out.push_back(item->id);
    return out;
}

// Moves a node 1000 times by 0.1 and compares the offset held by the engine with the one seen in
// the editor's doubles. With x0 = 0 the start is 0, so minX - start needs no rounding and equality
// can be demanded. The other starts round in that subtraction and get a tolerance of 1e-9.
TEST(SceneIndex, MovesBy0Point1StayExactThroughTheResidual) {
    struct Case {
        double x0;
        bool exact; // the case the residual makes bit-exact
    };
    const Case cases[] = {{0, true}, {10.3, false}, {-55.25, false}, {123456.789, false}};
    for (const Case& c : cases) {
        SceneIndex index;
        doc::NodePtr n = node("a", c.x0, 0, 10, 10);
        index.sync({n});
        // Read once before the loop: a node keeps its slot while its id stays in the synced list.
        uint32_t slot = *index.slotOf("a");
        double start = index.item(slot)->box.minX;
        for (int i = 0; i < 1000; ++i) {
            n = moved(n, n->x() + 0.1, 0);
            index.sync({n});
        }
        const SceneItem* item = index.item(slot);
        // Every step went as a translation: the cached drawing is still the first node.
        EXPECT_EQ(item->drawNode->x(), c.x0);
        double editorMove = item->box.minX - start;
        double engineMove = index.scene().engine().slot(slot).tx;
        if (c.exact) {
            EXPECT_EQ(engineMove, editorMove) << c.x0;
        }
        // float32 alone would drift by about 1.5e-6 over these steps.
        EXPECT_NEAR(engineMove, editorMove, 1e-9) << c.x0;
        EXPECT_NEAR(editorMove, 100, 1e-6);
    }
}

// A change travels as a translation when position is the sole difference and the list place is
// unchanged. A translated item keeps its old drawNode and gets a nonzero tx; anything else
// replaces the drawing and puts tx back to 0. So "position and move" expects tx 0 although the
// node moved by 1, because its z went from 0 to 1 at the same time.
TEST(SceneIndex, ChangesOtherThanPositionAreSets) {
    doc::NodePtr a = node("a", 0, 0, 10, 10, {{"fill", "#ff0000"}});
    doc::NodePtr b = node("b", 20, 0, 10, 10);
    struct Case {
        const char* name;
        NodeList next;
        bool translated; // the cached drawing (drawNode) is the old node
        double zOfA;
    };
    const Case cases[] = {
        {"move", {moved(a, 5, 5), b}, true, 0},
        {"fill", {a->with({{"fill", "#00ff00"}}), b}, false, 0},
        {"fill and move", {moved(a, 5, 5)->with({{"fill", "#00ff00"}}), b}, false, 0},
        {"new key", {a->with({{"name", "A"}}), b}, false, 0},
        {"list position", {b, a}, false, 1},
        {"position and move", {b, moved(a, 1, 1)}, false, 1},
    };
    for (const Case& c : cases) {
        // A fresh index for each case, so a translation left by one case cannot show up in the
        // next.
        SceneIndex index;
        index.sync({a, b});
        index.sync(c.next);
        const SceneItem* item = index.item(*index.slotOf("a"));
        EXPECT_EQ(item->drawNode != item->node, c.translated) << c.name;
        EXPECT_EQ(item->z, c.zOfA) << c.name;
        EXPECT_EQ(index.scene().engine().slot(*index.slotOf("a")).z, float(c.zOfA)) << c.name;
        // The offset is measured from the cached drawing: "move" gives tx 5, while "fill and move"
        // redraws at the new place and gives 0.
        SlotState s = index.scene().engine().slot(*index.slotOf("a"));
        EXPECT_EQ(s.tx != 0, c.translated) << c.name;
    }
}

TEST(SceneIndex, UnchangedListsSendNothing) {
    doc::NodePtr a = node("a", 0, 0, 10, 10), b = node("b", 20, 0, 10, 10);
    SceneIndex index;
    index.sync({a, b});
    // Drains what the first sync marked, otherwise the emptiness check below would see the initial
    // additions.
    index.scene().takeDirty();
    index.sync({a, b}); // the same objects: no operation at all
    // Another list object holding the same node pointers must count as unchanged too.
    NodeList copy = {a, b};
    index.sync(copy);
    EXPECT_TRUE(index.scene().takeDirty().empty());
    index.sync({a});
    EXPECT_FALSE(index.scene().takeDirty().empty());
}

// Freed slots behave like a stack. Removing a (slot 0) and then b (slot 1) makes d take 1 and e
// take 0; with nothing left to reuse, f gets the new slot 3. Removing an unknown id is not an
// error.
TEST(SceneIndex, RemovedSlotsAreReusedLastFreedFirst) {
    SceneIndex index;
    doc::NodePtr a = node("a", 0, 0, 1, 1), b = node("b", 0, 0, 1, 1), c = node("c", 0, 0, 1, 1);
    index.sync({a, b, c});
    ASSERT_EQ(*index.slotOf("a"), 0u);
    ASSERT_EQ(*index.slotOf("b"), 1u);
    ApplyReport r = index.applyJournal(
        {NodeChange::removal("a"), NodeChange::removal("b"), NodeChange::removal("nobody")});
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(index.item(0), nullptr);
    EXPECT_FALSE(index.slotOf("a"));
    struct Expect {
        const char* id;
        uint32_t slot;
    };
    const Expect order[] = {{"d", 1}, {"e", 0}, {"f", 3}};
    for (const Expect& e : order) {
        index.applyJournal({NodeChange::set(node(e.id, 0, 0, 1, 1), 5)});
        EXPECT_EQ(*index.slotOf(e.id), e.slot) << e.id;
    }
    // Counts slots ever opened: three from the first sync plus the one for f.
    EXPECT_EQ(index.slotCount(), 4u);
}

// With no journal the index has to find the missing id itself. The survivor b moves from list
// place 1 to 0, and its z must follow.
TEST(SceneIndex, SyncWithoutJournalRemovesVanishedIds) {
    SceneIndex index;
    doc::NodePtr a = node("a", 0, 0, 10, 10), b = node("b", 100, 0, 10, 10);
    index.sync({a, b});
    index.sync({b});
    EXPECT_EQ(index.size(), 1u);
    EXPECT_EQ(ids(index.search({-kInf, -kInf, kInf, kInf})), (std::vector<std::string>{"b"}));
    EXPECT_EQ(index.item(*index.slotOf("b"))->z, 0);
}

// The journal describes the step from {a, b} to next: a moves to x 50 to 60 and b is removed. It
// has to be computed against the list synced last.
TEST(SceneIndex, SyncFollowsAJournalWhenGiven) {
    SceneIndex index;
    doc::NodePtr a = node("a", 0, 0, 10, 10), b = node("b", 100, 0, 10, 10);
    index.sync({a, b});
    NodeList next = {moved(a, 50, 0)};
    std::vector<NodeChange> journal = diffNodeLists({a, b}, next);
    index.sync(next, &journal);
    EXPECT_EQ(ids(index.search({40, 0, 60, 10})), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(index.slotOf("b"));
}

// The engine stores float boxes widened outwards, so it may report a near miss but not lose a true
// hit. search() repeats the test on the double box and drops such extras. Float32 steps near 10
// are about 1e-6, so the 5e-6 gap here is not merely rounded away.
TEST(SceneIndex, SearchDropsTheEnginesWidenedFalsePositives) {
    SceneIndex index;
    index.sync({node("a", 0, 0, 10, 10)});
    // Just past the right edge: inside the float box, outside the true box.
    double x = 10 + 5e-6;
    EXPECT_EQ(index.scene().query(x, 0, x + 1, 1).size(), 1u);
    EXPECT_TRUE(index.search({x, 0, x + 1, 1}).empty());
    EXPECT_EQ(index.search({10, 0, 11, 1}).size(), 1u); // touching still counts
}

// NaN on a side means unbounded on that side, and reversed corners are swapped. For example {20,
// 20, 5, 5} is read as 5 to 20, which meets a (0 to 10) but not b (500 to 510).
TEST(SceneIndex, NormalisesQueryRectangles) {
    SceneIndex index;
    index.sync({node("a", 0, 0, 10, 10), node("b", 500, 500, 10, 10)});
    const double nan = std::nan("");
    struct Case {
        Box rect;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {{nan, nan, nan, nan}, {"a", "b"}},
        {{kInf, kInf, -kInf, -kInf}, {"a", "b"}},
        {{20, 20, 5, 5}, {"a"}},
        {{-kInf, -kInf, 5, 5}, {"a"}},
        {{505, 505, kInf, nan}, {"b"}},
        {{100, 100, 200, 200}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(index.search(c.rect)), c.ids) << c.rect.minX << " " << c.rect.maxX;
}

// The point becomes a square reaching the tolerance in each direction. From x = 12, tolerance 2
// reaches 10 and touches the edge, while 1.9 stops at 10.1. A tolerance of -3 must not produce the
// reversed span 15 to 9, which search() would swap into a hit. A point that is not finite hits
// nothing, although NaN in a search rectangle means unbounded.
TEST(SceneIndex, PointQueryGrowsThePointByTheTolerance) {
    SceneIndex index;
    index.sync({node("a", 0, 0, 10, 10)});
    struct Case {
        doc::Point p;
        double tolerance;
        size_t hits;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {{5, 5}, 0, 1},    {{12, 5}, 2, 1},    {{12, 5}, 1.9, 0}, {{12, 5}, -3, 0},
        {{12, 5}, nan, 0}, {{nan, 5}, 100, 0}, {{kInf, 5}, 1, 0}, {{-20, -20}, kInf, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.pointQuery(c.p, c.tolerance).size(), c.hits)
            << c.p.x << "," << c.p.y << " t=" << c.tolerance;
}

TEST(SceneIndex, ResultsComeBottomToTop) {
    SceneIndex index;
    index.sync({node("c", 0, 0, 10, 10), node("a", 2, 2, 10, 10), node("b", 4, 4, 10, 10)});
    EXPECT_EQ(ids(index.search({0, 0, 20, 20})), (std::vector<std::string>{"c", "a", "b"}));
    // The same ids in a new order: the result follows the list, not the ids or the order in which
    // slots were given out.
    index.sync({node("b", 4, 4, 10, 10), node("c", 0, 0, 10, 10), node("a", 2, 2, 10, 10)});
    EXPECT_EQ(ids(index.search({0, 0, 20, 20})), (std::vector<std::string>{"b", "c", "a"}));
}

// Each id owns six consecutive floats in transforms, with the translation in the last two. The
// moved node is still drawn from its old node, so its offset (3, 4) has to be in the list.
TEST(SceneIndex, DrawListCarriesTranslationsOfMovedNodes) {
    SceneIndex index;
    doc::NodePtr a = node("a", 0, 0, 10, 10), b = node("b", 20, 0, 10, 10);
    index.sync({a, b});
    index.sync({moved(a, 3, 4), b});
    DrawList list = index.drawList({-100, -100, 100, 100});
    ASSERT_EQ(list.ids.size(), 2u);
    EXPECT_EQ(index.item(list.ids[0])->id, "a");
    EXPECT_EQ(index.item(list.ids[0])->drawNode, a);
    EXPECT_EQ(std::vector<float>(list.transforms.begin(), list.transforms.begin() + 6),
              (std::vector<float>{1, 0, 0, 1, 3, 4}));
    EXPECT_EQ(std::vector<float>(list.transforms.begin() + 6, list.transforms.end()),
              (std::vector<float>{1, 0, 0, 1, 0, 0}));
}

// The expected buckets match log2(zoom) rounded to the nearest integer and held within -8 to 8,
// and the tile size is 512 divided by 2 to the bucket. Zoom 3 gives 1.58, so bucket 2 and size
// 128; 1.4 gives 0.49 and stays in bucket 0. Zero, negative and NaN zooms fall back to bucket 0.
TEST(SceneIndex, DirtyTilesFollowTheZoomBucket) {
    struct Case {
        double zoom;
        int32_t bucket;
        double size;
    };
    const Case cases[] = {
        {1, 0, 512},  {2, 1, 256},  {0.25, -2, 2048},   {3, 2, 128},
        {1000, 8, 2}, {0, 0, 512},  {1e-9, -8, 131072}, {std::nan(""), 0, 512},
        {-4, 0, 512}, {kInf, 8, 2}, {1.4, 0, 512},      {1.5, 1, 256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SceneIndex::bucketForZoom(c.zoom), c.bucket) << c.zoom;
        SceneIndex index;
        DirtyTiles tiles = index.takeDirtyTiles(c.zoom);
        EXPECT_EQ(tiles.bucket, c.bucket) << c.zoom;
        EXPECT_EQ(tiles.size, c.size) << c.zoom;
        EXPECT_TRUE(tiles.reset) << c.zoom;
    }
}

TEST(SceneIndex, DirtyTilesAfterAMove) {
    SceneIndex index;
    doc::NodePtr a = node("a", 10, 10, 10, 10);
    index.sync({a});
    // The first take on an index reports a reset; it has to be consumed before single tiles can be
    // seen.
    EXPECT_TRUE(index.takeDirtyTiles().reset);
    index.sync({moved(a, 600, 10)});
    DirtyTiles tiles = index.takeDirtyTiles();
    EXPECT_FALSE(tiles.reset);
    // Keys are flat x, y pairs. With 512-unit tiles the old box at x 10 dirties tile (0, 0) and
    // the new one at x 600 dirties tile (1, 0).
    EXPECT_EQ(tiles.keys, (std::vector<int32_t>{0, 0, 1, 0}));
    // Another zoom changes the bucket: everything must be redrawn.
    index.sync({moved(a, 10, 10)});
    tiles = index.takeDirtyTiles(2);
    EXPECT_TRUE(tiles.reset);
    EXPECT_TRUE(tiles.keys.empty());
}

// The comparison goes by key and value, including nested ones, and ignores key order. Identical
// nodes count as the same, so a true result does not prove that anything moved.
TEST(SceneIndex, OnlyPositionDiffersComparesEveryOtherKey) {
    doc::NodePtr a =
        node("a", 0, 0, 10, 10, {{"fill", "#fff"}, {"effects", {{"shadow", {{"blur", 2}}}}}});
    struct Case {
        const char* name;
        doc::NodePtr b;
        bool same;
    };
    doc::Json reordered = {{"fill", "#fff"}, {"id", "a"},
                           {"kind", "rect"}, {"x", 9},
                           {"y", 0},         {"width", 10},
                           {"height", 10},   {"effects", {{"shadow", {{"blur", 2}}}}}};
    const Case cases[] = {
        {"moved", moved(a, 4, 5), true},
        {"same", a, true},
        {"key order differs", doc::Node::make(reordered), true},
        {"nested value", a->with({{"effects", {{"shadow", {{"blur", 3}}}}}}), false},
        {"width", a->with({{"width", 11}}), false},
        {"extra key", a->with({{"name", "n"}}), false},
        {"removed key", a->without("fill"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onlyPositionDiffers(*a, *c.b), c.same) << c.name;
}

} // namespace
} // namespace zuv::engine
