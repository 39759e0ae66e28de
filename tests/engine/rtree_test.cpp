/*
 * Tests the box overlap rule, the R-tree built on boxes and values, and the id-keyed index that
 * wraps such a tree. The tree tests generate seeded random entries, run the same queries through
 * the tree and through a linear scan, and compare sorted values. The structure is also checked
 * with valid() after loads, inserts and removals. The index tests cover bounds cleaning,
 * replacement by id, point queries, and when an update rebuilds instead of applying changes one by
 * one.
 */
#include "engine/index/fallback_index.h"
#include "engine/index/rtree.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace zuv::engine {
namespace {

using test::node;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Each value equals the entry's index, which lets a test name entry 42 by value 42. Entry 0 is a
// point, since 0 is divisible by both 7 and 11; entry 7 is a vertical line and entry 11 a
// horizontal one. The fixed seed makes a failure repeatable.
std::vector<RTree::Entry> randomEntries(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(-5000, 5000), size(0, 200);
    std::vector<RTree::Entry> out;
    for (uint32_t i = 0; i < n; ++i) {
        double x = pos(rng), y = pos(rng);
        // Some degenerate boxes: points and lines exercise the closed per-axis test.
        double w = i % 7 == 0 ? 0 : size(rng), h = i % 11 == 0 ? 0 : size(rng);
        out.push_back({{x, y, x + w, y + h}, i});
    }
    return out;
}

// The reference answer. It leans on boxesMeet, so an error there would spoil the expected values
// too; that is why the rule has its own table test with hand-written results.
std::vector<uint32_t> scan(const std::vector<RTree::Entry>& entries, const Box& q) {
    std::vector<uint32_t> out;
    for (const auto& e : entries)
        if (boxesMeet(e.box, q)) out.push_back(e.value);
    std::sort(out.begin(), out.end());
    return out;
}

// The visiting order is no part of what is tested, hence the sort. Duplicates are kept on purpose:
// a value reported twice makes the comparison fail.
std::vector<uint32_t> searchSorted(const RTree& tree, const Box& q) {
    std::vector<uint32_t> out;
    tree.search(q, [&](uint32_t v, const Box&) { out.push_back(v); });
    std::sort(out.begin(), out.end());
    return out;
}

// Starts with the whole plane and a single point, then adds random boxes over a range wider than
// the entries' positions, so some reach past the data. Each fifth random box has zero width, which
// switches the x axis to the closed test.
std::vector<Box> queries() {
    std::vector<Box> out = {{-kInf, -kInf, kInf, kInf}, {0, 0, 0, 0}, {-100, -100, 100, 100}};
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> pos(-5500, 5500), size(0, 1500);
    for (int i = 0; i < 200; ++i) {
        double x = pos(rng), y = pos(rng);
        out.push_back({x, y, x + (i % 5 == 0 ? 0 : size(rng)), y + size(rng)});
    }
    return out;
}

TEST(RTree, BoxesMeetPerAxisOpenUnlessAnExtentIsZero) {
    struct Case {
        Box a, b;
        bool meet;
    };
    // An axis is compared with strict inequalities when both boxes have extent on it, and with
    // closed ones when either has none. For {0, 0, 10, 10} and {10, 0, 20, 0}, y is closed and
    // meets at 0, but x has extent in both and 10 < 10 fails, so they are apart.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false}, // shared edge
        {{0, 0, 10, 10}, {9.99, 0, 20, 10}, true},
        {{0, 0, 10, 10}, {10, 5, 10, 5}, true},  // a point on the edge
        {{0, 0, 10, 10}, {10, 0, 20, 0}, false}, // x open, y closed: still apart on x
        {{0, 0, 10, 0}, {10, 0, 20, 0}, false},  // two horizontal segments end to end
        {{5, 0, 5, 10}, {5, 2, 5, 3}, true},     // two vertical segments overlapping
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true},
        {{0, 0, 10, 10}, {11, 0, 12, 10}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boxesMeet(c.a, c.b), c.meet) << c.b.minX << "," << c.b.minY;
        // The rule has to be symmetric, so every case is repeated with the boxes swapped.
        EXPECT_EQ(boxesMeet(c.b, c.a), c.meet);
    }
}

TEST(RTree, BulkLoadMatchesALinearScan) {
    struct Case {
        size_t n;
        int height;
    };
    // The sizes sit on both sides of powers of 16: 16 entries fit one level, 17 need two, 256 = 16
    // x 16 still fit two, and 257 need three. 5000 is past 4096 = 16 x 16 x 16, so it takes four.
    // An empty tree has height 0.
    const Case cases[] = {{0, 0}, {1, 1}, {16, 1}, {17, 2}, {256, 2}, {257, 3}, {5000, 4}};
    for (const Case& c : cases) {
        std::vector<RTree::Entry> entries = randomEntries(c.n, uint32_t(c.n));
        RTree tree;
        tree.load(entries);
        ASSERT_TRUE(tree.valid()) << c.n;
        EXPECT_EQ(tree.size(), c.n);
        EXPECT_EQ(tree.height(), c.height) << c.n;
        for (const Box& q : queries())
            ASSERT_EQ(searchSorted(tree, q), scan(entries, q)) << c.n;
    }
}

