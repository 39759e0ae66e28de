/*
 * Turns loose JSON into canvas instance nodes that hold a fixed set of settings.
 * createCanvasInstanceNode assembles a record from options and defaults and passes it to
 * validateCanvasInstanceNode, which checks the box and source id and has normaliseInstanceSettings
 * rebuild the settings. That step sends free-form records through checkJsonValue before the stored
 * overrides are filtered. The first failure ends the work and travels up as an error text built
 * from a field label; inputs are left unchanged, since results are built in copies.
 */
#include "instance.h"

#include "document/builders.h"
#include "document/ids.h"
#include "overrides.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace zuv::doc {

namespace {

// As limits these admit every finite double.
constexpr double kMax = std::numeric_limits<double>::max();
// The smallest double above zero, so a closed range starting here excludes 0 itself.
constexpr double kMinPositive = std::numeric_limits<double>::denorm_min();

std::string rangeError(const std::string& label, double lo, double hi) {
    return label + " must be a finite number between " + numberText(lo) + " and " + numberText(hi);
}

bool reservedKey(const std::string& key) {
    return key.empty() || key == "__proto__" || key == "constructor" || key == "prototype";
}

// A finite number within [lo, hi]; `absentOk` lets null or a missing value take `fallback`.
Result<double> numberIn(const Json* v, const std::string& label, double lo, double hi,
                        double fallback, bool absentOk) {
    // The fallback is returned without a range check, so callers must pass one that already lies
    // within their limits.
    if ((!v || v->is_null()) && absentOk) return fallback;
    auto d = finiteNumber(v);
    if (!d || *d < lo || *d > hi) return Error{rangeError(label, lo, hi)};
    return *d;
}

// Absence becomes an explicit null, so the caller can write the key either way. The text is not
// trimmed: a string of spaces passes, an empty one fails.
Result<Json> optionalString(const Json* v, const std::string& label) {
    if (!v || v->is_null()) return Json(nullptr);
    if (!v->is_string() || v->get_ref<const std::string&>().empty())
        return Error{label + " must be a non-empty string"};
    return *v;
}

// The first option, `a`, doubles as the default for a missing or null value, so the argument order
// matters.
Result<Json> choice(const Json* v, const std::string& label, const char* a, const char* b) {
    if (!v || v->is_null()) return Json(a);
    if (v->is_string() && (*v == a || *v == b)) return *v;
    return Error{"Unsupported " + label};
}

Result<Json> plainRecord(const Json* v, const std::string& label) {
    if (!v || v->is_null()) return Json::object();
    if (!v->is_object()) return Error{label + " must be a plain object"};
    return checkJsonValue(*v, label);
}

// Starts from a copy, so other keys survive; z, rotationX and rotationY are then written as
// numbers, with 0 for a missing or null one.
Result<Json> normaliseSpatial(const Json& spatial) {
    if (!spatial.is_object()) return Error{"Node spatial transform must be a plain object"};
    Json out = spatial;
    for (auto [key, label] : {std::pair{"z", "Node z"}, std::pair{"rotationX", "Node X rotation"},
                              std::pair{"rotationY", "Node Y rotation"}}) {
        auto d = numberIn(field(spatial, key), label, -kMax, kMax, 0, true);
        if (!d.ok()) return Error{d.error()};
        out[key] = *d;
    }
    return out;
}

} // namespace

std::string numberText(double value) {
    // NaN is the one value that differs from itself.
    if (value != value) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == std::trunc(value) && std::fabs(value) < 1e21) {
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        (void)ec;
        return std::string(buf, end);
    }
    char buf[64];
    // Without a format argument to_chars writes the shortest text that reads back to the same
    // double, such as 0.5 as "0.5". It adds no terminating zero, so the string is built from the
    // end pointer.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, end);
}

Result<Json> checkJsonValue(const Json& value, const std::string& label) {
    // The work list holds pointers into `value` with the path to each, so subtrees are not copied
    // while being checked. The last child pushed is examined first: with two non-finite numbers in
    // a list labelled "p", the error names p[1], not p[0].
    std::vector<std::pair<const Json*, std::string>> pending{{&value, label}};
    while (!pending.empty()) {
        // Moved out before the pop, because popping destroys the entry and later pushes may
        // reallocate the list.
        auto [v, path] = std::move(pending.back());
        pending.pop_back();
        switch (v->type()) {
        case Json::value_t::object:
            for (auto it = v->begin(); it != v->end(); ++it) {
                // The path here is that of the record holding the key; the bad key itself is not
                // named.
                if (reservedKey(it.key())) return Error{path + " has an invalid key"};
                pending.emplace_back(&it.value(), path + "." + it.key());
            }
            break;
        case Json::value_t::array:
            for (size_t i = 0; i < v->size(); ++i)
                pending.emplace_back(&(*v)[i], path + "[" + std::to_string(i) + "]");
            break;
        // Integers are finite by nature, so only floating-point values need the test.
        case Json::value_t::number_float:
            if (!finiteNumber(v)) return Error{rangeError(path, -kMax, kMax)};
            break;
        case Json::value_t::binary:
        case Json::value_t::discarded:
            return Error{"Unsupported " + path};
        default:
            break;
        }
    }
    return value;
}

