/*
 * Checks which node lies under a page point, from tolerances and stacking to clipping, shapes and
 * hosted regions. Most tests build a small page and list points with the expected id; expectHits
 * then asks nodeAtPoint for each point without an index and through two kinds of index, so an
 * index may narrow the search but not change the answer. Other tests call the functions directly,
 * to cover full hit lists, the reject callback, bad numbers, an outdated index and the separate
 * frame and image lookups. Later nodes in a page lie above earlier ones.
 */
#include "engine/hit/hit_test.h"
#include "engine/index/fallback_index.h"
#include "engine/index/scene_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace zuv::engine {
namespace {

using doc::Json;
using test::node;
using test::page;

// The name appears in the failure message. The zoom matters because tolerances are screen
// distances and shrink in page units as the zoom grows.
struct PointCase {
    const char* name;
    doc::Point p;
    double zoom;
    std::string hit; // empty: no hit
};

// Runs each case without an index and through both indexes; all three must agree.
void expectHits(const doc::PageDocument& d, const std::vector<PointCase>& cases,
                HitOptions base = {}) {
    // Both indexes are filled from the same nodes as the page, so a difference between the passes
    // points to the search rather than to old data.
    SceneIndex scene;
    scene.sync(d.nodes);
    FallbackIndex fallback;
    fallback.update(d.nodes);
    // The null entry makes nodeAtPoint walk the nodes itself, which is the reference for the two
    // indexes.
    SpatialIndex* indexes[] = {nullptr, &scene, &fallback};
    for (SpatialIndex* index : indexes) {
        for (const PointCase& c : cases) {
            // Starts from the caller's options so that settings such as includeLocked survive;
            // only index and zoom are replaced for each case.
            HitOptions options = base;
            options.spatialIndex = index;
            options.zoom = c.zoom;
            doc::NodePtr hit = nodeAtPoint(d, c.p, options);
            EXPECT_EQ(hit ? hit->id() : "", c.hit)
                << c.name << " via "
                << (index ? (index->usesSceneEngine() ? "engine" : "r-tree") : "walk");
        }
    }
}

TEST(HitTest, TolerancesScaleWithZoomAndThinNodes) {
    // The thin line reaches 6 / zoom beyond its edge and the box 4 / zoom. At zoom 0.5 the line's
    // edge at 1 gains 12, so 13 hits and 13.5 misses. At zoom 4 the box's edge at 300 gains 1. At
    // zoom 0.01 the divisor is held at 0.1, so the box reaches 300 + 40 = 340.
    auto d = page({node("line", 0, 0, 1, 100), node("box", 200, 0, 100, 100)});
    expectHits(d, {
                      {"thin line at zoom 0.5, 12 units away", {13, 50}, 0.5, "line"},
                      {"thin line beyond 12 units", {13.5, 50}, 0.5, ""},
                      {"thin line at zoom 1: 6 units", {7, 50}, 1, "line"},
                      {"rect at zoom 4, 1 unit outside", {301, 50}, 4, "box"},
                      {"rect at zoom 4, 1.5 units outside", {301.5, 50}, 4, ""},
                      {"rect at zoom 1, 4 units outside", {196, 50}, 1, "box"},
                      {"zoom below 0.1 counts as 0.1", {340, 50}, 0.01, "box"},
                      {"far away", {600, 600}, 1, ""},
                  });
}

TEST(HitTest, StrokeWidthWidensTheTolerance) {
    // Half of the stroke is 15, which replaces the smaller usual tolerance of 4. The reach ends at
    // 115, between the two points tested.
    auto d = page({node("r", 0, 0, 100, 100, {{"stroke", "#000"}, {"strokeWidth", 30}})});
    expectHits(d, {{"within half the stroke", {114, 50}, 1, "r"}, {"beyond it", {116, 50}, 1, ""}});
}

TEST(HitTest, TopmostWinsAndLaterNodesAreOnTop) {
    auto d = page({node("under", 0, 0, 100, 100), node("over", 50, 50, 100, 100)});
    expectHits(d, {{"overlap", {75, 75}, 1, "over"}, {"only under", {25, 25}, 1, "under"}});
    // The full list runs from the top down, the reverse of the page's node order.
    auto all = nodesAtPoint(d, {75, 75});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->id(), "over");
    EXPECT_EQ(all[1]->id(), "under");
}

