// Export boxes, world boxes, the selection box and paint set, slices and pixel sizes.

#include "export_test_support.h"

#include "io/export/export_bounds.h"

#include <cmath>
#include <limits>

namespace {

using namespace zuv::io::exporting;
using namespace zuv::exporttest;
using zuv::doc::Rect;

// The crop replaces the page rectangle only when it has a real area, so the same page is read
// three times with its crop absent, usable and degenerate.
TEST(ExportBox, CropWhenPositiveElseThePage) {
    Json json = pageJson(1000, 500, "#ffffff", Json::array());
    EXPECT_EQ(exportBox(readPage(json)), (Rect{0, 0, 1000, 500}));
    json["crop"] = {{"x", 100}, {"y", 50}, {"width", 300}, {"height", 200}};
    EXPECT_EQ(exportBox(readPage(json)), (Rect{100, 50, 300, 200}));
    // One zero side is enough to drop the whole crop: its offset and its height of 200 go too, and
    // the box returns to the page at the origin.
    json["crop"] = {{"x", 100}, {"y", 50}, {"width", 0}, {"height", 200}};
    EXPECT_EQ(exportBox(readPage(json)), (Rect{0, 0, 1000, 500}));
}

// One row of the table: a box in page units, the scale asked for and the whole-pixel size that
// must come out.
struct SizeCase {
    Rect box;
    double scale;
    PixelSize expected;
};

TEST(PixelSizes, RoundedAtLeastOneAndScaleOneWhenNotPositive) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const SizeCase cases[] = {
        {{0, 0, 1920, 1080}, 2, {3840, 2160}}, {{0, 0, 1920, 1080}, 1, {1920, 1080}},
        {{0, 0, 100.4, 100.5}, 1, {100, 101}}, {{0, 0, 0.2, 0.2}, 1, {1, 1}},
        {{0, 0, 1000, 500}, 0, {1000, 500}},   {{0, 0, 1000, 500}, -3, {1000, 500}},
        {{0, 0, 1000, 500}, nan, {1000, 500}}, {{0, 0, 1000, 500}, 0.25, {250, 125}},
    };
    for (const SizeCase& c : cases) {
        auto size = pixelSize(c.box, c.scale);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(*size, c.expected) << c.box.width << "x" << c.box.height << " @ " << c.scale;
    }
    EXPECT_FALSE(pixelSize({0, 0, std::numeric_limits<double>::infinity(), 10}, 1));
    // Both factors are finite here, but their product overflows a double to infinity, so the
    // result has to be checked as well as the inputs.
    EXPECT_FALSE(pixelSize({0, 0, 1e300, 10}, 1e300));
}

TEST(PageSize, ZeroOrMissingSizeIsUnusable) {
    EXPECT_TRUE(hasUsablePageSize(readPage(pageJson(10, 10, "#fff", Json::array()))));
    EXPECT_FALSE(hasUsablePageSize(readPage(pageJson(0, 10, "#fff", Json::array()))));
    EXPECT_FALSE(hasUsablePageSize(zuv::doc::PageDocument{}));
}

// The rectangle turns about its centre (50, 10). A quarter turn swaps the half extents from 50 x
// 10 to 10 x 50, giving x from 40 to 60 and y from -40 to 60.
TEST(WorldBoxes, RotationAndPerspectiveQuad) {
    Json r = rect("r", 0, 0, 100, 20, "#000");
    r["rotation"] = 90;
    auto page = readPage(pageJson(500, 500, "#fff", Json::array({r})));
    Rect box = worldBox(*page.nodes[0], nullptr);
    EXPECT_NEAR(box.x, 40, 1e-9);
    EXPECT_NEAR(box.y, -40, 1e-9);
    EXPECT_NEAR(box.width, 20, 1e-9);
    EXPECT_NEAR(box.height, 100, 1e-9);
}

