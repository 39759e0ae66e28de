#pragma once
// The interface between the page canvas and a drawing tool. The canvas (the select tool's
// CanvasInteraction) owns the camera, the selection, hit testing and the history gesture;
// the active tool receives ready-made pointer records and keys and answers with document
// previews and one commit per finished drawing. Tools never edit a node in place: they
// build the next page document and hand it to the host.
//
// Coordinates: `stage` is widget pixels (device-independent), `doc` page document units.
// Lives on the UI thread.

#include "tool_settings.h"

#include "canvas/stage/chrome_overlays.h"
#include "canvas/text/text_edit.h"
#include "canvas/viewport/camera.h"
#include "canvas/viewport/page_tree.h"
#include "canvas/viewport/selection.h"
#include "canvas/viewport/snapping.h"
#include "document/document.h"

#include <QCursor>
#include <QPointF>

#include <optional>
#include <string>

class QKeyEvent;
class QInputMethodEvent;
class QPainter;
class QWidget;

namespace zuv::doc::store {
class ProjectStore;
}

namespace zuv::canvas {
class BitmapCache;
}

namespace zuv::canvas::tools {

// One pointer sample as a tool sees it.
struct ToolEvent {
    QPointF stage;
    doc::Point doc;           // under the pointer, unsnapped
    doc::Point pressDoc;      // where the running drag was pressed (press: == doc)
    Qt::KeyboardModifiers mods;
    Qt::MouseButton button = Qt::NoButton; // press and release
    Qt::MouseButtons buttons;              // held during a move; none: hover
    double pressure = 0.5;                 // 0 … 1; 0.5 when the device reports none
    bool tablet = false;                   // a pen device sent it
};

// What the canvas offers the active tool.
class ToolHost {
  public:
    virtual ~ToolHost() = default;

    virtual doc::store::ProjectStore& store() = 0;
    virtual const std::string& pageId() const = 0;
    // The shown page document (a preview while a drawing runs).
    virtual doc::DocumentPtr document() const = 0;
    virtual const viewport::PageTree& tree() const = 0;
    virtual viewport::View view() const = 0;
    virtual doc::Point toDocPoint(QPointF stage) const = 0;
    virtual QPointF toScreenPoint(doc::Point document) const = 0;
    virtual doc::NodePtr hitTest(doc::Point document) const = 0;
    virtual const viewport::SnapOptions& snapOptions() const = 0;
    virtual ToolSettings& settings() = 0;
    virtual QWidget* widget() = 0;

    virtual const viewport::SelectionState& selection() const = 0;
    virtual void setSelection(const viewport::SelectionState& selection) = 0;

    // A drawing: begin remembers the document, selection and group (the drawing rollback)
    // and opens one history gesture under `historyName` ("editor.drawing.change", ...);
    // previews replace the shown document without history; commit pushes one entry when
    // the document changed, selecting `select`; cancel restores the rollback. False when
    // no page is editable or no drawing runs.
    virtual bool beginDrawing(const std::string& historyName) = 0;
    virtual bool drawingActive() const = 0;
    virtual bool previewDrawing(doc::DocumentPtr next) = 0;
    virtual bool commitDrawing(std::vector<std::string> select) = 0;
    virtual void cancelDrawing() = 0;
    // One finished change outside a gesture (an image placed, a path smoothed): one entry.
    virtual bool commitDocument(doc::PageDocument next, const std::string& historyName,
                                std::vector<std::string> select) = 0;

    // The tool's marks changed: repaint the chrome (the tool's paintOverlay runs in it).
    virtual void overlayChanged() = 0;
    // Switches the active tool ("select" after a finished shape).
    virtual void setTool(const std::string& toolId) = 0;

    // The decoded bitmaps image nodes draw from; a paint stroke shows its live pixels
    // through it. Null when the canvas has none (then nothing can be painted).
    virtual BitmapCache* bitmaps() { return nullptr; }
    // Pixels of an image changed inside `rect` (page units) while the document did not:
    // repaint only there.
    virtual void pixelsChanged(const doc::Rect& rect) { (void)rect; }
    // Moves the camera by a stage-pixel delta (the hand tool). False when nothing moved.
    virtual bool panBy(QPointF delta) {
        (void)delta;
        return false;
    }
    // The composited colour shown under a stage point ("#RRGGBB"); empty where the stage
    // shows nothing yet.
    virtual std::string colourAt(QPointF stage) {
        (void)stage;
        return {};
    }
    // A tool changed the settings (the eyedropper's colour): the options bar follows.
    virtual void settingsChanged() {}
    // Starts editing the text node `id` in place (the canvas's overlay editor); `placement` for
    // a node placed just now by the running drawing, whose previews then carry the typed text.
    // False when the canvas has no editor or `id` is no text node.
    virtual bool beginTextEdit(const std::string& id, std::optional<TextEditPlacement> placement) {
        (void)id;
        (void)placement;
        return false;
    }
};

class CanvasTool {
  public:
    virtual ~CanvasTool() = default;
    virtual std::string id() const = 0;

    virtual void activate(ToolHost&) {}
    // The tool is left: a running draft is finished or cancelled as the tool's rules say.
    virtual void deactivate(ToolHost&) {}

    // Pointer input. press returns false to let the canvas handle it (the select rules).
    virtual bool press(ToolHost& host, const ToolEvent& e) = 0;
    virtual void move(ToolHost& host, const ToolEvent& e) = 0; // drag or hover
    virtual void release(ToolHost& host, const ToolEvent& e) = 0;
    virtual bool doubleClick(ToolHost&, const ToolEvent&) { return false; }
    // Keys before the canvas's own; true when taken.
    virtual bool keyPress(ToolHost&, QKeyEvent*) { return false; }
    virtual bool keyRelease(ToolHost&, QKeyEvent*) { return false; }
    // Escape, a lost focus or a modal dialog: the draft ends as Escape would. True when
    // there was something to cancel (else Escape falls through to the canvas).
    virtual bool cancel(ToolHost&) { return false; }

    // Marks over the stage (drafts, anchors, rubber bands) with the frame's camera.
    virtual void paintOverlay(QPainter&, const OverlayView&) const {}
    virtual QCursor cursor() const { return Qt::CrossCursor; }
};

} // namespace zuv::canvas::tools
