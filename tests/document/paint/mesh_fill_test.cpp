/*
 * Follows mesh fills from a point list to an SVG data URL, back to points, and on to the inputs
 * for drawing. The three stages apply different rules. buildMeshFill normalises what it is given,
 * readMeshFill takes stored values largely as they stand, and meshRasterInputs limits the blur
 * again and refuses fewer than two points. The aurora points are the shared fallback, used when
 * too few points are built or stored points cannot be decoded.
 */
#include "document/paint/mesh_fill.h"
#include "document/paint/svg_data_url.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zuv::doc::paint {
namespace {

using Points = std::vector<MeshPoint>;

// The fallback points, each as x and y in percent, a colour and an opacity in percent. They must
// stay equal to what the library falls back to, since several tests compare against them exactly.
const Points kAurora = {{15, 20, "#00F2FE", 90},
                        {85, 15, "#4FACFE", 85},
                        {20, 80, "#43E97B", 80},
                        {80, 85, "#38F9D7", 75}};

// Writes the SVG by hand and so bypasses buildMeshFill, which would clamp or replace the odd
// values that the reader tests need.
std::string meshSvg(const std::string& attributes) {
    return svgFillUrl("<svg data-gradient-type=\"mesh\" " + attributes + "></svg>");
}

// The JSON is percent-encoded because its own double quotes would otherwise end the attribute.
std::string pointsAttribute(const std::string& json) {
    return "data-points=\"" + encodeUriComponent(json) + "\"";
}

// Blur is held between 10 and 100, and NAN becomes 45. A colour's alpha moves into the point's
// opacity: alpha 0.5 at 80 percent reads back as plain #FF0000 at 40. Opacities 150 and -4 become
// 100 and 0, and an unreadable colour turns white. Points with non-finite coordinates are dropped
// before counting, so three points with one finite survivor end up as aurora.
TEST(PaintMeshFill, BuildNormalisesThenReadsBack) {
    const struct {
        const char* name;
        Points points;
        double blur;
        Points readPoints;
        double readBlur;
    } cases[] = {
        {"one point uses aurora", {{50, 50, "#000000", 100}}, 45, kAurora, 45},
        {"no points use aurora", {}, 60, kAurora, 60},
        {"blur 5 becomes 10", kAurora, 5, kAurora, 10},
        {"blur 500 becomes 100", kAurora, 500, kAurora, 100},
        {"non-finite blur is 45", kAurora, NAN, kAurora, 45},
        {"colours and opacities normalised",
         {{0, 0, "#abc", 150}, {100, 50.5, "rgba(255, 0, 0, 0.5)", 80}, {10, 10, "plaid", -4}},
         30,
         {{0, 0, "#AABBCC", 100}, {100, 50.5, "#FF0000", 40}, {10, 10, "#FFFFFF", 0}},
         30},
        {"non-finite coordinates dropped",
         {{NAN, 0, "#000", 100}, {0, INFINITY, "#000", 100}, {1, 2, "#000", 100}},
         45,
         kAurora,
         45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string fill = buildMeshFill(c.points, c.blur);
        auto read = readMeshFill(fill);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->points, c.readPoints);
        EXPECT_DOUBLE_EQ(read->blur, c.readBlur);
        GradientFill parsed = parseGradientFill(fill);
        EXPECT_EQ(parsed.type, GradientType::Mesh);
        EXPECT_EQ(parsed.points, c.readPoints);
        // Parsing and formatting again must reproduce the built string exactly, so a load and save
        // leaves the fill unchanged.
        EXPECT_EQ(formatGradientFill(parsed), fill);
    }
}

TEST(PaintMeshFill, SvgBody) {
    // Two points are the fewest that buildMeshFill keeps; with one, the SVG would show aurora
    // instead of these colours.
    auto svg =
        svgTextOfFill(buildMeshFill({{10, 20, "#112233", 50}, {90, 80, "#445566", 100}}, 45));
    ASSERT_TRUE(svg);
    const std::string expected[] = {
        "viewBox=\"0 0 100 100\"",
        "preserveAspectRatio=\"none\"",
        "data-gradient-type=\"mesh\"",
        "data-blur=\"45\"",
        // First colour underneath, then one blob per point of radius round(45 x 1.5) = 68 %.
        "<rect width=\"100\" height=\"100\" fill=\"#112233\"/>",
        "<radialGradient id=\"mesh-0\" cx=\"10%\" cy=\"20%\" r=\"68%\"><stop offset=\"0%\" "
        "stop-color=\"#112233\" stop-opacity=\"0.5\"/><stop offset=\"100%\" "
        "stop-color=\"#112233\" stop-opacity=\"0\"/>",
        "<radialGradient id=\"mesh-1\" cx=\"90%\" cy=\"80%\" r=\"68%\">",
        "fill=\"url(#mesh-1)\"",
    };
    // Searches for fragments, so the test fixes these pieces but not the whole document or their
    // order. The fill reference to mesh-1 has to match the gradient id for the blob to be painted.
    for (const std::string& part : expected)
        EXPECT_NE(svg->find(part), std::string::npos) << part;
}

// The reader keeps a single point and a blur of 5, both of which the builder would have changed.
// An entry needs numeric x and y, so {"x":1} and the string coordinates are dropped. Aurora
// replaces the list when the attribute is missing, cannot be decoded or holds something other than
// an array; the rows expecting 4 points are those cases.
TEST(PaintMeshFill, ReadingTakesStoredDataAsItIs) {
    const struct {
        const char* name;
        std::string fill;
        std::size_t points;
        double blur;
    } cases[] = {
        {"one stored point", meshSvg(pointsAttribute(R"([{"x":1,"y":2,"color":"#000"}])")), 1, 45},
        {"blur kept unclamped",
         meshSvg("data-blur=\"5\" " + pointsAttribute(R"([{"x":1,"y":2},{"x":3,"y":4}])")), 2, 5},
        {"unreadable blur is 45",
         meshSvg("data-blur=\"wide\" " + pointsAttribute(R"([{"x":1,"y":2},{"x":3,"y":4}])")), 2,
         45},
        {"entries without coordinates dropped",
         meshSvg(pointsAttribute(R"([{"x":1},{"x":"3","y":"4"},7,{"x":5,"y":6}])")), 2, 45},
        {"undecodable points are aurora", meshSvg("data-blur=\"60\" data-points=\"%ZZ\""), 4, 45},
        {"points not a list are aurora", meshSvg(pointsAttribute(R"({"x":1})")), 4, 45},
        {"missing points are aurora", meshSvg("data-blur=\"60\""), 4, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = readMeshFill(c.fill);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->points.size(), c.points);
        EXPECT_DOUBLE_EQ(read->blur, c.blur);
    }
    // The table compares counts only, so this checks that the four fallback points really are
    // aurora. "%ZZ" is not a valid percent escape.
    auto aurora = readMeshFill(meshSvg("data-points=\"%ZZ\""));
    ASSERT_TRUE(aurora);
    EXPECT_EQ(aurora->points, kAurora);
    EXPECT_FALSE(readMeshFill("linear-gradient(#000, #fff)"));
    EXPECT_FALSE(readMeshFill(svgFillUrl("<svg data-gradient-type=\"diamond\"/>")));
}

// The limit of two applies here and not on reading. An empty stored list is valid data and stays
// empty, so it cannot be drawn, while the undecodable "%" turns into four aurora points and can.
TEST(PaintMeshFill, DrawingNeedsTwoPoints) {
    const struct {
        const char* name;
        std::string fill;
        bool ok;
    } cases[] = {
        {"one point", meshSvg(pointsAttribute(R"([{"x":1,"y":2}])")), false},
        {"no points", meshSvg(pointsAttribute("[]")), false},
        {"two points", meshSvg(pointsAttribute(R"([{"x":1,"y":2},{"x":3,"y":4}])")), true},
        {"undecodable is aurora", meshSvg("data-points=\"%\""), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = readMeshFill(c.fill);
        ASSERT_TRUE(mesh);
        auto raster = meshRasterInputs(*mesh);
        EXPECT_EQ(raster.ok(), c.ok);
        EXPECT_EQ(raster.error(), c.ok ? "" : "Invalid mesh gradient points");
    }
}

// Percent positions scale to a 256 pixel square, so x 25 and y 75 become 64 and 192. The
// background is the first colour made opaque. A blob's alpha is the colour's alpha times the point
// opacity: 0x80 is 128, so 128/255 x 0.5 is about 0.25. The unreadable "bad" becomes white at 0.2.
TEST(PaintMeshFill, RasterInputs) {
    MeshGradient mesh{{{0, 0, "#FF000080", 50}, {100, 50, "#00FF00", 100}, {25, 75, "bad", 20}},
                      45};
    auto raster = meshRasterInputs(mesh, 0.5);
    ASSERT_TRUE(raster.ok());
    EXPECT_EQ(raster->size, 256);
    EXPECT_EQ(raster->background, (Rgba{255, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(raster->layerOpacity, 0.5);
    ASSERT_EQ(raster->blobs.size(), 3u);
    const struct {
        double x, y;
        Rgba colour;
    } blobs[] = {{0, 0, {255, 0, 0, 0.5 * 128 / 255.0}},
                 {256, 128, {0, 255, 0, 1}},
                 {64, 192, {255, 255, 255, 0.2}}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(raster->blobs[i].x, blobs[i].x);
        EXPECT_DOUBLE_EQ(raster->blobs[i].y, blobs[i].y);
        // round(45 x 1.5) = 68 percent of 256 pixels.
        EXPECT_DOUBLE_EQ(raster->blobs[i].radius, 68 * 2.56);
        EXPECT_EQ(raster->blobs[i].color.r, blobs[i].colour.r);
        EXPECT_DOUBLE_EQ(raster->blobs[i].color.a, blobs[i].colour.a);
    }
    // Since reading leaves blur unclamped, it is limited here: 5 counts as 10 and gives 15
    // percent, 1000 counts as 100 and gives 150, and NAN counts as 45 and gives 68. Layer opacity
    // is held between 0 and 1, with NAN read as 1.
    const struct {
        double blur, opacity, radius, layer;
    } clamps[] = {{5, 2, 15 * 2.56, 1}, {1000, -1, 150 * 2.56, 0}, {NAN, NAN, 68 * 2.56, 1}};
    for (const auto& c : clamps) {
        auto r = meshRasterInputs({mesh.points, c.blur}, c.opacity);
        ASSERT_TRUE(r.ok());
        EXPECT_DOUBLE_EQ(r->blobs[0].radius, c.radius);
        EXPECT_DOUBLE_EQ(r->layerOpacity, c.layer);
    }
}

TEST(PaintMeshFill, Presets) {
    const struct {
        std::string name;
        MeshPoint first, last;
    } cases[] = {
        {"aurora", {15, 20, "#00F2FE", 90}, {80, 85, "#38F9D7", 75}},
        {"sunset", {20, 20, "#FA709A", 90}, {75, 75, "#FFB199", 75}},
        {"ocean", {20, 20, "#2E3192", 90}, {75, 80, "#FCEE21", 75}},
        {"neon", {20, 25, "#B224EF", 90}, {75, 75, "#FF5858", 75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto points = meshPreset(c.name);
        ASSERT_TRUE(points);
        // Has to hold before front() and back() are called, which are undefined on an empty
        // vector.
        ASSERT_EQ(points->size(), 4u);
        EXPECT_EQ(points->front(), c.first);
        EXPECT_EQ(points->back(), c.last);
    }
    // Names match by exact case, and an unknown or empty name gives no points rather than aurora.
    EXPECT_FALSE(meshPreset("Aurora"));
    EXPECT_FALSE(meshPreset(""));
}

} // namespace
} // namespace zuv::doc::paint
