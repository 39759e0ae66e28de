#include "canvas/text/text_geometry.h"

#include "gui_app.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zuv::canvas;
using zuv::doc::Json;
using zuv::doc::Node;

namespace {

zuv::doc::NodePtr textNode(Json extra) {
    Json rec = {{"id", "t"},       {"kind", "text"}, {"x", 100},
                {"y", 50},         {"width", 400},   {"height", 100},
                {"text", "Hello"}, {"fontSize", 40}, {"fontFamily", "sans-serif"}};
    for (auto& [k, v] : extra.items())
        rec[k] = v;
    return Node::make(rec);
}

class TextGeometryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { zuv::canvas::testing::ensureGuiApp(); }
};

} // namespace

TEST_F(TextGeometryTest, QtMeasurementMatchesTheDrawnGlyphs) {
    TextStyle s;
    s.text = "Hamburgefonstiv";
    s.fontSize = 40;
    s.fontFamily = "sans-serif";
    auto m = makeQtMeasurer(s);
    double w = measureText(*m, s.text, 0);
    ASSERT_GT(w, 100);
    TextGeometry g = textGeometry(s, layoutText(s, *m), std::nullopt, 0);
    QRectF ink = g.glyphs.boundingRect();
    // Ink lies within the advance (side bearings only) and the line box.
    EXPECT_GT(ink.width(), 0.85 * w);
    EXPECT_LT(ink.width(), 1.02 * w);
    EXPECT_GT(ink.top(), -1);
    EXPECT_LT(ink.bottom(), lineStepOf(s) + 1);
    // Advances scale with the size (no hinting), so zoom does not rewrap text.
    TextStyle big = s;
    big.fontSize = 80;
    EXPECT_NEAR(measureText(*makeQtMeasurer(big), s.text, 0), 2 * w, 0.02 * w);
    // Letter spacing adds its pixels after every character, measured and drawn alike.
    TextStyle spaced = s;
    spaced.letterSpacing = 5;
    auto ms = makeQtMeasurer(spaced);
    EXPECT_NEAR(measureText(*ms, s.text, 5), w + 5 * s.text.size(), 1.0);
    // A CJK character is about one em wide (a CJK face is in the fallback chain).
    TextStyle cjk = s;
    cjk.text = QString::fromUtf8("中");
    EXPECT_NEAR(measureText(*makeQtMeasurer(cjk), cjk.text, 0), 40, 4);
}

TEST_F(TextGeometryTest, AlignmentUnderlineAndHighlight) {
    TextGeometry left = textGeometry(*textNode({{"underline", true}}));
    TextGeometry right = textGeometry(*textNode({{"align", "right"}}));
    TextGeometry centre = textGeometry(*textNode({{"align", "center"}}));
    ASSERT_EQ(left.highlights.size(), 1u);
    double w = left.highlights[0].width();
    EXPECT_DOUBLE_EQ(left.highlights[0].x(), 0);
    EXPECT_NEAR(right.highlights[0].right(), 400, 1e-9);
    EXPECT_NEAR(centre.highlights[0].center().x(), 200, 1e-9);
    EXPECT_NEAR(right.glyphs.boundingRect().left() - left.glyphs.boundingRect().left(), 400 - w,
                1e-6);
    // Underline: line-wide, 3 px under the baseline, round(0.07 * 40) = 3 px thick.
    QRectF bar = left.underline.boundingRect();
    EXPECT_NEAR(bar.width(), w, 1e-9);
    EXPECT_NEAR(bar.height(), 3, 1e-9);
    EXPECT_GT(bar.top(), left.glyphs.boundingRect().bottom() - 12); // near the baseline
    EXPECT_TRUE(right.underline.isEmpty());
}

