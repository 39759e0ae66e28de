#pragma once
// A one-page PDF 1.4 holding one picture that fills the page: the page is the export box in
// points (96 document units per inch), the picture an image XObject drawn by a four-line
// content stream. A JPEG is embedded unchanged (/DCTDecode); any other picture as deflated
// 8-bit RGB, with its alpha as a deflated /DeviceGray soft mask when a pixel is not opaque.

#include "image_encoders.h"

#include "document/result.h"

#include <QImage>

#include <optional>
#include <string>
#include <string_view>

namespace zuv::io::exporting {

struct JpegFrame {
    int width = 0, height = 0;
    int components = 0; // 1 grey, 3 YCbCr/RGB, 4 CMYK
};

// The size in the first start-of-frame marker (C0-C3, C5-C7, C9-CB, CD-CF), skipping the
// standalone markers 01 and D0-D7 and stopping at D9 or DA. EXPORT_DATA_INVALID when the
// bytes do not start with FF D8, a marker is broken, or no frame size comes first.
Result<JpegFrame> readJpegFrame(std::string_view jpeg);

// A page side in points: units x 0.75, rounded to two decimals.
double unitsToPoints(double units);

// EXPORT_DATA_INVALID for a JPEG without a frame size, EXPORT_DOCUMENT_INVALID when a
// side is not finite and positive.
Result<std::string> jpegPageToPdf(std::string_view jpeg, double widthUnits, double heightUnits);
// EXPORT_CANVAS_UNAVAILABLE for a null image, COMPRESSION_STREAM_UNAVAILABLE when deflate
// fails, EXPORT_ABORTED when cancelled, EXPORT_DOCUMENT_INVALID as above.
Result<std::string> imagePageToPdf(const QImage& image, double widthUnits, double heightUnits,
                                   const EncodeControl& control = {});
// A data URL ("data:image/jpeg;base64,..." embedded as JPEG, other images decoded).
// EXPORT_DATA_INVALID for anything else or undecodable bytes.
Result<std::string> dataUrlPageToPdf(std::string_view dataUrl, double widthUnits,
                                     double heightUnits);

} // namespace zuv::io::exporting
