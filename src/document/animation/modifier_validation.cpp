/*
 * Checks modifier records and returns normalised copies with trimmed ids, whole-number counts, a
 * complete step and keyframes in time order. validateModifiers walks a list, applies the rules
 * that span several records, and passes each record to validateModifier, which uses readShape for
 * size and spacing and readTracks for animations. When all records have passed,
 * findDerivedIdCollision compares the ids their copies would take with the existing node ids. The
 * first failure ends the work and becomes the returned Error, so the order of the checks decides
 * which message a caller sees.
 */
#include "modifier_validation.h"

#include "numbers.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zuv::doc {

namespace {

using anim::formatNumber;

std::string inQuotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// How a bad value reads inside a message: strings as they are, a missing value as scripts
// print it, scalars as JSON text. Records and lists are named, not printed: printing them
// could recurse as deep as the input nests.
std::string describe(const Json* v) {
    if (!v) return "undefined";
    if (v->is_string()) return v->get<std::string>();
    if (v->is_object()) return "[object Object]";
    if (v->is_array()) return "[object Array]";
    return v->dump();
}

// A blank string counts as no id at all, just like a missing or non-string value.
std::optional<std::string> trimmedId(const Json* v) {
    if (!v || !v->is_string()) return std::nullopt;
    std::string s = trimmed(v->get_ref<const std::string&>());
    if (s.empty()) return std::nullopt;
    return s;
}

// An integer >= 1 read from `key`, or nullopt.
std::optional<double> positiveInteger(const Json& config, const char* key, bool safe) {
    // The result stays a double so that callers can compare it with their limits before
    // converting; converting a huge double to an integer first would be undefined. `safe` selects
    // which of the two integer tests applies.
    auto v = finiteNumber(config, key);
    if (!v || !(safe ? anim::isSafeInteger(*v) : anim::isInteger(*v)) || *v < 1)
        return std::nullopt;
    return v;
}

// Returns the step with x, y and z all present as numbers, so later code can read z without
// testing for it.
Result<Json> readStep(const Json& config) {
    const Json* step = field(config, "step");
    if (!step || !step->is_object()) return Error{"Modifier step must be an object { x, y, z? }"};
    auto x = finiteNumber(*step, "x"), y = finiteNumber(*step, "y");
    if (!x || !y) return Error{"Modifier step.x and step.y must be finite numbers"};
    double z = 0;
    // A missing or null z means 0: {x: 50, y: 0} comes back as {x: 50, y: 0, z: 0}. Other
    // non-numeric values are refused.
    if (const Json* zv = field(*step, "z"); zv && !zv->is_null()) {
        auto zn = finiteNumber(zv);
        if (!zn) return Error{"Modifier step.z must be a finite number if provided"};
        z = *zn;
    }
    // Starting from a copy keeps extra keys of the step.
    Json out = *step;
    out["x"] = *x;
    out["y"] = *y;
    out["z"] = z;
    return out;
}

// Checks the keyframes and returns them sorted by time. An empty array is accepted and comes back
// empty.
Result<Json> readKeyframes(const Json& track, ModifierType type, const std::string& property) {
    const Json* keys = field(track, "keyframes");
    if (!keys || !keys->is_array()) return Error{"Animation track keyframes must be an array"};
    Json out = Json::array();
    for (const Json& k : *keys) {
        if (!k.is_object()) return Error{"Keyframe must be an object"};
        auto time = finiteNumber(k, "time");
        auto value = finiteNumber(k, "value");
        if (!time || *time < 0 || !value)
            return Error{"Keyframes require finite non-negative time and numeric value"};
        // Only the radius has this lower bound; startAngle keyframes may be negative.
        if (type == ModifierType::Circular && property == "radius" && *value < 0)
            return Error{"Circular array radius keyframes must be >= 0, got " +
                         formatNumber(*value)};
        out.push_back(k);
    }
    auto& items = out.get_ref<Json::array_t&>();
    // Times 2, 0, 1 come out as 0, 1, 2. The sort is stable, so keyframes with equal times keep
    // their given order. Reading `time` without a test relies on the loop above having checked it.
    std::stable_sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
        return a["time"].get<double>() < b["time"].get<double>();
    });
    return out;
}

