/*
 * Draws one node by dragging, working on previews until the release. The press opens a drawing on
 * the host and previews the placed node, each move previews it with a new box, and the release
 * commits or cancels. `drawn_` is set exactly while a drag is live, and the later handlers do
 * nothing without it. `before_` holds the document from before the press; it supplies the snap
 * targets and is the base of the final commit. An opened drawing has to be closed again through
 * the host, except where a refused preview has already rolled it back.
 */
#include "shape_tools.h"

#include "document/draw/poly_points.h"
#include "document/geometry.h"

#include "canvas/viewport/guides.h"

#include <QPainter>

#include <cmath>

namespace zuv::canvas::tools {

namespace vp = viewport;
namespace draw = doc::draw;

std::string shapeToolId(ShapeKind kind) {
    switch (kind) {
    case ShapeKind::Rect: return "rect";
    case ShapeKind::Ellipse: return "ellipse";
    case ShapeKind::Frame: return "frame";
    case ShapeKind::Section: return "section";
    case ShapeKind::Polygon: return "polygon";
    case ShapeKind::Star: return "star";
    }
    return "rect";
}

// Searches by way of `shapeToolId` so the id strings stand in one place. A new kind must be added
// to this list too, or its id is not recognised.
std::optional<ShapeKind> shapeKindOf(const std::string& id) {
    for (ShapeKind k : {ShapeKind::Rect, ShapeKind::Ellipse, ShapeKind::Frame, ShapeKind::Section,
                        ShapeKind::Polygon, ShapeKind::Star})
        if (shapeToolId(k) == id) return k;
    return std::nullopt;
}

std::optional<double> toolGrid(const vp::SnapOptions& o, Qt::KeyboardModifiers mods) {
    if (!o.snapToGrid || (mods & (Qt::ControlModifier | Qt::MetaModifier))) return std::nullopt;
    // The comparison is false for NaN as well, so zero, negative, NaN and infinite sizes all give
    // 8.
    return o.gridSize > 0 && std::isfinite(o.gridSize) ? o.gridSize : 8.0;
}

// Requires a document on the host, which `press` checks first. May return null, and then no
// drawing is opened.
doc::NodePtr ShapeTool::startNode(ToolHost& host, doc::Point p) const {
    const ToolSettings& s = host.settings();
    draw::ShapeOptions o;
    o.fill = s.foreground.empty() ? "#999999" : s.foreground;
    o.stroke = s.shapeStroke;
    o.strokeWidth = s.shapeStrokeWidth;
    o.strokeDash = s.shapeStrokeDash;
    o.opacity = s.shapeOpacity;
    const doc::PageDocument& d = *host.document();
    switch (kind_) {
    case ShapeKind::Rect: return draw::rectNodeAt(p, o);
    case ShapeKind::Ellipse: return draw::ellipseNodeAt(p, o);
    case ShapeKind::Frame: return draw::frameNodeAt(p, draw::frameFillOf(d));
    // The new section gets the next number: with two sections on the page it is passed 3.
    case ShapeKind::Section: return draw::sectionNodeAt(p, draw::sectionCount(d) + 1);
    case ShapeKind::Polygon:
    case ShapeKind::Star: {
        doc::NodePtr n = draw::polyNodeAt(p, kind_ == ShapeKind::Star ? "star" : "polygon",
                                          s.polygonSides, s.starSpikes, s.starInnerRatio, o.fill,
                                          s.shapeStroke, s.shapeStrokeWidth);
        // The opacity is not among the arguments of `polyNodeAt`, so it is added to the finished
        // node here.
        return n ? n->with({{"opacity", o.opacity}}) : nullptr;
    }
    }
    return nullptr;
}

bool ShapeTool::press(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton) return false;
    if (drawn_) cancel(host); // a press without the release before it
    doc::DocumentPtr d = host.document();
    // From here on the press counts as handled even when nothing can be placed, hence true on
    // every early return.
    if (!d || !std::isfinite(e.doc.x) || !std::isfinite(e.doc.y)) return true;
    std::optional<double> grid = toolGrid(host.snapOptions(), e.mods);
    start_ = grid ? draw::snapToGrid(e.doc, *grid) : e.doc;
    doc::NodePtr node = startNode(host, start_);
    if (!node) return true;
    // Opened only after the node exists, so a failure above needs no rollback, while a failure
    // below must cancel.
    if (!host.beginDrawing(kDrawingHistoryName)) return true;
    auto placed = draw::placeAt(*d, node, start_, std::nullopt);
    if (!placed) {
        host.cancelDrawing();
        return true;
    }
    before_ = d;
    drawn_ = std::move(placed.value());
    current_ = drawn_->doc.nodes[drawn_->index];
    snapped_ = false;
    marks_.clear();
    if (!host.previewDrawing(std::make_shared<const doc::PageDocument>(drawn_->doc))) {
        drawn_.reset();
        return true;
    }
    // The selection follows the accepted preview, because only then does the document hold the new
    // id.
    vp::SelectionState sel = host.selection();
    sel.ids = {drawn_->id};
    sel.group.reset();
    host.setSelection(sel);
    return true;
}

