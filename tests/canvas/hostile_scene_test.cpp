// Absurd stored values reach the painter clamped: it finishes, stays inside its target and
// draws what still makes sense.

#include "scene_test_support.h"

#include "canvas/render/limits.h"

#include <limits>
#include <tuple>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// A page whose nodes bypass the reader, as a buggy importer or edit could produce them.
doc::PageDocument rawPage(const std::vector<doc::Json>& records, double w = 40, double h = 30) {
    doc::PageDocument page;
    page.header = {{"version", 2}, {"width", w}, {"height", h}, {"backgroundColor", "#ffffff"}};
    // Node::make can yield null, and such a record is dropped without a message. A test that
    // depends on its node has to check the count, as the rotation test does before it renders.
    for (const doc::Json& r : records)
        if (doc::NodePtr n = doc::Node::make(r)) page.nodes.push_back(n);
    return page;
}

TEST(HostileScene, NonFiniteRotationDrawsUnrotated) {
    doc::Json n = rectNode("a", 5, 5, 10, 10, "#000000");
    n["rotation"] = std::numeric_limits<double>::quiet_NaN();
    n["shear"] = std::numeric_limits<double>::infinity();
    auto page = rawPage({n});
    ASSERT_EQ(page.nodes.size(), 1u);
    Rendered r = render(page);
    // The box spans x 5 to 15, so pixel 10 lies inside while 4 and 15 are the first columns
    // outside. With a tolerance of 0, even a slight turn or slant that reached these edges would
    // fail.
    EXPECT_TRUE(pixelNear(r.image, 10, 10, 0xff000000u, 0));
    EXPECT_TRUE(pixelNear(r.image, 4, 10, 0xffffffffu, 0));
    EXPECT_TRUE(pixelNear(r.image, 15, 10, 0xffffffffu, 0));
}

TEST(HostileScene, NonFiniteImageTransformFallsBackToTheFit) {
    doc::Json n = {{"id", "i"},   {"kind", "image"}, {"x", 0},        {"y", 0},
                   {"width", 10}, {"height", 10},    {"imageId", "x"}};
    // One NaN among the six numbers is enough: the whole transform has to give way to the plain
    // fit, which stretches the bitmap over the 10 x 10 box.
    n["imageTransform"] =
        doc::Json::array({std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 0, 0});
    struct One : ImageSource {
        QImage bitmapOf(const doc::Node&) const override {
            QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
            i.fill(0xff00ff00u);
            return i;
        }
        // A null image here means the green can only come from bitmapOf.
        QImage imageFor(std::string_view) const override { return {}; }
    } images;
    Rendered r = render(rawPage({n}), 1, &images);
    EXPECT_TRUE(pixelNear(r.image, 5, 5, 0xff00ff00u, 0));
}

