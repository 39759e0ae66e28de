// Page and selection rasters through the scene painter: sizes, crop, background rules and
// the instance checks.

#include "export_test_support.h"

#include "io/export/export_errors.h"
#include "io/export/export_raster.h"

namespace {

using namespace zuv::io::exporting;
using namespace zuv::exporttest;

// Reading the last pixel, (3839, 2159), shows that the background reaches the far corner and is
// not left short by the scaling.
TEST(PageRaster, OneThousandNinetyTwentyAtScaleTwo) {
    auto s = source(pageJson(1920, 1080, "#336699", Json::array()));
    auto image = renderPageRaster(s, {.scale = 2});
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->size(), QSize(3840, 2160));
    EXPECT_EQ(pixel(*image, 3839, 2159), QColor("#336699"));
}

// A crop replaces the page as the exported box, so the image takes its size and its origin. Image
// point (60, 10) is page point (160, 110), past the rectangle's right edge at 150.
TEST(PageRaster, TheCropIsTheBox) {
    Json json =
        pageJson(400, 400, "#ffffff", Json::array({rect("r", 100, 100, 50, 50, "#ff0000")}));
    // pageJson writes no crop, so it is added to the finished document.
    json["crop"] = {{"x", 100}, {"y", 100}, {"width", 100}, {"height", 60}};
    auto image = renderPageRaster(source(json), {.scale = 1});
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->size(), QSize(100, 60));
    EXPECT_EQ(pixel(*image, 10, 10), QColor("#ff0000")); // the rectangle at the crop origin
    EXPECT_EQ(pixel(*image, 60, 10), QColor("#ffffff")); // beyond it, the page
}

// Without transparency a clear page is painted white. With it the background is left out
// altogether, even when the page has a solid colour.
TEST(PageRaster, BackgroundRules) {
    auto clear = source(pageJson(20, 20, "transparent", Json::array()));
    auto white = renderPageRaster(clear, {.transparent = false});
    ASSERT_TRUE(white.ok());
    EXPECT_EQ(pixel(*white, 5, 5), QColor("#ffffff"));
    auto kept = renderPageRaster(clear, {.transparent = true});
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(pixel(*kept, 5, 5).alpha(), 0);
    auto red = source(pageJson(20, 20, "#ff0000", Json::array()));
    auto dropped = renderPageRaster(red, {.transparent = true});
    ASSERT_TRUE(dropped.ok());
    EXPECT_EQ(pixel(*dropped, 5, 5).alpha(), 0) << "transparent drops the page background";
}

