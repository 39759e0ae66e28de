/*
 * Turns a QImage into PNG, JPEG or WebP bytes in memory. Each encoder first brings the image to
 * premultiplied 32-bit pixels, then feeds the library and polls the EncodeControl for cancellation
 * and progress along the way. PNG and JPEG are split in two functions: the outer one owns the
 * buffers and library structs, the inner one holds the setjmp that library errors jump back to, so
 * cleanup runs on every outcome. WebP needs no jump, as libwebp reports errors by return value.
 * The inner functions return false for both an abort and a failure, and a separate flag tells them
 * apart.
 */
#include "image_encoders.h"

#include "export_errors.h"

#include <QBuffer>
#include <QImageWriter>

#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace zuv::io::exporting {

namespace {

// An image already in this format is returned as a shared handle, with no pixels copied.
QImage premultiplied(const QImage& image) {
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Maps 0 ... 1 to the 1 ... 100 scale of the libraries: 0.5 gives 50, 0 gives 1, and anything
// above 1 gives 100. NaN and infinities fall back to 0.92, so 92; without that test lround would
// get a value it cannot convert.
int percent(double quality) {
    const double q = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 0.92;
    return std::clamp(int(std::lround(q * 100)), 1, 100);
}

// Valid only for formats of 32 bits a pixel, with alpha in the top byte where the caller reads it.
const uint32_t* row(const QImage& image, int y) {
    return reinterpret_cast<const uint32_t*>(image.constScanLine(y));
}

// Rows between progress reports and cancellation checks.
constexpr int kRowStep = 64;

// ---- PNG -------------------------------------------------------------------------------

struct PngSink {
    std::string bytes;
};

// libpng calls this for each piece of output; the io pointer is the PngSink set by
// png_set_write_fn.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<PngSink*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<char*>(data), length);
}
// The sink is memory, so there is nothing to flush. A null callback would make libpng install its
// stdio flush, which takes the io pointer for a FILE.
void pngFlush(png_structp) {}
void pngError(png_structp png, png_const_charp) {
    // An error callback must not return to libpng. The jump makes the setjmp in writePng return 1.
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// Rows `y0` .. `y0 + n` as libpng takes them: RGB for opaque images, else RGBA with the
// alpha undone by Qt's own conversion (so the pixels equal those of Qt's PNG writer).
QImage packBand(const QImage& image, int y0, int n, bool opaque) {
    // Wraps the rows in place without copying them. The conversion always changes the format, so
    // the result owns its pixels and does not point into `image`.
    const QImage band(image.constScanLine(y0), image.width(), n, image.bytesPerLine(),
                      QImage::Format_ARGB32_Premultiplied);
    return band.convertToFormat(opaque ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
}

// libpng longjmps out of errors, so nothing with a destructor may live in this frame
// between setjmp and the end.
bool writePng(png_structp png, png_infop info, const QImage& image, bool opaque,
              const EncodeControl& control, QImage& band, bool& aborted) {
    // Returns 0 on the first pass and non-zero when pngError jumps back here; `aborted` is then
    // still false, so encodePng reports an encoding failure.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, kPngCompressionLevel);
    // The "up" filter alone at level 4 gives the size of Qt's writer (adaptive filters,
    // level 6) on design pages in half its time; see bench_export.
    png_set_filter(png, 0, PNG_FILTER_UP);
    png_write_info(png, info);
    const int h = image.height();
    // A height of 150 gives bands of 64, 64 and 22 rows, with progress 0, 0.43 and 0.85 reported
    // before them; encodePng reports the final 1 once the file is closed.
    for (int y = 0; y < h; y += kRowStep) {
        if (control.cancelled()) {
            aborted = true;
            return false;
        }
        if (control.progress) control.progress(double(y) / h);
        const int n = std::min(kRowStep, h - y);
        // Converted a band at a time: the whole image is never copied. `band` lives in the
        // caller's frame, which a longjmp out of libpng does not skip.
        band = packBand(image, y, n, opaque);
        // The conversion yields a null image when its memory cannot be allocated.
        if (band.isNull()) return false;
        for (int r = 0; r < n; ++r)
            png_write_row(png, const_cast<png_bytep>(band.constScanLine(r)));
    }
    png_write_end(png, info);
    return true;
}

// ---- JPEG ------------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: jpegFail gets a pointer to this base and casts it to the whole
    // JpegError.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, as its state is unusable after the call.
void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void jpegSilence(j_common_ptr, int) {}

bool rowOpaque(const uint32_t* r, int width) {
    // ANDs the pixels together, so the top byte stays 255 only if each alpha is 255: one pixel at
    // 0x80 brings it down to 0x80 or less.
    uint32_t all = 0xFF000000u;
    for (int x = 0; x < width; ++x)
        all &= r[x];
    return (all >> 24) == 255;
}

bool writeJpeg(jpeg_compress_struct& c, const QImage& image, int quality, QRgb matte,
               const EncodeControl& control, unsigned char** out, unsigned long* size,
               uint32_t* blended, bool& aborted) {
    JpegError& err = *reinterpret_cast<JpegError*>(c.err);
    // Set before jpeg_create_compress, since that call can already fail and jump.
    if (setjmp(err.jump)) return false;
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, size);
    c.image_width = JDIMENSION(image.width());
    c.image_height = JDIMENSION(image.height());
    // libjpeg-turbo reads QImage's little-endian 0xAARRGGBB words (B, G, R, A in memory)
    // as they are.
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on in_color_space, so it is set first; the quality comes after, because
    // the defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    const int h = image.height();
    while (int(c.next_scanline) < h) {
        const int y = int(c.next_scanline);
        if (y % kRowStep == 0) {
            if (control.cancelled()) {
                aborted = true;
                jpeg_abort_compress(&c);
                return false;
            }
            if (control.progress) control.progress(double(y) / h);
        }
        const uint32_t* source = row(image, y);
        // Opaque rows go to libjpeg straight from the image. Others are blended into the one-row
        // buffer, which each such row reuses.
        if (!rowOpaque(source, image.width())) {
            blendRowOntoMatte(source, image.width(), matte, blended);
            source = blended;
        }
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(source))};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    return true;
}

// ---- WebP ------------------------------------------------------------------------------

struct WebpProgress {
    const EncodeControl* control;
};

int webpProgress(int percentDone, const WebPPicture* picture) {
    const auto* p = static_cast<const WebpProgress*>(picture->user_data);
    // Returning 0 makes WebPEncode stop with VP8_ENC_ERROR_USER_ABORT, which encodeWebp turns into
    // kExportAborted.
    if (p->control->cancelled()) return 0;
    if (p->control->progress) p->control->progress(percentDone / 100.0);
    return 1;
}

} // namespace

