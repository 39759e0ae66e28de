// Pictures handed to the raster PDF writer: a JPEG's frame size read from arbitrary marker
// streams, and arbitrary data URLs. Each answers a PDF or one known code, never a crash; a
// JPEG that gives a frame size is embedded byte for byte.
#include "io/export/export_errors.h"
#include "io/export/raster_pdf.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void requireKnown(const std::string& code) {
    using namespace zuv::io::exporting;
    if (code != kExportDataInvalid && code != kCanvasUnavailable &&
        code != kCanvasContextUnavailable && code != kCompressionStreamUnavailable)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zuv::io::exporting;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto frame = readJpegFrame(bytes);
    auto pdf = jpegPageToPdf(bytes, 100, 50);
    if (frame.ok() != pdf.ok()) std::abort();
    if (frame.ok()) {
        if (frame->width <= 0 || frame->height <= 0) std::abort();
        if (pdf->find(bytes) == std::string::npos) std::abort(); // embedded unchanged
    } else {
        requireKnown(frame.error());
    }
    // The same bytes as the payload of a data URL, and as a whole URL.
    if (size < 4096) {
        for (const std::string& url : {bytes, "data:image/png;base64," + bytes}) {
            auto fromUrl = dataUrlPageToPdf(url, 10, 10);
            if (!fromUrl.ok())
                requireKnown(fromUrl.error());
            else if (fromUrl->rfind("%PDF-1.4\n", 0) != 0)
                std::abort();
        }
    }
    return 0;
}
