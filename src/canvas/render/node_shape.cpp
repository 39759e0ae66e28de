#include "node_shape.h"

#include "shape_outlines.h"

#include "canvas/text/text_geometry.h"
#include "document/geometry.h"
#include "document/normalise.h"

#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

// Booleans may nest; a hostile document should not recurse without end.
constexpr int kMaxBooleanDepth = 16;

std::array<double, 4> radiiOfNode(const doc::Node& node) {
    return cornerRadiiOf(node.json(), node.width(), node.height());
}

// Accepts [x, y] or {x, y}. Both numbers must be finite; half a point counts as none, and the
// callers skip it.
std::optional<PointF> pointOf(const doc::Json& v) {
    if (v.is_array() && v.size() >= 2) {
        auto x = doc::finiteNumber(&v[0]), y = doc::finiteNumber(&v[1]);
        if (x && y) return PointF{*x, *y};
        return std::nullopt;
    }
    auto x = doc::finiteNumber(v, "x"), y = doc::finiteNumber(v, "y");
    if (x && y) return PointF{*x, *y};
    return std::nullopt;
}

std::optional<PointF> handleOf(const doc::Json* v) {
    if (!v || !v->is_array() || v->size() < 2) return std::nullopt;
    auto dx = doc::finiteNumber(&(*v)[0]), dy = doc::finiteNumber(&(*v)[1]);
    if (!dx || !dy) return std::nullopt;
    return PointF{*dx, *dy};
}

// Pen anchors {x, y, in, out, close, moveTo}: cubic segments between anchors.
void penPath(const doc::Json& anchors, double sx, double sy, Path& out, bool& closedBeforeEnd,
             bool& anyClosed) {
    struct A {
        PointF p;
        std::optional<PointF> in, outH;
    };
    std::vector<A> sub;
    // Handles are offsets from their anchor. Without one on either side the segment is straight;
    // with one, the other control point falls on its anchor: from (0, 0) with out (10, 0) to (30,
    // 30) without in, the controls are (10, 0) and (30, 30).
    auto segment = [&](const A& a, const A& b) {
        if (!a.outH && !b.in) return out.lineTo(b.p.x, b.p.y);
        PointF c1 = a.outH ? PointF{a.p.x + a.outH->x, a.p.y + a.outH->y} : a.p;
        PointF c2 = b.in ? PointF{b.p.x + b.in->x, b.p.y + b.in->y} : b.p;
        out.cubicTo(c1.x, c1.y, c2.x, c2.y, b.p.x, b.p.y);
    };
    size_t count = anchors.size(), index = 0;
    for (const doc::Json& v : anchors) {
        ++index;
        auto p = pointOf(v);
        if (!p) continue;
        A a{{p->x * sx, p->y * sy}, handleOf(doc::field(v, "in")), handleOf(doc::field(v, "out"))};
        if (a.in) a.in = PointF{a.in->x * sx, a.in->y * sy};
        if (a.outH) a.outH = PointF{a.outH->x * sx, a.outH->y * sy};
        // After a close `sub` is empty, so the next anchor opens a new subpath even without
        // moveTo.
        if (doc::isTrue(v, "moveTo") || sub.empty()) {
            sub.clear();
            out.moveTo(a.p.x, a.p.y);
        } else {
            segment(sub.back(), a);
        }
        sub.push_back(a);
        if (doc::isTrue(v, "close")) {
            // The closing edge is drawn explicitly so that the last out and first in handles can
            // bend it; close() alone would join the ends with a straight line.
            if (sub.size() > 1) segment(sub.back(), sub.front());
            out.close();
            anyClosed = true;
            if (index < count) closedBeforeEnd = true;
            sub.clear();
        }
    }
}

NodeOutline pathOutline(const doc::Node& node) {
    NodeOutline o;
    const doc::Json* points = node.get("points");
    if (!points || !points->is_array() || points->empty()) return o;
    double bw = node.number("baseWidth", node.width()),
           bh = node.number("baseHeight", node.height());
    // Points are stored for a base box and stretched to the current one: base width 100 and width
    // 200 give sx = 2. A base of zero or less leaves that axis unscaled.
    double sx = bw > 0 ? node.width() / bw : 1, sy = bh > 0 ? node.height() / bh : 1;
    bool closedBeforeEnd = false, anyClosed = false;
    const doc::Json& first = (*points)[0];
    if (node.flag("pen") || first.is_object()) {
        penPath(*points, sx, sy, o.path, closedBeforeEnd, anyClosed);
    } else {
        bool started = false;
        for (const doc::Json& v : *points) {
            auto p = pointOf(v);
            if (!p) continue;
            if (!started)
                o.path.moveTo(p->x * sx, p->y * sy);
            else
                o.path.lineTo(p->x * sx, p->y * sy);
            started = true;
        }
    }
    bool closedFlag = node.flag("closed") || node.flag("poly");
    if (closedFlag && !anyClosed) o.path.close();
    o.closed = closedFlag || anyClosed;
    // An explicit rule wins. Otherwise a subpath closed before the last record selects even-odd,
    // which makes an inner ring a hole whichever way it runs.
    std::string rule = node.string("fillRule");
    if (rule == "evenodd")
        o.rule = FillRule::EvenOdd;
    else if (rule == "nonzero")
        o.rule = FillRule::NonZero;
    else
        o.rule = closedBeforeEnd ? FillRule::EvenOdd : FillRule::NonZero;
    return o;
}

