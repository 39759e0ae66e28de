/*
 * Collects anchors in a draft from pointer and key events, and writes to the document only once
 * the path ends. Each pointer event is first turned into a snapped point, then fed to `draft_`,
 * whose answer on release decides whether `finishPen` runs. Enter and a tool change end in the
 * same `finishPen`, which goes through `commitPenPath`. The virtual hooks for press, drag and pop
 * let a derived pen change how anchors form while the event handling stays here.
 */
#include "pen_tool.h"

#include <QKeyEvent>

#include <cmath>

namespace zuv::canvas::tools {

doc::Point toolPoint(ToolHost& host, const ToolEvent& e) {
    const viewport::SnapOptions& s = host.snapOptions();
    bool ctrl = e.mods & (Qt::ControlModifier | Qt::MetaModifier);
    if (!s.enabled || !s.snapToGrid || ctrl) return e.doc;
    // A zero, negative or non-finite size falls back to 8, which also keeps the division below
    // valid. With a grid of 8, x = 13 gives round(1.625) * 8 = 16.
    double g = s.gridSize > 0 && std::isfinite(s.gridSize) ? s.gridSize : 8;
    return {std::round(e.doc.x / g) * g, std::round(e.doc.y / g) * g};
}

doc::paths::PenStyle penStyle(const ToolSettings& s, bool shapeMode) {
    doc::paths::PenStyle style{s.foreground, s.penStrokeWidth, std::nullopt};
    if (shapeMode && s.penMode == "shape") style.fill = s.foreground;
    return style;
}

bool commitPenPath(ToolHost& host, const doc::paths::PenAnchors& anchors,
                   const doc::paths::PenStyle& style) {
    doc::DocumentPtr shown = host.document();
    if (!shown || anchors.size() < 2) return false;
    auto added = doc::paths::addPenNode(*shown, anchors, style);
    if (!added) return false;
    // Moving `doc` out leaves `id` intact, so both may be read in one call in whatever order the
    // arguments are evaluated.
    return host.commitDocument(std::move(added.value().doc), "editor.pen.change",
                               {added.value().id});
}

void PenTool::deactivate(ToolHost& host) {
    // Changing tools keeps the path drawn so far (a single anchor is dropped).
    if (draft_.active()) finishPen(host);
}

void PenTool::pressDraft(ToolHost& host, doc::Point p, const ToolEvent& e) {
    draft_.press(p, e.mods & Qt::ShiftModifier, host.settings().anchorType == "smooth",
                 host.view().zoom);
}

void PenTool::dragDraft(ToolHost&, doc::Point p, const ToolEvent& e) {
    draft_.drag(p, {bool(e.mods & Qt::AltModifier), bool(e.mods & Qt::ShiftModifier)});
}

bool PenTool::press(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton) return false;
    pressDraft(host, toolPoint(host, e), e);
    host.overlayChanged();
    return true;
}

void PenTool::move(ToolHost& host, const ToolEvent& e) {
    doc::Point p = toolPoint(host, e);
    if (draft_.pressed() && (e.buttons & Qt::LeftButton))
        dragDraft(host, p, e);
    else
        draft_.hover(p);
    // The hover point is recorded even without a draft, but a repaint is only asked for when there
    // is a path to draw.
    if (draft_.active()) host.overlayChanged();
}

void PenTool::release(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton || !draft_.pressed()) return;
    // A true result means this release completed the path, so it is committed at once.
    if (draft_.release()) finishPen(host);
    host.overlayChanged();
}

bool PenTool::keyPress(ToolHost& host, QKeyEvent* e) {
    bool ctrl = e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!draft_.active() || ctrl) return false;
        finishPen(host);
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (!draft_.active()) return false;
        popDraftAnchor(host);
        return true;
    case Qt::Key_Escape:
        if (!draft_.active()) return false;
        // The draft goes before the tool changes: `deactivate` commits a draft that is still
        // active, which would turn Escape into a finish.
        cancelDraft(host);
        host.setTool("select"); // last: the host may replace this tool
        return true;
    default:
        return false;
    }
}

bool PenTool::cancel(ToolHost& host) {
    return cancelDraft(host);
}

bool PenTool::finishPen(ToolHost& host) {
    // The anchors leave the draft before the commit is tried, and nothing here puts them back if
    // it is refused.
    doc::paths::PenAnchors anchors = draft_.finish();
    host.overlayChanged();
    return commitPenPath(host, anchors, penStyle(host.settings(), true));
}

bool PenTool::cancelDraft(ToolHost& host) {
    if (!draft_.active()) return false;
    draft_.cancel();
    host.overlayChanged();
    return true;
}

bool PenTool::popDraftAnchor(ToolHost& host) {
    bool left = draft_.popAnchor(popTension(host));
    host.overlayChanged();
    return left;
}

void PenTool::paintOverlay(QPainter& p, const OverlayView& view) const {
    PenDraftMarks marks;
    marks.anchors = &draft_.anchors();
    marks.pointer = draft_.pointer();
    marks.active = draft_.activeIndex();
    const auto& ptr = draft_.pointer();
    // Also armed while the pointer merely hovers near the first anchor, so the closing mark shows
    // before the press.
    marks.closeArmed = draft_.closeArmed() || (ptr && draft_.nearFirst(*ptr, view.zoom));
    layer_.paint(p, view, marks, draft_.revision());
}

} // namespace zuv::canvas::tools