// The result is built from an empty record, so setting keys not handled here are dropped, unlike
// unknown keys of the node itself.
Result<Json> normaliseInstanceSettings(const Json* settings) {
    const std::string label = "Canvas instance settings";
    if (settings && !settings->is_null() && !settings->is_object())
        return Error{label + " must be a plain object"};
    // The conditional produces a temporary copy in both cases, and binding it to the reference
    // keeps it alive to the end of the function.
    const Json& in = settings && settings->is_object() ? *settings : Json::object();
    Json out = Json::object();
    auto layout = choice(field(in, "layoutMode"), "instance layout mode", "fixed", "fill");
    if (!layout.ok()) return Error{layout.error()};
    out["layoutMode"] = *layout;
    auto playback = choice(field(in, "playbackMode"), "instance playback mode", "live", "video");
    if (!playback.ok()) return Error{playback.error()};
    out["playbackMode"] = *playback;
    auto start = numberIn(field(in, "playbackStart"), "Instance playback start", 0, kMax, 0, true);
    if (!start.ok()) return Error{start.error()};
    out["playbackStart"] = *start;
    for (auto [key, name] :
         {std::pair{"cameraId", "Instance camera ID"}, std::pair{"poster", "Instance poster"},
          std::pair{"videoAssetId", "Instance video asset ID"},
          std::pair{"videoSrc", "Instance video source"}}) {
        auto s = optionalString(field(in, key), name);
        if (!s.ok()) return Error{s.error()};
        out[key] = *s;
    }
    auto parameters = plainRecord(field(in, "parameters"), "Instance parameters");
    if (!parameters.ok()) return Error{parameters.error()};
    out["parameters"] = std::move(parameters.value());
    // Two levels of strictness apply. A reserved key or non-finite number anywhere in the
    // overrides fails the whole call, while a well-formed but unsuitable value, such as a layer
    // opacity of 2, is quietly dropped by normaliseStoredOverrides.
    auto overrides = plainRecord(field(in, "overrides"), "Instance overrides");
    if (!overrides.ok()) return Error{overrides.error()};
    out["overrides"] = normaliseStoredOverrides(*overrides);
    return out;
}

Result<Json> validateCanvasInstanceNode(const Json& node) {
    if (!node.is_object()) return Error{"Canvas instance node must be a plain object"};
    const Json* id = field(node, "id");
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty())
        return Error{"Instance ID must be a non-empty string"};
    // These loops only check. The numbers stay in the record as given, and a null or missing one
    // gets no fallback.
    for (auto [key, label] : {std::pair{"x", "Instance x"}, std::pair{"y", "Instance y"}})
        if (auto d = numberIn(field(node, key), label, -kMax, kMax, 0, false); !d.ok())
            return Error{d.error()};
    // The lower limit is the smallest positive double, so a width or height of 0 is refused.
    for (auto [key, label] :
         {std::pair{"width", "Instance width"}, std::pair{"height", "Instance height"}})
        if (auto d = numberIn(field(node, key), label, kMinPositive, kMax, 0, false); !d.ok())
            return Error{d.error()};
    const std::string* source = stringField(node, "sourceCanvasId");
    std::string sourceId = source ? trimmed(*source) : std::string();
    if (sourceId.empty()) return Error{"Source canvas ID must be a non-empty string"};
    auto settings = normaliseInstanceSettings(field(node, "instance"));
    if (!settings.ok()) return Error{settings.error()};

    Json out = node;
    out["kind"] = kCanvasInstanceKind;
    out["sourceCanvasId"] = std::move(sourceId);
    out["instance"] = std::move(settings.value());
    // A null `spatial` is skipped and stays null in the copy.
    if (const Json* spatial = field(node, "spatial"); spatial && !spatial->is_null()) {
        auto s = normaliseSpatial(*spatial);
        if (!s.ok()) return Error{s.error()};
        out["spatial"] = std::move(s.value());
    }
    return out;
}

Result<NodePtr> createCanvasInstanceNode(const Json& options) {
    const Json& o = options.is_object() ? options : Json::object();
    Json n = Json::object();
    const Json* id = field(o, "id");
    // An id that was supplied goes in unchecked, so an empty string is refused by the validation
    // below instead of being replaced with a new id.
    n["id"] = id ? *id : Json(newId());
    n["kind"] = kCanvasInstanceKind;
    for (auto [key, fallback] :
         {std::pair{"x", 0.0}, std::pair{"y", 0.0}, std::pair{"width", kDefaultInstanceWidth},
          std::pair{"height", kDefaultInstanceHeight}}) {
        const Json* v = field(o, key);
        n[key] = v && !v->is_null() ? *v : Json(fallback);
    }
    const Json defaults = getBaseDefaults();
    // Defaults are written before name, parentId and the settings, so that given values win over
    // them. A default sharing a key with the id or box fields above would overwrite those.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        n[it.key()] = it.value();
    if (const Json* name = field(o, "name"); name && name->is_string()) {
        std::string t = trimmed(name->get_ref<const std::string&>());
        if (!t.empty()) n["name"] = t;
    }
    if (const std::string* parent = stringField(o, "parentId")) n["parentId"] = *parent;
    // A missing source is stored as null, which makes the validation below fail with its source id
    // message.
    const Json* source = field(o, "sourceCanvasId");
    n["sourceCanvasId"] = source ? *source : Json(nullptr);
    if (const Json* settings = field(o, "instance")) n["instance"] = *settings;
    if (const Json* spatial = field(o, "spatial")) n["spatial"] = *spatial;
    auto valid = validateCanvasInstanceNode(n);
    if (!valid.ok()) return Error{valid.error()};
    NodePtr node = Node::make(std::move(valid.value()));
    if (!node) return Error{"Canvas instance node must be a plain object"};
    return node;
}

// The reference points into the node or at a shared empty record, so the node must outlive its
// use. The settings are returned as stored, without normalising.
const Json& instanceSettings(const Node& node) {
    static const Json empty = Json::object();
    const Json* s = node.get("instance");
    return s && s->is_object() ? *s : empty;
}

} // namespace zuv::doc
