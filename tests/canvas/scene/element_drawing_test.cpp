/*
 * Builds small scenes by hand, renders them with frameOf and checks chosen pixels, so that drawing
 * rules are tested by their visible result. Tests usually start from box, put the element on a
 * white stage with oneElement, and change one property at a time. Sample points are chosen from
 * the shape's geometry, mostly well away from antialiased edges, so exact colours can be compared.
 * Where a pixel would say too little, the helpers behind the drawing (depthOffsets,
 * elementNoiseDots, anchorFactors, textStrokeOffsets) are called directly and their numbers are
 * checked. The last test feeds in NaN, infinite and huge values and asks only for a complete
 * frame.
 */
#include "element_test_support.h"

#include "canvas/scene/element_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zuv;
using namespace zuv::canvas;
using canvas::testing::elementById;
using canvas::testing::frameOf;
using canvas::testing::KeyedImages;
using canvas::testing::pageOf;
using canvas::testing::sameColour;
using canvas::testing::sceneOf;
using canvas::testing::twoColourImage;

namespace {

const QColor kWhite("#ffffff"), kRed("#ff0000"), kBlue("#0000ff"), kBlack("#000000");

// One element (no parent) on a white 100 x 100 stage.
RenderScene oneElement(const RenderElement& e) {
    RenderScene scene;
    scene.backgroundColor = "#ffffff";
    // With the grid off, a pixel that no element covers is plain white and can be compared with
    // kWhite exactly.
    scene.gridMode = "none";
    scene.elements.push_back(e);
    return scene;
}

RenderElement box(const std::string& id, QRectF bounds, const char* fill = "#ff0000") {
    RenderElement e;
    e.id = id;
    e.shape = "rect";
    e.bounds = bounds;
    // The three empty places are those where ImageFillFitsAndAnchors passes an image key, a fit
    // and an anchor. Left empty, the fill is a plain colour.
    e.fills.push_back({fill, 1, {}, {}, {}, nullptr});
    return e;
}

int grey(const QImage& img, int x, int y) {
    // For a neutral colour qGray returns the channel value itself, so black reads 0 and white 255,
    // and the thresholds below are on that scale.
    return qGray(img.pixel(x, y));
}

} // namespace

TEST(ElementDrawing, RotationAndMirroringAboutTheCentre) {
    RenderElement bar = box("bar", QRectF(20, 45, 60, 10));
    RenderElement tri = box("tri", QRectF(20, 20, 60, 60), "#0000ff");
    tri.shape = "triangle";
    struct Case {
        const char* name;
        RenderElement e;
        QPoint inside, outside;
    };
    RenderElement turned = bar;
    // The bar covers x 20 to 80 and y 45 to 55, with its centre at (50, 50). After a quarter turn
    // it covers x 45 to 55 and y 20 to 80, so (50, 25) becomes inside and (25, 50) outside.
    turned.rotation = 90;
    RenderElement flippedTri = tri;
    // Mirroring about y = 50 moves the wide base from the bottom of the box to the top, so the two
    // sample points of the upright triangle swap roles.
    flippedTri.flipY = true;
    const Case cases[] = {
        {"plain bar", bar, QPoint(25, 50), QPoint(50, 30)},
        {"bar turned a quarter", turned, QPoint(50, 25), QPoint(25, 50)},
        {"triangle apex up", tri, QPoint(22, 78), QPoint(22, 22)},
        {"triangle mirrored vertically", flippedTri, QPoint(22, 22), QPoint(22, 78)},
    };
    for (const Case& c : cases) {
        const QImage img = frameOf(oneElement(c.e));
        // The cases mix red and blue fills, so the inside point is only required to differ from
        // the background.
        EXPECT_NE(img.pixelColor(c.inside), kWhite) << c.name;
        EXPECT_EQ(img.pixelColor(c.outside), kWhite) << c.name;
    }
}

