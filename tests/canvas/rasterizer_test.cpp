// The coverage rasterizer held close to QPainter's antialiased fill on a table of shapes,
// plus exact-area checks where the answer is known in closed form.

#include "canvas/render/fill.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace zuv::canvas;

namespace {

// One row of the comparison table: a path builder, its fill rule and a transform.
struct Shape {
    Shape(const char* n, std::function<void(Path&)> b, FillRule r = FillRule::NonZero,
          QTransform t = {})
        : name(n), build(std::move(b)), rule(r), transform(t) {}
    const char* name;
    std::function<void(Path&)> build;
    FillRule rule;
    QTransform transform;
    // Derived from the name, and selects the tolerance. A new shape made of straight edges needs
    // "rect" or "star" in its name, otherwise it gets the looser limits for curves;
    // "rounded_corners" contains neither and counts as curved. The initialiser reads name, so name
    // must stay declared before it.
    bool straight = std::string_view(name).find("rect") != std::string_view::npos ||
                    std::string_view(name).find("star") != std::string_view::npos;
};

// Each step turns by 4 * 180 / 5 = 144 degrees from the top, so the outline visits every second
// corner and crosses itself. The centre has winding 2: filled under NonZero, empty under EvenOdd.
void star(Path& p, double cx, double cy, double r) {
    for (int i = 0; i < 5; ++i) {
        double a = -M_PI / 2 + i * 4 * M_PI / 5;
        if (i == 0)
            p.moveTo(cx + r * std::cos(a), cy + r * std::sin(a));
        else
            p.lineTo(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    p.close();
}

std::vector<Shape> shapes() {
    // Turns by 27 degrees about (60, 60), the middle of the image. The call made last applies to a
    // point first: shift to the origin, rotate, shift back.
    QTransform rot;
    rot.translate(60, 60);
    rot.rotate(27);
    rot.translate(-60, -60);
    // Maps x to x + 0.35y - 8 and y to 0.1x + 1.2y + 3. The centre (55, 45) of the skewed ellipse
    // lands at (62.75, 62.5), so it stays near the middle of the image.
    QTransform skew(1, 0.1, 0.35, 1.2, -8, 3);
    return {
        {"rect_integer", [](Path& p) { p.addRect(10, 12, 40, 30); }},
        {"rect_fractional", [](Path& p) { p.addRect(10.3, 12.7, 40.45, 30.2); }},
        {"rect_thin", [](Path& p) { p.addRect(5.25, 5.5, 0.4, 70.3); }},
        {"rect_rotated", [](Path& p) { p.addRect(30.5, 40.2, 60, 35); }, FillRule::NonZero, rot},
        {"rounded_corners",
         [](Path& p) {
             // Four different radii, so swapped corners would show up in the comparison.
             p.addRoundedRect(8.5, 9.25, 90, 60, {12, 20, 4.5, 30});
         }},
        {"ellipse", [](Path& p) { p.addEllipse(10.2, 15.6, 80.4, 55.3); }},
        {"ellipse_small", [](Path& p) { p.addEllipse(40.1, 40.3, 5.2, 4.4); }},
        {"ellipse_skewed", [](Path& p) { p.addEllipse(20, 20, 70, 50); }, FillRule::NonZero, skew},
        {"star_nonzero", [](Path& p) { star(p, 60, 60, 50); }, FillRule::NonZero},
        {"star_evenodd", [](Path& p) { star(p, 60, 60, 50); }, FillRule::EvenOdd},
        {"ring_evenodd",
         [](Path& p) {
             p.addEllipse(10, 10, 100, 100);
             // Lies wholly inside the first ellipse, where the even-odd rule leaves a hole.
             p.addEllipse(35.5, 35.5, 50, 50);
         },
         FillRule::EvenOdd},
        {"curves",
         [](Path& p) {
             p.moveTo(10, 100);
             p.cubicTo(30, -20, 90, 140, 115, 15);
             // Ends at the starting point, so the contour is already closed before close().
             p.quadTo(60, 60, 10, 100);
             p.close();
         }},
        {"partly_outside", [](Path& p) { p.addEllipse(-40.5, -30.25, 100, 90); }},
        {"rect_beyond_right_and_bottom", [](Path& p) { p.addRect(80.5, 90.5, 400, 300); }},
    };
}

constexpr int kSize = 120;

// Converts the same Path for QPainter, so both images start from identical geometry and differ
// only in how it is filled.
QImage qtReference(const Shape& s, QColor colour) {
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    Path path;
    s.build(path);
    QPainterPath qp = path.toQt();
    qp.setFillRule(s.rule == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(s.transform);
    painter.fillPath(qp, colour);
    return img;
}

QImage ours(const Shape& s, QColor colour, BlendMode mode = BlendMode::SourceOver) {
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    Path path;
    s.build(path);
    Rasterizer r;
    // The surface holds premultiplied pixels, so the colour is premultiplied before it is passed
    // in.
    fillPath(r, Surface::of(img), path, Affine::fromQt(s.transform), s.rule,
             premultipliedColour(colour.red(), colour.green(), colour.blue(), colour.alphaF()),
             mode);
    return img;
}

struct Diff {
    int maxDiff = 0;
    // Averaged over the whole image, including empty pixels, so it stays small even when edge
    // pixels differ.
    double mean = 0;
    long coveredPixels = 0;
};

// Compares alpha only, which stands for coverage because both images start out transparent.
// Covered pixels are counted in b, so the caller passes our image second to notice an empty
// result.
Diff compare(const QImage& a, const QImage& b) {
    Diff d;
    long total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            int m = std::abs(qAlpha(pa) - qAlpha(pb));
            d.maxDiff = std::max(d.maxDiff, m);
            total += m;
            d.coveredPixels += qAlpha(pb) > 0;
        }
    d.mean = double(total) / (a.width() * a.height());
    return d;
}

class RasterizerVsQPainter : public ::testing::TestWithParam<Shape> {};

TEST_P(RasterizerVsQPainter, CoverageWithinToleranceOfQPainter) {
    const Shape& s = GetParam();
    // One opaque and one translucent colour, so that coverage is also checked when scaled by the
    // colour's own alpha.
    for (QColor colour : {QColor(30, 120, 220, 255), QColor(200, 40, 90, 178)}) {
        QImage ref = qtReference(s, colour), got = ours(s, colour);
        Diff d = compare(ref, got);
        EXPECT_GT(d.coveredPixels, 0) << s.name;
        // Straight edges agree to a few levels. Curves differ on edge pixels by how they
        // are flattened: QPainter's chords are coarser (our area is checked exactly below).
        bool curved = !s.straight;
        // Limits are in alpha levels out of 255. The mean limit of 0.05 over 120 x 120 pixels
        // allows a summed difference of less than 720 levels, so only a few edge pixels may be
        // off.
        EXPECT_LE(d.maxDiff, curved ? 32 : 6) << s.name;
        EXPECT_LT(d.mean, curved ? 0.25 : 0.05) << s.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RasterizerVsQPainter, ::testing::ValuesIn(shapes()),
                         [](const auto& info) { return std::string(info.param.name); });

// Summed coverage equals the exact area for shapes with known area.
TEST(Rasterizer, TotalCoverageEqualsArea) {
    struct Case {
        std::function<void(Path&)> build;
        double area;
    } cases[] = {
        {[](Path& p) { p.addRect(3.3, 4.6, 50.25, 20.5); }, 50.25 * 20.5},
        {[](Path& p) { p.addEllipse(10, 10, 60, 40); }, M_PI * 30 * 20},
        {[](Path& p) {
             // A triangle, whose area is half the cross product of two edges: (84.75 * 64.625 - 25
             // * 5.25) / 2, about 2672.86.
             p.moveTo(5.5, 5.5);
             p.lineTo(90.25, 10.75);
             p.lineTo(30.5, 70.125);
             p.close();
         },
         0.5 * std::fabs((90.25 - 5.5) * (70.125 - 5.5) - (30.5 - 5.5) * (10.75 - 5.5))},
    };
    for (const Case& c : cases) {
        QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        img.fill(0);
        Path p;
        c.build(p);
        Rasterizer r;
        fillPath(r, Surface::of(img), p, {}, FillRule::NonZero, 0xff000000u);
        // The fill is opaque black on a transparent image, so alpha / 255 is the covered fraction
        // of a pixel and the sum is an area in pixels.
        double sum = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                sum += qAlpha(img.pixel(x, y)) / 255.0;
        // Allows 0.3 percent plus one pixel for rounding to 8-bit alpha and for flattened curves.
        // For the rectangle of 1030.125 that is about 4.1.
        EXPECT_NEAR(sum, c.area, c.area * 0.003 + 1);
    }
}

TEST(Rasterizer, EvenOddAndNonZeroDifferOnlyWhereWindingIsTwo) {
    Path p;
    p.addRect(10, 10, 60, 60);
    p.addRect(30, 30, 60, 60); // same direction: winding 2 in the overlap
    // Both images share one buffer at first; fill() detaches them, so the two results stay
    // separate.
    QImage nz(kSize, kSize, QImage::Format_ARGB32_Premultiplied), eo = nz;
    nz.fill(0);
    eo.fill(0);
    Rasterizer r;
    fillPath(r, Surface::of(nz), p, {}, FillRule::NonZero, 0xff000000u);
    fillPath(r, Surface::of(eo), p, {}, FillRule::EvenOdd, 0xff000000u);
    // The overlap spans 30 to 69 in both axes. Pixel 50 lies in it, 15 only in the first square
    // and 85 only in the second.
    EXPECT_EQ(qAlpha(nz.pixel(50, 50)), 255);
    EXPECT_EQ(qAlpha(eo.pixel(50, 50)), 0);
    EXPECT_EQ(qAlpha(eo.pixel(15, 15)), 255);
    EXPECT_EQ(qAlpha(eo.pixel(85, 85)), 255);
}

TEST(Rasterizer, HostileCoordinatesStayInsideTheSurface) {
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    Rasterizer r;
    Path huge;
    // Runs from -1e12 to 1e12 on both axes and so covers the whole surface, which is why the two
    // corner pixels have a known colour.
    huge.addRect(-1e12, -1e12, 2e12, 2e12);
    fillPath(r, Surface::of(img), huge, {}, FillRule::NonZero, 0xff00ff00u);
    EXPECT_EQ(img.pixel(0, 0), 0xff00ff00u);
    EXPECT_EQ(img.pixel(63, 63), 0xff00ff00u);

    img.fill(0);
    Path bad;
    // Mixes NaN, infinity and very large finite values in lines and in a curve, since they take
    // different routes through the path code.
    bad.moveTo(NAN, 3);
    bad.lineTo(10, INFINITY);
    bad.lineTo(20, 20);
    bad.cubicTo(NAN, NAN, 1e300, -1e300, 5, 40);
    bad.close();
    fillPath(r, Surface::of(img), bad, {}, FillRule::NonZero, 0xff00ff00u);
    // A valid path can still turn into NaN coordinates through its transform, so that is tried
    // separately.
    Affine nanTransform{NAN, 0, 0, 1, 0, 0};
    fillPath(r, Surface::of(img), huge, nanTransform, FillRule::NonZero, 0xff00ff00u);
    SUCCEED(); // reaching here without a fault is the point; pixels are unspecified
}

TEST(Rasterizer, ClipRectangleLimitsTheFill) {
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    Rasterizer r;
    Path p;
    p.addEllipse(0, 0, 64, 64);
    // Covers 16 to 23 on both axes. Its farthest corner is about 22.6 from the centre (32, 32),
    // inside the radius of 32, so each clipped pixel must be painted.
    IntRect clip{16, 16, 8, 8};
    fillPath(r, Surface::of(img), p, {}, FillRule::NonZero, 0xffffffffu, BlendMode::SourceOver,
             &clip);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool inside = x >= 16 && x < 24 && y >= 16 && y < 24;
            EXPECT_EQ(img.pixel(x, y) != 0, inside) << x << "," << y;
        }
}

// Axis-aligned rectangles skip the rasterizer; their coverage must stay its exact area
// coverage (the page background and plain boxes take this path), within rounding.
TEST(Rasterizer, RectangleFastPathMatchesTheRasterizer) {
    struct Box {
        double x, y, w, h;
        Affine m;
    };
    // Whole and fractional edges, boxes thinner than a pixel, one reaching past the surface, one
    // scaled and one mirrored. The mirror maps x 0..20 to 45.3..15.3, so the left and right edges
    // swap places.
    const Box boxes[] = {{3, 4, 20, 10, {}},
                         {2.3, 5.7, 30.2, 11.6, {}},
                         {10.75, 0.4, 0.3, 40, {}},
                         {1.2, 1.9, 7.1, 0.45, {}},
                         {-5.5, -3.25, 80, 90, {}},
                         {1, 2, 10, 12, Affine::scaling(1.37, 2.11)},
                         {0, 0, 20, 15, {-1.5, 0, 0, 1.25, 45.3, 2.6}}};
    for (const Box& b : boxes) {
        Path rect;
        rect.addRect(b.x, b.y, b.w, b.h);
        // The same outline as a closed polygon the fast path does not recognise.
        Path polygon;
        polygon.moveTo(b.x, b.y);
        polygon.lineTo(b.x + b.w, b.y);
        polygon.lineTo(b.x + b.w, b.y + b.h);
        // A midpoint on the bottom edge adds a vertex without changing the outline.
        polygon.lineTo(b.x + b.w / 2, b.y + b.h);
        polygon.lineTo(b.x, b.y + b.h);
        polygon.close();
        auto paint = [&](const Path& p) {
            QImage img(64, 48, QImage::Format_ARGB32_Premultiplied);
            // With an opaque background the result stays opaque, so coverage errors show in the
            // colour channels and only those are compared below.
            img.fill(0xff102030u);
            Rasterizer r;
            fillPath(r, Surface::of(img), p, b.m, FillRule::NonZero,
                     premultipliedColour(240, 200, 20, 0.9));
            return img;
        };
        const QImage fast = paint(rect), exact = paint(polygon);
        int worst = 0;
        for (int y = 0; y < fast.height(); ++y)
            for (int x = 0; x < fast.width(); ++x) {
                const QRgb a = fast.pixel(x, y), e = exact.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(e)),
                                  std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
            }
        // One level of difference is allowed for rounding, in the worst channel of the worst
        // pixel.
        EXPECT_LE(worst, 1) << b.x << "," << b.y << " " << b.w << "x" << b.h;
    }
}

} // namespace
