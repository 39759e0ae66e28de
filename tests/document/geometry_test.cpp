/*
 * Checks how a node's position, rotation, shear and flips map points between its own box and the
 * page, what page rectangle the result covers, and how a transformed box follows its container
 * when that is resized. Expected points come from a separate matrix model, so an error in the
 * step-by-step mapping is not repeated in the expectation. The resize tests in turn use that
 * mapping to compare corners before and after. Angles are in degrees, and a node turns about the
 * centre of its box.
 */
#include "document/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace zuv::doc {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Results pass through sine, cosine and tangent, so coordinates are compared within this absolute
// distance and not for equality.
constexpr double kEps = 1e-9;

// Builds a node record from its box. Keys in extra are written last, so they add to the base
// fields or override them.
Json record(const char* kind, double x, double y, double w, double h, const Json& extra = {}) {
    Json r = {{"id", "n"}, {"kind", kind}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it)
            r[it.key()] = it.value();
    return r;
}

NodePtr make(Json r) {
    NodePtr n = Node::make(std::move(r));
    // Node::make returns null for a record it refuses. The failure is recorded here so that the
    // log names the cause before a caller dereferences the pointer.
    if (!n) ADD_FAILURE() << "test record is not a valid node";
    return n;
}

// Affine matrix x' = a x + c y + e, y' = b x + d y + f, composed the way the document model
// describes a node's transform, as an oracle independent of the step-by-step mapping.
struct Matrix {
    // The defaults form the identity, which the region cases rely on when they ask for Matrix{}.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// The product applies r first and then l, so a chain of factors reads from right to left.
Matrix operator*(const Matrix& l, const Matrix& r) {
    return {l.a * r.a + l.c * r.b, l.b * r.a + l.d * r.b,       l.a * r.c + l.c * r.d,
            l.b * r.c + l.d * r.d, l.a * r.e + l.c * r.f + l.e, l.b * r.e + l.d * r.f + l.f};
}

Point apply(const Matrix& m, Point p) {
    return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

// Works around the box centre: move the centre to the origin, mirror, skew, rotate, move back. For
// a 40 x 10 box at the origin turned by 90 degrees, the centre is (20, 5). The corner (0, 0)
// becomes (-20, -5), turns to (5, -20) and ends at (25, -15).
Matrix nodeMatrix(double x, double y, double w, double h, double rotation, double shear, bool fh,
                  bool fv) {
    double cx = x + w / 2, cy = y + h / 2;
    double r = rotation * kPi / 180, t = std::tan(shear * kPi / 180);
    // Despite the names, back is applied first and takes the centre to the origin, while toCentre
    // is applied last and restores it.
    Matrix toCentre{1, 0, 0, 1, cx, cy}, back{1, 0, 0, 1, -cx, -cy};
    Matrix rotate{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    // Shear moves x in proportion to the height above or below the centre, so the centre line
    // stays put. At 45 degrees the factor is 1.
    Matrix skew{1, 0, t, 1, 0, 0};
    Matrix mirror{fh ? -1.0 : 1.0, 0, 0, fv ? -1.0 : 1.0, 0, 0};
    return toCentre * rotate * skew * mirror * back;
}

void expectPoint(Point actual, Point expected, double tol = kEps) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

void expectRect(const Rect& actual, const Rect& expected, double tol = kEps) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.width, expected.width, tol);
    EXPECT_NEAR(actual.height, expected.height, tol);
}

TEST(LocalToPage, QuarterTurnSendsTopLeftToCentrePlusHalfHeightMinusHalfWidth) {
    const Rect boxes[] = {{0, 0, 10, 10}, {20, 30, 40, 10}, {-5, 7, 3, 16}};
    for (const Rect& b : boxes) {
        SCOPED_TRACE(::testing::Message()
                     << b.x << "," << b.y << " " << b.width << "x" << b.height);
        NodePtr n = make(record("rect", b.x, b.y, b.width, b.height, {{"rotation", 90}}));
        double cx = b.x + b.width / 2, cy = b.y + b.height / 2;
        Point p = localToPage(*n, {0, 0});
        // Local points are measured from the top-left corner of the box. For the box at (20, 30)
        // of size 40 x 10 the centre is (40, 35), so that corner lands at (45, 15).
        expectPoint(p, {cx + b.height / 2, cy - b.width / 2});
        expectPoint(pageToLocal(*n, p), {0, 0});
    }
}

TEST(LocalToPage, FlipsMirrorShapesButNotImagesAndRegionsStayUntransformed) {
    struct Case {
        const char* kind;
        double rotation;
        bool flipH, flipV;
        bool mirrored; // expected to behave as flipped
        bool identity; // expected to ignore every transform
    };
    // An image keeps its flip flags out of the point mapping but still rotates. A region ignores
    // rotation as well, so its local point (3, 4) is simply offset to (13, 24).
    const Case cases[] = {
        {"rect", 0, true, false, true, false},   {"ellipse", 30, false, true, true, false},
        {"path", 30, true, true, true, false},   {"image", 0, true, false, false, false},
        {"image", 30, true, true, false, false}, {"region", 30, true, true, false, true},
    };
    const Point local{3, 4};
    const double x = 10, y = 20, w = 40, h = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << " rotation " << c.rotation);
        NodePtr n =
            make(record(c.kind, x, y, w, h,
                        {{"rotation", c.rotation}, {"flipH", c.flipH}, {"flipV", c.flipV}}));
        Matrix m = c.identity ? Matrix{}
                              : nodeMatrix(x, y, w, h, c.rotation, 0, c.mirrored && c.flipH,
                                           c.mirrored && c.flipV);
        // The matrix takes page coordinates, so the box position is added to the local point
        // before it is applied.
        Point expected = apply(m, {x + local.x, y + local.y});
        expectPoint(localToPage(*n, local), expected);
        expectPoint(pageToLocal(*n, expected), local);
    }
}

