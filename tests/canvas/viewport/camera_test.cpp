/*
 * Checks the arithmetic of the view, a zoom with a pan in screen pixels, where a screen point is
 * the document point times the zoom plus the pan. Functions take a view and return the next one,
 * so a test can chain steps or compare the result with its start. Two rules run through the cases:
 * the zoom stays within 0.01 to 8, and unusable input gives back the view that was passed in.
 */
#include "canvas/viewport/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zuv::canvas::viewport {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The limits are compared exactly, so repeated steps must land on them without a rounding
// remainder. More steps are taken than are needed to reach each end.
TEST(Camera, ZoomStepsFromHundredReachExactlyEightAndOneHundredth) {
    View v;
    for (int i = 0; i < 30; ++i)
        v = zoomStep(v, 1, 1000, 700);
    EXPECT_EQ(v.zoom, 8);
    // The whole view is compared: at the limit the pan must not creep either.
    View once = zoomStep(v, 1, 1000, 700);
    EXPECT_EQ(once, v); // stops there
    for (int i = 0; i < 60; ++i)
        v = zoomStep(v, -1, 1000, 700);
    EXPECT_EQ(v.zoom, 0.01);
}

TEST(Camera, ZoomAtKeepsTheDocumentPointUnderThePointer) {
    struct Case {
        View start;
        double factor;
        StagePoint at;
    };
    // First row: document point (100, 50) under the pointer at zoom 2 needs a pan of (-100, -50).
    // Last row: 7 x 4 = 28 becomes 8, and the pan must be worked out from the clamped zoom or the
    // point would slide.
    const Case cases[] = {{{1, 0, 0}, 2, {100, 50}},
                          {{0.5, -30, 12}, 0.25, {400, 300}},
                          {{3, 120, -80}, 1.7, {0, 0}},
                          {{7, 10, 10}, 4, {500, 500}}}; // clamped at 8
    for (const Case& c : cases) {
        doc::Point before = toDocPoint(c.start, c.at);
        View v = zoomAt(c.start, c.factor, c.at);
        doc::Point after = toDocPoint(v, c.at);
        EXPECT_NEAR(before.x, after.x, 1e-9);
        EXPECT_NEAR(before.y, after.y, 1e-9);
        EXPECT_EQ(v.zoom, std::clamp(c.start.zoom * c.factor, kMinZoom, kMaxZoom));
    }
}

TEST(Camera, NonFiniteInputLeavesTheViewAsItWas) {
    const View v{2, 10, 20};
    EXPECT_EQ(setView(v, {kNaN, 0, 0}), v);
    EXPECT_EQ(setView(v, {1, kInf, 0}), v);
    EXPECT_EQ(zoomAt(v, kNaN, {1, 1}), v);
    EXPECT_EQ(zoomAt(v, 2, {kNaN, 1}), v);
    // A negative factor is finite but still refused; it is not clamped to the smallest zoom.
    EXPECT_EQ(zoomAt(v, -1, {1, 1}), v);
    EXPECT_EQ(panBy(v, kInf, 1), v);
    EXPECT_EQ(applyWheel(v, kNaN, 10, {0, 0}, true, false), v);
    EXPECT_EQ(zoomStep(v, kNaN, 100, 100), v);
}

TEST(Camera, HugeAndTinyZoomsAreClamped) {
    EXPECT_EQ(setView({}, {1e9, 0, 0}).zoom, 8);
    EXPECT_EQ(setView({}, {1e-9, 0, 0}).zoom, 0.01);
    // Zero and negative zooms take the fallback, 1 unless a second argument names another, instead
    // of the lower limit.
    EXPECT_EQ(clampZoom(0), 1);
    EXPECT_EQ(clampZoom(-3, 2), 2);
}

TEST(Camera, DocumentAndScreenPointsAreInverse) {
    const View v{1.5, -40, 33};
    doc::Point d{12.5, -7};
    StagePoint s = toScreenPoint(v, d);
    EXPECT_DOUBLE_EQ(s.x, 12.5 * 1.5 - 40);
    EXPECT_DOUBLE_EQ(s.y, -7 * 1.5 + 33);
    doc::Point back = toDocPoint(v, s);
    EXPECT_DOUBLE_EQ(back.x, d.x);
    EXPECT_DOUBLE_EQ(back.y, d.y);
}

