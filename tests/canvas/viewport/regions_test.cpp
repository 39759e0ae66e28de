/*
 * Turns region nodes of a page into marks to draw and rewrites their labels on renaming, with
 * results compared to worked values. A page built from JSON is wrapped in a PageTree, and
 * regionMarks or renameRegion reads that tree. The tree decides which regions exist, are visible
 * or are locked, while a preview document may only replace their geometry.
 */
#include "canvas/viewport/regions.h"

#include "viewport_test_support.h"

#include "document/queries.h"

namespace zuv::canvas::viewport {
namespace {

using testing::page;

doc::Json region(const std::string& id, double x, double y, double w, double h,
                 doc::Json extra = doc::Json::object()) {
    doc::Json n = {{"id", id}, {"kind", "region"}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
    // Extra keys are written last, so they add to the base fields or replace them.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        n[it.key()] = it.value();
    return n;
}

TEST(Regions, MarksCarryNameColourAndPlace) {
    doc::PageDocument d = page({
        {{"id", "img"}, {"kind", "image"}, {"x", 100}, {"y", 100}, {"width", 200}, {"height", 100},
         {"imageId", "i1"}, {"rotation", 90}},
        region("a", 10, 20, 30, 40, {{"label", "\n  Sky  \nblue and clear"}}),
        region("b", 0, 0, 10, 10, {{"color", "#123456"}, {"visible", false}}),
        region("c", 0, 0, 50, 20, {{"hostId", "img"}, {"shape", "ellipse"}}),
        region("d", 0, 0, 50, 50, {{"points", {{{"x", 0}, {"y", 0}}, {{"x", 50}, {"y", 0}}, {{"x", 0}, {"y", 50}}}}}),
        region("e", 0, 0, 50, 50, {{"hostId", "gone"}}),
    });
    PageTree t(d);
    std::vector<RegionMark> marks = regionMarks(t);
    // b is hidden; e's host is missing, so the reader dropped its hostId.
    ASSERT_EQ(marks.size(), 4u);
    // The name is the first line with text in it, trimmed; the blank line before it is skipped and
    // the line after it is left out.
    EXPECT_EQ(marks[0].name, "Sky");
    EXPECT_EQ(marks[0].colour, doc::getRegionColor(0).hex);
    // Corner 0 is the top left and corner 2 the one opposite: (10 + 30, 20 + 40).
    EXPECT_EQ(marks[0].corners[2], (doc::Point{40, 60}));
    // c is the third region: palette entry 2; it lives in the host's frame, turned by 90.
    EXPECT_EQ(marks[1].id, "c");
    // The hidden b still uses up entry 1, so hiding a region does not shift the colours of later
    // ones.
    EXPECT_EQ(marks[1].colour, doc::getRegionColor(2).hex);
    EXPECT_EQ(marks[1].name, kRegionDefaultName);
    EXPECT_TRUE(marks[1].ellipse);
    // The host's centre is (200, 150), so the corner offset (-100, -50) turns into (50, -100).
    EXPECT_NEAR(marks[1].corners[0].x, 250, 1e-9); // the host's nw corner turned about its centre
    EXPECT_NEAR(marks[1].corners[0].y, 50, 1e-9);
    EXPECT_EQ(marks[2].polygon.size(), 3u);
    EXPECT_EQ(marks[3].corners[2], (doc::Point{50, 50}));
}

TEST(Regions, APreviewGivesTheGeometryAndTheTreeTheStructure) {
    doc::PageDocument d = page({region("a", 10, 20, 30, 40), region("b", 0, 0, 5, 5, {{"visible", false}})});
    PageTree t(d);
    doc::PageDocument moved = d;
    moved.nodes[0] = d.nodes[0]->with({{"x", 110}});
    moved.nodes[1] = d.nodes[1]->with({{"visible", true}}); // structure comes from the tree
    std::vector<RegionMark> marks = regionMarks(t, &moved);
    // b stays out although the preview shows it, because the tree still has it hidden.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].corners[0], (doc::Point{110, 20}));
    // A preview of another node list is not trusted.
    doc::PageDocument other = page({region("z", 0, 0, 5, 5)});
    // One node against the tree's two: the preview is ignored and a keeps its own x of 10.
    EXPECT_EQ(regionMarks(t, &other)[0].corners[0], (doc::Point{10, 20}));
}

TEST(Regions, RenamingKeepsTheDetail) {
    struct Case {
        const char* label;
        const char* name;
        const char* want;
    } cases[] = {
        {"Sky\nblue and clear", "Sea", "Sea\nblue and clear"},
        {"", "  Sea ", "Sea"},
        {"Sky\n\n detail one \ndetail two", "Sun", "Sun\ndetail one\ndetail two"},
        {"Sky\nblue", "", "blue"},
    };
    // Detail lines are trimmed and blank ones dropped. An empty name removes the first line, so
    // the detail "blue" moves up into its place.
    for (const Case& c : cases)
        EXPECT_EQ(renamedRegionLabel(c.label, c.name), c.want) << c.label;
    doc::PageDocument d = page({region("a", 0, 0, 10, 10, {{"label", "Sky"}}),
                                region("L", 0, 0, 10, 10, {{"label", "Sky"}, {"locked", true}})});
    PageTree t(d);
    EXPECT_EQ(renameRegion(t, "a", "Sea").find("a")->string("label"), "Sea");
    // An unchanged name, a locked region and an unknown id all give back the node list as it was.
    EXPECT_TRUE(renameRegion(t, "a", "Sky").nodes == d.nodes);
    EXPECT_TRUE(renameRegion(t, "L", "Sea").nodes == d.nodes);
    EXPECT_TRUE(renameRegion(t, "missing", "Sea").nodes == d.nodes);
}

} // namespace
} // namespace zuv::canvas::viewport
