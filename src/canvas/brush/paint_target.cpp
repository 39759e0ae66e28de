/*
 * Decides which node a brush stroke paints on and builds the image nodes that serve as paint
 * layers. The choice reads the document and answers a node id, a request for a new layer, or
 * neither. The geometry helpers turn page rectangles into whole-unit boxes and pixel sizes, and
 * adding a layer works on a copy of the page, so the caller's document stays as it was.
 */
#include "paint_target.h"

#include "document/builders.h"
#include "document/queries.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas::brush {

bool isPaintLayer(const doc::Node& node) {
    return node.kind() == doc::NodeKind::Image && node.flag("paint");
}

bool canPaintOn(const doc::PageDocument& doc, const doc::Node& node) {
    if (node.flag("locked") || node.flag("lockImagePixels")) return false;
    // A missing or non-boolean "visible" counts as visible; only an explicit false hides the node.
    const doc::Json* visible = node.get("visible");
    if (visible && visible->is_boolean() && !visible->get<bool>()) return false;
    return !doc::isLockedByGroup(doc, node) && !doc::isHiddenByGroup(doc, node);
}

PaintTarget choosePaintTarget(const doc::PageDocument& doc,
                              const std::vector<std::string>& selection,
                              const std::optional<std::string>& explicitTarget) {
    // An unusable candidate gives Kind::None rather than NewLayer, so a locked layer blocks the
    // stroke instead of causing a new layer.
    auto layer = [&](const doc::Node* n) {
        if (!n || !isPaintLayer(*n) || !canPaintOn(doc, *n)) return PaintTarget{};
        return PaintTarget{PaintTarget::Kind::Layer, n->id()};
    };
    if (explicitTarget) return layer(doc.find(*explicitTarget));
    // The first selected paint layer decides, even when it cannot be painted on; ids no longer in
    // the document and other nodes are passed over.
    for (const std::string& id : selection)
        if (const doc::Node* n = doc.find(id); n && isPaintLayer(*n)) return layer(n);
    for (auto it = doc.nodes.rbegin(); it != doc.nodes.rend(); ++it)
        if (*it && isPaintLayer(**it)) return layer(it->get());
    return {PaintTarget::Kind::NewLayer, {}};
}

doc::NodePtr makePaintLayerNode(const doc::Rect& box, const std::string& imageId,
                                const std::string& name) {
    doc::NodePtr n = doc::createImageNode({{"x", box.x},
                                           {"y", box.y},
                                           {"width", box.width},
                                           {"height", box.height},
                                           {"imageId", imageId},
                                           {"name", name}});
    return n ? n->with({{"paint", true}}) : nullptr;
}

doc::Rect clipToPage(const doc::PageDocument& doc, const doc::Rect& r) {
    // Without this test a NaN x would pass through max and min as 0 and the page width, selecting
    // the full width.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
        !std::isfinite(r.height))
        return {};
    // On a page 100 wide, x -3.5 with width 10.2 runs from 0 to ceil(6.7) = 7.
    double x0 = std::max(0.0, std::floor(r.x)), y0 = std::max(0.0, std::floor(r.y));
    double x1 = std::min(doc.width(), std::ceil(r.x + r.width));
    double y1 = std::min(doc.height(), std::ceil(r.y + r.height));
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelSize paintPixelSize(const doc::Rect& box, int maxSide) {
    if (!(box.width > 0) || !(box.height > 0) || maxSide <= 0) return {};
    // The 1e-9 below keeps rounding noise from adding a pixel. With maxSide 1000, 3000 x 1500
    // gives 1000 x 500, and 10000 x 2 gives 1000 x 1, since 0.2 rounds up.
    double s = std::min({1.0, maxSide / box.width, maxSide / box.height});
    return {std::clamp(int(std::ceil(box.width * s - 1e-9)), 1, maxSide),
            std::clamp(int(std::ceil(box.height * s - 1e-9)), 1, maxSide)};
}

std::optional<NewPaintLayer> addEmptyPaintLayer(const doc::PageDocument& doc,
                                                const std::string& imageId,
                                                const std::string& name) {
    if (!(doc.width() > 0) || !(doc.height() > 0)) return std::nullopt;
    doc::NodePtr node = makePaintLayerNode({0, 0, doc.width(), doc.height()}, imageId,
                                           name.empty() ? kEmptyPaintLayerName : name);
    if (!node) return std::nullopt;
    NewPaintLayer out{doc, node};
    out.doc.nodes.push_back(node);
    return out;
}

} // namespace zuv::canvas::brush