TEST(Camera, ZoomToFitUsesTheMarginAndNeverZoomsPastHundred) {
    View tall = zoomToFit({}, 390, 844, 1000, 700);
    // The height decides: 604 / 844 is about 0.72, while the width would allow 904 / 390. The 96
    // is 48 pixels on either side.
    EXPECT_NEAR(tall.zoom, (700.0 - 96) / 844, 1e-12);
    EXPECT_NEAR(tall.panX + 390 * tall.zoom / 2, 500, 1e-9); // centred
    EXPECT_NEAR(tall.panY + 844 * tall.zoom / 2, 350, 1e-9);
    // The stage has room for about 7.5 times this page, but fitting stops at 1.
    EXPECT_EQ(zoomToFit({}, 100, 80, 1000, 700).zoom, 1);
    // A small stage: the margin is a fifth of its shorter side.
    View small = zoomToFit({}, 1000, 1000, 300, 200);
    EXPECT_NEAR(small.zoom, (200 - 40) / 1000.0, 1e-12);
    // Nothing to fit.
    EXPECT_EQ(zoomToFit({2, 3, 4}, 0, 100, 100, 100), (View{2, 3, 4}));
    EXPECT_EQ(zoomToFit({2, 3, 4}, 100, 100, 0, 100), (View{2, 3, 4}));
}

TEST(Camera, FitInsetsAndDockedPanels) {
    // An inset pair that leaves fewer than 160 pixels is ignored on its axis.
    doc::Rect a = usableArea(400, 300, {150, 0, 150, 0});
    // 400 - 150 - 150 leaves 100, under the 160 needed, so both horizontal insets are dropped
    // together.
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.width, 400);
    doc::Rect b = usableArea(1000, 700, {100, 20, 0, 0});
    EXPECT_EQ(b.x, 100);
    EXPECT_EQ(b.width, 900);
    EXPECT_EQ(b.y, 20);
    // A panel on the right overlapping by more than 40 x 40 narrows the area, plus 16.
    doc::Rect c = usableArea(1000, 700, {}, {{700, 0, 300, 700}});
    // The panel covers 300 pixels of the stage, and 16 more are kept free beside it.
    EXPECT_EQ(c.width, 1000 - 316);
    // A sliver of a panel does not.
    doc::Rect d = usableArea(1000, 700, {}, {{970, 0, 300, 700}});
    // Only 30 pixels of this panel lie on the stage, below the 40 that count.
    EXPECT_EQ(d.width, 1000);
}

TEST(Camera, ZoomToSelectionFramesTheUnionWithAMargin) {
    View v = zoomToSelection({}, {{100, 100, 50, 50}, {250, 100, 50, 100}}, 1000, 700);
    // Union 100..300 x 100..200: min((1000-96)/200, (700-96)/100) = 4.52.
    EXPECT_NEAR(v.zoom, 4.52, 1e-12);
    // The union's centre (200, 150) must land on the stage's centre (500, 350).
    EXPECT_NEAR(v.panX + 200 * v.zoom, 500, 1e-9);
    EXPECT_NEAR(v.panY + 150 * v.zoom, 350, 1e-9);
    // A point-sized node counts 1 x 1 and the zoom is clamped at 8.
    EXPECT_EQ(zoomToSelection({}, {{5, 5, 0, 0}}, 1000, 700).zoom, 8);
    // One box with a non-finite side makes the call return the view it was given.
    EXPECT_EQ(zoomToSelection({1, 0, 0}, {{kNaN, 0, 1, 1}}, 1000, 700), (View{1, 0, 0}));
}

TEST(Camera, WheelPansAndZoomsAtThePointer) {
    const View v{1, 0, 0};
    // The pan runs against the wheel deltas.
    EXPECT_EQ(applyWheel(v, 10, 30, {0, 0}, false, false), (View{1, -10, -30}));
    // Shift with no horizontal delta turns the vertical one sideways.
    EXPECT_EQ(applyWheel(v, 0, 30, {0, 0}, false, true), (View{1, -30, 0}));
    // The first flag turns the wheel into a zoom by 0.999 to the power of the vertical delta, so
    // -100 zooms in to about 1.105.
    View z = applyWheel(v, 0, -100, {200, 100}, true, false);
    EXPECT_NEAR(z.zoom, std::pow(0.999, -100), 1e-12);
    doc::Point under = toDocPoint(z, {200, 100});
    EXPECT_NEAR(under.x, 200, 1e-9);
    EXPECT_NEAR(under.y, 100, 1e-9);
}

TEST(Camera, ZoomToHundredCentresThePage) {
    View v = zoomToHundred({0.3, 5, 5}, 200, 100, 1000, 700);
    // The old pan is discarded: (1000 - 200) / 2 = 400 and (700 - 100) / 2 = 300.
    EXPECT_EQ(v, (View{1, 400, 300}));
}

} // namespace
} // namespace zuv::canvas::viewport
