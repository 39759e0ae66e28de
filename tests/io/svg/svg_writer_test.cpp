// The SVG writer: markup rules, fallbacks, and our own output read back by our reader.

#include "io/svg/svg_raster.h"
#include "io/svg/svg_reader.h"
#include "io/svg/svg_save_losses.h"
#include "io/svg/svg_writer.h"
#include "io/svg/svg_writer_impl.h"

#include "canvas/render/asset_images.h"
#include "document/builders.h"
#include "document/serialise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace zuv;
using namespace zuv::io::svg;
using doc::Json;

namespace {

// Builds a 200 by 100 white page by way of the JSON deserialiser, so the tests feed the writer
// what a loaded document would hold. A failed parse is reported and yields an empty page, which
// lets the calling test run on.
doc::PageDocument pageOf(Json nodes, Json header = Json::object()) {
    Json d = {{"version", 2}, {"width", 200}, {"height", 100}, {"backgroundColor", "#ffffff"}};
    // Header entries overwrite the defaults above, while the nodes are assigned afterwards and so
    // win over a "nodes" key in the header.
    for (auto& [k, v] : header.items())
        d[k] = v;
    d["nodes"] = std::move(nodes);
    auto page = doc::deserialiseDocument(d);
    EXPECT_TRUE(page.ok()) << page.error();
    return page.ok() ? page.value() : doc::PageDocument{};
}

// Keys in extra replace the defaults, so a test can pass its own "fill" in place of the red one.
Json rect(const std::string& id, double x, double y, double w, double h, Json extra = Json::object()) {
    Json r = {{"id", id}, {"kind", "rect"}, {"x", x}, {"y", y}, {"width", w}, {"height", h},
              {"fill", "#ff0000"}};
    for (auto& [k, v] : extra.items())
        r[k] = v;
    return r;
}

// Counts by plain substring search, moving on one character after each hit. The needle is a prefix
// of the markup, so "<rect" also counts the page background unless that is left out.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Writes with raster hooks in place, so effects and adjustment layers can be turned into pictures.
// A failure is reported here and gives an empty string, on which a later check that some markup is
// absent would pass by itself.
std::string write(const doc::PageDocument& page) {
    // The hooks are given this object's address, so it has to live until writePageSvg has
    // returned.
    canvas::AssetImages images(nullptr);
    SvgWriteOptions o;
    o.hooks = sceneRasterHooks(&images);
    auto svg = writePageSvg(page, o);
    EXPECT_TRUE(svg.ok()) << svg.error();
    return svg.ok() ? svg.value() : std::string();
}

TEST(SvgWriter, NumbersHaveAtMostTwoDecimals) {
    using io::svg::wdetail::num;
    // Values that round to zero lose their sign: -0.001 gives "0", not "-0".
    EXPECT_EQ(num(0), "0");
    EXPECT_EQ(num(-0.001), "0");
    EXPECT_EQ(num(1.5), "1.5");
    EXPECT_EQ(num(-2.345), "-2.35");
    EXPECT_EQ(num(10.1), "10.1");
    EXPECT_EQ(num(0.05), "0.05");
    // Rounding carries into the whole part and the empty decimals are dropped, so 123456.999
    // becomes 123457.00 and then "123457". The next case checks that trimming leaves the zeros of
    // a whole number alone and that no exponent is written.
    EXPECT_EQ(num(123456.999), "123457");
    EXPECT_EQ(num(1e17), "100000000000000000");
    // SVG has no spelling for NaN or infinity, so both fall back to "0" and the attribute stays
    // readable.
    EXPECT_EQ(num(std::nan("")), "0");
    EXPECT_EQ(num(INFINITY), "0");
}

TEST(SvgWriter, DocumentShapeAndBackground) {
    std::string svg = write(pageOf(Json::array({rect("a", 10.123, 20, 30, 40)})));
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // test. The declaration and the root element must be the first bytes.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" viewBox=\"0 0 200 100\">", 0), 0u) << svg;
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"200\" height=\"100\" fill=\"#ffffff\"/>"), std::string::npos);
    // Geometry is cut to two decimals, 10.123 to 10.12, and a node's hex colour comes out in upper
    // case, while the page background above keeps the spelling it was given.
    EXPECT_NE(svg.find("<rect x=\"10.12\" y=\"20\" width=\"30\" height=\"40\" fill=\"#FF0000\""), std::string::npos) << svg;
    EXPECT_EQ(svg.find("<defs>"), std::string::npos) << "no defs when there are none";

    // A transparent export drops the background rectangle, so the one left is the node's. No hooks
    // are set, as a plain rectangle needs none.
    SvgWriteOptions transparent;
    transparent.transparent = true;
    auto clear = writePageSvg(pageOf(Json::array({rect("a", 0, 0, 5, 5)})), transparent);
    ASSERT_TRUE(clear.ok());
    EXPECT_EQ(count(clear.value(), "<rect"), 1u);
}