TEST(HitTest, SkipRules) {
    Json frame = {{"frame", true}};
    // The base covers the whole area, so a skipped node shows up as a hit on "base" instead of a
    // miss. Hidden and locked states apply to descendants too, which is why each of those groups
    // has a child in the same place.
    auto d = page({
        node("base", 0, 0, 1000, 1000),
        node("hidden", 0, 0, 100, 100, {{"visible", false}}),
        node("locked", 100, 0, 100, 100, {{"locked", true}}),
        node("maskBase", 200, 0, 100, 100, {{"maskBase", true}}),
        node("group", 300, 0, 100, 100, Json::object(), "group"),
        node("bool", 400, 0, 100, 100, Json::object(), "boolean"),
        node("member", 450, 50, 10, 10, {{"parentId", "bool"}}),
        node("hiddenGroup", 500, 0, 100, 100, {{"visible", false}}, "group"),
        node("inHidden", 500, 0, 100, 100, {{"parentId", "hiddenGroup"}}),
        node("lockedGroup", 600, 0, 100, 100, {{"locked", true}}, "group"),
        node("inLocked", 600, 0, 100, 100, {{"parentId", "lockedGroup"}}),
        node("lonelyBool", 700, 0, 100, 100, Json::object(), "boolean"),
        node("section", 800, 0, 100, 100, {{"section", true}}, "group"),
    });
    // A plain group is never hit itself, while a section is. A boolean with members is hit only
    // through them: 420, 20 lies in its box but away from the member, so it falls through. A
    // boolean without members is hit like an ordinary shape.
    expectHits(d, {
                      {"invisible node", {50, 50}, 1, "base"},
                      {"locked node", {150, 50}, 1, "base"},
                      {"mask base", {250, 50}, 1, "base"},
                      {"plain group", {350, 50}, 1, "base"},
                      {"boolean with members", {420, 20}, 1, "base"},
                      {"its member", {455, 55}, 1, "member"},
                      {"hidden ancestor", {550, 50}, 1, "base"},
                      {"locked ancestor", {650, 50}, 1, "base"},
                      {"boolean without members", {750, 50}, 1, "lonelyBool"},
                      {"section", {850, 50}, 1, "section"},
                  });
    // The option lifts the node's own lock and an ancestor's lock alike. In the locked group the
    // child is returned, since plain groups are still passed over.
    HitOptions withLocked;
    withLocked.includeLocked = true;
    expectHits(
        d, {{"locked node", {150, 50}, 1, "locked"}, {"locked ancestor", {650, 50}, 1, "inLocked"}},
        withLocked);
}

TEST(HitTest, RoundedFramesAndClipping) {
    // The frame spans 100 to 300 and clips its child, which reaches to 450. The second frame turns
    // clipping off, so its child can be hit outside it. The last one gives a radius per corner and
    // rounds only the top right.
    auto d = page({
        node("below", 0, 0, 1000, 1000),
        node("frame", 100, 100, 200, 200, {{"frame", true}, {"cornerRadius", 40}}, "group"),
        node("child", 250, 250, 200, 200, {{"parentId", "frame"}}),
        node("open", 500, 500, 100, 100, {{"frame", true}, {"clipContent", false}}, "group"),
        node("spill", 550, 550, 200, 200, {{"parentId", "open"}}),
        node("perCorner", 0, 600, 100, 100,
             {{"isFrame", true}, {"cornerRadius", {{"tl", 0}, {"tr", 50}, {"br", 0}, {"bl", 0}}}},
             "group"),
    });
    // The corner circle of the first frame is centred at 140, 140 with radius 40; the point 103,
    // 103 is about 52 away, so it falls through. For the single rounded corner the centre is 50,
    // 650 and the radius 50, and 98, 602 is about 68 away.
    expectHits(d, {
                      {"transparent frame corner", {103, 103}, 1, "below"},
                      {"inside the rounded frame", {150, 150}, 1, "frame"},
                      {"corner tolerance band outside the box", {98, 200}, 1, "frame"},
                      {"child inside the clip", {260, 260}, 1, "child"},
                      {"child outside the clip", {350, 350}, 1, "below"},
                      {"clipContent false", {700, 700}, 1, "spill"},
                      {"square corner of per-corner radii", {2, 602}, 1, "perCorner"},
                      {"round corner of per-corner radii", {98, 602}, 1, "below"},
                  });
}