TEST(ElementDrawing, BackgroundBlurSoftensWhatLiesBehindTheClosedShapeOnly) {
    // Black left half, white right half; a glass pane over the boundary.
    RenderElement left = box("left", QRectF(0, 0, 50, 100), "#000000");
    // The pane is not made with box, because a solid fill would cover the blurred backdrop that
    // this test has to see.
    RenderElement pane;
    pane.id = "pane";
    pane.shape = "rect";
    pane.bounds = QRectF(30, 30, 40, 40);
    pane.backgroundBlur = 20;
    RenderScene scene = oneElement(left);
    scene.elements.push_back(pane);
    const QImage img = frameOf(scene);
    // The samples lie within three pixels of the boundary at x = 50, where a sharp edge would give
    // exactly 0 and 255. The limits 40 and 215 are equally far from those ends.
    EXPECT_GT(grey(img, 48, 50), 40) << "black just left of the edge lightened under the pane";
    EXPECT_LT(grey(img, 52, 50), 215) << "white just right of the edge darkened under the pane";
    EXPECT_EQ(grey(img, 48, 20), 0) << "outside the pane the edge stays sharp";
    EXPECT_EQ(grey(img, 52, 20), 255);

    // An open path has no inside to show the blurred backdrop through.
    pane.shape = "path";
    pane.pathData = "M 0 0 L 40 40";
    pane.pathClosed = false;
    // The scene holds its own copy of the pane, so the changed pane has to be stored again before
    // the next frame.
    scene.elements.back() = pane;
    const QImage open = frameOf(scene);
    EXPECT_EQ(grey(open, 48, 50), 0);
    EXPECT_EQ(grey(open, 52, 50), 255);
}

TEST(ElementDrawing, DepthStampsTowardsTheAngle) {
    struct Case {
        double angle;
        QPoint stamped, clear;
    };
    // The y axis points down, so 90 degrees stamps downwards. The box ends at 60 and the depth is
    // 10, so at angle 0 the stamps reach x = 70: (65, 50) is blue, while (35, 50) on the other
    // side stays white.
    const Case cases[] = {
        {0, QPoint(65, 50), QPoint(35, 50)},
        {90, QPoint(50, 65), QPoint(50, 35)},
        {180, QPoint(35, 50), QPoint(65, 50)},
    };
    for (const Case& c : cases) {
        RenderElement e = box("d", QRectF(40, 40, 20, 20));
        e.depth = {true, 10, c.angle, "#0000ff"};
        const QImage img = frameOf(oneElement(e));
        EXPECT_EQ(img.pixelColor(c.stamped), kBlue) << c.angle;
        EXPECT_EQ(img.pixelColor(c.clear), kWhite) << c.angle;
        EXPECT_EQ(img.pixelColor(50, 50), kRed) << "the element stays over its stamps";
    }
    // The offsets run from the farthest to the nearest, in steps of one for a whole depth.
    EXPECT_EQ(depthOffsets({true, 3, 0, "#000"}),
              (std::vector<QPointF>{QPointF(3, 0), QPointF(2, 0), QPointF(1, 0)}));
    // QPointF compares with a tolerance, so the tiny remainder that cos(90 degrees) leaves in x
    // still equals 0.
    EXPECT_EQ(depthOffsets({true, 2.5, 90, "#000"}).front(), QPointF(0, 2.5));
    // The limits of the list: a negative depth gives a single offset at the origin, a huge one
    // stops at 24 offsets, and a disabled depth gives none.
    EXPECT_EQ(depthOffsets({true, -4, 0, "#000"}), (std::vector<QPointF>{QPointF(0, 0)}));
    EXPECT_EQ(depthOffsets({true, 1e9, 0, "#000"}).size(), 24u);
    EXPECT_TRUE(depthOffsets({false, 8, 45, "#000"}).empty());
}

TEST(ElementDrawing, InnerShadowDarkensInsideOnly) {
    // The fill is white, so any darkness inside the box can only come from the shadow.
    RenderElement e = box("s", QRectF(20, 20, 60, 60), "#ffffff");
    e.shadows.push_back({0, 0, 10, 0, 0xff000000u, true});
    const QImage img = frameOf(oneElement(e));
    EXPECT_LT(grey(img, 21, 50), 200) << "dark along the inner edge";
    EXPECT_GT(grey(img, 50, 50), 250) << "light in the middle";
    EXPECT_EQ(grey(img, 18, 50), 255) << "nothing outside";
    // An offset shadow darkens the side it comes from.
    e.shadows[0] = {8, 8, 2, 0, 0xff000000u, true};
    const QImage offset = frameOf(oneElement(e));
    EXPECT_LT(grey(offset, 24, 50), 100);
    EXPECT_GT(grey(offset, 76, 50), 250);
}

