// Style sheets from the web-font service: any bytes must parse or fail with a code, and every
// rule returned must carry at least one url.
#include "../src/canvas/text/font_face_css.cpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view css(reinterpret_cast<const char*>(data), size);
    auto rules = zuv::canvas::parseFontFaceCss(css);
    if (rules.ok()) {
        if (rules->empty() || rules->size() > zuv::canvas::kMaxFontFaceRules) std::abort();
        for (const auto& rule : rules.value())
            if (rule.urls.empty()) std::abort();
    }
    return 0;
}
