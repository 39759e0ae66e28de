#pragma once
// Random ids for nodes, pages and image-store entries.

#include <string>
#include <string_view>

namespace zuv::doc {

// A random (version 4) UUID in its usual 36-character text form.
std::string newId();

// Image-store ids: "img-", "mask-" or "paint-" followed by a UUID.
std::string newImageId(std::string_view prefix = "img-");
// Lower-case base 36 digits of v, as ids spell times and counters.
std::string toBase36(unsigned long long v);

} // namespace zuv::doc
