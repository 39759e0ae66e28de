#pragma once
// Replacing one header field of a page document without copying the old value first.

#include "document/document.h"

#include <optional>
#include <string_view>

namespace zuv::doc::anim {

// `doc` with header[key] = *value (kept in its place, or appended), or without `key` when
// `value` is empty. Nodes are shared.
PageDocument withHeaderField(const PageDocument& doc, std::string_view key,
                             std::optional<Json> value);

} // namespace zuv::doc::anim