void blendRowOntoMatte(const uint32_t* r, int width, QRgb matte, uint32_t* out) {
    const uint32_t mr = qRed(matte), mg = qGreen(matte), mb = qBlue(matte);
    for (int x = 0; x < width; ++x) {
        // Example: half-transparent red 0x80800000 over white has inv = 127. Red is 128 + 127 =
        // 255, green and blue are 0 + 127, so the result is 0xFFFF7F7F. The colour is not
        // multiplied by alpha here because the input already is.
        const uint32_t p = r[x], inv = 255 - (p >> 24);
        // Source-over onto an opaque colour: s + m x (1 - a), rounded.
        const uint32_t red = ((p >> 16) & 0xFF) + (mr * inv + 127) / 255;
        const uint32_t green = ((p >> 8) & 0xFF) + (mg * inv + 127) / 255;
        const uint32_t blue = (p & 0xFF) + (mb * inv + 127) / 255;
        // Correctly premultiplied pixels stay within 255. The clamp is for those whose colour
        // exceeds their alpha: 255 at alpha 128 over white gives 382, which would spill into the
        // next channel.
        out[x] = 0xFF000000u | (std::min(red, 255u) << 16) | (std::min(green, 255u) << 8) |
                 std::min(blue, 255u);
    }
}

// Formats without alpha are answered at once; others are read as 32-bit words with alpha on top,
// so the encoders convert before they call this. Stops at the first row with a translucent pixel.
bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return true;
    for (int y = 0; y < image.height(); ++y) {
        const uint32_t* r = row(image, y);
        uint32_t all = 0xFF000000u;
        for (int x = 0; x < image.width(); ++x)
            all &= r[x];
        if ((all >> 24) != 255) return false;
    }
    return true;
}

Result<std::string> encodePng(const QImage& source, const EncodeControl& control) {
    if (source.isNull()) return Error{kExportTooLarge};
    const QImage image = premultiplied(source);
    const bool opaque = isOpaque(image);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return Error{kExportEncodeFailed};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return Error{kExportEncodeFailed};
    }
    PngSink sink;
    // A starting guess of a quarter byte per pixel: 1000 x 1000 reserves 251024 bytes. The string
    // still grows if the file needs more.
    sink.bytes.reserve(size_t(image.width()) * size_t(image.height()) / 4 + 1024);
    png_set_write_fn(png, &sink, pngWrite, pngFlush);
    bool aborted = false;
    QImage band;
    const bool ok = writePng(png, info, image, opaque, control, band, aborted);
    // Reached after success, abort and error alike, and frees both structs.
    png_destroy_write_struct(&png, &info);
    if (aborted) return Error{kExportAborted};
    if (!ok) return Error{kExportEncodeFailed};
    if (control.progress) control.progress(1);
    return std::move(sink.bytes);
}

