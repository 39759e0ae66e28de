/*
 * Turns loose option records into new document nodes. A builder starts from `base`, which supplies
 * the id, kind, box, shared defaults, name and parent, then adds the fields of its kind and hands
 * the finished record to Node::make. Order matters: a builder that overrides a shared default,
 * such as `locked`, has to write it after `base`. Path, pen and boolean nodes compute their box
 * first, because their points or source snapshots are stored relative to its origin. A null from
 * Node::make is passed on to the caller.
 */
#include "builders.h"

#include "boolean_sync.h"
#include "ids.h"
#include "normalise.h"
#include "pen_outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuv::doc {

namespace {

// `defaultW` and `defaultH` step in when the option is absent or not a finite number; an explicit
// 0 stays 0. Options such as `opacity` or `rotation` are not read here, so a new node starts with
// the shared values whatever `o` says about them.
Json base(const char* kind, const Json& o, double defaultW = 0, double defaultH = 0) {
    Json n = Json::object();
    n["id"] = newId();
    n["kind"] = kind;
    n["x"] = finiteNumber(o, "x").value_or(0);
    n["y"] = finiteNumber(o, "y").value_or(0);
    n["width"] = finiteNumber(o, "width").value_or(defaultW);
    n["height"] = finiteNumber(o, "height").value_or(defaultH);
    const Json defaults = getBaseDefaults();
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        n[it.key()] = it.value();
    if (const Json* name = field(o, "name")) {
        // A name that normalises to null leaves the key out instead of storing null.
        Json t = normalizeNodeName(name);
        if (!t.is_null()) n["name"] = t;
    }
    if (const std::string* p = stringField(o, "parentId")) n["parentId"] = *p;
    return n;
}

// The value is copied as it stands, whatever its type. An absent option adds no key, so the record
// never gains a null through a missing option.
void copyIf(Json& n, const Json& o, const char* key) {
    if (const Json* v = field(o, key)) n[key] = *v;
}

} // namespace

Json getBaseDefaults() {
    // Built once, on the first call. The return is by value, so a caller may change its copy
    // without affecting later nodes.
    static const Json defaults = {
        {"rotation", 0},     {"shear", 0},         {"opacity", 1},
        {"visible", true},   {"locked", false},    {"blendMode", DEFAULT_BLEND_MODE},
        {"clipTo", nullptr}, {"effects", nullptr}, {"prompt", ""}};
    return defaults;
}

NodePtr createRectNode(const Json& o) {
    Json n = base("rect", o);
    n["fill"] = "#999999";
    n["stroke"] = "#ffffff";
    n["strokeWidth"] = 0;
    n["cornerRadius"] = normalizeCornerRadius(field(o, "cornerRadius"));
    return Node::make(std::move(n));
}

NodePtr createEllipseNode(const Json& o) {
    Json n = base("ellipse", o);
    n["fill"] = "#999999";
    n["stroke"] = "#ffffff";
    n["strokeWidth"] = 0;
    return Node::make(std::move(n));
}

NodePtr createImageNode(const Json& o) {
    Json n = base("image", o);
    copyIf(n, o, "imageId");
    if (const Json* src = field(o, "src"); src && src->is_string() && !isBlobUrl(src))
        n["src"] = *src;
    n["maskId"] = nullptr;
    // Has to follow `base`, which has already written `locked` as false.
    n["locked"] = isTrue(o, "locked");
    return Node::make(std::move(n));
}

NodePtr createTextNode(const Json& o) {
    Json n = base("text", o);
    const std::string* text = stringField(o, "text");
    n["text"] = text ? *text : "";
    const std::string* fill = stringField(o, "fill");
    n["fill"] = fill ? *fill : "#ffffff";
    n["fontSize"] = finiteNumber(o, "fontSize").value_or(DEFAULT_FONT_SIZE);
    n["fontFamily"] = DEFAULT_FONT_FAMILY;
    // A width or height given in the options is discarded here, since the size is unknown until
    // the text is measured.
    n["width"] = 0;
    n["height"] = 0;
    // Runs last so that it sees the text, font and size already in the record.
    normalizeTextStyle(n);
    return Node::make(std::move(n));
}

