// Node creation of the drawing tools: shapes at a point, drag boxes, grid snapping, poly
// points, frame adoption, lines and the arrowhead geometry.

#include "document/builders.h"
#include "document/serialise.h"
#include "document/draw/arrowhead.h"
#include "document/draw/image_insert.h"
#include "document/draw/line_draw.h"
#include "document/draw/poly_points.h"
#include "document/draw/shape_draw.h"
#include "document/history/page_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zuv::doc::draw {
namespace {

// Nodes go through deserialiseDocument, so the tests work on a page the reader has accepted. The
// check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
PageDocument pageOf(Json nodes, const std::string& background = "#ffffff") {
    Json d = {{"version", 2},  {"width", 800},      {"height", 600},
              {"backgroundColor", background}, {"nodes", std::move(nodes)}};
    auto r = deserialiseDocument(std::move(d));
    EXPECT_TRUE(r.ok());
    return r.value();
}

Json rect(const std::string& id, double x, double y, double w, double h) {
    return {{"id", id}, {"kind", "rect"}, {"x", x}, {"y", y}, {"width", w}, {"height", h},
            {"fill", "#ff0000"}};
}

// A frame is stored as a group node with isFrame set; there is no separate kind for it.
Json frame(const std::string& id, double x, double y, double w, double h) {
    return {{"id", id}, {"kind", "group"}, {"isFrame", true}, {"x", x}, {"y", y},
            {"width", w}, {"height", h}};
}

// start is where the drag began and p where the pointer is now; square and centre stand for the
// Shift and Alt modifiers.
struct BoxCase {
    Point start, p;
    bool square, centre;
    Rect expected;
};

TEST(DragBox, ShiftSquaresAndAltDrawsFromTheCentre) {
    // With square set, the longer side wins and each axis keeps its own direction: from (100, 100)
    // to (90, 140) the distances are 10 left and 40 down, so the side is 40 and x runs from 60 to
    // 100. With centre set, the start is the middle: 30 right and 20 down become a 60 by 40 box at
    // (70, 80). A drag that has not moved gives an empty box, not a failure.
    const BoxCase cases[] = {
        {{100, 100}, {150, 130}, false, false, {100, 100, 50, 30}},
        {{100, 100}, {50, 80}, false, false, {50, 80, 50, 20}},
        {{100, 200}, {150, 180}, true, false, {100, 150, 50, 50}}, // 50 right, 20 up
        {{100, 100}, {90, 140}, true, false, {60, 100, 40, 40}},
        {{100, 100}, {130, 120}, false, true, {70, 80, 60, 40}},
        {{100, 100}, {130, 90}, true, true, {70, 70, 60, 60}},
        {{100, 100}, {100, 100}, true, true, {100, 100, 0, 0}},
    };
    for (const BoxCase& c : cases)
        EXPECT_EQ(dragBox(c.start, c.p, c.square, c.centre), c.expected)
            << c.p.x << "," << c.p.y << " square " << c.square << " centre " << c.centre;
}

TEST(GridSnap, RoundsPointsAndBoxes) {
    EXPECT_EQ(snapToGrid({13, 17}, 10), (Point{10, 20}));
    // A grid of zero or NaN means no snapping, so the point comes back unchanged instead of being
    // divided by a useless step.
    EXPECT_EQ(snapToGrid({13, 17}, 0), (Point{13, 17}));
    EXPECT_EQ(snapToGrid({13, 17}, std::nan("")), (Point{13, 17}));
    // The corner moves from (3, 7) to (0, 8). Rounding the sizes (44 and 46 to 48) and rounding
    // the far edges (47 to 48, 53 to 56) both lead to the same 48 by 48 here.
    EXPECT_EQ(snapBoxToGrid({3, 7, 44, 46}, 8), (Rect{0, 8, 48, 48}));
}

TEST(PolyPoints, AStarOfFiveSpikesInABoxHasTenPointsTheFirstTopCentre) {
    std::vector<Point> unit = starPoints(5, 0.382);
    ASSERT_EQ(unit.size(), 10u);
    // Unit points lie around the origin with y growing downwards, so (0, -1) is the top. Outer and
    // inner points alternate, which makes ten for five spikes and puts index 1 on the inner
    // radius.
    EXPECT_NEAR(unit[0].x, 0, 1e-12);
    EXPECT_NEAR(unit[0].y, -1, 1e-12);
    EXPECT_NEAR(std::hypot(unit[1].x, unit[1].y), 0.382, 1e-12);
    // A five-pointed star does not fill its unit square: its lowest tips reach only y = 0.81 and
    // its widest x = 0.95. Touching all four sides of the box therefore requires scaling by the
    // extent of the points themselves, not by the unit circle.
    std::vector<Point> fitted = fitPoints(unit, 100, 100, 0);
    EXPECT_NEAR(fitted[0].x, 50, 1e-9);
    EXPECT_NEAR(fitted[0].y, 0, 1e-9);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (Point p : fitted) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(minX, 0, 1e-9);
    EXPECT_NEAR(maxX, 100, 1e-9);
    EXPECT_NEAR(minY, 0, 1e-9);
    EXPECT_NEAR(maxY, 100, 1e-9);
}

TEST(PolyPoints, PolygonsStretchIntoTheBoxInsetByHalfTheStroke) {
    std::vector<Point> hex = polygonPoints(6);
    ASSERT_EQ(hex.size(), 6u);
    // Each axis is scaled on its own, so the hexagon is stretched rather than kept regular. A
    // stroke of 10 takes 5 from every side, which leaves x from 5 to 195 and y from 5 to 95.
    std::vector<Point> fitted = fitPoints(hex, 200, 100, 10);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (Point p : fitted) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(minX, 5, 1e-9);
    EXPECT_NEAR(maxX, 195, 1e-9);
    EXPECT_NEAR(minY, 5, 1e-9);
    EXPECT_NEAR(maxY, 95, 1e-9);
    // Bad counts clamp instead of failing; a stroke wider than the box leaves a point.
    EXPECT_EQ(polygonPoints(1).size(), 3u);
    EXPECT_EQ(polygonPoints(1 << 30).size(), 1000u);
    // Half of the stroke is 25 but half of the box is only 2, so nothing is left to scale and
    // every point lands on the centre instead of the shape turning inside out.
    for (Point p : fitPoints(hex, 4, 4, 50)) EXPECT_EQ(p, (Point{2, 2}));
    EXPECT_TRUE(fitPoints({}, 10, 10, 0).empty());
}

TEST(PolyPoints, ChangingSidesOrSpikesRebuildsThePointsFromTheBox) {
    NodePtr star = polyNodeAt({10, 10}, "star", 6, 5, 0.382, "#ff0000", "", 0);
    ASSERT_TRUE(star);
    EXPECT_EQ(star->string("stroke"), "#ff0000"); // no stroke colour: the fill
    // A node placed by a click gets its real size here; the points are then expected to match the
    // drawn box, two for each of the five spikes.
    star = withDrawnBox(*star, {10, 10, 100, 100});
    ASSERT_TRUE(star);
    EXPECT_EQ(star->get("points")->size(), 10u);
    PageDocument d = pageOf(Json::array());
    d.nodes = {star};
    history::PageEditor ed(std::make_shared<const PageDocument>(d));
    ASSERT_TRUE(ed.open(std::make_shared<const PageDocument>(d)).ok());
    // Only the spike count is sent. The editor has to derive the 14 points itself, and the first
    // one staying at x = 50 shows that they were fitted to the 100 wide box again.
    auto up = ed.updateNode(star->id(), {{"spikes", 7}});
    ASSERT_TRUE(up.ok()) << up.error();
    const Node* after = ed.doc()->find(star->id());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->get("points")->size(), 14u);
    EXPECT_NEAR((*after->get("points"))[0][0].get<double>(), 50, 1e-9);
    ASSERT_TRUE(ed.updateNode(star->id(), {{"innerRatio", 5}}).ok()); // clamped
    EXPECT_DOUBLE_EQ(ed.doc()->find(star->id())->number("innerRatio", 0), 0.98);
    // A box that is not finite yields a null node, so callers have to test the result before using
    // it.
    EXPECT_FALSE(withDrawnBox(*star, {0, 0, std::numeric_limits<double>::infinity(), 4}));
}

