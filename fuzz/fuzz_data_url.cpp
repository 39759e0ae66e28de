// Image data URLs from render scenes (pasted, imported, generated): the decode answers an
// image within the display limits or one failure text of a known kind, never both, never a
// crash, and never decodes what the header already declares too large.
#include "../src/canvas/scene/scene_image_decode.cpp"
#include "../src/canvas/stage/image_limits.cpp"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zuv::canvas;
    const std::string url(reinterpret_cast<const char*>(data), size);
    ImageDecode d = decodeImageDataUrl(url);
    if (d.failure.empty()) {
        if (d.image.isNull() || d.image.format() != QImage::Format_ARGB32_Premultiplied)
            std::abort();
        if (std::max(d.image.width(), d.image.height()) > kDisplayMaxSide) std::abort();
        return 0;
    }
    if (!d.image.isNull()) std::abort();
    if (!startsWith(d.failure, "Malformed data URL: ") && d.failure != imageUndecodable(url) &&
        !startsWith(d.failure, "Invalid image dimensions: ") && !startsWith(d.failure, "Image "))
        std::abort();
    return 0;
}
