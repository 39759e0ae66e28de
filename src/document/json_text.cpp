/*
 * Checks nesting depth before the parser builds anything, and has parse failures come back as a
 * discarded value that becomes an Error.
 */
#include "json_text.h"

namespace zuv::doc {

Result<Json> parseOutsideJson(std::string_view text, int maxDepth) {
    if (!jsonNestingWithin(text, maxDepth)) return Error{kJsonTooDeep};
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return Error{kJsonSyntaxError};
    return parsed;
}

} // namespace zuv::doc
