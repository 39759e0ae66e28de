// The scene index and the fallback R-tree must give the same answers to the same
// questions about the same page, before and after edits; the hit test must give the same
// node through either index and without one.
#include "engine/hit/hit_test.h"
#include "engine/index/fallback_index.h"
#include "engine/index/scene_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace zuv::engine {
namespace {

using doc::Json;
using test::node;

// Generates a page of 400 varied nodes and then edits it in place. All randomness comes from one
// seeded generator, so a failing seed can be replayed with the same standard library; adding or
// reordering draws changes every later value.
class RandomPage {
  public:
    explicit RandomPage(uint32_t seed) : rng_(seed) {
        for (int i = 0; i < 400; ++i)
            nodes.push_back(make());
    }

    doc::NodePtr make() {
        // The counter only goes up, so an id is not reused after its node is erased.
        std::string id = "n" + std::to_string(next_++);
        double x = uniform(-200, 2000), y = uniform(-200, 2000);
        // About one node in four is under 2 units wide, and likewise for height, to exercise
        // near-degenerate boxes.
        double w = pick(4) == 0 ? uniform(0, 2) : uniform(2, 300);
        double h = pick(4) == 0 ? uniform(0, 2) : uniform(2, 300);
        Json extra = Json::object();
        if (pick(3) == 0) extra["rotation"] = uniform(-180, 180);
        if (pick(6) == 0) extra["shear"] = uniform(-20, 20);
        if (pick(3) == 0) {
            extra["stroke"] = "#000";
            extra["strokeWidth"] = uniform(0, 12);
        }
        if (pick(8) == 0) extra["layerBlur"] = uniform(0, 6);
        if (pick(8) == 0)
            extra["effects"] = {{"shadow", {{"blur", uniform(0, 9)}, {"offsetX", uniform(-9, 9)}}}};
        if (pick(10) == 0) extra["locked"] = true;
        if (pick(12) == 0) extra["visible"] = false;
        const char* kinds[] = {"rect", "ellipse", "text", "image", "path", "group"};
        const char* kind = kinds[pick(6)];
        if (std::string(kind) == "group") {
            extra["frame"] = true;
            extra["cornerRadius"] = uniform(0, 40);
        }
        if (std::string(kind) == "path")
            extra["points"] = Json::array({{{"x", 0}, {"y", 0}}, {{"x", w}, {"y", h}}});
        // Parents come only from groups made earlier, and this group is registered on the next
        // line, so parent links cannot form a cycle. Erased groups stay in frames_, so a parentId
        // may name a node no longer on the page.
        if (pick(5) == 0 && !frames_.empty()) extra["parentId"] = frames_[pick(frames_.size())];
        if (std::string(kind) == "group") frames_.push_back(id);
        return node(id, x, y, w, h, extra, kind);
    }

    // Moves, restyles, reorders, removes and adds a few nodes.
    void edit() {
        for (int i = 0; i < 20; ++i) {
            // A reference into the list, so the assignment below replaces the node in its slot and
            // keeps its position.
            auto& n = nodes[pick(nodes.size())];
            n = test::moved(n, n->x() + uniform(-50, 50), n->y() + uniform(-50, 50));
        }
        for (int i = 0; i < 5; ++i) {
            auto& n = nodes[pick(nodes.size())];
            n = n->with({{"fill", "#123456"}, {"width", n->width() + 1}});
        }
        // Changes stacking order without touching either node; picking the same slot twice does
        // nothing.
        std::swap(nodes[pick(nodes.size())], nodes[pick(nodes.size())]);
        // Eight erasures followed by eight insertions keep the count at 400 while shifting the
        // positions of many untouched nodes.
        for (int i = 0; i < 8; ++i)
            nodes.erase(nodes.begin() + long(pick(nodes.size())));
        for (int i = 0; i < 8; ++i)
            nodes.insert(nodes.begin() + long(pick(nodes.size())), make());
    }

    double uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }
    // The distribution includes both ends, hence n - 1. n must be above 0, or the subtraction
    // wraps around.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    NodeList nodes;

  private:
    std::mt19937 rng_;
    int next_ = 0;
    std::vector<std::string> frames_;
};

// Sorts results by list position so that two indexes that return the same items in a different
// order still compare equal.
std::vector<std::string> byPosition(std::vector<const IndexItem*> items) {
    std::sort(items.begin(), items.end(),
              [](const IndexItem* a, const IndexItem* b) { return a->position < b->position; });
    std::vector<std::string> out;
    for (const IndexItem* item : items)
        out.push_back(item->id);
    return out;
}

// Questions put to both indexes; the number beside each point is its tolerance.
struct QueryTable {
    std::vector<Box> rects;
    std::vector<std::pair<doc::Point, double>> points;
};

