/*
 * Builds a one-page PDF whose single picture fills the page. A JPEG is embedded byte for byte
 * after its header is read for size and components; other pictures are split into RGB and alpha
 * samples, each deflated. A data URL is decoded and sent down one of these two paths. All of them
 * end in assemble(), which writes the objects in a fixed order, because the references between
 * them are literal numbers. Page size is given in units and is independent of the picture's pixel
 * size.
 */
#include "raster_pdf.h"

#include "export_errors.h"
#include "export_naming.h"

#include <QByteArray>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace zuv::io::exporting {

namespace {

bool isFrameMarker(unsigned m) {
    // The gaps are deliberate: 0xC4, 0xC8 and 0xCC lie in the same range but are not frame
    // headers, so their bytes must not be read as a size.
    return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) ||
           (m >= 0xCD && m <= 0xCF);
}

unsigned byteAt(std::string_view s, size_t i) {
    // char may be signed, and 0xFF would then widen to 0xFFFFFFFF and match no marker.
    return static_cast<unsigned char>(s[i]);
}

bool finitePositive(double v) {
    return std::isfinite(v) && v > 0;
}

// Deflates `data` with zlib in chunks so cancellation is seen on large pictures.
Result<std::string> deflate(const std::vector<uint8_t>& data, const EncodeControl& control) {
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return Error{kCompressionStreamUnavailable};
    std::string out;
    // Room for the worst case, so the calls below need no handling for a full output buffer; the
    // string is cut to the bytes written at the end.
    out.resize(deflateBound(&z, uLong(data.size())));
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    constexpr size_t kChunk = 1 << 20;
    size_t offset = 0;
    int status = Z_OK;
    do {
        if (control.cancelled()) {
            deflateEnd(&z);
            return Error{kExportAborted};
        }
        // 2.5 MiB goes in as 1, 1 and 0.5 MiB, and only the last piece is sent with Z_FINISH.
        // Empty data takes one pass with nothing in it and finishes at once.
        const size_t take = std::min(kChunk, data.size() - offset);
        z.next_in = const_cast<Bytef*>(data.data() + offset);
        z.avail_in = uInt(take);
        offset += take;
        status = ::deflate(&z, offset == data.size() ? Z_FINISH : Z_NO_FLUSH);
    } while (status == Z_OK && offset < data.size());
    // Z_OK after the last piece means the stream is not closed yet. Any other status ends the
    // loop, and only Z_STREAM_END counts as success.
    while (status == Z_OK)
        status = ::deflate(&z, Z_FINISH);
    const size_t written = z.total_out;
    deflateEnd(&z);
    if (status != Z_STREAM_END) return Error{kCompressionStreamUnavailable};
    out.resize(written);
    return out;
}

struct PdfImage {
    // Shared by the picture and its soft mask, which match pixel for pixel.
    int width = 0, height = 0;
    std::string colourSpace, filter, data;
    std::optional<std::string> softMask; // deflated alpha samples
};

// Writes both the picture and its mask. Both use im.filter, so a mask must be encoded the same way
// as the picture's data. The mask reference names object 6, the place assemble() gives it.
std::string imageObject(const PdfImage& im, const std::string& data, const std::string& space,
                        bool withMask) {
    std::string d = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(im.width) +
                    " /Height " + std::to_string(im.height) + " /ColorSpace " + space +
                    " /BitsPerComponent 8 /Filter " + im.filter +
                    (withMask ? " /SMask 6 0 R" : "") + " /Length " + std::to_string(data.size()) +
                    " >>\nstream\n";
    d += data;
    d += "\nendstream";
    return d;
}