// Requires `animations` to be present, because the pointer is used without a null test;
// validateModifier calls this only after finding the field.
Result<Json> readTracks(const Json& config, ModifierType type, const Node* target) {
    const Json* list = field(config, "animations");
    if (!list->is_array()) return Error{"Modifier animations must be an array"};
    Json out = Json::array();
    for (const Json& track : *list) {
        if (!track.is_object()) return Error{"Animation track must be an object"};
        const Json* p = field(track, "property");
        // Turned into text whatever its JSON type, so that the error messages can show a missing
        // or wrongly typed property too.
        std::string property = describe(p);
        bool spacing = property == "step.x" || property == "step.y" || property == "step.z";
        // The animatable properties depend on the type: circular arrays take radius and
        // startAngle, linear and grid arrays take the three step components. Counts are excluded
        // for all types, so the number of copies does not change over time.
        if (type == ModifierType::Circular) {
            if (!p || !p->is_string() || (property != "radius" && property != "startAngle"))
                return Error{"Cannot animate circular array property " + inQuotes(property) +
                             "; only radius and startAngle animate, while count and arcSpan "
                             "stay static"};
        } else if (!p || !p->is_string() || !spacing) {
            return Error{"Cannot animate non-spacing modifier property " + inQuotes(property) +
                         ". Counts remain static."};
        }
        // Without a target node the dimension is unknown, and this rule is skipped.
        if (property == "step.z" && target && !isThreeDimensionalNode(*target))
            return Error{"Cannot animate 3D step.z on 2D target node " + inQuotes(target->id())};
        auto keys = readKeyframes(track, type, property);
        if (!keys) return Error{keys.error()};
        // The track is copied whole and only its keyframes are replaced, which keeps other fields.
        Json t = track;
        t["keyframes"] = std::move(keys).value();
        out.push_back(std::move(t));
    }
    return out;
}

// Type-specific fields, written into `out`.
Result<bool> readShape(const Json& config, ModifierType type, const Node* target, Json& out) {
    // False when no target is given, so the 2D restrictions below apply only to a known flat node.
    bool flat = target && !isThreeDimensionalNode(*target);
    if (type == ModifierType::Circular) {
        auto count = positiveInteger(config, "count", true);
        if (!count)
            return Error{"Modifier count must be a safe integer >= 1 (count includes the source)"};
        // The upper limit is tested on the double, which guarantees that the conversion to an
        // integer further down fits.
        if (*count > double(kMaxArrayInstances)) return Error{kCountBoundsError};
        auto radius = finiteNumber(config, "radius");
        if (!radius || *radius < 0) return Error{"Modifier radius must be a finite number >= 0"};
        auto start = finiteNumber(config, "startAngle");
        if (!start) return Error{"Modifier startAngle must be a finite number of degrees"};
        auto span = finiteNumber(config, "arcSpan");
        if (!span) return Error{"Modifier arcSpan must be a finite number of degrees"};
        // Both ends are allowed: 0 and 360 pass, while a negative span is refused. startAngle has
        // no such range.
        if (*span < 0 || *span > 360)
            return Error{"Modifier arcSpan must be between 0 and 360 degrees"};
        // Written only after all four values have passed, so a refused circular record leaves
        // `out` untouched.
        out["count"] = std::int64_t(*count);
        out["radius"] = *radius;
        out["startAngle"] = *start;
        out["arcSpan"] = *span;
        return true;
    }
    // A grid without layers, or with null, has one layer, and that 1 is written to the result.
    double layers = 1;
    if (type == ModifierType::Linear) {
        auto count = positiveInteger(config, "count", false);
        if (!count) return Error{"Modifier count must be an integer >= 1"};
        if (*count > double(kMaxArrayInstances)) return Error{kCountBoundsError};
        out["count"] = std::int64_t(*count);
    } else {
        auto rows = positiveInteger(config, "rows", false);
        if (!rows) return Error{"Modifier rows must be an integer >= 1"};
        auto cols = positiveInteger(config, "cols", false);
        if (!cols) return Error{"Modifier cols must be an integer >= 1"};
        if (const Json* l = field(config, "layers"); l && !l->is_null()) {
            auto v = positiveInteger(config, "layers", false);
            if (!v) return Error{"Modifier layers must be an integer >= 1"};
            layers = *v;
        }
        // Compared in floating point first: the product of huge integers must not overflow.
        if (*rows * *cols * layers > double(kMaxArrayInstances)) return Error{kGridBoundsError};
        // Each factor is at least 1 and the product is within the limit, so each one fits on its
        // own. Rows and cols of 4e9 each would give 1.6e19, beyond a 64-bit integer, and have been
        // refused by now.
        out["rows"] = std::int64_t(*rows);
        out["cols"] = std::int64_t(*cols);
        out["layers"] = std::int64_t(layers);
    }
    auto step = readStep(config);
    if (!step) return Error{step.error()};
    double z = step.value()["z"].get<double>();
    // A flat node may carry a step z as long as it is 0, which is also what readStep fills in when
    // z is missing.
    if (flat && type == ModifierType::Linear && z != 0)
        return Error{"Cannot apply 3D z-offset (" + formatNumber(z) + ") to 2D target node " +
                     inQuotes(target->id())};
    // More than one layer is refused on a flat node even with z 0, since layers stack in depth.
    if (flat && type == ModifierType::Grid && (z != 0 || layers > 1))
        return Error{"Cannot apply 3D z-offset (" + formatNumber(z) + ") or layers (" +
                     formatNumber(layers) + ") to 2D target node " + inQuotes(target->id())};
    out["step"] = std::move(step).value();
    return true;
}

} // namespace

