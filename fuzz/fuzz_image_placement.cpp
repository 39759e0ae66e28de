// Image bytes dropped, picked or pasted for placing: preparing them answers an image within
// the preview limits (reduced exactly when the source is past them) or one of the insertion
// codes, never both, never a crash, and never decodes a source too large to hold whole.
#include "canvas/tools/image_placement.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zuv;
    namespace draw = doc::draw;
    canvas::tools::ImageInput in;
    in.bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    auto r = canvas::tools::prepareImage(in);
    if (!r) {
        if (r.error() != draw::kImageDecodeFailed && r.error() != draw::kImageCanvasUnavailable)
            std::abort();
        return 0;
    }
    const canvas::tools::PreparedImage& p = r.value();
    if (p.preview.isNull() || p.stored.isEmpty() || p.sourceWidth <= 0 || p.sourceHeight <= 0)
        std::abort();
    if (p.preview.format() != QImage::Format_ARGB32_Premultiplied) std::abort();
    if (double(p.preview.width()) * p.preview.height() > draw::kMaxPreviewPixels ||
        std::max(p.preview.width(), p.preview.height()) > draw::kMaxPreviewSide)
        std::abort();
    if (p.reducedPreview != draw::previewSizeFor(p.sourceWidth, p.sourceHeight).reduced) std::abort();
    return 0;
}
