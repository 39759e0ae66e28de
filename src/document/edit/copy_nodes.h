#pragma once
// Deep copies of nodes with new ids, and the rewriting of the links among them, shared by
// duplication and paste.

#include "document/document.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zuv::doc::edit {

using IdMap = std::unordered_map<std::string, std::string>; // old id -> copy's id

// Each node's record with a fresh random id and `locked` false; `adjust` may change the
// record further (position, size). Links are not rewritten yet.
std::vector<Json> freshCopies(const std::vector<NodePtr>& nodes, IdMap& ids,
                              const std::function<void(Json&)>& adjust = {});

// Rewrites `parentId`, `clipTo`, a region's `hostId` and the ids inside boolean `sources`
// (through nested `booleanSources`) that name copied nodes. Links to nodes that were not
// copied are left for the caller to decide.
void rewriteLinks(Json& record, const IdMap& ids);

// The prototype interactions whose hotspot was copied, once more for the copies (new
// interaction ids; a target that was copied points at its copy). The header unchanged when
// none was.
Json copyInteractions(const Json& header, const IdMap& ids);

} // namespace zuv::doc::edit
