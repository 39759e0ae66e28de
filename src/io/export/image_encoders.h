#pragma once
// PNG, JPEG and WebP encoders over premultiplied ARGB32 pixels, straight on libpng,
// libjpeg-turbo and libwebp: each reads the image's rows as they are (no converted copy of
// the whole image) and checks for cancellation as it goes. Qt's own writers are kept
// beside them as the baseline the benchmark compares against.

#include "export_formats.h"

#include "document/result.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <string>

namespace zuv::io::exporting {

struct EncodeControl {
    const std::atomic<bool>* cancel = nullptr; // set: the encoder stops with EXPORT_ABORTED
    std::function<void(double)> progress;      // 0 ... 1, from the encoding thread
    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// zlib level of the PNG encoder: 4 is the first of zlib's lazy-matching levels; with the
// "up" filter it matches Qt's file size at twice its speed (bench_export).
inline constexpr int kPngCompressionLevel = 4;

// `image` in any format (converted to ARGB32 premultiplied when it is not). PNG writes RGB
// when every pixel is opaque, else RGBA with the alpha undone as Qt undoes it. JPEG ignores
// alpha: draw the image over its background first. `quality` 0 ... 1 (clamped; JPEG and
// WebP only; WebP stays lossy at 1). Errors: EXPORT_ABORTED, EXPORT_ENCODE_FAILED,
// EXPORT_TOO_LARGE (an empty image).
Result<std::string> encodePng(const QImage& image, const EncodeControl& control = {});
// JPEG draws each row over `matte` (an opaque colour) as it goes, without a flattened copy
// of the whole image.
Result<std::string> encodeJpeg(const QImage& image, double quality,
                               const EncodeControl& control = {}, QRgb matte = 0xFFFFFFFFu);
Result<std::string> encodeWebp(const QImage& image, double quality,
                               const EncodeControl& control = {});
// The encoder of a raster format; EXPORT_FORMAT_UNSUPPORTED for the others.
Result<std::string> encodeRaster(const QImage& image, ExportFormat format, double quality,
                                 const EncodeControl& control = {});

// Qt's image writer (QImageWriter with the quality as a percentage), for comparison.
Result<std::string> encodeWithQt(const QImage& image, ExportFormat format, double quality);

// True when every pixel has alpha 255.
bool isOpaque(const QImage& premultiplied);

// `width` premultiplied pixels drawn over the opaque `matte` into `out` (source-over).
void blendRowOntoMatte(const uint32_t* row, int width, QRgb matte, uint32_t* out);

} // namespace zuv::io::exporting
