/*
 * Edits, filters and applies the overrides that an instance's settings hold for its source:
 * per-layer values under `nodes`, keyed by source layer id, and `view`, `camera` and `viewLocked`
 * beside them. The editing functions take a settings record and return a changed copy, which
 * setInstanceSettings normalises and puts into the page. checkOverrideValue is the common rule for
 * layer values: a bad one is refused when edited, dropped when stored settings are normalised, and
 * skipped when applyOverrides builds the changed source layers.
 */
#include "overrides.h"

#include "errors.h"
#include "instance.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

namespace zuv::doc {

namespace {

// The order in these two lists is the order in which overrideFieldsOffered returns the fields.
constexpr std::string_view kPaintFields[] = {"fill",        "stroke",        "strokeWidth",
                                             "fillOpacity", "strokeOpacity", "opacity",
                                             "effects",     "cornerRadius"};
constexpr std::string_view kTextFields[] = {"text", "fontSize", "fontWeight"};

// Both limits are inclusive.
struct Range {
    std::string_view field;
    double lo, hi;
};
// checkOverrideValue finds numeric fields through this table, so a new numeric field needs a row
// here or it is reported as unknown.
constexpr Range kRanges[] = {
    {"strokeWidth", 0, 1000},   {"fillOpacity", 0, 1}, {"strokeOpacity", 0, 1}, {"opacity", 0, 1},
    {"cornerRadius", 0, 10000}, {"fontSize", 1, 512},  {"fontWeight", 100, 900}};

bool hexDigits(std::string_view s) {
    if (s.size() < 2 || s[0] != '#') return false;
    size_t n = s.size() - 1;
    // Three, six or eight digits after the hash: "#fff" and "#ff000080" pass, the four-digit
    // "#fff8" does not.
    if (n != 3 && n != 6 && n != 8) return false;
    return std::all_of(s.begin() + 1, s.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool isHex(const Json& v) {
    return v.is_string() && hexDigits(v.get_ref<const std::string&>());
}

Json settingsRecord(const Json& settings) {
    return settings.is_object() ? settings : Json::object();
}

// Returns a reference into `settings`, creating the record or replacing a value of another type.
// Callers pass their own copy, already made an object by settingsRecord, since indexing a string
// or number by key would throw.
Json& overridesOf(Json& settings) {
    Json& o = settings["overrides"];
    if (!o.is_object()) o = Json::object();
    return o;
}

// Removes `nodes` when empty.
void tidyNodes(Json& overrides) {
    // A `nodes` value of another type is removed too, so readers need not tell an empty record
    // from a missing one.
    if (const Json* nodes = field(overrides, "nodes");
        nodes && (!nodes->is_object() || nodes->empty()))
        overrides.erase("nodes");
}

constexpr std::string_view kViewFields[] = {"rotationX", "rotationY", "rotationZ"};
constexpr std::string_view kCameraFields[] = {"projection", "position", "target", "fov", "zoom"};

// All three axes are required: {x: 1, y: 2} as a position fails with "position.z must be a finite
// number", and an extra key w fails before the axes are read.
Result<Json> checkCoordinate(const Json& v, const std::string& name) {
    if (!v.is_object()) return Error{name + " must be a coordinate object"};
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() != "x" && it.key() != "y" && it.key() != "z")
            return Error{"Unknown " + name + " field: " + it.key()};
    Json out = Json::object();
    for (const char* axis : {"x", "y", "z"}) {
        auto d = finiteNumber(v, axis);
        if (!d) return Error{name + "." + axis + " must be a finite number"};
        out[axis] = *d;
    }
    return out;
}

} // namespace

std::vector<std::string_view> overrideFieldsOffered(NodeKind kind) {
    std::vector<std::string_view> out;
    // Groups offer nothing, not even visibility, which is why overridableLayers leaves them out.
    if (kind == NodeKind::Group) return out;
    if (kind == NodeKind::Text) out.assign(std::begin(kTextFields), std::end(kTextFields));
    // Text gets its 3 text fields, then the 8 paint fields, then visible: 12 in all. A rectangle
    // gets 9, and kinds that reach the default branch get visible alone.
    switch (kind) {
    case NodeKind::Rect:
    case NodeKind::Ellipse:
    case NodeKind::Path:
    case NodeKind::Text:
    case NodeKind::Boolean:
        out.insert(out.end(), std::begin(kPaintFields), std::end(kPaintFields));
        break;
    default:
        break;
    }
    out.push_back("visible");
    return out;
}

// Returns the problem, so an empty result means the value is valid. The layer's kind is not
// considered: a fontSize meant for a rectangle passes here.
std::optional<std::string> checkOverrideValue(std::string_view f, const Json& value) {
    if (f == "text") {
        if (!value.is_string()) return std::string(errors::kTextOverride);
        return std::nullopt;
    }
    if (f == "fill") {
        if (!isHex(value)) return std::string(errors::kFillOverride);
        return std::nullopt;
    }
    if (f == "stroke") {
        // "transparent" is accepted for strokes only; a fill must be a hex colour.
        if (!isHex(value) && value != "transparent") return std::string(errors::kStrokeOverride);
        return std::nullopt;
    }
    if (f == "visible") {
        if (!value.is_boolean()) return std::string(errors::kVisibleOverride);
        return std::nullopt;
    }
    if (f == "effects") {
        // Only the list type is checked, not the entries.
        if (!value.is_array()) return std::string(errors::kEffectsOverride);
        return std::nullopt;
    }
    for (const Range& r : kRanges) {
        if (r.field != f) continue;
        // The limits themselves pass: an opacity of 1 is accepted and 1.01 is out of range.
        auto d = finiteNumber(&value);
        if (!d || *d < r.lo || *d > r.hi)
            return "A " + std::string(f) + " override is out of range";
        return std::nullopt;
    }
    return errors::kUnknownOverrideField + std::string(f);
}

// Drops what it cannot use instead of failing, so one bad value does not cost the rest. It reads
// from `overrides` and writes to the copy, which keeps the field pointers valid while keys are
// erased; keys not handled here are kept.
Json normaliseStoredOverrides(const Json& overrides) {
    if (!overrides.is_object()) return Json::object();
    Json out = overrides;
    if (const Json* nodes = field(overrides, "nodes")) {
        Json kept = Json::object();
        if (nodes->is_object())
            for (auto layer = nodes->begin(); layer != nodes->end(); ++layer) {
                if (layer.key().empty() || !layer->is_object()) continue;
                Json fields = Json::object();
                // For a layer holding opacity 2 and fill "#fff" only the fill stays. Were opacity
                // its sole field, the layer would go, and `nodes` with it if no other layer
                // remained.
                for (auto f = layer->begin(); f != layer->end(); ++f)
                    if (!checkOverrideValue(f.key(), f.value())) fields[f.key()] = f.value();
                if (!fields.empty()) kept[layer.key()] = std::move(fields);
            }
        out["nodes"] = std::move(kept);
        tidyNodes(out);
    }
    // The view is rebuilt with all three angles, counting a missing or non-numeric one as 0.
    // {rotationX: 30} becomes 30, 0, 0; three zeros mean no rotation, so the key is removed.
    if (const Json* view = field(overrides, "view")) {
        Json kept = Json::object();
        bool any = false;
        for (std::string_view f : kViewFields) {
            double d = finiteNumber(*view, f).value_or(0);
            kept[std::string(f)] = d;
            any = any || d != 0;
        }
        if (any)
            out["view"] = std::move(kept);
        else
            out.erase("view");
    }
    // The camera is kept or dropped as a whole: one invalid field discards the valid ones beside
    // it.
    if (const Json* camera = field(overrides, "camera")) {
        auto checked = checkCameraOverride(*camera);
        if (checked.ok())
            out["camera"] = std::move(checked.value());
        else
            out.erase("camera");
    }
    // Only true is stored; absence stands for unlocked.
    if (field(overrides, "viewLocked") && !isTrue(overrides, "viewLocked")) out.erase("viewLocked");
    return out;
}

Result<Json> setInstanceOverrides(const Json& settings, std::string_view layerId,
                                  const Json& patch) {
    std::string id = trimmed(layerId);
    if (id.empty()) return Error{errors::kLayerIdRequired};
    if (!patch.is_object()) return Error{"Instance overrides must be a plain object"};
    // The whole patch is checked before the first change. A null asks for removal and has no value
    // to check, so its field name is looked up here.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it->is_null()) {
            if (std::find(kOverrideFields.begin(), kOverrideFields.end(), it.key()) ==
                kOverrideFields.end())
                return Error{errors::kUnknownOverrideField + it.key()};
            continue;
        }
        if (auto problem = checkOverrideValue(it.key(), it.value())) return Error{*problem};
    }
    Json out = settingsRecord(settings);
    Json& overrides = overridesOf(out);
    // Indexing inserts missing entries as null, which the type tests then turn into records. An
    // existing layer keeps the fields the patch does not mention.
    Json& nodes = overrides["nodes"];
    if (!nodes.is_object()) nodes = Json::object();
    Json& layer = nodes[id];
    if (!layer.is_object()) layer = Json::object();
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it->is_null())
            layer.erase(it.key());
        else
            layer[it.key()] = it.value();
    }
    // Clearing the last field removes the layer, and tidyNodes removes `nodes` once no layer is
    // left. `layer` refers to the erased entry and must not be used after this.
    if (layer.empty()) nodes.erase(id);
    tidyNodes(overrides);
    return out;
}

