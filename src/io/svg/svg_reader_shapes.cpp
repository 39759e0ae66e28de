// Shape elements to nodes: path, rect, circle, ellipse, line, polyline, polygon.

#include "svg_reader_impl.h"

#include "document/builders.h"
#include "document/ids.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace zuv::io::svg::detail {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Coordinates beyond this (after every transform) make a shape unusable.
constexpr double kMaxCoordinate = 1e9;

// The finite test turns away NaN and infinity; the bound itself is included, so 1e9 still passes.
bool usable(double v) { return std::isfinite(v) && std::abs(v) <= kMaxCoordinate; }

// Appends without the key lookup of operator[]: the callers know their keys are new.
void append(Json::object_t& o, const char* key, Json value) {
    // The object type is a vector of pairs in insertion order, so seen as its base it takes a
    // plain emplace_back. A repeated key would leave two entries, and a lookup would stop at the
    // first.
    static_cast<std::vector<Json::object_t::value_type>&>(o).emplace_back(key, std::move(value));
}

// Returns null for a corner without a handle, else the offset from the anchor: a handle at (12, 5)
// on an anchor at (10, 5) gives [2, 0]. The anchor's own position must therefore be in the same
// space as the handle.
Json handle(const std::optional<Matrix::P>& h, const Anchor& a) {
    if (!h) return nullptr;
    Json::array_t xy;
    xy.reserve(2);
    xy.emplace_back(h->x - a.x);
    xy.emplace_back(h->y - a.y);
    return xy;
}

// Pen anchors relative to (ox, oy), handles as offsets from their anchor. Thousands of these
// make one file, so each record is built in place.
Json anchorsToJson(const std::vector<Anchor>& anchors, double ox, double oy) {
    Json::array_t out;
    out.reserve(anchors.size());
    for (const Anchor& a : anchors) {
        Json j = Json::object();
        auto& o = j.get_ref<Json::object_t&>();
        // Four fields are present on each anchor and the two flags add 0 or 1, so a closing anchor
        // reserves exactly 5 slots.
        o.reserve(4 + a.close + a.moveTo);
        append(o, "x", a.x - ox);
        append(o, "y", a.y - oy);
        append(o, "in", handle(a.in, a));
        append(o, "out", handle(a.out, a));
        if (a.close) append(o, "close", true);
        if (a.moveTo) append(o, "moveTo", true);
        out.push_back(std::move(j));
    }
    return out;
}

// Adds the extrema of one cubic coordinate (p0, c1, c2, p3) between its ends.
template <class Add> void cubicExtrema(double p0, double c1, double c2, double p3, Add add) {
    // These are the coefficients of the curve's derivative divided by 3: a*t^2 + b*t + c. For (0,
    // 1, 1, 0) they are a = 0, b = -2, c = 1, so the turn is at t = 0.5, where the curve reaches
    // 0.75.
    double a = -p0 + 3 * c1 - 3 * c2 + p3, b = 2 * (p0 - 2 * c1 + c2), c = c1 - p0;
    auto at = [&](double t) {
        double u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3;
    };
    // Dividing by a near-zero a would blow up, so the derivative is solved as a line. If b
    // vanishes too, the derivative is constant and there is no inner turning point.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) {
            double t = -c / b;
            if (t > 0 && t < 1) add(at(t));
        }
        return;
    }
    double disc = b * b - 4 * a * c;
    // With no real root the coordinate runs one way from end to end, so the end points already
    // bound it.
    if (disc < 0) return;
    double r = std::sqrt(disc);
    // Roots at or outside the ends are dropped: the ends are anchors, which the caller adds
    // itself. A zero discriminant adds the same value twice, which a bounding box does not notice.
    for (double t : {(-b + r) / (2 * a), (-b - r) / (2 * a)})
        if (t > 0 && t < 1) add(at(t));
}

