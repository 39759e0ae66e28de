// The scene painter on small documents, with expected pixels worked out from the
// compositing formulas.

#include "canvas/text/text_geometry.h"
#include "scene_test_support.h"
#include "text/gui_app.h"

#include "canvas/render/blend_modes.h"

#include <QPainter>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// Straight source-over of a colour at alpha a over an opaque backdrop, per channel.
uint32_t over(uint32_t backdrop, uint32_t colour, double a) {
    // Alpha starts at 255 and is never mixed, since the backdrop is taken as opaque. Each channel
    // is weighted in 0..255 with `a` in 0..1, so a rounded result cannot spill into its neighbour.
    // Red at 0.5 over white gives 255 for red and 127.5, rounded up to 128, for green and blue:
    // 0xffff8080.
    uint32_t out = 0xff000000u;
    for (int s : {0, 8, 16}) {
        double b = (backdrop >> s) & 255, c = (colour >> s) & 255;
        out |= uint32_t(std::lround(c * a + b * (1 - a))) << s;
    }
    return out;
}

TEST(ScenePainter, FixedPageBackgroundFillsThePage) {
    auto page = pageOf(doc::Json::array(), 20, 10, "#336699");
    Rendered r = render(page);
    // The size is asserted first, so the loop below cannot read outside the image. Tolerance 0
    // leaves no room for rounding in a plain background fill.
    ASSERT_EQ(r.image.size(), QSize(20, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_TRUE(pixelNear(r.image, x, y, 0xff336699u, 0));
}

TEST(ScenePainter, TransparentPageStaysTransparentOrShowsCheckerboardOnScreen) {
    auto page = pageOf(doc::Json::array(), 32, 16, "transparent");
    Rendered r = render(page);
    // A premultiplied pixel of 0 means zero alpha as well as zero colour, so this tells a
    // transparent page from one painted black.
    EXPECT_EQ(pixelAt(r.image, 3, 3), 0u);
    RenderOptions o;
    o.doc = &page;
    o.stageWidth = 32;
    o.stageHeight = 16;
    o.checkerboardTransparent = true;
    // QImage leaves its pixels uninitialised here, so the values checked below have to be written
    // by paintScene itself.
    QImage img(32, 16, QImage::Format_ARGB32_Premultiplied);
    paintScene(img, o);
    EXPECT_EQ(pixelAt(img, 3, 3), 0xffffffffu);  // cell (0, 0)
    EXPECT_EQ(pixelAt(img, 11, 3), 0xffe3e3e3u); // cell (1, 0)
    // Cell (1, 1) is white again: the shade follows the parity of column plus row, so this sample
    // tells a checkerboard from vertical stripes.
    EXPECT_EQ(pixelAt(img, 11, 11), 0xffffffffu);
}

// At scale 2 the rect's page range 5..15 becomes device pixels 10..29 on both axes. The samples
// sit on both sides of that range: 9 and 30 must be pure white, 29 must already have the full
// half-opacity mix, 0xffff8080, with no soft edge.
TEST(ScenePainter, OpacityAndScaleOfASolidRect) {
    doc::Json n = rectNode("a", 5, 5, 10, 10, "#ff0000");
    n["opacity"] = 0.5;
    auto page = pageOf(doc::Json::array({n}));
    Rendered r = render(page, 2);
    ASSERT_EQ(r.image.size(), QSize(80, 60));
    EXPECT_TRUE(pixelNear(r.image, 15, 15, over(0xffffffffu, 0xffff0000u, 0.5)));
    EXPECT_TRUE(pixelNear(r.image, 9, 15, 0xffffffffu, 0)); // left of the rect at 2x
    EXPECT_TRUE(pixelNear(r.image, 29, 29, over(0xffffffffu, 0xffff0000u, 0.5)));
    EXPECT_TRUE(pixelNear(r.image, 30, 30, 0xffffffffu, 0));
    EXPECT_EQ(r.report.nodesPainted, 1);
}

// Node blend modes go through the kernels: the pixel equals the kernel applied to the
// backdrop, for a native and a custom mode.
TEST(ScenePainter, NodeBlendModesUseTheKernels) {
    for (const char* mode : {"multiply", "linear-burn", "difference", "hue", "divide"}) {
        doc::Json base = rectNode("base", 0, 0, 40, 30, "#4080c0");
        doc::Json top = rectNode("top", 10, 10, 10, 10, "#c06020");
        top["blendMode"] = mode;
        auto page = pageOf(doc::Json::array({base, top}));
        Rendered r = render(page);
        // `want` starts as the backdrop and blendSpan overwrites it with the blended result, so it
        // has to be set afresh for each mode. For multiply the channels come to about 64 * 192 /
        // 255 = 48, 128 * 96 / 255 = 48 and 192 * 32 / 255 = 24. Both colours are opaque, so no
        // opacity enters the comparison.
        uint32_t want = 0xff4080c0u, src = 0xffc06020u;
        blendSpan(blendModeFromName(mode), &want, &src, nullptr, 1, 15, 15);
        EXPECT_TRUE(pixelNear(r.image, 15, 15, want, 1)) << mode;
        EXPECT_TRUE(pixelNear(r.image, 5, 5, 0xff4080c0u, 0)) << mode;
    }
}

// Members are composited with each other at full strength and the group's opacity is applied once
// to the result. `a` spans x 5..25 and `b` 15..35, so x = 20 lies in the overlap. There the right
// answer is (128, 255, 128); fading each member on its own would let blue through and give about
// (64, 192, 128).
TEST(ScenePainter, IsolatedGroupCompositesItsMembersOnce) {
    doc::Json group = {{"id", "g"},   {"kind", "group"}, {"x", 0},        {"y", 0},
                       {"width", 40}, {"height", 30},    {"opacity", 0.5}};
    doc::Json a = rectNode("a", 5, 5, 20, 20, "#0000ff");
    doc::Json b = rectNode("b", 15, 5, 20, 20, "#00ff00");
    a["parentId"] = "g";
    b["parentId"] = "g";
    auto page = pageOf(doc::Json::array({group, a, b}));
    Rendered r = render(page);
    // The overlap shows only the top member at half opacity, not green over blue.
    EXPECT_TRUE(pixelNear(r.image, 20, 10, over(0xffffffffu, 0xff00ff00u, 0.5)));
    EXPECT_TRUE(pixelNear(r.image, 8, 10, over(0xffffffffu, 0xff0000ffu, 0.5)));
}

// The base is a circle of radius 10 around (10, 10). Pixel (1, 1) is inside its bounding box, but
// its centre is about 12 units from the circle's centre, so it tells clipping to the shape from
// clipping to the box. The black base must be fully hidden under the red node at (10, 10).
TEST(ScenePainter, ClipToKeepsTheClippedNodeInsideItsBase) {
    doc::Json base = {{"id", "base"}, {"kind", "ellipse"}, {"x", 0},           {"y", 0},
                      {"width", 20},  {"height", 20},      {"fill", "#000000"}};
    doc::Json clipped = rectNode("c", 0, 0, 40, 30, "#ff0000");
    clipped["clipTo"] = "base";
    auto page = pageOf(doc::Json::array({base, clipped}));
    Rendered r = render(page);
    EXPECT_TRUE(pixelNear(r.image, 10, 10, 0xffff0000u, 0)); // inside the ellipse
    EXPECT_TRUE(pixelNear(r.image, 1, 1, 0xffffffffu, 0));   // inside the rect, outside base
    EXPECT_TRUE(pixelNear(r.image, 30, 20, 0xffffffffu, 0));
}

// A frame covering x 10..30 and y 5..25. Its own fill is transparent, so the colours seen in the
// tests below come from the child or the page. `clip` sets whether content outside that box is cut
// off.
doc::Json frameNode(bool clip) {
    doc::Json f = {{"id", "f"},          {"kind", "group"}, {"isFrame", true},
                   {"frame", true},      {"x", 10},         {"y", 5},
                   {"width", 20},        {"height", 20},    {"fill", "transparent"},
                   {"clipContent", clip}};
    return f;
}

// The child covers the whole page, and (2, 2) lies outside the frame. Seeing green there with
// clipping off also shows that a child's x and y are page coordinates: measured from the frame's
// corner, the child would start at (10, 5) and miss that pixel.
TEST(ScenePainter, FramesClipTheirContentUnlessTold) {
    for (bool clip : {true, false}) {
        doc::Json child = rectNode("c", 0, 0, 40, 30, "#00aa00");
        child["parentId"] = "f";
        auto page = pageOf(doc::Json::array({frameNode(clip), child}));
        Rendered r = render(page);
        EXPECT_TRUE(pixelNear(r.image, 15, 10, 0xff00aa00u, 0));
        EXPECT_TRUE(pixelNear(r.image, 2, 2, clip ? 0xffffffffu : 0xff00aa00u, 0)) << clip;
    }
}

// The child spans x 14..26, so its shadow, moved by 10, spans 24..36 while the frame ends at 30.
// Only the shadow crosses the edge, which shows that effects are clipped along with the node that
// casts them. Blur 0 keeps the shadow's sides sharp enough for near-exact colours.
TEST(ScenePainter, ShadowCrossingTheFrameEdgeIsClipped) {
    doc::Json child = rectNode("c", 14, 9, 12, 12, "#0000ff");
    child["parentId"] = "f";
    child["effects"] = {{"shadow",
                         {{"enabled", true},
                          {"color", "#000000"},
                          {"blur", 0},
                          {"offsetX", 10},
                          {"offsetY", 0},
                          {"opacity", 100}}}};
    auto page = pageOf(doc::Json::array({frameNode(true), child}));
    Rendered r = render(page);
    EXPECT_TRUE(pixelNear(r.image, 28, 15, 0xff000000u, 1)); // shadow inside the frame
    EXPECT_TRUE(pixelNear(r.image, 33, 15, 0xffffffffu, 0)); // beyond x = 30: clipped
    EXPECT_TRUE(pixelNear(r.image, 20, 15, 0xff0000ffu, 0)); // the node over its shadow
}

TEST(ScenePainter, StrokeAlignmentPlacesTheStroke) {
    struct Case {
        const char* align;
        int firstDark, lastDark; // x range along row 20 on the rect's left side
    } cases[] = {{"inside", 10, 13}, {"outside", 6, 9}, {"center", 8, 11}};
    for (const Case& c : cases) {
        doc::Json n = rectNode("s", 10, 10, 20, 20, "transparent");
        n["stroke"] = "#000000";
        n["strokeWidth"] = 4;
        n["strokeAlign"] = c.align;
        auto page = pageOf(doc::Json::array({n}));
        Rendered r = render(page);
        for (int x = 4; x <= 15; ++x) {
            bool dark = x >= c.firstDark && x <= c.lastDark;
            EXPECT_TRUE(pixelNear(r.image, x, 20, dark ? 0xff000000u : 0xffffffffu, 1))
                << c.align << " x=" << x;
        }
    }
}

// The stroke is centred on the top side at y = 10, so it covers rows 9 and 10. The scan from 5 to
// 34 stays between the vertical strokes, which cover columns 3..4 and 35..36. Butt caps matter:
// caps that stick out by half the width would shrink each 4 px gap to 2.
TEST(ScenePainter, DashedStrokeLeavesGaps) {
    doc::Json n = rectNode("s", 4, 10, 32, 10, "transparent");
    n["stroke"] = "#000000";
    n["strokeWidth"] = 2;
    n["strokeAlign"] = "center";
    n["strokeDash"] = "dashed"; // [6, 4]
    n["strokeCap"] = "butt";
    auto page = pageOf(doc::Json::array({n}));
    Rendered r = render(page);
    int dark = 0, light = 0;
    for (int x = 5; x < 35; ++x) {
        uint32_t p = pixelAt(r.image, x, 10);
        dark += (p & 0xff) < 40;
        light += (p & 0xff) > 215;
    }
    // The pattern gives roughly 18 dark and 12 light pixels over the 30 scanned. The lower limits
    // leave room for where the first dash starts and for partly covered pixels at dash ends.
    EXPECT_GT(dark, 10);
    EXPECT_GT(light, 6);
}

TEST(ScenePainter, LinearGradientRunsAlongItsAngle) {
    doc::Json n = rectNode("g", 0, 0, 256, 4, "linear-gradient(90deg, #000000 0%, #ffffff 100%)");
    auto page = pageOf(doc::Json::array({n}), 256, 4);
    Rendered r = render(page);
    for (int x : {0, 64, 128, 200, 255}) {
        int v = int(pixelAt(r.image, x, 2) & 0xff);
        // The colour is taken at the pixel's centre, hence the half: x = 128 gives 128.5 / 256 *
        // 255 = 128. An angle of 90deg runs from left to right, so the level rises with x.
        EXPECT_NEAR(v, (x + 0.5) / 256 * 255, 2.5) << x;
    }
}

// The radius is half the box, 20 px. Pixel (20, 20) has its centre about 0.7 px from the middle,
// giving a level near 246; (20, 1) is about 18.5 px out, 0.93 of the way, giving about 19. The
// limits of 240 and 30 allow for that half-pixel offset.
TEST(ScenePainter, RadialGradientIsLightestAtItsCentre) {
    doc::Json n = rectNode("g", 0, 0, 40, 40,
                           "radial-gradient(ellipse 50% 50% at 50% 50%, #ffffff 0%, #000000 100%)");
    auto page = pageOf(doc::Json::array({n}), 40, 40);
    Rendered r = render(page);
    int centre = int(pixelAt(r.image, 20, 20) & 0xff), edge = int(pixelAt(r.image, 20, 1) & 0xff);
    EXPECT_GT(centre, 240);
    EXPECT_LT(edge, 30);
}

// "ellipse 25% 50%" on a 200 x 40 box: radii of 50 and 20 px, so the colour at a point
// depends on its distance scaled per axis, not on one circle.
TEST(ScenePainter, RadialGradientIsTheEllipseItsGeometryGives) {
    doc::Json n = rectNode("g", 0, 0, 200, 40,
                           "radial-gradient(ellipse 25% 50% at 50% 50%, #000000 0%, #ffffff 100%)");
    auto page = pageOf(doc::Json::array({n}), 200, 40);
    Rendered r = render(page);
    // Pixel (125, 20) is 25.5 px out on the 50 px radius, a share of 0.51; (100, 30) is 10.5 px
    // out on the 20 px radius, a share of 0.53. Both land near mid grey. With a circle of radius
    // 50 the second would be only about 54.
    auto level = [&](int x, int y) { return int(pixelAt(r.image, x, y) & 0xff); };
    // Half way out along each axis.
    EXPECT_NEAR(level(125, 20), 128, 12);
    EXPECT_NEAR(level(100, 30), 128, 12);
    // Past the rim on the long axis.
    EXPECT_GT(level(155, 20), 245);
}

// The shadow's box is the node's 10..20 moved by 6, so 16..26: (23, 23) is in the shadow but off
// the node, while (15, 15) must show the node unchanged by its own shadow. In the second half,
// (20, 15) lies at least 9 px from the blurred rect's sides and so stays almost black.
TEST(ScenePainter, DropShadowAndLayerBlur) {
    doc::Json n = rectNode("s", 10, 10, 10, 10, "#0000ff");
    n["effects"] = {{"shadow",
                     {{"enabled", true},
                      {"color", "#000000"},
                      {"blur", 4},
                      {"offsetX", 6},
                      {"offsetY", 6},
                      {"opacity", 100}}}};
    auto page = pageOf(doc::Json::array({n}));
    Rendered r = render(page);
    EXPECT_TRUE(pixelNear(r.image, 15, 15, 0xff0000ffu, 1));
    int shadowCore = int(pixelAt(r.image, 23, 23) & 0xff);
    EXPECT_LT(shadowCore, 120); // darkened by the shadow
    EXPECT_TRUE(pixelNear(r.image, 35, 5, 0xffffffffu, 0));

    doc::Json blurred = rectNode("b", 10, 3, 20, 24, "#000000");
    blurred["layerBlur"] = 3;
    Rendered rb = render(pageOf(doc::Json::array({blurred})));
    int edge = int(pixelAt(rb.image, 10, 15) & 0xff); // exactly on the edge: about half
    EXPECT_NEAR(edge, 128, 30);
    EXPECT_LT(int(pixelAt(rb.image, 20, 15) & 0xff), 20);
}

// Supplies one 2 x 2 picture: red and green on top, blue and black below. Four different corners
// make a flipped or transposed draw show up. bitmapOf gives it for whichever node asks; imageFor
// answers only to "img-1" and otherwise returns a null QImage.
class FakeImages : public ImageSource {
  public:
    FakeImages() : img(2, 2, QImage::Format_ARGB32_Premultiplied) {
        img.setPixel(0, 0, 0xffff0000u);
        img.setPixel(1, 0, 0xff00ff00u);
        img.setPixel(0, 1, 0xff0000ffu);
        img.setPixel(1, 1, 0xff000000u);
    }
    QImage bitmapOf(const doc::Node&) const override { return img; }
    QImage imageFor(std::string_view id) const override { return id == "img-1" ? img : QImage(); }
    QImage img;
};

// Both nodes stretch the 2 x 2 picture to 20 x 20, so source pixel centres land at 5 and 15 in
// each box. The samples lie nearer the corners than those centres, where smoothing between source
// pixels does not mix colours. The fill must be found through its imageId, because FakeImages
// knows no other key.
TEST(ScenePainter, ImageNodesAndImageFillsSampleTheirSource) {
    FakeImages images;
    doc::Json imageNode = {{"id", "i"},    {"kind", "image"},   {"x", 0}, {"y", 0}, {"width", 20},
                           {"height", 20}, {"imageId", "img-1"}};
    doc::Json filled = rectNode("r", 20, 0, 20, 20, "transparent");
    filled["fills"] = doc::Json::array({{{"fill", "url(\"https://example.test/a.png\")"},
                                         {"imageId", "img-1"},
                                         {"imageScaleMode", "stretch"}}});
    auto page = pageOf(doc::Json::array({imageNode, filled}), 40, 20);
    Rendered r = render(page, 1, &images);
    EXPECT_TRUE(pixelNear(r.image, 3, 3, 0xffff0000u, 2));
    EXPECT_TRUE(pixelNear(r.image, 16, 3, 0xff00ff00u, 2));
    EXPECT_TRUE(pixelNear(r.image, 3, 16, 0xff0000ffu, 2));
    EXPECT_TRUE(pixelNear(r.image, 23, 3, 0xffff0000u, 2));
    EXPECT_TRUE(pixelNear(r.image, 37, 17, 0xff000000u, 2));
}

TEST(ScenePainter, HiddenNodesAndNodeSubsetsAreLeftOut) {
    doc::Json a = rectNode("a", 0, 0, 10, 10, "#ff0000");
    doc::Json b = rectNode("b", 10, 0, 10, 10, "#00ff00");
    doc::Json c = rectNode("c", 20, 0, 10, 10, "#0000ff");
    b["visible"] = false;
    auto page = pageOf(doc::Json::array({a, b, c}));
    RenderOptions o;
    o.doc = &page;
    o.stageWidth = 40;
    o.stageHeight = 30;
    // The subset names the hidden node `b` and leaves out the visible `c`, so each exclusion is
    // tested alone: being listed does not bring a hidden node back, and being visible does not get
    // an unlisted one painted.
    o.paintNodeIds = std::unordered_set<std::string>{"a", "b"};
    QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
    paintScene(img, o);
    EXPECT_TRUE(pixelNear(img, 5, 5, 0xffff0000u, 0));
    EXPECT_TRUE(pixelNear(img, 15, 5, 0xffffffffu, 0)); // hidden
    EXPECT_TRUE(pixelNear(img, 25, 5, 0xffffffffu, 0)); // not in the subset
}

// No other node is on the page, so the layer has just the background to work on. Inverting white
// gives 0 in each colour channel while alpha stays 255.
TEST(ScenePainter, AdjustmentLayersAdjustWhatLiesBelow) {
    doc::Json adj = {{"id", "adj"},
                     {"kind", "adjustment"},
                     {"x", 0},
                     {"y", 0},
                     {"width", 40},
                     {"height", 30},
                     {"adjustments", {{"invert", {{"enabled", true}}}}}};
    Rendered r = render(pageOf(doc::Json::array({adj})));
    EXPECT_EQ(r.report.adjustmentLayersApplied, 1);
    EXPECT_TRUE(r.report.adjustmentFailures.empty());
    EXPECT_TRUE(pixelNear(r.image, 5, 5, 0xff000000u, 0)); // the white page inverted
}

// Text through the shared text engine: the glyphs cover what the engine's outline covers,
// the highlight band sits behind them, and the stroke widens the ink.
TEST(ScenePainter, TextIsDrawnFromItsGlyphOutlines) {
    // Qt's font classes need a running QGuiApplication, so this comes before the first text is
    // laid out.
    zuv::canvas::testing::ensureGuiApp();
    auto text = [](doc::Json extra) {
        doc::Json t = {{"id", "t"},         {"kind", "text"},
                       {"x", 10},           {"y", 10},
                       {"width", 120},      {"height", 40},
                       {"text", "HIH"},     {"fontSize", 32},
                       {"fill", "#000000"}, {"fontFamily", "sans-serif"}};
        // Entries in `extra` are set last and so replace a default of the same name; the variants
        // below differ from the plain text in nothing else.
        for (auto& [k, v] : extra.items())
            t[k] = v;
        return pageOf(doc::Json::array({t}), 140, 60);
    };
    // Counts pixels whose 24-bit colour, read as one number, is under `below`. Alpha is masked
    // off, and red, in the highest byte, weighs most: 0x3f3f3f counts as ink at a limit of
    // 0x404040, while yellow 0xffff00 does not.
    auto inkCount = [](const QImage& img, uint32_t below) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xffffff) < below;
        return n;
    };
    Rendered plain = render(text({}));
    int ink = inkCount(plain.image, 0x404040);
    EXPECT_GT(ink, 150) << "glyph pixels are painted";
    // The engine's own outline says where the first "H" stands: its left stem is inked.
    QRectF glyphs = zuv::canvas::textGeometry(*doc::Node::make(text({}).nodes[0]->json()))
                        .glyphs.boundingRect();
    // The outline is measured from the node's own corner, so the node's x and y of 10 are added to
    // reach page pixels. Two pixels in from the left edge falls within the stem and not on its
    // antialiased border.
    EXPECT_LT(plain.image.pixel(int(10 + glyphs.left() + 2), int(10 + glyphs.center().y())) &
                  0xffffff,
              0x404040u);
    EXPECT_TRUE(pixelNear(plain.image, 135, 5, 0xffffffffu, 0)) << "nothing outside the text";

    Rendered stroked = render(text({{"stroke", "#000000"}, {"strokeWidth", 4}}));
    EXPECT_GT(inkCount(stroked.image, 0x404040), ink + 100);

    Rendered highlighted = render(text({{"highlight", "#ffff00"}}));
    // Between the letters the band shows; the letters stay black over it.
    int yellow = 0;
    for (int x = 10; x < 60; ++x)
        yellow += highlighted.image.pixel(x, 30) == 0xffffff00u;
    EXPECT_GT(yellow, 5);
    // An unchanged ink count shows the order of painting: a band drawn over the glyphs would hide
    // them and lower the count.
    EXPECT_EQ(inkCount(highlighted.image, 0x404040), ink);
}

