// Warped nodes: perspective corners and warp meshes map the flat picture of the node.

#include "scene_test_support.h"

#include <limits>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

doc::Json square() {
    return rectNode("s", 10, 5, 20, 20, "#ff0000");
}

doc::Json corners(std::initializer_list<std::pair<double, double>> pts) {
    doc::Json out = doc::Json::array();
    for (auto [x, y] : pts)
        out.push_back({{"x", x}, {"y", y}});
    return out;
}

doc::Json mesh(int cols, int rows, double shiftX, doc::Json activeCells = nullptr) {
    doc::Json points = doc::Json::array();
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            double u = double(c) / cols, v = double(r) / rows;
            points.push_back({{"x", u + shiftX}, {"y", v}, {"origU", u}, {"origV", v}});
        }
    doc::Json m = {{"cols", cols}, {"rows", rows}, {"points", points}};
    if (!activeCells.is_null()) m["activeCells"] = std::move(activeCells);
    return m;
}

TEST(SceneWarp, PerspectiveCornersNarrowTheBottom) {
    doc::Json n = square();
    n["perspectiveCorners"] = corners({{0, 0}, {1, 0}, {0.75, 1}, {0.25, 1}});
    Rendered r = render(pageOf(doc::Json::array({n})));
    EXPECT_TRUE(pixelNear(r.image, 11, 6, 0xffff0000u, 2)); // top edge keeps its width
    EXPECT_TRUE(pixelNear(r.image, 28, 6, 0xffff0000u, 2));
    EXPECT_TRUE(pixelNear(r.image, 11, 23, 0xffffffffu, 2)); // bottom corners cut away
    EXPECT_TRUE(pixelNear(r.image, 28, 23, 0xffffffffu, 2));
    EXPECT_TRUE(pixelNear(r.image, 20, 23, 0xffff0000u, 2));
}