// The anchors' box with the extrema of their curves (closing segments included).
doc::Rect anchorsBounds(const std::vector<Anchor>& anchors) {
    doc::Bounds b;
    auto segment = [&](const Anchor& p, const Anchor& q) {
        // Without handles the segment is straight and lies within the box of its two anchors.
        if (!p.out && !q.in) return;
        // A missing handle coincides with its anchor, so a segment with one handle is still a full
        // cubic.
        Matrix::P c1 = p.out.value_or(Matrix::P{p.x, p.y}), c2 = q.in.value_or(Matrix::P{q.x, q.y});
        cubicExtrema(p.x, c1.x, c2.x, q.x, [&](double x) { b.add({x, p.y}); });
        cubicExtrema(p.y, c1.y, c2.y, q.y, [&](double y) { b.add({p.x, y}); });
    };
    // Index of the first anchor of the current subpath. An anchor is joined to its predecessor
    // only when it lies beyond this index, so no segment is measured across a moveTo.
    size_t start = 0;
    for (size_t i = 0; i < anchors.size(); ++i) {
        const Anchor& a = anchors[i];
        if (a.moveTo) start = i;
        b.add({a.x, a.y});
        if (i > start) segment(anchors[i - 1], a);
        if (a.close) {
            if (i > start) segment(a, anchors[start]);
            // The anchor after a close begins a new subpath even without a moveTo flag, and must
            // not be joined to the closed one.
            start = i + 1;
        }
    }
    // The extremum's other coordinate was a stand-in; only the extent along each axis counts.
    return b.empty() ? doc::Rect{} : b.rect();
}

// One bad coordinate condemns the whole list. Handles hold absolute positions at this stage, so
// they are tested in the same way as the anchors.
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
    // Numbers are taken in pairs and an odd one at the end is dropped: "1,2 3,4 5" gives two
    // anchors. The first anchor alone carries moveTo, so the list forms one subpath.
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
        // A mirroring scale merely swaps the corners, hence min and abs, and no flip is recorded.
        // Under scale(-2, 3) the rectangle (10, 0, 5, 4) maps to corners (-20, 0) and (-30, 12),
        // giving x = -30, width 10 and height 12.
        auto p0 = m.map(x, y), p1 = m.map(x + w, y + h);
        record["x"] = std::min(p0.x, p1.x);
        record["y"] = std::min(p0.y, p1.y);
        record["width"] = std::abs(p1.x - p0.x);
        record["height"] = std::abs(p1.y - p0.y);
        if (radiusScale) *radiusScale = std::min(std::abs(m.a), std::abs(m.d));
        return;
    }
    // The angle comes from the image of the x axis. Turning the second column back by that angle
    // leaves (c2, d2): d2 holds the vertical scale with its sign, and c2 / d2 is the tangent of
    // the shear. A quarter turn gives theta = 90 degrees, c2 = 0 and d2 = 1.
    double theta = std::atan2(m.b, m.a), sx = std::hypot(m.a, m.b);
    double cs = std::cos(theta), sn = std::sin(theta);
    double c2 = cs * m.c + sn * m.d, d2 = -sn * m.c + cs * m.d;
    double sy = std::abs(d2);
    // A matrix that flattens the shape has d2 = 0; the test avoids the division and the box then
    // has zero height.
    double shear = d2 != 0 ? std::atan(c2 / d2) * 180 / kPi : 0;
    // The record stores the box before rotation, and the centre is the point that rotation about
    // the centre leaves in place. A 10 by 4 rectangle at the origin under a quarter turn has its
    // centre at (-2, 5), so the stored corner is (-7, 3).
    auto centre = m.map(x + w / 2, y + h / 2);
    double bw = w * sx, bh = h * sy;
    record["x"] = centre.x - bw / 2;
    record["y"] = centre.y - bh / 2;
    record["width"] = bw;
    record["height"] = bh;
    record["rotation"] = theta * 180 / kPi;
    // Smaller angles are rounding residue of a pure rotation and would only clutter the record.
    if (std::abs(shear) > 1e-6) record["shear"] = std::clamp(shear, -80.0, 80.0);
    if (d2 < 0) record["flipV"] = true;
    // A corner radius is a single number, so under uneven scaling the smaller factor is used, as
    // in the axis-aligned case.
    if (radiusScale) *radiusScale = std::min(sx, sy);
}

