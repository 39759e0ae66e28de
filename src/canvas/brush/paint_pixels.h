#pragma once
// The pixels of the layer a stroke paints on, while it paints: the layer as it was when the
// stroke began, the stroke's coverage mask, and the live image shown on the canvas, which is
// the first with the brush colour laid through the second. Only the pixels under each dab
// are recomputed, so the cost of a pointer move follows the brush, not the layer.
//
// Keeping the stroke apart from the layer is what lets the opacity cap hold the stroke's own
// build-up without touching what the layer held before. UI thread; the live view may be read
// by painters on other threads (they see the buffer as it is being written).

#include "dab.h"

#include "canvas/render/blend_modes.h"

#include <QImage>

#include <cstdint>
#include <memory>

namespace zuv::canvas::brush {

class PaintPixels {
  public:
    // A layer of `width` x `height` pixels starting from `base` (converted to premultiplied
    // ARGB32; a null base or one of another size starts transparent). Null when the sides
    // are not positive, exceed kMaxSide, or memory runs out. `prepared`, when given, is a
    // premultiplied copy of `base` made ahead (stroke_buffers.h): the buffer is then that
    // copy, and nothing is copied here.
    static std::unique_ptr<PaintPixels> make(const QImage& base, int width, int height,
                                             std::shared_ptr<QImage> prepared = nullptr);
    ~PaintPixels();
    PaintPixels(const PaintPixels&) = delete;
    PaintPixels& operator=(const PaintPixels&) = delete;

    static constexpr int kMaxSide = 8192;

    int width() const { return width_; }
    int height() const { return height_; }

    // The dab into the mask; the pixels it touched (then compose() them).
    PixelRect stamp(const DabShape& dab);
    // Recomputes the live pixels in `rect`: the start pixels with `colour` (premultiplied,
    // opaque) blended through the mask by `mode`, or, erasing, the start pixels with the
    // mask taken out of their alpha (destination-out).
    void compose(const PixelRect& rect, BlendMode mode, uint32_t colour, bool erase);

    // A larger canvas: the old pixels, mask and live image move by (dx, dy) into a
    // `width` x `height` one. False (nothing changes) when it would not fit.
    bool grow(int width, int height, int dx, int dy);

    // The live image without a copy: it shares the buffer, which stays alive as long as any
    // copy of the view does.
    QImage view() const;
    // The live image, cropped to `rect` (the whole of it when rect covers it), as the
    // finished layer's pixels. The buffer is not written after this.
    QImage result(const PixelRect& rect) const;
    // The mask's value at a pixel, 0 … kMaskOne (tests and the cap's checks).
    uint32_t maskAt(int x, int y) const;

  private:
    PaintPixels() = default;
    int width_ = 0, height_ = 0;
    QImage start_;                 // the layer at the stroke's start (premultiplied)
    std::shared_ptr<QImage> live_; // shown while painting
    uint16_t* mask_ = nullptr;     // calloc'ed: untouched pages cost nothing
};

} // namespace zuv::canvas::brush
