// deserialiseDocument: bring any stored or imported page document into the valid form.
// Bad fields take defaults, are clamped or dropped; only a non-document fails.

#include "animation/animation.h"
#include "animation/comments.h"
#include "animation/modifier_validation.h"
#include "animation/prototype.h"
#include "animation/timeline.h"
#include "components/errors.h"
#include "components/instance.h"
#include "effects/adjustments.h"
#include "effects/layer_effects.h"
#include "ids.h"
#include "normalise.h"
#include "serialise.h"
#include "variables/collections.h"
#include "variables/design_system.h"
#include "variables/resolve.h"
#include "variables/styles.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace zuv::doc {

namespace {

// Turns a stored or imported JSON page into a PageDocument through the internal read, which both
// deserialiseDocument overloads call. Node records are filtered and normalised one by one first,
// then given unique ids, and only then are the links between them (variable bindings, hosts,
// parents, clips) repaired by index into the record list. The header is built next, regions are
// moved to the end of the node list, and the header parts that refer to nodes are checked against
// that list. Shared styles and variable bindings are applied last. Most bad input is dropped or
// defaulted, but an invalid canvas instance, a page that instances itself or invalid modifiers
// fail the whole document.
const char* const kPageStrokeFields[] = {
    "stroke",      "strokeWidth", "strokeOpacity", "strokeHidden", "strokes",         "strokeAlign",
    "strokeSides", "strokeCap",   "strokeJoin",    "strokeDash",   "strokeMiterLimit"};

// Page paint that importers give a fixed page; consumed by promoteFixedPageToFrame and
// never written.
const char* const kFixedPagePaintFields[] = {
    "fills", "fillOpacity", "fillHidden", "cornerRadius", "cornerRadii", "clipContent", "effects"};

// Held in memory only.
const char* const kMemoryOnlyFields[] = {"components", "isComponent", "variantGroupId",
                                         "variantName"};

// Checks only that the origin is not negative and the size is positive. An upper bound needs the
// page size, so read adds that test for the page crop; a node's crop gets no such test. Null
// counts as invalid, so a field lookup can be passed straight in.
bool validCrop(const Json* crop) {
    if (!crop || !crop->is_object()) return false;
    auto x = finiteNumber(*crop, "x"), y = finiteNumber(*crop, "y");
    auto w = finiteNumber(*crop, "width"), h = finiteNumber(*crop, "height");
    return x && y && w && h && *x >= 0 && *y >= 0 && *w > 0 && *h > 0;
}

// Works on a copy of the stored model and assigns it back at the end, so a missing or non-object
// model becomes a complete one made of defaults.
void normalizeModel3d(Json& n) {
    const Json* raw = field(n, "model");
    Json in = raw && raw->is_object() ? *raw : Json::object();
    Json out = in; // unknown keys survive
    const std::string* format = stringField(in, "format");
    out["format"] = format && !format->empty() ? *format : "glb";
    const Json* rot = field(in, "rotation");
    // Rotation is rebuilt from its three axes, so other keys inside it are dropped, unlike those
    // of the model and the camera. Each axis falls back by itself: {"x": 5} gives x 5, y -28, z 0.
    Json r = Json::object();
    r["x"] = finiteNumber(rot ? *rot : Json(), "x").value_or(14);
    r["y"] = finiteNumber(rot ? *rot : Json(), "y").value_or(-28);
    r["z"] = finiteNumber(rot ? *rot : Json(), "z").value_or(0);
    out["rotation"] = r;
    out["scale"] = clampNumeric(field(in, "scale"), 0.01, 100, 1);
    const Json* cam = field(in, "camera");
    Json camIn = cam && cam->is_object() ? *cam : Json::object();
    // Starting from the stored camera keeps its unknown keys; the four known ones are then
    // overwritten.
    Json c = camIn;
    c["azimuth"] = finiteNumber(camIn, "azimuth").value_or(32);
    c["elevation"] = clampNumeric(field(camIn, "elevation"), -89, 89, 18);
    c["distance"] = clampNumeric(field(camIn, "distance"), 0.2, 100, 3.3);
    c["fov"] = clampNumeric(field(camIn, "fov"), 10, 150, 40);
    out["camera"] = c;
    const std::string* color = stringField(in, "color");
    // Only the seven-character form, "#" and six digits, is kept. Any other length gets the
    // default colour even if isHexColour accepts it.
    bool hex6 = color && color->size() == 7 && isHexColour(*color);
    out["color"] = hex6 ? *color : "#d4d4d8";
    out["metalness"] = clampNumeric(field(in, "metalness"), 0, 1, 0.12);
    out["roughness"] = clampNumeric(field(in, "roughness"), 0, 1, 0.68);
    out["exposure"] = clampNumeric(field(in, "exposure"), 0, 10, 1);
    const std::string* env = stringField(in, "environment");
    out["environment"] = env && *env == "neutral" ? "neutral" : "studio";
    out["wireframe"] = isTrue(in, "wireframe");
    // Absent faces stay absent, but a value that is not an array becomes an empty list. Entries
    // are rounded to whole numbers, so 2.6 is stored as 3, and entries that are not numbers are
    // skipped.
    if (const Json* faces = field(in, "faces")) {
        Json f = Json::array();
        if (faces->is_array())
            for (const Json& v : *faces)
                if (auto d = finiteNumber(&v))
                    f.push_back(static_cast<long long>(std::llround(*d)));
        out["faces"] = std::move(f);
    }
    // These keys are optional: strings are trimmed, other types are removed from the copy, and an
    // absent key is not created.
    for (const char* key : {"mode", "modelSlot", "generator", "formaScript"}) {
        const Json* v = field(in, key);
        if (!v) continue;
        if (v->is_string())
            out[key] = trimmed(v->get_ref<const std::string&>());
        else
            out.erase(key);
    }
    n["model"] = std::move(out);
}

// Leaves the node with a known operation and a sources array, so later code can read both without
// testing for them.
void normalizeBooleanNode(Json& n) {
    const Json* op = field(n, "operation");
    n["operation"] =
        op && op->is_string() &&
                std::find(BOOLEAN_OPERATIONS.begin(), BOOLEAN_OPERATIONS.end(),
                          op->get_ref<const std::string&>()) != BOOLEAN_OPERATIONS.end()
            ? op->get<std::string>()
            : std::string("union");
    Json sources = Json::array();
    if (const Json* src = field(n, "sources"); src && src->is_array()) {
        for (const Json& s : *src) {
            // A source needs a string type and a finite box. One that passes is copied whole,
            // extra keys included.
            if (!stringField(s, "type")) continue;
            if (!finiteNumber(s, "x") || !finiteNumber(s, "y") || !finiteNumber(s, "w") ||
                !finiteNumber(s, "h"))
                continue;
            sources.push_back(s);
        }
    }
    // The count is taken after filtering: three stored sources of which two lack a width leave
    // one, and the list is then emptied.
    if (sources.size() < 2) sources = Json::array();
    n["sources"] = std::move(sources);
}

void normalizeRegionNode(Json& n) {
    n["intent"] = normalizeRegionIntent(field(n, "intent"));
    // Only the type is checked here. Whether the id names an image can't be known until all
    // records are read, so read checks that in its hierarchy step.
    if (const Json* host = field(n, "hostId"); host && !host->is_string()) n.erase("hostId");
    if (const Json* pts = field(n, "points")) {
        Json out = Json::array();
        if (pts->is_array())
            for (const Json& p : *pts) {
                auto x = finiteNumber(p, "x"), y = finiteNumber(p, "y");
                // A point with one bad coordinate is dropped whole, and a kept point carries
                // nothing but x and y.
                if (x && y) out.push_back({{"x", *x}, {"y", *y}});
            }
        n["points"] = std::move(out);
    }
}

// Step 3: every field rule of one kept node record.
void normalizeNodeRecord(Json& n, NodeKind kind, bool legacy) {
    // The locked flag is written on every node, while the three finer locks below exist only when
    // true, so their absence means unlocked.
    n["locked"] = truthy(field(n, "locked"));
    for (const char* key : {"lockTransparency", "lockPosition", "lockImagePixels"}) {
        if (const Json* v = field(n, key)) {
            if (truthy(v))
                n[key] = true;
            else
                n.erase(key);
        }
    }
    n["blendMode"] = normalizeBlendMode(field(n, "blendMode"));
    // Rotation and shear go through one call because the result depends on both and on whether the
    // node is a region.
    NodeTransform t =
        normalizeNodeTransform(field(n, "rotation"), field(n, "shear"), kind == NodeKind::Region);
    n["rotation"] = t.rotation;
    n["shear"] = t.shear;

    // A null result means there is no usable name, and the key is then removed rather than stored
    // as null.
    if (Json name = normalizeNodeName(field(n, "name")); name.is_null())
        n.erase("name");
    else
        n["name"] = std::move(name);

    // Absent adjustments mean the defaults; keeping them absent keeps large pages small.
    if (const Json* adj = field(n, "adjustments")) {
        Json normal = normalizeAdjustments(adj);
        if (isDefaultAdjustments(normal))
            n.erase("adjustments");
        else
            n["adjustments"] = std::move(normal);
    }
    if (const Json* fx = field(n, "effects")) n["effects"] = normalizeEffects(fx);

    if (const Json* anim = field(n, "animations")) {
        // A track list that normalises to nothing is removed, so a present animations key always
        // holds at least one track.
        Json tracks = normalizeAnimationTracks(anim);
        if (tracks.empty())
            n.erase("animations");
        else
            n["animations"] = std::move(tracks);
    }

    // Rules that depend on the kind. Kinds without a case keep just the shared rules above and
    // below the switch.
    switch (kind) {
    case NodeKind::Text:
        normalizeTextStyle(n);
        break;
    case NodeKind::Rect:
        n["cornerRadius"] = normalizeCornerRadius(field(n, "cornerRadius"));
        break;
    case NodeKind::Image:
        // A rectangle always gets a corner radius, but an image gets one only if it was stored.
        if (const Json* cr = field(n, "cornerRadius"))
            n["cornerRadius"] = normalizeCornerRadius(cr);
        normalizeWarpControls(n, legacy);
        if (const Json* paint = field(n, "paint")) {
            // Only a literal true counts here. A 1 or a non-empty string removes the key, unlike
            // the lock flags above, which go by truthiness.
            if (paint->is_boolean() && paint->get<bool>())
                n["paint"] = true;
            else
                n.erase("paint");
        }
        break;
    case NodeKind::Path:
        n["hardness"] = normalizePathHardness(field(n, "hardness"));
        // As with paint, these flags are either literally true or absent; a stored false is
        // removed too.
        for (const char* key : {"arrow", "line", "poly", "closed", "pen"}) {
            if (const Json* v = field(n, key); v && !(v->is_boolean() && v->get<bool>()))
                n.erase(key);
        }
        break;
    case NodeKind::Boolean:
        normalizeBooleanNode(n);
        break;
    case NodeKind::Region:
        normalizeRegionNode(n);
        break;
    case NodeKind::Video:
        // The speed is kept between 1/16 and 16. A video whose media is missing or not an object
        // is left as it is, without a speed.
        if (Json* media = n.contains("media") ? &n["media"] : nullptr; media && media->is_object())
            (*media)["speed"] = clampNumeric(field(*media, "speed"), 1.0 / 16, 16, 1);
        break;
    case NodeKind::Model3d:
        normalizeModel3d(n);
        break;
    default:
        break;
    }

    // Crops belong to images only, and only when valid.
    if (const Json* crop = field(n, "crop")) {
        if (kind != NodeKind::Image || !validCrop(crop)) n.erase("crop");
    }
    // The image case above has already reduced paint to true or nothing; every other kind loses it
    // here.
    if (kind != NodeKind::Image) n.erase("paint");
}

// {id, name, value} entries with a non-empty id and name, a valid colour, first id wins.
Json normalizeColorVariables(const Json* list) {
    Json out = Json::array();
    if (!list || !list->is_array()) return out;
    std::unordered_set<std::string> seen;
    for (const Json& v : *list) {
        const std::string* id = stringField(v, "id");
        const std::string* name = stringField(v, "name");
        const std::string* value = stringField(v, "value");
        if (!id || id->empty() || !name || name->empty() || !value) continue;
        // The colour is tested before the id is recorded, so an entry with a bad colour does not
        // claim its id and a later valid entry with the same id is still taken.
        if (!isHexColour(*value) || !seen.insert(*id).second) continue;
        out.push_back({{"id", *id}, {"name", *name}, {"value", *value}});
    }
    return out;
}

// Keeps guides of type "v" or "h" with a finite position and rebuilds them from those two fields.
// The caller makes sure that the value is an array.
Json normalizeGuides(const Json& list) {
    Json out = Json::array();
    for (const Json& g : list) {
        const std::string* type = stringField(g, "type");
        auto pos = finiteNumber(g, "pos");
        if (!type || (*type != "v" && *type != "h") || !pos) continue;
        out.push_back({{"type", *type}, {"pos", *pos}});
    }
    return out;
}

// Keys that the header builder writes itself; every other header key is kept as it came.
const std::unordered_set<std::string>& knownHeaderKeys() {
    // Built once, on the first call, and shared afterwards.
    static const std::unordered_set<std::string> keys = [] {
        // A key that read validates must be listed here. Otherwise a value that read rejected,
        // such as a crop outside the page, would be copied back raw by the loop over unknown
        // header keys.
        std::unordered_set<std::string> k = {
            "version",      "designSystem", "designTokens",   "designMd",  "designSystemId",
            "canvasId",     "timeline",     "width",          "height",    "backgroundColor",
            "isCanvasRoot", "psdDepth",     "colorVariables", "crop",      "guides",
            "variablesV2",  "styles",       "comments",       "prototype", "modifiers",
            "nodes",        "canvasType"};
        for (const char* f : kPageStrokeFields)
            k.insert(f);
        for (const char* f : kFixedPagePaintFields)
            k.insert(f);
        for (const char* f : kMemoryOnlyFields)
            k.insert(f);
        return k;
    }();
    return keys;
}

// When movable is set it points to the same object as data, and node records are moved out of it
// instead of copied. Nothing may read the stored nodes after that, and the caller's object has
// lost them even if an error is returned later.
Result<PageDocument> read(const Json& data, Json* movable) {
    if (!data.is_object()) return Error{kDocumentUnreadable};
    auto version = finiteNumber(data, "version");
    // Versions 1 and 2 are accepted, and 1 only switches on the legacy handling of warp controls.
    // The size is required as well, since the header and the page crop test use it.
    if (!version || (*version != 2 && *version != 1)) return Error{kDocumentUnreadable};
    auto width = finiteNumber(data, "width"), height = finiteNumber(data, "height");
    if (!width || !height) return Error{kDocumentUnreadable};
    const bool legacy = *version == 1;

    // Step 2 and 3: keep valid nodes, normalise each.
    std::vector<Json> records;
    if (const Json* list = field(data, "nodes"); list && list->is_array()) {
        Json* mutableList = movable ? &(*movable)["nodes"] : nullptr;
        records.reserve(list->size());
        for (size_t i = 0; i < list->size(); ++i) {
            const Json& raw = (*list)[i];
            if (!raw.is_object()) continue;
            const std::string* kindName = stringField(raw, "kind");
            auto kind = kindName ? parseNodeKind(*kindName) : std::nullopt;
            // A node with an unknown kind, no string id or an incomplete box is skipped without
            // failing the document.
            if (!kind || !stringField(raw, "id")) continue;
            if (!finiteNumber(raw, "x") || !finiteNumber(raw, "y") || !finiteNumber(raw, "width") ||
                !finiteNumber(raw, "height"))
                continue;
            // Array copies exist only in evaluated frames and are rebuilt from modifiers.
            if (field(raw, "arrayInstance")) continue;
            std::optional<Json> instance;
            if (*kind == NodeKind::CanvasInstance) {
                // Unlike other bad nodes, an invalid instance is not skipped: its error ends the
                // read.
                auto valid = validateCanvasInstanceNode(raw);
                if (!valid.ok()) return Error{valid.error()};
                instance = std::move(valid.value());
            }
            // A validated instance replaces the stored record. Otherwise the record is moved or
            // copied, and after a move raw is hollow, so everything needed from it must be read
            // before this line.
            Json rec = instance ? std::move(*instance)
                       : mutableList ? std::move((*mutableList)[i])
                                     : raw;
            normalizeNodeRecord(rec, *kind, legacy);
            records.push_back(std::move(rec));
        }
    }

    // Duplicate ids: the first keeps its id, later ones get a fresh one so that no layer
    // is lost and every reference still names exactly one node.
    std::unordered_map<std::string, size_t> position;
    // Maps an id to its index in records. The parent and clip steps rely on these indexes, so
    // records must not be reordered or erased until they are done.
    position.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string& id = records[i]["id"].get_ref<const std::string&>();
        if (!position.emplace(id, i).second) {
            std::string fresh = newId();
            records[i]["id"] = fresh;
            position.emplace(fresh, i);
        }
    }
    // The result is dereferenced without a test because a record is kept only after its kind has
    // parsed.
    auto kindAt = [&](size_t i) {
        return *parseNodeKind(records[i]["kind"].get_ref<const std::string&>());
    };
    // A reference that is not a string and one that names no kept node give the same result, so
    // callers treat both as dangling.
    auto lookup = [&](const Json& ref) -> std::optional<size_t> {
        if (!ref.is_string()) return std::nullopt;
        auto it = position.find(ref.get_ref<const std::string&>());
        if (it == position.end()) return std::nullopt;
        return it->second;
    };

