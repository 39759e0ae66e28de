#pragma once
// Random ids for nodes, pages and image-store entries.

#include <string>
#include <string_view>

namespace zuv::doc {

// A random (version 4) UUID in its usual 36-character text form.
std::string newId();

// Image-store ids: "img-", "mask-" or "paint-" followed by a UUID.
std::string newImageId(std::string_view prefix = "img-");

} // namespace zuv::doc