// A clip base that draws nothing shows nothing of what it clips, so nothing there is hit.
TEST(HitTest, HiddenClipBasesHideWhatTheyClip) {
    Json hiddenFlag = {{"visible", false}};
    // The hidden base is reached in different ways: directly, through a hidden parent, through a
    // chain of two clips, and through the clip of an ancestor group. All of them must be followed.
    // The last two nodes clip to each other, so following a chain has to stop at a repeat.
    auto d = page({
        node("below", 0, 0, 1000, 1000),
        node("hiddenBase", 0, 0, 100, 100, hiddenFlag),
        node("clipped", 0, 0, 100, 100, {{"clipTo", "hiddenBase"}}),
        node("hiddenGroup", 0, 0, 0, 0, hiddenFlag, "group"),
        node("baseInHidden", 200, 0, 100, 100, {{"parentId", "hiddenGroup"}}),
        node("clippedByNested", 200, 0, 100, 100, {{"clipTo", "baseInHidden"}}),
        node("chainEnd", 400, 0, 100, 100, hiddenFlag),
        node("chainBase", 400, 0, 100, 100, {{"clipTo", "chainEnd"}}),
        node("clippedByChain", 400, 0, 100, 100, {{"clipTo", "chainBase"}}),
        node("clipGroup", 0, 200, 0, 0, {{"clipTo", "hiddenBase"}}, "group"),
        node("inClipGroup", 0, 200, 100, 100, {{"parentId", "clipGroup"}}),
        node("shownBase", 200, 200, 100, 100),
        node("clippedShown", 200, 200, 100, 100, {{"clipTo", "shownBase"}}),
        node("loopA", 400, 200, 100, 100, {{"clipTo", "loopB"}}),
        node("loopB", 400, 200, 100, 100, {{"clipTo", "loopA"}}),
    });
    // A loop has no hidden end, so its nodes count as shown and the upper one, loopB, is hit.
    expectHits(d, {
                      {"hidden base", {50, 50}, 1, "below"},
                      {"base inside a hidden group", {250, 50}, 1, "below"},
                      {"base clipped to a hidden base", {450, 50}, 1, "below"},
                      {"ancestor clipped to a hidden base", {50, 250}, 1, "below"},
                      {"shown base", {250, 250}, 1, "clippedShown"},
                      {"bases clipped to each other", {450, 250}, 1, "loopB"},
                  });
    // The full list follows the same clip rule, so neither the hidden base nor the node it clips
    // appears.
    auto all = nodesAtPoint(d, {50, 50});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->id(), "below");
}

TEST(HitTest, EllipsesUseTheirEquation) {
    // The first ellipse has radii 50 and 25 about 50, 25. At 5, 5 the sum is 0.81 + 0.64 = 1.45,
    // over 1, so it misses. At 100, 25 it is exactly 1 and hits, and one unit further misses
    // because no tolerance is added. The flat ellipse has a zero radius, which the equation cannot
    // divide by, and counts as a miss.
    auto d = page({node("e", 0, 0, 100, 50, Json::object(), "ellipse"),
                   node("flat", 200, 0, 100, 0, Json::object(), "ellipse")});
    expectHits(d, {
                      {"centre", {50, 25}, 1, "e"},
                      {"box corner", {5, 5}, 1, ""},
                      {"edge", {100, 25}, 1, "e"},
                      {"just outside the edge", {101, 25}, 1, ""},
                      {"zero radius", {250, 0}, 1, ""},
                  });
}