// Each absurd value draws exactly what the value at its clamp draws, and the node's own
// pixels still show what the clamped value means.
struct ClampCase {
    const char* name;
    doc::Json hostile, atLimit; // fields set on a black 10 x 10 rectangle at (5, 5)
    // Each probe is x, y and the expected ARGB colour, checked on the hostile picture with a
    // tolerance of 2.
    std::vector<std::tuple<int, int, uint32_t>> probes;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ClampCase. Failures then print the case's name instead of the raw struct.
void PrintTo(const ClampCase& c, std::ostream* os) {
    *os << c.name;
}

doc::Json shadow(double offsetX, double offsetY, double blur, double spread) {
    return doc::Json::array({{{"type", "drop-shadow"},
                              {"offsetX", offsetX},
                              {"offsetY", offsetY},
                              {"blur", blur},
                              {"spread", spread},
                              {"color", "#000000"}}});
}

class HostileValues : public ::testing::TestWithParam<ClampCase> {};

TEST_P(HostileValues, DrawAsTheClampedValue) {
    const ClampCase& c = GetParam();
    // Both pictures start from the same rectangle and differ only in the fields laid over it, so a
    // differing pixel can only come from those values.
    auto withFields = [](const doc::Json& fields) {
        doc::Json n = rectNode("a", 5, 5, 10, 10, "#000000");
        for (const auto& [k, v] : fields.items())
            n[k] = v;
        return rawPage({n});
    };
    Rendered hostile = render(withFields(c.hostile));
    Rendered limit = render(withFields(c.atLimit));
    // The size is asserted first because the loop below reads 40 x 30 pixels, the default size of
    // rawPage, from both pictures.
    ASSERT_EQ(hostile.image.size(), QSize(40, 30));
    // Without this, two renders that both skipped the node would compare as equal.
    EXPECT_EQ(hostile.report.nodesPainted, 1);
    // Counting gives one failure with the number of wrong pixels instead of up to 1200 separate
    // messages.
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            differing += pixelAt(hostile.image, x, y) != pixelAt(limit.image, x, y);
    EXPECT_EQ(differing, 0);
    // Equality alone would accept two pictures that are wrong in the same way; the probes tie the
    // result to fixed colours.
    for (auto [x, y, colour] : c.probes)
        EXPECT_TRUE(pixelNear(hostile.image, x, y, colour, 2))
            << x << "," << y << ": " << std::hex << pixelAt(hostile.image, x, y);
}

constexpr uint32_t kBlack = 0xff000000u, kWhite = 0xffffffffu, kGreen = 0xff00ff00u;

// The last argument turns each case's name into the test's suffix, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Clamps, HostileValues,
    ::testing::Values(
        // An inside stroke wider than the box covers all of it, and nothing outside.
        ClampCase{"StrokeWidth",
                  {{"stroke", "#00ff00"}, {"strokeWidth", 1e12}},
                  {{"stroke", "#00ff00"}, {"strokeWidth", kMaxStrokeWidthDoc}},
                  {{10, 10, kGreen}, {30, 20, kWhite}}},
        // The shadow goes off the page; the fill stays where it is.
        ClampCase{"ShadowOffsets",
                  {{"effects", shadow(1e300, -1e300, 0, 0)}},
                  {{"effects", shadow(kMaxShadowOffsetDoc, -kMaxShadowOffsetDoc, 0, 0)}},
                  {{10, 10, kBlack}, {30, 20, kWhite}, {2, 2, kWhite}}},
        ClampCase{"ShadowBlurAndSpread",
                  {{"effects", shadow(0, 0, 1e9, 1e9)}},
                  {{"effects", shadow(0, 0, kMaxBlurDoc, kMaxSpreadDoc)}},
                  {{10, 10, kBlack}}},
        // Blurred over hundreds of pixels, ten by ten pixels of ink fade below one level.
        ClampCase{"LayerBlur",
                  {{"layerBlur", 1e9}},
                  {{"layerBlur", kMaxBlurDoc}},
                  {{10, 10, kWhite}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileScene, ZeroSizeBoxesDrawNothing) {
    doc::Json a = rectNode("a", 5, 5, 0, 10, "#000000");
    doc::Json b = {{"id", "b"},   {"kind", "ellipse"}, {"x", 5},           {"y", 5},
                   {"width", 10}, {"height", 0},       {"fill", "#000000"}};
    Rendered r = render(rawPage({a, b}));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_TRUE(pixelNear(r.image, x, y, 0xffffffffu, 0));
    // The report has to agree with the pixels: a box without area does not count as painted.
    EXPECT_EQ(r.report.nodesPainted, 0);
}

TEST(HostileScene, ManyGradientStopsAreThinned) {
    std::string fill = "linear-gradient(90deg";
    const int stops = 200000;
    for (int i = 0; i < stops; ++i) {
        fill += i % 2 ? ", #0000ff " : ", #ff0000 ";
        // Dividing by stops - 1 puts the first stop at 0% and the last at exactly 100%. Over a box
        // 40 units wide that is 5000 stops per unit.
        fill += std::to_string(i * 100.0 / (stops - 1)) + "%";
    }
    fill += ")";
    doc::Json n = rectNode("g", 0, 0, 40, 30, fill);
    Rendered r = render(rawPage({n}));
    // Thinned stops still paint, everywhere, a colour between the two the stops alternate
    // (red and blue over a white page: no green, red and blue summing to full).
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint32_t p = pixelAt(r.image, x, y);
            ASSERT_EQ(p >> 24, 255u) << x << "," << y;
            // The white page has full green, so any page showing through would raise this above 0.
            ASSERT_EQ((p >> 8) & 0xff, 0u) << x << "," << y << ": " << std::hex << p;
            // An even mix is about 128 + 127; the tolerance of 2 leaves room for rounding in each
            // channel.
            ASSERT_NEAR(int((p >> 16) & 0xff) + int(p & 0xff), 255, 2) << x << "," << y;
        }
}

TEST(HostileScene, DashPatternsFinerThanThePathAreDrawnSolid) {
    doc::Json n = rectNode("s", 4, 4, 30, 20, "transparent");
    n["stroke"] = "#000000";
    n["strokeWidth"] = 2;
    // Centred on the top edge at y = 4, the stroke covers y 3 to 5, which includes the probed
    // pixel.
    n["strokeAlign"] = "center";
    // One dash and gap measure 2e-9 units and the outline is 100 units long, so drawing the
    // pattern literally would take 5e10 repeats.
    n["strokeDash"] = doc::Json::array({1e-9, 1e-9});
    Rendered r = render(rawPage({n}));
    EXPECT_TRUE(pixelNear(r.image, 15, 4, 0xff000000u, 60));
}

TEST(HostileScene, DeeplyNestedIsolatingGroupsFinish) {
    std::vector<doc::Json> records;
    std::string parent;
    for (int i = 0; i < 200; ++i) {
        doc::Json g = {{"id", "g" + std::to_string(i)},
                       {"kind", "group"},
                       {"x", 0},
                       {"y", 0},
                       {"width", 40},
                       {"height", 30},
                       {"opacity", 0.99}};
        if (!parent.empty()) g["parentId"] = parent;
        // Each group becomes the parent of the next, and after the loop this is the innermost
        // group, which takes the leaf.
        parent = g["id"];
        records.push_back(g);
    }
    doc::Json leaf = rectNode("leaf", 10, 10, 10, 10, "#000000");
    leaf["parentId"] = parent;
    records.push_back(leaf);
    Rendered r = render(rawPage(records));
    // Deep isolation is capped; the leaf still shows, darkened by the nested opacities.
    EXPECT_LT(int(pixelAt(r.image, 15, 15) & 0xff), 200);
}

TEST(HostileScene, ParentCyclesDoNotHang) {
    doc::Json a = {{"id", "a"},   {"kind", "group"}, {"x", 0},         {"y", 0},
                   {"width", 40}, {"height", 30},    {"opacity", 0.5}, {"parentId", "b"}};
    doc::Json b = {{"id", "b"},   {"kind", "group"}, {"x", 0},         {"y", 0},
                   {"width", 40}, {"height", 30},    {"opacity", 0.5}, {"parentId", "a"}};
    doc::Json c = rectNode("c", 5, 5, 10, 10, "#000000");
    c["parentId"] = "a";
    // The node also clips to itself, a second loop beside the one between a and b.
    c["clipTo"] = "c";
    // Returning at all is the real check, so no colours are compared.
    Rendered r = render(rawPage({a, b, c}));
    EXPECT_EQ(r.image.size(), QSize(40, 30));
}

TEST(HostileScene, AbsurdViewportIsSanitised) {
    auto page = pageOf(doc::Json::array({rectNode("a", 0, 0, 10, 10, "#000000")}));
    RenderOptions o;
    // The options hold only a pointer, so the page has to outlive paintScene.
    o.doc = &page;
    o.viewport.zoom = std::numeric_limits<double>::quiet_NaN();
    o.viewport.panX = std::numeric_limits<double>::infinity();
    o.dpr = -3;
    o.stageWidth = 1 << 30;
    o.stageHeight = -5;
    QSize size = deviceSize(o);
    EXPECT_LE(size.width(), 16384);
    EXPECT_EQ(size.height(), 1);
    // The target is far smaller than the stage width asks for, and the painter has to cope with
    // the mismatch; the test passes by getting through the call.
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    paintScene(img, o);
    SUCCEED();
}

} // namespace
