// The analytic ellipse and rounded-box coverage held against the general rasterizer (exact
// area coverage of the flattened curves) on a table of shapes, positions and mappings.

#include "canvas/render/blend_modes.h"
#include "canvas/render/fill.h"
#include "canvas/render/mask.h"
#include "canvas/render/round_shape_coverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace zuv::canvas;

namespace {

struct Case {
    std::string name;
    bool ellipse;
    double x, y, w, h;
    std::array<double, 4> radii;
    Affine m;
    bool analytic = true; // false: too small for the estimate, left to the rasterizer
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

Path build(const Case& c) {
    Path p;
    if (c.ellipse)
        p.addEllipse(c.x, c.y, c.w, c.h);
    else
        p.addRoundedRect(c.x, c.y, c.w, c.h, c.radii);
    return p;
}

// The same curves without the shape hint: the rasterizer's path.
Path curvesOnly(const Path& p) {
    return Path::fromQt(p.toQt());
}

// The true outline as a fine polygon (the path's cubics are themselves within a few
// hundredths of a pixel of the arcs), for the rasterizer's exact area coverage.
Path truePolygon(const Case& c) {
    Path p;
    const int steps = 2000;
    auto arc = [&](double cx, double cy, double rx, double ry, double from) {
        for (int i = 0; i <= steps / 4; ++i) {
            double t = from + (M_PI / 2) * i / (steps / 4);
            p.lineTo(cx + rx * std::cos(t), cy + ry * std::sin(t));
        }
    };
    if (c.ellipse) {
        for (int i = 0; i < steps; ++i) {
            double t = 2 * M_PI * i / steps;
            p.lineTo(c.x + c.w / 2 * (1 + std::cos(t)), c.y + c.h / 2 * (1 + std::sin(t)));
        }
    } else {
        const auto& r = c.radii;
        auto rad = [](double v) { return v > 0 ? v : 0.0; };
        double tl = rad(r[0]), tr = rad(r[1]), br = rad(r[2]), bl = rad(r[3]);
        arc(c.x + tl, c.y + tl, tl, tl, M_PI);
        arc(c.x + c.w - tr, c.y + tr, tr, tr, 1.5 * M_PI);
        arc(c.x + c.w - br, c.y + c.h - br, br, br, 0);
        arc(c.x + bl, c.y + c.h - bl, bl, bl, 0.5 * M_PI);
    }
    p.close();
    return p;
}

// A box with a corner under kMinRoundRadius device pixels (and at least kMinCornerRadius,
// else it is not analytic): its estimate has a looser bound.
bool smallCorners(const Case& c) {
    if (c.ellipse) return false;
    const double scale = std::min(std::hypot(c.m.a, c.m.b), std::hypot(c.m.c, c.m.d));
    for (double r : c.radii)
        if (r > 0 && r * scale < kMinRoundRadius) return true;
    return false;
}

std::vector<Case> cases() {
    const Affine id;
    return {
        {"small_circle", true, 10.3, 12.6, 8, 8, {}, id},
        {"tiny_ellipse", true, 5.5, 5.25, 3.2, 4.1, {}, id},
        {"thin_ellipse", true, 4.2, 3.1, 0.6, 40, {}, id, false},
        {"flat_ellipse", true, 3.7, 20.2, 90, 1.3, {}, id, false},
        {"big_circle", true, -20.4, -30.7, 180, 180, {}, id},
        {"wide_ellipse", true, 2.1, 9.9, 113.4, 37.2, {}, id},
        {"ellipse_scaled", true, 1, 1, 10, 14, {}, Affine::scaling(3.3, 2.1)},
        {"ellipse_mirrored", true, 1, 1, 20, 14, {}, {-1.5, 0, 0, -2, 120, 80}},
        {"ellipse_past_edges", true, -40.5, 60.2, 200, 90, {}, id},
        {"rounded_even", false, 10.4, 8.8, 60, 40, {10, 10, 10, 10}, id},
        {"rounded_mixed", false, 3.3, 4.6, 70.2, 51.7, {0, 25, 4.5, 12}, id},
        {"rounded_pill", false, 7.5, 30.25, 90, 20, {10, 10, 10, 10}, id},
        {"rounded_full_side", false, 7.1, 5.6, 20, 60, {10, 10, 10, 10}, id},
        {"rounded_tiny_radius", false, 9.6, 9.2, 30, 20, {0.4, 0.3, 0, 0.7}, id, false},
        // Corners of one pixel or a little more, on boxes of a few pixels.
        {"rounded_small_box", false, 11.2, 11.7, 4.3, 5.1, {1.2, 1.2, 1.2, 1.2}, id},
        {"rounded_one_px_corners", false, 20.3, 7.6, 4.1, 6.2, {1, 1, 1, 1}, id},
        {"rounded_one_px_corners_wide", false, 30.7, 7.2, 5.9, 4.4, {1.1, 1.1, 1.1, 1.1}, id},
        {"rounded_one_px_corners_square", false, 40.5, 9.5, 4.0, 4.0, {1.0, 1.0, 1.0, 1.0}, id},
        {"rounded_small_corners_long", false, 50.25, 9.75, 12.0, 5.5, {1.4, 1.4, 1.4, 1.4}, id},
        {"rounded_small_box_zoomed",
         false,
         1.2,
         1.7,
         4.3,
         5.1,
         {1.2, 1.2, 1.2, 1.2},
         Affine::scaling(4, 4)},
        {"rounded_scaled", false, 0, 0, 30, 20, {6, 0, 6, 3}, {2.5, 0, 0, 1.5, 4.3, 7.9}},
        {"rounded_mirrored", false, 0, 0, 30, 20, {8, 0, 2, 5}, {-2, 0, 0, 1.5, 100.2, 3.1}},
        {"rounded_past_edges", false, -30.3, -10.6, 90, 70, {20, 5, 30, 0}, id},
        // Opposite corners whose rows overlap: each side meets both of its corners' arcs
        // over the same rows.
        {"rounded_crossed_corners", false, 6.6, 4.3, 70, 50, {32, 0, 31, 0}, id},
    };
}

class RoundShapeVsRasterizer : public ::testing::TestWithParam<Case> {};

TEST_P(RoundShapeVsRasterizer, MaskMatchesExactCoverage) {
    const Case& c = GetParam();
    Path p = build(c);
    DeviceRoundShape shape;
    ASSERT_EQ(deviceRoundShapeOf(p, c.m, shape), c.analytic);
    Rasterizer r;
    const IntRect limit{0, 0, 160, 120};
    Mask fast = rasterizeMask(r, p, c.m, FillRule::NonZero, limit);
    Mask exact = rasterizeMask(r, truePolygon(c), c.m, FillRule::NonZero, limit);
    ASSERT_FALSE(exact.empty());
    long sumFast = 0, sumExact = 0;
    int worst = 0;
    for (int y = limit.y; y < limit.bottom(); ++y)
        for (int x = limit.x; x < limit.right(); ++x) {
            int a = fast.at(x, y), b = exact.at(x, y);
            sumFast += a;
            sumExact += b;
            worst = std::max(worst, std::abs(a - b));
        }
    // The distance estimate is within a few percent of the exact area per pixel, and the
    // errors on either side of the outline cancel in the total.
    EXPECT_LE(worst, !c.analytic ? 16 : smallCorners(c) ? 24 : 20) << c.name;
    EXPECT_NEAR(double(sumFast), double(sumExact), 0.003 * double(sumExact) + 255) << c.name;
}

// A source-over fill takes its own row kernels (outline and run, rows alike); it must equal
// the shape's mask composited pixel by pixel with the byte formula, inside a clip and out.
TEST_P(RoundShapeVsRasterizer, SourceOverFillEqualsItsMaskComposited) {
    const Case& c = GetParam();
    const Path p = build(c);
    const IntRect clip{3, 2, 150, 111};
    const uint32_t colour = premultipliedColour(30, 200, 120, 0.6);
    auto backdrop = [](int x, int y) {
        const uint32_t v = uint32_t((x * 29 + y * 71) & 255);
        return 0xff000000u | (v << 16) | ((255 - v) << 8) | (v ^ 0x5a);
    };
    QImage img(160, 120, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, backdrop(x, y));
    Rasterizer r;
    fillPath(r, Surface::of(img), p, c.m, FillRule::NonZero, colour, BlendMode::SourceOver, &clip);
    const Mask mask = rasterizeMask(r, p, c.m, FillRule::NonZero, clip);
    int differing = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const uint8_t cov = mask.at(x, y);
            const uint32_t d = backdrop(x, y);
            const uint32_t want = cov ? sourceOver(d, byteMul(colour, cov)) : d;
            if (uint32_t(img.pixel(x, y)) != want && differing++ < 3)
                ADD_FAILURE() << c.name << " at " << x << "," << y;
        }
    EXPECT_EQ(differing, 0) << c.name;
}

// Where the processor has 256-bit kernels, coverage and fill must not change by a byte when
// they are switched off.
TEST_P(RoundShapeVsRasterizer, WideKernelsGiveTheNarrowOnesBytes) {
    if (!setWideKernels(true)) GTEST_SKIP() << "this processor has no 256-bit kernels";
    const Case& c = GetParam();
    const Path p = build(c);
    const IntRect clip{1, 2, 156, 115};
    auto draw = [&](bool wide, Mask& mask) {
        setWideKernels(wide);
        QImage img(160, 120, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, 0xff000000u | uint32_t((x * 7 + y * 13) & 255) << 8);
        Rasterizer r;
        fillPath(r, Surface::of(img), p, c.m, FillRule::NonZero,
                 premultipliedColour(200, 40, 90, 0.55), BlendMode::SourceOver, &clip);
        mask = rasterizeMask(r, p, c.m, FillRule::NonZero, clip);
        return img;
    };
    Mask wideMask, narrowMask;
    const QImage wide = draw(true, wideMask), narrow = draw(false, narrowMask);
    setWideKernels(true);
    EXPECT_TRUE(wide == narrow) << c.name;
    int differing = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            differing += wideMask.at(x, y) != narrowMask.at(x, y);
    EXPECT_EQ(differing, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, RoundShapeVsRasterizer, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(RoundShape, TotalCoverageOfACircleIsItsArea) {
    Path p;
    p.addEllipse(20.37, 15.81, 50, 50);
    Rasterizer r;
    Mask m = rasterizeMask(r, p, {}, FillRule::NonZero, {0, 0, 100, 100});
    double sum = 0;
    for (uint8_t v : m.data)
        sum += v / 255.0;
    EXPECT_NEAR(sum, M_PI * 25 * 25, 2.0);
}

TEST(RoundShape, HintOnlyForALoneShape) {
    Path p;
    p.addEllipse(0, 0, 10, 10);
    EXPECT_EQ(p.hint().kind, ShapeHint::Kind::Ellipse);
    p.lineTo(3, 3); // anything added makes it a general path
    EXPECT_EQ(p.hint().kind, ShapeHint::Kind::None);

    Path q;
    q.addRect(0, 0, 5, 5);
    q.addEllipse(10, 10, 5, 5); // a second subpath
    EXPECT_EQ(q.hint().kind, ShapeHint::Kind::None);

    Path joined;
    joined.addPath(p);
    EXPECT_EQ(joined.hint().kind, ShapeHint::Kind::None);
    Path lone;
    lone.addRoundedRect(0, 0, 10, 10, {2, 2, 2, 2});
    joined.clear();
    joined.addPath(lone);
    EXPECT_EQ(joined.hint().kind, ShapeHint::Kind::RoundedRect);

    DeviceRoundShape s;
    const Affine rotated{0.8, 0.6, -0.6, 0.8, 0, 0};
    EXPECT_FALSE(deviceRoundShapeOf(lone, rotated, s));
    Path overlapping;
    overlapping.addRoundedRect(0, 0, 10, 10, {8, 8, 8, 8});
    EXPECT_FALSE(deviceRoundShapeOf(overlapping, {}, s));
    EXPECT_FALSE(deviceRoundShapeOf(lone, {NAN, 0, 0, 1, 0, 0}, s));
    EXPECT_FALSE(deviceRoundShapeOf(lone, {1e30, 0, 0, 1, 0, 0}, s));
}

TEST(RoundShape, FillMatchesTheRasterizerUnderABlendModeAndClip) {
    auto paint = [](const Path& p) {
        QImage img(64, 48, QImage::Format_ARGB32_Premultiplied);
        img.fill(0xff406080u);
        Rasterizer r;
        const IntRect clip{5, 7, 40, 30};
        fillPath(r, Surface::of(img), p, Affine::scaling(1.5, 1.25), FillRule::NonZero,
                 premultipliedColour(230, 40, 10, 0.8), BlendMode::Multiply, &clip);
        return img;
    };
    Path p;
    p.addRoundedRect(2.3, 3.1, 36, 30, {9, 2, 0, 14});
    QImage fast = paint(p), exact = paint(curvesOnly(p));
    int worst = 0;
    for (int y = 0; y < fast.height(); ++y)
        for (int x = 0; x < fast.width(); ++x) {
            QRgb a = fast.pixel(x, y), b = exact.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
            if (x < 5 || y < 7 || x >= 45 || y >= 37) {
                ASSERT_EQ(a, 0xff406080u) << x << "," << y;
            }
        }
    EXPECT_LE(worst, 16); // the reference flattens its cubics within 0.05 px
}

} // namespace