// Validates one record by itself. `target` may be null, in which case the id match and the 2D
// rules are skipped; whether the node exists is for the caller to check.
Result<Json> validateModifier(const Json& config, const Node* target) {
    if (!config.is_object()) return Error{"Modifier configuration must be an object"};
    // A missing `enabled` is accepted and stays missing in the result.
    const Json* enabled = field(config, "enabled");
    if (enabled && !enabled->is_boolean()) return Error{"Modifier enabled must be a boolean"};
    auto type = parseModifierType(field(config, "type"));
    if (!type) return Error{"Unsupported modifier type: " + describe(field(config, "type"))};
    auto id = trimmedId(field(config, "id"));
    if (!id) return Error{"Modifier id must be a non-empty string"};
    auto targetId = trimmedId(field(config, "targetId"));
    if (!targetId) return Error{"Modifier targetId must be a non-empty string"};
    // Compares the trimmed targetId, so surrounding spaces in the record do not cause a mismatch.
    if (target && target->id() != *targetId)
        return Error{"Modifier targetId " + inQuotes(*targetId) + " does not match node " +
                     inQuotes(target->id())};

    // Starts from the full input, so fields this code does not know survive; only the checked ones
    // are overwritten.
    Json out = config;
    out["id"] = *id;
    out["targetId"] = *targetId;
    if (auto shape = readShape(config, *type, target, out); !shape) return Error{shape.error()};
    if (field(config, "animations")) {
        auto tracks = readTracks(config, *type, target);
        if (!tracks) return Error{tracks.error()};
        out["animations"] = std::move(tracks).value();
    }
    return out;
}

// Decides per type which fields a patch may set. `id`, `type` and `targetId` are in none of the
// sets. The sets are built once and hold views of string literals, which live as long as the
// program.
bool modifierPatchKeyAllowed(ModifierType type, std::string_view key) {
    static const std::unordered_set<std::string_view> linear = {"enabled", "count", "step",
                                                                "animations"};
    static const std::unordered_set<std::string_view> grid = {"enabled", "rows", "cols",
                                                              "layers",  "step", "animations"};
    static const std::unordered_set<std::string_view> circular = {
        "enabled", "count", "radius", "startAngle", "arcSpan", "animations"};
    const auto& allowed = type == ModifierType::Grid       ? grid
                          : type == ModifierType::Circular ? circular
                                                           : linear;
    return allowed.count(key) > 0;
}

// Checks only the keys and the kind of `step`, not the values. A partial step such as {x: 80}
// passes, because it is completed by merging and the merged record is validated afterwards.
Result<Json> validateModifierPatch(ModifierType type, const Json& patch) {
    if (!patch.is_object()) return Error{"Modifier patch must be an object"};
    for (auto it = patch.begin(); it != patch.end(); ++it)
        if (!modifierPatchKeyAllowed(type, it.key()))
            return Error{"Cannot patch unsupported property: " + inQuotes(it.key())};
    if (const Json* step = field(patch, "step"); step && !step->is_object())
        return Error{"Modifier step must be an object"};
    return patch;
}

namespace {

// `count` includes the source, so copies occupy slots 1 to count - 1.
struct SlotRange {
    std::int64_t count = 0;
};
struct CellRange {
    std::int64_t rows = 0, cols = 0, layers = 0;
};

// "<r>_c<c>_l<l>" with canonical indices inside the grid, not (0, 0, 0).
bool isCellSuffix(std::string_view s, const CellRange& g) {
    // For "2_c1_l0" the markers are found at 1 and 4, which gives row 2, column 1 and layer 0. In
    // a grid of 2 rows this is no derived id, as rows run from 0 to 1.
    size_t c = s.find("_c"), l = s.find("_l");
    if (c == std::string_view::npos || l == std::string_view::npos || l < c) return false;
    auto r = anim::parseCanonicalIndex(s.substr(0, c));
    auto col = anim::parseCanonicalIndex(s.substr(c + 2, l - c - 2));
    auto layer = anim::parseCanonicalIndex(s.substr(l + 2));
    // A negative index means the text was not a canonical number, so a node whose id merely
    // resembles a copy id is not reported.
    if (r < 0 || col < 0 || layer < 0) return false;
    if (r == 0 && col == 0 && layer == 0) return false;
    return r < g.rows && col < g.cols && layer < g.layers;
}

} // namespace