TEST(ScenePainter, RotatedEllipseMatchesQPainterReference) {
    doc::Json n = {{"id", "e"},   {"kind", "ellipse"}, {"x", 8},         {"y", 6},
                   {"width", 24}, {"height", 14},      {"rotation", 30}, {"fill", "#202020"}};
    auto page = pageOf(doc::Json::array({n}), 40, 30);
    Rendered r = render(page);
    QImage ref(40, 30, QImage::Format_ARGB32_Premultiplied);
    ref.fill(0xffffffffu);
    {
        QPainter p(&ref);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving to the box's centre, (8 + 12, 6 + 7) = (20, 13), has to come before the rotation.
        // The other order would swing the centre itself around the page origin. The ellipse is
        // then drawn around (0, 0).
        p.translate(20, 13);
        p.rotate(30);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#202020"));
        p.drawEllipse(QRectF(-12, -7, 24, 14));
    }
    int maxDiff = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            maxDiff = std::max(maxDiff, std::abs(int(pixelAt(r.image, x, y) & 0xff) -
                                                 int(pixelAt(ref, x, y) & 0xff)));
    // The two rasterisers may weigh partly covered edge pixels differently. Dark 32 against white
    // 255 is a range of 223, so 40 allows about 18 % of coverage; a wrong angle or centre would
    // give far larger differences.
    EXPECT_LE(maxDiff, 40);
    EXPECT_TRUE(pixelNear(r.image, 20, 13, 0xff202020u, 0));
}

} // namespace

