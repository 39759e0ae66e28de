#pragma once
// Whole-path commands on the selected pen path: smoothing, simplification, breaking at an
// anchor and turning the path into a filled shape. Each gives the next document with the
// path selected; `changed` false means no history entry (simplify: the anchor count did
// not change). Refusals: NO_SELECTION (no selected id names a node), kNotPenPath,
// "edit-node-locked", and those of breakAtAnchor.

#include "document/edit/edit_types.h"

#include <string>
#include <vector>

namespace zuv::doc::paths {

// Handles moved `amount` (0 … 1) towards the curvature handles; always an entry.
edit::EditOutcome smoothSelectedPath(const PageDocument& doc,
                                     const std::vector<std::string>& selected, double amount);
edit::EditOutcome simplifySelectedPath(const PageDocument& doc,
                                       const std::vector<std::string>& selected,
                                       double tolerance = 1);
// `anchor` indexes the path's anchors in stored order.
edit::EditOutcome breakSelectedPathAtAnchor(const PageDocument& doc,
                                            const std::vector<std::string>& selected, int anchor);
// Every open subpath closed, and a path without fill filled with its stroke colour (the
// stroke stays); a closed, filled path is unchanged.
edit::EditOutcome pathToShape(const PageDocument& doc, const std::vector<std::string>& selected);

} // namespace zuv::doc::paths
