/*
 * Holds three layers of data for one stroke: the start pixels, a 16-bit coverage mask and the live
 * image. stamp() adds a dab to the mask, and compose() then rebuilds the touched live pixels from
 * the start pixels and the mask. view() hands out the live buffer without copying, so later
 * compose() calls show through it. grow() swaps in larger buffers, after which a new view is
 * needed, and result() ends the writing.
 */
#include "paint_pixels.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zuv::canvas::brush {

namespace {

// Zeroed memory means no coverage yet. It comes from calloc, so it must go back through std::free,
// as the destructor and grow() do.
uint16_t* allocMask(int width, int height) {
    return static_cast<uint16_t*>(std::calloc(size_t(width) * size_t(height), sizeof(uint16_t)));
}

bool sane(int width, int height) {
    return width > 0 && height > 0 && width <= PaintPixels::kMaxSide &&
           height <= PaintPixels::kMaxSide;
}

// QImage calls this when the last copy of a view goes. Deleting the heap-held shared_ptr drops
// that view's claim on the buffer, not necessarily the buffer itself.
void releaseView(void* info) {
    delete static_cast<std::shared_ptr<QImage>*>(info);
}

} // namespace

std::unique_ptr<PaintPixels> PaintPixels::make(const QImage& base, int width, int height,
                                               std::shared_ptr<QImage> prepared) {
    if (!sane(width, height)) return nullptr;
    std::unique_ptr<PaintPixels> p(new PaintPixels());
    p->width_ = width;
    p->height_ = height;
    // A null `start_` stands for a fully transparent layer from here on; compose() and grow() both
    // test for it instead of keeping a blank image.
    if (!base.isNull() && base.width() == width && base.height() == height)
        p->start_ = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Only size and format are checked, so the caller must make sure that `prepared` holds the
    // same pixels as `base`.
    if (prepared && !p->start_.isNull() && prepared->size() == p->start_.size() &&
        prepared->format() == QImage::Format_ARGB32_Premultiplied) {
        p->live_ = std::move(prepared);
    } else {
        auto live = std::make_shared<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
        if (live->isNull()) return nullptr;
        if (p->start_.isNull())
            live->fill(0);
        else
            for (int y = 0; y < height; ++y)
                std::memcpy(live->scanLine(y), p->start_.constScanLine(y), size_t(width) * 4);
        p->live_ = std::move(live);
    }
    p->mask_ = allocMask(width, height);
    if (!p->mask_) return nullptr;
    return p;
}

PaintPixels::~PaintPixels() {
    std::free(mask_);
}

PixelRect PaintPixels::stamp(const DabShape& dab) {
    return stampDab(mask_, width_, height_, dab, {0, 0, width_, height_});
}

void PaintPixels::compose(const PixelRect& r, BlendMode mode, uint32_t colour, bool erase) {
    PixelRect rect = intersect(r, {0, 0, width_, height_});
    if (rect.empty()) return;
    std::vector<uint8_t> cover(size_t(rect.width));
    // Writing through bits() of the one owner never copies: the view holds the pointer to
    // this QImage, not a copy of it.
    uchar* bits = live_->bits();
    const qsizetype stride = live_->bytesPerLine();
    for (int y = rect.y; y < rect.bottom(); ++y) {
        auto* out = reinterpret_cast<uint32_t*>(bits + y * stride) + rect.x;
        const uint16_t* m = mask_ + size_t(y) * size_t(width_) + rect.x;
        // Each row restarts from the start pixels, not from the live ones. The mask already holds
        // the whole stroke so far, so blending onto the live row would lay earlier dabs down
        // twice.
        if (start_.isNull())
            std::memset(out, 0, size_t(rect.width) * 4);
        else
            std::memcpy(out, reinterpret_cast<const uint32_t*>(start_.constScanLine(y)) + rect.x,
                        size_t(rect.width) * 4);
        if (erase) {
            for (int i = 0; i < rect.width; ++i) {
                // Premultiplied colour has to shrink along with its alpha, so all four channels
                // are scaled. A mask of 32768 leaves keep = 32767, and a channel of 255 becomes
                // 127; a full mask gives 0.
                uint32_t keep = kMaskOne - m[i], p = out[i];
                auto scale = [keep](uint32_t c) { return (c * keep + 32767) / kMaskOne; };
                out[i] = scale(p >> 24) << 24 | scale((p >> 16) & 255) << 16 |
                         scale((p >> 8) & 255) << 8 | scale(p & 255);
            }
            continue;
        }
        // Rounds the 16-bit mask to 8-bit coverage: 32768 becomes 128 and kMaskOne becomes 255.
        for (int i = 0; i < rect.width; ++i)
            cover[size_t(i)] = uint8_t((m[i] * 255u + 32767) / kMaskOne);
        blendSolidSpan(mode, out, colour, cover.data(), rect.width, rect.x, y);
    }
}

bool PaintPixels::grow(int width, int height, int dx, int dy) {
    if (!sane(width, height) || dx < 0 || dy < 0 || dx + width_ > width || dy + height_ > height)
        return false;
    // With the same size, the check above has already forced dx and dy to 0, so there is nothing
    // to move.
    if (width == width_ && height == height_) return true;
    auto live = std::make_shared<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    uint16_t* mask = allocMask(width, height);
    QImage start;
    if (!start_.isNull()) start = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // Every buffer is obtained before a member changes, so running out of memory leaves the stroke
    // as it was.
    if (live->isNull() || !mask || (!start_.isNull() && start.isNull())) {
        std::free(mask);
        return false;
    }
    live->fill(0);
    if (!start.isNull()) start.fill(0);
    for (int y = 0; y < height_; ++y) {
        // Old row y lands in row y + dy. The image offset is counted in bytes, four per pixel,
        // while the mask offset below is counted in elements.
        std::memcpy(live->scanLine(y + dy) + size_t(dx) * 4, live_->constScanLine(y),
                    size_t(width_) * 4);
        std::memcpy(mask + size_t(y + dy) * size_t(width) + dx, mask_ + size_t(y) * size_t(width_),
                    size_t(width_) * sizeof(uint16_t));
        if (!start.isNull())
            std::memcpy(start.scanLine(y + dy) + size_t(dx) * 4, start_.constScanLine(y),
                        size_t(width_) * 4);
    }
    std::free(mask_);
    mask_ = mask;
    // Views handed out earlier keep the old buffer alive but no longer follow the stroke.
    live_ = std::move(live);
    start_ = std::move(start);
    width_ = width;
    height_ = height;
    return true;
}

QImage PaintPixels::view() const {
    auto* keep = new std::shared_ptr<QImage>(live_);
    // Read through a const reference so that constBits() cannot detach the image; the view must
    // point at the very buffer compose() writes.
    const QImage& img = *live_;
    return QImage(img.constBits(), img.width(), img.height(), img.bytesPerLine(), img.format(),
                  releaseView, keep);
}

QImage PaintPixels::result(const PixelRect& r) const {
    // After a full-size result the data is shared with the returned image, so a later compose()
    // would detach `live_` into a buffer that existing views do not point at.
    PixelRect rect = intersect(r, {0, 0, width_, height_});
    // The whole buffer is shared, not copied: nothing writes it once the stroke is over.
    if (rect.x == 0 && rect.y == 0 && rect.width == width_ && rect.height == height_) return *live_;
    if (rect.empty()) return {};
    return live_->copy(rect.x, rect.y, rect.width, rect.height);
}

uint32_t PaintPixels::maskAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return mask_[size_t(y) * size_t(width_) + size_t(x)];
}

} // namespace zuv::canvas::brush
