#pragma once
// Prototype links: interactions from a hotspot node to frames, on the page document's
// `prototype` record {startFrameId (optional), interactions}.
//
// Invalid interactions are dropped without an error; every edit returns a document (equal to
// its input when nothing changed). Edits normalise the stored record against the current
// nodes first, so stale links disappear with the next edit.

#include "document/document.h"

#include <optional>
#include <string_view>

namespace zuv::doc {

inline constexpr size_t kMaxInteractions = 200;
inline constexpr size_t kMaxInteractionUrlLength = 2048;   // code points
inline constexpr int kMaxFrameDepth = 64;                  // parent links followed
inline constexpr double kDefaultInteractionDuration = 300; // milliseconds
inline constexpr double kMaxInteractionDuration = 2000;

// One interaction in stored form, or nothing when `sourceId` names no node or a navigate or
// overlay action lacks a `targetId` naming a node. Defaults: a new UUID id, trigger "click",
// action "navigate", transition "instant", easing "ease-out", duration 300 (rounded and
// clamped to 0..2000 ms); `url` (openLink only) trimmed and cut to 2048 code points;
// `targetId` kept only when it names a node.
std::optional<Json> normalizeInteraction(const Json& raw, const std::vector<NodePtr>& nodes);

// The stored record normalised: at most 200 valid interactions (a repeated id gets a new
// one), `startFrameId` only when it names a frame. Nothing when both are empty or `stored`
// is not a record.
std::optional<Json> normalizePrototype(const Json* stored, const std::vector<NodePtr>& nodes);

// Appends an interaction; unchanged when it is invalid or 200 already exist. A taken id is
// replaced by a new one.
PageDocument addInteraction(const PageDocument& doc, const Json& interaction);
// Merges `patch` into the interaction named (its id stays); unchanged when there is none or
// the result would be invalid.
PageDocument updateInteraction(const PageDocument& doc, std::string_view id, const Json& patch);
PageDocument removeInteraction(const PageDocument& doc, std::string_view id);
// Sets the start frame; an empty id clears it; an id that names no frame changes nothing.
PageDocument setStartFrame(const PageDocument& doc, std::string_view frameId);

// The normalised interactions (a JSON array) whose source is `sourceId`.
Json interactionsForSource(const PageDocument& doc, std::string_view sourceId);
// Interactions whose source is the frame itself or whose source's frame is it.
Json interactionsForFrame(const PageDocument& doc, std::string_view frameId);

// The nearest frame at or above the node (itself when it is a frame), following at most 64
// parent links; null when there is none, the node is missing or the chain is longer.
const Node* frameOf(const PageDocument& doc, std::string_view nodeId);

// The source's box as fractions of its frame's box: ((sx - fx) / fw, (sy - fy) / fh,
// max(0, sw) / fw, max(0, sh) / fh). Nothing when the source is missing or not in a frame of
// positive width and height.
std::optional<Rect> hotspotRect(const PageDocument& doc, const Json& interaction);

} // namespace zuv::doc