TEST(HitTest, OpenPathsAreHitAlongTheirOutline) {
    Json line = Json::array({{{"x", 0}, {"y", 0}}, {{"x", 50}, {"y", 50}}});
    // Handles are offsets from their points, so both control points lie at y = -10. Halfway along,
    // y is (50 - 30 - 30 + 50) / 8 = 5, which is page y 205 for the node placed at 200.
    Json curve = Json::array(
        {{{"x", 0}, {"y", 50}, {"out", {0, -60}}}, {{"x", 50}, {"y", 50}, {"in", {0, -60}}}});
    // Only open paths without a visible fill are tested along their outline, and a "transparent"
    // fill counts as none. Filled and closed paths, and brush strokes with points stored as number
    // pairs, are hit anywhere in their box.
    auto d = page({
        // Drawn at twice the recorded size.
        node("pen", 0, 0, 100, 100, {{"points", line}, {"baseWidth", 50}, {"baseHeight", 50}},
             "path"),
        node("filled", 200, 0, 100, 100, {{"points", line}, {"fill", "#f00"}}, "path"),
        node("closed", 400, 0, 100, 100, {{"points", line}, {"closed", true}}, "path"),
        node("brush", 600, 0, 100, 100, {{"points", Json::array({{0, 0}, {100, 100}})}}, "path"),
        node("curve", 0, 200, 50, 50, {{"points", curve}, {"fill", "transparent"}}, "path"),
    });
    // The pen line runs to 100, 100 after doubling. The point 50, 52 is about 1.4 units from it
    // and hits; 80, 20 is about 42 away and misses. The same relative spot hits in the filled,
    // closed and brush paths.
    expectHits(d, {
                      {"on the diagonal", {50, 52}, 1, "pen"},
                      {"off the diagonal", {80, 20}, 1, ""},
                      {"filled path anywhere", {280, 20}, 1, "filled"},
                      {"closed path anywhere", {480, 20}, 1, "closed"},
                      {"brush anywhere in the box", {680, 20}, 1, "brush"},
                      {"top of the curve", {25, 205}, 1, "curve"},
                      {"inside the curve's box, away from it", {25, 245}, 1, ""},
                  });
}

TEST(HitTest, RegionsFollowTheirHostImage) {
    // A region with a host stores its box in the host's own unrotated coordinates, here 10 to 30
    // on both axes. The orphan's box covers 20, 20 and 40, 40, yet neither point hits it, because
    // its host cannot be found. A region that names no host is placed directly on the page.
    auto d = page({
        node("img", 100, 100, 200, 100, {{"rotation", 90}}, "image"),
        node("region", 10, 10, 20, 20, {{"hostId", "img"}}, "region"),
        node("orphan", 0, 0, 50, 50, {{"hostId", "gone"}}, "region"),
        node("free", 500, 500, 20, 20, Json::object(), "region"),
    });
    // The host turns a quarter about its centre (200, 150): local (20, 20) is page (230, 70).
    // The index holds hosted regions at their host-local boxes, so they are always
    // candidates, like fill-layout instances.
    expectHits(d, {
                      {"region through the host transform", {230, 70}, 1, "region"},
                      {"host outside the region", {200, 150}, 1, "img"},
                      {"region's host-local spot", {20, 20}, 1, ""},
                      {"region with a missing host", {40, 40}, 1, ""},
                      {"region without host", {510, 510}, 1, "free"},
                  });
}

TEST(HitTest, FillLayoutInstancesCoverThePage) {
    // The filling instance has its own box at 900, 900, below the page's bottom edge, to show that
    // the box is ignored in favour of the 1000 by 800 page.
    auto d = page(
        {node("inst", 900, 900, 10, 10,
              {{"instance", {{"layoutMode", "fill"}}}, {"sourceCanvasId", "c"}}, "canvasInstance"),
         node("fixed", 0, 0, 10, 10, {{"instance", {{"layoutMode", "fixed"}}}}, "canvasInstance")},
        1000, 800);
    // The page edge itself still hits, but no tolerance is added beyond it, so x = 1001 misses.
    // The fixed instance comes later in the list and wins inside its own small box.
    expectHits(d, {
                      {"far from its box", {500, 500}, 1, "inst"},
                      {"page corner", {1000, 800}, 1, "inst"},
                      {"outside the page", {1001, 500}, 1, ""},
                      {"a fixed instance above it", {5, 5}, 1, "fixed"},
                  });
}

