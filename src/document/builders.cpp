#include "builders.h"

#include "ids.h"
#include "normalise.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuv::doc {

namespace {

Json base(const char* kind, const Json& o, double defaultW = 0, double defaultH = 0) {
    Json n = Json::object();
    n["id"] = newId();
    n["kind"] = kind;
    n["x"] = finiteNumber(o, "x").value_or(0);
    n["y"] = finiteNumber(o, "y").value_or(0);
    n["width"] = finiteNumber(o, "width").value_or(defaultW);
    n["height"] = finiteNumber(o, "height").value_or(defaultH);
    const Json defaults = getBaseDefaults();
    for (auto it = defaults.begin(); it != defaults.end(); ++it) n[it.key()] = it.value();
    if (const Json* name = field(o, "name")) {
        Json t = normalizeNodeName(name);
        if (!t.is_null()) n["name"] = t;
    }
    if (const std::string* p = stringField(o, "parentId")) n["parentId"] = *p;
    return n;
}

void copyIf(Json& n, const Json& o, const char* key) {
    if (const Json* v = field(o, key)) n[key] = *v;
}

struct Extent {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
    void add(double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    bool empty() const { return !(minX <= maxX); }
};

std::optional<std::pair<double, double>> handle(const Json* h) {
    if (!h || !h->is_array() || h->size() < 2) return std::nullopt;
    auto dx = finiteNumber(&(*h)[0]), dy = finiteNumber(&(*h)[1]);
    if (!dx || !dy) return std::nullopt;
    return std::pair{*dx, *dy};
}

// Adds the extrema of one cubic coordinate between t = 0 and 1.
void cubicExtrema(double p0, double p1, double p2, double p3, std::vector<double>& ts) {
    double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) ts.push_back(-c / b);
        return;
    }
    double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    double s = std::sqrt(disc);
    ts.push_back((-b + s) / (2 * a));
    ts.push_back((-b - s) / (2 * a));
}

} // namespace

Json getBaseDefaults() {
    static const Json defaults = {{"rotation", 0},         {"shear", 0},       {"opacity", 1},
                                  {"visible", true},       {"locked", false},
                                  {"blendMode", DEFAULT_BLEND_MODE}, {"clipTo", nullptr},
                                  {"effects", nullptr},    {"prompt", ""}};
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
    if (const Json* src = field(o, "src"); src && src->is_string() && !isBlobUrl(src)) n["src"] = *src;
    n["maskId"] = nullptr;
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
    n["width"] = 0;
    n["height"] = 0;
    normalizeTextStyle(n);
    return Node::make(std::move(n));
}

Rect pathBounds(const Json& points, double strokeWidth) {
    Extent e;
    if (points.is_array())
        for (const Json& p : points) {
            if (!p.is_array() || p.size() < 2) continue;
            auto x = finiteNumber(&p[0]), y = finiteNumber(&p[1]);
            if (x && y) e.add(*x, *y);
        }
    if (e.empty()) return {0, 0, 1, 1};
    double half = std::isfinite(strokeWidth) ? std::max(strokeWidth, 0.0) / 2 : 0;
    return {e.minX - half, e.minY - half, std::max(1.0, e.maxX - e.minX + 2 * half),
            std::max(1.0, e.maxY - e.minY + 2 * half)};
}

Rect penAnchorsBounds(const Json& anchors) {
    Extent e;
    if (!anchors.is_array()) return {0, 0, 0, 0};
    std::vector<const Json*> valid;
    for (const Json& a : anchors)
        if (finiteNumber(a, "x") && finiteNumber(a, "y")) valid.push_back(&a);
    for (size_t i = 0; i < valid.size(); ++i) {
        const Json& a = *valid[i];
        double ax = *finiteNumber(a, "x"), ay = *finiteNumber(a, "y");
        e.add(ax, ay);
        if (i + 1 >= valid.size()) break;
        const Json& b = *valid[i + 1];
        if (isTrue(b, "moveTo")) continue;
        double bx = *finiteNumber(b, "x"), by = *finiteNumber(b, "y");
        auto out = handle(field(a, "out"));
        auto in = handle(field(b, "in"));
        if (!out && !in) continue;
        double x1 = ax + (out ? out->first : 0), y1 = ay + (out ? out->second : 0);
        double x2 = bx + (in ? in->first : 0), y2 = by + (in ? in->second : 0);
        std::vector<double> ts;
        cubicExtrema(ax, x1, x2, bx, ts);
        cubicExtrema(ay, y1, y2, by, ts);
        for (double t : ts) {
            if (!(t > 0 && t < 1)) continue;
            double u = 1 - t;
            double px = u * u * u * ax + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * bx;
            double py = u * u * u * ay + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * by;
            e.add(px, py);
        }
    }
    if (e.empty()) return {0, 0, 0, 0};
    return {e.minX, e.minY, e.maxX - e.minX, e.maxY - e.minY};
}