// Needs a live drag, since it reads `before_` and `start_`. It also updates `marks_` and
// `snapped_`, so it is more than a calculation.
doc::Rect ShapeTool::boxFor(ToolHost& host, const ToolEvent& e) {
    const bool shift = e.mods & Qt::ShiftModifier, alt = e.mods & Qt::AltModifier,
               ctrl = e.mods & (Qt::ControlModifier | Qt::MetaModifier);
    std::optional<double> grid = toolGrid(host.snapOptions(), e.mods);
    doc::Point p = grid ? draw::snapToGrid(e.doc, *grid) : e.doc;
    bool square = shift && kind_ != ShapeKind::Frame && kind_ != ShapeKind::Section;
    doc::Rect box = draw::dragBox(start_, p, square, alt);
    // The start and the pointer are already on the grid; the box is rounded too, so that edges
    // derived for a square or centred drag pass through the grid as well.
    if (grid) box = draw::snapBoxToGrid(box, *grid);
    marks_.clear();
    const vp::SnapOptions& so = host.snapOptions();
    bool frameLike = kind_ == ShapeKind::Frame || kind_ == ShapeKind::Section;
    // Ctrl needs its own test: it also empties `grid`, so without it holding Ctrl would switch
    // smart guides on instead of off.
    if (frameLike && !ctrl && so.enabled && !grid) {
        // The dragged corner snaps like a resize handle; from the centre both sides move.
        vp::MovingEdges edges;
        // Dragging from x = 100 to 140 moves only the right edge, and with Alt both. Equality
        // counts as right and bottom, so even a zero box has a moving edge on each axis.
        edges.left = alt || p.x < start_.x;
        edges.right = alt || p.x >= start_.x;
        edges.top = alt || p.y < start_.y;
        edges.bottom = alt || p.y >= start_.y;
        vp::SnapTargets t;
        // Targets come from the document before the press, so the node being drawn can't snap to
        // itself.
        t.page = {0, 0, before_->width(), before_->height()};
        if (so.snapToGuides)
            for (const vp::Guide& g : vp::guidesOf(*before_))
                t.guides.push_back({g.vertical, g.pos});
        if (so.snapToObjects) {
            doc::Rect area = vp::snapNeighbourhood(box, host.view().zoom);
            for (const doc::NodePtr& n : before_->nodes) {
                if (n->isRegion()) continue;
                doc::Rect r = doc::transformedBounds(*n);
                // Skips nodes wholly outside the neighbourhood; one that just touches its border
                // still counts.
                if (r.x > area.x + area.width || r.y > area.y + area.height ||
                    r.x + r.width < area.x || r.y + r.height < area.y)
                    continue;
                t.others.push_back(r);
            }
        }
        vp::SnapOptions active = so;
        // Passes on whether the previous move snapped, which `snapResize` takes as part of its
        // options.
        active.activeSnap = snapped_;
        vp::SnapResult r = vp::snapResize(box, edges, t, active, host.view().zoom);
        if (r.snapped()) {
            // The correction goes to the pointer and the box is rebuilt from it, so a centred drag
            // stays centred. From 100, a pointer at 197 with dx = 3 gives 100 to 200, or 0 to 200
            // with Alt.
            p.x += r.dx;
            p.y += r.dy;
            box = draw::dragBox(start_, p, false, alt);
        }
        snapped_ = r.snapped();
        marks_ = std::move(r.marks);
    }
    return box;
}

