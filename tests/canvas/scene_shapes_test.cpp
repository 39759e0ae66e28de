// Shapes of the scene painter beyond boxes: paths (brush points and pen anchors) and
// booleans, plus the inner glow effect.

#include "scene_test_support.h"

#include "canvas/render/asset_images.h"

#include <QBuffer>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

TEST(SceneShapes, BrushPathStrokesItsPointsScaledToTheBox) {
    // Recorded at 10 x 10, drawn in a 20 x 20 box: the line from (0, 5) to (10, 5) lands on
    // y = 10 + 10 = 20 across x 10..30.
    doc::Json n = {
        {"id", "p"},
        {"kind", "path"},
        {"x", 10},
        {"y", 10},
        {"width", 20},
        {"height", 20},
        {"baseWidth", 10},
        {"baseHeight", 10},
        {"stroke", "#000000"},
        {"strokeWidth", 4},
        {"strokeCap", "butt"},
        {"points", doc::Json::array({doc::Json::array({0, 5}), doc::Json::array({10, 5})})}};
    Rendered r = render(pageOf(doc::Json::array({n})));
    EXPECT_TRUE(pixelNear(r.image, 20, 20, 0xff000000u, 1));
    EXPECT_TRUE(pixelNear(r.image, 20, 24, 0xffffffffu, 1));
    EXPECT_TRUE(pixelNear(r.image, 8, 20, 0xffffffffu, 1)); // butt cap: nothing before x = 10
}

TEST(SceneShapes, PenAnchorsCloseIntoAFilledShape) {
    // A triangle (0,0) (20,0) (0,20) in a box at (5, 5).
    doc::Json n = {{"id", "p"},
                   {"kind", "path"},
                   {"x", 5},
                   {"y", 5},
                   {"width", 20},
                   {"height", 20},
                   {"pen", true},
                   {"fill", "#ff0000"},
                   {"strokeWidth", 0},
                   {"points", doc::Json::array({{{"x", 0}, {"y", 0}},
                                                {{"x", 20}, {"y", 0}},
                                                {{"x", 0}, {"y", 20}, {"close", true}}})}};
    Rendered r = render(pageOf(doc::Json::array({n})));
    EXPECT_TRUE(pixelNear(r.image, 8, 8, 0xffff0000u, 1));
    EXPECT_TRUE(pixelNear(r.image, 22, 22, 0xffffffffu, 1)); // beyond the hypotenuse
}

TEST(SceneShapes, BooleanSubtractCutsAHole) {
    doc::Json b = {
        {"id", "b"},
        {"kind", "boolean"},
        {"x", 0},
        {"y", 0},
        {"width", 30},
        {"height", 30},
        {"fill", "#0000ff"},
        {"operation", "subtract"},
        {"sources",
         doc::Json::array(
             {{{"id", "s1"}, {"type", "rect"}, {"x", 0}, {"y", 0}, {"w", 30}, {"h", 30}},
              {{"id", "s2"}, {"type", "ellipse"}, {"x", 10}, {"y", 10}, {"w", 10}, {"h", 10}}})}};
    Rendered r = render(pageOf(doc::Json::array({b})));
    EXPECT_TRUE(pixelNear(r.image, 3, 3, 0xff0000ffu, 1));
    EXPECT_TRUE(pixelNear(r.image, 15, 15, 0xffffffffu, 1)); // the hole
    EXPECT_TRUE(pixelNear(r.image, 35, 15, 0xffffffffu, 0));
}

TEST(SceneShapes, InnerGlowLightsTheInsideEdge) {
    doc::Json n = rectNode("a", 5, 5, 30, 20, "#000000");
    n["effects"] = {
        {"innerGlow",
         {{"enabled", true}, {"color", "#ffffff"}, {"blur", 2}, {"size", 0}, {"opacity", 100}}}};
    Rendered r = render(pageOf(doc::Json::array({n})));
    // Sigma 1 at half a pixel inside: about Phi(-0.5) = 0.31 of white.
    EXPECT_NEAR(int(pixelAt(r.image, 5, 15) & 0xff), 79, 20);
    EXPECT_LT(int(pixelAt(r.image, 20, 15) & 0xff), 5); // the middle stays dark
}

} // namespace

