// Shape elements to nodes: path, rect, circle, ellipse, line, polyline, polygon.

#include "svg_reader_impl.h"

#include "document/builders.h"
#include "document/pen_outline.h"

#include <algorithm>
#include <cmath>

namespace zuv::io::svg::detail {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Coordinates beyond this (after every transform) make a shape unusable.
constexpr double kMaxCoordinate = 1e9;

bool usable(double v) { return std::isfinite(v) && std::abs(v) <= kMaxCoordinate; }

Json anchorsToJson(const std::vector<Anchor>& anchors) {
    Json out = Json::array();
    for (const Anchor& a : anchors) {
        Json j = {{"x", a.x}, {"y", a.y}};
        j["in"] = a.in ? Json::array({a.in->x - a.x, a.in->y - a.y}) : Json(nullptr);
        j["out"] = a.out ? Json::array({a.out->x - a.x, a.out->y - a.y}) : Json(nullptr);
        if (a.close) j["close"] = true;
        if (a.moveTo) j["moveTo"] = true;
        out.push_back(std::move(j));
    }
    return out;
}

bool anchorsUsable(const std::vector<Anchor>& anchors) {
    for (const Anchor& a : anchors) {
        if (!usable(a.x) || !usable(a.y)) return false;
        if (a.in && (!usable(a.in->x) || !usable(a.in->y))) return false;
        if (a.out && (!usable(a.out->x) || !usable(a.out->y))) return false;
    }
    return true;
}

std::vector<Anchor> pointsOf(const std::string* text) {
    std::vector<Anchor> out;
    if (!text) return out;
    std::vector<double> v = parseNumberList(*text);
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        Anchor a;
        a.x = v[i], a.y = v[i + 1];
        a.moveTo = out.empty();
        out.push_back(a);
    }
    return out;
}

} // namespace

// The node's box from a local rectangle under `m`: an axis-aligned matrix gives the
// transformed corners; otherwise the matrix is split into rotation, shear, scale and a
// vertical flip about the mapped centre (M = R(rotation) K(shear) S F).
void Reader::place(Json& record, double x, double y, double w, double h, const Matrix& m,
                   double* radiusScale) const {
    bool axisAligned = std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9;
    if (axisAligned) {
        auto p0 = m.map(x, y), p1 = m.map(x + w, y + h);
        record["x"] = std::min(p0.x, p1.x);
        record["y"] = std::min(p0.y, p1.y);
        record["width"] = std::abs(p1.x - p0.x);
        record["height"] = std::abs(p1.y - p0.y);
        if (radiusScale) *radiusScale = std::min(std::abs(m.a), std::abs(m.d));
        return;
    }
    double theta = std::atan2(m.b, m.a), sx = std::hypot(m.a, m.b);
    double cs = std::cos(theta), sn = std::sin(theta);
    double c2 = cs * m.c + sn * m.d, d2 = -sn * m.c + cs * m.d;
    double sy = std::abs(d2);
    double shear = d2 != 0 ? std::atan(c2 / d2) * 180 / kPi : 0;
    auto centre = m.map(x + w / 2, y + h / 2);
    double bw = w * sx, bh = h * sy;
    record["x"] = centre.x - bw / 2;
    record["y"] = centre.y - bh / 2;
    record["width"] = bw;
    record["height"] = bh;
    record["rotation"] = theta * 180 / kPi;
    if (std::abs(shear) > 1e-6) record["shear"] = std::clamp(shear, -80.0, 80.0);
    if (d2 < 0) record["flipV"] = true;
    if (radiusScale) *radiusScale = std::min(sx, sy);
}

Json Reader::paintFields(const Context& ctx, const doc::Rect& box, bool noFill,
                         bool isLine) const {
    const Style& s = ctx.style;
    Json f = Json::object();
    double scale = ctmScale(ctx.ctm);
    std::string fill = noFill ? "transparent"
                       : s.fill.kind == Paint::Kind::Unset ? "#000000"
                                                           : paintValue(s.fill, ctx, box);
    std::string stroke = paintValue(s.stroke, ctx, box);
    if (isLine && stroke == "transparent") {
        // An unstroked line still shows: it takes the fill, else black.
        stroke = s.fill.kind == Paint::Kind::Unset || s.fill.kind == Paint::Kind::None
                     ? "#000000"
                     : paintValue(s.fill, ctx, box);
        if (stroke == "transparent") stroke = "#000000";
    }
    bool stroked = stroke != "transparent";
    double width = stroked ? s.strokeWidth.value_or(1) * scale : 0;
    if (isLine && !(width > 0)) width = scale > 0 ? scale : 1;
    f["fill"] = fill;
    f["stroke"] = stroke;
    f["strokeWidth"] = std::isfinite(width) ? width : 0;
    if (s.fillOpacity < 1) f["fillOpacity"] = s.fillOpacity;
    if (s.strokeOpacity < 1) f["strokeOpacity"] = s.strokeOpacity;
    if (s.opacity < 1) f["opacity"] = s.opacity;
    f["strokeCap"] = s.cap;
    f["strokeJoin"] = s.join;
    if (s.join == "miter") f["strokeMiterLimit"] = s.miterLimit;
    if (s.dash.is_array()) {
        Json scaled = Json::array();
        for (const Json& d : s.dash)
            scaled.push_back(d.get<double>() * scale);
        f["strokeDash"] = scaled;
    } else if (s.dash.is_string()) {
        f["strokeDash"] = s.dash;
    }
    f["strokeAlign"] = "center";
    if (!s.fillRule.empty()) f["fillRule"] = s.fillRule;
    if (!s.blend.empty()) f["blendMode"] = s.blend;
    return f;
}