QueryTable queryTable(RandomPage& r) {
    const double inf = std::numeric_limits<double>::infinity();
    QueryTable t;
    // Fixed edge cases: the whole plane, a rectangle whose minimum exceeds its maximum, and one
    // far outside the area where nodes are placed.
    t.rects = {{-inf, -inf, inf, inf}, {2000, 2000, -200, -200}, {5000, 5000, 6000, 6000}};
    for (int i = 0; i < 150; ++i) {
        double x = r.uniform(-300, 2100), y = r.uniform(-300, 2100);
        // Every tenth rectangle has zero width. Of the others, those with i divisible by 3 can be
        // up to 1500 wide and the rest up to 120.
        double w = i % 10 == 0 ? 0 : r.uniform(0, i % 3 == 0 ? 1500 : 120);
        t.rects.push_back({x, y, x + w, y + r.uniform(0, 200)});
    }
    const double tolerances[] = {0, 0.5, 3, 24};
    for (int i = 0; i < 200; ++i)
        t.points.push_back({{r.uniform(-300, 2100), r.uniform(-300, 2100)}, tolerances[i % 4]});
    return t;
}

// Drawing the queries advances the page's generator, so each call asks new questions. A failed
// ASSERT leaves only this function, and the calling test carries on.
void compare(RandomPage& r, SceneIndex& scene, FallbackIndex& fallback, const char* round) {
    QueryTable table = queryTable(r);
    for (const Box& q : table.rects)
        ASSERT_EQ(byPosition(scene.search(q)), byPosition(fallback.search(q)))
            << round << " rect " << q.minX << "," << q.minY << " " << q.maxX << "," << q.maxY;
    for (const auto& [p, t] : table.points)
        ASSERT_EQ(byPosition(scene.pointQuery(p, t)), byPosition(fallback.pointQuery(p, t)))
            << round << " point " << p.x << "," << p.y << " t=" << t;

    // Built anew on each call, because the page must hold the nodes as they stand after the latest
    // edits.
    doc::PageDocument page = test::page(r.nodes, 2000, 2000);
    PageLookup lookup(page);
    const double zooms[] = {0.25, 1, 4};
    for (size_t i = 0; i < table.points.size(); ++i) {
        doc::Point p = table.points[i].first;
        HitOptions options;
        // Zoom repeats every 3 points and includeLocked every 2, so all six combinations come up
        // within 6 points.
        options.zoom = zooms[i % 3];
        options.lookup = &lookup;
        options.includeLocked = i % 2 == 0;
        std::vector<std::string> answers;
        // The null entry comes first, so answers[0] is the result without an index and serves as
        // the baseline for the other two. The casts give the list a single element type.
        for (SpatialIndex* index :
             {static_cast<SpatialIndex*>(nullptr), static_cast<SpatialIndex*>(&scene),
              static_cast<SpatialIndex*>(&fallback)}) {
            options.spatialIndex = index;
            doc::NodePtr hit = nodeAtPoint(page, p, options);
            // A miss is recorded as "-", so that agreeing on no hit also counts as agreement.
            answers.push_back(hit ? hit->id() : "-");
        }
        ASSERT_EQ(answers[1], answers[0]) << round << " hit " << p.x << "," << p.y;
        ASSERT_EQ(answers[2], answers[0]) << round << " hit " << p.x << "," << p.y;
    }
}

TEST(Differential, EngineAndFallbackAnswerTheSameQueries) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        RandomPage r(seed);
        SceneIndex scene;
        FallbackIndex fallback;
        scene.sync(r.nodes);
        fallback.update(r.nodes);
        compare(r, scene, fallback, "initial");
        for (int round = 0; round < 4; ++round) {
            r.edit();
            // Both indexes must take in the same edited list before they are compared; a stale one
            // would report old boxes.
            scene.sync(r.nodes);
            fallback.update(r.nodes);
            // If the fallback rebuilt itself here, the comparison would no longer exercise its
            // incremental path. Larger edits could trigger that.
            EXPECT_FALSE(fallback.lastUpdateRebuilt()) << "edits should stay incremental";
            compare(r, scene, fallback, "after edits");
        }
        EXPECT_EQ(scene.size(), fallback.size());
    }
}

TEST(Differential, TheyDifferOnlyWhereBoxesTouch) {
    // Box a ends at x = 10, exactly where b begins, so a query ending at 10 shares only an edge
    // with b.
    NodeList nodes = {node("a", 0, 0, 10, 10), node("b", 10, 0, 10, 10)};
    SceneIndex scene;
    FallbackIndex fallback;
    scene.sync(nodes);
    fallback.update(nodes);
    // The engine counts a shared edge; the R-tree does not.
    EXPECT_EQ(byPosition(scene.search({0, 0, 10, 10})), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(byPosition(fallback.search({0, 0, 10, 10})), (std::vector<std::string>{"a"}));
    // A zero-extent query is closed in both.
    EXPECT_EQ(byPosition(scene.search({10, 5, 10, 5})),
              byPosition(fallback.search({10, 5, 10, 5})));
}

} // namespace
} // namespace zuv::engine