TEST(ElementDrawing, LayerBlurSpreadsTheElement) {
    RenderElement e = box("b", QRectF(30, 30, 40, 40));
    const QImage sharp = frameOf(oneElement(e));
    e.layerBlur = 8;
    const QImage blurred = frameOf(oneElement(e));
    EXPECT_EQ(sharp.pixelColor(27, 50), kWhite);
    EXPECT_NE(blurred.pixelColor(27, 50), kWhite);
    EXPECT_NE(blurred.pixelColor(31, 50), kRed) << "the edge is softened";
    // The centre is 20 pixels from the nearest edge, too far for a blur of 8 to bring in any
    // white, so it must remain exactly red.
    EXPECT_EQ(blurred.pixelColor(50, 50), kRed);
}

TEST(ElementDrawing, NoiseIsDeterministicAndOrderedAroundTheLayerBlur) {
    // The generator: hash of the id from 2166136261 + layer x 2654435761, then LCG steps.
    ElementNoise single;
    const auto dots = elementNoiseDots("n1", 0, single, 100, 50);
    // This must be an ASSERT, since the next lines read dots[0], which an empty vector does not
    // have.
    ASSERT_EQ(dots.size(), 52u); // round(5000 / 96)
    EXPECT_NEAR(dots[0].at.x(), 76.48635969962925, 1e-9);
    EXPECT_NEAR(dots[0].at.y(), 40.742911328561604, 1e-9);
    // The layer number is part of the seed, so two equal noise layers on one element do not put
    // their dots in the same places.
    EXPECT_NEAR(elementNoiseDots("n1", 1, single, 100, 50)[0].at.x(), 74.42590305581689, 1e-9);
    // The count is held between 1 and 480: a huge area stops at 480, and a 1 x 1 area, where 1 /
    // 96 rounds to 0, still gets one dot.
    EXPECT_EQ(elementNoiseDots("n1", 0, single, 1e6, 1e6).size(), 480u);
    EXPECT_EQ(elementNoiseDots("n1", 0, single, 1, 1).size(), 1u);
    ElementNoise multi;
    multi.mode = "multicolor";
    multi.opacity = 1;
    multi.density = 1;
    for (const ElementNoiseDot& d : elementNoiseDots("m", 0, multi, 100, 100))
        EXPECT_EQ(d.colour.alpha(), 255);

    RenderElement e = box("grain", QRectF(0, 0, 100, 100), "#ffffff");
    ElementNoise n;
    n.color = "#000000";
    n.size = 1e6; // radius clamps to 3
    e.noise = {n};
    const QImage a = frameOf(oneElement(e));
    const QImage b = frameOf(oneElement(e));
    EXPECT_EQ(a, b) << "the same dots every frame";
    int dark = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            dark += grey(a, x, y) < 128;
    // 100 x 100 / 96 rounds to 104 dots. A disc of radius 3 covers about 28 pixels, but only 10 a
    // dot are asked for, which leaves room for dots that overlap or are cut by the stage edge.
    EXPECT_GT(dark, 104 * 10) << "104 dots of radius 3";
    // The id seeds the generator, so the same noise settings under another id must give another
    // picture.
    e.id = "other";
    EXPECT_NE(frameOf(oneElement(e)), a);

    RenderElement ordered;
    ordered.noise = {ElementNoise{}, ElementNoise{}};
    ordered.noise[0].effectKey = "grain-a";
    ordered.noise[1].effectKey = "grain-b";
    // The place of a layer's effectKey relative to "layer-blur" decides: grain-a stands before it
    // and grain-b after it. If the list has no "layer-blur" entry, as in the last check, the
    // answer is false even for a listed key.
    ordered.effectOrder = {"grain-a", "layer-blur", "grain-b"};
    EXPECT_FALSE(noiseAfterLayerBlur(ordered, 0));
    EXPECT_TRUE(noiseAfterLayerBlur(ordered, 1));
    ordered.effectOrder = {"grain-b"};
    EXPECT_FALSE(noiseAfterLayerBlur(ordered, 1));
}