TEST(SvgWriter, CropIsTheExportBox) {
    // The crop's size becomes the document size and its origin the viewBox origin, so nodes can
    // keep their page coordinates.
    std::string svg = write(pageOf(Json::array({rect("a", 0, 0, 5, 5)}),
                                   {{"crop", {{"x", 10}, {"y", 5}, {"width", 50}, {"height", 40}}}}));
    EXPECT_NE(svg.find("width=\"50\" height=\"40\" viewBox=\"10 5 50 40\""), std::string::npos) << svg;
}

// An adjustment layer changes everything beneath it, which plain vector markup does not express
// here, so the page collapses to a single picture.
TEST(SvgWriter, AdjustmentLayerMakesOneSceneImage) {
    Json nodes = Json::array({rect("a", 0, 0, 50, 50),
                              {{"id", "adj"}, {"kind", "adjustment"}, {"x", 0}, {"y", 0},
                               {"width", 200}, {"height", 100},
                               {"adjustments", {{"brightness", {{"value", 30}}}}}}});
    doc::PageDocument page = pageOf(nodes);
    std::string svg = write(page);
    EXPECT_EQ(svg.rfind("<svg", 0), 0u) << "no XML declaration in the scene form";
    EXPECT_EQ(count(svg, "<image"), 1u);
    EXPECT_NE(svg.find("data-zuv-raster=\"scene\" href=\"data:image/png;base64,"), std::string::npos);
    // Even the background rectangle is gone, because it is already part of the picture.
    EXPECT_EQ(count(svg, "<rect"), 0u);

    // Without a scene renderer the write has to fail with this error rather than drop the
    // adjustment silently.
    auto noHooks = writePageSvg(page, {});
    ASSERT_FALSE(noHooks.ok());
    EXPECT_EQ(noHooks.error(), kSceneRendererRequired);

    // The adjustment is the last node, so removing it makes the page vector again: one rectangle
    // for the background and one for "a".
    page.nodes.pop_back();
    std::string vector = write(page);
    EXPECT_EQ(count(vector, "<image"), 0u);
    EXPECT_EQ(count(vector, "<rect"), 2u);
}

TEST(SvgWriter, NodeWithEffectIsRasterised) {
    // A shadow is enough to turn one node into a picture while the rest of the document stays SVG.
    Json shadow = {{"shadow", {{"enabled", true}, {"blur", 4}}}};
    std::string svg = write(pageOf(Json::array({rect("a", 20, 20, 40, 40, {{"effects", shadow}, {"blendMode", "multiply"}})})));
    EXPECT_NE(svg.find("<image data-zuv-raster=\"true\" href=\"data:image/png;base64,"), std::string::npos) << svg.substr(0, 400);
    // The blend mode depends on what lies behind the node, so it is written as a style on the
    // output and not baked into the picture.
    EXPECT_NE(svg.find("style=\"mix-blend-mode:multiply\""), std::string::npos);
    auto noHooks = writePageSvg(pageOf(Json::array({rect("a", 20, 20, 40, 40, {{"effects", shadow}})})), {});
    EXPECT_EQ(noHooks.error(), kRasterContextUnavailable);
}