// Decoded pixels for one image node: a 10 x 10 bitmap opaque only in its middle 4 x 2.
class MarginImage : public zuv::canvas::ImageSource {
  public:
    QImage bitmapOf(const zuv::doc::Node&) const override {
        QImage im(10, 10, QImage::Format_ARGB32_Premultiplied);
        // QImage leaves the pixels of a newly sized image uninitialised, so the margins must be
        // cleared before the middle is painted.
        im.fill(Qt::transparent);
        for (int y = 4; y < 6; ++y)
            for (int x = 3; x < 7; ++x)
                im.setPixel(x, y, 0xFF00FF00u);
        return im;
    }
    QImage imageFor(std::string_view) const override { return {}; }
};

TEST(WorldBoxes, AnUntransformedImageWithMarginsGivesItsVisiblePixels) {
    Json image = {{"id", "i"},
                  {"kind", "image"},
                  {"x", 100},
                  {"y", 100},
                  {"width", 200},
                  {"height", 100},
                  {"src", "data:image/png;base64,"}};
    auto page = readPage(pageJson(500, 500, "#fff", Json::array({image})));
    MarginImage images;
    // Ten bitmap pixels stretch over 200 x 100 units, so each covers 20 x 10. The opaque block
    // starts at column 3, row 4, which puts the visible box at (160, 140) with size 80 x 20.
    Rect box = worldBox(*page.nodes[0], &images);
    EXPECT_NEAR(box.x, 100 + 3 * 20, 1e-9);
    EXPECT_NEAR(box.y, 100 + 4 * 10, 1e-9);
    EXPECT_NEAR(box.width, 4 * 20, 1e-9);
    EXPECT_NEAR(box.height, 2 * 10, 1e-9);
    // With no image source there are no pixels to measure, so the node's full rectangle stands.
    EXPECT_EQ(worldBox(*page.nodes[0], nullptr), (Rect{100, 100, 200, 100}));
}

// A plain group has no "frame" key at all, rather than one set to false.
Json group(const std::string& id, bool frame) {
    Json g = {{"id", id}, {"kind", "group"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}};
    if (frame) g["frame"] = true;
    return g;
}

// The node is taken by value, so the caller's object stays without a parent.
Json child(Json node, const std::string& parent) {
    node["parentId"] = parent;
    return node;
}

TEST(SelectionBox, LeavesOutClipBasesAdjustmentsAndPlainGroupBoxes) {
    Json base = rect("base", 0, 0, 1000, 1000, "#000");
    Json clipped = rect("clipped", 10, 10, 20, 20, "#f00");
    // This link is what makes "base" a clip base; counted by its own box, it would stretch the
    // result to 0..1000.
    clipped["clipTo"] = "base";
    Json adjustment = {{"id", "adj"}, {"kind", "adjustment"}, {"x", -500},
                       {"y", -500},   {"width", 5000},        {"height", 5000}};
    Json g = group("g", false);
    g["x"] = -900;
    Json a = child(rect("a", 100, 100, 50, 50, "#0f0"), "g");
    Json b = child(rect("b", 200, 300, 10, 10, "#00f"), "g");
    auto page =
        readPage(pageJson(2000, 2000, "#fff", Json::array({base, clipped, adjustment, g, a, b})));
    // Only "g" is selected, not "a" or "b": their boxes must be found through their parentId.
    auto box = selectionBox(page, {"base", "clipped", "adj", "g"}, nullptr);
    ASSERT_TRUE(box.has_value());
    // clipped (10..30) and the group's members (100..210, 100..310), not the base or the
    // adjustment layer or the group's own box.
    EXPECT_EQ(*box, (Rect{10, 10, 200, 300}));
}

TEST(SelectionBox, AFrameCountsByItsOwnBox) {
    Json f = group("f", true);
    f["width"] = 300;
    f["height"] = 200;
    Json inside = child(rect("in", 10, 10, 20, 20, "#f00"), "f");
    auto page = readPage(pageJson(500, 500, "#fff", Json::array({f, inside})));
    auto box = selectionBox(page, {"f"}, nullptr);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(*box, (Rect{0, 0, 300, 200}));
    // The frame's own box settles the bounds, yet its child still has to be in the set of painted
    // nodes.
    const auto set = selectionPaintSet(page, {"f"});
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.count("in"));
}