Json clearLayerOverrides(const Json& settings, std::string_view layerId) {
    Json out = settingsRecord(settings);
    Json& overrides = overridesOf(out);
    // The contains test comes first because indexing a missing key would insert a null.
    if (Json* nodes = overrides.contains("nodes") ? &overrides["nodes"] : nullptr;
        nodes && nodes->is_object())
        nodes->erase(std::string(layerId));
    tidyNodes(overrides);
    return out;
}

// Clears the view, camera and lock along with the layer values; settings outside `overrides` stay.
Json resetOverrides(const Json& settings) {
    Json out = settingsRecord(settings);
    out["overrides"] = Json::object();
    return out;
}

std::vector<OverridableLayer> overridableLayers(const PageDocument& source) {
    std::vector<OverridableLayer> out;
    for (const NodePtr& n : source.nodes) {
        auto fields = overrideFieldsOffered(n->kind());
        if (fields.empty()) continue;
        out.push_back({n->id(), n->kind(), std::move(fields)});
    }
    return out;
}

// Lists the stored field names without checking their values, so a name can appear here that
// applyOverrides would skip.
std::vector<std::string> overriddenFields(const Json& settings, std::string_view layerId) {
    std::vector<std::string> out;
    const Json* overrides = field(settings, "overrides");
    const Json* nodes = overrides ? field(*overrides, "nodes") : nullptr;
    const Json* layer = nodes ? field(*nodes, layerId) : nullptr;
    if (layer && layer->is_object())
        for (auto it = layer->begin(); it != layer->end(); ++it)
            out.push_back(it.key());
    return out;
}