TEST(ElementDrawing, ImageFillFitsAndAnchors) {
    // 20 x 10: red left half, blue right half; the box is 40 x 40 at (30, 30).
    KeyedImages images;
    images.byKey["img"] = twoColourImage(20, 10, 10, kRed, kBlue);
    struct Case {
        const char* fit;
        const char* anchor;
        QPoint at;
        QColor want;
    };
    // Cover scales by the larger ratio, max(40 / 20, 40 / 10) = 4, giving 80 x 40, of which the
    // box shows 40 columns: the red half at "left", the blue half at "right", the middle at
    // "center". Contain scales by 2 to 40 x 20, so "top" fills y 30 to 50 and "bottom" y 50 to 70.
    // Tiles keep the 20 x 10 size and repeat from the box's corner, so x 30 to 40 is red, 40 to 50
    // blue and 50 to 60 red again.
    const Case cases[] = {
        {"cover", "left", QPoint(65, 50), kRed},   // shows the image's left half only
        {"cover", "right", QPoint(35, 50), kBlue}, // and its right half only
        {"cover", "center", QPoint(35, 50), kRed},       {"cover", "center", QPoint(65, 50), kBlue},
        {"contain", "center", QPoint(50, 35), kWhite}, // 40 x 20 centred: bands above
        {"contain", "center", QPoint(35, 50), kRed},     {"contain", "top", QPoint(35, 35), kRed},
        {"contain", "bottom", QPoint(35, 35), kWhite},   {"fill", "center", QPoint(35, 32), kRed},
        {"fill", "center", QPoint(65, 68), kBlue},       {"tile", "center", QPoint(35, 35), kRed},
        {"tile", "center", QPoint(45, 35), kBlue},       {"tile", "center", QPoint(55, 45), kRed},
        {"none", "center", QPoint(35, 50), kWhite}, // own size, centred: 20 x 10 at (40, 45)
        {"none", "center", QPoint(45, 50), kRed},        {"none", "top-left", QPoint(35, 35), kRed},
        {"none", "bottom-right", QPoint(65, 65), kBlue},
    };
    for (const Case& c : cases) {
        RenderElement e;
        e.id = "img";
        e.shape = "rect";
        e.bounds = QRectF(30, 30, 40, 40);
        e.fills.push_back({"url(img)", 1, "img", c.fit, c.anchor, nullptr});
        const QImage img = frameOf(oneElement(e), 100, 100, &images);
        EXPECT_TRUE(sameColour(img.pixelColor(c.at), c.want))
            << c.fit << " " << c.anchor << " at " << c.at.x() << "," << c.at.y() << ": "
            << img.pixelColor(c.at).name().toStdString();
    }
    const char* anchors[] = {"top-left", "top",         "top-right", "left",        "center",
                             "right",    "bottom-left", "bottom",    "bottom-right"};
    // The names stand row by row in a 3 x 3 grid, so i % 3 is the column and i / 3 the row. For
    // example "left" is index 3 and gives (0, 0.5). Reordering the table would break this.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(anchorFactors(anchors[i]), QPointF(0.5 * (i % 3), 0.5 * (i / 3))) << anchors[i];
}