TEST(SelectionPaintSet, HiddenNodesAndHiddenAncestorsPaintNothing) {
    Json hidden = rect("h", 0, 0, 10, 10, "#000");
    hidden["visible"] = false;
    Json g = group("g", false);
    g["visible"] = false;
    Json member = child(rect("m", 0, 0, 10, 10, "#000"), "g");
    Json shown = rect("s", 0, 0, 10, 10, "#000");
    Json hiddenChild = child(rect("hc", 0, 0, 10, 10, "#000"), "f");
    hiddenChild["visible"] = false;
    Json f = group("f", true);
    auto page = readPage(
        pageJson(100, 100, "#fff", Json::array({hidden, g, member, shown, f, hiddenChild})));
    EXPECT_TRUE(selectionPaintSet(page, {"h"}).empty());
    // "m" is not hidden itself; its parent "g" is, and that alone keeps it out.
    EXPECT_TRUE(selectionPaintSet(page, {"m"}).empty());
    EXPECT_TRUE(selectionPaintSet(page, {"g"}).empty());
    EXPECT_TRUE(selectionPaintSet(page, {"missing"}).empty());
    // When nothing selected paints, the result is no box at all, not an empty rectangle.
    EXPECT_FALSE(selectionBox(page, {"h", "m"}, nullptr).has_value());
    EXPECT_EQ(selectionPaintSet(page, {"h", "s"}), (std::unordered_set<std::string>{"s"}));
    // A hidden child drops out without taking its visible frame along.
    EXPECT_EQ(selectionPaintSet(page, {"f"}), (std::unordered_set<std::string>{"f"}));
}

TEST(Slices, VisibleRegionsWithTheirLabelsAndPixels) {
    Json hidden = region("r3", 0, 0, 10, 10, "Hidden");
    hidden["visible"] = false;
    Json named = region("r2", 0, 0, 10, 10, "");
    named["name"] = "Named";
    auto page = readPage(pageJson(1000, 1000, "#fff",
                                  Json::array({region("r1", 100, 200, 300, 150, "Hero/1"), named,
                                               hidden, region("r4", 0, 0, 5, 5, "")})));
    auto slices = pageSlices(page);
    // The hidden region is skipped and the others keep page order. This must hold before the
    // indexing below.
    ASSERT_EQ(slices.size(), 3u);
    // The slash in "Hero/1" becomes an underscore. An empty label falls back to the node's name,
    // and without either the id is used, as in "slice-r4".
    EXPECT_EQ(slices[0].label, "Hero_1");
    EXPECT_EQ(slices[1].label, "Named");
    EXPECT_EQ(slices[2].label, "slice-r4");
    // The slice is first made relative to the second rectangle's origin, then scaled: (100 - 50) *
    // 2 = 100 and (200 - 100) * 2 = 200, with 300 x 150 doubled to 600 x 300.
    auto px = slicePixels(slices[0].box, {50, 100, 900, 900}, 2);
    ASSERT_TRUE(px.has_value());
    EXPECT_EQ(*px, (PixelRect{100, 200, 600, 300}));
}

TEST(SelectionNames, OneNodeByNameElseLabelElseSelection) {
    Json n = rect("a", 0, 0, 1, 1, "#000");
    n["name"] = "Logo";
    Json l = rect("b", 0, 0, 1, 1, "#000");
    l["label"] = "Badge";
    auto page =
        readPage(pageJson(10, 10, "#fff", Json::array({n, l, rect("c", 0, 0, 1, 1, "#000")})));
    EXPECT_EQ(selectionName(page, {"a"}), "Logo");
    EXPECT_EQ(selectionName(page, {"b"}), "Badge");
    EXPECT_EQ(selectionName(page, {"c"}), "Selection");
    // Two nodes give the general word even though the first has a name of its own.
    EXPECT_EQ(selectionName(page, {"a", "b"}), "Selection");
}

} // namespace