TEST(LocalToPage, MatchesComposedMatrixAndInvertsExactly) {
    struct Case {
        const char* kind;
        double rotation, shear;
        bool flipH, flipV;
    };
    const Case cases[] = {
        {"rect", 0, 0, false, false},    {"rect", 37, 0, false, false},
        {"rect", 0, 25, false, false},   {"ellipse", -120, 60, true, false},
        {"path", 180, -80, false, true}, {"text", 73, 12, true, true},
        {"rect", 0, 0, true, true},      {"boolean", -45, 45, true, false},
    };
    // The four corners, then two points outside the 50 x 20 box: one above its top edge, one past
    // its right and bottom. The mapping must extend beyond the box without clamping.
    const Point locals[] = {{0, 0}, {50, 0}, {50, 20}, {0, 20}, {17.5, -3}, {81, 44}};
    const double x = -12, y = 33, w = 50, h = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << " r" << c.rotation << " s" << c.shear
                                          << " fh" << c.flipH << " fv" << c.flipV);
        NodePtr n = make(record(c.kind, x, y, w, h,
                                {{"rotation", c.rotation},
                                 {"shear", c.shear},
                                 {"flipH", c.flipH},
                                 {"flipV", c.flipV}}));
        Matrix m = nodeMatrix(x, y, w, h, c.rotation, c.shear, c.flipH, c.flipV);
        for (Point local : locals) {
            Point page = localToPage(*n, local);
            expectPoint(page, apply(m, {x + local.x, y + local.y}), 1e-9);
            // The page point just computed is fed back, so this checks that the two functions undo
            // each other, apart from the matrix comparison above.
            expectPoint(pageToLocal(*n, page), local, 1e-9);
        }
    }
}