bool Reader::push(Json record, const Context& ctx) {
    for (const char* k : {"x", "y", "width", "height"}) {
        const Json* v = doc::field(record, k);
        if (!v || !v->is_number() || !usable(v->get<double>())) return false;
    }
    if (!ctx.parentId.empty()) record["parentId"] = ctx.parentId;
    if (!ctx.clipTo.empty()) record["clipTo"] = ctx.clipTo;
    out_->push_back(std::move(record));
    return true;
}

void Reader::pathShape(std::vector<Anchor> anchors, const Context& ctx, bool closedFill,
                       bool noFill, const std::string& name, bool isLine) {
    if (anchors.size() < 2 && !(anchors.size() == 1 && isLine)) return;
    transformAnchors(anchors, ctx.ctm);
    if (!anchorsUsable(anchors)) return;
    Json points = anchorsToJson(anchors);
    doc::Rect box = doc::penAnchorsBounds(points);
    Json paint = paintFields(ctx, box, noFill, isLine);
    bool anyClosed = std::any_of(anchors.begin(), anchors.end(), [](const Anchor& a) {
        return a.close;
    });
    bool filled = paint["fill"] != "transparent";
    bool stroked = paint["stroke"] != "transparent" && paint["strokeWidth"].get<double>() > 0;
    // SVG fills open subpaths as if closed; the document fills only closed ones. Closing
    // them changes nothing when there is no stroke; with a stroke, the fill goes on its own
    // node under the open stroke.
    if (filled && !anyClosed && !closedFill) {
        std::vector<Anchor> closed = anchors;
        for (size_t i = 0; i < closed.size(); ++i)
            if (i + 1 == closed.size() || closed[i + 1].moveTo) closed[i].close = true;
        if (stroked) {
            Context fillOnly = ctx;
            fillOnly.style.stroke = {Paint::Kind::None, {}, {}};
            Json fillPoints = anchorsToJson(closed);
            Json fp = paintFields(fillOnly, box, false, false);
            fp["fill"] = paint["fill"];
            doc::NodePtr n = doc::createPenNode(fillPoints, "transparent", 0);
            Json r = n->json();
            for (auto& [k, v] : fp.items())
                r[k] = v;
            r["strokeWidth"] = 0;
            r["stroke"] = "transparent";
            if (!name.empty()) r["name"] = name;
            push(std::move(r), ctx);
            paint["fill"] = "transparent";
            paint.erase("fillOpacity");
        } else {
            anchors = std::move(closed);
            points = anchorsToJson(anchors);
            anyClosed = true;
        }
    }
    if (closedFill && !anyClosed) {
        anchors.back().close = true;
        points = anchorsToJson(anchors);
    }
    double sw = paint["strokeWidth"].get<double>();
    doc::NodePtr n = doc::createPenNode(points, paint["stroke"].get<std::string>(), sw);
    if (!n) return;
    Json r = n->json();
    for (auto& [k, v] : paint.items())
        r[k] = v;
    // The box covers the stroke too: grow it and shift the anchors by the same amount.
    if (sw > 0 && std::isfinite(sw)) {
        double half = sw / 2;
        for (Json& a : r["points"]) {
            a["x"] = a["x"].get<double>() + half;
            a["y"] = a["y"].get<double>() + half;
        }
        r["x"] = r["x"].get<double>() - half;
        r["y"] = r["y"].get<double>() - half;
        r["width"] = r["width"].get<double>() + sw;
        r["height"] = r["height"].get<double>() + sw;
        r["baseWidth"] = r["width"];
        r["baseHeight"] = r["height"];
    }
    if (isLine) r["line"] = true;
    if (!name.empty()) r["name"] = name;
    push(std::move(r), ctx);
}

