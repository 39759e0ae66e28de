#pragma once
// Base64 with the standard alphabet and "=" padding, as used inside data URLs.

#include "document/result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zuv::doc::file {

inline constexpr const char* kBase64BadLength = "invalid base64 length";
inline constexpr const char* kBase64BadCharacter = "invalid base64 character";

// Appends the encoding of `size` bytes at `data` to `out`, padded with "=".
void base64Append(std::string& out, const void* data, std::size_t size);
std::string base64Encode(std::string_view bytes);

// Trailing "=" are ignored, so padded and unpadded text both decode. Errors:
// kBase64BadLength when the remaining length modulo 4 is 1, kBase64BadCharacter for any
// character outside the alphabet (line breaks included: strip them first).
Result<std::string> base64Decode(std::string_view text);

} // namespace zuv::doc::file