TEST(SceneWarp, IdentityGeometryDrawsLikeAPlainNode) {
    Rendered plain = render(pageOf(doc::Json::array({square()})));
    doc::Json n = square();
    n["perspectiveCorners"] = corners({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_EQ(render(pageOf(doc::Json::array({n}))).image, plain.image);
    n.erase("perspectiveCorners");
    n["warpMesh"] = mesh(3, 3, 0);
    EXPECT_EQ(render(pageOf(doc::Json::array({n}))).image, plain.image);
}

TEST(SceneWarp, MeshMovesThePictureWithoutSeams) {
    doc::Json n = square();
    n["warpMesh"] = mesh(4, 4, 0.25); // the whole picture moved right by 5 units
    Rendered r = render(pageOf(doc::Json::array({n})));
    EXPECT_TRUE(pixelNear(r.image, 12, 15, 0xffffffffu, 2));
    EXPECT_TRUE(pixelNear(r.image, 33, 15, 0xffff0000u, 2));
    // Inside, on the shared edges of cells and triangles, the colour is whole.
    for (int x = 16; x < 34; ++x)
        for (int y = 6; y < 24; ++y)
            ASSERT_TRUE(pixelNear(r.image, x, y, 0xffff0000u, 1)) << x << "," << y;
}

TEST(SceneWarp, InactiveCellsAreLeftOut) {
    doc::Json n = square();
    n["warpMesh"] = mesh(2, 1, 0, {1, 0});
    Rendered r = render(pageOf(doc::Json::array({n})));
    EXPECT_TRUE(pixelNear(r.image, 15, 15, 0xffff0000u, 2));
    EXPECT_TRUE(pixelNear(r.image, 25, 15, 0xffffffffu, 2));
}

TEST(SceneWarp, CurveMeshBendsTheBox) {
    // A 3 x 3 curve mesh whose middle handles on the top row are pulled up: the top edge
    // bulges above the box.
    doc::Json m = mesh(3, 3, 0);
    m["isCurve"] = true;
    m["points"][1]["y"] = -0.5;
    m["points"][2]["y"] = -0.5;
    doc::Json n = square();
    n["y"] = 10;
    n["warpMesh"] = m;
    Rendered r = render(pageOf(doc::Json::array({n})));
    // The top edge is y = 10 - 30 u (1 - u) over the box's u: 2.5 in the middle, 7.9 near
    // the left end.
    EXPECT_TRUE(pixelNear(r.image, 20, 3, 0xffff0000u, 2));
    EXPECT_TRUE(pixelNear(r.image, 20, 1, 0xffffffffu, 2));
    EXPECT_TRUE(pixelNear(r.image, 11, 5, 0xffffffffu, 2));
    EXPECT_TRUE(pixelNear(r.image, 20, 25, 0xffff0000u, 2));
}

} // namespace

namespace {

TEST(SceneWarp, BrokenGeometryDrawsNothingOrPlainWithoutACrash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    doc::PageDocument page;
    page.header = {{"version", 2}, {"width", 40}, {"height", 30}, {"backgroundColor", "#ffffff"}};
    doc::Json far = square();
    far["perspectiveCorners"] = corners({{0, 0}, {1e300, 0}, {1, 1e300}, {0, 1}});
    doc::Json notANumber = square();
    notANumber["id"] = "n";
    notANumber["warpMesh"] = {{"cols", 1}, {"rows", 1}, {"points", {{{"x", nan}, {"y", 0}}}}};
    doc::Json tooFew = square();
    tooFew["id"] = "f";
    tooFew["warpMesh"] = mesh(2, 2, 0.1);
    tooFew["warpMesh"]["cols"] = 1e9;
    for (const doc::Json& n : {far, notANumber, tooFew})
        page.nodes.push_back(doc::Node::make(n));
    Rendered r = render(page);
    EXPECT_EQ(pixelAt(r.image, 2, 2), 0xffffffffu);
    // The two broken meshes draw the node plain; the far corners draw nothing.
    EXPECT_TRUE(pixelNear(r.image, 20, 15, 0xffff0000u, 0));
}

} // namespace

namespace {

TEST(SceneWarp, PageQuadPlacesTheCornersOnThePage) {
    // The older page-space quad: the box's right side is pulled in to x 20 at the bottom.
    doc::Json n = square();
    n["perspectiveQuad"] = corners({{10, 5}, {30, 5}, {20, 25}, {10, 25}});
    Rendered r = render(pageOf(doc::Json::array({n})));
    EXPECT_TRUE(pixelNear(r.image, 28, 6, 0xffff0000u, 2));
    EXPECT_TRUE(pixelNear(r.image, 28, 23, 0xffffffffu, 2));
    EXPECT_TRUE(pixelNear(r.image, 12, 23, 0xffff0000u, 2));
}

} // namespace

namespace {

TEST(SceneWarp, EffectsInsideTheSilhouetteFollowTheWarp) {
    doc::Json n = square();
    n["perspectiveCorners"] = corners({{0, 0}, {1, 0}, {0.75, 1}, {0.25, 1}});
    n["effects"] = {{"fill", {{"color", "#0000ff"}, {"opacity", 100}}}};
    Rendered r = render(pageOf(doc::Json::array({n})));
    EXPECT_TRUE(pixelNear(r.image, 20, 15, 0xff0000ffu, 2)); // the colour overlay, warped
    EXPECT_TRUE(pixelNear(r.image, 11, 23, 0xffffffffu, 2));
}

} // namespace

namespace {

// A hard shadow 12 units to the right of a trapezoid (bottom narrowed to its middle half):
// it follows the warped outline, not the node's box, and the layer blur softens the warped
// edge.
TEST(SceneWarp, ShadowsAndLayerBlurFollowTheWarpedSilhouette) {
    doc::Json n = square(); // 10..30 x 5..25
    n["perspectiveCorners"] = corners({{0, 0}, {1, 0}, {0.75, 1}, {0.25, 1}});
    n["effects"] = {{"shadow",
                     {{"enabled", true},
                      {"color", "#000000"},
                      {"blur", 0},
                      {"offsetX", 12},
                      {"offsetY", 0},
                      {"opacity", 100}}}};
    Rendered r = render(pageOf(doc::Json::array({n}), 60, 30));
    EXPECT_TRUE(pixelNear(r.image, 40, 6, 0xff000000u, 2));  // beside the full-width top
    EXPECT_TRUE(pixelNear(r.image, 36, 23, 0xff000000u, 2)); // bottom: 15+12..25+12
    EXPECT_TRUE(pixelNear(r.image, 40, 23, 0xffffffffu, 2)); // where the box's shadow would be
    EXPECT_TRUE(pixelNear(r.image, 20, 15, 0xffff0000u, 2)); // the node over its shadow

    doc::Json blurred = square();
    blurred["perspectiveCorners"] = n["perspectiveCorners"];
    blurred["layerBlur"] = 3;
    Rendered b = render(pageOf(doc::Json::array({blurred}), 60, 30));
    uint32_t edge = pixelAt(b.image, 14, 20); // outside the trapezoid's slanted side
    EXPECT_NE(edge, 0xffffffffu);             // reached by the blur
    EXPECT_NE(edge, 0xffff0000u);
    EXPECT_TRUE(pixelNear(b.image, 4, 15, 0xffffffffu, 2)); // beyond the blur's reach
}

} // namespace
