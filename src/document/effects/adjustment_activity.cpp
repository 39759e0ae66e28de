// When an adjustment entry changes the image. Rules read normalised entries, so missing and
// malformed fields count as their defaults and every number is finite.
#include "adjustment_catalogue.h"
#include "adjustments.h"
#include "field_table.h"
#include "live_filters.h"

#include <algorithm>

namespace zuv::doc {

namespace {

double num(const Json& record, std::string_view key) {
    return finiteNumber(record, key).value_or(0);
}

bool anyNonZero(const Json& record) {
    return std::any_of(record.begin(), record.end(),
                       [](const Json& v) { return v.is_number() && v.get<double>() != 0; });
}

// Entry fields (other than `enabled`) that are records of numbers, such as the tonal
// ranges of colour balance or the colour ranges of selective colour.
bool anyNonZeroComponent(const Json& entry) {
    return std::any_of(entry.begin(), entry.end(),
                       [](const Json& v) { return v.is_object() && anyNonZero(v); });
}

bool curvesActive(const Json& entry) {
    for (const Json& points : entry)
        if (points.is_array())
            for (const Json& p : points)
                if (num(p, "x") != num(p, "y")) return true;
    return false;
}

// Levels and the channel mixer are active as soon as any field leaves its default.
bool differsFromDefaults(std::string_view kind, const Json& entry) {
    Json defaults = normalizeAdjustmentEntry(kind, nullptr);
    defaults["enabled"] = true; // only called for enabled entries
    return !fx::sameJson(entry, defaults);
}

// Entries that change the image whenever they are switched on.
constexpr std::array<std::string_view, 4> kOnWhenEnabled = {"invert", "threshold", "blackAndWhite",
                                                            "gradientMap"};

} // namespace

bool isAdjustmentActive(std::string_view kind, const Json& stored) {
    const Json entry = normalizeAdjustmentEntry(kind, &stored);
    // Entries that default off normalise `enabled` to "exactly true", so this covers both.
    if (!entry.is_object() || !isTrue(entry, "enabled")) return false;
    if (std::find(kOnWhenEnabled.begin(), kOnWhenEnabled.end(), kind) != kOnWhenEnabled.end())
        return true;
    if (kind == "hue")
        return num(entry, "value") != 0 || isTrue(entry, "colorize") ||
               !field(entry, "bands")->is_null();
    if (kind == "levels" || kind == "channelMixer") return differsFromDefaults(kind, entry);
    if (kind == "colorBalance" || kind == "selectiveColor") return anyNonZeroComponent(entry);
    if (kind == "photoFilter") return num(entry, "density") != 0;
    if (kind == "curves") return curvesActive(entry);
    return num(entry, "value") != 0;
}

bool hasActiveAdjustments(const Json& adjustments) {
    if (!adjustments.is_object()) return false;
    for (std::string_view kind : ADJUSTMENT_KINDS) {
        const Json* entry = field(adjustments, kind);
        if (entry && isAdjustmentActive(kind, *entry)) return true;
    }
    return hasEnabledLiveFilters(field(adjustments, "liveFilters"));
}

} // namespace zuv::doc
