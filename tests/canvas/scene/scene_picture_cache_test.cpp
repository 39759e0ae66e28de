/*
 * Renders the same scenes through a renderer whose tile and split picture caches live across
 * frames and through a fresh renderer without sources, then compares the two images channel by
 * channel. sceneOf turns a document into a scene, Cached holds the long-lived renderer, and
 * directFrame supplies the reference. A SceneIndex has to be synced with the page's nodes before a
 * frame gets both as its sources, since the index tells the cache which tiles changed. The
 * counters of recorded, copied and drawn tiles belong to the latest frame, so they are read before
 * the next one is rendered.
 */
#include "element_test_support.h"

#include "canvas/scene/scene_picture_cache.h"
#include "canvas/stage/picture_tiles.h"

#include "engine/index/scene_index.h"

#include <gtest/gtest.h>

#include <random>

using namespace zuv;
using namespace zuv::canvas;
using canvas::testing::pageOf;
using canvas::testing::rectNode;

namespace {

// Opaque and translucent rectangles and ellipses scattered over a 2000 x 2000 page.
doc::PageDocument scatteredPage(int count = 120) {
    // The fixed seed makes repeated calls with one count give the same page within a build. Tests
    // compare with a direct draw instead of fixed pixels, so the exact layout does not matter.
    std::mt19937 rng(7);
    // Nodes may overhang the page, up to 1900 + 300 = 2200 units, and at 5 units or more none is
    // empty.
    std::uniform_real_distribution<double> pos(0, 1900), size(5, 300);
    doc::Json nodes = doc::Json::array();
    for (int i = 0; i < count; ++i) {
        // Nodes 0, 3, 6 and so on are opaque and the two after each are translucent. The periods
        // 3, 4 and 5 mix: node 20 is a translucent rotated ellipse, node 60 an opaque one.
        doc::Json n = rectNode("n" + std::to_string(i), pos(rng), pos(rng), size(rng), size(rng),
                               i % 3 ? "#cc336699" : "#22aa66");
        if (i % 4 == 0) n["kind"] = "ellipse";
        if (i % 5 == 0) n["rotation"] = 20;
        nodes.push_back(n);
    }
    return pageOf(nodes, 2000, 2000, "#f0f0f0");
}

// Turning the grid off leaves the page and its nodes as the scene's content; the test about pixels
// beneath the tiles turns dots on again.
RenderScene sceneOf(const doc::PageDocument& page) {
    RenderScene scene = buildRenderScene({{&page, "p", "Page", {}}});
    scene.gridMode = "none";
    return scene;
}

int largestDifference(const QImage& a, const QImage& b) {
    // 256 is more than two 8-bit channels can differ by, so images of unequal size fail whatever
    // tolerance the caller allows.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            for (int sh : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((p >> sh) & 255) - int((q >> sh) & 255)));
        }
    return worst;
}

// A renderer whose caches live across frames.
struct Cached {
    SkiaRenderer r;
    Cached(int w, int h, double dpr = 1) {
        canvas::testing::ensureGuiApp();
        r.initialize({false, nullptr});
        // The size and pixel ratio must be those of the views rendered later; callers pass the
        // view's own values and afterwards change only its pan, zoom or pointer.
        r.resize(w, h, dpr);
    }
    QImage frame(const RenderScene& scene, RenderViewport v, FrameSources s) {
        // render returns an error text that is empty on success. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_EQ(r.render(scene, v, s), "");
        return r.frame();
    }
};

// The reference image: a new renderer has nothing kept from earlier frames, and empty sources give
// it no page or index to build tiles from.
QImage directFrame(const RenderScene& scene, RenderViewport v) {
    Cached plain(v.width, v.height, v.dpr);
    return plain.frame(scene, v, {});
}

} // namespace

class ScenePictureTiles : public ::testing::TestWithParam<RenderViewport> {};