// Example: points (10, 10) and (30, 20) with stroke width 4 give half = 2 and the box x 8, y 8,
// width 24, height 14. Malformed points are skipped, and with no usable point the result is a 1 x
// 1 box at the origin.
Rect pathBounds(const Json& points, double strokeWidth) {
    Bounds e;
    if (points.is_array())
        for (const Json& p : points) {
            if (!p.is_array() || p.size() < 2) continue;
            auto x = finiteNumber(&p[0]), y = finiteNumber(&p[1]);
            if (x && y) e.add({*x, *y});
        }
    if (e.empty()) return {0, 0, 1, 1};
    // A negative or non-finite stroke width counts as 0; otherwise it would shrink the box or make
    // it non-finite.
    double half = std::isfinite(strokeWidth) ? std::max(strokeWidth, 0.0) / 2 : 0;
    return {e.minX - half, e.minY - half, std::max(1.0, e.maxX - e.minX + 2 * half),
            std::max(1.0, e.maxY - e.minY + 2 * half)};
}

// The box comes from the points and stroke width, and `base` is given that box alone, so x, y,
// width, height, name and parentId in `o` have no effect.
NodePtr createPathNode(const Json& o) {
    double strokeWidth = finiteNumber(o, "strokeWidth").value_or(4);
    const Json* pts = field(o, "points");
    Json points = pts && pts->is_array() ? *pts : Json::array();
    Rect box = pathBounds(points, strokeWidth);
    Json n = base("path",
                  Json{{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}});
    Json relative = Json::array();
    for (const Json& p : points) {
        // The same tests as in `pathBounds`, so a point is kept exactly when it counted towards
        // the box.
        if (!p.is_array() || p.size() < 2) continue;
        auto x = finiteNumber(&p[0]), y = finiteNumber(&p[1]);
        if (!x || !y) continue;
        // With the box at (8, 8), the page point (10, 10) is stored as (2, 2).
        Json q = Json::array({*x - box.x, *y - box.y});
        if (p.size() > 2)
            if (auto pressure = finiteNumber(&p[2])) q.push_back(*pressure);
        relative.push_back(std::move(q));
    }
    n["points"] = std::move(relative);
    // Points are drawn scaled by width / baseWidth, so equal values mean a scale of 1 until the
    // node is resized.
    n["baseWidth"] = box.width;
    n["baseHeight"] = box.height;
    const std::string* stroke = stringField(o, "stroke");
    n["stroke"] = stroke ? *stroke : "#ffffff";
    n["strokeWidth"] = strokeWidth;
    n["hardness"] = normalizePathHardness(field(o, "hardness"));
    // These flags are stored when true and otherwise left out.
    for (const char* key : {"arrow", "line", "poly", "closed"})
        if (isTrue(o, key)) n[key] = true;
    if (auto size = finiteNumber(o, "arrowSize"); size && *size > 0) n["arrowSize"] = *size;
    // The reverse of the flags above: an explicit false is stored, and anything else leaves the
    // key out.
    for (const char* key : {"arrowStart", "arrowEnd"})
        if (const Json* v = field(o, key); v && v->is_boolean() && !v->get<bool>()) n[key] = false;
    for (const char* key : {"arrowCap", "polyKind", "sides", "spikes", "innerRatio", "fill"})
        copyIf(n, o, key);
    if (const std::string* dash = stringField(o, "strokeDash"); dash && *dash != "solid")
        n["strokeDash"] = *dash;
    return Node::make(std::move(n));
}

