/*
 * Checks ruler guides: reading them from stored JSON, editing the list in place, writing it into a
 * page header, and spacing the ruler's ticks. The list has one fixed order, vertical guides first
 * and then by position, and positions are whole numbers. Reading, adding and moving all keep to
 * both rules, which lets tests compare whole lists.
 */
#include "canvas/viewport/guides.h"

#include "viewport_test_support.h"

namespace zuv::canvas::viewport {
namespace {

using doc::Json;

TEST(Guides, ReadingDropsBadEntriesAndNamesTheRest) {
    Json stored = Json::array({
        {{"id", "guide-2"}, {"type", "h"}, {"pos", 40.4}},
        {{"id", "guide-1"}, {"type", "v"}, {"pos", 300}},
        {{"id", "guide-1"}, {"type", "v"}, {"pos", 10}},  // duplicate id: the first stays
        {{"type", "v"}, {"pos", 300}},                    // no id: the lowest free one
        {{"id", "guide-9"}, {"type", "x"}, {"pos", 1}},   // unknown type
        {{"id", "guide-8"}, {"type", "v"}},               // no position
        {{"id", "guide-7"}, {"type", "v"}, {"pos", "5"}}, // not a number
        {{"id", "guide-6"}, {"type", "v"}, {"pos", nullptr}},
        42,
        {{"id", "guide-5"}, {"type", "v"}, {"pos", -20}},
    });
    std::vector<Guide> g = readGuides(stored);
    // Ids 1 and 2 are taken, so the entry without one becomes guide-3. It ties with guide-1 at 300
    // and stays behind it, and 40.4 is rounded to 40.
    const std::vector<Guide> want = {{"guide-5", true, -20},
                                     {"guide-1", true, 300},
                                     {"guide-3", true, 300},
                                     {"guide-2", false, 40}};
    EXPECT_EQ(g, want);
    EXPECT_TRUE(readGuides(Json("guides")).empty());
    EXPECT_TRUE(readGuides(Json::object()).empty());
}

TEST(Guides, AddMoveAndRemoveKeepTheOrder) {
    std::vector<Guide> g;
    EXPECT_EQ(addGuide(g, false, 10.6), "guide-1");
    EXPECT_EQ(addGuide(g, true, 50), "guide-2");
    EXPECT_EQ(addGuide(g, true, 20), "guide-3");
    // A position that is no number yields no id and leaves the list as it was.
    EXPECT_FALSE(addGuide(g, true, NAN));
    EXPECT_EQ(g.front().id, "guide-3"); // vertical first, by position
    EXPECT_EQ(g.back().pos, 11);
    EXPECT_TRUE(moveGuide(g, "guide-3", 70.2));
    // 70.2 is stored as 70, which passes guide-2 at 50, so the guide changes places.
    EXPECT_EQ(g[1].id, "guide-3");
    // Moving to the position already held reports no change.
    EXPECT_FALSE(moveGuide(g, "guide-3", 70));
    EXPECT_FALSE(moveGuide(g, "nope", 1));
    EXPECT_TRUE(removeGuide(g, "guide-2"));
    // A removed id is free again, and the lowest free number is the next one given.
    EXPECT_EQ(nextGuideId(g), "guide-2");
    EXPECT_FALSE(removeGuide(g, "guide-2"));
}

TEST(Guides, StoredInThePageHeader) {
    doc::PageDocument page = testing::page(Json::array());
    std::vector<Guide> g;
    addGuide(g, true, 100);
    doc::PageDocument with = withGuides(page, g);
    EXPECT_EQ(guidesOf(with), g);
    EXPECT_EQ(with.header["guides"][0]["id"], "guide-1");
    // Unchanged: the same header.
    EXPECT_EQ(withGuides(with, g).header, with.header);
    // An empty list adds nothing to a header that had no guides.
    EXPECT_EQ(withGuides(page, {}).header, page.header);
}

TEST(Guides, RulerStepsFollowTheZoom) {
    struct Case {
        double zoom, major, minor;
    };
    // Major step times zoom is the distance on screen: 50, 50, 80, 50, 50 and 100 pixels, so
    // labels never come closer than 50. Minor steps are a fifth or a tenth of the major one.
    const Case cases[] = {{1, 50, 10},     {2, 25, 5},         {8, 10, 1},
                          {0.1, 500, 100}, {0.01, 5000, 1000}, {1e-5, 1e7, 1e6}};
    for (const Case& c : cases) {
        RulerSteps s = rulerSteps(c.zoom);
        EXPECT_EQ(s.major, c.major) << c.zoom;
        EXPECT_EQ(s.minor, c.minor) << c.zoom;
    }
    // Rounding gives zero here, and the minus sign must not survive as "-0".
    EXPECT_EQ(tickLabel(-0.2), "0");
    EXPECT_EQ(tickLabel(-49.6), "-50");
    EXPECT_EQ(tickLabel(250), "250");
}

} // namespace
} // namespace zuv::canvas::viewport
