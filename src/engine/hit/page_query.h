#pragma once
// One spatial question about a page, answered through a freshly built index: the entry
// point of the `query` command and of scripts.

#include "document/document.h"
#include "document/geometry.h"
#include "document/result.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::engine {

inline constexpr const char* kPageQueryTarget = "page-query-needs-rect-or-point";

struct PageQuery {
    std::optional<doc::Rect> rect; // x, y, width, height in page units
    std::optional<doc::Point> point;
    double zoom = 1;      // for the hit test's tolerances
    bool allHits = false; // a point query lists every hit, topmost first
};

// A rectangle gives the ids of the nodes whose visual bounds meet it, in paint order
// (bottom to top); a point gives the id of the node hit there (none or one, or every hit
// with allHits). `useEngine` picks the scene index, else the fallback R-tree. Errors:
// kPageQueryTarget unless exactly one of rect and point is given; the engine's apply
// errors (kSlotOutOfRange past kMaxSlots nodes).
Result<std::vector<std::string>> queryPage(const doc::PageDocument& doc, bool useEngine,
                                           const PageQuery& query);

} // namespace zuv::engine