namespace {

// The direct solid path against the plain mask path: the same pixels.
TEST(ScenePainter, DirectSolidFillsMatchTheMaskPathExactly) {
    // Fractional positions, a rotation, a rounded corner and the 1.37 zoom produce many partly
    // covered pixels, where two ways of filling would most easily differ by a rounding step.
    // Opacity and the blend modes are mixed in for the same reason.
    doc::Json a = rectNode("a", 3.3, 4.7, 20.2, 11.6, "#ff8000");
    a["opacity"] = 0.7;
    a["rotation"] = 17;
    doc::Json b = {{"id", "b"},           {"kind", "ellipse"},    {"x", 12.5},
                   {"y", 6.25},           {"width", 21.5},        {"height", 17},
                   {"fill", "#2060c0b0"}, {"blendMode", "screen"}};
    doc::Json c = rectNode("c", 20, 2, 15, 25, "#10a040");
    c["cornerRadius"] = 6;
    c["blendMode"] = "linear-burn";
    auto page = pageOf(doc::Json::array({a, b, c}));
    RenderOptions o;
    o.doc = &page;
    o.stageWidth = 40;
    o.stageHeight = 30;
    o.viewport.zoom = 1.37;
    // `plain` begins as a copy sharing data with `fast`; QImage detaches on the first write, so
    // the two renders do not overwrite each other. Both use the same options except for
    // directSolidFills, so any difference comes from the fill path.
    QImage fast(deviceSize(o), QImage::Format_ARGB32_Premultiplied), plain = fast;
    paintScene(fast, o);
    o.directSolidFills = false;
    paintScene(plain, o);
    EXPECT_EQ(fast, plain);
}

} // namespace