void Reader::rectShape(const SvgElement& e, const Context& ctx) {
    const Viewport& vp = ctx.viewport;
    double x = length(e, "x", vp.width, 0, ctx.style), y = length(e, "y", vp.height, 0, ctx.style);
    double w = length(e, "width", vp.width, 0, ctx.style);
    double h = length(e, "height", vp.height, 0, ctx.style);
    if (!(w > 0) || !(h > 0)) return;
    Properties p(e, sheet_);
    auto radius = [&](const char* key) -> std::optional<double> {
        const std::string* v = e.attribute(key);
        if (!v) v = p.get(key);
        if (!v) return std::nullopt;
        return parseLength(*v, {key[1] == 'x' ? vp.width : vp.height, ctx.style.fontSize});
    };
    std::optional<double> rx = radius("rx"), ry = radius("ry");
    if (!rx && !ry)
        if (const std::string* br = p.get("border-radius")) rx = parseLength(*br);
    double r = std::max(0.0, rx.value_or(ry.value_or(0)));
    if (ry && rx) r = std::max(0.0, std::min(*rx, *ry));
    r = std::min({r, w / 2, h / 2});
    Json record = doc::createRectNode()->json();
    double radiusScale = 1;
    place(record, x, y, w, h, ctx.ctm, &radiusScale);
    doc::Rect box{record["x"].get<double>(), record["y"].get<double>(),
                  record["width"].get<double>(), record["height"].get<double>()};
    Json paint = paintFields(ctx, box, false, false);
    for (auto& [k, v] : paint.items())
        record[k] = v;
    record["cornerRadius"] = r * radiusScale;
    if (const std::string* id = e.attribute("id")) record["name"] = *id;
    push(std::move(record), ctx);
}

void Reader::ellipseShape(const SvgElement& e, const Context& ctx, bool circle) {
    const Viewport& vp = ctx.viewport;
    double diag = std::sqrt((vp.width * vp.width + vp.height * vp.height) / 2);
    double cx = length(e, "cx", vp.width, 0, ctx.style);
    double cy = length(e, "cy", vp.height, 0, ctx.style);
    double rx, ry;
    if (circle) {
        rx = ry = length(e, "r", diag, 0, ctx.style);
    } else {
        const std::string* a = e.attribute("rx");
        const std::string* b = e.attribute("ry");
        rx = length(e, "rx", vp.width, 0, ctx.style);
        ry = length(e, "ry", vp.height, 0, ctx.style);
        if (!a || lowerAscii(trim(*a)) == "auto") rx = ry;
        if (!b || lowerAscii(trim(*b)) == "auto") ry = rx;
    }
    if (!(rx > 0) || !(ry > 0)) return;
    Json record = doc::createEllipseNode()->json();
    place(record, cx - rx, cy - ry, 2 * rx, 2 * ry, ctx.ctm, nullptr);
    doc::Rect box{record["x"].get<double>(), record["y"].get<double>(),
                  record["width"].get<double>(), record["height"].get<double>()};
    Json paint = paintFields(ctx, box, false, false);
    for (auto& [k, v] : paint.items())
        record[k] = v;
    if (const std::string* id = e.attribute("id")) record["name"] = *id;
    push(std::move(record), ctx);
}

void Reader::shape(int index, const Context& ctx) {
    const SvgElement& e = tree_.at(index);
    const std::string* id = e.attribute("id");
    std::string name = id ? *id : std::string();
    if (e.name == "rect") return rectShape(e, ctx);
    if (e.name == "circle") return ellipseShape(e, ctx, true);
    if (e.name == "ellipse") return ellipseShape(e, ctx, false);
    if (e.name == "line") {
        const Viewport& vp = ctx.viewport;
        Anchor a, b;
        a.x = length(e, "x1", vp.width, 0, ctx.style), a.y = length(e, "y1", vp.height, 0, ctx.style);
        b.x = length(e, "x2", vp.width, 0, ctx.style), b.y = length(e, "y2", vp.height, 0, ctx.style);
        a.moveTo = true;
        return pathShape({a, b}, ctx, false, true, name, true);
    }
    if (e.name == "polyline" || e.name == "polygon") {
        std::vector<Anchor> pts = pointsOf(e.attribute("points"));
        if (pts.size() < 2) return;
        bool polygon = e.name == "polygon";
        return pathShape(std::move(pts), ctx, polygon, !polygon, name, false);
    }
    if (e.name == "path") {
        const std::string* d = e.attribute("d");
        if (!d) return;
        size_t room = anchors_ < o_.maxAnchors ? o_.maxAnchors - anchors_ : 0;
        PathData data = parsePathData(*d, room);
        anchors_ += data.anchors.size();
        if (data.truncated) warn(kWarnWorkLimit);
        return pathShape(std::move(data.anchors), ctx, false, false, name, false);
    }
}

} // namespace zuv::io::svg::detail
