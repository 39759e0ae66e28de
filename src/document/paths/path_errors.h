#pragma once
// Refusal codes of the path edits (with NO_SELECTION, "edit-node-missing" and
// "edit-node-locked" of edit/edit_errors.h). A refused edit changes nothing.

namespace zuv::doc::paths {

// The node is not a pen path (`kind` "path" with `pen` true).
inline constexpr const char* kNotPenPath = "path-not-pen";
// The anchor index names no anchor of the path.
inline constexpr const char* kAnchorMissing = "path-anchor-missing";
// Breaking at the end of an open subpath would leave it as it is.
inline constexpr const char* kAnchorAtEnd = "path-anchor-at-end";
// A finished pen draft needs at least two anchors.
inline constexpr const char* kTooFewAnchors = "PEN_TOO_FEW_ANCHORS";

} // namespace zuv::doc::paths
