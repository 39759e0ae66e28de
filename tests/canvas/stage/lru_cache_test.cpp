/*
 * Checks the eviction rules of the general LRU cache and of two caches with fixed purposes, one
 * for render results and one for stage tiles. Entries are put with a byte cost, get refreshes an
 * entry's age, and the oldest unpinned ones go once a limit is passed.
 */
#include "canvas/stage/lru_cache.h"
#include "canvas/stage/render_cache.h"
#include "canvas/stage/stage_tiles.h"

#include <gtest/gtest.h>

namespace zuv::canvas {
namespace {

TEST(LruCache, EvictsTheLeastRecentlyUsedPastTheByteBudget) {
    // The first argument limits the entries and the second the bytes; 0 switches that limit off.
    LruCache<int> c(0, 100);
    c.put("a", 1, 40);
    c.put("b", 2, 40);
    ASSERT_TRUE(c.get("a")); // a is now the most recent
    auto gone = c.put("c", 3, 40);
    // Three entries of 40 make 120, over the budget of 100, and put returns the keys it dropped.
    // The list of keys below runs from oldest to newest.
    EXPECT_EQ(gone, std::vector<std::string>{"b"});
    EXPECT_EQ(c.keys(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(c.bytes(), 80u);
}

TEST(LruCache, EvictsPastTheEntryCountAndReplacesAKeyInPlace) {
    LruCache<int> c(2, 0);
    c.put("a", 1, 1);
    c.put("b", 2, 1);
    c.put("a", 10, 5); // replaced, now most recent
    // The old cost of a is taken off when it is replaced: 5 + 1, not 1 + 1 + 5.
    EXPECT_EQ(c.bytes(), 6u);
    c.put("c", 3, 1);
    EXPECT_FALSE(c.contains("b"));
    EXPECT_EQ(*c.get("a"), 10);
}

TEST(LruCache, NeverEvictsPinnedKeys) {
    LruCache<int> c(2, 0);
    c.put("pinned", 0, 1);
    c.setPinned({"pinned"});
    // The unpinned keys take turns in the one remaining slot.
    for (int i = 0; i < 5; ++i)
        c.put("k" + std::to_string(i), i, 1);
    EXPECT_TRUE(c.contains("pinned"));
    EXPECT_EQ(c.size(), 2u);
    // Pinned entries alone over the limit stay.
    LruCache<int> full(1, 0);
    full.put("x", 1, 1);
    full.put("y", 2, 1);
    full.setPinned({"y"});
    // Only the pinned key is checked afterwards; whether z stays is left open.
    full.put("z", 3, 1);
    EXPECT_TRUE(full.contains("y"));
}

TEST(RenderCache, KeepsItsCapacitiesAndDropsTheOldest) {
    RenderCache rc;
    struct Case {
        const char* name;
        size_t capacity;
        std::function<void(const std::string&)> put;
        std::function<bool(const std::string&)> has;
    };
    std::vector<Case> cases = {
        {"boolean", 24, [&](const std::string& k) { rc.boolean.put(k, Path{}, 0); },
         [&](const std::string& k) { return rc.boolean.contains(k); }},
        {"customBlend", 24, [&](const std::string& k) { rc.customBlend.put(k, QImage(), 0); },
         [&](const std::string& k) { return rc.customBlend.contains(k); }},
        {"softPath", 32, [&](const std::string& k) { rc.softPath.put(k, QImage(), 0); },
         [&](const std::string& k) { return rc.softPath.contains(k); }},
    };
    for (const Case& c : cases) {
        // One more entry than the capacity goes in, so exactly the first must drop out. The byte
        // cost is 0, which leaves the count as the only limit at work.
        for (size_t i = 0; i <= c.capacity; ++i)
            c.put(renderCacheKey({{"i", i}}));
        EXPECT_FALSE(c.has(renderCacheKey({{"i", 0}}))) << c.name;
        EXPECT_TRUE(c.has(renderCacheKey({{"i", 1}}))) << c.name;
        EXPECT_TRUE(c.has(renderCacheKey({{"i", c.capacity}}))) << c.name;
    }
}

// A new QImage holds uninitialised pixels, hence the fill.
QImage tileImage() {
    QImage img(kStageTileImageSide, kStageTileImageSide, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    return img;
}

TEST(StageTileCache, StaysWithinItsBudget) {
    // Five tiles go into room for three, so columns 0 and 1 are evicted.
    StageTileCache tiles(3 * kStageTileBytes);
    for (int c = 0; c < 5; ++c)
        tiles.put(1, c, 0, tileImage());
    EXPECT_EQ(tiles.size(), 3u);
    EXPECT_LE(tiles.bytes(), tiles.budget());
    EXPECT_FALSE(tiles.contains(tileKey(1, 0, 0)));
    EXPECT_TRUE(tiles.contains(tileKey(1, 4, 0)));
    // The default budget: 48 MiB holds 47 bordered tiles.
    StageTileCache big;
    for (int c = 0; c < 60; ++c)
        big.put(1, c, 0, tileImage());
    EXPECT_EQ(big.size(), size_t(48 << 20) / kStageTileBytes);
}

TEST(StageTileCache, InvalidatesOnlyTilesMeetingTheRectangle) {
    StageTileCache tiles;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            tiles.put(1, c, r, tileImage());
    tiles.put(2, 0, 0, tileImage());                    // document 0..256 at scale 2
    // The rectangle is in document units. A tile spans 512 of them at scale 1, so x 600 falls in
    // column 1; the return value counts the dropped tiles.
    EXPECT_EQ(tiles.invalidate({600, 10, 20, 20}), 1u); // inside tile (1, 0) at scale 1
    EXPECT_FALSE(tiles.contains(tileKey(1, 1, 0)));
    EXPECT_TRUE(tiles.contains(tileKey(1, 0, 0)));
    EXPECT_TRUE(tiles.contains(tileKey(1, 1, 1)));
    EXPECT_TRUE(tiles.contains(tileKey(2, 0, 0)));
    EXPECT_EQ(tiles.invalidate({100, 100, 1, 1}), 2u); // tile (0, 0) at both scales
}

} // namespace
} // namespace zuv::canvas