bool hasNodeOverrides(const Json& settings) {
    const Json* overrides = field(settings, "overrides");
    const Json* nodes = overrides ? field(*overrides, "nodes") : nullptr;
    return nodes && nodes->is_object() && !nodes->empty();
}

PageDocument applyOverrides(const PageDocument& source, const Json& settings) {
    if (!hasNodeOverrides(settings)) return source;
    // Indexing a const record with a missing key is undefined, so this line depends on
    // hasNodeOverrides having confirmed both levels.
    const Json& nodes = settings["overrides"]["nodes"];
    PageDocument out = source;
    // Works through the source's layers, so stored overrides for ids it does not contain have no
    // effect.
    for (NodePtr& n : out.nodes) {
        const Json* layer = field(nodes, n->id());
        if (!layer || !layer->is_object() || layer->empty()) continue;
        Json patch = Json::object();
        for (auto it = layer->begin(); it != layer->end(); ++it) {
            // Checked again because the settings may not have been normalised. It also guarantees
            // that fontWeight is a number from 100 to 900 before rounding to the nearest hundred:
            // 649 gives "600", and 650 gives "700" because lround rounds halves away from zero.
            if (checkOverrideValue(it.key(), it.value())) continue;
            // Text nodes store the weight as text ("700").
            if (it.key() == "fontWeight")
                patch["fontWeight"] = std::to_string(std::lround(it->get<double>() / 100.0) * 100);
            else
                patch[it.key()] = it.value();
        }
        if (patch.empty()) continue;
        // If no node comes back, the layer stays as the source has it.
        if (NodePtr changed = n->with(patch)) n = std::move(changed);
    }
    return out;
}