TEST(ElementDrawing, EllipseArcsRingsPolygonsAndBooleans) {
    struct Case {
        const char* name;
        RenderElement e;
        QPoint filled, empty;
    };
    RenderElement quarter = box("q", QRectF(20, 20, 60, 60));
    quarter.shape = "ellipse";
    quarter.ellipseSweep = 90; // clockwise from the right: the lower right quarter
    RenderElement ring = quarter;
    ring.ellipseSweep = 360;
    // The inner radius is a percentage of the outer one: 50 of a radius of 30 leaves a hole of
    // radius 15. The ring is therefore filled at (50, 25), about 25 from the centre, and empty at
    // the centre itself.
    ring.ellipseInnerRadius = 50;
    RenderElement band = quarter;
    band.ellipseInnerRadius = 50;
    RenderElement diamond = box("d", QRectF(20, 20, 60, 60));
    diamond.shape = "polygon";
    diamond.polygonSides = 4;
    RenderElement rounded = box("r", QRectF(20, 20, 60, 60));
    rounded.shape = "triangle";
    rounded.cornerRadii = {20, 20, 20, 20};
    RenderElement cut = box("b", QRectF(20, 20, 60, 60));
    cut.shape = "boolean";
    cut.booleanOperation = "subtract";
    // Source coordinates are relative to the element's box. Taking x 30 to 60 out of the 60 x 60
    // rect leaves stage x 20 to 50, so (35, 50) is filled and (65, 50) is empty.
    cut.booleanSources = doc::Json::parse(R"([
        {"type": "rect", "x": 0, "y": 0, "w": 60, "h": 60},
        {"type": "rect", "x": 30, "y": 0, "w": 30, "h": 60}])");
    const Case cases[] = {
        {"quarter", quarter, QPoint(60, 60), QPoint(40, 40)},
        {"ring", ring, QPoint(50, 25), QPoint(50, 50)},
        {"band", band, QPoint(70, 70), QPoint(52, 52)},
        {"diamond", diamond, QPoint(50, 50), QPoint(25, 25)},
        {"rounded triangle", rounded, QPoint(50, 70), QPoint(22, 78)},
        {"subtracted", cut, QPoint(35, 50), QPoint(65, 50)},
    };
    for (const Case& c : cases) {
        const QImage img = frameOf(oneElement(c.e));
        EXPECT_EQ(img.pixelColor(c.filled), kRed) << c.name;
        EXPECT_EQ(img.pixelColor(c.empty), kWhite) << c.name;
    }
}

TEST(ElementDrawing, PerSideStrokeWidths) {
    RenderElement e = box("s", QRectF(20, 20, 60, 60), "#ffffff");
    ElementStroke s;
    s.color = "#000000";
    s.width = 4;
    s.align = "inside";
    // The order is top, right, bottom, left, and these widths replace the single width of 4. The
    // right side covers x 70 to 80, so x = 73 is black only if the 10 is used, and y = 78 is white
    // only if the bottom 0 is.
    s.sideWidths = SideWidths{4, 10, 0, 4};
    e.strokes.push_back(s);
    const QImage img = frameOf(oneElement(e));
    EXPECT_EQ(img.pixelColor(50, 22), kBlack); // top, 4 wide
    EXPECT_EQ(img.pixelColor(50, 26), kWhite);
    EXPECT_EQ(img.pixelColor(73, 50), kBlack); // right, 10 wide
    EXPECT_EQ(img.pixelColor(50, 78), kWhite); // no bottom
    EXPECT_EQ(img.pixelColor(22, 50), kBlack); // left
    EXPECT_EQ(img.pixelColor(18, 50), kWhite); // inside only
}

TEST(ElementDrawing, TextStrokesRepeatTheGlyphsRoundACircle) {
    const struct {
        double width;
        size_t k;
    } counts[] = {{0.5, 8}, {2, 8}, {3, 12}, {5.2, 21}, {10, 24}, {0, 0}, {-1, 0}};
    // The expected counts fit four offsets per unit of width, held between 8 and 24: 5.2 gives
    // 20.8 and so 21, 0.5 is raised to 8, and 10 would give 40 but stops at 24. A width of zero or
    // less gives none.
    for (const auto& c : counts) {
        const auto offsets = textStrokeOffsets(c.width);
        ASSERT_EQ(offsets.size(), c.k) << c.width;
        for (const QPointF& o : offsets)
            EXPECT_NEAR(std::hypot(o.x(), o.y()), c.width / 2, 1e-9);
    }
    auto page = pageOf({{{"id", "t"},
                         {"kind", "text"},
                         {"x", 10},
                         {"y", 10},
                         {"width", 80},
                         {"height", 50},
                         {"text", "HH"},
                         {"fontSize", 40},
                         {"fill", "#000000"}}},
                       100, 100);
    RenderScene plain = canvas::testing::sceneOf(page);
    RenderScene stroked = plain;
    for (RenderElement& e : stroked.elements)
        if (e.id == "t")
            e.strokes.push_back({"#ff0000", 1, 4, "center", "butt", "miter", 4, {}, {}, {}, {}});
    const QImage a = frameOf(plain), b = frameOf(stroked);
    int redOnly = 0, blackInB = 0, blackInA = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const QColor pa = a.pixelColor(x, y), pb = b.pixelColor(x, y);
            // Only pixels that were pure white without the stroke are counted, so red on the
            // glyphs or their soft edges does not count as reaching outside.
            redOnly += pb.red() > 200 && pb.green() < 60 && pa == kWhite;
            blackInA += pa == kBlack;
            blackInB += pb == kBlack;
        }
    EXPECT_GT(redOnly, 50) << "the stroke reaches outside the glyphs";
    EXPECT_GT(blackInA, 100);
    // A centred stroke 4 wide also reaches 2 pixels into the glyphs. If it were drawn over the
    // fill, some black pixels would turn red and the counts would differ.
    EXPECT_EQ(blackInB, blackInA) << "the fill is drawn over the stroke";
}