// A blurred group keeps its members as vectors and gets an SVG filter, while the same blur on a
// plain shape turns that shape into a picture.
TEST(SvgWriter, ContainerBlurIsAFilterAndShapeBlurARaster) {
    Json group = {{"id", "g"}, {"kind", "group"}, {"x", 0}, {"y", 0}, {"width", 50}, {"height", 50},
                  {"layerBlur", 4}, {"opacity", 0.5}};
    std::string svg = write(pageOf(Json::array({group, rect("a", 0, 0, 50, 50, {{"parentId", "g"}})})));
    EXPECT_NE(svg.find("<feGaussianBlur stdDeviation=\"4\"/>"), std::string::npos) << svg;
    // The filter region is the page grown by three times the blur on each side: 3 * 4 = 12, so it
    // starts at -12 and measures 200 + 24 by 100 + 24. A tighter region would cut off the soft
    // edge.
    EXPECT_NE(svg.find("x=\"-12\" y=\"-12\" width=\"224\" height=\"124\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("<g opacity=\"0.5\" filter=\"url(#blur1)\">"), std::string::npos) << svg;
    EXPECT_EQ(count(svg, "<image"), 0u);
    std::string shape = write(pageOf(Json::array({rect("a", 0, 0, 50, 50, {{"layerBlur", 4}})})));
    EXPECT_EQ(count(shape, "data-zuv-raster=\"true\""), 1u);
}

TEST(SvgWriter, FramesClipUnlessTheyAreTheExportBox) {
    // The member is 100 by 100 and the frame only 50 by 50, so without a clip it would spill out.
    Json frame = {{"id", "f"}, {"kind", "group"}, {"isFrame", true}, {"frame", true}, {"x", 10}, {"y", 10},
                  {"width", 50}, {"height", 50}, {"fill", "#eeeeee"}};
    std::string svg = write(pageOf(Json::array({frame, rect("a", 0, 0, 100, 100, {{"parentId", "f"}})})));
    EXPECT_NE(svg.find("<clipPath id=\"frame-clip-0-1\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("fill=\"#EEEEEE\""), std::string::npos) << "the frame's own fill";
    // Now the frame covers exactly the 200 by 100 page. The viewBox already cuts there, so no clip
    // path is written.
    frame["x"] = 0, frame["y"] = 0, frame["width"] = 200, frame["height"] = 100;
    std::string whole = write(pageOf(Json::array({frame, rect("a", 0, 0, 100, 100, {{"parentId", "f"}})})));
    EXPECT_EQ(whole.find("frame-clip"), std::string::npos) << whole;
}

// The first paragraph is written straight into the text element, and each newline after it starts
// a tspan, hence one tspan for two paragraphs.
TEST(SvgWriter, TwoParagraphsAreOneTextWithATspan) {
    Json text = {{"id", "t"}, {"kind", "text"}, {"x", 10}, {"y", 10}, {"width", 100}, {"height", 50},
                 {"text", "First\nSecond"}, {"fontSize", 20}, {"fill", "#112233"}, {"lineHeight", 1.5}};
    std::string svg = write(pageOf(Json::array({text})));
    EXPECT_EQ(count(svg, "<text"), 1u);
    EXPECT_EQ(count(svg, "<tspan"), 1u);
    // The step down is font size times line height, 20 * 1.5 = 30. The x is repeated because a
    // tspan would otherwise go on from where the first line ended.
    EXPECT_NE(svg.find("<tspan x=\"10\" dy=\"30\">Second</tspan>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("y=\"30\""), std::string::npos) << "baseline at top + font size";
}

// SVG strokes are centred on the outline. To get 4 units outside, the writer strokes 8 and masks
// away the inner half.
TEST(SvgWriter, OutsideStrokeIsADoubledStrokeUnderALuminanceMask) {
    std::string svg = write(pageOf(Json::array({rect("a", 20, 20, 40, 40,
        {{"stroke", "#0000ff"}, {"strokeWidth", 4}, {"strokeAlign", "outside"}})})));
    EXPECT_NE(svg.find("<mask id=\"stroke-mask-1\" maskUnits=\"userSpaceOnUse\""), std::string::npos) << svg;
    // With no mask-type the SVG default applies and brightness decides what shows, so the mask has
    // to be painted in black and white.
    EXPECT_EQ(svg.find("mask-type=\"alpha\""), std::string::npos);
    EXPECT_NE(svg.find("stroke-width=\"8\""), std::string::npos);
    EXPECT_NE(svg.find("<g mask=\"url(#stroke-mask-1)\">"), std::string::npos);
}