Json Reader::paintFields(const Context& ctx, const doc::Rect& box, bool noFill,
                         bool isLine) const {
    const Style& s = ctx.style;
    Json f = Json::object();
    // Stroke widths and dashes are written in local units while the record is in page units, so
    // they are multiplied by this: width 2 under a scale of 3 becomes 6.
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
        // The fill may itself resolve to transparent, which would leave the line invisible after
        // all.
        if (stroke == "transparent") stroke = "#000000";
    }
    bool stroked = stroke != "transparent";
    double width = stroked ? s.strokeWidth.value_or(1) * scale : 0;
    // The negated comparison also catches NaN. A line without a positive width gets one local
    // unit, or one page unit when the scale is not positive.
    if (isLine && !(width > 0)) width = scale > 0 ? scale : 1;
    f["fill"] = fill;
    f["stroke"] = stroke;
    f["strokeWidth"] = std::isfinite(width) ? width : 0;
    // Full opacity is left out of the record, here and in the two lines below.
    if (s.fillOpacity < 1) f["fillOpacity"] = s.fillOpacity;
    if (s.strokeOpacity < 1) f["strokeOpacity"] = s.strokeOpacity;
    if (s.opacity < 1) f["opacity"] = s.opacity;
    f["strokeCap"] = s.cap;
    f["strokeJoin"] = s.join;
    if (s.join == "miter") f["strokeMiterLimit"] = s.miterLimit;
    // An array holds lengths and has to follow the scale; a string is passed on as it stands.
    if (s.dash.is_array()) {
        Json scaled = Json::array();
        for (const Json& d : s.dash)
            scaled.push_back(d.get<double>() * scale);
        f["strokeDash"] = scaled;
    } else if (s.dash.is_string()) {
        f["strokeDash"] = s.dash;
    }
    f["strokeAlign"] = "center";
    // The key is left out when no rule was set, because penRecord supplies its default only when
    // the key is absent.
    if (!s.fillRule.empty()) f["fillRule"] = s.fillRule;
    if (!s.blend.empty()) f["blendMode"] = s.blend;
    return f;
}

// The last gate before output: a record whose box has a missing, non-numeric or unusable field is
// refused and false returned, with the output untouched. It must run after place or penRecord has
// written page coordinates.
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

// A pen path node from page-space anchors; its box covers the anchors, their curves and the
// stroke. The record is the pen node's template with the paint over it, built in one pass:
// this runs once per path of a file.
Json penRecord(const std::vector<Anchor>& anchors, Json paint) {
    // Built on the first call and then shared, so later code may copy from it but not move out of
    // it. The fillRule key is removed so that it arrives through the extras or the final default;
    // left in, that default would add a second entry.
    static const Json kTemplate = [] {
        Json t = doc::createPenNode(Json::array(), "transparent", 0)->json();
        t.erase("fillRule");
        return t;
    }();
    // This refers to the template's own storage, and the map below stores positions in it, so the
    // three statics must stay in this order.
    static const auto& kKeys = static_cast<const std::vector<Json::object_t::value_type>&>(
        kTemplate.get_ref<const Json::object_t&>());
    static const std::map<std::string, size_t, std::less<>> kAt = [] {
        std::map<std::string, size_t, std::less<>> at;
        for (size_t i = 0; i < kKeys.size(); ++i)
            at.emplace(kKeys[i].first, i);
        return at;
    }();
    doc::Rect box = anchorsBounds(anchors);
    // The width has to be read before the loop below moves the paint's values out.
    double sw = paint["strokeWidth"].get<double>();
    double half = sw > 0 && std::isfinite(sw) ? sw / 2 : 0;
    // A straight horizontal or vertical path has no extent on one axis, so each side is at least 1
    // before the stroke is added. From (10, 20) to (30, 20) with stroke 4 the box is 24 by 5 at
    // (8, 18), and the first point becomes (2, 2).
    double w = std::max(box.width, 1.0) + 2 * half, h = std::max(box.height, 1.0) + 2 * half;
    double ox = box.x - half, oy = box.y - half;

    // Scratch reused between calls: one allocation per thread, not two per path.
    thread_local std::vector<Json> values;
    thread_local std::vector<char> set;
    // Values from the previous call may remain here; clearing the flags is what keeps them out of
    // this record.
    values.resize(kKeys.size());
    set.assign(kKeys.size(), 0);
    // A template key is written to its slot, where a later value replaces an earlier one. Other
    // keys are appended without a lookup, so they must not be put twice.
    auto put = [&](const std::string& key, Json v, Json::object_t* extra) {
        auto it = kAt.find(key);
        if (it != kAt.end()) {
            values[it->second] = std::move(v);
            set[it->second] = true;
        } else if (extra) {
            append(*extra, key.c_str(), std::move(v));
        }
    };
    Json extras = Json::object();
    auto& extra = extras.get_ref<Json::object_t&>();
    put("id", doc::newId(), &extra);
    put("x", ox, &extra), put("y", oy, &extra), put("width", w, &extra), put("height", h, &extra);
    put("baseWidth", w, &extra), put("baseHeight", h, &extra);
    put("points", anchorsToJson(anchors, ox, oy), &extra);
    for (auto& [k, v] : paint.get_ref<Json::object_t&>())
        put(k, std::move(v), &extra);

    Json r = Json::object();
    auto& o = r.get_ref<Json::object_t&>();
    o.reserve(kKeys.size() + extra.size() + 1);
    bool fillRule = false;
    // Walking the template keeps its key order; slots not set in this call get a copy of the
    // template's value.
    for (size_t i = 0; i < kKeys.size(); ++i)
        append(o, kKeys[i].first.c_str(), set[i] ? std::move(values[i]) : kKeys[i].second);
    for (auto& [k, v] : extra) {
        fillRule = fillRule || k == "fillRule";
        append(o, k.c_str(), std::move(v));
    }
    // SVG fills by the non-zero rule unless told otherwise.
    if (!fillRule) append(o, "fillRule", "nonzero");
    return r;
}

