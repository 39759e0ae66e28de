/*
 * Works out the geometry of an export: the source box, the ids to paint, slice rectangles and
 * pixel sizes. For a selection, two separate walks start from the same ids: selectionPaintSet()
 * gathers what is drawn, while selectionBox() unites the worldBox() of nodes that count towards
 * the extent. pageSlices() yields rectangles that slicePixels() can place in a page image, sizing
 * them with the same pixelSize() rounding as any other box. Nothing is cached, so each call reads
 * the page as it is then.
 */
#include "export_bounds.h"

#include "export_naming.h"

#include "document/geometry.h"
#include "document/queries.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zuv::io::exporting {

namespace {

// Only a boolean false hides a node; a missing or non-boolean flag counts as visible.
bool ownVisible(const doc::Node& n) {
    const doc::Json* v = n.get("visible");
    return !(v && v->is_boolean() && !v->get<bool>());
}

bool visibleInPage(const doc::PageDocument& page, const doc::Node& n) {
    return ownVisible(n) && !doc::isHiddenByGroup(page, n);
}

bool paints(const doc::Node& n) {
    return n.kind() != doc::NodeKind::Region;
}

bool plainGroup(const doc::Node& n) {
    return n.isGroup() && !n.isFrame();
}

bool transformed(const doc::Node& n) {
    return n.rotation() != 0 || n.shear() != 0 || n.has("perspectiveQuad") ||
           n.has("perspectiveCorners") || n.has("warpMesh");
}

// The opaque pixels of an image node's bitmap in box-local units, when it has margins.
std::optional<doc::Rect> visibleContent(const doc::Node& n, const canvas::ImageSource* images) {
    // The result is a plain scaling from pixels to the node's box, which does not hold for cropped
    // or transformed nodes, so those keep their full box.
    if (!images || n.kind() != doc::NodeKind::Image || transformed(n) || n.has("crop"))
        return std::nullopt;
    QImage bitmap = images->bitmapOf(n);
    if (bitmap.isNull() || !bitmap.hasAlphaChannel()) return std::nullopt;
    // The scan below reads 32-bit words with alpha in the top byte, which both accepted formats
    // have.
    if (bitmap.format() != QImage::Format_ARGB32_Premultiplied &&
        bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The bounds start inside out, so the first visible pixel sets all four and x1 stays -1 when
    // there is none.
    int x0 = bitmap.width(), y0 = bitmap.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < bitmap.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(bitmap.constScanLine(y));
        for (int x = 0; x < bitmap.width(); ++x)
            if (row[x] >> 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return std::nullopt; // nothing visible: keep the box
    if (x0 == 0 && y0 == 0 && x1 == bitmap.width() - 1 && y1 == bitmap.height() - 1)
        return std::nullopt;
    // x1 and y1 are inclusive, hence the + 1. A 100-pixel-wide bitmap in a node 50 wide has sx
    // 0.5; visible columns 10 to 29 give x 5 and width 10.
    const double sx = n.width() / bitmap.width(), sy = n.height() / bitmap.height();
    return doc::Rect{x0 * sx, y0 * sy, (x1 + 1 - x0) * sx, (y1 + 1 - y0) * sy};
}

std::unordered_set<std::string> clipBases(const doc::PageDocument& page) {
    std::unordered_set<std::string> out;
    for (const doc::NodePtr& n : page.nodes) {
        if (doc::truthy(n->get("maskBase"))) out.insert(n->id());
        if (const std::string* base = n->clipTo()) out.insert(*base);
    }
    return out;
}

// A box with a non-finite member is skipped, so one bad node cannot spoil the union. {0, 0, 10,
// 10} with {5, -5, 10, 10} becomes {0, -5, 15, 15}.
void unite(std::optional<doc::Rect>& into, const doc::Rect& r) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
        !std::isfinite(r.height))
        return;
    if (!into) {
        into = r;
        return;
    }
    const double x0 = std::min(into->x, r.x), y0 = std::min(into->y, r.y);
    const double x1 = std::max(into->x + into->width, r.x + r.width);
    const double y1 = std::max(into->y + into->height, r.y + r.height);
    into = doc::Rect{x0, y0, x1 - x0, y1 - y0};
}

} // namespace

doc::Rect exportBox(const doc::PageDocument& page) {
    return doc::effectivePage(page);
}

// The page's own size is tested as well as the box, so a good crop does not make up for a bad page
// size.
bool hasUsablePageSize(const doc::PageDocument& page) {
    const double w = page.width(), h = page.height();
    const doc::Rect box = exportBox(page);
    return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && std::isfinite(box.x) &&
           std::isfinite(box.y) && std::isfinite(box.width) && std::isfinite(box.height) &&
           box.width > 0 && box.height > 0;
}