// Merges the patch into the stored angles. With rotationX 30 stored, a patch of rotationY 45 gives
// 30, 45, 0; a later patch setting both to null gives three zeros and removes the view. An error
// part way leaves the caller's settings as they were, since only the copy was touched.
Result<Json> setViewOverride(const Json& settings, const Json& patch) {
    if (!patch.is_object()) return Error{"Instance overrides must be a plain object"};
    Json out = settingsRecord(settings);
    Json& overrides = overridesOf(out);
    Json view = Json::object();
    const Json* stored = field(overrides, "view");
    for (std::string_view f : kViewFields)
        view[std::string(f)] = finiteNumber(stored ? *stored : Json(), f).value_or(0);
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (std::find(std::begin(kViewFields), std::end(kViewFields), it.key()) ==
            std::end(kViewFields))
            return Error{errors::kUnknownViewField + it.key()};
        if (it->is_null()) {
            view[it.key()] = 0;
            continue;
        }
        auto d = finiteNumber(&it.value());
        if (!d) return Error{"View " + it.key() + " must be a finite number"};
        view[it.key()] = *d;
    }
    bool any = false;
    for (auto it = view.begin(); it != view.end(); ++it)
        any = any || it->get<double>() != 0;
    if (any)
        overrides["view"] = std::move(view);
    else
        overrides.erase("view");
    return out;
}

Json clearViewOverride(const Json& settings) {
    Json out = settingsRecord(settings);
    overridesOf(out).erase("view");
    return out;
}

// Every field is optional, so an empty record is valid, but an unknown key or bad value fails the
// whole camera.
Result<Json> checkCameraOverride(const Json& camera) {
    if (!camera.is_object()) return Error{errors::kCameraNotObject};
    Json out = Json::object();
    for (auto it = camera.begin(); it != camera.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(std::begin(kCameraFields), std::end(kCameraFields), key) ==
            std::end(kCameraFields))
            return Error{errors::kUnknownCameraField + key};
        const Json& v = it.value();
        if (key == "projection") {
            if (v != "orthographic" && v != "perspective") return Error{errors::kCameraProjection};
            out[key] = v;
        } else if (key == "position" || key == "target") {
            auto c = checkCoordinate(v, key);
            if (!c.ok()) return c;
            out[key] = std::move(c.value());
        } else if (key == "fov") {
            auto d = finiteNumber(&v);
            // Both limits are excluded: 0 and 180 are refused.
            if (!d || *d <= 0 || *d >= 180) return Error{errors::kCameraFov};
            out[key] = *d;
        } else {
            // Only zoom can reach this branch, because the key was checked against kCameraFields
            // above. A field added to that list needs its own branch, or it would be checked as a
            // zoom.
            auto d = finiteNumber(&v);
            if (!d || *d <= 0) return Error{errors::kCameraZoom};
            out[key] = *d;
        }
    }
    return out;
}

