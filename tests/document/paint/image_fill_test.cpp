/*
 * Runs tables of fill strings and JSON nodes through the paint readers and compares each result
 * with the value written beside the input. The string tests cover imageFillUrl, isImageFill and
 * classifyFill, which work on one fill value. The node tests cover readFillLayers, which turns a
 * node's fill fields into an ordered list of layers. Mesh, texture and diamond inputs come from
 * their builders, so these rows follow whatever format the builders write. The tests share no
 * state and can run in any order.
 */
#include "document/paint/diamond_fill.h"
#include "document/paint/fill_layers.h"
#include "document/paint/image_fill.h"
#include "document/paint/mesh_fill.h"
#include "document/paint/svg_data_url.h"
#include "document/paint/texture_fill.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zuv::doc::paint {
namespace {

// A URL counts bare or inside url(), with double, single or no quotes, and outer spaces are
// trimmed. The scheme matches in any letter case, but the URL comes back with its case unchanged.
// A data URL needs an image type, and a scheme with nothing after it, such as "https:", is
// refused. Built mesh, texture and diamond fills must not pass as pictures.
TEST(PaintImageFill, DetectsImageUrls) {
    const struct {
        std::string fill;
        std::optional<std::string> url;
    } cases[] = {
        {"url(\"https://example.com/a.png\")", "https://example.com/a.png"},
        {"https://example.com/a.png", "https://example.com/a.png"},
        {"HTTP://EXAMPLE.COM/A.PNG", "HTTP://EXAMPLE.COM/A.PNG"},
        {"url('http://x/y')", "http://x/y"},
        {"url(blob:abc-123)", "blob:abc-123"},
        {"  blob:null/1  ", "blob:null/1"},
        {"data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
        {"url(data:image/jpeg;base64,AAAA)", "data:image/jpeg;base64,AAAA"},
        {"file:///C:/pictures/a.png", "file:///C:/pictures/a.png"},
        {"url(\"data:image/svg+xml,%3Csvg%2F%3E\")", "data:image/svg+xml,%3Csvg%2F%3E"},
        {"data:text/plain,hello", std::nullopt},
        {"data:,x", std::nullopt},
        {"ftp://example.com/a.png", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https:", std::nullopt},
        {"url()", std::nullopt},
        {"/relative/a.png", std::nullopt},
        {"#fff", std::nullopt},
        {"", std::nullopt},
        {buildMeshFill({}, 45), std::nullopt},
        {buildTextureFill({}), std::nullopt},
        {buildDiamondFill({}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fill.substr(0, 80));
        EXPECT_EQ(imageFillUrl(c.fill), c.url);
        EXPECT_EQ(isImageFill(c.fill), c.url.has_value());
    }
}

// A gradient is recognised by its leading name, so "linear-gradient" without arguments is still
// Linear. An SVG that carries the diamond marker but no stop data is Unknown, neither Diamond nor
// Image.
TEST(PaintFillLayers, ClassifiesFillValues) {
    const struct {
        std::string fill;
        FillKind kind;
    } cases[] = {
        {"", FillKind::None},
        {"none", FillKind::None},
        {"transparent", FillKind::None},
        {"#abc", FillKind::Solid},
        {"rgba(0,0,0,0.5)", FillKind::Solid},
        {"linear-gradient(90deg, #000 0%, #fff 100%)", FillKind::Linear},
        {"linear-gradient", FillKind::Linear},
        {"radial-gradient(#000, #fff)", FillKind::Radial},
        {"conic-gradient(#000, #fff)", FillKind::Angular},
        {buildDiamondFill({}), FillKind::Diamond},
        {buildMeshFill({}, 45), FillKind::Mesh},
        {buildTextureFill({}), FillKind::Texture},
        {"url(https://example.com/a.png)", FillKind::Image},
        {svgFillUrl("<svg data-gradient-type=\"diamond\"/>"), FillKind::Unknown},
        {"red", FillKind::Unknown},
        {"url(", FillKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyFill(c.fill), c.kind) << c.fill.substr(0, 80);
}

// Fields of the wrong type fall back to defaults: opacity "x" gives 1, hidden "yes" leaves the
// layer visible, and blend "glow" gives source-over. An opacity of 7 is limited to 1. An empty
// "fills" list yields no layers even when "fill" is set.
TEST(PaintFillLayers, SingleFill) {
    const struct {
        const char* json;
        std::size_t count;
        double opacity;
        bool visible;
        std::string blend;
    } cases[] = {
        {R"({"fill":"#f00"})", 1, 1, true, "source-over"},
        {R"({"fill":"#f00","fillOpacity":0.5,"fillHidden":true,"fillBlendMode":"multiply"})", 1,
         0.5, false, "multiply"},
        {R"({"fill":"#f00","fillOpacity":"x","fillHidden":"yes","fillBlendMode":"glow"})", 1, 1,
         true, "source-over"},
        {R"({"fill":"#f00","fillOpacity":7})", 1, 1, true, "source-over"},
        {R"({"fill":""})", 0, 1, true, ""},
        {R"({"fill":5})", 0, 1, true, ""},
        {R"({})", 0, 1, true, ""},
        {R"({"fill":"#f00","fills":[]})", 0, 1, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto layers = readFillLayers(Json::parse(c.json));
        ASSERT_EQ(layers.size(), c.count);
        // Rows with count 0 have no first layer to index, so their remaining columns are not
        // compared.
        if (c.count == 0) continue;
        EXPECT_EQ(layers[0].fill, "#f00");
        EXPECT_DOUBLE_EQ(layers[0].opacity, c.opacity);
        EXPECT_EQ(layers[0].visible, c.visible);
        EXPECT_EQ(layers[0].blendMode, c.blend);
    }
}

// Once "fills" is present, the node's own "#123456" plays no part. The entry 5 is not an object
// and is dropped, so five entries give four layers. "color" can stand in for "fill", and a
// "visible" of 0 is not false, so that layer stays visible.
TEST(PaintFillLayers, LayerListReplacesFill) {
    Json node = Json::parse(R"json({
        "fill": "#123456", "imageId": "img-node", "imageScaleMode": "fill",
        "fills": [
            {"fill": "#000", "gradient": {"type": "linear"}},
            {"color": "#fff", "opacity": 2, "visible": false, "blendMode": "nope"},
            5,
            {"fill": "url(https://example.com/a.png)", "imageTileScale": 0.5},
            {"imageId": "img-own", "imageTransform": [1, 0, 0, 1, 0, 0], "visible": 0}
        ]})json");
    auto layers = readFillLayers(node);
    // Must stop the test on a mismatch, because the loop and the checks after it index four
    // layers.
    ASSERT_EQ(layers.size(), 4u);
    const struct {
        std::string fill;
        double opacity;
        bool visible;
        std::string imageId, scaleMode;
    } expected[] = {
        {"#000", 1, true, "", ""},
        {"#fff", 1, false, "", ""},
        {"url(https://example.com/a.png)", 1, true, "img-node", "fill"},
        {"", 1, true, "img-own", "fill"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layers[i].fill, expected[i].fill);
        EXPECT_DOUBLE_EQ(layers[i].opacity, expected[i].opacity);
        EXPECT_EQ(layers[i].visible, expected[i].visible);
        EXPECT_EQ(layers[i].blendMode, "source-over");
        // Node image fields reach image layers alone: the URL layer takes "img-node", the last
        // layer keeps "img-own", and the two colour layers stay empty.
        EXPECT_EQ(layers[i].imageId, expected[i].imageId);
        EXPECT_EQ(layers[i].imageScaleMode, expected[i].scaleMode);
    }
    EXPECT_EQ(layers[0].gradient, Json::parse(R"({"type":"linear"})"));
    EXPECT_TRUE(layers[1].gradient.is_null());
    EXPECT_EQ(layers[2].imageTileScale, 0.5);
    EXPECT_EQ(layers[3].imageTransform, Json::parse("[1,0,0,1,0,0]"));
}

} // namespace
} // namespace zuv::doc::paint