    // Step 4: legacy colour bindings.
    Json colorVariables = normalizeColorVariables(field(data, "colorVariables"));
    // Stays empty when no collections are stored, and the header then gets no variablesV2 key.
    std::optional<Json> variablesV2;
    if (hasStoredCollections(field(data, "variablesV2")))
        variablesV2 = normalizeVariableCollections(field(data, "variablesV2"), &colorVariables);
    std::unordered_map<std::string, std::string> colorValues;
    for (const Json& v : colorVariables)
        colorValues.emplace(v["id"].get<std::string>(), v["value"].get<std::string>());
    for (Json& rec : records) {
        // A binding to a known colour keeps its key and overwrites the paint: fillVariableId "c1"
        // with "c1" set to "#ff0000" makes the fill "#ff0000". An unresolvable binding is erased
        // and the stored paint stays. A null binding is left alone.
        for (auto [bindKey, paintKey] :
             {std::pair{"fillVariableId", "fill"}, std::pair{"strokeVariableId", "stroke"}}) {
            const Json* binding = field(rec, bindKey);
            if (!binding || binding->is_null()) continue;
            if (binding->is_string()) {
                const std::string& id = binding->get_ref<const std::string&>();
                if (auto it = colorValues.find(id); it != colorValues.end()) {
                    rec[paintKey] = it->second;
                    continue;
                }
                // Bindings to variable collections are resolved by the variables layer.
                // Collection ids start with "variable:"; such a binding to a missing variable
                // waits for the next apply instead of being lost.
                if (id.rfind("variable:", 0) == 0) continue;
                if (variablesV2 && locateVariable(*variablesV2, id)) continue;
            }
            rec.erase(bindKey);
        }
    }