Result<std::string> encodeJpeg(const QImage& source, double quality, const EncodeControl& control,
                               QRgb matte) {
    if (source.isNull()) return Error{kExportTooLarge};
    const QImage image = premultiplied(source);
    // Zeroed so that jpeg_destroy_compress finds no memory manager to free if creation failed
    // early.
    jpeg_compress_struct c{};
    JpegError err{};
    c.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegFail;
    err.base.emit_message = jpegSilence;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    bool aborted = false;
    // Lives here, outside the frame a libjpeg error jumps back to.
    std::vector<uint32_t> blended(size_t(image.width()));
    const bool ok = writeJpeg(c, image, percent(quality), matte | 0xFF000000u, control, &out, &size,
                              blended.data(), aborted);
    jpeg_destroy_compress(&c);
    std::string bytes = ok && out ? std::string(reinterpret_cast<char*>(out), size) : std::string();
    // jpeg_mem_dest allocates with malloc and leaves the buffer to its caller;
    // jpeg_destroy_compress does not free it.
    std::free(out);
    if (aborted) return Error{kExportAborted};
    if (!ok || bytes.empty()) return Error{kExportEncodeFailed};
    if (control.progress) control.progress(1);
    return bytes;
}

Result<std::string> encodeWebp(const QImage& source, double quality, const EncodeControl& control) {
    if (source.isNull()) return Error{kExportTooLarge};
    // WebP's format caps each side at 16383 pixels.
    if (source.width() > WEBP_MAX_DIMENSION || source.height() > WEBP_MAX_DIMENSION)
        return Error{kExportTooLarge};
    QImage image = premultiplied(source);
    const bool opaque = isOpaque(image);
    if (!opaque) image = image.convertToFormat(QImage::Format_ARGB32); // libwebp wants it undone
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return Error{kExportEncodeFailed};
    config.quality = float(percent(quality));
    // Method 2 of 0-6: on design pages the file is within 0.3 % of the default method 4's,
    // in 60 % of its time (bench_export); Qt's writer uses 4.
    config.method = 2;
    // This flag and the size must be set before the import, which uses them to pick and allocate
    // the planes it fills.
    picture.use_argb = 1;
    picture.width = image.width();
    picture.height = image.height();
    const auto* bgra = reinterpret_cast<const uint8_t*>(image.constBits());
    const int stride = int(image.bytesPerLine());
    // Both importers copy the pixels into the picture. BGRX ignores the fourth byte, so an opaque
    // image gets no alpha.
    const int imported = opaque ? WebPPictureImportBGRX(&picture, bgra, stride)
                                : WebPPictureImportBGRA(&picture, bgra, stride);
    if (!imported) {
        WebPPictureFree(&picture);
        return Error{kExportEncodeFailed};
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // The picture keeps only a pointer to this, so it has to live until WebPEncode returns.
    WebpProgress progress{&control};
    picture.user_data = &progress;
    picture.progress_hook = webpProgress;
    const int ok = WebPEncode(&config, &picture);
    const WebPEncodingError code = picture.error_code;
    WebPPictureFree(&picture);
    // The writer's buffer belongs to libwebp: it is copied, then cleared, whether or not the
    // encoding succeeded.
    std::string bytes(reinterpret_cast<char*>(writer.mem), writer.size);
    WebPMemoryWriterClear(&writer);
    if (!ok) return Error{code == VP8_ENC_ERROR_USER_ABORT ? kExportAborted : kExportEncodeFailed};
    if (control.progress) control.progress(1);
    return bytes;
}

Result<std::string> encodeRaster(const QImage& image, ExportFormat format, double quality,
                                 const EncodeControl& control) {
    switch (format) {
    case ExportFormat::Png:
        return encodePng(image, control);
    case ExportFormat::Jpeg:
        // Passes no matte, so translucent pixels end up over white; a caller with another
        // background calls encodeJpeg itself.
        return encodeJpeg(image, quality, control);
    case ExportFormat::Webp:
        return encodeWebp(image, quality, control);
    default:
        return Error{kExportFormatUnsupported};
    }
}

Result<std::string> encodeWithQt(const QImage& image, ExportFormat format, double quality) {
    if (image.isNull()) return Error{kExportTooLarge};
    const char* name = format == ExportFormat::Png    ? "png"
                       : format == ExportFormat::Jpeg ? "jpeg"
                       : format == ExportFormat::Webp ? "webp"
                                                      : nullptr;
    if (!name) return Error{kExportFormatUnsupported};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, name);
    // PNG is lossless, so the quality is left out and the writer keeps its default compression.
    if (format != ExportFormat::Png) writer.setQuality(percent(quality));
    if (!writer.write(image)) return Error{kExportEncodeFailed};
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace zuv::io::exporting