QPainterPath sourceShape(const doc::Json& s, int depth) {
    QPainterPath shape;
    auto x = doc::finiteNumber(s, "x").value_or(0), y = doc::finiteNumber(s, "y").value_or(0);
    auto w = doc::finiteNumber(s, "w").value_or(0), h = doc::finiteNumber(s, "h").value_or(0);
    if (!(w > 0) || !(h > 0)) return shape;
    const std::string* type = doc::stringField(s, "type");
    std::string kind = type ? *type : "rect";
    if (kind == "ellipse") {
        shape.addEllipse(QRectF(0, 0, w, h));
    } else if (kind == "boolean") {
        // Direct sources arrive with depth 1, those nested in them with 2, and so on; at 16 a
        // nested boolean is left empty instead of expanded.
        if (depth < kMaxBooleanDepth) {
            const doc::Json* nested = doc::field(s, "booleanSources");
            const std::string* op = doc::stringField(s, "booleanOperation");
            if (nested) shape = booleanShape(*nested, op ? *op : "union");
        }
    } else if (kind == "path") {
        doc::Json rec = {{"kind", "path"}, {"id", "source"}, {"x", 0},
                         {"y", 0},         {"width", w},     {"height", h}};
        for (const char* key : {"points", "baseWidth", "baseHeight", "closed", "pen", "poly"})
            if (const doc::Json* v = doc::field(s, key)) rec[key] = *v;
        if (doc::NodePtr n = doc::Node::make(std::move(rec))) shape = nodeOutline(*n).path.toQt();
    } else {
        doc::CornerRadii r = doc::resolveCornerRadii(doc::field(s, "cornerRadius"), w, h);
        Path p;
        p.addRoundedRect(0, 0, w, h, {r.tl, r.tr, r.br, r.bl});
        shape = p.toQt();
    }
    double rot = doc::finiteNumber(s, "rotation").value_or(0);
    double shear = doc::finiteNumber(s, "shear").value_or(0);
    // Qt applies the last added step to the points first, so they are centred, flipped, sheared,
    // turned and then placed. With x 100, y 50, w 40, h 20 and rotation 90, the point (40, 10)
    // becomes (20, 0), then (0, 20), then (120, 80).
    QTransform t;
    t.translate(x + w / 2, y + h / 2);
    t.rotate(rot);
    // The shear is an angle but Qt wants a factor, so 45 gives 1. The tangent grows without bound
    // towards 90, hence the stop at 80.
    t.shear(std::tan(std::clamp(shear, -80.0, 80.0) * M_PI / 180), 0);
    t.scale(doc::isTrue(s, "flipH") ? -1 : 1, doc::isTrue(s, "flipV") ? -1 : 1);
    t.translate(-w / 2, -h / 2);
    return t.map(shape);
}

} // namespace

std::array<double, 4> cornerRadiiOf(const doc::Json& record, double width, double height) {
    const doc::Json* value = doc::field(record, "cornerRadii");
    if (!value || value->is_null()) value = doc::field(record, "cornerRadius");
    doc::CornerRadii r = doc::resolveCornerRadii(value, width, height);
    return {r.tl, r.tr, r.br, r.bl};
}

// An affine map is fixed by where it sends the origin and the two unit points: the differences
// give the axes, the origin gives the offset. An unrotated, unsheared node at (100, 50) yields {1,
// 0, 0, 1, 100, 50}.
Affine nodeToPage(const doc::Node& node) {
    doc::Point o = doc::localToPage(node, {0, 0});
    doc::Point ux = doc::localToPage(node, {1, 0});
    doc::Point uy = doc::localToPage(node, {0, 1});
    return {ux.x - o.x, ux.y - o.y, uy.x - o.x, uy.y - o.y, o.x, o.y};
}

QPainterPath booleanShape(const doc::Json& sources, std::string_view operation) {
    QPainterPath result;
    if (!sources.is_array()) return result;
    bool first = true;
    for (const doc::Json& s : sources) {
        // booleanShape takes no depth argument, so the nesting level is kept per thread across the
        // recursion. Increment and decrement must stay paired, or later shapes would start too
        // deep.
        static thread_local int depth = 0;
        ++depth;
        QPainterPath shape = sourceShape(s, depth);
        --depth;
        shape.setFillRule(Qt::WindingFill);
        // The first source is the base even if it is empty; subtracting from it or intersecting
        // with it then stays empty.
        if (first) {
            result = shape;
            first = false;
        } else if (operation == "subtract") {
            result = result.subtracted(shape);
        } else if (operation == "intersect") {
            result = result.intersected(shape);
        } else if (operation == "exclude") {
            // Keeps what lies in one operand but not the other; over several sources this leaves
            // the areas covered an odd number of times.
            result = result.subtracted(shape).united(shape.subtracted(result));
        } else {
            result = result.united(shape);
        }
    }
    return result;
}

