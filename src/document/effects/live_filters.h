#pragma once
// Live filters of an adjustments record (`adjustments.liveFilters`): an ordered list of
// non-destructive filters, each
//   {id, kind, enabled, opacity 0..1, blendMode, mask, params}.

#include "document/json.h"

namespace zuv::doc {

// The normalised list (empty for anything that is not a list). Entries that are not records
// or whose `kind` is not one of LIVE_FILTER_KINDS are dropped. Per entry: `id` kept when a
// non-empty string, else a new UUID; `enabled` true unless exactly false; `opacity` clamped
// to 0..1, 1 when not numeric; `blendMode` one of LIVE_FILTER_BLEND_MODES, else "normal";
// `mask` kept when a record, else null; `params` kept when a record, else {}. Other keys
// are dropped.
Json normalizeLiveFilters(const Json* value);

// One entry as above, or null when it would be dropped.
Json normalizeLiveFilter(const Json& entry);

// The filter's strength: the first numeric one of params.value, params.amount and
// params.radius, else 50. Not clamped: each filter kind reads it on its own scale.
double liveFilterStrength(const Json& filter);

// True when `value` is a list holding an entry that normalises to an enabled filter.
bool hasEnabledLiveFilters(const Json* value);

} // namespace zuv::doc
