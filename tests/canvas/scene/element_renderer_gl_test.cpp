// The element renderer's OpenGL surface against its software surface. The offscreen
// platform has no OpenGL, so the suite skips there; CTest also runs it under a virtual X
// server with ZUV_REQUIRE_OPENGL set, where a missing context is a failure.

#include "canvas/scene/element_renderer.h"
#include "canvas/scene/render_scene.h"

#include "../scene_test_support.h"
#include "../text/gui_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace zuv;
using namespace zuv::canvas;
using canvas::testing::pageOf;

namespace {

// Puts a clipped ellipse, a rounded gradient box with stroke and shadow, and a multiplied
// rectangle on one page. The last two overlap at x 45 to 60, y 100 to 120, which gives the blend
// something to act on.
RenderScene showcase() {
    // Built once and kept, so both back ends draw the same document.
    static const doc::PageDocument page =
        pageOf({{{"id", "f"},
                 {"kind", "group"},
                 {"isFrame", true},
                 {"clipContent", true},
                 {"x", 10},
                 {"y", 10},
                 {"width", 70},
                 {"height", 60},
                 {"fill", "#e0f0ff"}},
                {{"id", "clipped"},
                 {"kind", "ellipse"},
                 {"parentId", "f"},
                 {"x", 50},
                 {"y", 20},
                 {"width", 50},
                 {"height", 30},
                 {"fill", "#ff3300"}},
                {{"id", "shadowed"},
                 {"kind", "rect"},
                 {"x", 20},
                 {"y", 90},
                 {"width", 40},
                 {"height", 30},
                 {"cornerRadius", 6},
                 {"fill", "linear-gradient(90deg, #0044ff 0%, #00cc66 100%)"},
                 {"stroke", "#000000"},
                 {"strokeWidth", 3},
                 {"effects",
                  {{"shadow",
                    {{"enabled", true},
                     {"color", "#000000"},
                     {"blur", 6},
                     {"offsetX", 4},
                     {"offsetY", 4},
                     {"opacity", 60}}}}}},
                {{"id", "blended"},
                 {"kind", "rect"},
                 {"x", 45},
                 {"y", 100},
                 {"width", 50},
                 {"height", 30},
                 {"fill", "#ffcc00"},
                 {"opacity", 0.8},
                 {"blendMode", "multiply"}}},
               140, 150, "#ffffff");
    RenderScene scene = buildRenderScene({{&page, "p", "P", {}}});
    scene.backgroundColor = "#808080";
    scene.gridMode = "none";
    return scene;
}

// `backEnd` is the one that was started, which may differ from the one asked for. When `error`
// comes from starting up, `image` stays null.
struct Frame {
    std::string backEnd, error;
    QImage image;
};

// `openGL` is a request, so the caller has to read `backEnd` to learn what drew the frame.
Frame draw(bool openGL) {
    canvas::testing::ensureGuiApp();
    SkiaRenderer r;
    Frame f;
    const auto started = r.initialize({openGL, nullptr});
    f.backEnd = started.backEnd;
    f.error = started.error;
    if (!f.error.empty()) return f;
    // 160 x 170 at ratio 1.5 gives the 240 x 255 device pixels that the test expects.
    r.resize(160, 170, 1.5);
    f.error = r.render(showcase(), {5, 5, 1, 160, 170, 1.5});
    f.image = r.frame();
    return f;
}

} // namespace

TEST(ElementRendererGl, OpenGLFrameMatchesTheSoftwareFrame) {
    // Drawn first because it decides whether there is anything to compare; if software answered
    // instead, the comparison would pass without testing OpenGL.
    const Frame gl = draw(true);
    ASSERT_EQ(gl.error, "");
    if (gl.backEnd != "opengl") {
        if (std::getenv("ZUV_REQUIRE_OPENGL")) FAIL() << "no OpenGL context on this platform";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    const Frame soft = draw(false);
    ASSERT_EQ(soft.backEnd, "software");
    ASSERT_EQ(soft.error, "");
    ASSERT_EQ(gl.image.size(), QSize(240, 255));
    ASSERT_EQ(gl.image.size(), soft.image.size());
    ASSERT_EQ(gl.image.format(), QImage::Format_ARGB32_Premultiplied);

    // Antialiasing differs (multisampling against coverage) along edges, nowhere else.
    long long total = 0;
    int far = 0;
    for (int y = 0; y < gl.image.height(); ++y)
        for (int x = 0; x < gl.image.width(); ++x) {
            const QColor a = gl.image.pixelColor(x, y), b = soft.image.pixelColor(x, y);
            // The largest difference in one channel, so a change in a single colour is not
            // averaged away by the other three.
            const int d =
                std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                          std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
            total += d;
            far += d > 24;
        }
    const int pixels = gl.image.width() * gl.image.height();
    // Two limits work together. The mean catches a slight shift across the whole frame, and the
    // count catches a small region that is badly wrong. With 240 x 255 = 61200 pixels, fewer than
    // 1224 may differ by more than 24.
    EXPECT_LT(double(total) / pixels, 2.0);
    EXPECT_LT(far, pixels / 50) << "pixels that differ by more than 24 levels";

    // Flat insides agree closely: the frame, the clipped ellipse, the gradient's ends and
    // the multiplied overlap. Device = (document + 5) x 1.5.
    auto device = [](double x, double y) { return QPoint(int((x + 5) * 1.5), int((y + 5) * 1.5)); };
    // (70, 35) maps to device (112, 60), the 112.5 being cut off. (56, 105) lies in the multiplied
    // overlap, (80, 120) in the yellow rectangle alone and (2, 2) on the bare page.
    for (QPoint doc : {QPoint(15, 15), QPoint(70, 35), QPoint(24, 105), QPoint(56, 105),
                       QPoint(80, 120), QPoint(2, 2)}) {
        const QPoint p = device(doc.x(), doc.y());
        const QColor a = gl.image.pixelColor(p), b = soft.image.pixelColor(p);
        EXPECT_NEAR(a.red(), b.red(), 3) << doc.x() << "," << doc.y();
        EXPECT_NEAR(a.green(), b.green(), 3) << doc.x() << "," << doc.y();
        EXPECT_NEAR(a.blue(), b.blue(), 3) << doc.x() << "," << doc.y();
    }
    // The clip holds on both: the ellipse stops at the frame's right edge (x = 80).
    const QPoint outside = device(90, 35);
    EXPECT_EQ(gl.image.pixelColor(outside), QColor("#ffffff"));
}
