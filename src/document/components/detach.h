#pragma once
// Detaching an instance: its source's layers, with the overrides applied, copied into the
// host page in place of the instance and fitted exactly where the instance showed them.

#include "document/document.h"

#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc {

inline constexpr const char* kDetachHistoryName = "Detach instance";

struct DetachResult {
    PageDocument doc;
    // The new layers that share the instance's parent (the new selection), in list order.
    std::vector<std::string> ids;
};

// "Only an instance can be detached" when `instanceId` is not a canvas instance of `doc`;
// "The main component is not available" when `source` is null. Every copied layer gets a
// new id; parent and clip links are mapped to the new ids. Positions, sizes, path points,
// font sizes, stroke widths, corner radii, depth and x/y/width/height keyframes follow the
// fit; top-level layers take the instance's parent, opacity and visibility. Copied regions
// go to the end of the list, where regions always stand.
Result<DetachResult> detachInstance(const PageDocument& doc, std::string_view instanceId,
                                    const PageDocument* source);

} // namespace zuv::doc
