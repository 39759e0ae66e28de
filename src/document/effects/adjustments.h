#pragma once
// Image adjustments of a node or adjustment layer (`adjustments`): one record holding every
// adjustment entry of ADJUSTMENT_KINDS plus `liveFilters`.
//
// Each entry is a record with `enabled` and its own fields. Numbers are clamped to their
// range, non-numeric values take the default, and are stored as JSON floating-point
// numbers. Colour fields must be "#rrggbb". `enabled` defaults on except for invert,
// threshold, blackAndWhite and gradientMap, which are on only when stored exactly as true.

#include "document/json.h"

#include <string_view>

namespace zuv::doc {

// Every entry at its default, in ADJUSTMENT_KINDS order, then `liveFilters` [].
Json createDefaultAdjustments();

// Always the full record: each entry read from `value` (missing or non-record entries take
// their defaults), `liveFilters` through normalizeLiveFilters. Keys that are not entries
// are dropped. Any value that is not a record gives the defaults.
Json normalizeAdjustments(const Json* value);

// One entry of `kind` read from a stored value; null for a kind not in ADJUSTMENT_KINDS.
Json normalizeAdjustmentEntry(std::string_view kind, const Json* value);

// True when `value` has exactly the keys of the defaults and every value equals the
// default's (numbers by value; key order of records does not matter). Nothing is
// normalised first: a stored 0.5 where the default is 0 is not default.
bool isDefaultAdjustments(const Json& value);

// Whether an entry changes the image. The entry is normalised first, so a missing field
// counts as its default. False for unknown kinds and for `enabled` false.
bool isAdjustmentActive(std::string_view kind, const Json& entry);

// Any entry of the record active, or any enabled live filter.
bool hasActiveAdjustments(const Json& adjustments);

} // namespace zuv::doc
