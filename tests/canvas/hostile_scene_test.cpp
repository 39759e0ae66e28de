// Absurd stored values reach the painter clamped: it finishes, stays inside its target and
// draws what still makes sense.

#include "scene_test_support.h"

#include <limits>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// A page whose nodes bypass the reader, as a buggy importer or edit could produce them.
doc::PageDocument rawPage(const std::vector<doc::Json>& records, double w = 40, double h = 30) {
    // Records that Node::make refuses are dropped silently, so a test that needs its node should
    // check the node count, as the first one does.
    doc::PageDocument page;
    page.header = {{"version", 2}, {"width", w}, {"height", h}, {"backgroundColor", "#ffffff"}};
    for (const doc::Json& r : records)
        if (doc::NodePtr n = doc::Node::make(r)) page.nodes.push_back(n);
    return page;
}

TEST(HostileScene, NonFiniteRotationDrawsUnrotated) {
    doc::Json n = rectNode("a", 5, 5, 10, 10, "#000000");
    n["rotation"] = std::numeric_limits<double>::quiet_NaN();
    n["shear"] = std::numeric_limits<double>::infinity();
    auto page = rawPage({n});
    // Confirms that the node survived with its bad numbers, so the painter really meets them.
    ASSERT_EQ(page.nodes.size(), 1u);
    Rendered r = render(page);
    // The box covers columns 5 to 14. Exact white at 4 and 15 beside exact black inside shows that
    // its edges neither turned nor slanted.
    EXPECT_TRUE(pixelNear(r.image, 10, 10, 0xff000000u, 0));
    EXPECT_TRUE(pixelNear(r.image, 4, 10, 0xffffffffu, 0));
    EXPECT_TRUE(pixelNear(r.image, 15, 10, 0xffffffffu, 0));
}

TEST(HostileScene, NonFiniteImageTransformFallsBackToTheFit) {
    doc::Json n = {{"id", "i"},   {"kind", "image"}, {"x", 0},        {"y", 0},
                   {"width", 10}, {"height", 10},    {"imageId", "x"}};
    // One bad entry is enough to make the matrix unusable; the other five are ordinary numbers.
    n["imageTransform"] =
        doc::Json::array({std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 0, 0});
    // Hands out the same single green pixel for any node, so the test needs no asset table and the
    // image id does not matter.
    struct One : ImageSource {
        QImage bitmapOf(const doc::Node&) const override {
            QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
            i.fill(0xff00ff00u);
            return i;
        }
        QImage imageFor(std::string_view) const override { return {}; }
    } images;
    Rendered r = render(rawPage({n}), 1, &images);
    // Pure green at the centre means the one-pixel bitmap was stretched over the 10 by 10 box
    // instead of being lost with the bad matrix.
    EXPECT_TRUE(pixelNear(r.image, 5, 5, 0xff00ff00u, 0));
}

TEST(HostileScene, HugeBlurShadowAndStrokeValuesAreClamped) {
    doc::Json n = rectNode("a", 5, 5, 10, 10, "#000000");
    n["layerBlur"] = 1e9;
    n["stroke"] = "#00ff00";
    // The stroke, blur, spread and offsets would each ask for far more area than the 40 by 30
    // page, so the size check below also shows that they do not enlarge the target.
    n["strokeWidth"] = 1e12;
    n["effects"] = doc::Json::array({{{"type", "drop-shadow"},
                                      {"offsetX", 1e300},
                                      {"offsetY", -1e300},
                                      {"blur", 1e9},
                                      {"spread", 1e9},
                                      {"color", "#000000"}}});
    auto page = rawPage({n});
    Rendered r = render(page);
    ASSERT_EQ(r.image.size(), QSize(40, 30));
    // Whatever the clamped effects leave, every pixel is a valid premultiplied pixel over the
    // opaque page.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint32_t p = pixelAt(r.image, x, y);
            ASSERT_EQ(p >> 24, 255u);
        }
    // Extreme effects do not get the node skipped: it still counts as painted.
    EXPECT_EQ(r.report.nodesPainted, 1);
}

// One box has no width and the other no height, so each dimension is tried alone, on two kinds of
// shape. Neither may leave even a faint edge pixel or be counted as painted.
TEST(HostileScene, ZeroSizeBoxesDrawNothing) {
    doc::Json a = rectNode("a", 5, 5, 0, 10, "#000000");
    doc::Json b = {{"id", "b"},   {"kind", "ellipse"}, {"x", 5},           {"y", 5},
                   {"width", 10}, {"height", 0},       {"fill", "#000000"}};
    Rendered r = render(rawPage({a, b}));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_TRUE(pixelNear(r.image, x, y, 0xffffffffu, 0));
    EXPECT_EQ(r.report.nodesPainted, 0);
}