namespace {

TEST(SceneShapes, StrokeSidesLeaveOutTheSidesTurnedOff) {
    doc::Json n = rectNode("s", 10, 5, 20, 20, "transparent");
    n["stroke"] = "#000000";
    n["strokeWidth"] = 2;
    n["strokeAlign"] = "inside";
    n["strokeSides"] = {{"top", true}, {"right", false}, {"bottom", false}, {"left", true}};
    Rendered r = render(pageOf(doc::Json::array({n})));
    EXPECT_TRUE(pixelNear(r.image, 20, 5, 0xff000000u, 1));  // top
    EXPECT_TRUE(pixelNear(r.image, 10, 15, 0xff000000u, 1)); // left
    EXPECT_TRUE(pixelNear(r.image, 29, 15, 0xffffffffu, 1)); // right: off
    EXPECT_TRUE(pixelNear(r.image, 20, 24, 0xffffffffu, 1)); // bottom: off
}

} // namespace

namespace {

// A stroke's paint is any paint: a gradient stroke runs its colours along the box, an
// image stroke shows the image's pixels (the paint is prepared once in the node's record).
TEST(SceneShapes, StrokesTakeGradientAndImagePaints) {
    doc::Json g = rectNode("g", 0, 0, 40, 30, "transparent");
    g["stroke"] = "linear-gradient(90deg, #ff0000 0%, #0000ff 100%)";
    g["strokeWidth"] = 6;
    g["strokeAlign"] = "inside";
    Rendered r = render(pageOf(doc::Json::array({g})));
    uint32_t left = pixelAt(r.image, 1, 15), right = pixelAt(r.image, 38, 15);
    EXPECT_GT(qRed(left), 200);
    EXPECT_LT(qBlue(left), 60);
    EXPECT_GT(qBlue(right), 200);
    EXPECT_LT(qRed(right), 60);
    EXPECT_TRUE(pixelNear(r.image, 20, 15, 0xffffffffu, 1)); // inside the stroke: the page

    QImage tile(4, 4, QImage::Format_ARGB32);
    tile.fill(QColor(0, 200, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    doc::Json im = rectNode("i", 0, 0, 40, 30, "transparent");
    im["stroke"] = "url(data:image/png;base64," + bytes.toBase64().toStdString() + ")";
    im["strokeWidth"] = 6;
    im["strokeAlign"] = "inside";
    AssetImages images(nullptr); // data URLs
    Rendered ri = render(pageOf(doc::Json::array({im})), 1, &images);
    EXPECT_TRUE(pixelNear(ri.image, 1, 15, 0xff00c800u, 2));
}

} // namespace

namespace {

// A node's adjustments apply to what its fills drew, image fills included.
TEST(SceneShapes, AdjustmentsChangeTheImageAFillDrew) {
    QImage tile(4, 4, QImage::Format_ARGB32);
    tile.fill(QColor(100, 100, 100));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    doc::Json n = rectNode("i", 0, 0, 40, 30, "url(data:image/png;base64," + bytes.toBase64().toStdString() + ")");
    AssetImages images(nullptr);
    Rendered plain = render(pageOf(doc::Json::array({n})), 1, &images);
    EXPECT_TRUE(pixelNear(plain.image, 20, 15, 0xff646464u, 2));
    n["adjustments"] = {{"invert", {{"enabled", true}}}};
    Rendered inverted = render(pageOf(doc::Json::array({n})), 1, &images);
    EXPECT_TRUE(pixelNear(inverted.image, 20, 15, 0xff9b9b9bu, 2));
}

} // namespace