// The box is taken from the anchors without the stroke width, unlike `pathBounds`. Its size is
// raised to at least 1 so that a straight horizontal or vertical line still has a usable width and
// height.
NodePtr createPenNode(const Json& anchors, const std::string& stroke, double strokeWidth) {
    Rect box = penAnchorsBounds(anchors);
    Json n = base("path", Json{{"x", box.x},
                               {"y", box.y},
                               {"width", std::max(box.width, 1.0)},
                               {"height", std::max(box.height, 1.0)}});
    Json relative = Json::array();
    bool closesEarly = false;
    if (anchors.is_array()) {
        for (size_t i = 0; i < anchors.size(); ++i) {
            const Json& a = anchors[i];
            auto x = finiteNumber(a, "x"), y = finiteNumber(a, "y");
            if (!x || !y) continue;
            // Copies the whole anchor so that its other keys survive. Only x and y move to the box
            // origin; the `in` and `out` handles keep their values, or become null when absent.
            Json q = a;
            q["x"] = *x - box.x;
            q["y"] = *y - box.y;
            if (!q.contains("in")) q["in"] = nullptr;
            if (!q.contains("out")) q["out"] = nullptr;
            // A `close` before the last anchor means more anchors follow a closed contour, and the
            // path then gets the even-odd fill rule. With 8 anchors, `close` at index 3 sets it,
            // while `close` at index 7 alone does not.
            if (isTrue(a, "close") && i + 1 < anchors.size()) closesEarly = true;
            relative.push_back(std::move(q));
        }
    }
    n["points"] = std::move(relative);
    n["baseWidth"] = n["width"];
    n["baseHeight"] = n["height"];
    n["pen"] = true;
    n["stroke"] = stroke;
    // A negative width becomes 0, while NaN or infinity falls back to 2.
    n["strokeWidth"] = std::isfinite(strokeWidth) ? std::max(strokeWidth, 0.0) : 2;
    n["fill"] = "transparent";
    n["strokeCap"] = "round";
    n["strokeJoin"] = "round";
    n["strokeAlign"] = "center";
    n["strokeMiterLimit"] = 4;
    n["strokeWidthProfile"] = "uniform";
    n["hardness"] = 1;
    if (closesEarly) n["fillRule"] = "evenodd";
    return Node::make(std::move(n));
}

NodePtr createGroupNode(const Json& o) {
    Json n = base("group", o);
    if (const Json* al = field(o, "autoLayout"); al && al->is_object()) n["autoLayout"] = *al;
    if (isTrue(o, "section")) n["section"] = true;
    return Node::make(std::move(n));
}

NodePtr createRegionNode(const Json& o) {
    Json n = base("region", o);
    const std::string* label = stringField(o, "label");
    n["label"] = label ? *label : "";
    n["intent"] = normalizeRegionIntent(field(o, "intent"));
    for (const char* key : {"hostId", "shape", "color", "colorName"})
        if (const std::string* s = stringField(o, key)) n[key] = *s;
    // Region points are {x, y} objects, not arrays, and are stored without being shifted to the
    // box. A point lacking a finite x or y is dropped.
    if (const Json* pts = field(o, "points"); pts && pts->is_array()) {
        Json out = Json::array();
        for (const Json& p : *pts) {
            auto x = finiteNumber(p, "x"), y = finiteNumber(p, "y");
            if (x && y) out.push_back({{"x", *x}, {"y", *y}});
        }
        n["points"] = std::move(out);
    }
    return Node::make(std::move(n));
}