TEST(ShapeDraw, FramesTakeThePageBackgroundAndSectionsCountUp) {
    // A frame copies the page colour, but a transparent page has none to give and the frame falls
    // back to white.
    PageDocument transparent = pageOf(Json::array(), "transparent");
    auto f = addFrameAt(transparent, {10, 10});
    ASSERT_TRUE(f.ok());
    const Node& fr = *f.value().doc.nodes[f.value().index];
    EXPECT_TRUE(fr.isFrame());
    EXPECT_EQ(fr.string("fill"), "#FFFFFF");
    EXPECT_EQ(fr.string("name"), "Frame");
    auto f2 = addFrameAt(pageOf(Json::array(), "#123456"), {10, 10});
    EXPECT_EQ(f2.value().doc.nodes[0]->string("fill"), "#123456");

    auto s1 = addSectionAt(transparent, {0, 0});
    ASSERT_TRUE(s1.ok());
    // The second section is added to the page returned by the first call. The edits return a new
    // document, so starting again from the first page would not find a section to count.
    auto s2 = addSectionAt(s1.value().doc, {300, 300});
    ASSERT_TRUE(s2.ok());
    const Node& sec = *s2.value().doc.nodes[s2.value().index];
    EXPECT_TRUE(sec.isSection());
    EXPECT_EQ(sec.string("name"), "Section 2");
    EXPECT_FALSE(sec.flag("clipContent"));
    EXPECT_DOUBLE_EQ(sec.number("strokeOpacity", 0), 0.18);
}

