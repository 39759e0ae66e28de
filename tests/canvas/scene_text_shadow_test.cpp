// A text node's own `shadow` record: drawn under its stroke and glyphs, at its offset.

#include "canvas/text/text_geometry.h"
#include "scene_test_support.h"
#include "text/gui_app.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zuv::canvas;
using namespace zuv::canvas::testing;
using zuv::doc::Json;

namespace {

constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kRed = 0xffff0000;
constexpr uint32_t kBlue = 0xff0000ff;

Json textNode(double x, Json extra) {
    Json n = {{"id", "t"},
              {"kind", "text"},
              {"x", x},
              {"y", 10},
              {"width", 120},
              {"height", 60},
              {"text", "HI"},
              {"fontSize", 48},
              {"fill", "#ff0000"},
              {"fontWeight", "bold"},
              {"fontFamily", "sans-serif"}};
    for (auto& [k, v] : extra.items())
        n[k] = v;
    return n;
}

bool inside(const QPainterPath& ink, QPointF p, double margin) {
    for (QPointF d : {QPointF(0, 0), QPointF(margin, 0), QPointF(-margin, 0), QPointF(0, margin),
                      QPointF(0, -margin)})
        if (!ink.contains(p + d)) return false;
    return true;
}

bool outside(const QPainterPath& ink, QPointF p, double margin) {
    for (QPointF d : {QPointF(0, 0), QPointF(margin, 0), QPointF(-margin, 0), QPointF(0, margin),
                      QPointF(0, -margin)})
        if (ink.contains(p + d)) return false;
    return true;
}

// A node-local point (a quarter into a pixel, so inside one pixel at scales 1 and 2) deep
// inside the glyphs whose move by `offset` lands clear of them.
std::optional<QPointF> castPoint(const QPainterPath& ink, QPointF offset) {
    QRectF box = ink.boundingRect();
    for (double x = std::floor(box.left()) + 0.25; x < box.right(); x += 1) // leftmost first
        for (double y = std::floor(box.top()) + 0.25; y < box.bottom(); y += 1)
            if (inside(ink, {x, y}, 2) && outside(ink, QPointF(x, y) + offset, 3))
                return QPointF(x, y);
    return std::nullopt;
}

class SceneTextShadow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ensureGuiApp(); }
};

struct Case {
    const char* name;
    double x; // node position; negative puts the first glyph off the stage
    Json extra;
    QPointF offset;    // where to look, from a point inside the glyphs
    uint32_t expected; // the pixel there
};

} // namespace

TEST_F(SceneTextShadow, FallsAtItsOffsetUnderTheGlyphs) {
    const Json blue = {
        {"enabled", true}, {"color", "#0000ff"}, {"blur", 0}, {"offsetX", 10}, {"offsetY", 6}};
    Json disabled = blue;
    disabled["enabled"] = false;
    Json clear = blue;
    clear["color"] = "#0000ff00";
    const std::vector<Case> cases = {
        {"sharp and blue", 20, {{"shadow", blue}}, {10, 6}, kBlue},
        {"disabled", 20, {{"shadow", disabled}}, {10, 6}, kWhite},
        {"clear colour", 20, {{"shadow", clear}}, {10, 6}, kWhite},
        {"no record", 20, Json::object(), {10, 6}, kWhite},
        // Half the node's opacity: half the shadow over white.
        {"node opacity", 20, {{"shadow", blue}, {"opacity", 0.5}}, {10, 6}, 0xff8080ff},
        // A layer effect (an inner shadow that changes nothing here) sends the node through
        // its effect layer; the text shadow comes along.
        {"with a layer effect",
         20,
         {{"shadow", blue},
          {"effects",
           {{"innerShadow", {{"enabled", true}, {"blur", 0}, {"offsetX", 0}, {"offsetY", 0}}}}}},
         {10, 6},
         kBlue},
        // Glyphs left of the stage still cast their shadows onto it.
        {"cast from off the stage",
         -24,
         {{"shadow", {{"color", "#0000ff"}, {"blur", 0}, {"offsetX", 40}, {"offsetY", 0}}}},
         {40, 0},
         kBlue},
    };
    for (double scale : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            Json node = textNode(c.x, c.extra);
            auto page = pageOf(Json::array({node}), 200, 80);
            ASSERT_EQ(page.nodes.size(), 1u);
            QPainterPath ink = textGeometry(*page.nodes[0]).glyphs;
            auto p = castPoint(ink, c.offset);
            ASSERT_TRUE(p.has_value());
            if (c.x < 0) {
                ASSERT_LT(c.x + p->x(), 0); // the casting point is off the stage
            }
            Rendered r = render(page, scale);
            QPointF cast = (*p + c.offset + QPointF(c.x, 10)) * scale;
            EXPECT_TRUE(pixelNear(r.image, int(cast.x()), int(cast.y()), c.expected, 3));
            if (c.x >= 0) { // the glyphs are painted over their own shadow
                QPointF at = (*p + QPointF(c.x, 10)) * scale;
                uint32_t fill = c.extra.contains("opacity") ? 0xffff8080 : kRed;
                EXPECT_TRUE(pixelNear(r.image, int(at.x()), int(at.y()), fill, 3));
            }
        }
    }
}

TEST_F(SceneTextShadow, DefaultsAndTheStrokeCastToo) {
    // {enabled} alone: black, blur 8, offsets 4. A soft shadow darkens beside the glyphs
    // without tinting them.
    auto page = pageOf(Json::array({textNode(20, {{"shadow", {{"enabled", true}}}})}), 200, 80);
    QPainterPath ink = textGeometry(*page.nodes[0]).glyphs;
    auto p = castPoint(ink, {4, 4});
    ASSERT_TRUE(p.has_value());
    QImage img = render(page).image;
    uint32_t soft = pixelAt(img, int(p->x() + 4 + 20), int(p->y() + 4 + 10));
    int r = int((soft >> 16) & 255), g = int((soft >> 8) & 255), b = int(soft & 255);
    EXPECT_LT(r, 235);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    EXPECT_GT(r, 40); // blurred, not solid

    // A stroke-only text (no fill) casts from its stroke.
    Json stroked = textNode(
        20, {{"fill", "transparent"},
             {"stroke", "#00ff00"},
             {"strokeWidth", 2},
             {"shadow", {{"color", "#0000ff"}, {"blur", 0}, {"offsetX", 10}, {"offsetY", 6}}}});
    auto strokedPage = pageOf(Json::array({stroked}), 200, 80);
    auto blueCount = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += pixelAt(img, x, y) == kBlue;
        return n;
    };
    EXPECT_GT(blueCount(render(strokedPage).image), 50);
    stroked.erase("shadow");
    EXPECT_EQ(blueCount(render(pageOf(Json::array({stroked}), 200, 80)).image), 0);
}
