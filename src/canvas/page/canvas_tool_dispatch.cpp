// How the page canvas's events reach the active tool (CanvasToolHost, see its header):
// mouse and tablet input as ToolEvents, keys, Escape and interruptions, and the tool's marks
// in the chrome painter.

#include "canvas_interaction.h"
#include "canvas_tool_host.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

// Pointer positions pass through here first, since a NaN or infinite coordinate would spread into
// the document points that the tool draws with.
bool finitePoint(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Tablets report NaN or out-of-range pressure now and then: the middle stands in.
double pressureOf(double p) {
    // NaN has to be caught before the clamp: every comparison with it is false, so std::clamp
    // would hand it back unchanged. A pressure of 1.7 becomes 1.0, and NaN becomes 0.5.
    if (!std::isfinite(p)) return 0.5;
    return std::clamp(p, 0.0, 1.0);
}

} // namespace

// --- Dispatch ------------------------------------------------------------------------------

tools::ToolEvent CanvasToolHost::eventOf(QPointF stage, Qt::KeyboardModifiers mods,
                                         Qt::MouseButton button, Qt::MouseButtons buttons,
                                         double pressure, bool tablet) const {
    tools::ToolEvent e;
    e.stage = stage;
    e.doc = ix_.toDocPoint(stage);
    // pressDoc is the drag's start only while pressed_ is set; a hovering event names its own
    // point. Callers therefore have to mind whether they build the event before or after they
    // change pressed_.
    e.pressDoc = pressed_ ? pressDoc_ : e.doc;
    e.mods = mods;
    e.button = button;
    e.buttons = buttons;
    e.pressure = pressureOf(pressure);
    e.tablet = tablet;
    return e;
}

// False leaves the event to the canvas (no tool, middle button, pan, running gesture). An unusable
// point or a page without a document answers true instead, so the press is swallowed and selects
// nothing.
bool CanvasToolHost::mousePress(QMouseEvent* e, bool panHeld) {
    if (!tool_) return false;
    if (e->button() == Qt::MiddleButton || panHeld || ix_.gestureActive()) return false;
    QPointF s = e->position();
    if (!finitePoint(s) || !ix_.doc_) return true;
    Dispatch d(*this);
    tools::ToolEvent te = eventOf(s, e->modifiers(), e->button(), e->buttons(), 0.5, false);
    if (pressed_) { // a press without the release before it (the release went elsewhere)
        // The tool gets the release it missed, at the last position it saw and with the old
        // button, so that it can end the earlier drag before a new one starts.
        tools::ToolEvent up = eventOf(lastStage_, e->modifiers(), pressButton_, {}, 0.5, false);
        up.buttons = {};
        up.button = pressButton_;
        up.pressDoc = pressDoc_;
        pressed_ = false;
        tool_->release(*this, up);
        if (!tool_) return true;
    }
    pressDoc_ = te.doc;
    // te was built while the earlier press could still be running and may carry that press's
    // start, so the start is set anew here.
    te.pressDoc = te.doc;
    lastStage_ = s;
    // A refused press leaves pressed_ false: the moves that follow reach the tool as hovering, and
    // the release is not passed on to it.
    if (!tool_->press(*this, te)) return false;
    pressed_ = true;
    pressButton_ = e->button();
    applyCursor();
    overlayChanged();
    return true;
}

bool CanvasToolHost::mouseMove(QMouseEvent* e) {
    if (!tool_ || ix_.gestureActive()) return false;
    QPointF s = e->position();
    if (!finitePoint(s)) return true;
    ix_.pointer_ = s;
    lastStage_ = s;
    Dispatch d(*this);
    // Buttons are reported only for a press the tool took; otherwise a drag it had refused would
    // look like one of its own.
    Qt::MouseButtons held = pressed_ ? e->buttons() : Qt::MouseButtons{};
    tool_->move(*this, eventOf(s, e->modifiers(), Qt::NoButton, held, 0.5, false));
    return true;
}

bool CanvasToolHost::mouseRelease(QMouseEvent* e) {
    if (!tool_ || ix_.gestureActive()) return false;
    // Only the button that began the drag ends it. With left held and then right pressed,
    // mousePress closes the left drag and starts a right one, so the later left release is
    // swallowed here.
    if (!pressed_ || e->button() != pressButton_) return true;
    QPointF s = e->position();
    if (!finitePoint(s)) s = ix_.toScreenPoint(pressDoc_); // released nowhere: where it began
    Dispatch d(*this);
    // Built before pressed_ is cleared, because eventOf gives the drag's start only while the flag
    // is set.
    tools::ToolEvent te = eventOf(s, e->modifiers(), e->button(), e->buttons(), 0.5, false);
    pressed_ = false;
    tool_->release(*this, te);
    if (tool_) applyCursor();
    overlayChanged();
    return true;
}

