/*
 * Builds the nodes that the drawing tools create and carries them through a drag without keeping
 * any state: documents come in by const reference and changed copies go out. The add functions
 * make a node with a zero box and pass it to placeAt, which picks a parent, inserts the node and
 * returns a Drawn. While the pointer moves, dragBox gives a box, withDrawnBox applies it to the
 * node and withDrawnNode shows it at the recorded index. At the end finishDrawn inserts the final
 * node into the document it is given as `before`, not into the preview.
 */
#include "shape_draw.h"

#include "poly_points.h"

#include "document/builders.h"
#include "document/edit/structure_edits.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc::draw {

namespace {

Json zeroBoxAt(Point p) {
    return {{"x", p.x}, {"y", p.y}, {"width", 0}, {"height", 0}};
}

// Non-finite numbers fall back to width 0 and opacity 1, and finite ones are clamped. The dash key
// is written for "dashed" alone; with another value the node simply has no such key.
Json paintOf(const ShapeOptions& o) {
    Json j = {{"fill", o.fill.empty() ? "#999999" : o.fill},
              {"stroke", o.stroke},
              {"strokeWidth", std::isfinite(o.strokeWidth) ? std::max(0.0, o.strokeWidth) : 0},
              {"opacity", std::isfinite(o.opacity) ? std::clamp(o.opacity, 0.0, 1.0) : 1}};
    if (o.strokeDash == "dashed") j["strokeDash"] = "dashed";
    return j;
}

bool isTransparent(const std::string& c) {
    // "#FF000000" counts as transparent, since its last two digits are 00; "#000000" is opaque
    // black.
    if (c.empty() || c == "transparent" || c == "none") return true;
    // #RRGGBBAA with a zero alpha.
    return c.size() == 9 && c[0] == '#' && c.substr(7) == "00";
}

} // namespace

NodePtr rectNodeAt(Point p, const ShapeOptions& o) {
    NodePtr n = createRectNode(zeroBoxAt(p));
    return n ? n->with(paintOf(o)) : nullptr;
}

NodePtr ellipseNodeAt(Point p, const ShapeOptions& o) {
    NodePtr n = createEllipseNode(zeroBoxAt(p));
    return n ? n->with(paintOf(o)) : nullptr;
}

NodePtr frameNodeAt(Point p, const std::string& pageBackground) {
    Json o = zeroBoxAt(p);
    o["name"] = "Frame";
    NodePtr n = createGroupNode(o);
    if (!n) return nullptr;
    return n->with({{"isFrame", true},
                    {"frame", true},
                    {"containerType", "frame"},
                    {"fill", isTransparent(pageBackground) ? "#FFFFFF" : pageBackground},
                    {"fillOpacity", 1}});
}

NodePtr sectionNodeAt(Point p, int n) {
    Json o = zeroBoxAt(p);
    // Numbers below 1 are raised, so the name starts at "Section 1".
    o["name"] = "Section " + std::to_string(std::max(1, n));
    o["section"] = true;
    NodePtr node = createGroupNode(o);
    if (!node) return nullptr;
    return node->with({{"isSection", true},
                       {"containerType", "section"},
                       {"clipContent", false},
                       {"fill", "#000000"},
                       {"fillOpacity", 0.14},
                       {"stroke", "#000000"},
                       {"strokeOpacity", 0.18},
                       {"strokeWidth", 1},
                       {"cornerRadius", 8}});
}

int sectionCount(const PageDocument& doc) {
    return int(std::count_if(doc.nodes.begin(), doc.nodes.end(),
                             [](const NodePtr& n) { return n->isSection(); }));
}

std::string frameFillOf(const PageDocument& doc) {
    const std::string* bg = stringField(doc.header, "backgroundColor");
    // The fallback "transparent" is what makes frameNodeAt choose white for a page without a
    // background colour.
    return bg ? *bg : "transparent";
}

