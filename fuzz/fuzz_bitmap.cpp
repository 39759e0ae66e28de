// Image bytes from files, the image store or the network: decoding answers an image within
// the display limits or a problem with a known code, never both, never a crash, and never
// decodes what the header already declares too large.
#include "../src/canvas/stage/image_limits.cpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zuv::canvas;
    DecodedBitmap d = decodeBitmap(std::string_view(reinterpret_cast<const char*>(data), size));
    if (d.problem) {
        if (!d.image.isNull()) std::abort();
        const std::string& code = d.problem->code;
        if (code != kImageInvalidSize && code != kImageTooLarge && code != kImageUndecodable)
            std::abort();
        if (d.problem->message.empty()) std::abort();
    } else {
        if (d.image.isNull() || d.image.format() != QImage::Format_ARGB32_Premultiplied)
            std::abort();
        if (std::max(d.image.width(), d.image.height()) > kDisplayMaxSide) std::abort();
    }
    return 0;
}