TEST(RTree, InsertAndRemoveKeepTheTreeValid) {
    std::vector<RTree::Entry> entries = randomEntries(3000, 7);
    struct Case {
        const char* name;
        size_t preloaded; // bulk-loaded before inserting the rest
    };
    const Case cases[] = {{"inserted one by one", 0}, {"inserted into a packed tree", 1500}};
    for (const Case& c : cases) {
        RTree tree;
        tree.load({entries.begin(), entries.begin() + c.preloaded});
        for (size_t i = c.preloaded; i < entries.size(); ++i)
            tree.insert(entries[i].box, entries[i].value);
        ASSERT_TRUE(tree.valid()) << c.name;
        EXPECT_EQ(tree.size(), entries.size());
        std::vector<RTree::Entry> kept;
        for (const auto& e : entries) {
            // Takes out 1000 of the 3000 entries, spread over the whole tree, so nodes lose
            // entries everywhere and not just in one corner.
            if (e.value % 3 == 0)
                ASSERT_TRUE(tree.remove(e.box, e.value)) << c.name;
            else
                kept.push_back(e);
        }
        ASSERT_TRUE(tree.valid()) << c.name;
        EXPECT_EQ(tree.size(), kept.size());
        for (const Box& q : queries())
            ASSERT_EQ(searchSorted(tree, q), scan(kept, q)) << c.name;
        // Removing the rest must shrink the tree back to the state of an empty one, height 0
        // included.
        for (const auto& e : kept)
            ASSERT_TRUE(tree.remove(e.box, e.value));
        EXPECT_EQ(tree.size(), 0u);
        EXPECT_EQ(tree.height(), 0);
        EXPECT_TRUE(tree.valid());
    }
}

TEST(RTree, RemoveFindsAnEntryUnderAStaleBox) {
    RTree tree;
    std::vector<RTree::Entry> entries = randomEntries(500, 3);
    tree.load(entries);
    // The box given is wrong: the first, box-guided pass misses; the full pass finds it.
    EXPECT_TRUE(tree.remove({1e6, 1e6, 1e6 + 1, 1e6 + 1}, 42));
    // The correct box no longer helps once value 42 is gone, and below, a box that is present does
    // not stand in for a value that was never loaded. Neither failed call may change the size,
    // which stays at 500 - 1.
    EXPECT_FALSE(tree.remove(entries[42].box, 42));
    EXPECT_FALSE(tree.remove(entries[0].box, 100000));
    EXPECT_TRUE(tree.valid());
    EXPECT_EQ(tree.size(), 499u);
}

TEST(RTree, CollidesAgreesWithSearch) {
    RTree tree;
    std::vector<RTree::Entry> entries = randomEntries(800, 5);
    tree.load(entries);
    for (const Box& q : queries())
        ASSERT_EQ(tree.collides(q), !scan(entries, q).empty());
    EXPECT_FALSE(RTree().collides({-kInf, -kInf, kInf, kInf}));
}

TEST(FallbackIndex, CleansNonFiniteItemBounds) {
    const double nan = std::nan("");
    struct Case {
        Box in, out;
    };
    // A non-finite minimum becomes 0, and a non-finite maximum becomes the cleaned minimum of its
    // axis. So {nan, 5, 10, nan} turns into {0, 5, 10, 5}: the box stays ordered and loses its
    // height.
    const Case cases[] = {
        {{nan, 5, 10, nan}, {0, 5, 10, 5}},
        {{kInf, -kInf, kInf, kInf}, {0, 0, 0, 0}},
        {{3, 4, nan, 9}, {3, 4, 3, 9}},
    };
    for (const Case& c : cases) {
        FallbackIndex index;
        index.insert({"x", nullptr, c.in, 0});
        EXPECT_EQ(index.find("x")->box, c.out) << c.in.minX;
    }
}

TEST(FallbackIndex, InsertReplacesAndRemoveForgets) {
    FallbackIndex index;
    index.insert({"a", nullptr, {0, 0, 10, 10}, 0});
    index.insert({"a", nullptr, {100, 100, 110, 110}, 0});
    EXPECT_EQ(index.size(), 1u);
    // The second insert must also take the old box out of the tree, or the id would still be found
    // at its former place.
    EXPECT_TRUE(index.search({0, 0, 10, 10}).empty());
    EXPECT_EQ(index.search({105, 105, 106, 106}).size(), 1u);
    EXPECT_TRUE(index.collides({105, 105, 106, 106}));
    EXPECT_TRUE(index.remove("a"));
    EXPECT_FALSE(index.remove("a"));
    EXPECT_TRUE(index.all().empty());
    EXPECT_TRUE(index.tree().valid());
}

