/*
 * Accepts a fill as an image by its URL scheme, then rules out SVG data URLs that carry gradient
 * or texture markers; both public functions share this one test, so they cannot disagree.
 */
#include "image_fill.h"

#include "css_text.h"
#include "svg_data_url.h"

namespace zuv::doc::paint {

namespace {

bool hasImageScheme(std::string_view url) {
    // A bare prefix is refused: "blob:" alone fails, "blob:x" passes.
    constexpr std::string_view kPrefixes[] = {"blob:", "data:image/", "http:", "https:", "file:"};
    for (std::string_view prefix : kPrefixes)
        if (startsWithNoCase(url, prefix) && url.size() > prefix.size()) return true;
    return false;
}

bool isPatternSvg(std::string_view fill) {
    auto svg = svgTextOfFill(fill);
    return svg &&
           (svgAttribute(*svg, "data-gradient-type") || svgAttribute(*svg, "data-zuv-texture"));
}

} // namespace

std::optional<std::string> imageFillUrl(std::string_view fill) {
    std::string_view url = unwrapCssUrl(fill);
    if (!hasImageScheme(url) || isPatternSvg(fill)) return std::nullopt;
    return std::string(url);
}

bool isImageFill(std::string_view fill) {
    return imageFillUrl(fill).has_value();
}

} // namespace zuv::doc::paint
