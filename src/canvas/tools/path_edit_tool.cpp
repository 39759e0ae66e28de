/*
 * Edits one pen path through a PathEditSession, which holds the anchors, the selection and the
 * drag state. Input changes the session first, and the node it yields then goes into the page: as
 * previews inside an open host drawing for drags, committed on release, or as a direct entry
 * through commitNow for keys and conversions. The document can change behind the session, so
 * commands call refresh first and stop when it returns false. Ending the edit may make the host
 * replace this tool, so nothing may use its members after that.
 */
#include "path_edit_tool.h"

#include "document/edit/structure_edits.h"
#include "document/paths/path_ops.h"
#include "document/paths/pen_node.h"

#include <QKeyEvent>

namespace zuv::canvas::tools {

using doc::paths::PathEditSession;

namespace {

doc::paths::PenDragOptions dragOptions(const ToolEvent& e) {
    return {bool(e.mods & Qt::AltModifier), bool(e.mods & Qt::ShiftModifier)};
}

// Commits what a path command gave, when it changed the page.
bool commitOutcome(ToolHost& host, const doc::edit::EditOutcome& r) {
    // A failed command and one that left the page as it was both stop here, so neither makes a
    // history entry.
    if (!r || !r->changed) return false;
    return host.commitDocument(r->doc, "editor.pen.change", r->selection.ids);
}

} // namespace

bool smoothSelectedPath(ToolHost& host, double amount) {
    doc::DocumentPtr d = host.document();
    return d &&
           commitOutcome(host, doc::paths::smoothSelectedPath(*d, host.selection().ids, amount));
}

bool simplifySelectedPath(ToolHost& host, double tolerance) {
    doc::DocumentPtr d = host.document();
    return d && commitOutcome(
                    host, doc::paths::simplifySelectedPath(*d, host.selection().ids, tolerance));
}

bool pathToShape(ToolHost& host) {
    doc::DocumentPtr d = host.document();
    return d && commitOutcome(host, doc::paths::pathToShape(*d, host.selection().ids));
}

bool canEditPath(const doc::Node& node, const viewport::PageTree& tree) {
    return doc::paths::isPenPath(node) && !tree.locked(node) && !tree.hidden(node);
}

void PathEditTool::activate(ToolHost& host) {
    const std::string* id = host.selection().primary();
    if (id) beginEdit(host, *id);
}

// An unknown id, or a node that canEditPath refuses, gives an invalid session: the result is
// false, and presses and keys are then left unhandled because refresh fails.
bool PathEditTool::beginEdit(ToolHost& host, const std::string& id) {
    doc::DocumentPtr d = host.document();
    int i = d ? d->indexOf(id) : -1;
    doc::NodePtr n = i >= 0 ? d->nodes[size_t(i)] : nullptr;
    session_ = PathEditSession(n && canEditPath(*n, host.tree()) ? n : nullptr);
    host.overlayChanged();
    return session_.valid();
}

void PathEditTool::endEdit(ToolHost& host) {
    // An open drawing is kept, not rolled back, and its id must be read before the session is
    // cleared. Escape therefore tries cancel before it comes here.
    if (host.drawingActive()) host.commitDrawing({session_.nodeId()});
    session_ = PathEditSession(nullptr);
    host.overlayChanged();
    host.setTool("select"); // last: the host may replace this tool
}

bool PathEditTool::refresh(ToolHost& host) {
    if (!session_.valid()) return false;
    // Another node selected from outside (the layers panel, a command) ends the edit.
    const std::string* primary = host.selection().primary();
    // An empty selection does not end the edit, and neither does a change of selection while a
    // drawing is open.
    if (primary && *primary != session_.nodeId() && !host.drawingActive()) {
        endEdit(host);
        return false;
    }
    doc::DocumentPtr d = host.document();
    int i = d ? d->indexOf(session_.nodeId()) : -1;
    if (i < 0) {
        session_ = PathEditSession(nullptr);
        return false;
    }
    // Nodes are compared by pointer: another one under the same id means the path was replaced, by
    // an undo or by this tool's own commit, and the session takes it as its new base.
    if (d->nodes[size_t(i)] != session_.baseNode()) session_.rebase(d->nodes[size_t(i)]);
    return session_.valid();
}

// Shows the session's current path in the page without a history entry. It relies on the drawing
// that press opened.
void PathEditTool::preview(ToolHost& host) {
    doc::NodePtr node = session_.node();
    doc::DocumentPtr d = host.document();
    if (!node || !d) return;
    host.previewDrawing(std::make_shared<const doc::PageDocument>(
        doc::paths::replaceNode(*d, session_.nodeId(), node)));
}

// Stores what the session holds now, so it is called after the session was changed. The id is
// copied first because endEdit clears the session.
bool PathEditTool::commitNow(ToolHost& host) {
    doc::DocumentPtr d = host.document();
    if (!d) return false;
    std::string id = session_.nodeId();
    doc::PageDocument next;
    // Deleting one anchor of a two-anchor path leaves 1, so the whole node is removed and the edit
    // ends with it.
    if (session_.anchors().size() < 2) {
        // A pen path needs two anchors: deleting the rest deletes the path.
        auto removed = doc::edit::removeIds(*d, {id});
        if (!removed) return false;
        next = std::move(removed.value().doc);
        host.commitDocument(std::move(next), "editor.pen.change", {});
        endEdit(host);
        return true;
    }
    doc::NodePtr node = session_.node();
    if (!node) return false;
    next = doc::paths::replaceNode(*d, id, node);
    bool ok = host.commitDocument(std::move(next), "editor.pen.change", {id});
    // Makes the node just stored the session's base, so that the next command starts from it.
    refresh(host);
    host.overlayChanged();
    return ok;
}

bool PathEditTool::press(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton || !refresh(host)) return false;
    zoom_ = host.view().zoom;
    // The pointer as it is: grid rounding would move the press off the anchor it aims at.
    doc::Point p = e.doc;
    // Parsed at each press, so a sub-tool chosen in the options applies from the next press on.
    auto tool = doc::paths::parseSubTool(host.settings().penSubTool);
    PathEditSession::Press r = session_.press(
        p, zoom_, tool, {bool(e.mods & Qt::AltModifier), bool(e.mods & Qt::ShiftModifier)});
    switch (r) {
    case PathEditSession::Press::Selected:
    case PathEditSession::Press::Dragging:
    case PathEditSession::Press::Changed:
        // A plain selection opens a drawing too, since the same press may go on to drag the
        // anchor; release commits it. Changed means the press itself altered the path, so that is
        // previewed without waiting for a move.
        host.beginDrawing("editor.pen.change");
        if (r == PathEditSession::Press::Changed) preview(host);
        host.overlayChanged();
        return true;
    case PathEditSession::Press::Lasso:
        host.overlayChanged();
        return true;
    case PathEditSession::Press::None:
        break;
    }
    // Reached when the session found nothing of its own under the pointer. Empty canvas and the
    // edited path's own body both go on to start a lasso.
    doc::NodePtr other = host.hitTest(e.doc);
    if (other && other->id() != session_.nodeId()) {
        // Another node: the edit ends and the select tool's rules take the press.
        session_ = PathEditSession(nullptr);
        host.overlayChanged();
        host.setTool("select");
        return false;
    }
    session_.beginLasso(e.doc, e.mods & Qt::ShiftModifier);
    host.overlayChanged();
    return true;
}

