/*
 * Checks the cropping of image nodes from start to finish. A session is opened from a node and its
 * bitmap's pixel size; it holds the whole bitmap laid out on the page and a crop frame measured
 * from that layout's corner. Presses are matched to grips on the frame, drags give new frames, and
 * applying a frame writes whole pixels and a matching box into a new document. Three units take
 * part, page units, frame units and bitmap pixels, so most expected numbers are conversions
 * between them.
 */
#include "canvas/viewport/crop.h"

#include "viewport_test_support.h"

#include <cmath>

namespace zuv::canvas::viewport {
namespace {

using testing::page;
using testing::rect;

// Builds an image node. Keys in extra are written last, so they add to the basic ones or replace
// them.
doc::Json image(const std::string& id, double x, double y, double w, double h,
                doc::Json extra = doc::Json::object()) {
    doc::Json n = {{"id", id},   {"kind", "image"}, {"x", x},           {"y", y},
                   {"width", w}, {"height", h},     {"imageId", "img1"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        n[it.key()] = it.value();
    return n;
}

// Compares with a small tolerance, since boxes pass through divisions by the bitmap scale and, for
// rotated nodes, through sines and cosines.
void expectRect(const doc::Rect& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x, x, 1e-9);
    EXPECT_NEAR(r.y, y, 1e-9);
    EXPECT_NEAR(r.width, w, 1e-9);
    EXPECT_NEAR(r.height, h, 1e-9);
}

const doc::Node& nodeOf(const doc::PageDocument& d, const std::string& id) {
    const doc::Node* n = d.find(id);
    EXPECT_TRUE(n);
    return *n;
}

TEST(Crop, AnUncroppedImageShowsTheWholeBitmapInItsBox) {
    doc::PageDocument d = page({image("i", 100, 50, 200, 100)});
    PageTree t(d);
    auto s = cropSessionOf(t, "i", 400, 200);
    ASSERT_TRUE(s);
    expectRect(s->image.box, 100, 50, 200, 100);
    expectRect(s->frame, 0, 0, 200, 100);
    // Units per pixel: 200 units of width over 400 pixels.
    EXPECT_DOUBLE_EQ(s->scaleX(), 0.5);
}

TEST(Crop, ACroppedImageLaysTheWholeBitmapOutAroundItsBox) {
    // 100 x 50 units showing pixels 100..300 x 50..150 of a 400 x 200 bitmap: half a unit
    // per pixel, so the bitmap's corner lies 50 and 25 units up and left.
    doc::PageDocument d = page(
        {image("i", 100, 50, 100, 50, {{"crop", {{"x", 100}, {"y", 50}, {"width", 200}, {"height", 100}}}})});
    PageTree t(d);
    auto s = cropSessionOf(t, "i", 400, 200);
    ASSERT_TRUE(s);
    expectRect(s->image.box, 50, 25, 200, 100);
    // The frame counts from the laid-out bitmap's corner, not from the page: 100 - 50 = 50 and 50
    // - 25 = 25.
    expectRect(s->frame, 50, 25, 100, 50);
    // A crop reaching past the bitmap is clamped inside it.
    doc::PageDocument wide = page(
        {image("i", 0, 0, 100, 100, {{"crop", {{"x", 300}, {"y", 0}, {"width", 500}, {"height", 200}}}})});
    PageTree tw(wide);
    auto c = cropSessionOf(tw, "i", 400, 200);
    ASSERT_TRUE(c);
    // The crop starts at pixel 300 of 400, so its width of 500 is cut to 100. cropPixels turns the
    // frame's units back into bitmap pixels.
    EXPECT_EQ(cropPixels(*c, c->frame), (doc::Rect{300, 0, 100, 200}));
}

TEST(Crop, RefusalsSayWhy) {
    // In "huge" one cropped pixel is 1e308 units wide, so laying out all 100 pixels overflows to
    // infinity; it is refused although the node's own numbers are finite.
    doc::PageDocument d = page({image("i", 0, 0, 100, 100), image("L", 0, 0, 100, 100, {{"locked", true}}),
                                image("P", 0, 0, 100, 100, {{"lockPosition", true}}),
                                image("fit", 0, 0, 100, 100, {{"imageScaleMode", "fit"}}),
                                image("huge", -1e300, 1e300, 1e308, 1e308,
                                      {{"crop", {{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}}}),
                                // Finite all through, but too far out and too thin to crop.
                                image("far", -1e300, 1e300, 1e83, 1e-300,
                                      {{"crop", {{"x", 1e9}, {"y", 0}, {"width", 1e12}, {"height", 3}}}}),
                                rect("r", 0, 0, 10, 10)});
    PageTree t(d);
    // bw and bh are the bitmap's size in pixels. A missing id gets the same code as a node that is
    // no image, and a size of zero, NaN or less than one pixel counts as a bitmap that is not
    // ready.
    struct Case {
        const char* id;
        double bw, bh;
        const char* code;
    } cases[] = {{"r", 10, 10, "crop-not-image"},     {"missing", 10, 10, "crop-not-image"},
                 {"L", 10, 10, "crop-locked"},        {"P", 10, 10, "crop-locked"},
                 {"fit", 10, 10, "crop-unsupported"}, {"i", 0, 10, "crop-image-not-ready"},
                 {"i", NAN, 10, "crop-image-not-ready"}, {"huge", 100, 10, "crop-unsupported"}, {"far", 100, 10, "crop-unsupported"}, {"i", 0.5, 10, "crop-image-not-ready"}};
    for (const Case& c : cases) {
        // A fresh refusal for each case, so a code left by the case before cannot make this one
        // pass.
        CropRefusal why;
        EXPECT_FALSE(cropSessionOf(t, c.id, c.bw, c.bh, &why)) << c.id;
        EXPECT_EQ(why.code, c.code) << c.id;
    }
}

TEST(Crop, APressGrabsCornersThenEdgesThenTheInside) {
    doc::PageDocument d = page({image("i", 100, 100, 200, 100)});
    PageTree t(d);
    auto s = cropSessionOf(t, "i", 200, 100);
    ASSERT_TRUE(s);
    // The frame covers 100..300 x 100..200 on the page. The press at (109, 109) is also within
    // reach of the north and west edges, but corners are tried first. Reach is measured in screen
    // pixels: (200, 92) is 8 units off the top edge, which is 16 pixels at zoom 2 and too far,
    // while (200, 95) is 10 pixels off and grabs it.
    struct Case {
        doc::Point at;
        double zoom;
        CropGrip want;
    } cases[] = {
        {{100, 100}, 1, CropGrip::NW},  {{109, 109}, 1, CropGrip::NW}, // within 14 pixels
        {{300, 200}, 1, CropGrip::SE},  {{302, 96}, 1, CropGrip::NE},  {{95, 205}, 1, CropGrip::SW},
        {{200, 90}, 1, CropGrip::N},    {{200, 213}, 1, CropGrip::S},  {{88, 150}, 1, CropGrip::W},
        {{310, 150}, 1, CropGrip::E},   {{200, 150}, 1, CropGrip::Move},
        {{200, 85}, 1, CropGrip::None}, {{200, 92}, 2, CropGrip::None}, // 14 pixels at 200 %
        {{200, 95}, 2, CropGrip::N},    {{NAN, 95}, 1, CropGrip::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitCropFrame(*s, c.at, c.zoom), c.want) << c.at.x << "," << c.at.y << " @" << c.zoom;
}

TEST(Crop, TheFrameStaysInsideTheBitmap) {
    doc::PageDocument d = page({image("i", 0, 0, 200, 100)});
    PageTree t(d);
    auto s = cropSessionOf(t, "i", 400, 200); // two pixels per unit
    ASSERT_TRUE(s);
    const doc::Rect inner{50, 20, 100, 50};
    // The edges that are not dragged stay fixed. West by -80 stops at 0 with the right edge still
    // at 150, hence width 150. A frame dragged shut keeps 4 units, so the north edge stops at 70 -
    // 4 = 66. For the north-west corner with Shift, (150, 70) is fixed; the width asked for is
    // 200, which needs a height of 100, but only 70 lie above, so the size becomes 140 x 70 and x
    // becomes 10.
    struct Case {
        const char* name;
        CropGrip grip;
        doc::Point delta;
        bool shift;
        doc::Rect want;
    } cases[] = {
        {"w edge in", CropGrip::W, {10, 5}, false, {60, 20, 90, 50}},
        {"w edge past the bitmap", CropGrip::W, {-80, 0}, false, {0, 20, 150, 50}},
        {"e edge past the left edge", CropGrip::E, {-500, 0}, false, {50, 20, 4, 50}},
        {"n edge down past the bottom", CropGrip::N, {0, 500}, false, {50, 66, 100, 4}},
        {"se corner out", CropGrip::SE, {100, 100}, false, {50, 20, 150, 80}},
        {"se with Shift keeps 2:1", CropGrip::SE, {20, 0}, true, {50, 20, 120, 60}},
        {"nw with Shift, stopped at the top", CropGrip::NW, {-100, -10}, true, {10, 0, 140, 70}},
        {"an edge ignores Shift", CropGrip::S, {0, 10}, true, {50, 20, 100, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc::Rect r = resizeCropFrame(*s, inner, c.grip, c.delta, c.shift);
        expectRect(r, c.want.x, c.want.y, c.want.width, c.want.height);
    }
    // A move keeps the size and stops at the bitmap's edges: x at most 200 - 100 = 100, y at least
    // 0.
    expectRect(moveCropFrame(*s, inner, {500, -500}, false), 100, 0, 100, 50);
    // Shift keeps only the larger part of the move, here the 30 across.
    expectRect(moveCropFrame(*s, inner, {30, 10}, true), 80, 20, 100, 50);
    // One non-finite coordinate cancels the move on both axes.
    expectRect(moveCropFrame(*s, inner, {NAN, 10}, false), 50, 20, 100, 50);
}

TEST(Crop, ApplyingWritesWholePixelsAndTheFrameBox) {
    doc::PageDocument d = page({image("i", 100, 100, 200, 100)});
    PageTree t(d);
    auto s = cropSessionOf(t, "i", 400, 200);
    ASSERT_TRUE(s);
    // 20.3 units = 40.6 pixels: the crop starts at pixel 41 and the box follows the pixels.
    doc::PageDocument out = croppedDocument(d, *s, {20.3, 10, 100, 50});
    const doc::Node& n = nodeOf(out, "i");
    EXPECT_EQ(*n.get("crop"), (doc::Json{{"x", 41}, {"y", 20}, {"width", 200}, {"height", 100}}));
    // The box is worked out from the rounded pixels: 100 + 41 x 0.5 = 120.5, not 120.3. Otherwise
    // the picture would shift slightly under its box.
    expectRect(n.box(), 120.5, 110, 100, 50);
    // The whole bitmap again: no crop is stored.
    doc::PageDocument back = croppedDocument(out, *cropSessionOf(PageTree(out), "i", 400, 200),
                                             {0, 0, 200, 100});
    EXPECT_FALSE(nodeOf(back, "i").has("crop"));
    // The second session starts from the cropped node, so this also shows that the original box
    // can be recovered from a crop and its box.
    expectRect(nodeOf(back, "i").box(), 100, 100, 200, 100);
}

TEST(Crop, AFrameThatIsWhereItWasChangesNothing) {
    doc::PageDocument d = page(
        {image("i", 100, 50, 100, 50,
               {{"rotation", 30}, {"crop", {{"x", 100}, {"y", 50}, {"width", 200}, {"height", 100}}}}),
         image("plain", 0, 0, 80, 40)});
    PageTree t(d);
    // The first image must keep its stored crop and rotated box exactly, with no rounding drift;
    // the second must not gain a crop. Comparing all nodes catches both.
    for (const char* id : {"i", "plain"}) {
        auto s = cropSessionOf(t, id, 400, 200);
        ASSERT_TRUE(s);
        doc::PageDocument out = croppedDocument(d, *s, s->frame);
        EXPECT_TRUE(out.nodes == d.nodes) << id;
    }
}

TEST(Crop, ARotatedImageKeepsItsPixelsInPlace) {
    // The uncropped view and the cropped result of a rotated image put every bitmap pixel
    // on the same page point: the cut corner stays where the whole image had it.
    doc::PageDocument d = page({image("i", 100, 100, 200, 100, {{"rotation", 40}})});
    PageTree t(d);
    auto s = cropSessionOf(t, "i", 200, 100);
    ASSERT_TRUE(s);
    doc::Rect f{50, 20, 100, 60};
    doc::PageDocument out = croppedDocument(d, *s, f);
    const doc::Node& n = nodeOf(out, "i");
    EXPECT_DOUBLE_EQ(n.rotation(), 40);
    // A node turns about the centre of its own box, and cropping moves that centre. The new box
    // therefore has to be shifted so that its local corner (0, 0) meets the page point where the
    // whole image had (50, 20).
    doc::Point corner = framePoint(frameOf(n), {0, 0});
    doc::Point before = framePoint(s->image, {50, 20});
    EXPECT_NEAR(corner.x, before.x, 1e-9);
    EXPECT_NEAR(corner.y, before.y, 1e-9);
    // The corners are in page coordinates and already rotated; index 2 is the one at the frame's
    // full width and height.
    std::array<doc::Point, 4> c = cropCorners(*s, f);
    EXPECT_NEAR(c[2].x, framePoint(frameOf(n), {100, 60}).x, 1e-9);
    // While cropping the canvas shows the whole bitmap at the session's image frame.
    doc::PageDocument whole = uncroppedDocument(out, *cropSessionOf(PageTree(out), "i", 200, 100));
    expectRect(nodeOf(whole, "i").box(), 100, 100, 200, 100);
    EXPECT_FALSE(nodeOf(whole, "i").has("crop"));
}

} // namespace
} // namespace zuv::canvas::viewport