void Reader::pathShape(std::vector<Anchor> anchors, const Context& ctx, bool closedFill,
                       bool noFill, const std::string& name, bool isLine) {
    // One point draws nothing unless the shape is a line.
    if (anchors.size() < 2 && !(anchors.size() == 1 && isLine)) return;
    // Anchors go to page space first, so the limits, the paint box and the record all use the same
    // coordinates.
    transformAnchors(anchors, ctx.ctm);
    if (!anchorsUsable(anchors)) return;
    // This box leaves out the stroke, as SVG's object bounding box does; penRecord measures its
    // own, larger one.
    doc::Rect box = anchorsBounds(anchors);
    Json paint = paintFields(ctx, box, noFill, isLine);
    bool anyClosed = std::any_of(anchors.begin(), anchors.end(), [](const Anchor& a) {
        return a.close;
    });
    if (closedFill && !anyClosed) {
        anchors.back().close = true;
        anyClosed = true;
    }
    bool filled = paint["fill"] != "transparent";
    bool stroked = paint["stroke"] != "transparent" && paint["strokeWidth"].get<double>() > 0;
    // SVG fills open subpaths as if closed; the document fills only closed ones. Closing
    // them changes nothing when there is no stroke; with a stroke, the fill goes on its own
    // node under the open stroke.
    if (filled && !anyClosed) {
        std::vector<Anchor> closed = anchors;
        // The last anchor of each subpath is the one before a moveTo or the end of the list. With
        // subpaths of 3 and 2 anchors, indices 2 and 4 are closed.
        for (size_t i = 0; i < closed.size(); ++i)
            if (i + 1 == closed.size() || closed[i + 1].moveTo) closed[i].close = true;
        if (stroked) {
            Json fp = paint;
            fp["stroke"] = "transparent";
            fp["strokeWidth"] = 0;
            fp.erase("strokeOpacity");
            fp.erase("strokeDash");
            Json r = penRecord(closed, std::move(fp));
            if (!name.empty()) r["name"] = name;
            // The fill node goes out first so that the stroke node, pushed below, lies over it.
            // Both carry the same name and the element's opacity.
            push(std::move(r), ctx);
            paint["fill"] = "transparent";
            paint.erase("fillOpacity");
        } else {
            anchors = std::move(closed);
        }
    }
    Json r = penRecord(anchors, std::move(paint));
    if (isLine) r["line"] = true;
    if (!name.empty()) r["name"] = name;
    push(std::move(r), ctx);
}