NodeOutline nodeOutline(const doc::Node& node) {
    NodeOutline o;
    const double w = node.width(), h = node.height();
    if (!(w > 0) || !(h > 0)) {
        // Nothing to draw in a zero box, except paths and auto-sized text.
        if (node.kind() != doc::NodeKind::Path && node.kind() != doc::NodeKind::Text) return o;
    }
    switch (node.kind()) {
    case doc::NodeKind::Rect: {
        const std::string shape = node.string("shape");
        if (shape == "triangle" || shape == "polygon") {
            int sides = int(std::clamp(node.number("polygonSides", node.number("sides", 6)), 3.0,
                                       256.0));
            o.path = Path::fromQt(
                polygonPath(QRectF(0, 0, w, h), sides, radiiOfNode(node)[0], shape == "triangle"));
            return o;
        }
        o.path.addRoundedRect(0, 0, w, h, radiiOfNode(node));
        return o;
    }
    case doc::NodeKind::Image:
    case doc::NodeKind::Video:
    case doc::NodeKind::Model3d:
    case doc::NodeKind::CanvasInstance:
        o.path.addRoundedRect(0, 0, w, h, radiiOfNode(node));
        return o;
    case doc::NodeKind::Group:
        if (node.isFrame()) o.path.addRoundedRect(0, 0, w, h, radiiOfNode(node));
        return o;
    case doc::NodeKind::Ellipse: {
        const double inner = std::clamp(node.number("innerRadius", 0), 0.0, 99.0);
        const double sweep = std::clamp(node.number("sweepAngle", 360), -360.0, 360.0);
        if (inner == 0 && std::fabs(sweep) >= 360) {
            o.path.addEllipse(0, 0, w, h);
            return o;
        }
        QPainterPath arc =
            ellipseArcPath(QRectF(0, 0, w, h), inner, node.number("startAngle", 0), sweep);
        o.path = Path::fromQt(arc);
        o.rule = arc.fillRule() == Qt::OddEvenFill ? FillRule::EvenOdd : FillRule::NonZero;
        return o;
    }
    case doc::NodeKind::Path:
        return pathOutline(node);
    case doc::NodeKind::Boolean: {
        const doc::Json* sources = node.get("sources");
        if (sources) {
            QPainterPath shape = booleanShape(*sources, node.string("operation", "union"));
            o.path = Path::fromQt(shape);
            o.rule = shape.fillRule() == Qt::OddEvenFill ? FillRule::EvenOdd : FillRule::NonZero;
        }
        return o;
    }
    case doc::NodeKind::Text: {
        // Glyphs and underline bars; highlight bands are painted apart, behind them.
        TextGeometry g = textGeometry(node);
        QPainterPath all = g.glyphs;
        all.addPath(g.underline);
        all.setFillRule(Qt::WindingFill);
        o.path = Path::fromQt(all);
        return o;
    }
    default:
        return o; // region, adjustment: nothing here
    }
}

StrokeGeometry strokeGeometryOf(const doc::paint::StrokeStyle& style) {
    StrokeGeometry g;
    g.width = style.width;
    g.cap = style.cap == "butt" ? StrokeCap::Butt : style.cap == "square" ? StrokeCap::Square : StrokeCap::Round;
    g.join = style.join == "miter"   ? StrokeJoin::Miter
             : style.join == "bevel" ? StrokeJoin::Bevel
                                     : StrokeJoin::Round;
    g.miterLimit = std::max(1.0, style.miterLimit);
    g.dashPattern = style.dashPattern;
    const std::string& p = style.widthProfile;
    g.profile = p == "taperIn"    ? WidthProfile::TaperIn
                : p == "taperOut"  ? WidthProfile::TaperOut
                : p == "taperBoth" ? WidthProfile::TaperBoth
                                   : WidthProfile::Uniform;
    return g;
}

Path strokeOutline(const Path& path, const doc::paint::StrokeStyle& style, double widthScale) {
    return strokeOutline(path, strokeGeometryOf(style), widthScale);
}

Path strokeOutline(const Path& path, const StrokeGeometry& stroke, double widthScale) {
    double width = stroke.width * widthScale;
    if (!(width > 0) || path.empty()) return {};
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    static constexpr Qt::PenCapStyle kCaps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
    static constexpr Qt::PenJoinStyle kJoins[] = {Qt::MiterJoin, Qt::RoundJoin, Qt::BevelJoin};
    stroker.setCapStyle(kCaps[size_t(stroke.cap)]);
    stroker.setJoinStyle(kJoins[size_t(stroke.join)]);
    stroker.setMiterLimit(stroke.miterLimit);
    if (!stroke.dashPattern.empty()) {
        // Qt measures dashes in stroke widths; a zero length dot needs a sliver to show.
        QVector<qreal> dashes;
        for (double d : stroke.dashPattern)
            dashes.push_back(std::max(d, 1e-3) / width);
        stroker.setDashPattern(dashes);
    }
    return Path::fromQt(stroker.createStroke(path.toQt()));
}

} // namespace zuv::canvas
