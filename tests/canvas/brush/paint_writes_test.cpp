/*
 * Checks that images queued with write() are in the image store once flush() returns, and that
 * flush() hands back each failed write as an image id and a code. The tests run on an in-memory
 * store given to the queue by setStore(), then read the stored bytes back through decodeImage() to
 * compare sizes and pixels.
 */
#include "canvas/brush/paint_writes.h"
#include "canvas/render/asset_images.h"
#include "document/file/image_store.h"

#include <gtest/gtest.h>

#include <QImage>

namespace zuv::canvas::brush {
namespace {

// fill() stores the value as a raw premultiplied pixel, so the tests pass opaque colours, which
// pixel() returns unchanged.
QImage filled(int w, int h, uint32_t colour) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(colour);
    return img;
}

TEST(PaintWrites, FlushWaitsForEveryQueuedWrite) {
    auto store = doc::file::ImageStore::openInMemory();
    PaintWrites writes;
    writes.setStore(store.get());
    // Each image differs in width and colour: number 3 is 303 wide and 0xff000003, so a lost or
    // swapped write would show.
    for (int i = 0; i < 12; ++i)
        writes.write("paint-" + std::to_string(i), filled(300 + i, 200, 0xff000000u | uint32_t(i)));
    EXPECT_TRUE(writes.flush().empty());
    EXPECT_EQ(writes.pending(), 0u);
    for (int i = 0; i < 12; ++i) {
        auto asset = store->readAsset("paint-" + std::to_string(i));
        ASSERT_TRUE(asset) << i;
        Result<QImage> img = decodeImage(asset->bytes.view());
        ASSERT_TRUE(img) << i;
        EXPECT_EQ(img->width(), 300 + i);
        EXPECT_EQ(img->pixel(5, 5), 0xff000000u | uint32_t(i));
    }
}

TEST(PaintWrites, FailuresAreReportedOnceAndTheStoredBytesAreNeverReplaced) {
    auto store = doc::file::ImageStore::openInMemory();
    PaintWrites writes;
    writes.write("paint-nowhere", filled(10, 10, 0xffffffffu)); // no store yet
    writes.setStore(store.get());                               // waits for it
    writes.write("paint-a", filled(10, 10, 0xff0000ffu));
    writes.write("paint-a", filled(10, 10, 0xffff0000u)); // an id is written once
    writes.write("paint-null", QImage());                 // nothing to encode
    std::vector<PaintWriteFailure> failures = writes.flush();
    // Failures keep the order of the write() calls. The size is asserted first because the lines
    // below index up to 2.
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0].imageId, "paint-nowhere");
    EXPECT_EQ(failures[0].code, kPaintStoreUnavailable);
    EXPECT_EQ(failures[1].imageId, "paint-a");
    EXPECT_EQ(failures[1].code, "image-store-conflict");
    EXPECT_EQ(failures[2].imageId, "paint-null");
    EXPECT_EQ(failures[2].code, kPaintEncodeFailed);
    EXPECT_TRUE(writes.flush().empty()); // reported once
    Result<QImage> kept = decodeImage(store->readAsset("paint-a")->bytes.view());
    ASSERT_TRUE(kept);
    // Blue is the colour of the first write; the refused second one was red.
    EXPECT_EQ(kept->pixel(0, 0), 0xff0000ffu);
    EXPECT_FALSE(store->contains("paint-nowhere"));
}

TEST(PaintWrites, WritesBeforeAStoreAreFailures) {
    PaintWrites writes;
    writes.write("paint-x", filled(4, 4, 0xff00ff00u));
    std::vector<PaintWriteFailure> failures = writes.flush();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, kPaintStoreUnavailable);
}

} // namespace
} // namespace zuv::canvas::brush