void PathEditTool::move(ToolHost& host, const ToolEvent& e) {
    if (!session_.valid()) return;
    // Kept for paintOverlay, which has no host to ask for the zoom.
    zoom_ = host.view().zoom;
    if (session_.dragging() && (e.buttons & Qt::LeftButton)) {
        // The page is rebuilt when the drag reports a change to the path; the marks are redrawn
        // either way.
        if (session_.drag(e.doc, dragOptions(e))) preview(host);
        host.overlayChanged();
        return;
    }
    hover_ = e.doc;
    host.overlayChanged();
}

void PathEditTool::release(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton || !session_.valid()) return;
    session_.release();
    // A lasso opens no drawing, so there may be nothing to commit here.
    if (host.drawingActive()) host.commitDrawing({session_.nodeId()});
    refresh(host);
    host.overlayChanged();
}

bool PathEditTool::doubleClick(ToolHost& host, const ToolEvent& e) {
    // A double-click on an anchor (made active by the click before) toggles its type.
    if (!refresh(host) || host.drawingActive()) return false;
    auto hit = doc::paths::hitTestAnchors(session_.anchors(), e.doc, host.view().zoom);
    // The anchor hit must be the active one, so a double-click that lands on a different anchor
    // converts nothing.
    if (hit.kind != doc::paths::HitKind::Anchor || hit.index != session_.active()) return false;
    const doc::paths::PenAnchor& a = session_.anchors()[size_t(hit.index)];
    // One handle is enough to count as smooth: an anchor with just an out handle turns into a
    // corner, one with neither turns smooth.
    return convertActiveAnchor(host, a.in || a.out ? "corner" : "smooth");
}