    // Step 5: hierarchy repair.
    for (Json& rec : records) {
        // A region whose host is gone or is not an image survives as a region without a host.
        if (rec["kind"] != "region") continue;
        if (const Json* host = field(rec, "hostId")) {
            auto at = lookup(*host);
            if (!at || kindAt(*at) != NodeKind::Image) rec.erase("hostId");
        }
    }
    const size_t n = records.size();
    // Holds the index of each node's parent, or -1 for a root. Only groups and booleans can be
    // parents; any other link is erased and the node becomes a root.
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const Json* p = field(records[i], "parentId");
        if (!p) continue;
        auto at = lookup(*p);
        if (!at || (kindAt(*at) != NodeKind::Group && kindAt(*at) != NodeKind::Boolean)) {
            records[i].erase("parentId");
            continue;
        }
        parent[i] = static_cast<int>(*at);
    }
    // A node whose chain (as stored) runs into a loop loses its parent link.
    // 0 = unknown, 1 = on the current walk, 2 = ends at a root, 3 = runs into a loop.
    std::vector<unsigned char> state(n, 0);
    // Holds the nodes visited from the current start, so that all of them can get the outcome once
    // it is known.
    std::vector<size_t> walk;
    for (size_t start = 0; start < n; ++start) {
        if (state[start]) continue;
        walk.clear();
        size_t cur = start;
        unsigned char outcome = 2;
        // Follows parent links until it meets its own trail (a loop), a node already judged, or a
        // root. Judged nodes end the walk at once, so each node is walked only once. A node that
        // is its own parent is caught on the second turn.
        while (true) {
            if (state[cur] == 1) {
                outcome = 3;
                break;
            }
            if (state[cur] >= 2) {
                outcome = state[cur];
                break;
            }
            state[cur] = 1;
            walk.push_back(cur);
            if (parent[cur] < 0) {
                outcome = 2;
                break;
            }
            cur = static_cast<size_t>(parent[cur]);
        }
        // The nodes leading into a loop are marked along with the loop itself. With A under B, B
        // under C and C under B, all three get 3 and all three become roots.
        for (size_t w : walk)
            state[w] = outcome;
    }
    for (size_t i = 0; i < n; ++i)
        if (state[i] == 3) records[i].erase("parentId");

    for (size_t i = 0; i < n; ++i) {
        const Json* clip = field(records[i], "clipTo");
        if (!clip) continue;
        if (clip->is_null()) continue;
        auto at = lookup(*clip);
        // A clip base must come earlier in the list, which also rules out clip loops, and must not
        // be a group or a region. Node 3 clipped to node 5 or to itself loses the link. Moving
        // regions to the end later does not break this, since a base is never a region.
        bool keep =
            at && *at < i && kindAt(*at) != NodeKind::Group && kindAt(*at) != NodeKind::Region;
        if (!keep) records[i].erase("clipTo");
    }

    // Step 6: the header, in stored order.
    PageDocument doc;
    Json& h = doc.header;
    // The current version is written whatever was read, because the records are already in the
    // current form.
    h["version"] = DOC_VERSION;
    if (auto designSystem = readDesignSystem(field(data, "designSystem")))
        h["designSystem"] = std::move(*designSystem);
    if (const Json* v = field(data, "designTokens"); v && v->is_object()) h["designTokens"] = *v;
    for (const char* key : {"designMd", "designSystemId"})
        if (const Json* v = field(data, key); v && v->is_string()) h[key] = *v;
    {
        const std::string* id = stringField(data, "canvasId");
        std::string canvasId = id ? trimmed(*id) : std::string();
        // A missing or blank id gets a fresh one, so the header always has a usable canvas id.
        h["canvasId"] = canvasId.empty() ? newId() : canvasId;
    }
    const std::string canvasId = h["canvasId"].get<std::string>();
    // This compares with the final, trimmed id, so it must come after the id is settled. It must
    // also run before the records are moved into nodes.
    for (const Json& rec : records)
        if (rec["kind"] == "canvasInstance" && rec["sourceCanvasId"] == canvasId)
            return Error{errors::kSelfInstance};
    h["width"] = *width;
    h["height"] = *height;
    const std::string* bg = stringField(data, "backgroundColor");
    h["backgroundColor"] = bg ? *bg : "transparent";
    // A null stroke field is dropped here, while the fixed page paint fields below are copied even
    // when null.
    for (const char* key : kPageStrokeFields)
        if (const Json* v = field(data, key); v && !v->is_null()) h[key] = *v;
    for (const char* key : kFixedPagePaintFields)
        if (const Json* v = field(data, key)) h[key] = *v;
    if (isTrue(data, "isCanvasRoot")) h["isCanvasRoot"] = true;
    // Only 8, 16 and 32 are kept, so the cast to int loses nothing.
    if (auto depth = finiteNumber(data, "psdDepth");
        depth && (*depth == 8 || *depth == 16 || *depth == 32))
        h["psdDepth"] = static_cast<int>(*depth);
    if (!colorVariables.empty()) h["colorVariables"] = colorVariables;
    if (const Json* crop = field(data, "crop"); validCrop(crop)) {
        double cx = (*crop)["x"], cy = (*crop)["y"], cw = (*crop)["width"], ch = (*crop)["height"];
        // A crop that leaves the page is dropped, not trimmed: on a page 800 wide, x 700 with
        // width 200 reaches 900 and is discarded.
        if (cx + cw <= *width && cy + ch <= *height)
            h["crop"] = {{"x", cx}, {"y", cy}, {"width", cw}, {"height", ch}};
    }
    if (const Json* g = field(data, "guides"); g && g->is_array())
        h["guides"] = normalizeGuides(*g);
    if (variablesV2) h["variablesV2"] = *variablesV2;
    if (auto styles = normalizeStyles(field(data, "styles"))) h["styles"] = std::move(*styles);
    // Copied unchanged, so a document that already carries these fields in memory keeps them.
    for (const char* key : kMemoryOnlyFields)
        if (const Json* v = field(data, key)) h[key] = *v;
    if (const Json* v = field(data, "canvasType"); v && v->is_string()) h["canvasType"] = *v;
    const auto& known = knownHeaderKeys();
    // Header keys that nothing above handles survive a load unchanged.
    for (auto it = data.begin(); it != data.end(); ++it)
        if (!known.count(it.key())) h[it.key()] = it.value();

    // Regions paint last, keeping their relative order.
    doc.nodes.reserve(n);
    // The first pass takes everything but regions, the second only regions: region A, rect, region
    // B, path becomes rect, path, region A, region B. A record moved out in the first pass no
    // longer reads as a region, so the second pass skips it.
    for (int pass = 0; pass < 2; ++pass)
        for (Json& rec : records) {
            bool region = rec["kind"] == "region";
            if (region != (pass == 1)) continue;
            if (NodePtr node = Node::make(std::move(rec))) doc.nodes.push_back(std::move(node));
        }

    // Header parts that refer to nodes are checked against the final node list.
    const Json* storedTimeline = field(data, "timeline");
    // This and the modifier and prototype steps need the finished node list, so they must stay
    // after the loop above.
    if (auto timeline = normalizeTimeline(storedTimeline, doc.nodes,
                                          storedTimeline && storedTimeline->is_object()))
        h["timeline"] = std::move(*timeline);
    if (const Json* modifiers = field(data, "modifiers"); modifiers && !modifiers->is_null()) {
        auto valid = validateModifiers(*modifiers, doc.nodes);
        // Invalid modifiers fail the document instead of being dropped; an empty result just
        // leaves the key out.
        if (!valid.ok()) return Error{valid.error()};
        if (!valid.value().empty()) h["modifiers"] = std::move(valid.value());
    }
    if (auto prototype = normalizePrototype(field(data, "prototype"), doc.nodes))
        h["prototype"] = std::move(*prototype);
    if (Json comments = normalizeComments(field(data, "comments")); !comments.empty())
        h["comments"] = std::move(comments);

    // Step 7: shared styles first, then the variables' active values win.
    return resolveVariableBindings(applySharedStyles(doc));
}

} // namespace

// Copies what it keeps and leaves the caller's JSON unchanged.
Result<PageDocument> deserialiseDocument(const Json& data) {
    return read(data, nullptr);
}

// Moves node records out of the argument, which avoids copying large pages. Header values are
// still copied. The caller should not use the argument afterwards, whether or not the call
// succeeds.
Result<PageDocument> deserialiseDocument(Json&& data) {
    return read(data, &data);
}

} // namespace zuv::doc