void Reader::rectShape(const SvgElement& e, const Context& ctx) {
    const Viewport& vp = ctx.viewport;
    double x = length(e, "x", vp.width, 0, ctx.style), y = length(e, "y", vp.height, 0, ctx.style);
    double w = length(e, "width", vp.width, 0, ctx.style);
    double h = length(e, "height", vp.height, 0, ctx.style);
    // Zero, negative and NaN sizes all draw nothing.
    if (!(w > 0) || !(h > 0)) return;
    Properties p(e, sheet_);
    auto radius = [&](const char* key) -> std::optional<double> {
        const std::string* v = e.attribute(key);
        if (!v) v = p.get(key);
        if (!v) return std::nullopt;
        // The key's second letter picks the side that percentages refer to: width for "rx", height
        // for "ry".
        return parseLength(*v, {key[1] == 'x' ? vp.width : vp.height, ctx.style.fontSize});
    };
    std::optional<double> rx = radius("rx"), ry = radius("ry");
    if (!rx && !ry)
        if (const std::string* br = p.get("border-radius")) rx = parseLength(*br);
    // SVG's corners: a missing radius takes the other's value, then each is clamped to
    // half its side. Corners that end up elliptical are no rectangle's corner radius.
    double ex = std::clamp(rx.value_or(ry.value_or(0)), 0.0, w / 2);
    double ey = std::clamp(ry.value_or(rx.value_or(0)), 0.0, h / 2);
    if (std::isfinite(ex) && std::isfinite(ey) && std::abs(ex - ey) > 1e-9 &&
        ex > 0 && ey > 0)
        return ellipticalCornerRect(e, ctx, x, y, w, h, ex, ey);
    double r = std::max(0.0, rx.value_or(ry.value_or(0)));
    // Reached with two radii only if they agree after clamping or one of them is not positive;
    // taking the smaller gives square corners for rx = 10, ry = 0.
    if (ry && rx) r = std::max(0.0, std::min(*rx, *ry));
    r = std::min({r, w / 2, h / 2});
    Json record = doc::createRectNode()->json();
    double radiusScale = 1;
    place(record, x, y, w, h, ctx.ctm, &radiusScale);
    // The paint is resolved against the placed box, so place has to run first; it also sets the
    // scale for the radius below.
    doc::Rect box{record["x"].get<double>(), record["y"].get<double>(),
                  record["width"].get<double>(), record["height"].get<double>()};
    Json paint = paintFields(ctx, box, false, false);
    for (auto& [k, v] : paint.items())
        record[k] = v;
    record["cornerRadius"] = r * radiusScale;
    if (const std::string* id = e.attribute("id")) record["name"] = *id;
    push(std::move(record), ctx);
}

// A rectangle with elliptical corners, as the path SVG defines for it.
void Reader::ellipticalCornerRect(const SvgElement& e, const Context& ctx, double x, double y,
                                  double w, double h, double rx, double ry) {
    auto n = [](double v) { return std::to_string(v); };
    // The flags ask for the short arc in the positive direction, which is clockwise with y
    // pointing down and matches the order in which the outline is walked.
    const std::string arc = " A" + n(rx) + " " + n(ry) + " 0 0 1 ";
    const std::string d = "M" + n(x + rx) + " " + n(y) + " H" + n(x + w - rx) + arc +
                          n(x + w) + " " + n(y + ry) + " V" + n(y + h - ry) + arc +
                          n(x + w - rx) + " " + n(y + h) + " H" + n(x + rx) + arc + n(x) + " " +
                          n(y + h - ry) + " V" + n(y + ry) + arc + n(x + rx) + " " + n(y) + " Z";
    PathData data = parsePathData(d, 64);
    // These anchors count towards the total that limits later path elements.
    anchors_ += data.anchors.size();
    const std::string* id = e.attribute("id");
    pathShape(std::move(data.anchors), ctx, false, false, id ? *id : std::string(), false);
}

void Reader::ellipseShape(const SvgElement& e, const Context& ctx, bool circle) {
    const Viewport& vp = ctx.viewport;
    // SVG measures a circle's percentage radius against this normalized diagonal: a 300 by 400
    // viewport gives about 353.6.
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
        // A missing or "auto" radius copies the other one. With neither attribute present both
        // stay 0 and the shape is dropped below.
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
        // The line is never filled, but paintFields may still borrow its fill colour for the
        // stroke.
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
        // The count can already be past the limit, and an unsigned subtraction would then wrap to
        // a huge allowance. With a limit of 1000 and 990 used, 10 anchors remain.
        size_t room = anchors_ < o_.maxAnchors ? o_.maxAnchors - anchors_ : 0;
        PathData data = parsePathData(*d, room);
        anchors_ += data.anchors.size();
        // Hitting the limit only warns; the anchors that were parsed are still drawn.
        if (data.truncated) warn(kWarnWorkLimit);
        return pathShape(std::move(data.anchors), ctx, false, false, name, false);
    }
}

} // namespace zuv::io::svg::detail