bool CanvasToolHost::mouseDoubleClick(QMouseEvent* e) {
    if (!tool_ || ix_.gestureActive()) return false;
    QPointF s = e->position();
    if (!finitePoint(s)) return true;
    // This guard stays open across the mousePress below, whose own guard nests in it, so a switch
    // asked for in either call waits until both are done.
    Dispatch d(*this);
    tools::ToolEvent te = eventOf(s, e->modifiers(), e->button(), e->buttons(), 0.5, false);
    if (tool_->doubleClick(*this, te)) return true;
    // Not a double-click tool: the second press of it is a press of its own.
    return mousePress(e, false);
}

bool CanvasToolHost::tablet(QTabletEvent* e, bool panHeld) {
    if (!tool_ || ix_.gestureActive() || panHeld) return false;
    QPointF s = e->position();
    // Accepted although nothing is done with it, so that Qt makes no mouse event from the bad
    // sample.
    if (!finitePoint(s)) {
        e->accept();
        return true;
    }
    double pressure = e->pressure();
    Dispatch d(*this);
    switch (e->type()) {
    case QEvent::TabletPress: {
        if (e->button() == Qt::MiddleButton || !ix_.doc_) return false;
        tools::ToolEvent te = eventOf(s, e->modifiers(), e->button(), e->buttons(), pressure, true);
        if (pressed_) {
            tools::ToolEvent up = eventOf(lastStage_, e->modifiers(), pressButton_, {}, pressure, true);
            up.button = pressButton_;
            up.buttons = {};
            up.pressDoc = pressDoc_;
            pressed_ = false;
            tool_->release(*this, up);
            if (!tool_) break;
        }
        pressDoc_ = te.doc;
        te.pressDoc = te.doc;
        lastStage_ = s;
        if (!tool_->press(*this, te)) return false;
        pressed_ = true;
        pressButton_ = e->button();
        break;
    }
    case QEvent::TabletMove: {
        Qt::MouseButtons held = pressed_ ? e->buttons() : Qt::MouseButtons{};
        ix_.pointer_ = s;
        lastStage_ = s;
        tool_->move(*this, eventOf(s, e->modifiers(), Qt::NoButton, held, pressure, true));
        break;
    }
    case QEvent::TabletRelease: {
        if (!pressed_) break;
        pressed_ = false;
        tool_->release(*this,
                       eventOf(s, e->modifiers(), e->button(), e->buttons(), pressure, true));
        break;
    }
    default:
        return false;
    }
    overlayChanged();
    e->accept(); // taken: no mouse events are made from it
    return true;
}

// The guard's block closes before boxKeys runs, so a switch the tool asked for is already made and
// a tool key can switch at once.
bool CanvasToolHost::keyPress(QKeyEvent* e) {
    if (tool_) {
        Dispatch d(*this);
        if (tool_->keyPress(*this, e)) return true;
    }
    return boxKeys(e);
}

bool CanvasToolHost::keyRelease(QKeyEvent* e) {
    // A held key sends auto-repeat releases too; only the real one lets the menu open again, also
    // with select active.
    if (!e->isAutoRepeat()) heldMenu_ = false;
    if (!tool_) return false;
    Dispatch d(*this);
    return tool_->keyRelease(*this, e);
}

// Works in two steps: if the tool had something to cancel it stays active, and the next Escape,
// with nothing left to cancel, goes to select.
bool CanvasToolHost::escape() {
    if (!tool_) return false;
    {
        // The inner block ends the guard before activate, which would otherwise only park the
        // switch.
        Dispatch d(*this);
        pressed_ = false;
        if (tool_->cancel(*this)) {
            if (drawing_) cancelDrawing();
            overlayChanged();
            return true;
        }
    }
    if (drawing_) cancelDrawing();
    activate("select");
    return true;
}

// Unlike escape, the tool stays active whatever its cancel answers.
void CanvasToolHost::interrupted() {
    if (!tool_) return;
    Dispatch d(*this);
    pressed_ = false;
    tool_->cancel(*this);
    if (drawing_) cancelDrawing();
    overlayChanged();
}

void CanvasToolHost::documentReplaced() {
    // With neither a drawing nor a press running there is nothing to end, and the tool is not
    // told.
    if (!drawing_ && !pressed_) return;
    Dispatch d(*this);
    pressed_ = false;
    if (tool_) tool_->cancel(*this);
    if (drawing_) {
        // The editor's document came from outside: only the gesture goes, nothing is shown
        // back from before the drawing.
        drawing_ = false;
        rollbackTree_.reset();
        rollbackDoc_.reset();
        // The gesture is cancelled directly, as cancelDrawing would also put the old document and
        // selection back on the canvas.
        ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& ed) {
            return Result<bool>(ed.cancelGesture(drawingKey_));
        });
    }
}

void CanvasToolHost::paintOverlay(QImage& stage, const RenderOptions& frame) const {
    if (!tool_) return;
    QPainter p(&stage);
    if (!p.isActive()) return;
    OverlayView v;
    v.pan = QPointF(frame.viewport.panX, frame.viewport.panY);
    v.zoom = frame.viewport.zoom;
    // Zero, negative and NaN ratios fail the first test and infinity the second; all of them fall
    // back to 1.
    v.dpr = frame.dpr > 0 && std::isfinite(frame.dpr) ? frame.dpr : 1;
    tool_->paintOverlay(p, v);
}

} // namespace zuv::canvas
