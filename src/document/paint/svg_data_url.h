#pragma once
// SVG data URLs inside fill strings: url("data:image/svg+xml,<URI-encoded SVG>"), and the
// URI-encoded JSON carried in their data attributes. All readers are linear in the input.

#include "../json.h"

#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc::paint {

// As encodeURIComponent: every byte but A-Z a-z 0-9 - _ . ! ~ * ' ( ) becomes %XX.
std::string encodeUriComponent(std::string_view text);
// As decodeURIComponent, bytewise: std::nullopt on a '%' without two hex digits.
std::optional<std::string> decodeUriComponent(std::string_view text);

// The text inside url(...), without its quotes; the trimmed text when it is not wrapped.
std::string_view unwrapCssUrl(std::string_view fill);

// url("data:image/svg+xml,<encoded svg>").
std::string svgFillUrl(std::string_view svg);
// The SVG text of a fill that is an SVG data URL, wrapped in url(...) or bare, percent-
// encoded (malformed escapes are kept as written) or base64. std::nullopt otherwise.
std::optional<std::string> svgTextOfFill(std::string_view fill);

// The value of the first attribute `name` written name="value" or name='value'.
std::optional<std::string_view> svgAttribute(std::string_view svg, std::string_view name);

// Attribute payloads: JSON dumped (invalid UTF-8 replaced) then URI-encoded, and back.
// Decoding gives std::nullopt for bad escapes, bad JSON or nesting deeper than 8.
std::string encodeDataJson(const Json& value);
std::optional<Json> decodeDataJson(std::string_view encoded);

// `data-gradient-type` of an SVG fill ("diamond", "mesh"), or empty.
std::string svgGradientType(std::string_view svg);

} // namespace zuv::doc::paint