double effectiveScale(double scale) {
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

// A box of 100 x 0.2 at scale 2 gives 200 x 1, because the second side rounds to 0 and is raised
// to 1.
std::optional<PixelSize> pixelSize(const doc::Rect& box, double scale) {
    const double s = effectiveScale(scale);
    const double w = std::round(box.width * s), h = std::round(box.height * s);
    // Beyond 2^52 a long long cannot hold it and no surface could either.
    if (!std::isfinite(w) || !std::isfinite(h) || w > 4.5e15 || h > 4.5e15) return std::nullopt;
    return PixelSize{std::max(1LL, static_cast<long long>(w)),
                     std::max(1LL, static_cast<long long>(h))};
}

doc::Rect worldBox(const doc::Node& node, const canvas::ImageSource* images) {
    return doc::transformedBounds(node, visibleContent(node, images));
}

std::unordered_set<std::string> selectionPaintSet(const doc::PageDocument& page,
                                                  const std::vector<std::string>& ids) {
    std::unordered_set<std::string> out;
    for (const std::string& id : ids) {
        const doc::Node* n = page.find(id);
        if (!n || !visibleInPage(page, *n) || !paints(*n)) continue;
        out.insert(n->id());
        if (!n->isContainer()) continue;
        // visibleInPage() adds the ancestor check, so a visible node inside a hidden nested group
        // stays out.
        for (const doc::NodePtr& d : doc::groupDescendants(page, id))
            if (ownVisible(*d) && paints(*d) && visibleInPage(page, *d)) out.insert(d->id());
    }
    return out;
}

std::optional<doc::Rect> selectionBox(const doc::PageDocument& page,
                                      const std::vector<std::string>& ids,
                                      const canvas::ImageSource* images) {
    // Bases are collected from the whole page, so a selected base is left out even when the node
    // clipped to it is not selected.
    const std::unordered_set<std::string> bases = clipBases(page);
    std::optional<doc::Rect> box;
    std::unordered_set<std::string> seen;
    // A plain group stands for its members; the walk is iterative so deep nesting is safe.
    std::vector<const doc::Node*> pending;
    for (const std::string& id : ids)
        if (const doc::Node* n = page.find(id); n && visibleInPage(page, *n)) pending.push_back(n);
    while (!pending.empty()) {
        const doc::Node* n = pending.back();
        pending.pop_back();
        // Drops repeated ids and members selected together with their group, and ends the walk
        // should groups ever form a loop.
        if (!seen.insert(n->id()).second) continue;
        if (plainGroup(*n)) {
            // Testing the child's own flag is enough, since its ancestors were found visible on
            // the way here.
            for (const doc::NodePtr& c : doc::groupChildren(page, n->id()))
                if (ownVisible(*c)) pending.push_back(c.get());
            continue;
        }
        if (bases.count(n->id()) || doc::isAdjustmentNode(*n) || !paints(*n)) continue;
        unite(box, worldBox(*n, images));
    }
    // A union without area counts as no box.
    if (box && (box->width <= 0 || box->height <= 0)) return std::nullopt;
    return box;
}

std::vector<Slice> pageSlices(const doc::PageDocument& page) {
    std::vector<Slice> out;
    for (const doc::NodePtr& n : page.nodes) {
        // Slices keep the order of page.nodes.
        if (!n->isRegion() || !visibleInPage(page, *n)) continue;
        out.push_back(
            {n->id(), sliceLabel(n->string("label"), n->string("name"), n->id()), n->box()});
    }
    return out;
}

// With slice x 10.5, box x 0.25 and scale 2 the origin is floor(20.5) = 20. The origin is not
// clamped, so a slice starting left of or above the box gets negative coordinates.
std::optional<PixelRect> slicePixels(const doc::Rect& slice, const doc::Rect& box, double scale) {
    const double s = effectiveScale(scale);
    const double x = std::floor((slice.x - box.x) * s), y = std::floor((slice.y - box.y) * s);
    auto size = pixelSize(slice, s);
    if (!size || !std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 4.5e15 ||
        std::abs(y) > 4.5e15)
        return std::nullopt;
    return PixelRect{static_cast<long long>(x), static_cast<long long>(y), size->width,
                     size->height};
}

std::string selectionName(const doc::PageDocument& page, const std::vector<std::string>& ids) {
    if (ids.size() != 1) return "Selection";
    const doc::Node* n = page.find(ids.front());
    if (!n) return "Selection";
    // Trimming only decides whether the text is blank; the name is returned with its spaces.
    for (const char* key : {"name", "label"})
        if (std::string v = doc::trimmed(n->string(key)); !v.empty()) return n->string(key);
    return "Selection";
}

} // namespace zuv::io::exporting