// A `strokes` list draws each visible entry in order over the fills; without one, the node's
// own stroke is the only one.
TEST(SvgWriter, StrokeListsWriteEveryVisibleStrokeInOrder) {
    // The hidden entry sits between two visible ones, and the node's own blue stroke has a width
    // used by none of them, so anything leaking from either would show up.
    Json strokes = Json::array({{{"stroke", "#ff9900"}, {"strokeWidth", 6}},
                                {{"stroke", "#00ff00"}, {"strokeWidth", 5}, {"visible", false}},
                                {{"stroke", "#202020"}, {"strokeWidth", 2}, {"strokeAlign", "center"},
                                 {"strokeOpacity", 0.5}}});
    std::string svg = write(pageOf(Json::array({rect("a", 20, 20, 40, 40,
        {{"stroke", "#0000ff"}, {"strokeWidth", 9}, {"strokes", strokes}})})));
    size_t orange = svg.find("stroke=\"#FF9900\""), dark = svg.find("stroke=\"#202020\"");
    ASSERT_NE(orange, std::string::npos) << svg;
    ASSERT_NE(dark, std::string::npos) << svg;
    EXPECT_LT(orange, dark) << "drawn bottom first";
    // Written node colours are in upper case, so the absent colours are looked for in that form
    // too.
    EXPECT_EQ(svg.find("#00FF00"), std::string::npos) << "a hidden entry is left out";
    EXPECT_EQ(svg.find("#0000FF"), std::string::npos) << "the list replaces the node's stroke";
    // The first, inside by default on a rectangle, is a doubled stroke under a mask.
    EXPECT_NE(svg.find("stroke-width=\"12\""), std::string::npos) << svg;
    // The centred entry needs no mask and keeps its real width of 2.
    EXPECT_EQ(count(svg, "<mask id="), 1u);
    EXPECT_NE(svg.find("stroke-width=\"2\""), std::string::npos);
    EXPECT_NE(svg.find("stroke-opacity=\"0.5\""), std::string::npos);
    EXPECT_EQ(count(svg, "fill=\"#FF0000\""), 1u) << "the fill is written once";
}

// Two nodes with the same gradient text must point at one definition instead of each adding a
// copy.
TEST(SvgWriter, GradientsAreSharedDefs) {
    const char* g = "linear-gradient(90deg, #ff0000 0%, #0000ff 100%)";
    std::string svg = write(pageOf(Json::array({rect("a", 0, 0, 10, 10, {{"fill", g}}),
                                                rect("b", 20, 0, 10, 10, {{"fill", g}})})));
    EXPECT_EQ(count(svg, "<linearGradient"), 1u);
    EXPECT_EQ(count(svg, "fill=\"url(#g1)\""), 2u);
    // In CSS 90deg runs from left to right, which in fractions of the shape's box is a line from
    // (0, 0.5) to (1, 0.5).
    EXPECT_NE(svg.find("x1=\"0\" y1=\"0.5\" x2=\"1\" y2=\"0.5\""), std::string::npos) << svg;
}

TEST(SvgWriter, ClipBasesAreNotDrawnButClip) {
    Json base = {{"id", "base"}, {"kind", "ellipse"}, {"x", 0}, {"y", 0}, {"width", 50}, {"height", 50}, {"fill", "#ffffff"}};
    std::string svg = write(pageOf(Json::array({base, rect("a", 0, 0, 100, 100, {{"clipTo", "base"}})})));
    // This looks at the whole output, definitions included, so the base's outline inside the clip
    // path must not be written as an ellipse element either.
    EXPECT_EQ(count(svg, "<ellipse"), 0u);
    EXPECT_NE(svg.find("<clipPath id=\"clip1\""), std::string::npos);
    EXPECT_NE(svg.find("<g clip-path=\"url(#clip1)\">"), std::string::npos);
}

