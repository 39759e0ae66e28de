#pragma once
// Parsing JSON text that comes from outside the program: files, the clipboard, strings
// stored inside documents. Nesting is measured on the text first, so hostile input is
// refused before anything recursive (a copy, a dump, a reader) can walk it off the stack.

#include "document/json.h"
#include "document/result.h"

#include <string_view>

namespace zuv::doc {

inline constexpr const char* kJsonTooDeep = "zuv-json-too-deep";
inline constexpr const char* kJsonSyntaxError = "zuv-json-syntax-error";
// Deeper nesting than any real document needs; far below what exhausts a thread's stack.
inline constexpr int kMaxJsonDepth = 256;

// Errors: kJsonTooDeep when arrays and objects nest deeper than maxDepth (checked first,
// in one pass over the text with strings skipped), kJsonSyntaxError for anything else that
// is not one JSON value.
Result<Json> parseOutsideJson(std::string_view text, int maxDepth = kMaxJsonDepth);

} // namespace zuv::doc
