#pragma once
// Reads the @font-face rules of a web-font service's style sheet: which font files to fetch.
// Plain C++ on bytes from the network; bad input gives an error code, never a crash.

#include "document/result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::canvas {

struct FontFaceRule {
    std::string family;            // quotes removed
    std::string weight;            // as written ("400", "100 900"), "" when absent
    std::string style;             // "normal", "italic", "" when absent
    std::vector<std::string> urls; // src url(...) entries in order, quotes removed
};

inline constexpr size_t kMaxFontCssBytes = 1 << 20;
inline constexpr size_t kMaxFontFaceRules = 512;

// Errors: "fontCssTooLarge" (over kMaxFontCssBytes), "fontCssMalformed" (an unterminated
// comment, string, url(...) or block), "fontCssNoFaces" (no @font-face rule with a url),
// "fontCssTooManyFaces" (over kMaxFontFaceRules).
Result<std::vector<FontFaceRule>> parseFontFaceCss(std::string_view css);

} // namespace zuv::canvas
