#include "pen_node.h"

#include "document/builders.h"
#include "path_errors.h"

#include "document/edit/structure_edits.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc::paths {

namespace {

bool paints(const Json* colour) {
    if (!colour) return false;
    if (colour->is_string()) {
        const std::string& s = colour->get_ref<const std::string&>();
        return !s.empty() && s != "none" && s != "transparent";
    }
    return colour->is_object(); // gradients and image paints
}

// The local box of anchors: outline bounds grown by the stroke, at least 1 x 1 about the
// outline's centre.
Rect boxOf(const PenAnchors& local, double grow) {
    Bounds b = outlineBounds(local);
    Rect r = b.rect();
    r = {r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow};
    if (r.width < 1) r = {r.x - (1 - r.width) / 2, r.y, 1, r.height};
    if (r.height < 1) r = {r.x, r.y - (1 - r.height) / 2, r.width, 1};
    return r;
}

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

bool isStroked(const Node& node) {
    return paints(node.get("stroke")) && node.number("strokeWidth", 0) > 0;
}

NodePtr buildPenNode(const PenAnchors& pageAnchors, const PenStyle& style) {
    if (pageAnchors.size() < 2) return nullptr;
    NodePtr n = createPenNode(anchorsJson(pageAnchors), style.stroke, style.strokeWidth);
    if (!n) return nullptr;
    if (style.fill) n = n->with({{"fill", *style.fill}, {"fillOpacity", 0.85}});
    // Same box rule as every later edit, so that the first edit does not move the box.
    return n ? withPageAnchors(*n, pageAnchors) : nullptr;
}

Result<AddedPen> addPenNode(const PageDocument& doc, const PenAnchors& pageAnchors,
                            const PenStyle& style) {
    NodePtr node = buildPenNode(pageAnchors, style);
    if (!node) return Error{kTooFewAnchors};
    auto inserted = edit::insertNodeAt(doc, node, pageAnchors.front().p);
    if (!inserted) return Error{inserted.error()};
    return AddedPen{std::move(inserted.value().doc), node->id()};
}

NodePtr withPageAnchors(const Node& node, const PenAnchors& pageAnchors) {
    if (!isPenPath(node) || pageAnchors.empty()) return nullptr;
    // Into the node's unrotated frame; handles map as vectors since the map is affine.
    PenAnchors local = pageAnchors;
    for (PenAnchor& q : local) {
        Point p = pageToLocal(node, q.p);
        if (!finite(p)) return nullptr;
        auto map = [&](std::optional<Point>& h) {
            if (h) h = pageToLocal(node, q.p + *h) - p;
        };
        map(q.in);
        map(q.out);
        q.p = p;
    }
    double grow = isStroked(node) ? node.number("strokeWidth", 0) / 2 : 0;
    Rect box = boxOf(local, grow);
    // The new box centre, placed where the old transform shows it: the transform turns
    // about the centre, so the anchors stay put.
    Point centre = localToPage(node, {box.x + box.width / 2, box.y + box.height / 2});
    Json patch = {{"x", centre.x - box.width / 2},
                  {"y", centre.y - box.height / 2},
                  {"width", box.width},
                  {"height", box.height},
                  {"baseWidth", box.width},
                  {"baseHeight", box.height},
                  {"points", anchorsJson(local, {box.x, box.y})}};
    return node.with(patch);
}

PageDocument replaceNode(const PageDocument& doc, const std::string& id, NodePtr node) {
    PageDocument next = doc;
    int i = doc.indexOf(id);
    if (i >= 0 && node) next.nodes[size_t(i)] = std::move(node);
    return next;
}

} // namespace zuv::doc::paths
