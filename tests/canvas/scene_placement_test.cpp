// Where the painter puts a node's pixels: rotation and mirroring about the box centre, and
// an image fill's fit and anchor inside the box.
#include "scene_test_support.h"
#include "text/gui_app.h"

#include <gtest/gtest.h>

#include <map>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// Draws pages holding a single node and reads back single pixels to find where its paint landed.
// The tests are tables of cases: a row pairs a node, or a scale mode and anchor, with page
// coordinates worked out by hand from the box. Moving or resizing a box therefore means working
// out its probes again.
constexpr uint32_t kWhite = 0xffffffffu, kRed = 0xffff0000u, kBlue = 0xff0000ffu;


// A `w` x `h` image: the left `split` columns `left`, the rest `right`.
QImage twoColourImage(int w, int h, int split, uint32_t left, uint32_t right) {
    // setPixel stores the value as given, so in this format the colours must already be
    // premultiplied; opaque ones read the same either way.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < split ? left : right);
    return img;
}

doc::Json node(doc::Json fields) {
    // The fields are laid over these defaults and win on a clash. Zero stroke width keeps an
    // outline out of the probed pixels.
    doc::Json n = {{"id", "n"}, {"strokeWidth", 0}};
    for (auto& [k, v] : fields.items())
        n[k] = v;
    return n;
}

} // namespace

TEST(ScenePlacement, RotationAndMirroringAboutTheCentre) {
    ensureGuiApp();
    const doc::Json bar = node({{"kind", "rect"},
                                {"x", 20},
                                {"y", 45},
                                {"width", 60},
                                {"height", 10},
                                {"fill", "#ff0000"}});
    // A path triangle, apex up: (0, 60) (30, 0) (60, 60) in its 60 x 60 box at (20, 20).
    const doc::Json tri =
        node({{"kind", "path"},
              {"x", 20},
              {"y", 20},
              {"width", 60},
              {"height", 60},
              {"fill", "#0000ff"},
              {"closed", true},
              {"points", {{{"x", 0}, {"y", 60}}, {{"x", 30}, {"y", 0}}, {{"x", 60}, {"y", 60}}}}});
    doc::Json turned = bar, mirrored = tri, mirroredBar = bar;
    // The bar covers x 20..80, y 45..55 about (50, 50). A quarter turn makes that x 45..55, y
    // 20..80, so (50, 25) gains paint and (25, 50) loses it.
    turned["rotation"] = 90;
    mirrored["flipV"] = true;
    // The bar is symmetric about its centre, so its probes match the plain bar's. Mirroring about
    // its left edge would move it to x -40..20 and fail.
    mirroredBar["flipH"] = true;
    struct Case {
        const char* name;
        doc::Json n;
        QPoint inside, outside;
    };
    const Case cases[] = {
        {"plain bar", bar, QPoint(25, 50), QPoint(50, 30)},
        {"bar turned a quarter", turned, QPoint(50, 25), QPoint(25, 50)},
        {"bar mirrored across its centre stays put", mirroredBar, QPoint(25, 50), QPoint(50, 30)},
        {"triangle apex up", tri, QPoint(22, 78), QPoint(22, 22)},
        {"triangle mirrored vertically", mirrored, QPoint(22, 22), QPoint(22, 78)},
    };
    for (const Case& c : cases) {
        const Rendered r = render(pageOf(doc::Json::array({c.n}), 100, 100));
        // Differing from the page's white is enough here, so red bars and blue triangles share one
        // check.
        EXPECT_FALSE(pixelNear(r.image, c.inside.x(), c.inside.y(), kWhite)) << c.name;
        EXPECT_TRUE(pixelNear(r.image, c.outside.x(), c.outside.y(), kWhite)) << c.name;
    }
}

TEST(ScenePlacement, ImageFillFitsAndAnchors) {
    ensureGuiApp();
    // 20 x 10: red left half, blue right half; the box is 40 x 40 at (30, 30).
    KeyedImages images;
    images.byKey["img"] = twoColourImage(20, 10, 10, kRed, kBlue);
    struct Case {
        const char* scaleMode;
        const char* anchor;
        QPoint at;
        uint32_t want;
    };
    // Worked from the 20 x 10 image: "fill" scales by 4 to 80 x 40, so centring crops 20 from
    // either side and the colours meet at x 50. "fit" scales by 2 to 40 x 20, at y 40..60 centred,
    // 30..50 at the top and 50..70 at the bottom. "tile" keeps the natural size from the box's
    // left edge: red x 30..40, blue 40..50, red again 50..60.
    const Case cases[] = {
        {"fill", "left", QPoint(65, 50), kRed},   // covers: shows the image's left half only
        {"fill", "right", QPoint(35, 50), kBlue}, // and its right half only
        {"fill", "center", QPoint(35, 50), kRed},     {"fill", "center", QPoint(65, 50), kBlue},
        {"fit", "center", QPoint(50, 35), kWhite}, // contains: 40 x 20 centred, bands above
        {"fit", "center", QPoint(35, 50), kRed},      {"fit", "top", QPoint(35, 35), kRed},
        {"fit", "bottom", QPoint(35, 35), kWhite},    {"stretch", "center", QPoint(35, 32), kRed},
        {"stretch", "center", QPoint(65, 68), kBlue}, {"tile", "center", QPoint(35, 35), kRed},
        {"tile", "center", QPoint(45, 35), kBlue},    {"tile", "center", QPoint(55, 45), kRed},
    };
    for (const Case& c : cases) {
        // The transparent base fill leaves the page showing wherever the image does not reach,
        // which the white probes need. The scale mode belongs to the fill entry, the anchor to the
        // node.
        const doc::Json n = node({{"kind", "rect"},
                                  {"x", 30},
                                  {"y", 30},
                                  {"width", 40},
                                  {"height", 40},
                                  {"fill", "transparent"},
                                  {"fills",
                                   {{{"fill", "url(\"https://example.test/img.png\")"},
                                     {"imageId", "img"},
                                     {"imageScaleMode", c.scaleMode}}}},
                                  {"imagePosition", c.anchor}});
        const Rendered r = render(pageOf(doc::Json::array({n}), 100, 100), 1, &images);
        EXPECT_TRUE(pixelNear(r.image, c.at.x(), c.at.y(), c.want))
            << c.scaleMode << " " << c.anchor << " at " << c.at.x() << "," << c.at.y();
    }
}
