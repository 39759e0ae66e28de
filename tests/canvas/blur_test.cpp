// Three-box Gaussian against an exact Gaussian convolution computed here, and the shadows
// built on it against their definitions.

#include "canvas/render/blur.h"
#include "canvas/render/shadow.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zuv::canvas;

namespace {

// Exact separable Gaussian of an alpha plane (zeros outside), in 0..255 doubles.
std::vector<double> exactGaussian(const std::vector<double>& in, int w, int h, double sigma) {
    int r = int(std::ceil(sigma * 4));
    std::vector<double> k(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[size_t(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& v : k)
        v /= sum;
    std::vector<double> tmp(in.size(), 0), out(in.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int i = -r; i <= r; ++i)
                if (x + i >= 0 && x + i < w)
                    tmp[size_t(y * w + x)] += k[size_t(i + r)] * in[size_t(y * w + x + i)];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int i = -r; i <= r; ++i)
                if (y + i >= 0 && y + i < h)
                    out[size_t(y * w + x)] += k[size_t(i + r)] * tmp[size_t((y + i) * w + x)];
    return out;
}

QImage squareImage(int size, int inset, QRgb colour) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    for (int y = inset; y < size - inset; ++y)
        for (int x = inset; x < size - inset; ++x)
            img.setPixel(x, y, colour);
    return img;
}

class BlurGolden : public ::testing::TestWithParam<double> {};

TEST_P(BlurGolden, CloseToExactGaussianAndKeepsMass) {
    const double sigma = GetParam();
    const int size = 96, inset = 36;
    QImage img = squareImage(size, inset, 0xccccaa22u); // premultiplied, alpha 0xcc
    std::vector<double> alpha(size_t(size * size));
    double massBefore = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            massBefore += alpha[size_t(y * size + x)] = qAlpha(img.pixel(x, y));
    gaussianBlur(img, sigma);
    std::vector<double> want = exactGaussian(alpha, size, size, sigma);
    double maxDiff = 0, massAfter = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            QRgb p = img.pixel(x, y);
            massAfter += qAlpha(p);
            maxDiff = std::max(maxDiff, std::fabs(qAlpha(p) - want[size_t(y * size + x)]));
            // Premultiplied colour never exceeds alpha.
            ASSERT_LE(qRed(p), qAlpha(p));
            ASSERT_LE(qGreen(p), qAlpha(p));
        }
    // Three boxes approximate the Gaussian to a few percent of the peak.
    EXPECT_LE(maxDiff, 0.035 * 0xcc) << "sigma " << sigma;
    EXPECT_NEAR(massAfter, massBefore, massBefore * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Sigmas, BlurGolden, ::testing::Values(0.8, 1.0, 2.5, 4.0, 6.0, 9.5));

TEST(Blur, BoxWidthsMatchTheVariance) {
    for (double sigma : {2.0, 3.3, 7.5, 20.0, 64.0}) {
        BoxSizes b = gaussianBoxes(sigma);
        double variance = 0;
        for (int w : b.size) {
            EXPECT_EQ(w % 2, 1);
            variance += (double(w) * w - 1) / 12;
        }
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.35) << sigma;
    }
    EXPECT_EQ(gaussianBoxes(1.5).size[0], 0); // the sampled kernel serves small sigmas
    EXPECT_EQ(gaussianBoxes(NAN).size[0], 0);
}

TEST(Blur, ZeroSigmaLeavesPixelsAndHugeSigmaStaysBounded) {
    QImage img = squareImage(40, 10, 0xff336699u);
    QImage copy = img.copy();
    gaussianBlur(img, 0);
    EXPECT_EQ(img, copy);
    gaussianBlur(img, 1e9); // clamped; a flat, faint average, no overflow
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_LE(qAlpha(img.pixel(x, y)), 255);
    EXPECT_LT(qAlpha(img.pixel(20, 20)), 40);
}

TEST(Shadow, DropShadowIsTheBlurredMovedSilhouette) {
    QImage layer = squareImage(80, 30, 0xff000000u + 0x00ff00u); // opaque green square
    ShadowParams p;
    p.offsetX = 6;
    p.offsetY = -4;
    p.sigma = 3;
    p.colour = 0x80000000u; // black at half opacity
    QImage shadow = dropShadow(layer, p);
    // Expected: exact Gaussian of the moved square, times 0x80.
    std::vector<double> alpha(size_t(80 * 80), 0);
    for (int y = 30 - 4; y < 50 - 4; ++y)
        for (int x = 30 + 6; x < 50 + 6; ++x)
            alpha[size_t(y * 80 + x)] = 255;
    std::vector<double> want = exactGaussian(alpha, 80, 80, 3);
    double maxDiff = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            maxDiff = std::max(maxDiff, std::fabs(qAlpha(shadow.pixel(x, y)) -
                                                  want[size_t(y * 80 + x)] * 0x80 / 255.0));
    EXPECT_LE(maxDiff, 6);
    EXPECT_GT(qAlpha(shadow.pixel(46, 36)), 0x70); // well inside the moved square
}

TEST(Shadow, SpreadGrowsTheSilhouette) {
    QImage layer = squareImage(60, 25, 0xffffffffu); // square [25, 35)
    ShadowParams p;
    p.spread = 5;
    p.colour = 0xff000000u;
    QImage shadow = dropShadow(layer, p);
    EXPECT_EQ(qAlpha(shadow.pixel(20, 30)), 255); // 5 px outside the edge
    EXPECT_EQ(qAlpha(shadow.pixel(19, 30)), 0);
    EXPECT_EQ(qAlpha(shadow.pixel(39, 39)), 255); // square [25, 35) grown to [20, 40)
    EXPECT_EQ(qAlpha(shadow.pixel(40, 30)), 0);
}

TEST(Shadow, InnerShadowStaysInsideAndDarkensTheOffsetEdge) {
    QImage layer = squareImage(60, 10, 0xffffffffu); // square [10, 50)
    ShadowParams p;
    p.offsetX = 4;
    p.sigma = 1.5;
    p.colour = 0xff000000u;
    QImage inner = innerShadow(layer, p);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            bool outside = x < 10 || x >= 50 || y < 10 || y >= 50;
            if (outside) {
                ASSERT_EQ(qAlpha(inner.pixel(x, y)), 0);
            }
        }
    EXPECT_GT(qAlpha(inner.pixel(11, 30)), 200); // the left edge: the shadow falls inside
    EXPECT_LT(qAlpha(inner.pixel(48, 30)), 10);  // the right edge is uncovered
    EXPECT_LT(qAlpha(inner.pixel(30, 30)), 5);   // the middle is clear
}

} // namespace
