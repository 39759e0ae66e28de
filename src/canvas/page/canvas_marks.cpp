// The select tool's hover, cursor and marks of CanvasInteraction (see its header).

#include "canvas_interaction.h"
#include "canvas_text_editor.h"
#include "canvas_tool_host.h"

#include "canvas/viewport/guides.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace vp = viewport;
using vp::GestureKind;

namespace {

// Chooses among the four resize cursors by the handle's direction turned with the node. NW and SE
// start at 45 degrees, other handles at 135. A cursor looks the same after half a turn, so the
// angle is folded into 0 to 180 and cut into bands 45 degrees wide. NW on a node rotated by 90
// gives 135, which is SizeBDiagCursor.
Qt::CursorShape resizeCursor(vp::Handle h, double rotation) {
    double angle = (h == vp::Handle::NW || h == vp::Handle::SE ? 45 : 135) + rotation;
    // The inner fmod keeps the sign of a negative angle, so 180 is added before folding again: 135
    // - 200 = -65 becomes 115.
    angle = std::fmod(std::fmod(angle, 180) + 180, 180);
    if (angle < 22.5 || angle >= 157.5) return Qt::SizeHorCursor;
    if (angle < 67.5) return Qt::SizeFDiagCursor;
    if (angle < 112.5) return Qt::SizeVerCursor;
    return Qt::SizeBDiagCursor;
}

} // namespace

// --- Hover and overlay ---------------------------------------------------------------

void CanvasInteraction::updateHover(QPointF s, Qt::KeyboardModifiers mods) {
    if (!doc_) return;
    doc::NodePtr hit = nodeAt(s);
    std::optional<std::string> hovered;
    // An id that the page tree does not hold leaves nothing hovered.
    if (hit)
        if (const doc::Node* n = tree().find(hit->id()))
            hovered = tree().clickUnit(*n, sel_.isolation.value_or(""))->id();
    alt_ = mods & Qt::AltModifier;
    // With Alt held the overlay is rebuilt on each move. Measures still shown also force a
    // rebuild, which clears them on the first move after Alt is released.
    if (hovered == sel_.hovered && !alt_ && overlay_.measures.empty()) return;
    sel_.hovered = hovered;
    rebuildOverlay();
}

void CanvasInteraction::updateCursor(QPointF s, Qt::KeyboardModifiers) {
    // The held space key wins over handles, so no hit test runs.
    if (space_) {
        view_.setCursor(Qt::OpenHandCursor);
        return;
    }
    doc::Point d = toDocPoint(s);
    std::vector<const doc::Node*> roots = vp::transformRoots(sel_, tree());
    vp::HandleHit hit;
    double rotation = 0;
    // One root is tested against its own turned frame. Several roots, or a selected group, use the
    // upright union box, where rotation stays 0 and the cursors are not turned.
    if (roots.size() == 1 && !sel_.group) {
        rotation = roots[0]->rotation();
        hit = vp::hitSingleHandles(vp::frameOf(*roots[0]), d, view().zoom,
                                   !roots[0]->isFrame() && !roots[0]->isSection());
    } else if (auto box = vp::unionBounds(roots)) {
        hit = vp::hitMultiHandles(*box, d, view().zoom);
    }
    if (hit.kind == GestureKind::Resize)
        view_.setCursor(resizeCursor(hit.handle, rotation));
    else if (hit.kind == GestureKind::Rotate)
        view_.setCursor(Qt::CrossCursor);
    else
        view_.unsetCursor();
}

// Builds the whole overlay afresh from selection, gesture and view state, then swaps it in, so
// marks left out here disappear.
void CanvasInteraction::rebuildOverlay() {
    SelectionOverlay o;
    o.rulers = rulers_;
    if (gridShown_) o.grid = snap_.gridSize > 0 ? snap_.gridSize : 32;
    if (doc_) {
        if (guidesShown_) o.guides = vp::guidesOf(*doc_);
        std::vector<const doc::Node*> shown;
        // Selected ids with no current node are skipped.
        for (const std::string& id : sel_.ids)
            if (const doc::Node* n = current(id)) shown.push_back(n);
        std::vector<const doc::Node*> units;
        // A selected group counts as one unit and gets a single frame, whatever ids the selection
        // lists.
        if (sel_.group) {
            if (const doc::Node* gnode = current(*sel_.group)) units.push_back(gnode);
        } else {
            units = shown;
        }
        // Path editing draws the path's own marks; the box and its handles would hide them.
        bool pathEditing = tools_ && tools_->activeId() == "path_edit";
        if (units.size() == 1 && !pathEditing) {
            const doc::Node& n = *units[0];
            o.single = vp::frameOf(n);
            o.rotatable = !n.isFrame() && !n.isSection();
            // The shorter side is compared in screen units, so zooming out hides the corner radius
            // mark on a small rectangle.
            bool big = std::min(n.width(), n.height()) * view().zoom >= vp::kCornerDotMinSide;
            if (n.kind() == doc::NodeKind::Rect && big &&
                (sel_.hovered == n.id() || g_.kind == GestureKind::CornerRadius))
                o.cornerRadius = n.number("cornerRadius", 0);
        } else if (units.size() > 1) {
            for (const doc::Node* n : units)
                o.outlines.push_back(vp::frameOf(*n));
            o.common = vp::unionBounds(units);
        }
        if (sel_.hovered && !sel_.isSelected(*sel_.hovered) && sel_.group != sel_.hovered &&
            !gestureActive())
            if (const doc::Node* h = current(*sel_.hovered)) o.hover = vp::frameOf(*h);
        if (g_.kind == GestureKind::Marquee) o.marquee = g_.marquee;
        o.marks = g_.marks;
        // Alt-hover: the distances from the selection to the hovered node or its parent.
        if (alt_ && units.size() == 1 && !gestureActive()) {
            // With nothing else hovered the distances go to the parent, or to the page rectangle
            // when there is no parent. A hovered id without a current node gives no measures.
            doc::Rect a = doc::transformedBounds(*units[0]);
            std::optional<doc::Rect> b;
            if (sel_.hovered && *sel_.hovered != units[0]->id()) {
                if (const doc::Node* h = current(*sel_.hovered)) b = doc::transformedBounds(*h);
            } else if (const doc::Node* parent = tree().parent(*units[0])) {
                b = doc::transformedBounds(*parent);
            } else {
                b = doc::Rect{0, 0, doc_->width(), doc_->height()};
            }
            if (b) o.measures = vp::measureBetween(a, *b);
        }
    }
    // Must run before the move below, since it adds to the local overlay.
    rebuildEditMarks(o);
    // The chrome state below reads overlay_, so the new overlay has to be in place first.
    overlay_ = std::move(o);
    ChromeState c;
    // A tool draws its own marks over what changes, except while only the in-place text
    // editor works: its keystrokes may repaint partially as the select tool's edits do.
    const bool textEditing = textEditor() && textEditor()->isEditing();
    c.selectToolActive = !tools_ || !tools_->active() || textEditing;
    c.selectedCount = int(sel_.ids.size());
    if (sel_.ids.size() == 1) c.selectedId = sel_.ids.front();
    c.marquee = overlay_.marquee.has_value();
    c.hoveredNode = overlay_.hover.has_value();
    canvas_.setChromeState(c);
    canvas_.requestRender();
}

} // namespace zuv::canvas