TEST(HostileScene, ManyGradientStopsAreThinned) {
    std::string fill = "linear-gradient(90deg";
    const int stops = 200000;
    // Even stops are black and odd ones white, spaced evenly from 0% to 100%. Over 40 pixels that
    // is about 5000 stops per pixel, so the exact shade is not checked, only that the pixel is
    // opaque.
    for (int i = 0; i < stops; ++i) {
        fill += i % 2 ? ", #ffffff " : ", #000000 ";
        fill += std::to_string(i * 100.0 / (stops - 1)) + "%";
    }
    fill += ")";
    doc::Json n = rectNode("g", 0, 0, 40, 30, fill);
    Rendered r = render(rawPage({n}));
    // Thinned stops still paint something between black and white everywhere.
    uint32_t p = pixelAt(r.image, 20, 15);
    EXPECT_EQ(p >> 24, 255u);
}

TEST(HostileScene, DashPatternsFinerThanThePathAreDrawnSolid) {
    doc::Json n = rectNode("s", 4, 4, 30, 20, "transparent");
    n["stroke"] = "#000000";
    n["strokeWidth"] = 2;
    n["strokeAlign"] = "center";
    n["strokeDash"] = doc::Json::array({1e-9, 1e-9});
    Rendered r = render(rawPage({n}));
    // The centred stroke of width 2 covers rows 3 and 4 along the top edge. Dashes and gaps of
    // equal length would average to mid-grey, about 128, which is outside the allowed 60, so only
    // a nearly solid line passes.
    EXPECT_TRUE(pixelNear(r.image, 15, 4, 0xff000000u, 60));
}

TEST(HostileScene, DeeplyNestedIsolatingGroupsFinish) {
    std::vector<doc::Json> records;
    std::string parent;
    // Builds one chain, each group inside the previous one, and the leaf goes into the last. An
    // opacity below 1 gives each level a reason to be composited separately.
    for (int i = 0; i < 200; ++i) {
        doc::Json g = {{"id", "g" + std::to_string(i)},
                       {"kind", "group"},
                       {"x", 0},
                       {"y", 0},
                       {"width", 40},
                       {"height", 30},
                       {"opacity", 0.99}};
        if (!parent.empty()) g["parentId"] = parent;
        parent = g["id"];
        records.push_back(g);
    }
    doc::Json leaf = rectNode("leaf", 10, 10, 10, 10, "#000000");
    leaf["parentId"] = parent;
    records.push_back(leaf);
    // In exact arithmetic 0.99 to the power 200 is about 0.13, which would leave the black leaf at
    // about 221 on white. A value under 200 therefore means that fewer of the opacities were
    // applied.
    Rendered r = render(rawPage(records));
    // Deep isolation is capped; the leaf still shows, darkened by the nested opacities.
    EXPECT_LT(int(pixelAt(r.image, 15, 15) & 0xff), 200);
}

// Groups a and b are each other's parent, and c, inside a, also clips to itself, so a walk up the
// parents or along the clip links needs a way to stop. Only the image size is checked, because no
// particular picture is expected.
TEST(HostileScene, ParentCyclesDoNotHang) {
    doc::Json a = {{"id", "a"},   {"kind", "group"}, {"x", 0},         {"y", 0},
                   {"width", 40}, {"height", 30},    {"opacity", 0.5}, {"parentId", "b"}};
    doc::Json b = {{"id", "b"},   {"kind", "group"}, {"x", 0},         {"y", 0},
                   {"width", 40}, {"height", 30},    {"opacity", 0.5}, {"parentId", "a"}};
    doc::Json c = rectNode("c", 5, 5, 10, 10, "#000000");
    c["parentId"] = "a";
    c["clipTo"] = "c";
    Rendered r = render(rawPage({a, b, c}));
    EXPECT_EQ(r.image.size(), QSize(40, 30));
}

TEST(HostileScene, AbsurdViewportIsSanitised) {
    auto page = pageOf(doc::Json::array({rectNode("a", 0, 0, 10, 10, "#000000")}));
    RenderOptions o;
    o.doc = &page;
    o.viewport.zoom = std::numeric_limits<double>::quiet_NaN();
    o.viewport.panX = std::numeric_limits<double>::infinity();
    o.dpr = -3;
    o.stageWidth = 1 << 30;
    o.stageHeight = -5;
    QSize size = deviceSize(o);
    // The requested width is over a billion and the ratio is negative, yet the size must stay
    // usable: the width is capped and a negative height becomes one pixel, not zero.
    EXPECT_LE(size.width(), 16384);
    EXPECT_EQ(size.height(), 1);
    // The target is deliberately unrelated to the computed size. The painter has to cope with
    // whatever image it is given, and returning at all is the pass condition.
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    paintScene(img, o);
    SUCCEED();
}

} // namespace