TEST(SvgWriter, HiddenNodesAndTheirMembersAreLeftOut) {
    // The member "in" has no visibility flag of its own and must vanish because its group is
    // hidden, while "off" is hidden by its own flag.
    Json group = {{"id", "g"}, {"kind", "group"}, {"x", 0}, {"y", 0}, {"width", 9}, {"height", 9}, {"visible", false}};
    std::string svg = write(pageOf(Json::array({group, rect("in", 0, 0, 9, 9, {{"parentId", "g"}}),
                                                rect("off", 0, 0, 9, 9, {{"visible", false}})})));
    EXPECT_EQ(count(svg, "<rect"), 1u) << "only the background";
}

TEST(SvgWriter, TransformsRotateShearAndFlip) {
    std::string svg = write(pageOf(Json::array({rect("r", 0, 0, 20, 10, {{"rotation", 30}}),
                                                rect("s", 40, 0, 20, 10, {{"shear", 10}, {"flipH", true}})})));
    // SVG rotates about the origin unless told otherwise, so the box centre is passed along: (0 +
    // 20 / 2, 0 + 10 / 2) = (10, 5).
    EXPECT_NE(svg.find("transform=\"rotate(30 10 5)\""), std::string::npos) << svg;
    // The list acts on a point from right to left: move the centre (50, 5) to the origin, mirror,
    // skew, rotate, then move back. Another order would shear or flip about the wrong point.
    EXPECT_NE(svg.find("transform=\"translate(50 5) rotate(0) skewX(10) scale(-1 1) translate(-50 -5)\""), std::string::npos) << svg;
}

TEST(SvgWriter, EscapesTextAndAttributes) {
    Json text = {{"id", "t"}, {"kind", "text"}, {"x", 0}, {"y", 0}, {"width", 50}, {"height", 20},
                 {"text", "a<b & \"c\""}, {"fontFamily", "O'Brien"}};
    std::string svg = write(pageOf(Json::array({text})));
    // Double quotes are escaped in text content as well, where XML would allow them bare.
    EXPECT_NE(svg.find("a&lt;b &amp; &quot;c&quot;"), std::string::npos);
    EXPECT_NE(svg.find("font-family=\"O&apos;Brien\""), std::string::npos);
}

// A selection takes its viewBox from the chosen node's box. The counts hold no background
// rectangle: two members for the group, then "a" and "c".
TEST(SvgWriter, SelectionKeepsDescendantsAndItsBox) {
    Json group = {{"id", "g"}, {"kind", "group"}, {"x", 10}, {"y", 10}, {"width", 30}, {"height", 30}};
    doc::PageDocument page = pageOf(Json::array({group, rect("a", 10, 10, 10, 10, {{"parentId", "g"}}),
                                                 rect("b", 30, 30, 10, 10, {{"parentId", "g"}}),
                                                 rect("c", 100, 50, 5, 5)}));
    auto svg = getNodeSvg(page, "g");
    ASSERT_TRUE(svg.ok());
    EXPECT_NE(svg->find("viewBox=\"10 10 30 30\""), std::string::npos) << svg.value();
    EXPECT_EQ(count(svg.value(), "<rect"), 2u);
    EXPECT_EQ(getNodeSvg(page, "nope").error(), "node-not-found");
    auto both = getSelectedSvg(page, {"a", "c"});
    ASSERT_TRUE(both.ok());
    EXPECT_EQ(count(both.value(), "<rect"), 2u);
}