TEST(FallbackIndex, PointQueryIsClosedAfterTheOpenSearch) {
    FallbackIndex index;
    index.insert({"a", nullptr, {0, 0, 10, 10}, 0});
    struct Case {
        doc::Point p;
        double tolerance;
        size_t hits;
    };
    // The point is widened by the tolerance first. (11, 5) with 1.5 spans 9.5 to 12.5 and overlaps
    // the box; (12, 5) with 2 starts at exactly 10 and merely touches. A negative tolerance still
    // finds a box around the point, and a NaN coordinate finds nothing.
    const Case cases[] = {
        {{10, 5}, 0, 1},                    // a zero-extent query meets the edge
        {{11, 5}, 1.5, 1}, {{12, 5}, 2, 0}, // edges only touch: the open search drops it
        {{5, 5}, -1, 1},   {{std::nan(""), 5}, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.pointQuery(c.p, c.tolerance).size(), c.hits) << c.p.x << " " << c.tolerance;
}

TEST(FallbackIndex, UpdatesIncrementallyUnlessTooMuchChanged) {
    NodeList nodes;
    for (int i = 0; i < 200; ++i)
        nodes.push_back(node("n" + std::to_string(i), i * 20.0, 0, 10, 10));
    FallbackIndex index;
    index.update(nodes);
    EXPECT_TRUE(index.lastUpdateRebuilt());
    struct Case {
        const char* name;
        int moved, removed, added;
        bool rebuilt;
    };
    // Moves, removals and additions are summed and compared with a quarter of the new list's
    // length. With 20 + 20 + 10 = 50 changes and 200 - 20 + 10 = 190 nodes the allowance is 47.5,
    // so the index rebuilds.
    const Case cases[] = {
        {"nothing", 0, 0, 0, false},
        {"a few moved", 10, 0, 0, false},
        {"50 moved", 50, 0, 0, false}, // 0.25 x 200 = 50 allowed
        {"51 moved", 51, 0, 0, true},
        {"removals and additions", 20, 10, 10, false},
        {"allowance counts the new list", 20, 20, 10, true}, // 50 changes > 190 / 4
        {"many removals", 0, 60, 0, true},
    };
    for (const Case& c : cases) {
        // Back to the common starting list, so that the next update sees just this case's changes.
        index.update(nodes);
        NodeList next;
        for (int i = 0; i < 200; ++i) {
            // Removals come off the end and moves off the front, so no node counts as both.
            if (i >= 200 - c.removed) continue;
            next.push_back(i < c.moved ? test::moved(nodes[i], i * 20.0, 500) : nodes[i]);
        }
        for (int i = 0; i < c.added; ++i)
            next.push_back(node("new" + std::to_string(i), i * 20.0, 900, 10, 10));
        index.update(next);
        EXPECT_EQ(index.lastUpdateRebuilt(), c.rebuilt) << c.name;
        EXPECT_EQ(index.size(), next.size()) << c.name;
        EXPECT_TRUE(index.tree().valid()) << c.name;
        // Moved nodes land at y = 500 and added ones at y = 900, so each strip counts one kind of
        // change and shows that the tree, not just the id lookup, was brought up to date.
        EXPECT_EQ(index.search({0, 480, 1e4, 520}).size(), size_t(c.moved)) << c.name;
        EXPECT_EQ(index.search({0, 880, 1e4, 920}).size(), size_t(c.added)) << c.name;
        for (size_t i = 0; i < next.size(); ++i)
            ASSERT_EQ(index.find(next[i]->id())->position, int64_t(i)) << c.name;
    }
}

TEST(FallbackIndex, FollowsAJournal) {
    NodeList nodes = {node("a", 0, 0, 10, 10), node("b", 20, 0, 10, 10)};
    FallbackIndex index;
    index.update(nodes);
    NodeList next = {test::moved(nodes[1], 500, 500)};
    std::vector<NodeChange> journal = diffNodeLists(nodes, next);
    index.update(next, &journal);
    // One removal and one move against a list of a single node is more than a quarter, yet an
    // update given its journal is expected to apply it step by step.
    EXPECT_FALSE(index.lastUpdateRebuilt());
    EXPECT_EQ(index.find("a"), nullptr);
    EXPECT_EQ(index.search({500, 500, 501, 501}).size(), 1u);
    // b moves up from position 1 because a, which stood before it, is gone.
    EXPECT_EQ(index.find("b")->position, 0);
}

} // namespace
} // namespace zuv::engine