// The image is fully transparent, so what comes back is the background that flattenForJpeg puts
// beneath it.
TEST(JpegBackground, WhiteForATransparentPageElseItsColour) {
    auto clear = readPage(pageJson(20, 20, "transparent", Json::array()));
    QImage empty(4, 4, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(pixel(flattenForJpeg(empty, clear), 1, 1), QColor("#ffffff"));
    auto red = readPage(pageJson(20, 20, "#ff0000", Json::array()));
    EXPECT_EQ(pixel(flattenForJpeg(empty, red), 1, 1), QColor("#ff0000"));
    // A translucent page colour is itself laid over white, since the result must be opaque.
    // Half-strength blue leaves red at 255 x 0.5 = 127.5, hence the tolerance of 1, while blue
    // stays at 255.
    auto half = readPage(pageJson(20, 20, "rgba(0, 0, 255, 0.5)", Json::array()));
    QColor mixed = pixel(flattenForJpeg(empty, half), 1, 1);
    EXPECT_EQ(mixed.alpha(), 255);
    EXPECT_NEAR(mixed.red(), 127, 1);
    EXPECT_EQ(mixed.blue(), 255);
}

TEST(PageRaster, RefusesUnusablePagesAndHugeSurfaces) {
    EXPECT_EQ(renderPageRaster(source(pageJson(0, 100, "#fff", Json::array())), {}).error(),
              kExportDocumentInvalid);
    auto big = source(pageJson(1000, 1000, "#fff", Json::array()));
    EXPECT_EQ(renderPageRaster(big, {.scale = 1e9}).error(), kExportTooLarge);
    // The smallest overshoot of the side limit: 1000 x 16.385 gives 16385 pixels, one more than
    // 16384.
    EXPECT_EQ(renderPageRaster(big, {.scale = 16.385}).error(), kExportTooLarge);
    // 16384 a side is allowed by the side limit but not by the pixel budget.
    EXPECT_EQ(renderPageRaster(source(pageJson(16384, 16384, "#fff", Json::array())), {}).error(),
              kExportTooLarge);
}

TEST(PageRaster, StopsWhenCancelled) {
    // Set before the call, so the render must notice it without any timing in the test. The
    // options carry its address, and the flag has to outlive the render.
    std::atomic<bool> cancel{true};
    auto s = source(pageJson(100, 100, "#fff", Json::array()));
    EXPECT_EQ(renderPageRaster(s, {.cancel = &cancel}).error(), kExportAborted);
}

// A selection is drawn without the rest of the page and its image is the size of its own box: 40
// by 20 at scale 2 gives 80 by 40.
TEST(SelectionRaster, PaintsTheSelectionAloneOverItsBox) {
    Json json = pageJson(400, 400, "#00ff00",
                         Json::array({rect("under", 0, 0, 400, 400, "#0000ff"),
                                      rect("sel", 100, 150, 40, 20, "#ff0000")}));
    auto sel = renderSelectionRaster(source(json), {"sel"}, {.scale = 2});
    ASSERT_TRUE(sel.ok()) << sel.error();
    EXPECT_EQ(sel->image.size(), QSize(80, 40));
    EXPECT_EQ(pixel(sel->image, 40, 20), QColor("#ff0000"));
    EXPECT_EQ(sel->name, "Selection");
    auto alone = renderSelectionRaster(source(json), {"under"}, {.transparent = true});
    ASSERT_TRUE(alone.ok());
    // Page point (120, 160) lies inside "sel", which is above "under" on the page. Blue here
    // proves that unselected nodes are left out even where they overlap the selection.
    EXPECT_EQ(pixel(alone->image, 120, 160), QColor("#0000ff")) << "the red one is not painted";
}

// No ids, a hidden node and an unknown id all leave nothing to paint and share one code.
TEST(SelectionRaster, EmptyAndHiddenSelectionsFail) {
    Json hidden = rect("h", 0, 0, 10, 10, "#000");
    hidden["visible"] = false;
    auto s = source(pageJson(100, 100, "#fff", Json::array({hidden})));
    EXPECT_EQ(renderSelectionRaster(s, {}, {}).error(), kExportSelectionEmpty);
    EXPECT_EQ(renderSelectionRaster(s, {"h"}, {}).error(), kExportSelectionEmpty);
    EXPECT_EQ(renderSelectionRaster(s, {"nope"}, {}).error(), kExportSelectionEmpty);
}

// A 50 by 50 instance at the page origin. sourceCanvasId names the component page to draw in it,
// which withComponents supplies.
Json instance(const std::string& id, const std::string& sourceId) {
    return {{"id", id},     {"kind", "canvasInstance"},  {"x", 0}, {"y", 0}, {"width", 50},
            {"height", 50}, {"sourceCanvasId", sourceId}};
}

// Adds the component pages, keyed by canvas id, to the page before it is read. The page is taken
// by value, so the caller's copy is unchanged.
ExportSource withComponents(Json page, Json components) {
    page["components"] = std::move(components);
    return source(page);
}

// The three failures each have a code of their own, and a last case with a usable source shows
// that instances do render when nothing is wrong.
TEST(Instances, MissingCycleAndThreeDimensionalSourcesFailWithTheirCodes) {
    auto missing = source(pageJson(100, 100, "#fff", Json::array({instance("i", "nowhere")})));
    EXPECT_EQ(renderPageRaster(missing, {}).error(), kExportComponentSourceMissing);

    // Two components that contain each other: the page draws comp-a, which needs comp-b, which
    // needs comp-a again. Following them without a check would never end.
    Json a = pageJson(50, 50, "#fff", Json::array({instance("ib", "comp-b")}));
    // pageJson gives each page the id "page-1", so it is replaced to agree with the key in
    // components.
    a["canvasId"] = "comp-a";
    Json b = pageJson(50, 50, "#fff", Json::array({instance("ia", "comp-a")}));
    b["canvasId"] = "comp-b";
    auto cycle = withComponents(pageJson(100, 100, "#fff", Json::array({instance("i", "comp-a")})),
                                {{"comp-a", a}, {"comp-b", b}});
    EXPECT_EQ(renderPageRaster(cycle, {}).error(), kExportComponentCycle);

    Json model = pageJson(50, 50, "#fff", Json::array());
    model["canvasId"] = "scene";
    model["canvasType"] = "3d";
    auto threeD = withComponents(pageJson(100, 100, "#fff", Json::array({instance("i", "scene")})),
                                 {{"scene", model}});
    EXPECT_EQ(renderPageRaster(threeD, {}).error(), kExportComponentUnsupported);

    Json fine = pageJson(50, 50, "#ff0000", Json::array());
    fine["canvasId"] = "ok";
    auto resolved = withComponents(pageJson(100, 100, "#fff", Json::array({instance("i", "ok")})),
                                   {{"ok", fine}});
    auto image = renderPageRaster(resolved, {});
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(pixel(*image, 25, 25), QColor("#ff0000")) << "the source is drawn in the instance";
}

// Instance checks must skip nodes that are not drawn; otherwise a missing source on a hidden layer
// would block the whole export.
TEST(Instances, AHiddenBrokenInstanceDoesNotStopThePage) {
    Json hidden = instance("i", "nowhere");
    hidden["visible"] = false;
    auto s =
        source(pageJson(100, 100, "#fff", Json::array({hidden, rect("r", 0, 0, 5, 5, "#000")})));
    EXPECT_TRUE(renderPageRaster(s, {}).ok());
    // A successful render has an empty error, so this comparison shows the reason if it fails.
    EXPECT_EQ(renderSelectionRaster(s, {"r"}, {}).error(), "");
}

} // namespace