// The file as laid out: catalog, page tree, page, image, contents, optional soft mask,
// then the cross-reference table and trailer.
std::string assemble(const PdfImage& im, double widthUnits, double heightUnits) {
    const std::string w = shortestNumber(unitsToPoints(widthUnits));
    const std::string h = shortestNumber(unitsToPoints(heightUnits));
    // PDF draws an image into a 1 x 1 square, and the matrix stretches it over the page: 800 x 600
    // units become 600 x 450 points.
    const std::string content = "q\n" + w + " 0 0 " + h + " 0 0 cm\n/Im0 Do\nQ\n";
    // The body at index i becomes object i + 1, and the references inside use those numbers, so
    // reordering or inserting a body means renumbering them.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
            "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>",
        imageObject(im, im.data, im.colourSpace, im.softMask.has_value()),
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    if (im.softMask) bodies.push_back(imageObject(im, *im.softMask, "/DeviceGray", false));
    size_t total = 64;
    for (const std::string& b : bodies)
        total += b.size() + 32;
    std::string pdf;
    pdf.reserve(total + 20 * (bodies.size() + 1) + 128);
    pdf += "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        // Offsets count from the first byte of the file. The header line is 9 bytes, so object 1
        // has offset 9 and the entry "0000000009 00000 n ".
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n";
        pdf += bodies[i];
        pdf += "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // Counts the free entry 0 as well: 6 entries for five objects, 7 with a mask.
    pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n";
    pdf += "0000000000 65535 f \n";
    char entry[32];
    for (size_t offset : offsets) {
        // A cross-reference entry must be exactly 20 bytes, so the space before the line break is
        // needed.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\n";
    pdf += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

// Walks the marker segments from the start of the file and returns at the first frame header.
// Reaching the image data or the end without one is an error.
Result<JpegFrame> readJpegFrame(std::string_view s) {
    if (s.size() < 4 || byteAt(s, 0) != 0xFF || byteAt(s, 1) != 0xD8)
        return Error{kExportDataInvalid};
    size_t i = 2;
    while (i < s.size()) {
        if (byteAt(s, i) != 0xFF) return Error{kExportDataInvalid};
        while (i < s.size() && byteAt(s, i) == 0xFF) // fill bytes before a marker
            ++i;
        if (i >= s.size()) break;
        const unsigned marker = byteAt(s, i++);
        // These markers stand alone with no length field, so the next byte already belongs to
        // another marker.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || marker == 0xDA || marker == 0x00) break;
        if (i + 2 > s.size()) return Error{kExportDataInvalid};
        // The length counts its own two bytes, so adding it to i lands on the next marker: a first
        // segment of length 16 has i = 4 and the next starts at 20.
        const size_t length = (byteAt(s, i) << 8) | byteAt(s, i + 1);
        if (length < 2 || i + length > s.size()) return Error{kExportDataInvalid};
        if (isFrameMarker(marker)) {
            // Two bytes of length, one of precision, two each of height and width, and one of
            // component count make 8.
            if (length < 8) return Error{kExportDataInvalid};
            JpegFrame f;
            // Height comes before width, high byte first: 0x04 0x38 is 1080.
            f.height = int((byteAt(s, i + 3) << 8) | byteAt(s, i + 4));
            f.width = int((byteAt(s, i + 5) << 8) | byteAt(s, i + 6));
            f.components = int(byteAt(s, i + 7));
            if (f.width <= 0 || f.height <= 0) return Error{kExportDataInvalid};
            return f;
        }
        i += length;
    }
    return Error{kExportDataInvalid};
}

double unitsToPoints(double units) {
    // One unit is three quarters of a point, rounded to two decimals: 33.33 units give 24.9975, so
    // 25 points.
    return std::round(units * 0.75 * 100) / 100;
}

Result<std::string> jpegPageToPdf(std::string_view jpeg, double widthUnits, double heightUnits) {
    if (!finitePositive(widthUnits) || !finitePositive(heightUnits))
        return Error{kExportDocumentInvalid};
    auto frame = readJpegFrame(jpeg);
    if (!frame) return Error{frame.error()};
    PdfImage im;
    im.width = frame->width;
    im.height = frame->height;
    // Any count other than 1 or 4 is written as RGB.
    im.colourSpace = frame->components == 1   ? "/DeviceGray"
                     : frame->components == 4 ? "/DeviceCMYK"
                                              : "/DeviceRGB";
    im.filter = "/DCTDecode";
    im.data = std::string(jpeg);
    return assemble(im, widthUnits, heightUnits);
}

Result<std::string> imagePageToPdf(const QImage& source, double widthUnits, double heightUnits,
                                   const EncodeControl& control) {
    if (!finitePositive(widthUnits) || !finitePositive(heightUnits))
        return Error{kExportDocumentInvalid};
    if (source.isNull()) return Error{kCanvasUnavailable};
    // Straight (not premultiplied) samples: a soft mask multiplies them itself.
    const QImage image = source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return Error{kCanvasContextUnavailable};
    const size_t w = size_t(image.width()), h = size_t(image.height());
    // PDF image samples carry no alpha, so it is gathered apart and becomes the soft mask.
    std::vector<uint8_t> rgb(w * h * 3), alpha(w * h);
    bool translucent = false;
    for (size_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(int(y)));
        uint8_t* out = rgb.data() + y * w * 3;
        uint8_t* a = alpha.data() + y * w;
        for (size_t x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            // The narrowing casts keep the low byte: 0x80FF4000 gives 255, 64, 0 and alpha 128.
            out[3 * x] = uint8_t(p >> 16);
            out[3 * x + 1] = uint8_t(p >> 8);
            out[3 * x + 2] = uint8_t(p);
            a[x] = uint8_t(p >> 24);
            translucent |= a[x] != 255;
        }
    }
    PdfImage im;
    im.width = image.width();
    im.height = image.height();
    im.colourSpace = "/DeviceRGB";
    im.filter = "/FlateDecode";
    auto data = deflate(rgb, control);
    if (!data) return Error{data.error()};
    im.data = std::move(data).value();
    // A fully opaque picture gets no mask object, which saves the second deflate and its bytes.
    if (translucent) {
        auto mask = deflate(alpha, control);
        if (!mask) return Error{mask.error()};
        im.softMask = std::move(mask).value();
    }
    return assemble(im, widthUnits, heightUnits);
}

Result<std::string> dataUrlPageToPdf(std::string_view dataUrl, double widthUnits,
                                     double heightUnits) {
    if (dataUrl.rfind("data:", 0) != 0) return Error{kExportDataInvalid};
    const size_t comma = dataUrl.find(',');
    if (comma == std::string_view::npos) return Error{kExportDataInvalid};
    // Skips the 5 characters of "data:". For "data:image/jpeg;base64,..." the comma is at 22, and
    // this is the 17 characters "image/jpeg;base64".
    const std::string_view meta = dataUrl.substr(5, comma - 5);
    const bool base64 = meta.size() >= 7 && meta.substr(meta.size() - 7) == ";base64";
    const QByteArray payload =
        QByteArray::fromRawData(dataUrl.data() + comma + 1, qsizetype(dataUrl.size() - comma - 1));
    if (!base64) return Error{kExportDataInvalid};
    // Stops at an invalid character; the default decoding would skip it and yield altered bytes.
    auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return Error{kExportDataInvalid};
    const QByteArray& bytes = *decoded;
    if (meta.rfind("image/jpeg", 0) == 0)
        return jpegPageToPdf(std::string_view(bytes.constData(), size_t(bytes.size())), widthUnits,
                             heightUnits);
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) return Error{kExportDataInvalid};
    return imagePageToPdf(image, widthUnits, heightUnits);
}

} // namespace zuv::io::exporting
