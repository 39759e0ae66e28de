// Stroke width profiles: the stroke narrows to nothing at the tapered ends.

#include "scene_test_support.h"

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

doc::Json line(const char* profile) {
    return {{"id", "p"},
            {"kind", "path"},
            {"x", 0},
            {"y", 0},
            {"width", 40},
            {"height", 30},
            {"baseWidth", 40},
            {"baseHeight", 30},
            {"stroke", "#000000"},
            {"strokeWidth", 8},
            {"strokeCap", "round"},
            {"strokeWidthProfile", profile},
            {"points", doc::Json::array({doc::Json::array({4, 15}), doc::Json::array({36, 15})})}};
}

bool inked(const QImage& img, int x, int y) {
    return (pixelAt(img, x, y) & 255) < 64;
}

TEST(SceneStrokeProfile, TaperedEndsNarrowAlongThePath) {
    struct {
        const char* profile;
        bool start, middle, end; // near the start and end 2.5 units off the centre line, in the
                                 // middle 1.5 (taperIn and taperOut are half wide there)
    } cases[] = {{"uniform", true, true, true},
                 {"taperBoth", false, true, false},
                 {"taperIn", false, true, true},
                 {"taperOut", true, true, false}};
    for (const auto& c : cases) {
        Rendered r = render(pageOf(doc::Json::array({line(c.profile)})));
        EXPECT_EQ(inked(r.image, 6, 12), c.start) << c.profile;
        EXPECT_EQ(inked(r.image, 20, 13), c.middle) << c.profile;
        EXPECT_EQ(inked(r.image, 33, 12), c.end) << c.profile;
        EXPECT_FALSE(inked(r.image, 20, 6)) << c.profile; // never wider than the stroke
        EXPECT_TRUE(inked(r.image, 20, 15)) << c.profile; // the centre line is covered
    }
}

// Dashes along a tapered stroke: on [0, 4] and [16, 20] of the 32-unit line (x = 4 + u),
// each with round ends, and nothing in the gaps between them, which the undashed stroke
// covers.
TEST(SceneStrokeProfile, TaperedStrokesAreDashed) {
    doc::Json n = line("taperIn");
    n["strokeDash"] = doc::Json::array({4, 12});
    Rendered r = render(pageOf(doc::Json::array({n})));
    Rendered solid = render(pageOf(doc::Json::array({line("taperIn")})));
    EXPECT_TRUE(inked(r.image, 22, 15));  // inside the second dash
    EXPECT_FALSE(inked(r.image, 14, 15)); // the first gap
    EXPECT_FALSE(inked(r.image, 30, 15)); // after the second dash
    EXPECT_TRUE(inked(solid.image, 14, 15));
    EXPECT_TRUE(inked(solid.image, 30, 15));
    // A pattern finer than the stroke can show draws solid instead of a million pieces.
    n["strokeDash"] = doc::Json::array({1e-6, 1e-6});
    EXPECT_EQ(render(pageOf(doc::Json::array({n}))).image, solid.image);
}

} // namespace
