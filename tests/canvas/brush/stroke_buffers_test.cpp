/*
 * Checks the bitmap copies made ahead of brush strokes. The first test drives StrokeBuffers
 * directly: prepare() makes a copy and take() hands it over. The second paints whole strokes
 * through PaintStroke on a fake host and steps back with undo, comparing the bitmaps pixel by
 * pixel.
 */
#include "brush_test_support.h"

#include "canvas/brush/stroke_buffers.h"

#include <gtest/gtest.h>

namespace zuv::canvas::testing {
namespace {

std::vector<doc::Point> across(double y) {
    std::vector<doc::Point> out;
    for (double x = 40; x <= 360; x += 8)
        out.push_back({x, y});
    return out;
}

TEST(StrokeBuffers, ACopyMadeAheadIsDeepAndHandedOutOnceForItsSource) {
    QImage source(300, 200, QImage::Format_ARGB32_Premultiplied);
    source.fill(0x80402010u);
    QImage other(300, 200, QImage::Format_ARGB32_Premultiplied);
    other.fill(0);
    brush::StrokeBuffers buffers;
    buffers.prepare(source);
    EXPECT_TRUE(buffers.holds(source));
    // Asking for another image of the same size and format gives null and leaves the prepared copy
    // in place for its own source.
    EXPECT_EQ(buffers.take(other), nullptr);
    std::shared_ptr<QImage> copy = buffers.take(source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, source);
    // constBits() is used because bits() would detach a shared QImage and so hide a shallow copy.
    EXPECT_NE(copy->constBits(), source.constBits());
    EXPECT_EQ(buffers.take(source), nullptr); // once
    QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    buffers.prepare(argb);
    std::shared_ptr<QImage> converted = buffers.take(argb);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->format(), QImage::Format_ARGB32_Premultiplied);
    buffers.prepare({});
    EXPECT_FALSE(buffers.holds(source));
}

// Strokes that start from a prepared copy leave every earlier bitmap as it was: undo of each
// stroke shows the pixels from before it.
TEST(StrokeBuffers, StrokesFromPreparedCopiesKeepEveryEarlierBitmap) {
    FakeToolHost host(brushPage());
    std::string id = addPaintLayer(host, {0, 0, 400, 300}, 0x40000000u);
    brush::PaintStroke stroke;
    stroke.prepare(host);
    // copy() is deep, so this reference cannot change even if a later stroke writes into the
    // layer's own pixels.
    QImage start = host.pixelsOf(id).copy();
    auto paint = [&](double y) {
        ASSERT_TRUE(
            stroke.begin(host, std::nullopt, brush::strokeSettings(host.settings(), false, false)));
        for (doc::Point p : across(y))
            stroke.to(host, p, 0.5);
        ASSERT_TRUE(stroke.finish(host));
    };
    paint(100);
    QImage first = host.pixelsOf(id).copy();
    EXPECT_NE(first, start);
    EXPECT_EQ(alphaAt(first, 200, 100), 255);
    paint(200); // from the copy the first stroke prepared
    QImage second = host.pixelsOf(id);
    // The first stroke must still be there, since the second one starts from its result.
    EXPECT_EQ(alphaAt(second, 200, 100), 255);
    EXPECT_EQ(alphaAt(second, 200, 200), 255);
    ASSERT_TRUE(host.undo());
    EXPECT_EQ(host.pixelsOf(id), first);
    ASSERT_TRUE(host.undo());
    EXPECT_EQ(host.pixelsOf(id), start);
}

} // namespace
} // namespace zuv::canvas::testing