// Returns the first node id that a copy would also take. Ids are not generated for each copy;
// instead each node id is taken apart and looked up, so the work grows with the number of nodes
// and modifiers, not with the number of copies.
std::optional<std::string> findDerivedIdCollision(const std::vector<ArrayModifier>& modifiers,
                                                  const std::vector<NodePtr>& nodes) {
    // Derived ids end in "_s<digits>" or "_r<d>_c<d>_l<d>", and no such suffix contains
    // "_s" or "_r" again, so the last occurrence splits a node id into prefix and indices.
    std::vector<std::string> keys;
    keys.reserve(modifiers.size()); // the maps below view these strings: no reallocation
    std::unordered_map<std::string_view, SlotRange> slots;
    std::unordered_map<std::string_view, CellRange> cells;
    for (const ArrayModifier& m : modifiers) {
        if (m.type == ModifierType::Grid) {
            keys.push_back(m.targetId + "__grid_" + m.id + "_r");
            auto& g = cells[keys.back()];
            g = {m.rows, m.cols, m.layers};
        } else {
            keys.push_back(m.targetId + "__arr_" + m.id + "_s");
            slots[keys.back()].count = m.count;
        }
    }
    for (const NodePtr& node : nodes) {
        std::string_view id = node->id();
        // The prefix keeps its "_s" marker, as the stored keys do. "a__arr_m_s2" splits into
        // "a__arr_m_s" and "2"; with count 3 that is a collision, while "_s0" and "_s3" are free
        // because no copy takes them.
        if (size_t p = id.rfind("_s"); p != std::string_view::npos) {
            auto it = slots.find(id.substr(0, p + 2));
            if (it != slots.end()) {
                auto s = anim::parseCanonicalIndex(id.substr(p + 2));
                if (s >= 1 && s < it->second.count) return std::string(id);
            }
        }
        // Tried even when an "_s" was found, since a grid's target or modifier id may itself
        // contain that marker.
        if (size_t p = id.rfind("_r"); p != std::string_view::npos) {
            auto it = cells.find(id.substr(0, p + 2));
            if (it != cells.end() && isCellSuffix(id.substr(p + 2), it->second))
                return std::string(id);
        }
    }
    return std::nullopt;
}

// Null gets its own message, apart from other values that are not arrays. An empty array is valid
// and returns an empty array.
Result<Json> validateModifiers(const Json& list, const std::vector<NodePtr>& nodes) {
    if (list.is_null()) return Error{"Modifiers collection cannot be null"};
    if (!list.is_array()) return Error{"doc.modifiers must be an array"};
    // Holds views and raw pointers into `nodes`, which must stay alive during the call. If two
    // nodes share an id, the first one is used.
    std::unordered_map<std::string_view, const Node*> byId;
    byId.reserve(nodes.size());
    for (const NodePtr& n : nodes)
        byId.emplace(n->id(), n.get());

    std::unordered_set<std::string> ids, targets;
    std::vector<ArrayModifier> parsed;
    Json out = Json::array();
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& item = list[i];
        std::string at = std::to_string(i);
        if (!item.is_object()) return Error{"Modifier at index " + at + " must be an object"};
        // Type, id and targetId are tested here before validateModifier tests them again, so that
        // the messages can name the index or the modifier.
        const Json* type = field(item, "type");
        if (!parseModifierType(type))
            return Error{"Unsupported modifier type: " + inQuotes(describe(type)) + " at index " +
                         at};
        auto id = trimmedId(field(item, "id"));
        if (!id) return Error{"Modifier at index " + at + " has empty or invalid id"};
        // Ids are compared after trimming, so "m1" and " m1 " count as duplicates.
        if (!ids.insert(*id).second)
            return Error{"Duplicate modifier id detected: " + inQuotes(*id)};
        auto targetId = trimmedId(field(item, "targetId"));
        if (!targetId) return Error{"Modifier " + inQuotes(*id) + " has empty or invalid targetId"};
        auto found = byId.find(*targetId);
        if (found == byId.end())
            return Error{"Modifier target node not found: " + inQuotes(*targetId) +
                         " for modifier " + inQuotes(*id)};
        // Applies across all types: a linear and a grid modifier on the same node are refused as
        // well.
        if (!targets.insert(*targetId).second)
            return Error{"Multiple linear array modifiers targeting the same node: " +
                         inQuotes(*targetId)};
        auto valid = validateModifier(item, found->second);
        if (!valid) return valid;
        // Disabled modifiers are added too, so their copy ids are reserved and enabling one later
        // does not bring a clash with an existing node.
        parsed.push_back(*readArrayModifier(valid.value()));
        out.push_back(std::move(valid).value());
    }
    // Runs last because it needs the ranges of all records. It compares copies with nodes only;
    // copies of two modifiers are compared during evaluation.
    if (auto clash = findDerivedIdCollision(parsed, nodes))
        return Error{"Derived slot ID collision: " + inQuotes(*clash) +
                     " matches an existing canonical node ID"};
    return out;
}

} // namespace zuv::doc