TEST(ShapeDraw, APointInsideAFrameParentsTheShapeToIt) {
    PageDocument d = pageOf(Json::array({frame("F", 100, 100, 200, 200)}));
    ShapeOptions o;
    o.fill = "#00ff00";
    o.strokeDash = "dashed";
    o.opacity = 7; // clamped
    // The point lies inside the frame, which spans 100 to 300 on both axes. The new box keeps page
    // coordinates, (150, 150) and not (50, 50), and has no size until a drag supplies one.
    auto in = addRectAt(d, {150, 150}, o);
    ASSERT_TRUE(in.ok());
    const Node& r = *in.value().doc.nodes[in.value().index];
    EXPECT_EQ(r.string("parentId"), "F");
    EXPECT_EQ(r.string("fill"), "#00ff00");
    EXPECT_EQ(r.string("strokeDash"), "dashed");
    EXPECT_EQ(r.number("opacity", 0), 1);
    EXPECT_EQ(r.box(), (Rect{150, 150, 0, 0}));
    auto out = addEllipseAt(d, {10, 10}, {});
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(out.value().doc.nodes[out.value().index]->parentId());
    // An explicit frame wins over the point; an unknown one is ignored.
    o.intoFrame = "F";
    // The point (10, 10) is outside the frame, so the parent can only come from intoFrame.
    auto named = addRectAt(d, {10, 10}, o);
    EXPECT_EQ(named.value().doc.nodes[named.value().index]->string("parentId"), "F");
    o.intoFrame = "nope";
    auto unknown = addRectAt(d, {10, 10}, o);
    EXPECT_FALSE(unknown.value().doc.nodes[unknown.value().index]->parentId());
}