// Takes one renderer through a first frame, an identical frame, a sub-pixel pan and whole-pixel
// pans. The order matters, since each count depends on what the frames before it left in the
// cache.
TEST_P(ScenePictureTiles, FrameFromTilesMatchesTheDirectDrawAndReusesThem) {
    const RenderViewport v = GetParam();
    auto page = scatteredPage();
    const RenderScene scene = sceneOf(page);
    // Without this precondition the renderer would take another path and the tile counts below
    // would mean nothing.
    ASSERT_TRUE(ScenePictureCache::qualifies(scene, page));
    engine::SceneIndex index;
    index.sync(page.nodes);
    Cached cached(v.width, v.height, v.dpr);
    const QImage direct = directFrame(scene, v);
    QImage tiled = cached.frame(scene, v, {&page, &index});
    ASSERT_EQ(cached.r.lastPath(), "tiles");
    EXPECT_GT(cached.r.pictureCache().recordedLastFrame(), 1);
    // One step per channel is allowed for the rounding that comes with compositing through tiles.
    EXPECT_LE(largestDifference(direct, tiled), 1);
    tiled = cached.frame(scene, v, {&page, &index});
    EXPECT_EQ(cached.r.pictureCache().recordedLastFrame(), 0) << "every tile replayed";
    EXPECT_EQ(cached.r.pictureCache().copiedLastFrame(), cached.r.pictureCache().drawnLastFrame())
        << "the same view copies the tiles' kept pixels";
    EXPECT_LE(largestDifference(direct, tiled), 1);
    // Another pan phase replays the pictures; pans by whole device pixels may copy the tiles
    // that show the same part of themselves.
    RenderViewport moved = v;
    // Dividing by the pixel ratio makes this a quarter of a device pixel in each view: at ratio 2
    // it is 0.125 x 2. Kept pixels no longer line up, so none is copied, while the recorded
    // pictures stay valid.
    moved.x += 0.25 / v.dpr;
    tiled = cached.frame(scene, moved, {&page, &index});
    EXPECT_EQ(cached.r.pictureCache().recordedLastFrame(), 0);
    EXPECT_EQ(cached.r.pictureCache().copiedLastFrame(), 0);
    EXPECT_LE(largestDifference(directFrame(scene, moved), tiled), 1);
    // Each step is a whole number of device pixels, for example 7 / 1.5 x 1.5 = 7. The steps add
    // up and may bring new tiles into view, so only the image is checked here and not the counts.
    for (double step : {1.0, 2.0, 7.0}) {
        moved.y -= step / v.dpr;
        tiled = cached.frame(scene, moved, {&page, &index});
        EXPECT_LE(largestDifference(directFrame(scene, moved), tiled), 1) << step;
    }
}

// The three views cover a fractional pan, a close zoom at ratio 2 and a far zoom at ratio 1.5. The
// second shows page x 800 to 900, from 2400 / 3 and a width of 300 / 3.
INSTANTIATE_TEST_SUITE_P(Views, ScenePictureTiles,
                         ::testing::Values(RenderViewport{-300.25, -150.5, 1, 500, 400, 1, {}},
                                           RenderViewport{-2400, -1200, 3, 300, 200, 2, {}},
                                           RenderViewport{10, 5, 0.3, 640, 480, 1.5, {}}));

TEST(ScenePictureCache, AChangedTileIsRecordedAgainAloneAndResetsClearAll) {
    auto page = scatteredPage();
    engine::SceneIndex index;
    index.sync(page.nodes);
    const RenderViewport v{-100, -100, 1, 1200, 1100, 1, {}};
    Cached cached(v.width, v.height);
    cached.frame(sceneOf(page), v, {&page, &index});
    const int all = cached.r.pictureCache().drawnLastFrame();
    // With more than two tiles, "all but one copied" further down is a real statement about the
    // others.
    ASSERT_GT(all, 2);
    ASSERT_EQ(cached.r.pictureCache().recordedLastFrame(), all);

    // A small node inside engine tile (0, 0).
    auto edited = page;
    edited.nodes.push_back(doc::Node::make(rectNode("small", 100, 100, 20, 20, "#000000")));
    // Syncing the same index again lets it report just the tile that the added node touches. A
    // different index would cause a full reset, as the end of this test shows.
    index.sync(edited.nodes);
    const RenderScene scene = sceneOf(edited);
    QImage img = cached.frame(scene, v, {&edited, &index});
    EXPECT_EQ(cached.r.pictureCache().recordedLastFrame(), 1);
    EXPECT_EQ(cached.r.pictureCache().copiedLastFrame(), all - 1);
    EXPECT_LE(largestDifference(directFrame(scene, v), img), 1);

    // Another zoom bucket clears every tile.
    RenderViewport zoomed = v;
    zoomed.zoom = 2.1;
    cached.frame(scene, zoomed, {&edited, &index});
    EXPECT_EQ(cached.r.pictureCache().recordedLastFrame(),
              cached.r.pictureCache().drawnLastFrame());
    // This second frame shows the zoomed tiles are settled, so the recording after the index is
    // replaced can come only from that index.
    cached.frame(scene, zoomed, {&edited, &index});
    EXPECT_EQ(cached.r.pictureCache().recordedLastFrame(), 0);
    // A new index reports a reset first: everything is recorded again.
    engine::SceneIndex fresh;
    fresh.sync(edited.nodes);
    img = cached.frame(scene, zoomed, {&edited, &fresh});
    EXPECT_EQ(cached.r.pictureCache().recordedLastFrame(),
              cached.r.pictureCache().drawnLastFrame());
    EXPECT_LE(largestDifference(directFrame(scene, zoomed), img), 1);
}