// Replaces the stored camera instead of merging, unlike setViewOverride: {zoom: 2} set over a
// stored {fov: 40} leaves only the zoom.
Result<Json> setCameraOverride(const Json& settings, const Json& camera) {
    auto checked = checkCameraOverride(camera);
    if (!checked.ok()) return checked;
    Json out = settingsRecord(settings);
    overridesOf(out)["camera"] = std::move(checked.value());
    return out;
}

Json clearCameraOverride(const Json& settings) {
    Json out = settingsRecord(settings);
    overridesOf(out).erase("camera");
    return out;
}

Result<Json> setViewLock(const Json& settings, const Json& locked) {
    if (!locked.is_boolean()) return Error{errors::kViewLock};
    Json out = settingsRecord(settings);
    // Unlocking erases the key instead of storing false, the same form normaliseStoredOverrides
    // keeps.
    if (locked.get<bool>())
        overridesOf(out)["viewLocked"] = true;
    else
        overridesOf(out).erase("viewLocked");
    return out;
}

Result<Json> setVideoSource(const Json& settings, std::string_view entry) {
    Json out = settingsRecord(settings);
    std::string url = trimmed(entry);
    // A blank entry removes the video and returns the instance to live playback.
    if (url.empty()) {
        out["videoSrc"] = nullptr;
        out["videoAssetId"] = nullptr;
        out["playbackMode"] = "live";
        return out;
    }
    // The lower-case copy serves only to match the scheme; the address is stored with its own
    // letter case.
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // rfind from position 0 tests for a prefix. The result is the index just after the scheme, 8
    // or 7, and 0 means neither scheme matched.
    size_t hostStart = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
    bool hasHost = hostStart && hostStart < url.size() && url[hostStart] != '/' &&
                   url.find_first_of(" \t\r\n") == std::string::npos;
    if (!hasHost) return Error{errors::kVideoUrl};
    out["videoSrc"] = url;
    // The asset id is cleared so that the settings name a single video source.
    out["videoAssetId"] = nullptr;
    out["playbackMode"] = "video";
    return out;
}

Result<PageDocument> setInstanceSettings(const PageDocument& doc, std::string_view instanceId,
                                         const Json& settings) {
    int at = doc.indexOf(instanceId);
    if (at < 0 || doc.nodes[at]->kind() != NodeKind::CanvasInstance)
        return Error{errors::kMissingInstance};
    // The given record replaces the stored settings as a whole; a setting left out returns to its
    // default and does not keep its former value.
    auto normal = normaliseInstanceSettings(&settings);
    if (!normal.ok()) return Error{normal.error()};
    NodePtr changed = doc.nodes[at]->with({{"instance", std::move(normal.value())}});
    if (!changed) return Error{errors::kMissingInstance};
    PageDocument out = doc;
    out.nodes[at] = std::move(changed);
    return out;
}

Result<PageDocument> retargetInstance(const PageDocument& doc, std::string_view instanceId,
                                      std::string_view sourceCanvasId) {
    int at = doc.indexOf(instanceId);
    if (at < 0 || doc.nodes[at]->kind() != NodeKind::CanvasInstance)
        return Error{errors::kMissingInstance};
    std::string source = trimmed(sourceCanvasId);
    if (source.empty()) return Error{"Source canvas ID must be a non-empty string"};
    const Node& node = *doc.nodes[at];
    // Choosing the current source again returns the page unchanged, before the reset below could
    // discard the overrides.
    if (node.string("sourceCanvasId") == source) return doc;
    if (source == doc.canvasId()) return Error{errors::kSelfInstance};
    // Layer overrides are keyed by the old source's layer ids, so they are reset in the same
    // change as the source. The other settings, such as the layout mode, carry over.
    NodePtr changed = node.with(
        {{"sourceCanvasId", source}, {"instance", resetOverrides(instanceSettings(node))}});
    PageDocument out = doc;
    out.nodes[at] = std::move(changed);
    return out;
}

} // namespace zuv::doc