TEST(ShapeDraw, AFinishedFrameAdoptsWhatItsRulesAllow) {
    Json locked = rect("locked", 130, 130, 10, 10);
    // This node would fit inside the new frame, so its lock is the only thing that keeps it out.
    locked["locked"] = true;
    PageDocument d = pageOf(Json::array({rect("in", 120, 120, 20, 20), rect("big", 0, 0, 500, 500),
                                         rect("out", 400, 400, 10, 10), locked}));
    auto placed = addFrameAt(d, {100, 100});
    ASSERT_TRUE(placed.ok());
    NodePtr sized = withDrawnBox(*placed.value().doc.nodes[placed.value().index], {100, 100, 100, 100});
    // The page passed in is the one without the frame; the finished node travels as its own
    // argument. Of the unlocked nodes, "in" spans 120 to 140 and lies wholly within 100 to 200,
    // "big" surrounds the frame and "out" does not touch it.
    auto done = finishDrawn(d, sized, {100, 100});
    ASSERT_TRUE(done.ok());
    const PageDocument& r = done.value().doc;
    EXPECT_EQ(r.find("in")->string("parentId"), sized->id());
    EXPECT_FALSE(r.find("big")->parentId());
    EXPECT_FALSE(r.find("out")->parentId());
    EXPECT_FALSE(r.find("locked")->parentId());
    // A frame below the minimum adopts nothing.
    NodePtr tiny = withDrawnBox(*placed.value().doc.nodes[placed.value().index], {118, 118, 3, 30});
    auto none = finishDrawn(d, tiny, {118, 118});
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.value().doc.find("in")->parentId());
}

TEST(LineDraw, ShiftTurnsTo45DegreeStepsAndAltMirrorsTheStart) {
    // The turn keeps the length: (100, 10) is about 6 degrees off the horizontal, so it snaps to 0
    // degrees with length 100.5 instead of being cut to 100.
    auto e = lineEnds({0, 0}, {100, 10}, true, false);
    EXPECT_NEAR(e.second.x, std::hypot(100.0, 10.0), 1e-9);
    EXPECT_EQ(e.second.y, 0);
    e = lineEnds({0, 0}, {50, 45}, true, false);
    EXPECT_NEAR(e.second.x, e.second.y, 1e-9);
    // The pointer is 30 right and 40 down of the start, so the start is mirrored to (70, 60). The
    // line is then twice the 50 that was dragged.
    e = lineEnds({100, 100}, {130, 140}, false, true);
    EXPECT_EQ(e.first, (Point{70, 60}));
    EXPECT_EQ(e.second, (Point{130, 140}));
    EXPECT_DOUBLE_EQ(lineLength(e), 100);

    LineOptions o;
    o.arrow = true;
    o.arrowSize = 30;
    // The optional last argument fixes the id, so a node can be rebuilt under the id it already
    // has.
    NodePtr n = lineNode({0, 0}, {100, 0}, o, "keep");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->id(), "keep");
    EXPECT_TRUE(n->flag("arrow"));
    EXPECT_FALSE(n->flag("arrowStart"));
    EXPECT_TRUE(arrowEndsOf(*n).end);
    o.arrow = false;
    NodePtr line = lineNode({0, 0}, {100, 0}, o);
    EXPECT_TRUE(line->flag("line"));
    EXPECT_FALSE(arrowEndsOf(*line).end);
}