TEST(HitTest, RejectCallbackPassesToTheNextCandidate) {
    auto d = page({node("under", 0, 0, 100, 100), node("over", 0, 0, 100, 100)});
    HitOptions options;
    std::vector<std::string> asked;
    // Returning true refuses a candidate and moves the search to the one below it. The callback
    // records each id it is asked about.
    options.reject = [&](const doc::Node& n, doc::Point) {
        asked.push_back(n.id());
        return n.id() == "over";
    };
    doc::NodePtr hit = nodeAtPoint(d, {50, 50}, options);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id(), "under");
    // Candidates are offered from the top down, each once.
    EXPECT_EQ(asked, (std::vector<std::string>{"over", "under"}));
}

TEST(HitTest, EmptyPagesAndBadPointsHitNothing) {
    EXPECT_EQ(nodeAtPoint(page({}), {0, 0}), nullptr);
    auto d = page({node("a", 0, 0, 10, 10)});
    // A coordinate that is not a number gives no hit, even over a node.
    EXPECT_EQ(nodeAtPoint(d, {std::nan(""), 5}), nullptr);
    HitOptions weird;
    // A zoom that is not a number must not spoil the tolerance, or a point well inside the node
    // would be missed.
    weird.zoom = std::nan("");
    EXPECT_EQ(nodeAtPoint(d, {5, 5}, weird)->id(), "a");
}

TEST(HitTest, StaleIndexPositionsAreLookedUp) {
    doc::NodePtr a = node("a", 0, 0, 100, 100), b = node("b", 0, 0, 100, 100);
    SceneIndex index;
    // The index is told that b lies above a, the opposite of the page built next.
    index.sync({a, b});
    // The document moved on (b now below a) without the index being told.
    auto d = page({b, a});
    HitOptions options;
    options.spatialIndex = &index;
    // Stacking is decided by the page, where a is now on top. Trusting the order held in the index
    // would return b.
    EXPECT_EQ(nodeAtPoint(d, {50, 50}, options)->id(), "a");
}

TEST(HitTest, FrameAndImageAtPoint) {
    // The hidden image lies over the visible one at 5, 5 and has to be passed over. The locked
    // frame shows that locked frames are not returned.
    auto d = page({
        node("img", 0, 0, 100, 100, {{"rotation", 45}}, "image"),
        node("hiddenImg", 0, 0, 50, 50, {{"visible", false}}, "image"),
        node("outer", 0, 0, 300, 300, {{"frame", true}, {"cornerRadius", 50}}, "group"),
        node("inner", 200, 200, 200, 200, {{"frame", true}, {"parentId", "outer"}}, "group"),
        node("lockedFrame", 500, 0, 100, 100, {{"frame", true}, {"locked", true}}, "group"),
    });
    struct Case {
        doc::Point p;
        std::string frame, image;
    };
    // At 290, 290 the outer frame's corner circle is centred at 250, 250 with radius 50, and the
    // point is about 57 away. It is cut off there, and the inner frame with it, although the inner
    // box contains the point.
    const Case cases[] = {
        {{250, 250}, "inner", ""},
        {{350, 350}, "", ""}, // inner, but outside the clipping outer frame
        {{290, 290}, "", ""}, // outer's rounded-off corner: clips inner too
        {{5, 5}, "", "img"},  // outer's corner cut-out; the image's unrotated box
        {{550, 50}, "", ""},
        {{150, 150}, "outer", ""},
    };
    // Both lookups run at each point independently, so a frame lying over an image does not hide
    // it from imageAtPoint.
    for (const Case& c : cases) {
        doc::NodePtr f = frameAtPoint(d, c.p);
        doc::NodePtr i = imageAtPoint(d, c.p);
        EXPECT_EQ(f ? f->id() : "", c.frame) << c.p.x << "," << c.p.y;
        EXPECT_EQ(i ? i->id() : "", c.image) << c.p.x << "," << c.p.y;
    }
}

} // namespace
} // namespace zuv::engine