TEST_F(TextGeometryTest, VerticalColumnsRunRightToLeft) {
    TextGeometry g = textGeometry(*textNode({{"direction", "vertical"}, {"text", "AB\nC"}}));
    ASSERT_EQ(g.highlights.size(), 2u);
    double step = 40 * 1.25;
    EXPECT_DOUBLE_EQ(g.highlights[0].x(), step); // "AB": the right column
    EXPECT_DOUBLE_EQ(g.highlights[1].x(), 0);
    EXPECT_DOUBLE_EQ(g.highlights[0].height(), 2 * 40);
    QRectF ink = g.glyphs.boundingRect();
    EXPECT_GT(ink.height(), 40); // two characters stacked
    EXPECT_LT(ink.width(), 2 * step + 1);
}

TEST_F(TextGeometryTest, TextOnAPath) {
    Json straight = {{"points", Json::array({{{"x", 0}, {"y", 0}}, {{"x", 300}, {"y", 0}}})}};
    TextGeometry flat = textGeometry(*textNode({{"textPath", straight}}));
    QRectF ink = flat.glyphs.boundingRect();
    EXPECT_LT(ink.bottom(), 1); // standing on the path
    EXPECT_GT(ink.height(), 20);
    Json below = straight;
    below["side"] = "bottom";
    EXPECT_GT(textGeometry(*textNode({{"textPath", below}})).glyphs.boundingRect().top(), -1);
    // A vertical guide turns the glyphs: the run now extends down, not across.
    Json down = {{"points", Json::array({{0, 0}, {0, 300}})}};
    QRectF turned = textGeometry(*textNode({{"textPath", down}})).glyphs.boundingRect();
    EXPECT_GT(turned.height(), turned.width());
    // Right alignment pushes the run to the path's end.
    Json right = straight;
    right["align"] = "right";
    EXPECT_NEAR(textGeometry(*textNode({{"textPath", right}})).glyphs.boundingRect().right(), 300,
                6);
    // A guide of one point is no guide: ordinary lines.
    Json dot = {{"points", Json::array({{{"x", 5}, {"y", 5}}})}};
    EXPECT_FALSE(readTextPath(*textNode({{"textPath", dot}})).has_value());
    EXPECT_EQ(textGeometry(*textNode({{"textPath", dot}})).highlights.size(), 1u);
}

TEST(TextOnPath, PlacementAlongOpenAndClosedGuides) {
    TextPathSpec path;
    path.points = {{0, 0}, {100, 0}, {100, 100}};
    std::vector<QString> glyphs = {"a", "b", "c"};
    std::vector<double> advances = {20, 20, 20};
    auto placed = placeOnPath(path, glyphs, advances, 0);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].centre, QPointF(10, 0));
    EXPECT_EQ(placed[2].centre, QPointF(50, 0));
    path.startOffset = 90; // the second glyph turns the corner
    placed = placeOnPath(path, glyphs, advances, 0);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].centre, QPointF(100, 0));
    EXPECT_NEAR(placed[1].angle, M_PI / 2, 1e-12);
    EXPECT_EQ(placed[2].centre, QPointF(100, 40));
    path.startOffset = 195; // centres past the open end: dropped
    EXPECT_EQ(placeOnPath(path, glyphs, advances, 0).size(), 0u);
    path.closed = true; // a closed guide (length 200 + 100 sqrt 2) wraps around instead
    path.startOffset = 335;
    placed = placeOnPath(path, glyphs, advances, 0);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_NEAR(placed[0].centre.x(), 345 - (200 + 100 * std::sqrt(2.0)), 1e-9);
    EXPECT_NEAR(placed[0].centre.y(), 0, 1e-9);
    path.startOffset = 0;
    path.reverse = true; // runs back along the closing diagonal first
    placed = placeOnPath(path, glyphs, advances, 5);
    double h = std::sqrt(0.5);
    EXPECT_NEAR(placed[0].angle, M_PI / 4, 1e-12);
    EXPECT_NEAR(placed[0].centre.x(), 10 * h + 5 * h, 1e-9); // lifted 5 along the normal
    EXPECT_NEAR(placed[0].centre.y(), 10 * h - 5 * h, 1e-9);
}