// A node can carry several outlines at once, and the rows fix which one counts: the perspective
// quad comes before the corners, and the corners come before the warp mesh. The other rows cover
// the content box of an image and the plain transformed box.
TEST(TransformedBounds, FollowsTheFirstApplicableRule) {
    const double r2 = std::sqrt(2.0);
    // Quad points are page coordinates. The node using them sits at (100, 100), yet the bounds are
    // simply their extremes: x from 1 to 30 and y from 2 to 40.
    Json quad = Json::array({{{"x", 5}, {"y", 7}},
                             {{"x", 30}, {"y", 2}},
                             {{"x", 28}, {"y", 40}},
                             {{"x", 1}, {"y", 33}}});
    // Placed far from the node, so using these points by mistake would give clearly different
    // bounds.
    Json threePoints =
        Json::array({{{"x", 500}, {"y", 500}}, {{"x", 600}, {"y", 500}}, {{"x", 600}, {"y", 600}}});
    // Corners are fractions of the box and cover its top-left quarter. On a 40 x 20 box that is 20
    // x 10, and after a quarter turn about (20, 10) it spans x from 20 to 30 and y from -10 to 10.
    Json corners = Json::array({{{"x", 0}, {"y", 0}},
                                {{"x", 0.5}, {"y", 0}},
                                {{"x", 0.5}, {"y", 0.5}},
                                {{"x", 0}, {"y", 0.5}}});
    // Mesh points are fractions too, and may lie outside 0 to 1. For the box at (10, 10) of size
    // 100 x 50, x runs from 10 - 10 to 10 + 120 and y from 10 to 10 + 55.
    Json mesh = {{"cols", 3},
                 {"rows", 3},
                 {"points", Json::array({{{"x", -0.1}, {"y", 0}},
                                         {{"x", 1.2}, {"y", 0.5}},
                                         {{"x", 0.5}, {"y", 1.1}}})}};
    struct Case {
        std::string name;
        Json node;
        std::optional<Rect> content;
        Rect expected;
    };
    // Expected values follow from the centre. The square at 45 degrees has its centre at (25, 35)
    // and reaches half a diagonal, 5 times the root of 2, each way. The 45 degree shear shifts the
    // top edge by -5 and the bottom edge by 5, giving a width of 20. The half turn sends content
    // from x 10 to 30 in a 100 wide box to x 70 to 90.
    const std::vector<Case> cases = {
        {"unrotated box", record("rect", 3, 4, 50, 60), {}, {3, 4, 50, 60}},
        {"square at 45 degrees",
         record("rect", 20, 30, 10, 10, {{"rotation", 45}}),
         {},
         {25 - 5 * r2, 35 - 5 * r2, 10 * r2, 10 * r2}},
        {"quarter turn swaps sides",
         record("rect", 0, 0, 40, 10, {{"rotation", 90}}),
         {},
         {15, -15, 10, 40}},
        {"shear widens", record("rect", 0, 0, 10, 10, {{"shear", 45}}), {}, {-5, 0, 20, 10}},
        {"perspective quad wins over the transform",
         record("image", 100, 100, 10, 10,
                {{"rotation", 30}, {"perspectiveQuad", quad}, {"perspectiveCorners", corners}}),
         {},
         {1, 2, 29, 38}},
        {"a quad without four points is ignored",
         record("image", 1, 2, 3, 4, {{"perspectiveQuad", threePoints}}),
         {},
         {1, 2, 3, 4}},
        {"perspective corners are mapped through the transform",
         record("image", 0, 0, 40, 20,
                {{"rotation", 90}, {"perspectiveCorners", corners}, {"warpMesh", mesh}}),
         {},
         {20, -10, 10, 20}},
        {"warp mesh points may leave the box",
         record("image", 10, 10, 100, 50, {{"warpMesh", mesh}}),
         {},
         {0, 10, 130, 55}},
        {"an empty warp mesh falls back to the box",
         record("image", 10, 10, 100, 50, {{"warpMesh", {{"points", Json::array()}}}}),
         {},
         {10, 10, 100, 50}},
        {"image content box offset by the position",
         record("image", 100, 200, 80, 60),
         Rect{10, 5, 20, 30},
         {110, 205, 20, 30}},
        {"image flip leaves the content box in place",
         record("image", 100, 200, 80, 60, {{"flipH", true}}),
         Rect{10, 5, 20, 30},
         {110, 205, 20, 30}},
        {"rotated image maps its content box",
         record("image", 0, 0, 100, 50, {{"rotation", 180}}),
         Rect{10, 5, 20, 30},
         {70, 15, 20, 30}},
        {"a content box means nothing to a rectangle",
         record("rect", 0, 0, 100, 50),
         Rect{10, 5, 20, 30},
         {0, 0, 100, 50}},
        {"regions never transform",
         record("region", 5, 6, 7, 8, {{"rotation", 45}, {"shear", 30}}),
         {},
         {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodePtr n = make(c.node);
        expectRect(transformedBounds(*n, c.content), c.expected);
    }
}

TEST(RemapBox, UniformScaleMovesAndScalesLinearly) {
    struct Case {
        TransformedBox box;
        Rect from, to;
        TransformedBox expected;
    };
    // With equal scales the angles stay as they are. In the first row the scale is 2, so x becomes
    // 50 + 10 * 2 = 70 and the width 60. The second row has scale 1 and moves the box by (3, 4).
    const Case cases[] = {
        {{10, 20, 30, 40, 30, 10}, {0, 0, 100, 100}, {50, 50, 200, 200}, {70, 90, 60, 80, 30, 10}},
        {{10, 20, 30, 40, -90, 0}, {5, 5, 10, 10}, {8, 9, 10, 10}, {13, 24, 30, 40, -90, 0}},
        // An empty old side counts as 1.
        {{10, 10, 2, 2, 0, 0}, {0, 0, 0, 0}, {5, 5, 3, 3}, {35, 35, 6, 6, 0, 0}},
    };
    for (const Case& c : cases) {
        TransformedBox r = remapBox(c.box, c.from, c.to);
        EXPECT_NEAR(r.x, c.expected.x, kEps);
        EXPECT_NEAR(r.y, c.expected.y, kEps);
        EXPECT_NEAR(r.width, c.expected.width, kEps);
        EXPECT_NEAR(r.height, c.expected.height, kEps);
        EXPECT_NEAR(r.rotation, c.expected.rotation, kEps);
        EXPECT_NEAR(r.shear, c.expected.shear, kEps);
    }
}

// A non-uniform scale must move every corner of the transformed box exactly where the
// container's scaling sends it.
TEST(RemapBox, NonUniformScaleKeepsTheOutlineOnTheScaledParallelogram) {
    struct Case {
        TransformedBox box;
        Rect from, to;
    };
    // The scales differ between the axes in every row, and the third shrinks x to 0.4 while
    // stretching y to 1.4. Steep shear and a turn beyond 90 degrees are included because the new
    // angles have to be worked out from the stretched edges.
    const Case cases[] = {
        {{60, 40, 20, 20, 45, 0}, {0, 0, 100, 100}, {0, 0, 200, 100}},
        {{10, 20, 30, 10, 30, 20}, {0, 0, 100, 100}, {50, -20, 100, 300}},
        {{-5, 5, 12, 40, -135, -40}, {-10, 0, 50, 50}, {0, 0, 20, 70}},
        {{0, 0, 25, 25, 0, 60}, {0, 0, 100, 100}, {0, 0, 300, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "rotation " << c.box.rotation << " shear " << c.box.shear);
        TransformedBox r = remapBox(c.box, c.from, c.to);
        // Both boxes become real nodes, so localToPage gives their corners on the page and the
        // test need not know how remapBox finds its angles.
        NodePtr before = make(record("rect", c.box.x, c.box.y, c.box.width, c.box.height,
                                     {{"rotation", c.box.rotation}, {"shear", c.box.shear}}));
        NodePtr after = make(record("rect", r.x, r.y, r.width, r.height,
                                    {{"rotation", r.rotation}, {"shear", r.shear}}));
        double sx = c.to.width / c.from.width, sy = c.to.height / c.from.height;
        // Where the container's own scaling sends a page point: take the offset from the old
        // corner, scale each axis, then add the new corner.
        auto scale = [&](Point p) {
            return Point{c.to.x + (p.x - c.from.x) * sx, c.to.y + (p.y - c.from.y) * sy};
        };
        for (int i = 0; i < 4; ++i) {
            // Walks the corners in order: top-left, top-right, bottom-right, bottom-left.
            Point oldLocal{i == 1 || i == 2 ? c.box.width : 0, i >= 2 ? c.box.height : 0};
            Point newLocal{i == 1 || i == 2 ? r.width : 0, i >= 2 ? r.height : 0};
            // Corner i is compared with corner i, so a result with the same outline but turned or
            // mirrored corners would fail.
            expectPoint(localToPage(*after, newLocal), scale(localToPage(*before, oldLocal)), 1e-9);
        }
    }
}

// The centre moves from (70, 50) to (140, 50). The top edge ran along (1, 1) and now runs along
// (2, 1), an angle of about 26.6 degrees, hence less than 45. The side edge goes from (-1, 1) to
// (-2, 1) and is no longer at a right angle to it, which a box can express only through shear.
TEST(RemapBox, WideningTurnsARotatedSquareIntoAShearedBoxAboutTheScaledCentre) {
    const Rect from{0, 0, 100, 100}, to{0, 0, 200, 100};
    TransformedBox r = remapBox({60, 40, 20, 20, 45, 0}, from, to);
    EXPECT_NEAR(r.x + r.width / 2, 2 * 70, kEps);
    EXPECT_NEAR(r.y + r.height / 2, 50, kEps);
    EXPECT_GT(std::abs(r.shear), 1);
    EXPECT_LT(r.rotation, 45);
}

} // namespace
} // namespace zuv::doc