Result<Drawn> placeAt(const PageDocument& doc, NodePtr node, Point p,
                      const std::optional<std::string>& intoFrame) {
    if (!node) return Error{"invalidNode"};
    std::string parent;
    if (intoFrame && !intoFrame->empty()) {
        // An id that is not found, or that names neither a frame nor a section, is not an error:
        // the search under the point below decides instead.
        const Node* f = doc.find(*intoFrame);
        if (f && (f->isFrame() || f->isSection())) parent = *intoFrame;
    }
    // A region node gets no parent from the point, but it does keep one named through `intoFrame`.
    if (parent.empty() && !node->isRegion()) {
        int frame = edit::frameUnderPoint(doc, p);
        if (frame >= 0) parent = doc.nodes[size_t(frame)]->id();
    }
    if (!parent.empty()) node = node->with({{"parentId", parent}});
    if (!node) return Error{"invalidNode"};
    std::string id = node->id();
    edit::EditOutcome r = edit::insertNode(doc, node);
    if (!r) return Error{r.error()};
    // The place in the list is the insertion's decision, so it is looked up by id in the new
    // document. withDrawnNode relies on this index.
    int at = r.value().doc.indexOf(id);
    if (at < 0) return Error{"invalidNode"};
    return Drawn{std::move(r.value().doc), id, size_t(at)};
}

Result<Drawn> addRectAt(const PageDocument& doc, Point p, const ShapeOptions& o) {
    return placeAt(doc, rectNodeAt(p, o), p, o.intoFrame);
}

Result<Drawn> addEllipseAt(const PageDocument& doc, Point p, const ShapeOptions& o) {
    return placeAt(doc, ellipseNodeAt(p, o), p, o.intoFrame);
}

Result<Drawn> addFrameAt(const PageDocument& doc, Point p, const FrameOptions& o) {
    return placeAt(doc, frameNodeAt(p, frameFillOf(doc)), p, o.intoFrame);
}

Result<Drawn> addSectionAt(const PageDocument& doc, Point p, const FrameOptions& o) {
    return placeAt(doc, sectionNodeAt(p, sectionCount(doc) + 1), p, o.intoFrame);
}

NodePtr withDrawnBox(const Node& node, const Rect& box) {
    if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width) ||
        !std::isfinite(box.height))
        return nullptr;
    NodePtr n = node.withNumbers(
        {{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}});
    // The points are rebuilt after the box is set, because rebuildPoly works from the node's
    // current box.
    if (n && n->kind() == NodeKind::Path && n->flag("poly")) n = rebuildPoly(*n);
    return n;
}

PageDocument withDrawnNode(const Drawn& drawn, NodePtr node) {
    PageDocument out = drawn.doc;
    // With a null node, as withDrawnBox returns for a non-finite box, the preview shows the
    // document unchanged.
    if (node && drawn.index < out.nodes.size()) out.nodes[drawn.index] = std::move(node);
    return out;
}

edit::EditOutcome finishDrawn(const PageDocument& before, NodePtr node, Point pressPoint) {
    if (!node) return Error{"invalidNode"};
    if (const std::string* parent = node->parentId(); parent && !before.find(*parent))
        node = node->without("parentId"); // the frame it was drawn in went meanwhile
    return edit::insertNodeAt(before, node, pressPoint);
}

Rect dragBox(Point start, Point p, bool square, bool fromCentre) {
    double dx = p.x - start.x, dy = p.y - start.y;
    if (square) {
        // From (100, 100) to (130, 90) the side is 30 and the signs stay, so dx = 30 and dy = −30.
        // The box is then (100, 70, 30, 30), or (70, 70, 60, 60) when drawn from the centre.
        double side = std::max(std::abs(dx), std::abs(dy));
        dx = std::copysign(side, dx);
        dy = std::copysign(side, dy);
    }
    if (fromCentre) return {start.x - std::abs(dx), start.y - std::abs(dy), 2 * std::abs(dx),
                            2 * std::abs(dy)};
    return {std::min(start.x, start.x + dx), std::min(start.y, start.y + dy), std::abs(dx),
            std::abs(dy)};
}

Point snapToGrid(Point p, double grid) {
    // Written as a negated test so that a NaN grid also leaves the point as it is.
    if (!(grid > 0) || !std::isfinite(grid)) return p;
    return {std::round(p.x / grid) * grid, std::round(p.y / grid) * grid};
}

Rect snapBoxToGrid(const Rect& r, double grid) {
    if (!(grid > 0) || !std::isfinite(grid)) return r;
    auto g = [grid](double v) { return std::round(v / grid) * grid; };
    // The size is rounded by itself, not as a far edge: with grid 8 a width of 10 becomes 8 and a
    // width of 3 becomes 0.
    return {g(r.x), g(r.y), g(r.width), g(r.height)};
}

} // namespace zuv::doc::draw
