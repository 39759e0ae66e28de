/*
 * Resizes frames and pages by building on resizeChildren and propagateToDescendants. A frame
 * resize applies the box first and the other patch fields after it. A page resize either scales
 * the nodes, or keeps their sizes unless constraints say otherwise, optionally shifting the
 * content so that it stays centred. Both page paths settle the final page size before touching
 * nodes, because shifts and factors are derived from the rounded and limited size.
 */
#include "frame_resize.h"

#include "document/boolean_sync.h"
#include "document/normalise.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc::layout {

namespace {

const char* const kBoxKeys[] = {"x", "y", "width", "height"};

bool isAttachedRegion(const Node& n) {
    return n.isRegion() && n.has("hostId");
}

PageDocument movedBy(const PageDocument& doc, double dx, double dy) {
    // The common case of no shift skips rewriting the nodes.
    if (dx == 0 && dy == 0) return doc;
    PageDocument out = doc;
    for (NodePtr& n : out.nodes)
        if (NodePtr m = n->with({{"x", n->x() + dx}, {"y", n->y() + dy}})) n = std::move(m);
    return out;
}

std::vector<std::string> topLevelIds(const PageDocument& doc) {
    std::vector<std::string> ids;
    for (const NodePtr& n : doc.nodes)
        if (!n->parentId()) ids.push_back(n->id());
    return ids;
}

// Page resized from `before` (whose node boxes are the earlier boxes) to w x h, after the
// content was already moved into `moved`.
PageDocument pageResized(const PageDocument& before, const PageDocument& moved, double w,
                         double h) {
    ResizeChildrenArgs args;
    args.before = {0, 0, before.width(), before.height()};
    args.after = {0, 0, w, h};
    // The boxes come from `before`, not from `moved`: constrained nodes are placed from their
    // original position, while unconstrained ones keep the centring shift.
    for (const NodePtr& n : before.nodes)
        if (!n->parentId()) args.earlierBoxes[n->id()] = n->box();
    PageDocument resized = resizeChildren(moved, args);
    // Covers the case where resizeChildren hands its input back, as it does when the old page size
    // is not finite.
    if (resized.width() != w || resized.height() != h) {
        resized.header["width"] = w;
        resized.header["height"] = h;
    }
    // Nested boxes are worked out from `before` as well, so a shift already applied to them is not
    // added a second time.
    return propagateToDescendants(before, resized, topLevelIds(resized));
}

double scaled(double v, double f) {
    return std::round(v * f);
}

Json scaledRadius(const Json& r, double f) {
    if (r.is_number()) {
        // A radius of 0 or less is kept as it is. In a record, only the corners that hold finite
        // numbers are scaled.
        double v = r.get<double>();
        return v > 0 ? Json(scaled(v, f)) : r;
    }
    if (!r.is_object()) return r;
    Json out = r;
    for (const char* corner : {"tl", "tr", "br", "bl"})
        if (auto v = finiteNumber(r, corner)) out[corner] = scaled(*v, f);
    return normalizeCornerRadius(&out);
}

NodePtr scaledNode(const Node& n, double f, double ox, double oy) {
    // Offsets are added before rounding, so each position is rounded once: x 100 at factor 0.5
    // with offset 10 gives 60. Sizes stop at 1, which keeps a small node from vanishing.
    Json p = {{"x", std::round(n.x() * f + ox)},
              {"y", std::round(n.y() * f + oy)},
              {"width", std::max(1.0, scaled(n.width(), f))},
              {"height", std::max(1.0, scaled(n.height(), f))}};
    // A stroke that exists stays at least 1 wide: width 1 at factor 0.25 would round to 0. A node
    // without a stroke does not gain one.
    if (double sw = n.number("strokeWidth", 0); sw > 0) p["strokeWidth"] = std::max(1.0, scaled(sw, f));
    if (const Json* r = n.get("cornerRadius")) p["cornerRadius"] = scaledRadius(*r, f);
    if (n.kind() == NodeKind::Text || stringField(n.json(), "text")) {
        // Font sizes stop at 6, so 10 at factor 0.5 gives 6, not 5. Letter spacing may be negative
        // and has no lower limit.
        if (double fs = n.number("fontSize", 0); fs > 0) p["fontSize"] = std::max(6.0, scaled(fs, f));
        if (double ls = n.number("letterSpacing", 0); ls != 0) p["letterSpacing"] = scaled(ls, f);
    }
    if (const Json* s = n.get("shadow"); s && s->is_object()) {
        // Copied whole, so fields that are not lengths survive the scaling.
        Json shadow = *s;
        for (const char* key : {"blur", "offsetX", "offsetY"})
            if (auto v = finiteNumber(*s, key)) shadow[key] = scaled(*v, f);
        p["shadow"] = std::move(shadow);
    }
    return n.with(p);
}

} // namespace

