#pragma once
// Pieces shared by the comment reader and the comment edits (not part of the public API).

#include "comments.h"

#include <string>
#include <unordered_set>

namespace zuv::doc {

using CommentIds = std::unordered_set<std::string>;

// The stored id when it is a non-blank string not yet in `taken`, else prefix + "_" + UUID;
// the result is added to `taken`.
std::string commentIdFor(const Json* stored, const char* prefix, CommentIds& taken);
Json emptyCommentAuthor();
Json commentMessage(std::string id, Json author, std::string body, double createdAt);

// True when `list` is exactly what parseComments would return for it (so edits can use it
// without reading it again): keys in stored order, trimmed strings, bounded bodies, unique
// ids, a non-blank thread author unless no message has one.
bool isNormalizedCommentList(const Json& list);

} // namespace zuv::doc
