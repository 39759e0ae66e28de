// Overlay effects and background blur of the scene painter.

#include "scene_test_support.h"

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// Renders one-page documents and samples single pixels to check effect overlays, background blur
// and bitmap masks. Most cases build a node as JSON, attach the feature under test, pass it
// through pageOf and render, then probe one point the feature must change and one it must leave
// alone. Probes sit away from blended edges unless the blend itself is being measured. The mask
// case also hands the renderer an image source, which supplies the bitmap that the node names by
// id.
doc::Json withEffects(doc::Json node, doc::Json effects) {
    node["effects"] = std::move(effects);
    return node;
}

TEST(SceneEffects, ColourOverlayCoversTheNodeOnly) {
    doc::Json n =
        withEffects(rectNode("a", 10, 10, 10, 10, "#ff0000"),
                    {{"fill", {{"enabled", true}, {"color", "#0000ff"}, {"opacity", 50}}}});
    Rendered r = render(pageOf(doc::Json::array({n})));
    EXPECT_TRUE(pixelNear(r.image, 15, 15, 0xff800080u, 2)); // half blue over red
    EXPECT_TRUE(pixelNear(r.image, 5, 5, 0xffffffffu, 0));
}

TEST(SceneEffects, GradientOverlayRunsAcrossTheBox) {
    // The probes read the blue channel, which is 0 in the red base, so any blue comes from the
    // gradient. At angle 90 it rises left to right: pixel 20 has its centre at 20.5 of 40, giving
    // 0.5125 * 255, about 130.
    doc::Json n =
        withEffects(rectNode("a", 0, 0, 40, 30, "#ff0000"),
                    {{"gradientOverlay",
                      {{"enabled", true},
                       {"angle", 90},
                       {"opacity", 100},
                       {"stops", doc::Json::array({{{"color", "#000000"}, {"location", 0}},
                                                   {{"color", "#ffffff"}, {"location", 1}}})}}}});
    Rendered r = render(pageOf(doc::Json::array({n})));
    EXPECT_LT(int(pixelAt(r.image, 1, 15) & 0xff), 20);
    EXPECT_GT(int(pixelAt(r.image, 38, 15) & 0xff), 235);
    EXPECT_NEAR(int(pixelAt(r.image, 20, 15) & 0xff), 130, 8);
}

TEST(SceneEffects, OutlineStrokeEffectFollowsItsPosition) {
    for (const char* position : {"outside", "inside"}) {
        // White on a white page leaves the stroke as the only visible mark. With the left side at
        // x = 10 and width 3, an outside stroke spans 7 to 10 and an inside one 10 to 13, so x = 8
        // and x = 11 tell them apart.
        doc::Json n =
            withEffects(rectNode("a", 10, 10, 20, 10, "#ffffff"), {{"stroke",
                                                                    {{"enabled", true},
                                                                     {"color", "#000000"},
                                                                     {"width", 3},
                                                                     {"position", position},
                                                                     {"opacity", 100}}}});
        Rendered r = render(pageOf(doc::Json::array({n})));
        bool outside = std::string(position) == "outside";
        EXPECT_TRUE(pixelNear(r.image, 8, 15, outside ? 0xff000000u : 0xffffffffu, 1)) << position;
        EXPECT_TRUE(pixelNear(r.image, 11, 15, outside ? 0xffffffffu : 0xff000000u, 1)) << position;
    }
}

TEST(SceneEffects, BackgroundBlurSoftensWhatLiesBehindTheShapeOnly) {
    doc::Json left = rectNode("l", 0, 0, 20, 30, "#000000"); // a hard edge at x = 20
    doc::Json glass = rectNode("g", 10, 0, 20, 15, "transparent");
    glass["backgroundBlur"] = 8;
    Rendered r = render(pageOf(doc::Json::array({left, glass})));
    int behind = int(pixelAt(r.image, 19, 7) & 0xff); // inside the glass, next to the edge
    int below = int(pixelAt(r.image, 19, 22) & 0xff); // same column, outside the glass
    // Column 19 is black before blurring, so a value above 40 shows white bleeding in across the
    // edge, and one below 215 shows black still contributing.
    EXPECT_GT(behind, 40);
    EXPECT_LT(behind, 215);
    EXPECT_EQ(below, 0);
}

} // namespace

namespace {

// A 2 x 1 mask: left half kept, right half removed.
class MaskImages : public ImageSource {
  public:
    // QImage leaves new pixels uninitialised, so both branches must set both. The opaque black
    // pixel is kept in one branch and removed in the other, so reading the mask the wrong way
    // fails the test.
    explicit MaskImages(bool withAlpha) : mask(2, 1, QImage::Format_ARGB32_Premultiplied) {
        if (withAlpha) {
            mask.setPixel(0, 0, 0xff000000u); // opaque black: kept by alpha
            mask.setPixel(1, 0, 0x00000000u);
        } else {
            mask.setPixel(0, 0, 0xffffffffu); // opaque white: kept by luminance
            mask.setPixel(1, 0, 0xff000000u);
        }
    }
    QImage bitmapOf(const doc::Node&) const override { return {}; }
    QImage imageFor(std::string_view id) const override { return id == "mask-1" ? mask : QImage(); }
    QImage mask;
};

TEST(SceneEffects, MaskBitmapKeepsOnlyWhatItCovers) {
    for (bool withAlpha : {true, false}) {
        MaskImages images(withAlpha);
        doc::Json n = rectNode("a", 0, 0, 40, 30, "#0000ff");
        n["maskId"] = "mask-1";
        Rendered r = render(pageOf(doc::Json::array({n})), 1, &images);
        // Stretched over the 40-wide node, the two mask pixels meet at x = 20; both probes lie 15
        // units from that seam, clear of any smoothing.
        EXPECT_TRUE(pixelNear(r.image, 5, 15, 0xff0000ffu, 1)) << withAlpha;
        EXPECT_TRUE(pixelNear(r.image, 35, 15, 0xffffffffu, 1)) << withAlpha;
    }
}

} // namespace