TEST(ScenePictureCache, KeptPixelsFollowWhatLiesBeneath) {
    auto page = scatteredPage(40);
    engine::SceneIndex index;
    index.sync(page.nodes);
    RenderScene scene = sceneOf(page);
    // With dots around the page, tiles lie over two kinds of ground that can change without any
    // node changing.
    scene.gridMode = "dots";
    // 1024-unit tiles span 717 device pixels: tile (0, 0) is whole and on the page; the
    // page leaves the top row and the left column to the dots.
    RenderViewport v{300, 200, 0.7, 1600, 1200, 1, {}};
    Cached cached(v.width, v.height);
    // The first frame records the tiles and the second copies them, which gives the state that the
    // later changes are measured against.
    cached.frame(scene, v, {&page, &index});
    cached.frame(scene, v, {&page, &index});
    const ScenePictureCache& c = cached.r.pictureCache();
    ASSERT_EQ(c.copiedLastFrame(), c.drawnLastFrame());
    // The pointer lights dots beneath the tiles near it; the others copy.
    v.pointer = QPointF(-200, -200);
    QImage img = cached.frame(scene, v, {&page, &index});
    EXPECT_LT(c.copiedLastFrame(), c.drawnLastFrame());
    EXPECT_GT(c.copiedLastFrame(), 0);
    EXPECT_LE(largestDifference(directFrame(scene, v), img), 1);
    // A whole-pixel pan keeps tile (0, 0)'s pixels.
    v.x += 1;
    img = cached.frame(scene, v, {&page, &index});
    EXPECT_GT(c.copiedLastFrame(), 0);
    EXPECT_LE(largestDifference(directFrame(scene, v), img), 1);
    // A new page colour changes what lies beneath the tiles over the page.
    scene.elements[0].fills[0].color = "#336699";
    img = cached.frame(scene, v, {&page, &index});
    // Four tiles cover the page here: columns start at 301 and about 1018, rows at 200 and about
    // 917, and the page ends within the second of each. At least those four must lose their
    // copies.
    EXPECT_LT(c.copiedLastFrame(), c.drawnLastFrame() - 3);
    EXPECT_LE(largestDifference(directFrame(scene, v), img), 1);
}

TEST(ScenePictureCache, ViewsNeedingMoreThan256TilesDrawDirectly) {
    auto page = scatteredPage(20);
    engine::SceneIndex index;
    index.sync(page.nodes);
    const RenderScene scene = sceneOf(page);
    // At the smallest bucket a tile is 131072 units: 131 device pixels at zoom 0.001.
    const RenderViewport v{1200, 1200, 0.001, 2400, 2400, 1, {}};
    Cached cached(v.width, v.height);
    const QImage img = cached.frame(scene, v, {&page, &index});
    EXPECT_NE(cached.r.lastPath(), "tiles");
    // The limit is applied before anything is recorded, so the cache stays empty.
    EXPECT_EQ(cached.r.pictureCache().tileCount(), 0u);
    EXPECT_LE(largestDifference(directFrame(scene, v), img), 1);
    EXPECT_GT(PictureTileCache::tilesWithRing({2400, 2400}, {1200, 1200, 0.001}, 1, 131072),
              kScenePictureTilesPerFrameMax);
}