PageDocument frameResized(const PageDocument& doc, const std::string& id, const Json& patch) {
    int i = doc.indexOf(id);
    if (i < 0 || !patch.is_object()) return doc;
    const Node& n = *doc.nodes[size_t(i)];
    Rect before = n.box(), after = before;
    // A side that is missing or not a finite number keeps its current value.
    if (auto v = finiteNumber(patch, "x")) after.x = *v;
    if (auto v = finiteNumber(patch, "y")) after.y = *v;
    if (auto v = finiteNumber(patch, "width")) after.width = std::max(0.0, *v);
    if (auto v = finiteNumber(patch, "height")) after.height = std::max(0.0, *v);
    PageDocument out = resizeChildren(doc, {id, before, after, {}});
    // Starts from the frame itself, so its unconstrained children follow its corner, and deeper
    // levels are then reached.
    out = propagateToDescendants(doc, out, {id});
    Json rest = patch;
    // The box is already applied; leaving these keys in would write the raw values over the
    // limited ones.
    for (const char* key : kBoxKeys) rest.erase(key);
    if (rest.empty()) return out;
    int j = out.indexOf(id);
    NodePtr updated = out.nodes[size_t(j)]->with(rest);
    // Compares content, because `with` may return a new node whose fields are all the same.
    if (!updated || updated->json() == out.nodes[size_t(j)]->json()) return out;
    PageDocument next = out;
    next.nodes[size_t(j)] = std::move(updated);
    // Compared with `out`, which already has the new box, so only the remaining fields count as
    // the change.
    next.nodes = resyncBooleans(out, std::move(next.nodes), false);
    return next;
}

PageDocument documentEdgesResized(const PageDocument& doc, const Edges& edges, double dx,
                                  double dy, bool fromCentre) {
    // Growing from the centre moves the opposite edge as well: dragging the right edge by 50
    // widens a 400 page to 500, and the content shifts by 50.
    double k = fromCentre ? 2 : 1;
    double w = doc.width(), h = doc.height();
    if (edges.right) w += dx * k;
    if (edges.left) w -= dx * k;
    if (edges.bottom) h += dy * k;
    if (edges.top) h -= dy * k;
    if (!std::isfinite(w) || !std::isfinite(h)) return doc;
    w = std::max(MIN_DOC_SIZE, std::round(w));
    h = std::max(MIN_DOC_SIZE, std::round(h));
    if (w == doc.width() && h == doc.height()) return doc;
    // The shift is half of the final growth, after rounding and the minimum size, so the content
    // stays centred even when the drag was cut short.
    PageDocument moved = fromCentre ? movedBy(doc, (w - doc.width()) / 2, (h - doc.height()) / 2) : doc;
    return pageResized(doc, moved, w, h);
}

PageDocument documentResized(const PageDocument& doc, double width, double height, ScaleMode mode) {
    if (!std::isfinite(width) || !std::isfinite(height)) return doc;
    double w = std::clamp(std::round(width), MIN_DOC_SIZE, MAX_DOC_SIZE);
    double h = std::clamp(std::round(height), MIN_DOC_SIZE, MAX_DOC_SIZE);
    double oldW = doc.width(), oldH = doc.height();
    if (w == oldW && h == oldH) return doc;
    // An old size of 0 gives an unusable factor, which the test below sends down the unscaled,
    // centred path.
    double f = mode == ScaleMode::Width ? w / oldW : mode == ScaleMode::Height ? h / oldH : 0;
    if (mode == ScaleMode::None || !std::isfinite(f) || f <= 0) {
        PageDocument moved = movedBy(doc, (w - oldW) / 2, (h - oldH) / 2);
        return pageResized(doc, moved, w, h);
    }
    // The axis that did not set the factor centres what is left over: 400 x 300 to 800 x 800 by
    // width gives factor 2 and a vertical offset of (800 - 600) / 2 = 100.
    double ox = mode == ScaleMode::Height ? (w - oldW * f) / 2 : 0;
    double oy = mode == ScaleMode::Width ? (h - oldH * f) / 2 : 0;
    PageDocument out = doc;
    // Constraints play no part here, as one factor applies throughout; regions attached to a host
    // are left unscaled.
    for (NodePtr& n : out.nodes)
        if (!isAttachedRegion(*n))
            if (NodePtr s = scaledNode(*n, f, ox, oy)) n = std::move(s);
    out.header["width"] = w;
    out.header["height"] = h;
    out.nodes = resyncBooleans(doc, std::move(out.nodes), false);
    return out;
}

} // namespace zuv::doc::layout