TEST(Arrowhead, TheShapesHaveTheirSizes) {
    const double s = 20;
    Point tip{100, 50};
    // A line arriving from the left (direction 0): the head points back to the left.
    auto lines = arrowheadOutline(ArrowheadShape::Lines, tip, 0, s);
    ASSERT_EQ(lines.size(), 2u);
    for (const ArrowheadPart& b : lines) {
        EXPECT_FALSE(b.closed);
        // Which end of a barb comes first is left open, so the test picks the point that is not
        // the tip. Each barb is as long as the head size and leaves the shaft at 25 degrees.
        Point far = b.points[0] == tip ? b.points[1] : b.points[0];
        EXPECT_NEAR(std::hypot(far.x - tip.x, far.y - tip.y), s, 1e-9);
        EXPECT_NEAR(std::abs(std::atan2(far.y - tip.y, tip.x - far.x)), 25 * M_PI / 180, 1e-9);
    }
    auto tri = arrowheadOutline(ArrowheadShape::Triangle, tip, 0, s);
    ASSERT_EQ(tri.size(), 1u);
    ASSERT_EQ(tri[0].points.size(), 3u);
    EXPECT_TRUE(tri[0].closed);
    // The base lies one head size behind the tip, at 100 - 20 = 80, and its half width is 20 *
    // tan(30°), about 11.5.
    EXPECT_NEAR(tri[0].points[1].x, 80, 1e-9);
    EXPECT_NEAR(std::abs(tri[0].points[1].y - 50), s * std::tan(M_PI / 6), 1e-9);
    auto circle = arrowheadOutline(ArrowheadShape::Circle, tip, 0, s);
    ASSERT_EQ(circle.size(), 1u);
    // The radius is 0.35 of the size, 7 here, and the centre sits one radius behind the tip so
    // that the circle touches the tip without passing it.
    for (Point p : circle[0].points) EXPECT_NEAR(std::hypot(p.x - 93, p.y - 50), 7, 1e-9);
    auto diamond = arrowheadOutline(ArrowheadShape::Diamond, tip, M_PI / 2, s);
    ASSERT_EQ(diamond[0].points.size(), 4u);
    EXPECT_NEAR(diamond[0].points[2].y, 30, 1e-9); // pointing down: the back end is above
    EXPECT_NEAR(std::abs(diamond[0].points[1].x - 100), 7, 1e-9);
    // A size of zero or a direction that is not a number gives no parts at all, so no NaN
    // coordinates come out.
    EXPECT_TRUE(arrowheadOutline(ArrowheadShape::Triangle, tip, 0, 0).empty());
    EXPECT_TRUE(arrowheadOutline(ArrowheadShape::Triangle, tip, std::nan(""), 5).empty());
    EXPECT_EQ(arrowheadShapeOf("diamond"), ArrowheadShape::Diamond);
    EXPECT_EQ(arrowheadShapeOf("bogus"), ArrowheadShape::Triangle);
}

TEST(Arrowhead, WithoutASizeTheHeadFollowsTheStroke) {
    NodePtr a = createPathNode({{"points", Json::array({Json::array({0, 0}), Json::array({50, 0})})},
                                {"arrow", true},
                                {"strokeWidth", 2}});
    // The size is not a fixed multiple of the stroke: a width of 2 gives 8, four times as much,
    // while 10 gives 25. An explicit arrowSize replaces this rule.
    EXPECT_DOUBLE_EQ(arrowheadSize(*a), 8);
    NodePtr wide = a->with({{"strokeWidth", 10}});
    EXPECT_DOUBLE_EQ(arrowheadSize(*wide), 25);
    NodePtr sized = a->with({{"arrowSize", 30}});
    EXPECT_DOUBLE_EQ(arrowheadSize(*sized), 30);
    // Both ends, in box-local units; a one-point path has none.
    NodePtr both = a->with({{"arrowStart", true}, {"arrowCap", "lines"}});
    // The "lines" cap consists of two open barbs, so two ends make four parts.
    EXPECT_EQ(arrowheadsOf(*both).size(), 4u);
    NodePtr one = a->with({{"points", Json::array({Json::array({0, 0})})}});
    EXPECT_TRUE(arrowheadsOf(*one).empty());
    // Neither entry is a usable point, since one is a string and the other has no y. They must
    // yield no head rather than throw while being read.
    NodePtr junk = a->with({{"points", Json::array({"x", Json::array({1})})}});
    EXPECT_TRUE(arrowheadsOf(*junk).empty());
}