TEST(ScenePictureCache, IneligiblePagesDrawDirectly) {
    const doc::Json plain = rectNode("a", 10, 10, 50, 50, "#ff0000");
    // Replaces whole top-level keys of the plain node without merging into nested objects, so each
    // case differs from the plain node by one feature.
    auto with = [&](doc::Json patch) {
        doc::Json n = plain;
        for (auto& [k, val] : patch.items())
            n[k] = val;
        return doc::Json::array({n});
    };
    struct Case {
        const char* what;
        doc::PageDocument page;
    };
    auto rotatedPage = pageOf(doc::Json::array({plain}), 200, 200);
    rotatedPage.header["rotation"] = 10;
    const Case cases[] = {
        {"shadow",
         pageOf(with({{"effects", {{"shadow", {{"enabled", true}, {"blur", 4}}}}}}), 200, 200)},
        {"opacity", pageOf(with({{"opacity", 0.5}}), 200, 200)},
        {"blend", pageOf(with({{"blendMode", "multiply"}}), 200, 200)},
        {"depth", pageOf(with({{"depth", {{"enabled", true}}}}), 200, 200)},
        {"texture", pageOf(with({{"effects", {{"texture", {{"enabled", true}}}}}}), 200, 200)},
        {"rotated page", rotatedPage},
    };
    const RenderViewport v{0, 0, 1, 200, 200, 1, {}};
    for (const Case& c : cases) {
        // A synced index is supplied in each case, so a direct draw comes from the page's content
        // and not from absent sources.
        engine::SceneIndex index;
        index.sync(c.page.nodes);
        const RenderScene scene = sceneOf(c.page);
        EXPECT_FALSE(ScenePictureCache::qualifies(scene, c.page)) << c.what;
        Cached cached(v.width, v.height);
        const QImage img = cached.frame(scene, v, {&c.page, &index});
        EXPECT_EQ(cached.r.lastPath(), "direct") << c.what;
        // Both images take the direct path, so they must be identical, without the tolerance that
        // tiles need.
        EXPECT_EQ(largestDifference(directFrame(scene, v), img), 0) << c.what;
    }
    // The unpatched node on an unrotated page qualifies, which ties each refusal above to its one
    // changed feature.
    auto ok = pageOf(doc::Json::array({plain}), 200, 200);
    EXPECT_TRUE(ScenePictureCache::qualifies(sceneOf(ok), ok));
}

// Without an index, a large document is split around the node that differs from the previous
// frame. The count must exceed 500, because the steps below change node 500.
TEST(ScenePictureCache, LargeDocumentsSplitAroundTheOneChangedNode) {
    auto page = scatteredPage(int(kLargeDocumentNodes));
    const RenderViewport v{0, 0, 0.25, 500, 500, 1, {}};
    Cached cached(v.width, v.height);
    cached.frame(sceneOf(page), v, {&page, nullptr});
    EXPECT_EQ(cached.r.lastPath(), "direct") << "nothing changed yet";

    // Works on a copy of the document and replaces a single node in it, so the previous frame's
    // document stays as it was.
    auto move = [](doc::PageDocument d, size_t i, double x) {
        d.nodes[i] = d.nodes[i]->with({{"x", x}});
        return d;
    };
    struct Step {
        const char* what;
        size_t node;
        double x;
        const char* path;
    };
    const Step steps[] = {
        {"one node moves", 500, 30, "split"},
        {"the same node again", 500, 60, "split"},
        {"another node", 10, 90, "split"},
    };
    // Changes accumulate, so each frame differs from the one before by exactly one node.
    // Restarting from the first page would alter two nodes at the third step.
    doc::PageDocument current = page;
    for (const Step& s : steps) {
        current = move(current, s.node, s.x);
        const RenderScene scene = sceneOf(current);
        const QImage img = cached.frame(scene, v, {&current, nullptr});
        EXPECT_EQ(cached.r.lastPath(), s.path) << s.what;
        EXPECT_LE(largestDifference(directFrame(scene, v), img), 1) << s.what;
    }
    // Two nodes at once, then a node more: the pictures go.
    current = move(move(current, 3, 1), 4, 2);
    cached.frame(sceneOf(current), v, {&current, nullptr});
    EXPECT_EQ(cached.r.lastPath(), "direct");
    EXPECT_FALSE(cached.r.pictureCache().splitReady());
    current.nodes.push_back(doc::Node::make(rectNode("extra", 0, 0, 5, 5, "#000000")));
    cached.frame(sceneOf(current), v, {&current, nullptr});
    EXPECT_EQ(cached.r.lastPath(), "direct");
}