void ShapeTool::move(ToolHost& host, const ToolEvent& e) {
    if (!drawn_ || !(e.buttons & Qt::LeftButton)) return;
    if (!std::isfinite(e.doc.x) || !std::isfinite(e.doc.y)) return;
    // Starts from the node as placed, not from the last preview, so the moves do not add up.
    doc::NodePtr next = draw::withDrawnBox(*drawn_->doc.nodes[drawn_->index], boxFor(host, e));
    if (!next) return;
    current_ = next;
    if (!host.previewDrawing(
            std::make_shared<const doc::PageDocument>(draw::withDrawnNode(*drawn_, next)))) {
        drawn_.reset(); // refused: the host rolled the drawing back
        marks_.clear();
    }
}

void ShapeTool::release(ToolHost& host, const ToolEvent& e) {
    if (!drawn_) return;
    ToolEvent last = e;
    // `move` ignores events without the left button, and on a release that button is no longer
    // among those held. Setting it lets the final position count.
    last.buttons |= Qt::LeftButton;
    move(host, last);
    // The move above drops the drawing if the host refuses the preview.
    if (!drawn_) return;
    marks_.clear();
    doc::NodePtr node = current_;
    std::optional<draw::Drawn> drawn = std::move(drawn_);
    // Moving from an optional leaves it engaged, so it is reset explicitly. It must be empty
    // before the commit switches tools, or `deactivate` would cancel the drawing.
    drawn_.reset();
    // Both sides must be long enough: a 40 by 3 box is rolled back.
    if (!node || node->width() < draw::kMinDrawnSide || node->height() < draw::kMinDrawnSide) {
        host.cancelDrawing(); // too small: the drawing rollback, no entry
        return;
    }
    std::shared_ptr<const doc::PageDocument> before = std::move(before_);
    commitDrawnNode(host, *before, node, start_, drawn->id);
}

void commitDrawnNode(ToolHost& host, const doc::PageDocument& before, doc::NodePtr node,
                     doc::Point pressPoint, const std::string& id) {
    auto finished = draw::finishDrawn(before, std::move(node), pressPoint);
    // `commitDrawing` receives only ids, so the finished document has to be previewed first.
    if (!finished ||
        !host.previewDrawing(std::make_shared<const doc::PageDocument>(finished.value().doc))) {
        host.cancelDrawing();
        return;
    }
    host.commitDrawing({id});
    host.setTool("select");
}

bool ShapeTool::cancel(ToolHost& host) {
    if (!drawn_) return false;
    drawn_.reset();
    before_.reset();
    marks_.clear();
    host.cancelDrawing();
    return true;
}

void ShapeTool::deactivate(ToolHost& host) {
    cancel(host);
}

void ShapeTool::paintOverlay(QPainter& p, const OverlayView& v) const {
    if (marks_.empty()) return;
    // Smart-guide lines of the frame being drawn, as the select tool draws them.
    QPen pen(QColor(0xff, 0x3d, 0x7f), std::max(1.0, std::round(v.dpr)));
    p.setPen(pen);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Document units to device pixels: with zoom 2, pan 10 and dpr 2, x = 5 becomes (5 * 2 + 10) *
    // 2 = 40.
    auto dev = [&](double x, double y) {
        return QPointF((x * v.zoom + v.pan.x()) * v.dpr, (y * v.zoom + v.pan.y()) * v.dpr);
    };
    for (const vp::SnapMark& m : marks_) {
        // In a vertical mark `pos` is the x and `a0` to `a1` the span in y; in a horizontal one
        // the roles swap.
        if (m.type == "v")
            p.drawLine(dev(m.pos, m.a0), dev(m.pos, m.a1));
        else if (m.type == "h")
            p.drawLine(dev(m.a0, m.pos), dev(m.a1, m.pos));
    }
}

} // namespace zuv::canvas::tools
