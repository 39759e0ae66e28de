// Canvas instances drawn by the scene painter: the source page fitted into the instance box
// (fixed or fill), with its background, clipped to its size, overrides applied, in its place
// in the paint order, nested sources, loops ending, and the placeholder for a missing source.

#include "scene_test_support.h"
#include "text/gui_app.h"

#include "document/components/resolve.h"

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

constexpr uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu, kGreen = 0xff00ff00u,
                   kWhite = 0xffffffffu, kGrey = 0xff808080u, kPlaceholder = 0xfff1f3f5u;

doc::PageDocument documentOf(doc::Json record) {
    auto r = doc::deserialiseDocument(std::move(record));
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : doc::PageDocument{};
}

// A 100 x 50 source: blue background, a red square at its left and a rectangle running past
// its right edge (clipped to the source's size).
doc::Json sourceRecord(const std::string& id = "src") {
    return {{"version", 2},
            {"canvasId", id},
            {"width", 100},
            {"height", 50},
            {"backgroundColor", "#0000ff"},
            {"nodes", doc::Json::array({rectNode("sq", 0, 0, 50, 50, "#ff0000"),
                                        rectNode("past", 90, 20, 40, 10, "#00ff00")})}};
}

doc::Json instanceNode(const std::string& id, double x, double y, double w, double h,
                       const std::string& source, doc::Json settings = doc::Json::object()) {
    return {{"id", id},       {"kind", "canvasInstance"}, {"x", x},         {"y", y},
            {"width", w},     {"height", h},              {"sourceCanvasId", source},
            {"instance", std::move(settings)}};
}

// A 300 x 300 white host whose `components` map holds the source.
doc::PageDocument hostWith(doc::Json nodes, doc::Json components = nullptr) {
    doc::PageDocument page = pageOf(std::move(nodes), 300, 300);
    page.header["components"] =
        components.is_null() ? doc::Json{{"src", sourceRecord()}} : std::move(components);
    return page;
}

TEST(SceneInstances, FixedLayoutFitsUniformlyAndCentres) {
    // 100 x 50 in 300 x 300: scale 3, offset (0, 75); the source covers y 75..225.
    Rendered r = render(hostWith(doc::Json::array({instanceNode("i", 0, 0, 300, 300, "src")})));
    EXPECT_TRUE(pixelNear(r.image, 75, 150, kRed));    // the square, 0..150 across
    EXPECT_TRUE(pixelNear(r.image, 200, 100, kBlue));  // the source's own background
    EXPECT_TRUE(pixelNear(r.image, 285, 150, kGreen)); // "past" inside the source
    EXPECT_TRUE(pixelNear(r.image, 150, 40, kWhite));  // above the fitted source
    EXPECT_TRUE(pixelNear(r.image, 150, 260, kWhite)); // below it
    EXPECT_TRUE(pixelNear(r.image, 75, 74, kWhite));
    EXPECT_TRUE(pixelNear(r.image, 75, 76, kRed));
}

TEST(SceneInstances, FillLayoutStretchesOverThePage) {
    // In fill layout the instance covers the page whatever its own box: scale (3, 6).
    Rendered r = render(hostWith(doc::Json::array(
        {instanceNode("i", 10, 10, 20, 20, "src", {{"layoutMode", "fill"}})})));
    EXPECT_TRUE(pixelNear(r.image, 140, 5, kRed));
    EXPECT_TRUE(pixelNear(r.image, 140, 295, kRed));
    EXPECT_TRUE(pixelNear(r.image, 160, 100, kBlue));
    EXPECT_TRUE(pixelNear(r.image, 285, 150, kGreen)); // y 120..180 at scale 6
    EXPECT_TRUE(pixelNear(r.image, 285, 100, kBlue));
}

TEST(SceneInstances, ContentIsClippedToTheSourceSize) {
    // "past" runs to x 130 of a 100-wide source: nothing of it beyond the fitted box.
    Rendered r = render(hostWith(doc::Json::array({instanceNode("i", 0, 0, 100, 50, "src")})));
    EXPECT_TRUE(pixelNear(r.image, 95, 25, kGreen));
    EXPECT_TRUE(pixelNear(r.image, 110, 25, kWhite));
    EXPECT_TRUE(pixelNear(r.image, 50, 60, kWhite));
}

struct OverrideCase {
    const char* name;
    doc::Json overrides;
    uint32_t square; // what the square's place shows
};
void PrintTo(const OverrideCase& c, std::ostream* os) {
    *os << c.name;
}
class InstanceOverrides : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(InstanceOverrides, ApplyToTheDrawnSource) {
    const OverrideCase& c = GetParam();
    doc::Json settings = {{"overrides", {{"nodes", {{"sq", c.overrides}}}}}};
    Rendered r =
        render(hostWith(doc::Json::array({instanceNode("i", 0, 0, 100, 50, "src", settings)})));
    EXPECT_TRUE(pixelNear(r.image, 25, 25, c.square, 3));
    EXPECT_TRUE(pixelNear(r.image, 75, 10, kBlue)); // the rest of the source as it is
}