TEST(ImageInsert, PlacedBoxesFitEightyPercentAndAreNeverEnlarged) {
    // Eighty percent of the page is 640 by 480. The image is 1600 wide, so the scale is 0.4 and
    // the result 640 by 160, centred at (80, 220). A given point becomes the centre of the box,
    // even if part of it then leaves the page; a NaN point falls back to the page centre.
    EXPECT_EQ(placedImageBox(800, 600, 1600, 400), (Rect{80, 220, 640, 160}));
    EXPECT_EQ(placedImageBox(800, 600, 100, 50), (Rect{350, 275, 100, 50}));
    EXPECT_EQ(placedImageBox(800, 600, 100, 50, Point{0, 0}), (Rect{-50, -25, 100, 50}));
    EXPECT_EQ(placedImageBox(800, 600, 100, 50, Point{std::nan(""), 0}), (Rect{350, 275, 100, 50}));
    EXPECT_EQ(placedImageBox(800, 600, 0, -3), (Rect{399.5, 299.5, 1, 1})); // no size: a dot
}

TEST(ImageInsert, PreviewsPastTheLimitsAreReduced) {
    struct Case {
        int w, h;
        bool reduced;
    };
    // Two limits apply on their own: 8192 passes as a side and 8193 does not, while 6000 by 6000
    // has short enough sides but too many pixels.
    const Case cases[] = {{8000, 6000, true}, {8192, 100, false}, {8193, 100, true},
                          {5000, 5000, false}, {6000, 6000, true}, {1, 1, false}};
    for (const Case& c : cases) {
        PreviewSize p = previewSizeFor(c.w, c.h);
        EXPECT_EQ(p.reduced, c.reduced) << c.w << "x" << c.h;
        // Widening to double before multiplying keeps the product from overflowing an int.
        EXPECT_LE(double(p.width) * p.height, kMaxPreviewPixels) << c.w << "x" << c.h;
        EXPECT_LE(std::max(p.width, p.height), kMaxPreviewSide) << c.w << "x" << c.h;
        // The aspect kept to the pixel.
        EXPECT_LE(std::abs(p.height - c.h * double(p.width) / c.w), 1.0) << c.w << "x" << c.h;
    }
    EXPECT_EQ(previewSizeFor(0, 10).width, 0);
    PreviewSize huge = previewSizeFor(30000, 30000);
    EXPECT_TRUE(huge.reduced);
    EXPECT_LE(huge.width, kMaxPreviewSide);
}

TEST(ImageInsert, AppendImageLayersReportsEverySkip) {
    Json shown = {{"id", "i"}, {"kind", "image"}, {"x", 0}, {"y", 0}, {"width", 10},
                  {"height", 10}, {"imageId", "here"}};
    PageDocument d = pageOf(Json::array({shown}));
    // The probe stands in for the asset store: "good" exists and decodes, "junk" exists but does
    // not decode, and any other id is missing.
    auto probe = [](const std::string& id) {
        if (id == "good") return ImageLayerProbe{true, true, 400, 200};
        if (id == "junk") return ImageLayerProbe{true, false, 0, 0};
        return ImageLayerProbe{};
    };
    AppendedImageLayers r =
        appendImageLayers(d, {{"here", ""}, {"gone", ""}, {"junk", ""}, {"good", ""}, {"good", ""}, {"", ""}},
                          probe);
    ASSERT_EQ(r.added.size(), 1u);
    EXPECT_EQ(r.doc.find(r.added[0])->box(), (Rect{200, 200, 400, 200}));
    std::vector<std::string> reasons;
    for (const auto& s : r.skipped) reasons.push_back(s.reason);
    // Skips are reported in request order. The second "good" counts as present because the first
    // was just added, and the empty id is reported with the same reason.
    EXPECT_EQ(reasons, (std::vector<std::string>{kAlreadyPresent, kAssetMissing, kDecodeFailed,
                                                 kAlreadyPresent, kAlreadyPresent}));
}

} // namespace
} // namespace zuv::doc::draw