TEST(ElementDrawing, MasksByImageAlphaAndByShape) {
    KeyedImages images;
    // Both halves are black and differ only in alpha, so the result can only come from the alpha
    // channel. Stretched over the box, the opaque half covers x 20 to 50.
    images.byKey["m"] = twoColourImage(2, 2, 1, QColor(0, 0, 0, 255), QColor(0, 0, 0, 0));
    RenderElement alpha = box("a", QRectF(20, 20, 60, 60));
    alpha.maskId = "m";
    alpha.maskType = "alpha";
    const QImage a = frameOf(oneElement(alpha), 100, 100, &images);
    EXPECT_EQ(a.pixelColor(30, 50), kRed);
    EXPECT_EQ(a.pixelColor(70, 50), kWhite) << "the mask's transparent half hides it";

    RenderElement base = box("base", QRectF(20, 20, 60, 60), "#0000ff");
    base.shape = "ellipse";
    base.isMask = true;
    RenderElement clipped = box("c", QRectF(20, 20, 60, 60));
    clipped.maskId = "base";
    clipped.maskType = "clip";
    RenderScene scene = oneElement(base);
    scene.elements.push_back(clipped);
    const QImage c = frameOf(scene);
    EXPECT_EQ(c.pixelColor(50, 50), kRed);
    // The point lies inside the clipped square but about 39 from the centre of the base's circle,
    // whose radius is 30, so only the clip can leave it white.
    EXPECT_EQ(c.pixelColor(22, 22), kWhite) << "outside the base's circle";
    // The frame is read as one run of 10000 pixels. This relies on a 32-bit format, in which a
    // line of 100 pixels takes 400 bytes with no padding.
    EXPECT_EQ(std::count(reinterpret_cast<const QRgb*>(c.constBits()),
                         reinterpret_cast<const QRgb*>(c.constBits()) + 100 * 100, qRgb(0, 0, 255)),
              0)
        << "the mask itself draws nothing";
}

TEST(ElementDrawing, DotsNearThePointerAreHighlightedFromHalfZoom) {
    RenderScene empty;
    empty.backgroundColor = "#ffffff";
    empty.gridMode = "dots";
    // Grey dots and the white background have equal channels, so a lead of 40 in green picks out
    // the highlight alone.
    auto greenish = [](QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; };
    RenderViewport v;
    v.width = v.height = 100;
    v.pointer = QPointF(48, 48);
    const QImage near = frameOf(empty, 100, 100, nullptr, v);
    EXPECT_TRUE(greenish(near.pixelColor(48, 48)));
    v.zoom = 0.45;
    v.pointer = QPointF(0, 0);
    const QImage low = frameOf(empty, 100, 100, nullptr, v);
    bool anyGreen = false;
    // The whole frame is searched, because the zoom changes where the dots fall and no single
    // pixel is sure to hold one.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            anyGreen = anyGreen || greenish(low.pixelColor(x, y));
    EXPECT_FALSE(anyGreen) << "no highlight below zoom 0.5";
    v.zoom = 1;
    v.pointer.reset();
    EXPECT_FALSE(greenish(frameOf(empty, 100, 100, nullptr, v).pixelColor(48, 48)));
}

