/*
 * Checks page queries, by rectangle and by point, against a small four-node page built from JSON.
 * The table of queries runs once per index, so both must give the same ids in the same order.
 * Rectangle results come bottom first, and a point query that asks for every hit gets them top
 * first. A last test covers queries with no target or with two.
 */
#include "engine/hit/page_query.h"

#include "document/serialise.h"

#include <gtest/gtest.h>

namespace zuv::engine {
namespace {

doc::PageDocument samplePage() {
    auto json = doc::Json::parse(R"({
      "version": 2, "width": 800, "height": 600,
      "nodes": [
        {"id": "back", "kind": "rect", "x": 0, "y": 0, "width": 800, "height": 600},
        {"id": "card", "kind": "rect", "x": 100, "y": 100, "width": 200, "height": 100,
         "stroke": "#000", "strokeWidth": 10},
        {"id": "dot", "kind": "ellipse", "x": 150, "y": 120, "width": 40, "height": 40},
        {"id": "far", "kind": "rect", "x": 600, "y": 400, "width": 50, "height": 50}
      ]})");
    auto page = doc::deserialiseDocument(json);
    EXPECT_TRUE(page.ok()) << page.error();
    return page.value();
}

TEST(PageQuery, AnswersTheSameThroughEitherIndex) {
    doc::PageDocument page = samplePage();
    struct Case {
        const char* name;
        PageQuery query;
        std::vector<std::string> ids;
    };
    // The stroke query ends at 94 while the card's own edge is at 100, so the card needs its
    // 10-wide stroke to be found. Rect {660, 460, -20, -20} covers 640 to 660 by 440 to 460 and
    // overlaps far, which ends at 650, 450; dropping the sign would miss it.
    const Case cases[] = {
        {"rect in paint order",
         {doc::Rect{140, 110, 20, 20}, {}, 1, false},
         {"back", "card", "dot"}},
        {"stroke grows the card", {doc::Rect{92, 92, 2, 2}, {}, 1, false}, {"back", "card"}},
        {"negative size reads as the other corner",
         {doc::Rect{660, 460, -20, -20}, {}, 1, false},
         {"back", "far"}},
        {"outside the page", {doc::Rect{900, 900, 10, 10}, {}, 1, false}, {}},
        {"point on the dot", {{}, doc::Point{170, 140}, 1, false}, {"dot"}},
        {"point on the card", {{}, doc::Point{120, 180}, 1, false}, {"card"}},
        {"every hit, top first", {{}, doc::Point{170, 140}, 1, true}, {"dot", "card", "back"}},
        {"point off the page", {{}, doc::Point{-100, -100}, 1, false}, {}},
    };
    for (bool engine : {true, false}) {
        for (const Case& c : cases) {
            auto ids = queryPage(page, engine, c.query);
            ASSERT_TRUE(ids.ok()) << c.name;
            EXPECT_EQ(ids.value(), c.ids) << c.name << (engine ? " (engine)" : " (r-tree)");
        }
    }
}

TEST(PageQuery, NeedsExactlyOneTarget) {
    doc::PageDocument page = samplePage();
    // The first query has neither target and the second has both; each must fail instead of one
    // target winning silently.
    const PageQuery bad[] = {{}, {doc::Rect{0, 0, 1, 1}, doc::Point{0, 0}, 1, false}};
    for (const PageQuery& q : bad) {
        auto ids = queryPage(page, true, q);
        ASSERT_FALSE(ids.ok());
        EXPECT_EQ(ids.error(), kPageQueryTarget);
    }
}

} // namespace
} // namespace zuv::engine