NodePtr createPathNode(const Json& o) {
    double strokeWidth = finiteNumber(o, "strokeWidth").value_or(4);
    const Json* pts = field(o, "points");
    Json points = pts && pts->is_array() ? *pts : Json::array();
    Rect box = pathBounds(points, strokeWidth);
    Json n = base("path", Json{{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}});
    Json relative = Json::array();
    for (const Json& p : points) {
        if (!p.is_array() || p.size() < 2) continue;
        auto x = finiteNumber(&p[0]), y = finiteNumber(&p[1]);
        if (!x || !y) continue;
        Json q = Json::array({*x - box.x, *y - box.y});
        if (p.size() > 2)
            if (auto pressure = finiteNumber(&p[2])) q.push_back(*pressure);
        relative.push_back(std::move(q));
    }
    n["points"] = std::move(relative);
    n["baseWidth"] = box.width;
    n["baseHeight"] = box.height;
    const std::string* stroke = stringField(o, "stroke");
    n["stroke"] = stroke ? *stroke : "#ffffff";
    n["strokeWidth"] = strokeWidth;
    n["hardness"] = normalizePathHardness(field(o, "hardness"));
    for (const char* key : {"arrow", "line", "poly", "closed"})
        if (isTrue(o, key)) n[key] = true;
    if (auto size = finiteNumber(o, "arrowSize"); size && *size > 0) n["arrowSize"] = *size;
    for (const char* key : {"arrowStart", "arrowEnd"})
        if (const Json* v = field(o, key); v && v->is_boolean() && !v->get<bool>()) n[key] = false;
    for (const char* key : {"arrowCap", "polyKind", "sides", "spikes", "innerRatio", "fill"})
        copyIf(n, o, key);
    if (const std::string* dash = stringField(o, "strokeDash"); dash && *dash != "solid")
        n["strokeDash"] = *dash;
    return Node::make(std::move(n));
}

NodePtr createPenNode(const Json& anchors, const std::string& stroke, double strokeWidth) {
    Rect box = penAnchorsBounds(anchors);
    Json n = base("path", Json{{"x", box.x}, {"y", box.y}, {"width", std::max(box.width, 1.0)},
                              {"height", std::max(box.height, 1.0)}});
    Json relative = Json::array();
    bool closesEarly = false;
    if (anchors.is_array()) {
        for (size_t i = 0; i < anchors.size(); ++i) {
            const Json& a = anchors[i];
            auto x = finiteNumber(a, "x"), y = finiteNumber(a, "y");
            if (!x || !y) continue;
            Json q = a;
            q["x"] = *x - box.x;
            q["y"] = *y - box.y;
            if (!q.contains("in")) q["in"] = nullptr;
            if (!q.contains("out")) q["out"] = nullptr;
            if (isTrue(a, "close") && i + 1 < anchors.size()) closesEarly = true;
            relative.push_back(std::move(q));
        }
    }
    n["points"] = std::move(relative);
    n["baseWidth"] = n["width"];
    n["baseHeight"] = n["height"];
    n["pen"] = true;
    n["stroke"] = stroke;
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

NodePtr createAdjustmentNode(const Json& o) {
    Json n = base("adjustment", o);
    if (const Json* adj = field(o, "adjustments"); adj && adj->is_object()) n["adjustments"] = *adj;
    const std::string* kind = stringField(o, "adjustmentKind");
    n["adjustmentKind"] = kind ? Json(*kind) : Json(nullptr);
    return Node::make(std::move(n));
}

NodePtr createVideoNode(const Json& o) {
    Json n = base("video", o, 320, 180);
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
    if (const Json* model = field(o, "model"); model && model->is_object())
        for (auto it = model->begin(); it != model->end(); ++it) n["model"][it.key()] = it.value();
    return Node::make(std::move(n));
}

} // namespace zuv::doc
