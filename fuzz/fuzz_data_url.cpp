// Image data URLs as image keys (pasted, imported, generated): the read answers bytes or a
// known code, never a crash, and the decode of those bytes answers an image within the
// display limits or one size or decode problem, never both, and never decodes what the
// header already declares too large.
#include "../src/canvas/stage/image_data_url.cpp"
#include "../src/canvas/stage/image_limits.cpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zuv::canvas;
    const std::string url(reinterpret_cast<const char*>(data), size);
    const zuv::Result<QByteArray> bytes = dataUrlBytes(url);
    if (!bytes.ok()) {
        if (bytes.error() != kDataUrlMalformed) std::abort();
        return 0;
    }
    const QByteArray& b = bytes.value();
    DecodedBitmap d = decodeBitmap(std::string_view(b.constData(), size_t(b.size())));
    if (!d.problem) {
        if (d.image.isNull() || d.image.format() != QImage::Format_ARGB32_Premultiplied)
            std::abort();
        if (std::max(d.image.width(), d.image.height()) > kDisplayMaxSide) std::abort();
        return 0;
    }
    if (!d.image.isNull()) std::abort();
    const std::string& code = d.problem->code;
    if (code != kImageInvalidSize && code != kImageTooLarge && code != kImageUndecodable)
        std::abort();
    return 0;
}
