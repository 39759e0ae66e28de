#pragma once
// Validation of array modifier records, the modifier list and modifier patches.
//
// Each function returns the normalised record (ids trimmed, counts as integers, `step.z`
// defaulted to 0, keyframes sorted by time; unknown keys kept) or the first problem found
// as an Error whose code is the user-facing message. None of them throws or allocates in
// proportion to a count: counts above kMaxArrayInstances are refused before any copy exists.

#include "modifiers.h"

#include <optional>
#include <string>

namespace zuv::doc {

// One modifier. With a target the 3D rules apply (a 2D target refuses a non-zero `step.z`,
// `layers` > 1 and `step.z` tracks) and the target's id must equal `targetId`; without one
// those checks are skipped. Besides the format's messages, linear and circular counts above
// kMaxArrayInstances raise kCountBoundsError.
Result<Json> validateModifier(const Json& config, const Node* target = nullptr);

// The stored list against the document's nodes: every record valid, ids unique, one
// modifier per target, targets present, and no derived id of any modifier (enabled or not)
// equal to an existing node id.
Result<Json> validateModifiers(const Json& list, const std::vector<NodePtr>& nodes);

// Keys a patch may set for a type: linear `enabled`, `count`, `step`, `animations`; grid
// `enabled`, `rows`, `cols`, `layers`, `step`, `animations`; circular `enabled`, `count`,
// `radius`, `startAngle`, `arcSpan`, `animations`. Values are checked when the patched
// record is validated. Returns the patch.
Result<Json> validateModifierPatch(ModifierType type, const Json& patch);
bool modifierPatchKeyAllowed(ModifierType type, std::string_view key);

// The first existing node id that equals a derived id of one of `modifiers`; found by
// parsing node ids, so the cost follows the node count, not the copy count.
std::optional<std::string> findDerivedIdCollision(const std::vector<ArrayModifier>& modifiers,
                                                  const std::vector<NodePtr>& nodes);

} // namespace zuv::doc