bool PathEditTool::keyPress(ToolHost& host, QKeyEvent* e) {
    if (!refresh(host)) return false;
    bool ctrl = e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // Page units for the arrows: Right moves the anchor by (1, 0), Shift+Up by (0, -10).
    double step = e->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (e->key()) {
    case Qt::Key_Escape:
        // A drag under way goes back first; the next Escape ends the edit.
        if (!cancel(host)) endEdit(host);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Plain Enter is left unhandled, for the caller to use.
        if (!ctrl) return false;
        endEdit(host);
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return deleteActiveAnchor(host);
    case Qt::Key_Left:
        return nudgeActiveAnchor(host, -step, 0);
    case Qt::Key_Right:
        return nudgeActiveAnchor(host, step, 0);
    case Qt::Key_Up:
        return nudgeActiveAnchor(host, 0, -step);
    case Qt::Key_Down:
        return nudgeActiveAnchor(host, 0, step);
    default:
        return false;
    }
}

// True when a drag was rolled back. False tells keyPress that none was under way, and Escape then
// ends the edit.
bool PathEditTool::cancel(ToolHost& host) {
    if (!session_.valid()) return false;
    if (host.drawingActive()) {
        // A drag in progress goes back to where it started; the edit stays.
        host.cancelDrawing();
        session_.release();
        refresh(host);
        host.overlayChanged();
        return true;
    }
    return false;
}

// This and the next two commands share one order: refresh takes up the stored node, the session
// changes its anchors, commitNow stores the result. If the session reports no change, the result
// is false and no entry is made.
bool PathEditTool::deleteActiveAnchor(ToolHost& host) {
    if (!refresh(host) || !session_.deleteSelection()) return false;
    return commitNow(host);
}

bool PathEditTool::convertActiveAnchor(ToolHost& host, std::string_view type) {
    if (!refresh(host) || !session_.convertActive(type)) return false;
    return commitNow(host);
}

bool PathEditTool::nudgeActiveAnchor(ToolHost& host, double dx, double dy) {
    if (!refresh(host) || !session_.nudge({dx, dy})) return false;
    return commitNow(host);
}

// Works on the stored page and not on the session's anchors, so it is refused while a drawing is
// open. A true refresh implies that there is a document, hence no null check on it; the refresh
// afterwards loads the path as the break left it.
bool PathEditTool::breakSelectedPathAtAnchor(ToolHost& host) {
    if (!refresh(host) || host.drawingActive()) return false;
    doc::DocumentPtr d = host.document();
    bool done = commitOutcome(
        host, doc::paths::breakSelectedPathAtAnchor(*d, {session_.nodeId()}, session_.active()));
    refresh(host);
    host.overlayChanged();
    return done;
}

void PathEditTool::paintOverlay(QPainter& p, const OverlayView& view) const {
    if (!session_.valid()) return;
    PenEditMarks marks;
    // Points into the session, which must stay unchanged until paintPenEdit returns.
    marks.anchors = &session_.anchors();
    marks.selected = session_.selected();
    marks.handlesOf = session_.handleAnchors();
    marks.active = session_.active();
    marks.lasso = session_.lassoRect();
    // The insertion mark follows the hover point, which stands still during a drag, so it is
    // hidden then.
    if (hover_ && !session_.dragging()) marks.insertion = session_.insertionPreview(*hover_, zoom_);
    paintPenEdit(p, view, marks);
}

} // namespace zuv::canvas::tools
