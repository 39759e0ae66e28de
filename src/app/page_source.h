#pragma once
// Picks one page out of a file named on the command line, for commands that work on a page
// (query, render): a page document, a project record carrying one under `document`, or a
// composite design document with `pages`.

#include "document/document.h"
#include "document/result.h"

#include <optional>
#include <string>

namespace zuv::app {

inline constexpr const char* kPageNotFound = "page-not-found";

// `page` is a page id or a page number counting from 1 in page order; none picks the focused
// page (`editingNodeId`), else the first. Errors: the reader's error for unreadable or
// malformed files, kPageNotFound when the page named does not exist.
Result<doc::PageDocument> pageFromRecord(doc::Json record, const std::optional<std::string>& page);

// Reads `path` (JSON text) and picks the page as above. Errors: "cannot read PATH",
// "not JSON: PATH", and those of pageFromRecord.
Result<doc::PageDocument> loadPage(const std::string& path, const std::optional<std::string>& page);

} // namespace zuv::app