INSTANTIATE_TEST_SUITE_P(
    Fields, InstanceOverrides,
    ::testing::Values(OverrideCase{"None", doc::Json::object(), kRed},
                      OverrideCase{"Fill", {{"fill", "#00ff00"}}, kGreen},
                      OverrideCase{"Hidden", {{"visible", false}}, kBlue},
                      // Half-transparent red over the blue background.
                      OverrideCase{"Opacity", {{"opacity", 0.5}}, 0xff800080u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneInstances, KeepTheirPlaceInThePaintOrder) {
    // A grey box under the instance is covered; one above covers it.
    Rendered r = render(hostWith(doc::Json::array({rectNode("below", 0, 0, 40, 40, "#808080"),
                                                   instanceNode("i", 0, 0, 100, 50, "src"),
                                                   rectNode("above", 60, 0, 40, 40, "#808080")})));
    EXPECT_TRUE(pixelNear(r.image, 20, 20, kRed));
    EXPECT_TRUE(pixelNear(r.image, 80, 20, kGrey));
}

TEST(SceneInstances, InstanceOpacityAppliesToTheWholeSource) {
    doc::Json inst = instanceNode("i", 0, 0, 100, 50, "src");
    inst["opacity"] = 0.5;
    Rendered r = render(hostWith(doc::Json::array({inst})));
    EXPECT_TRUE(pixelNear(r.image, 25, 25, 0xffff8080u, 3));
    EXPECT_TRUE(pixelNear(r.image, 75, 10, 0xff8080ffu, 3));
}

TEST(SceneInstances, MissingSourceShowsThePlaceholder) {
    ensureGuiApp(); // for the placeholder's text
    Rendered r =
        render(hostWith(doc::Json::array({instanceNode("i", 20, 20, 200, 100, "nowhere")})));
    EXPECT_TRUE(pixelNear(r.image, 30, 30, kPlaceholder));
    EXPECT_TRUE(pixelNear(r.image, 10, 10, kWhite));
    // The placeholder's text is drawn: some pixels are darker than its fill.
    int ink = 0;
    for (int y = 20; y < 120; ++y)
        for (int x = 20; x < 220; ++x)
            ink += (pixelAt(r.image, x, y) & 0xff) < 0xa0;
    EXPECT_GT(ink, 50);
}

TEST(SceneInstances, ProjectPagesAndNestingThroughTheExpansion) {
    ensureGuiApp();
    // Page "outer" shows page "mid", which shows the source page: passed in as the
    // project's expansion, not through a components map.
    doc::PageDocument source = documentOf(sourceRecord());
    doc::PageDocument mid = documentOf({{"version", 2},
                                        {"canvasId", "mid"},
                                        {"width", 100},
                                        {"height", 50},
                                        {"backgroundColor", "#808080"},
                                        {"nodes", doc::Json::array({instanceNode(
                                                      "m", 50, 0, 50, 25, "src")})}});
    doc::PageDocument outer = pageOf(doc::Json::array({instanceNode("o", 0, 0, 200, 100, "mid")}),
                                     300, 300);
    doc::CanvasResolver resolver(std::vector<const doc::PageDocument*>{&outer, &mid, &source});
    auto expansion = doc::expandInstances(outer, resolver);
    RenderOptions o;
    o.doc = &outer;
    o.stageWidth = 300;
    o.stageHeight = 300;
    o.instances = expansion.get();
    QImage image(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    paintScene(image, o);
    EXPECT_TRUE(pixelNear(image, 50, 50, kGrey));   // mid's background, at scale 2
    EXPECT_TRUE(pixelNear(image, 125, 25, kRed));   // the source in mid's right half
    EXPECT_TRUE(pixelNear(image, 175, 25, kBlue));
    EXPECT_TRUE(pixelNear(image, 150, 150, kWhite)); // outside the instance
    // Without the expansion the host resolves only its own components: placeholders.
    o.instances = nullptr;
    paintScene(image, o);
    EXPECT_TRUE(pixelNear(image, 5, 5, kPlaceholder));
}

TEST(SceneInstances, LoopsEndAfterOneRound) {
    // a shows b, b shows a: each is drawn once inside the other, then the loop stops.
    auto pageRecord = [](const std::string& id, const std::string& other, const char* bg) {
        return doc::Json{{"version", 2},
                         {"canvasId", id},
                         {"width", 100},
                         {"height", 100},
                         {"backgroundColor", bg},
                         {"nodes", doc::Json::array({instanceNode("in-" + id, 25, 25, 50, 50,
                                                                  other)})}};
    };
    doc::PageDocument a = documentOf(pageRecord("a", "b", "#ff0000"));
    doc::PageDocument b = documentOf(pageRecord("b", "a", "#0000ff"));
    doc::CanvasResolver resolver(std::vector<const doc::PageDocument*>{&a, &b});
    auto expansion = doc::expandInstances(a, resolver);
    RenderOptions o;
    o.doc = &a;
    o.stageWidth = 100;
    o.stageHeight = 100;
    o.instances = expansion.get();
    QImage image(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    paintScene(image, o);
    EXPECT_TRUE(pixelNear(image, 10, 10, kRed));
    EXPECT_TRUE(pixelNear(image, 30, 30, kBlue)); // b inside a
    // b's instance of a is on the path already: not drawn, b's background shows.
    EXPECT_TRUE(pixelNear(image, 50, 50, kBlue));
}

} // namespace
