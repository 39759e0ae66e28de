// Adjustment layers, node adjustments and live filters of the scene painter. Expected
// colours are worked out here from each adjustment's formula, independently of the kernels.

#include "scene_test_support.h"

#include "canvas/render/colour_adjustments.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// Colour with straight (not premultiplied) channels on a 0..1 scale. The expected-colour formulas
// pass it along unclamped, so a channel may lie outside that range until it is packed into a
// pixel.
struct Rgb {
    double r, g, b;
};

// Packs a colour as 0xAARRGGBB with full alpha. Channels are clamped first, then rounded to
// nearest, so 0.5 gives 127.5 and becomes 0x80.
uint32_t opaque(Rgb c) {
    auto ch = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return 0xff000000u | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

// Ignores alpha and does not un-premultiply, so the result is the true colour for opaque pixels
// only.
Rgb rgbOf(uint32_t p) {
    return {((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0, (p & 255) / 255.0};
}

// The mask drops the alpha byte, which keeps the text at '#' plus six digits; with the terminator
// that fills the eight-byte buffer exactly.
std::string hex(uint32_t p) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", p & 0xffffffu);
    return buf;
}

// The box matches the 40 x 30 rectangles used as a backdrop below, so a test that wants a
// different extent or parent changes the returned record.
doc::Json adjustmentNode(const std::string& id, doc::Json adjustments) {
    return {{"id", id},
            {"kind", "adjustment"},
            {"x", 0},
            {"y", 0},
            {"width", 40},
            {"height", 30},
            {"adjustments", std::move(adjustments)}};
}

// Nodes that skip the document reader, as a broken importer could hand them over.
doc::PageDocument unnormalisedPage(const std::vector<doc::Json>& records) {
    // The header is written by hand because no reader fills it in here. A record for which
    // Node::make returns null is left out of the page without a message, so a test that counts
    // failures needs records that do become nodes.
    doc::PageDocument page;
    page.header = {{"version", 2}, {"width", 40}, {"height", 30}, {"backgroundColor", "#ffffff"}};
    for (const doc::Json& r : records)
        if (doc::NodePtr n = doc::Node::make(r)) page.nodes.push_back(n);
    return page;
}

// Weights the encoded values directly, without converting to linear light. The weights sum to 1,
// so a grey keeps its own value.
double luma(Rgb c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}
// Smoothstep: 0 up to e0, 1 from e1, and an S-curve between. smooth(0.5, 1, 0.75) has t = 0.5 and
// returns 0.5. The edges must differ, since their distance is the divisor.
double smooth(double e0, double e1, double x) {
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
Rgb perChannel(Rgb c, const std::function<double(double)>& f) {
    return {f(c.r), f(c.g), f(c.b)};
}

// One adjustment record and the formula for its result. `expected` takes the backdrop colour and
// may return values outside 0..1; the test clamps them. `name` labels a failed check.
struct Case {
    const char* name;
    doc::Json adjustments;
    std::function<Rgb(Rgb)> expected;
};

// Each case sets a single adjustment kind, so a mismatch points at one formula. The parameters are
// mostly percentages, and the lambdas have them already worked in: brightness 30 becomes the
// factor 1.3.
std::vector<Case> colourCases() {
    auto one = [](const char* kind, doc::Json entry) {
        return doc::Json{{kind, std::move(entry)}};
    };
    return {
        {"brightness", one("brightness", {{"value", 30}}),
         [](Rgb c) { return perChannel(c, [](double v) { return v * 1.3; }); }},
        {"contrast", one("contrast", {{"value", -40}}),
         [](Rgb c) { return perChannel(c, [](double v) { return (v - 0.5) * 0.6 + 0.5; }); }},
        {"saturation", one("saturation", {{"value", -100}}),
         [](Rgb c) { // s = 0: every channel becomes 0.213 r + 0.715 g + 0.072 b
             // These weights are the ones of the saturation matrix and differ slightly from those
             // in luma(). For (200, 60, 40) the sum is 42.6 + 42.9 + 2.9, a grey of 88.
             double l = 0.213 * c.r + 0.715 * c.g + 0.072 * c.b;
             return Rgb{l, l, l};
         }},
        {"lightness", one("lightness", {{"value", 50}}),
         [](Rgb c) { return perChannel(c, [](double v) { return v + (1 - v) * 0.5; }); }},
        {"temperature", one("temperature", {{"value", 50}}),
         [](Rgb c) {
             // Half of the full setting moves red and blue by 10% in opposite directions and
             // leaves green alone: (200, 60, 40) becomes (220, 60, 36).
             return Rgb{c.r * 1.1, c.g, c.b * 0.9};
         }},
        {"tint", one("tint", {{"value", -50}}),
         [](Rgb c) {
             // A negative tint strengthens green; red and blue stay as they are.
             return Rgb{c.r, c.g * 1.1, c.b};
         }},
        {"highlights", one("highlights", {{"value", 60}}),
         [](Rgb c) {
             // The weight is 0 up to luma 0.5, so dark colours are expected back unchanged. For
             // #f0e0a0, luma is about 0.87 and the weight about 0.84, which lifts blue from 160 to
             // about 208.
             double w = smooth(0.5, 1, luma(c));
             return perChannel(c, [&](double v) { return v + 0.6 * w * (1 - v); });
         }},
        {"shadows", one("shadows", {{"value", -60}}),
         [](Rgb c) {
             // The mirror of the highlights weight: full at black and gone from luma 0.5 upwards.
             // The dark grey 30 has a weight of about 0.86 and drops to about 15.
             double w = 1 - smooth(0, 0.5, luma(c));
             return perChannel(c, [&](double v) { return v - 0.6 * w * v; });
         }},
        {"hue +120 permutes the channels", one("hue", {{"value", 120}}),
         [](Rgb c) {
             // A third of a turn moves each channel on by one place: (200, 60, 40) becomes (40,
             // 200, 60).
             return Rgb{c.b, c.r, c.g};
         }},
        {"exposure", one("exposure", {{"value", 1}}),
         [](Rgb c) {
             // One stop doubles linear light, so the value is decoded from sRGB, doubled, capped
             // at 1 and encoded again. Mid grey goes from 0.50 to about 0.69, not to 1.0 as
             // doubling the encoded value would give.
             return perChannel(c, [](double v) {
                 double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
                 lin = std::min(1.0, lin * 2);
                 return lin <= 0.0031308 ? lin * 12.92 : 1.055 * std::pow(lin, 1 / 2.4) - 0.055;
             });
         }},
        {"levels", one("levels", {{"black", 20}, {"white", 80}, {"outBlack", 10}, {"gamma", 2}}),
         [](Rgb c) {
             // Input 0.2..0.8 is stretched to 0..1, gamma 2 takes the square root, and the output
             // starts at 0.1. An input of 0.5 gives t = 0.5 and then 0.1 + 0.9 * 0.707, about
             // 0.74.
             return perChannel(c, [](double v) {
                 double t = std::clamp((v - 0.2) / 0.6, 0.0, 1.0);
                 return 0.1 + 0.9 * std::sqrt(t);
             });
         }},
        {"curves", one("curves", {{"r", {{{"x", 0}, {"y", 0.2}}, {{"x", 1}, {"y", 0.8}}}}}),
         [](Rgb c) {
             // Two points make the curve a straight line from 0.2 to 0.8. Green and blue have no
             // curve and pass through.
             return Rgb{0.2 + 0.6 * c.r, c.g, c.b};
         }},
        {"invert", one("invert", {{"enabled", true}}),
         [](Rgb c) { return perChannel(c, [](double v) { return 1 - v; }); }},
        {"threshold", one("threshold", {{"enabled", true}, {"value", 100}}),
         [](Rgb c) {
             // The threshold is on the 0..255 scale and is inclusive. Two test colours sit on
             // either side of 100: #c83c28 has luma 88 and turns black, #3278b4 has 109 and turns
             // white.
             double g = luma(c) * 255 >= 100 ? 1 : 0;
             return Rgb{g, g, g};
         }},
        {"colorBalance",
         one("colorBalance", {{"midtones", {{"cyanRed", 100}}}, {"preserveLuminosity", false}}),
         [](Rgb c) {
             // The midtone weight 2l(1 - l) peaks at 0.5 for l = 0.5 and vanishes at black and
             // white, so the full slider adds at most 0.25 to red.
             double l = luma(c);
             return Rgb{c.r + 2 * l * (1 - l) * 0.5, c.g, c.b};
         }},
        {"blackAndWhite", one("blackAndWhite", {{"enabled", true}}),
         [](Rgb c) { // default weights: reds 40, yellows 60, greens 40, cyans 60, blues 20,
                     // magentas 80
             double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
             // The middle channel is what remains of the sum after the largest and smallest. For
             // (200, 60, 40) red leads and blue is lowest, so the weights are reds 0.4 and yellows
             // 0.6: 40 + 20 * 0.6 + 140 * 0.4 = 108. In a grey both differences are 0, so it does
             // not matter which branch a tie takes.
             double md = c.r + c.g + c.b - mx - mn;
             double primary = mx == c.r ? 0.4 : (mx == c.g ? 0.4 : 0.2);
             double secondary = mn == c.b ? 0.6 : (mn == c.r ? 0.6 : 0.8);
             double g = mn + (md - mn) * secondary + (mx - md) * primary;
             return Rgb{g, g, g};
         }},
        {"photoFilter",
         one("photoFilter", {{"color", "#ff0000"}, {"density", 50}, {"preserveLuminosity", false}}),
         [](Rgb c) {
             // Half density goes halfway from no filter to a full multiply by red: red is
             // multiplied by 1, green and blue by the mean of 1 and 0.
             return Rgb{c.r, c.g * 0.5, c.b * 0.5};
         }},
        {"channelMixer",
         one("channelMixer",
             {{"red", {{"red", 0}, {"green", 100}, {"blue", 0}, {"constant", 10}}}}),
         [](Rgb c) {
             // Red is built from green alone plus the constant 10%. The green and blue outputs
             // have no entry and keep their own channel.
             return Rgb{c.g + 0.1, c.g, c.b};
         }},
        {"selectiveColor", one("selectiveColor", {{"mode", "absolute"}, {"neutrals", {{"k", 20}}}}),
         [](Rgb c) {
             // The neutral share is 1 for mid grey and shrinks as the extreme channels move away
             // from 0.5, down to 0. Dark grey 30 has a share of about 0.24, so 20% black takes off
             // about 0.047 and leaves 18.
             double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
             double amount = std::max(0.0, 1 - (std::fabs(mx - 0.5) + std::fabs(mn - 0.5)));
             return perChannel(c, [&](double v) { return v - 0.2 * amount; });
         }},
        {"gradientMap",
         one("gradientMap", {{"enabled", true},
                             {"stops",
                              {{{"color", "#ff0000"}, {"location", 0}},
                               {{"color", "#0000ff"}, {"location", 1}}}}}),
         [](Rgb c) {
             // Luma is the position along the gradient, and the two stops mix linearly: black maps
             // to pure red, white to pure blue.
             double t = luma(c);
             return Rgb{1 - t, 0, t};
         }},
        {"sepia", one("sepia", {{"value", 100}}),
         [](Rgb c) {
             // The red and green rows sum to more than 1, so light colours overflow: #f0e0a0 gives
             // a red of about 297, which is expected as 255.
             return Rgb{0.393 * c.r + 0.769 * c.g + 0.189 * c.b,
                        0.349 * c.r + 0.686 * c.g + 0.168 * c.b,
                        0.272 * c.r + 0.534 * c.g + 0.131 * c.b};
         }},
        {"posterize", one("posterize", {{"value", 100}}), // two levels
         [](Rgb c) { return perChannel(c, [](double v) { return std::round(v); }); }},
        {"solarize", one("solarize", {{"value", 50}}),
         [](Rgb c) { return perChannel(c, [](double v) { return v > 0.5 ? 1 - v : v; }); }},
    };
}

TEST(SceneAdjustments, ColourKindsFollowTheirFormulas) {
    // The luma values are about 88, 109, 128, 223 and 30 of 255, so the set has colours on both
    // sides of the middle, where the highlights and shadows weights start, and of the threshold at
    // 100.
    const uint32_t colours[] = {0xffc83c28u, 0xff3278b4u, 0xff808080u, 0xfff0e0a0u, 0xff1e1e1eu};
    for (const Case& c : colourCases())
        for (uint32_t colour : colours) {
            doc::Json base = rectNode("base", 0, 0, 40, 30, hex(colour));
            Rendered r =
                render(pageOf(doc::Json::array({base, adjustmentNode("adj", c.adjustments)})));
            Rgb want = c.expected(rgbOf(colour));
            // Some formulas overshoot: brightness takes 240 to 312, which a pixel stores as 255.
            want = perChannel(want, [](double v) { return std::clamp(v, 0.0, 1.0); });
            EXPECT_TRUE(pixelNear(r.image, 20, 15, opaque(want), 2))
                << c.name << " on " << hex(colour);
            // The pixel alone cannot prove that the layer ran, because some cases expect no
            // change, such as highlights on dark grey. The report has to confirm it.
            EXPECT_EQ(r.report.adjustmentLayersApplied, 1) << c.name;
            EXPECT_TRUE(r.report.adjustmentFailures.empty()) << c.name;
        }
}

TEST(SceneAdjustments, TranslucentPixelsKeepTheirAlpha) {
    // Over a transparent page the backdrop's alpha must survive un-premultiplying.
    doc::Json base = rectNode("base", 0, 0, 40, 30, "#ff000080");
    // The transparent page matters: on an opaque one the backdrop alpha would be 255 and nothing
    // would need un-premultiplying.
    Rendered r = render(
        pageOf(doc::Json::array({base, adjustmentNode("adj", {{"invert", {{"enabled", true}}}})}),
               40, 30, "transparent"));
    // The stored pixel is premultiplied. Half-transparent red is held as 128; it has to become 255
    // before the invert to end at 0, whereas inverting the stored 128 would leave 127.
    uint32_t p = pixelAt(r.image, 20, 15);
    EXPECT_NEAR(int(p >> 24), 128, 1);
    EXPECT_NEAR(int((p >> 16) & 255), 0, 1);  // red inverted away
    EXPECT_NEAR(int((p >> 8) & 255), 128, 1); // green and blue full, premultiplied by 0.5
}

TEST(SceneAdjustments, LimitedToTheFramesThatClipIt) {
    doc::Json frame = rectNode("f", 10, 10, 20, 10, "#ffffff");
    // Turns the rectangle into a clipping frame over x 10..30, y 10..20. It keeps its white fill,
    // which is what the invert turns black.
    frame["kind"] = "group";
    frame["isFrame"] = true;
    doc::Json adj = adjustmentNode("adj", {{"invert", {{"enabled", true}}}});
    adj["parentId"] = "f";
    adj["x"] = 12; // its own box does not matter: the frame does
    adj["width"] = 2;
    adj["height"] = 2;
    Rendered r = render(pageOf(doc::Json::array({frame, adj})));
    // x 25 lies well to the right of the adjustment's own two-pixel box, so black here shows that
    // the whole frame is adjusted.
    EXPECT_TRUE(pixelNear(r.image, 25, 15, 0xff000000u, 0)); // inside the frame: inverted
    EXPECT_TRUE(pixelNear(r.image, 5, 5, 0xffffffffu, 0));   // page outside the frame kept
    EXPECT_TRUE(pixelNear(r.image, 35, 25, 0xffffffffu, 0));
}

TEST(SceneAdjustments, OpacityAndBypass) {
    doc::Json base = rectNode("base", 0, 0, 40, 30, "#000000");
    doc::Json adj = adjustmentNode("adj", {{"invert", {{"enabled", true}}}});
    adj["opacity"] = 0.25;
    auto page = pageOf(doc::Json::array({base, adj}));
    Rendered half = render(page);
    // Black inverts to white, and a quarter of that over black is 63.75, stored as 0x40.
    EXPECT_TRUE(pixelNear(half.image, 20, 15, 0xff404040u, 1));

    // Calls paintScene directly so that the bypass can be set. The options hold a pointer to
    // `page`, which has to outlive the call.
    RenderOptions o;
    o.doc = &page;
    o.stageWidth = 40;
    o.stageHeight = 30;
    o.bypassAdjustments = true;
    QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
    RenderReport report = paintScene(img, o);
    EXPECT_TRUE(pixelNear(img, 20, 15, 0xff000000u, 0));
    // A bypassed layer does not count as applied, and the base keeps its black.
    EXPECT_EQ(report.adjustmentLayersApplied, 0);
}

TEST(SceneAdjustments, OneBrokenLayerDoesNotStopTheFrame) {
    doc::Json base = rectNode("base", 0, 0, 40, 30, "#000000");
    // A string where an object of adjustments belongs, so nothing in this layer can be read.
    doc::Json broken = adjustmentNode("broken", "brightness +50");
    doc::Json good = adjustmentNode("good", {{"invert", {{"enabled", true}}}});
    // Half usable: the brightness is valid, while the live filter carries a mask that is refused.
    doc::Json unsupported = adjustmentNode(
        "partly",
        {{"brightness", {{"value", -50}}},
         {"liveFilters",
          {{{"kind", "blur"}, {"mask", {{"nodeId", "base"}}}, {"params", {{"value", 50}}}}}}});
    doc::Json top = rectNode("top", 0, 0, 10, 10, "#00ff00");
    Rendered r = render(unnormalisedPage({base, broken, good, unsupported, top}));
    // ASSERT rather than EXPECT, because the lines below index into the list.
    ASSERT_EQ(r.report.adjustmentFailures.size(), 2u);
    EXPECT_EQ(r.report.adjustmentFailures[0].nodeId, "broken");
    EXPECT_EQ(r.report.adjustmentFailures[0].code, "adjustment-unreadable");
    EXPECT_EQ(r.report.adjustmentFailures[1].nodeId, "partly");
    EXPECT_EQ(r.report.adjustmentFailures[1].code, "adjustment-mask-invalid");
    // "good" and "partly" both count: a layer with one refused filter still applies the rest and
    // appears in the failures too.
    EXPECT_EQ(r.report.adjustmentLayersApplied, 2);
    EXPECT_TRUE(pixelNear(r.image, 20, 15, 0xff808080u, 1)); // inverted, then halved
    EXPECT_TRUE(pixelNear(r.image, 5, 5, 0xff00ff00u, 0));   // painted after the failures
}

TEST(SceneAdjustments, AbsurdValuesAreClampedWithoutACrash) {
    // NaN compares false with everything, so it can slip through a plain min/max clamp, and
    // infinity survives most arithmetic. Each has to be caught before it becomes a radius, a size
    // or a pixel value.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    doc::Json base = rectNode("base", 0, 0, 40, 30, "#336699");
    doc::Json adj = adjustmentNode(
        "adj", {{"brightness", {{"value", 1e308}}},
                {"levels", {{"black", nan}, {"white", -inf}, {"gamma", 0}}},
                {"blur", {{"value", inf}}},
                {"curves", {{"luminance", {{{"x", nan}, {"y", 2}}}}}},
                {"liveFilters",
                 {{{"kind", "pixelate"}, {"params", {{"value", 1e9}}}},
                  {{"kind", "motionBlur"}, {"params", {{"value", nan}, {"angle", inf}}}}}}});
    // Goes around the document reader so that the painter itself meets these values.
    Rendered r = render(unnormalisedPage({base, adj}));
    EXPECT_EQ(r.report.adjustmentLayersApplied, 1);
    uint32_t p = pixelAt(r.image, 20, 15);
    // The test fixes no colour for such input, just that the layer ran and the pixel stayed
    // opaque.
    EXPECT_EQ(p >> 24, 255u);
}

TEST(SceneAdjustments, ClippedAdjustmentsWorkOnTheirBaseOnly) {
    doc::Json base = rectNode("base", 10, 10, 20, 10, "#ff0000");
    base["opacity"] = 0.5;
    doc::Json adj = adjustmentNode("adj", {{"invert", {{"enabled", true}}}});
    // The clip ties the invert to the base's own pixels before opacity is applied. Inverting the
    // finished composite instead would turn the pink (255, 128, 128) into (0, 127, 127), not the
    // light cyan expected below.
    adj["clipTo"] = "base";
    Rendered r = render(pageOf(doc::Json::array({base, adj})));
    // Inverted red is cyan, composited at the base's opacity over white.
    EXPECT_TRUE(pixelNear(r.image, 20, 15, 0xff80ffffu, 1));
    EXPECT_TRUE(pixelNear(r.image, 5, 5, 0xffffffffu, 0)); // the page is untouched
    EXPECT_EQ(r.report.adjustmentLayersApplied, 1);
}

TEST(SceneAdjustments, InsideAnIsolatedGroupOnlyItsLayerIsAdjusted) {
    doc::Json under = rectNode("under", 0, 0, 40, 30, "#000000");
    // The half opacity makes the group composite as a layer of its own, which is what keeps the
    // adjustment away from "under".
    doc::Json group = {{"id", "g"},   {"kind", "group"}, {"x", 0},        {"y", 0},
                       {"width", 40}, {"height", 30},    {"opacity", 0.5}};
    doc::Json inside = rectNode("in", 0, 0, 20, 30, "#ffffff");
    inside["parentId"] = "g";
    doc::Json adj = adjustmentNode("adj", {{"invert", {{"enabled", true}}}});
    adj["parentId"] = "g";
    Rendered r = render(pageOf(doc::Json::array({under, group, inside, adj})));
    // Without the invert, half-transparent white over black would show mid grey here.
    EXPECT_TRUE(pixelNear(r.image, 10, 15, 0xff000000u, 1)); // white inverted to black
    // The group has no child at x 30, so its layer is transparent there even though the
    // adjustment's box covers it. An invert that reached the backdrop would lighten this pixel.
    EXPECT_TRUE(pixelNear(r.image, 30, 15, 0xff000000u, 1)); // the black backdrop not inverted
}

TEST(SceneAdjustments, NodeAdjustmentsAndLiveFilters) {
    doc::Json n = rectNode("n", 10, 10, 20, 10, "#ff0000");
    // Here the adjustment belongs to the node itself, so it affects the node's pixels and leaves
    // the page around it white.
    n["adjustments"] = {{"invert", {{"enabled", true}}}};
    Rendered inverted = render(pageOf(doc::Json::array({n})));
    EXPECT_TRUE(pixelNear(inverted.image, 20, 15, 0xff00ffffu, 1));
    EXPECT_TRUE(pixelNear(inverted.image, 5, 5, 0xffffffffu, 0));

    // A half-opacity sepia filter lands halfway between the colour and its sepia tone.
    n["adjustments"] = {
        {"liveFilters", {{{"kind", "sepia"}, {"opacity", 0.5}, {"params", {{"value", 100}}}}}}};
    Rendered sepia = render(pageOf(doc::Json::array({n})));
    // Sepia of pure red is the red column of the sepia matrix. Averaged with (1, 0, 0) it gives
    // about (178, 44, 35).
    Rgb s{0.393, 0.349, 0.272};
    EXPECT_TRUE(pixelNear(sepia.image, 20, 15, opaque({(1 + s.r) / 2, s.g / 2, s.b / 2}), 2));

    // A blur filter spreads the node over its edges.
    n["adjustments"] = {{"liveFilters", {{{"kind", "blur"}, {"params", {{"value", 20}}}}}}};
    Rendered blurred = render(pageOf(doc::Json::array({n})));
    // One column left of the box, which starts at x 10. Blue is the channel to watch: 255 on the
    // white page and 0 in the red node, so a value between the two bounds means a mix.
    uint32_t edge = pixelAt(blurred.image, 9, 15);
    EXPECT_LT(int(edge & 255), 250); // red reached outside the box
    EXPECT_GT(int(edge & 255), 5);
}

TEST(SceneAdjustments, NoiseIsTheSameOnEveryRepaint) {
    doc::Json base = rectNode("base", 0, 0, 40, 30, "#808080");
    doc::Json adj = adjustmentNode("adj", {{"noise", {{"value", 60}}}});
    auto page = pageOf(doc::Json::array({base, adj}));
    // Two complete renders, so noise that depended on a clock or a running random state would
    // differ between them.
    Rendered a = render(page), b = render(page);
    EXPECT_EQ(a.image, b.image);
    int changed = 0;
    for (int x = 0; x < 40; ++x)
        changed += pixelAt(a.image, x, 15) != 0xff808080u;
    // Guards the comparison above: two images without any noise would be equal as well. More than
    // half of the row has to change.
    EXPECT_GT(changed, 20);
}

} // namespace

namespace {

// Flat greys, a small step in grey, colour, a hard black square and a ramp: every filter
// finds something to change in it.
std::vector<doc::Json> detailedScene() {
    // The ramp fills the bottom strip with greys from black to white, while the step in the list
    // below differs from its surroundings by just 12 levels (0x80 to 0x8c).
    doc::Json ramp =
        rectNode("ramp", 0, 22, 40, 8, "linear-gradient(90deg, #000000 0%, #ffffff 100%)");
    return {rectNode("grey", 0, 0, 20, 22, "#808080"), rectNode("step", 5, 5, 6, 6, "#8c8c8c"),
            rectNode("red", 12, 12, 6, 6, "#ff0000"), rectNode("black", 24, 8, 10, 10, "#000000"),
            ramp};
}

TEST(SceneAdjustments, EveryLiveFilterKindChangesTheImage) {
    std::vector<doc::Json> nodes = detailedScene();
    Rendered plain = render(pageOf(doc::Json(nodes)));
    // The list is kept by hand, so a new filter kind is covered once its name is added here.
    const char* kinds[] = {"blur",        "sharpen", "clarity",  "highPass",    "motionBlur",
                           "noise",       "clouds",  "pixelate", "posterize",   "solarize",
                           "halftone",    "emboss",  "median",   "bloom",       "zoomBlur",
                           "twirl",       "denoise", "defringe", "hazeRemoval", "diffuseGlow",
                           "unsharpMask", "sepia",   "vignette"};
    for (const char* kind : kinds) {
        std::vector<doc::Json> withFilter = nodes;
        // The filter sits in an adjustment layer on top of the whole scene, so it sees the edges
        // between the shapes as well as their insides.
        withFilter.push_back(adjustmentNode(
            "adj", {{"liveFilters", {{{"kind", kind}, {"params", {{"value", 60}}}}}}}));
        auto page = pageOf(doc::Json(withFilter));
        Rendered r = render(page);
        EXPECT_EQ(r.report.adjustmentLayersApplied, 1) << kind;
        EXPECT_TRUE(r.report.adjustmentFailures.empty()) << kind;
        int changed = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                changed += pixelAt(r.image, x, y) != pixelAt(plain.image, x, y);
        // A single differing pixel is enough. This shows that the kind is recognised and does
        // something, not that its result is right.
        EXPECT_GT(changed, 0) << kind;
        // Renders the page again to catch kinds whose pattern would depend on anything besides the
        // page.
        EXPECT_EQ(render(page).image, r.image) << kind << " differs between repaints";
    }
}

TEST(SceneAdjustments, HighPassAndPixelateByTheirDefinitions) {
    // High pass of a flat colour is mid grey: nothing differs from its blur.
    Rendered flat =
        render(pageOf(doc::Json::array({rectNode("c", 0, 0, 40, 30, "#3366cc"),
                                        adjustmentNode("adj", {{"highPass", {{"value", 50}}}})})));
    // A zero difference is stored around the middle of the range, 127 or 128, hence the tolerance
    // of 1.
    EXPECT_TRUE(pixelNear(flat.image, 20, 15, 0xff7f7f7fu, 1));

    // Pixelate at 60: 14-pixel cells; the cell over x 14..27 is 6 black and 8 white columns.
    Rendered cells =
        render(pageOf(doc::Json::array({rectNode("b", 0, 0, 20, 30, "#000000"),
                                        adjustmentNode("adj", {{"pixelate", {{"value", 60}}}})})));
    // 8 white columns of 14 average to 255 * 8 / 14 = 145.7, which is 0x92.
    EXPECT_TRUE(pixelNear(cells.image, 15, 5, 0xff929292u, 1));
    // The neighbouring cells, x 0..13 and x 28 onwards, each hold one colour, so their average is
    // exact and needs no tolerance.
    EXPECT_TRUE(pixelNear(cells.image, 3, 5, 0xff000000u, 0));
    EXPECT_TRUE(pixelNear(cells.image, 30, 5, 0xffffffffu, 0));
}

} // namespace

namespace {

TEST(SceneAdjustments, LayerBlendModeMixesTheAdjustedColourWithTheOriginal) {
    // Multiply of the inverted grey (0x7f) over the grey (0x80): about a quarter.
    doc::Json adj = adjustmentNode("adj", {{"invert", {{"enabled", true}}}});
    adj["blendMode"] = "multiply";
    Rendered r = render(pageOf(doc::Json::array({rectNode("g", 0, 0, 40, 30, "#808080"), adj})));
    // 127 * 128 / 255 is 63.7, stored as 0x40. With normal blending the plain inverted grey 0x7f
    // would show instead.
    EXPECT_TRUE(pixelNear(r.image, 20, 15, 0xff404040u, 1));
}

} // namespace

// A record's adjustments are prepared once and applied on every frame: the prepared form
// gives the bytes of a fresh read each time it runs.
TEST(SceneAdjustments, PreparedAdjustmentsApplyLikeAFreshReadEveryTime) {
    // Mixes colour changes, a blur and a live filter, so that the prepared form has to carry
    // several sorts of step in the right order.
    doc::Json record = {{"brightness", {{"value", 20}}},
                        {"invert", {{"enabled", true}}},
                        {"blur", {{"value", 2}}},
                        {"hueSaturation", {{"hue", 40}, {"saturation", 30}}},
                        {"liveFilters", {{{"kind", "sepia"}, {"enabled", true}, {"params", {{"value", 60}}}}}}};
    // A colour gradient at alpha 200, so position and translucency both matter. The format is
    // premultiplied, which is why the pixels are too.
    QImage source(24, 16, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) source.setPixel(x, y, qPremultiply(qRgba(x * 10, y * 15, 90, 200)));
    using canvas::AdjustmentOutcome;
    using canvas::applyAdjustments;
    auto program = canvas::prepareAdjustments(record);
    QImage fresh = source.copy();
    // The reference result, read straight from the record. The settings in braces have to be the
    // same in the loop below, or the images could not be compared.
    AdjustmentOutcome expected = applyAdjustments(fresh, record, {1, 7, std::nullopt});
    // Runs one prepared program repeatedly: a run that altered its state would show up in a later
    // frame.
    for (int frame = 0; frame < 3; ++frame) {
        // The adjustments work in place, so each frame starts from its own copy of the source.
        QImage again = source.copy();
        AdjustmentOutcome got = canvas::applyPreparedAdjustments(again, *program, {1, 7, std::nullopt});
        EXPECT_EQ(got.applied, expected.applied);
        EXPECT_EQ(again, fresh) << "frame " << frame;
    }
    // Makes sure that the comparison covered real work; if nothing had applied, all the images
    // would match trivially.
    EXPECT_GE(expected.applied, 4);
}
