/*
 * Compares pages painted through PictureTileCache with the same pages painted directly, and checks
 * which pages and views the cache accepts. Each drawing test syncs a SceneIndex with the page's
 * nodes first and hands index and page to draw together, so the two must describe the same nodes.
 * Recorded and drawn counts of the last frame then show which tiles were reused, while the pixel
 * comparison shows that reuse did not change the picture.
 */
#include "stage_test_support.h"

#include "canvas/stage/picture_tiles.h"

#include <gtest/gtest.h>

#include <random>

namespace zuv::canvas {
namespace {

using namespace testing;

// The fixed seed gives the same page on every call within a build. The order in which one call's
// arguments draw from rng is up to the compiler, so tests compare two paints of this page and do
// not rely on node positions.
doc::PageDocument translucentPage() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> pos(0, 1900), size(20, 300);
    doc::Json nodes = doc::Json::array();
    for (int i = 0; i < 120; ++i) {
        doc::Json n = rectNode("n" + std::to_string(i), pos(rng), pos(rng), size(rng), size(rng),
                               i % 3 ? "#cc3366" : "#22aa66");
        // Below 1, so overlapping nodes blend and a node painted twice or in the wrong order
        // changes the pixels.
        n["opacity"] = 0.55;
        if (i % 4 == 0) n["kind"] = "ellipse";
        nodes.push_back(n);
    }
    return pageOf(nodes, 2000, 2000, "#f0f0f0");
}

// Largest difference of any channel.
// A tile paints its nodes relative to its own origin; with a fractional pan the edge
// coverage of a pixel can round to the neighbouring byte, so "the same pixels" means within
// one level.
constexpr int kTileRounding = 1;

// Walks a's width and height only, so b must be at least as large as a.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            // The bytes are turned into int before subtracting; as uint32_t, 3 - 5 would wrap to a
            // huge value instead of giving a distance of 2.
            for (int sh : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((p >> sh) & 255) - int((q >> sh) & 255)));
        }
    return worst;
}

TEST(PictureTiles, OnlyFlatUnstyledPagesQualify) {
    doc::Json plain = rectNode("a", 0, 0, 10, 10, "#ff0000");
    EXPECT_TRUE(PictureTileCache::qualifies(pageOf(doc::Json::array({plain}))));
    auto with = [&](doc::Json patch) {
        // Works on a copy, so each case differs from the accepted plain rectangle only by its own
        // patch.
        doc::Json n = plain;
        for (auto& [k, v] : patch.items())
            n[k] = v;
        return n;
    };
    doc::Json group = {{"id", "g"}, {"kind", "group"}, {"x", 0},
                       {"y", 0},    {"width", 5},      {"height", 5}};
    struct Case {
        const char* what;
        doc::Json nodes;
    };
    for (const Case& c : {
             Case{"shadow",
                  doc::Json::array({with(
                      {{"effects", doc::Json::array({{{"type", "drop-shadow"}, {"blur", 4}}})}})})},
             Case{"stroke", doc::Json::array({with({{"stroke", "#000000"}, {"strokeWidth", 2}})})},
             Case{"blend", doc::Json::array({with({{"blendMode", "multiply"}})})},
             Case{"mask", doc::Json::array({with({{"maskId", "m"}})})},
             Case{"blur", doc::Json::array({with({{"layerBlur", 3}})})},
             Case{"clip", doc::Json::array(
                              {rectNode("x", 0, 0, 5, 5, "#000000"), with({{"clipTo", "x"}})})},
             Case{"group", doc::Json::array({group, with({{"parentId", "g"}})})},
         })
        EXPECT_FALSE(PictureTileCache::qualifies(pageOf(c.nodes))) << c.what;
    auto rounded = pageOf(doc::Json::array({plain}));
    // The nodes stay plain here; a property of the page header alone is enough to disqualify the
    // page.
    rounded.header["cornerRadius"] = 12;
    EXPECT_FALSE(PictureTileCache::qualifies(rounded));
}

struct ViewCase {
    Viewport viewport;
    double dpr;
};

class PictureTilesDraw : public ::testing::TestWithParam<ViewCase> {};

