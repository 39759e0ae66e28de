/*
 * Reads the stored list of live filters into entries of one fixed shape and answers two questions
 * about stored filters: their strength, and whether any is enabled. filterKind decides whether an
 * entry counts as a filter, both for normalising and for the enabled test, so the two agree on
 * what is dropped.
 */
#include "live_filters.h"

#include "adjustment_catalogue.h"
#include "document/ids.h"
#include "field_table.h"

#include <algorithm>

namespace zuv::doc {

namespace {

constexpr double kDefaultStrength = 50;

// Null covers both a missing kind and an unknown one, so callers need a single test.
const std::string* filterKind(const Json& entry) {
    const std::string* kind = stringField(entry, "kind");
    return kind && isLiveFilterKind(*kind) ? kind : nullptr;
}

std::string blendModeOf(const Json& entry) {
    const std::string* mode = stringField(entry, "blendMode");
    if (mode && std::find(LIVE_FILTER_BLEND_MODES.begin(), LIVE_FILTER_BLEND_MODES.end(), *mode) !=
                    LIVE_FILTER_BLEND_MODES.end())
        return *mode;
    return std::string(DEFAULT_LIVE_FILTER_BLEND_MODE);
}

Json recordOr(const Json* value, Json fallback) {
    return value && value->is_object() ? *value : fallback;
}

} // namespace

Json normalizeLiveFilter(const Json& entry) {
    const std::string* kind = filterKind(entry);
    if (!kind) return nullptr;
    const std::string* id = stringField(entry, "id");
    // A new id is made only when none is stored, so normalising the same entry without an id twice
    // gives two different ids; keep the first result if the id must stay stable.
    return Json{{"id", id && !id->empty() ? *id : newId()},
                {"kind", *kind},
                {"enabled", fx::readFlag(field(entry, "enabled"), true)},
                {"opacity", fx::readNumber(field(entry, "opacity"), 0, 1, 1)},
                {"blendMode", blendModeOf(entry)},
                {"mask", recordOr(field(entry, "mask"), nullptr)},
                {"params", recordOr(field(entry, "params"), Json::object())}};
}

Json normalizeLiveFilters(const Json* value) {
    Json out = Json::array();
    if (!value || !value->is_array()) return out;
    for (const Json& entry : *value) {
        // Null is the signal for a dropped entry; the rest keep their stored order.
        Json filter = normalizeLiveFilter(entry);
        if (!filter.is_null()) out.push_back(std::move(filter));
    }
    return out;
}

double liveFilterStrength(const Json& filter) {
    const Json* params = field(filter, "params");
    if (!params) return kDefaultStrength;
    // The key order sets the priority: {"amount": 20, "radius": 5} gives 20.
    for (const char* key : {"value", "amount", "radius"})
        if (auto v = numericValue(field(*params, key))) return *v;
    return kDefaultStrength;
}

bool hasEnabledLiveFilters(const Json* value) {
    if (!value || !value->is_array()) return false;
    return std::any_of(value->begin(), value->end(), [](const Json& entry) {
        // Applies the same tests as normalizeLiveFilter without building records or drawing new
        // ids.
        return filterKind(entry) && fx::readFlag(field(entry, "enabled"), true);
    });
}

} // namespace zuv::doc