TEST(ElementDrawing, OpacityAndBlendApplyToTheElementAsAWhole) {
    // A translucent element whose stroke overlaps its fill shows one tint, not two.
    RenderElement e = box("o", QRectF(20, 20, 60, 60));
    e.opacity = 0.5;
    e.strokes.push_back({"#ff0000", 1, 10, "center", "butt", "miter", 4, {}, {}, {}, {}});
    const QImage img = frameOf(oneElement(e));
    EXPECT_TRUE(sameColour(img.pixelColor(50, 50), QColor(255, 128, 128)))
        << img.pixelColor(50, 50).name().toStdString();
    // The stroke covers x 15 to 25 and the fill starts at 20, so x = 22 has both. If each were
    // made translucent separately, green there would fall to about 64 instead of 128.
    EXPECT_EQ(img.pixelColor(22, 50), img.pixelColor(50, 50)) << "fill and stroke overlap";
    EXPECT_EQ(img.pixelColor(17, 50), img.pixelColor(50, 50)) << "stroke alone";

    RenderElement below = box("below", QRectF(0, 0, 100, 100), "#00ff00");
    RenderElement over = box("over", QRectF(20, 20, 60, 60), "#ffff00");
    over.blendMode = "multiply";
    RenderScene scene = oneElement(below);
    scene.elements.push_back(over);
    EXPECT_EQ(frameOf(scene).pixelColor(50, 50), QColor("#00ff00")) << "yellow x green";
    scene.elements.back().blendMode = "difference";
    EXPECT_EQ(frameOf(scene).pixelColor(50, 50), kRed) << "|yellow - green|";
}

TEST(ElementDrawing, HostileValuesAreClampedNotFatal) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<RenderElement> hostile;
    RenderElement e = box("x", QRectF(nan, 0, 10, 10));
    hostile.push_back(e);
    e = box("x", QRectF(0, 0, inf, 1e300));
    hostile.push_back(e);
    e = box("x", QRectF(10, 10, 50, 50));
    e.layerBlur = 1e12;
    e.backgroundBlur = inf;
    // One outer and one inner shadow, chosen by the last flag, so that both kinds meet NaN and
    // infinite values.
    e.shadows = {{inf, nan, 1e9, 1e9, 0xff000000u, false}, {nan, 1e9, inf, nan, 0x80000000u, true}};
    hostile.push_back(e);
    e = box("x", QRectF(10, 10, 50, 50));
    ElementNoise n;
    n.size = 1e6;
    n.density = nan;
    n.opacity = -4;
    e.noise = {n, n, n};
    e.depth = {true, -50, nan, "not a colour"};
    e.opacity = nan;
    e.rotation = nan;
    hostile.push_back(e);
    e = box("x", QRectF(10, 10, 50, 50));
    e.strokes.push_back({"#000",
                         nan,
                         inf,
                         "inside",
                         "round",
                         "round",
                         nan,
                         {nan, -1},
                         SideWidths{nan, inf, -1, 1e9},
                         {},
                         {}});
    e.ellipseSweep = nan;
    e.shape = "ellipse";
    hostile.push_back(e);
    // The element is not rebuilt with box here, so the polygon and path cases also carry the bad
    // stroke and sweep set above.
    e.shape = "polygon";
    e.polygonSides = -7;
    e.cornerRadii = {inf, nan, -1, 0};
    hostile.push_back(e);
    e.shape = "path";
    // Each coordinate is a finite double, but a difference such as 1e308 - (-1e308) exceeds the
    // largest double, about 1.8e308, and becomes infinite during curve arithmetic.
    e.pathData = "M 0 0 C 1e308 1e308 -1e308 -1e308 5 5 Z";
    hostile.push_back(e);
    for (size_t i = 0; i < hostile.size(); ++i) {
        const QImage img = frameOf(oneElement(hostile[i]));
        // What gets drawn is left open. The frame only has to keep its size and be opaque in its
        // last corner.
        EXPECT_EQ(img.size(), QSize(100, 100)) << i;
        EXPECT_EQ(img.pixelColor(99, 99).alpha(), 255) << i;
    }
}