TEST_P(PictureTilesDraw, GivesTheDirectPaintsPixelsAndReusesTiles) {
    ensureGuiApp();
    ViewCase vc = GetParam();
    auto page = translucentPage();
    engine::SceneIndex index;
    index.sync(page.nodes);
    QImage direct = referencePaint(page, vc.viewport, vc.dpr, 500, 400);
    // A new QImage has uninitialised pixels, so the comparison below passes only if draw covers
    // the whole image.
    QImage tiled(direct.size(), QImage::Format_ARGB32_Premultiplied);
    PictureTileCache cache;
    ASSERT_TRUE(cache.draw(tiled, index, page, vc.viewport, vc.dpr));
    // With more than one tile the comparison also crosses tile seams.
    EXPECT_GT(cache.recordedLastFrame(), 1);
    EXPECT_LE(largestDifference(direct, tiled), kTileRounding);
    ASSERT_TRUE(cache.draw(tiled, index, page, vc.viewport, vc.dpr));
    EXPECT_EQ(cache.recordedLastFrame(), 0);
    // Equal counts mean the cache holds no tile that this view leaves undrawn.
    EXPECT_EQ(cache.drawnLastFrame(), int(cache.size()));
    EXPECT_LE(largestDifference(direct, tiled), kTileRounding);
}

// The views cover a fractional pan, 3 x 2 = 6 device pixels per unit, and 0.3 x 1.5 = 0.45 with
// the page's top left corner inside the view.
INSTANTIATE_TEST_SUITE_P(Views, PictureTilesDraw,
                         ::testing::Values(ViewCase{{-300.25, -150.5, 1}, 1},
                                           ViewCase{{-2400, -1200, 3}, 2},
                                           ViewCase{{10, 5, 0.3}, 1.5}));

TEST(PictureTiles, EngineDirtyTilesDropOnlyTheTilesAChangeTouched) {
    ensureGuiApp();
    auto page = translucentPage();
    engine::SceneIndex index;
    index.sync(page.nodes);
    Viewport v{-100, -100, 1};
    QImage img(1200, 1100, QImage::Format_ARGB32_Premultiplied);
    PictureTileCache cache;
    ASSERT_TRUE(cache.draw(img, index, page, v, 1));
    int all = cache.drawnLastFrame();
    ASSERT_GT(all, 2);
    // A small node is added inside engine tile (0, 0).
    auto edited = page;
    edited.nodes.push_back(doc::Node::make(rectNode("small", 100, 100, 20, 20, "#000000")));
    // The index has to learn of the new node before draw, which is given no other account of the
    // change.
    index.sync(edited.nodes);
    ASSERT_TRUE(cache.draw(img, index, edited, v, 1));
    EXPECT_EQ(cache.recordedLastFrame(), 1);
    EXPECT_LE(largestDifference(referencePaint(edited, v, 1, 1200, 1100), img), kTileRounding);
    // Panning by whole pixels keeps the tiles; by half a pixel it cannot.
    ASSERT_TRUE(cache.draw(img, index, edited, {-101, -100, 1}, 1));
    EXPECT_EQ(cache.recordedLastFrame(), 0);
    ASSERT_TRUE(cache.draw(img, index, edited, {-101.5, -100, 1}, 1));
    EXPECT_EQ(cache.recordedLastFrame(), cache.drawnLastFrame());
}

TEST(PictureTiles, KeepsAtMost128TilesAndRefusesViewsNeedingMoreThan256) {
    ensureGuiApp();
    auto page = pageOf(doc::Json::array({rectNode("a", 0, 0, 10, 10, "#ff0000")}), 100000, 100000);
    engine::SceneIndex index;
    index.sync(page.nodes);
    PictureTileCache cache;
    QImage img(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 20; ++i) // about 12 tiles per view, no two views sharing one
        ASSERT_TRUE(cache.draw(img, index, page, {-5000.0 * i, 0, 0.7}, 1));
    // Twenty views of about 12 tiles ask for some 240, so older tiles had to go while each draw
    // still succeeded.
    EXPECT_EQ(cache.size(), kPictureTileMax);
    // 512 / 2^-1 = 1024-unit tiles at zoom 0.7 span 716.8 device pixels.
    EXPECT_EQ(PictureTileCache::tilesWithRing({1600, 1200}, {0, 0, 0.7}, 1, 1024), 5.0 * 4);
    // The same count gives (23 + 2) x (17 + 2) = 475.
    EXPECT_GT(PictureTileCache::tilesWithRing({16000, 12000}, {0, 0, 0.7}, 1, 1024), 256);
    EXPECT_FALSE(std::isfinite(PictureTileCache::tilesWithRing({100, 100}, {0, 0, 0}, 1, 1024)));
    EXPECT_FALSE(cache.draw(img, index, page, {NAN, 0, 1}, 1));
    // A refused view also empties the cache, so the tiles of earlier views are not kept.
    EXPECT_EQ(cache.size(), 0u);
}

} // namespace
} // namespace zuv::canvas
