// Coverage of selection records over a pixel grid: placement, even-odd fill, feather.

#include "canvas/render/selection_mask.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zuv;
using namespace zuv::canvas;

namespace {

// The four corners run round the box in order, and the first is not repeated at the end.
doc::Json ring(double x0, double y0, double x1, double y1) {
    return doc::Json::array({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

doc::Json selectionOf(doc::Json rings, double feather = 0) {
    return {{"nodeId", "n"}, {"contours", std::move(rings)}, {"feather", feather}};
}

// The data is row-major with no padding between rows. There is no bounds check, so tests assert
// the result first.
int at(const SelectionCoverage& c, int x, int y) {
    return c.data[size_t(y) * size_t(c.width) + size_t(x)];
}

TEST(SelectionMask, FillsRingsEvenOddInGridPixels) {
    struct Case {
        const char* name;
        Affine pageToGrid;
        doc::Json rings;
        struct Probe {
            int x, y, coverage;
        };
        std::vector<Probe> probes;
    };
    // Coverage runs from 0 to 255 and follows the area of a pixel inside the selection, so an edge
    // at 2.5 gives column 2 half of 255, about 128. Where two rings overlap, a point lies inside
    // both, an even count, and is outside. In the last case x becomes 2x - 1 and y becomes 2y +
    // 0.5, so the box lands on (1, 2.5)..(5, 4.5): rows 2 and 4 are half covered and row 3 is
    // full.
    const Case cases[] = {
        {"whole pixels",
         {},
         doc::Json::array({ring(2, 3, 6, 7)}),
         {{2, 3, 255}, {5, 6, 255}, {1, 3, 0}, {6, 6, 0}}},
        {"half a pixel", {}, doc::Json::array({ring(2.5, 3, 6, 7)}), {{2, 4, 128}, {3, 4, 255}}},
        {"overlap of two rings is outside",
         {},
         doc::Json::array({ring(0, 0, 6, 6), ring(3, 3, 9, 9)}),
         {{1, 1, 255}, {4, 4, 0}, {7, 7, 255}, {1, 7, 0}}},
        // Page (1, 1)..(3, 2) at 2 grid pixels per unit, moved by (-1, 0.5).
        {"scaled and moved",
         {2, 0, 0, 2, -1, 0.5},
         doc::Json::array({ring(1, 1, 3, 2)}),
         {{1, 2, 128}, {1, 3, 255}, {4, 4, 128}, {4, 5, 0}, {0, 3, 0}, {5, 3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionCoverage cov = selectionCoverage(selectionOf(c.rings), c.pageToGrid, 10, 10);
        ASSERT_EQ(cov.error, "");
        ASSERT_EQ(cov.data.size(), 100u);
        EXPECT_TRUE(cov.any);
        for (auto p : c.probes)
            EXPECT_NEAR(at(cov, p.x, p.y), p.coverage, 1) << p.x << ", " << p.y;
    }
}

// A selection that misses the grid is a valid, empty result: no error is set, and only the any
// flag tells it apart.
TEST(SelectionMask, OffTheGridCoversNothing) {
    SelectionCoverage cov =
        selectionCoverage(selectionOf(doc::Json::array({ring(20, 20, 30, 30)})), {}, 10, 10);
    EXPECT_EQ(cov.error, "");
    EXPECT_FALSE(cov.any);
}

// A selection running past the grid keeps full coverage at the grid's border: the feather
// blur sees the selection continue beyond it.
TEST(SelectionMask, FeatherDoesNotFadeAtTheGridBorder) {
    // Only the edge at x = 15 falls inside the 30 x 10 grid. Feather 3 gives a sigma of sqrt(12),
    // about 3.46.
    SelectionCoverage cov = selectionCoverage(
        selectionOf(doc::Json::array({ring(-100, -100, 15, 100)}), 3), {}, 30, 10);
    ASSERT_EQ(cov.error, "");
    EXPECT_EQ(at(cov, 0, 0), 255);
    EXPECT_EQ(at(cov, 0, 9), 255);
    // Half a pixel inside the edge: the normal distribution at 0.5 / sqrt(12) sigma.
    EXPECT_NEAR(at(cov, 14, 5), 142, 12);
    // Column 29 has its centre 14.5 pixels outside the edge, more than four sigma, so nothing is
    // left after rounding.
    EXPECT_EQ(at(cov, 29, 5), 0);
}

TEST(SelectionMask, FeatherSigmaFollowsTheSelectionBlur) {
    struct Case {
        double feather, scale, sigma;
    };
    // The expected values follow scale * sqrt(f * (f + 1)): feather 4 at scale 2 gives 2 *
    // sqrt(20). A negative or NaN feather counts as no feather.
    const Case cases[] = {
        {0, 1, 0},
        {-3, 1, 0},
        {std::nan(""), 1, 0},
        {1, 1, std::sqrt(2.0)},
        {4, 2, 2 * std::sqrt(20.0)},
        {1e9, 1, kMaxSelectionSigma}, // feather and sigma both clamped
        {3, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(selectionFeatherSigma(c.feather, c.scale), c.sigma, 1e-9)
            << c.feather << " at " << c.scale;
}

// An empty grid, a mapping with a NaN in it and a record that is not an object all report the same
// error code.
TEST(SelectionMask, UnusableGridOrMappingIsInvalid) {
    doc::Json sel = selectionOf(doc::Json::array({ring(0, 0, 5, 5)}));
    const double nan = std::nan("");
    EXPECT_EQ(selectionCoverage(sel, {}, 0, 10).error, "adjustment-mask-invalid");
    EXPECT_EQ(selectionCoverage(sel, {nan, 0, 0, 1, 0, 0}, 10, 10).error,
              "adjustment-mask-invalid");
    EXPECT_EQ(selectionCoverage(doc::Json("mask"), {}, 10, 10).error, "adjustment-mask-invalid");
}

} // namespace