// The pointers in `nodes` must not be null. The members are only read: making them name the new
// node as their `parentId` is left to the caller. Their order is kept in `sources`, and the first
// one supplies the paint.
NodePtr createBooleanNode(const std::vector<NodePtr>& nodes, const std::string& operation,
                          const std::string& parentId) {
    Bounds span;
    for (const NodePtr& n : nodes) {
        span.add({n->x(), n->y()});
        span.add({n->x() + n->width(), n->y() + n->height()});
    }
    // Example: boxes (10, 10, 20 x 20) and (20, 0, 30 x 10) span (10, 0, 40 x 30), so the first
    // member's snapshot lies at (0, 10).
    Rect box = span.empty() ? Rect{0, 0, 1, 1} : span.rect();
    Json o = {{"x", box.x},
              {"y", box.y},
              {"width", std::max(box.width, 1.0)},
              {"height", std::max(box.height, 1.0)}};
    if (!parentId.empty()) o["parentId"] = parentId;
    Json n = base("boolean", o);
    bool known = std::find(BOOLEAN_OPERATIONS.begin(), BOOLEAN_OPERATIONS.end(), operation) !=
                 BOOLEAN_OPERATIONS.end();
    n["operation"] = known ? operation : "union";
    // The snapshots must use the same origin as the node's own x and y, or the drawn shape would
    // be displaced from its members.
    Json sources = Json::array();
    for (const NodePtr& member : nodes)
        sources.push_back(booleanSourceSnapshot(*member, box.x, box.y));
    n["sources"] = std::move(sources);
    const Node* first = nodes.empty() ? nullptr : nodes.front().get();
    const Json* fill = first ? first->get("fill") : nullptr;
    // A missing or non-string fill becomes transparent. The other paint keys are copied only where
    // the first node has them.
    n["fill"] = fill && fill->is_string() ? *fill : Json("transparent");
    if (first)
        for (const char* key : {"gradient", "stroke", "strokeWidth"})
            if (const Json* v = first->get(key)) n[key] = *v;
    return Node::make(std::move(n));
}

NodePtr createAdjustmentNode(const Json& o) {
    Json n = base("adjustment", o);
    if (const Json* adj = field(o, "adjustments"); adj && adj->is_object()) n["adjustments"] = *adj;
    const std::string* kind = stringField(o, "adjustmentKind");
    n["adjustmentKind"] = kind ? Json(*kind) : Json(nullptr);
    return Node::make(std::move(n));
}

NodePtr createVideoNode(const Json& o) {
    Json n = base("video", o, 320, 180);
    // Sizes below 1 are raised to 1. An explicit width of 0 therefore gives 1, not 320, which
    // applies to a missing or non-finite width.
    n["width"] = std::max(1.0, n["width"].get<double>());
    n["height"] = std::max(1.0, n["height"].get<double>());
    const std::string* asset = stringField(o, "assetId");
    n["assetId"] = asset ? Json(*asset) : Json(nullptr);
    const std::string* src = stringField(o, "src");
    n["src"] = src && !isBlobUrl(field(o, "src")) ? Json(*src) : Json(nullptr);
    n["media"] = {{"inPoint", 0}, {"outPoint", nullptr}, {"speed", 1},
                  {"volume", 1},  {"muted", false},      {"loop", true}};
    return Node::make(std::move(n));
}

NodePtr createModel3dNode(const Json& o) {
    Json n = base("model3d", o, 320, 320);
    const std::string* asset = stringField(o, "assetId");
    n["assetId"] = asset ? Json(*asset) : Json(nullptr);
    const std::string* src = stringField(o, "src");
    n["src"] = src ? Json(*src) : Json(nullptr);
    n["model"] = {{"format", "glb"},
                  {"rotation", {{"x", 14}, {"y", -28}, {"z", 0}}},
                  {"scale", 1},
                  {"camera", {{"azimuth", 32}, {"elevation", 18}, {"distance", 3.3}, {"fov", 40}}},
                  {"color", "#d4d4d8"},
                  {"metalness", 0.12},
                  {"roughness", 0.68},
                  {"exposure", 1},
                  {"environment", "studio"},
                  {"wireframe", false}};
    // The merge goes one level deep: a given key replaces the whole default value. Passing a
    // `camera` with only `fov` drops the default azimuth, elevation and distance.
    if (const Json* model = field(o, "model"); model && model->is_object())
        for (auto it = model->begin(); it != model->end(); ++it)
            n["model"][it.key()] = it.value();
    return Node::make(std::move(n));
}

} // namespace zuv::doc