namespace {

// Opacity decides how many pixels are painted, not how strongly. Two renders of one page must
// match exactly, so the choice of pixels may not depend on state that changes between calls.
TEST(ScenePainter, DissolveAtHalfOpacityShowsAboutHalfThePixelsTheSameEachTime) {
    doc::Json n = rectNode("d", 0, 0, 40, 30, "#ff0000");
    n["opacity"] = 0.5;
    n["blendMode"] = "dissolve";
    auto page = pageOf(doc::Json::array({n}));
    Rendered a = render(page), b = render(page);
    EXPECT_EQ(a.image, b.image);
    int red = 0, white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint32_t p = pixelAt(a.image, x, y);
            red += p == 0xffff0000u;
            white += p == 0xffffffffu;
        }
    EXPECT_EQ(red + white, 1200); // every pixel is one or the other, nothing blended
    // Allows 504 to 696 red pixels out of 1200, since the pattern need not hit exactly half.
    EXPECT_NEAR(red / 1200.0, 0.5, 0.08);
}

} // namespace

// A page's own fill layers lie over its background and under its nodes.
TEST(ScenePainterPage, OwnFillsDrawOverTheBackgroundUnderTheNodes) {
    doc::PageDocument page = pageOf(
        doc::Json::array({rectNode("a", 10, 10, 10, 10, "#0000ff")}), 40, 30);
    // The hidden second fill is opaque green from end to end, so painting it by mistake would
    // cover the red at (2, 2). The visible one gives 255 * 0.5 = 128 for green and blue over
    // white. At (15, 15) the opaque node must hide both.
    page.header["fills"] = doc::Json::array(
        {{{"fill", "#ff0000"}, {"opacity", 0.5}},
         {{"fill", "linear-gradient(90deg, #00ff00 0%, #00ff00 100%)"}, {"visible", false}}});
    Rendered r = render(page);
    EXPECT_TRUE(pixelNear(r.image, 2, 2, 0xffff8080u, 2)); // half red over white
    EXPECT_TRUE(pixelNear(r.image, 15, 15, 0xff0000ffu, 0));
}