TEST(SvgWriter, ImagesWithCropMaskAndRotation) {
    Json image = {{"id", "im"}, {"kind", "image"}, {"x", 10}, {"y", 20}, {"width", 40}, {"height", 30},
                  {"rotation", 90}, {"flipH", true}, {"maskId", "mask-1"}, {"src", "https://example.com/a.png"},
                  {"crop", {{"x", 5}, {"y", 5}, {"width", 20}, {"height", 15}}}};
    SvgWriteOptions o;
    // The stub hooks return different data for picture and mask, so the checks below can tell
    // which one landed in which element.
    o.hooks.bitmapOf = [](const doc::Node&) { return std::optional<std::string>("data:image/png;base64,AAAA"); };
    o.hooks.maskOf = [](const doc::Node&) { return std::optional<std::string>("data:image/png;base64,BBBB"); };
    auto svg = writePageSvg(pageOf(Json::array({image})), o);
    ASSERT_TRUE(svg.ok()) << svg.error();
    const std::string& s = svg.value();
    EXPECT_NE(s.find("<mask id=\"mask-im\" mask-type=\"alpha\"><image href=\"data:image/png;base64,BBBB\""), std::string::npos) << s;
    // The turn is about the box centre, (10 + 40 / 2, 20 + 30 / 2) = (30, 35). It sits on the same
    // group as the mask, so the mask turns with the picture.
    EXPECT_NE(s.find("<g mask=\"url(#mask-im)\" transform=\"rotate(90 30 35)\">"), std::string::npos) << "images never flip";
    // The crop becomes the viewBox of a nested element, and turning off aspect-ratio keeping lets
    // the cropped part fill the node's box.
    EXPECT_NE(s.find("viewBox=\"5 5 20 15\" preserveAspectRatio=\"none\"><image href=\"data:image/png;base64,AAAA\""), std::string::npos) << s;
    // Without a bitmap hook the node's own URL is written.
    auto plain = writePageSvg(pageOf(Json::array({image})));
    ASSERT_TRUE(plain.ok());
    EXPECT_NE(plain->find("href=\"https://example.com/a.png\""), std::string::npos);
}

TEST(SvgWriter, InstancesAreExpandedIntoTheirSource) {
    Json source = {{"version", 2}, {"canvasId", "src"}, {"width", 100}, {"height", 50},
                   {"backgroundColor", "#0000ff"}, {"nodes", Json::array({rect("sq", 0, 0, 50, 50)})}};
    Json instance = {{"id", "i"}, {"kind", "canvasInstance"}, {"x", 0}, {"y", 0}, {"width", 200},
                     {"height", 100}, {"sourceCanvasId", "src"}, {"instance", Json::object()}};
    doc::PageDocument page = pageOf(Json::array({instance}));
    // The source canvas travels in the page's own header, where the resolver built from this page
    // can find it by its id.
    page.header["components"] = {{"src", source}};
    auto expanded = doc::expandInstances(page, doc::CanvasResolver({&page}));
    SvgWriteOptions o;
    // The options hold a plain pointer, so the expansion must stay alive until the write is done.
    o.instances = expanded.get();
    auto svg = writePageSvg(page, o);
    ASSERT_TRUE(svg.ok()) << svg.error();
    // The 100 by 50 source fills a 200 by 100 instance, which gives a scale of 2 both ways. The
    // source's background is drawn inside the clip, in source units.
    EXPECT_NE(svg->find("<g transform=\"translate(0 0) scale(2 2)\"><g clip-path=\"url(#instance-clip-1)\"><rect x=\"0\" y=\"0\" width=\"100\" height=\"50\" fill=\"#0000ff\"/>"), std::string::npos) << svg.value();
    EXPECT_NE(svg->find("<rect x=\"0\" y=\"0\" width=\"50\" height=\"50\" fill=\"#FF0000\""), std::string::npos);
}

TEST(SvgSaveLosses, PagesKindsAndRasters) {
    Json video = {{"id", "v"}, {"kind", "video"}, {"x", 0}, {"y", 0}, {"width", 50}, {"height", 50}};
    Json shadow = {{"shadow", {{"enabled", true}}}};
    doc::PageDocument page = pageOf(Json::array({video, rect("a", 0, 0, 5, 5, {{"effects", shadow}})}));
    auto losses = svgSaveLosses(2, page);
    // One loss for a document of more than one page, one for the kind SVG cannot hold and one for
    // the node that needs a raster, in that order.
    ASSERT_EQ(losses.size(), 3u);
    EXPECT_EQ(losses[0].key, "save.loss.pages");
    EXPECT_EQ(losses[1].key, "svg.save.lossKinds");
    EXPECT_EQ(losses[1].params["kinds"], "video");
    EXPECT_EQ(losses[2].key, "svg.save.rasterized");
    EXPECT_TRUE(svgSaveLosses(1, pageOf(Json::array({rect("a", 0, 0, 5, 5)}))).empty());
}

// Our own output read back: every vector node of the showcase page comes back.
TEST(SvgRoundTrip, ShowcaseKeepsEveryVectorNode) {
    // The fixture folder is a string literal macro, joined to the file name at compile time.
    std::ifstream in(ZUV_APP_FIXTURES "/showcase.json");
    std::stringstream ss;
    ss << in.rdbuf();
    Json data = Json::parse(ss.str());
    // The adjustment layer and the glass would flatten the page into one picture.
    Json nodes = Json::array();
    for (const Json& n : data["nodes"])
        if (n["kind"] != "adjustment" && n["id"] != "fx-glass") nodes.push_back(n);
    data["nodes"] = nodes;
    auto page = doc::deserialiseDocument(data);
    ASSERT_TRUE(page.ok());
    std::string svg = write(page.value());
    ASSERT_FALSE(svg.empty());
    auto back = parseSvgStringToNodes(svg);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_DOUBLE_EQ(back->width, page->width());
    EXPECT_DOUBLE_EQ(back->height, page->height());

    int vectors = 0, rasters = 0;
    for (const doc::NodePtr& n : page->nodes) {
        // The writer leaves hidden nodes out, so they must not be expected back. A node without
        // the flag counts as visible.
        if (n->has("visible") && !n->flag("visible")) continue;
        bool vector = n->kind() == doc::NodeKind::Rect || n->kind() == doc::NodeKind::Ellipse ||
                      n->kind() == doc::NodeKind::Path || n->kind() == doc::NodeKind::Text;
        if (!vector) continue;
        // The same predicate names the nodes that come back as pictures, so the expected counts
        // follow the fixture without being written down here.
        if (needsNodeRaster(*n)) ++rasters;
        else ++vectors;
    }
    // Keeps the comparison below from passing on a fixture that has lost most of its nodes.
    ASSERT_GT(vectors, 50);
    int kinds[4] = {0, 0, 0, 0};
    int images = 0;
    for (const doc::NodePtr& n : back->nodes) {
        // Pictures are counted apart. Groups and clipping shapes are structure, so they do not
        // count as drawn nodes.
        if (n->kind() == doc::NodeKind::Image) ++images;
        else if (!n->isGroup() && !n->flag("maskBase")) ++kinds[0];
        if (n->kind() == doc::NodeKind::Text) ++kinds[1];
    }
    // At least, not exactly: the file may hold more shapes than the page has nodes, such as the
    // background.
    EXPECT_GE(kinds[0], vectors) << "vector nodes read back";
    // Only rasters of the four kinds above are counted, so adding another kind that is written as
    // a picture to the fixture would upset this equality.
    EXPECT_EQ(images, rasters) << "one picture per rasterised node";
    // Square, unrotated rectangles come back with their boxes.
    int matched = 0, plain = 0;
    for (const doc::NodePtr& n : page->nodes) {
        // The skipped rectangles are written with a transform, a clip or a reworked stroke, so
        // their boxes cannot be compared directly.
        if (n->kind() != doc::NodeKind::Rect || needsNodeRaster(*n) || n->rotation() != 0 ||
            n->shear() != 0 || n->has("clipTo") || n->string("strokeAlign", "center") != "center")
            continue;
        ++plain;
        // Two decimals in the file move a value by at most about 0.005, so 0.01 is enough slack.
        // Stopping at the first match counts each page rectangle once at most.
        for (const doc::NodePtr& m : back->nodes)
            if (m->kind() == doc::NodeKind::Rect && std::abs(m->x() - n->x()) < 0.01 &&
                std::abs(m->y() - n->y()) < 0.01 && std::abs(m->width() - n->width()) < 0.01 &&
                std::abs(m->height() - n->height()) < 0.01) {
                ++matched;
                break;
            }
    }
    EXPECT_GT(plain, 5);
    EXPECT_EQ(matched, plain);
}

} // namespace
