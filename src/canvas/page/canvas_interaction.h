#pragma once
// The select tool on a page canvas widget: camera input (wheel and trackpad pan, Ctrl/Alt
// wheel and pinch zoom at the pointer, Space or middle-button drag, the zoom keys), the
// selection rules on press, click and marquee, the transform gestures (move, resize,
// rotate, corner radius) with snapping and smart guides, document guides dragged from the
// rulers, nudging, alignment, and the marks of all of it drawn by the stage's chrome
// painter.
//
// Every document change goes through the project store's editPage: a gesture previews
// without history and commits one entry on release; Escape, a lost focus, a deactivated
// window or a modal dialog cancels it and restores the document and selection from its
// start. The camera is the store's editor camera; each change sets the stage moving until
// kSettleMs after the last one, then one full-quality frame follows.
//
// Lives on the UI thread; the store, canvas and view must outlive it.

#include "page_canvas.h"
#include "page_canvas_view.h"
#include "selection_overlay.h"

#include "canvas/viewport/camera.h"
#include "canvas/viewport/gesture.h"
#include "canvas/viewport/page_tree.h"
#include "canvas/viewport/selection.h"
#include "document/store/project_store.h"
#include "engine/hit/hit_test.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

class QKeyEvent;
class QMouseEvent;
class QTabletEvent;
class QWheelEvent;
class QNativeGestureEvent;
class QWidget;

namespace zuv::canvas::tools {
class CanvasTool;
struct ToolSettings;
} // namespace zuv::canvas::tools

namespace zuv::canvas {

class CanvasToolHost;

class CanvasTextEditor;

class CanvasInteraction : public QObject {
    Q_OBJECT
  public:
    CanvasInteraction(doc::store::ProjectStore& store, PageCanvas& canvas, PageCanvasView& view,
                      QObject* parent = nullptr);
    ~CanvasInteraction() override;

    // The page shown and its document; a document this object pushed itself is not shown
    // twice. A document replaced from outside (undo, redo, reload) takes the editor's
    // selection and cancels a running gesture.
    void showDocument(const std::string& pageId, doc::DocumentPtr doc);
    // A document the in-place text editor wrote without history while the same page is
    // shown: drawn as a preview, so the stage repaints only what the keystroke changed.
    void showEditedDocument(const std::string& pageId, doc::DocumentPtr doc);
    const std::string& pageId() const { return pageId_; }
    doc::DocumentPtr document() const { return doc_; }

    // --- Camera (stage pixels; the store's editor camera) -----------------------------
    viewport::View view() const;
    void setView(const viewport::View& view);
    void zoomAt(double factor, QPointF stagePoint);
    void zoomStep(double n);
    void zoomToFit();
    void zoomToSelection();
    void zoomToHundred();
    void panBy(double dx, double dy);
    bool isMoving() const { return moving_; }
    doc::Point toDocPoint(QPointF stage) const;
    QPointF toScreenPoint(doc::Point document) const;

    // --- Selection -----------------------------------------------------------------
    const viewport::SelectionState& selection() const { return sel_; }
    // Takes the selection (as the rules made it) and hands ids and group to the editor.
    void setSelection(const viewport::SelectionState& s);
    // Topmost node at a stage point by the hit test, null when none.
    doc::NodePtr nodeAt(QPointF stagePoint) const;

    // --- Commands on the selection (one history entry each, none when nothing moves) ---
    bool nudge(double dx, double dy); // applied at once and committed
    bool align(viewport::AlignMode mode);
    bool distribute(viewport::Axis axis);
    bool tidyUp(viewport::Axis axis, std::optional<double> gap);

    // --- Snapping, guides and rulers ---------------------------------------------------
    viewport::SnapOptions& snapOptions() { return snap_; }
    bool rulersShown() const { return rulers_; }
    void setRulersShown(bool on);
    bool guidesShown() const { return guidesShown_; }
    void setGuidesShown(bool on);
    bool clearGuides();
    // The grid of snapOptions().gridSize drawn over the page.
    bool gridShown() const { return gridShown_; }
    void setGridShown(bool on);

    // --- Crop (canvas_crop.cpp) ---------------------------------------------------------
    // Crops image `id` (it becomes the selection): the canvas shows the whole bitmap with the
    // crop frame over it until applyCrop (Enter, or a press outside the frame) writes the
    // crop as one history entry ("editor.crop.change"), or cancelCrop (Escape) restores the
    // node. False with cropRefusal() set when the node cannot be cropped now.
    bool beginCrop(const std::string& id);
    bool applyCrop();
    void cancelCrop();
    bool cropping() const { return crop_.has_value(); }
    const std::optional<viewport::CropSession>& cropSession() const { return crop_; }
    const std::string& cropRefusal() const { return cropRefusal_; }

    // --- Gradient editing (canvas_gradient.cpp) -----------------------------------------
    // Shows the gradient controls of the one selected node that has a linear, radial or
    // angular fill; drags on them edit it, one history entry per drag. Ends when the
    // selection changes or with Escape.
    bool beginGradientEdit();
    void endGradientEdit();
    bool gradientEditing() const { return gradientEditing_; }

    // --- Regions (canvas_regions.cpp) ----------------------------------------------------
    // The region whose label tag lies under a stage point, topmost first; empty when none.
    std::string regionLabelAt(QPointF stage) const;
    // Opens the inline editor over the region's label tag: Enter renames the region (one
    // history entry), Escape or leaving the field keeps the label.
    bool beginRegionLabelEdit(const std::string& id);
    bool renameRegion(const std::string& id, const std::string& name);
    bool editingRegionLabel() const;

    // --- Gesture -------------------------------------------------------------------
    const viewport::GestureRecord& gesture() const { return g_; }
    bool gestureActive() const { return g_.kind != viewport::GestureKind::None; }
    // Ends a running gesture as Escape does.
    void cancelGesture();
    // Runs a pointer move (of a gesture, or a hover) that waits for the next frame now
    // (tests, benchmarks).
    void flushPointer();
    const SelectionOverlay& overlay() const { return overlay_; }
    // The in-place text editor over the canvas (double-click or Enter on a text node).
    CanvasTextEditor* textEditor() const;

    // --- Drawing tools (canvas_tool_host.h) ----------------------------------------------
    // The active tool id ("select" for the rules above). setActiveTool switches to "select"
    // or an id the tool registry knows; false for any other id.
    bool setActiveTool(const std::string& id);
    const std::string& activeTool() const;
    tools::CanvasTool* tool() const;
    tools::ToolSettings& toolSettings();
    CanvasToolHost& toolHost() { return *tools_; }

  signals:
    void selectionChanged();
    void viewChanged();
    void viewSettled();
    void cropChanged();
    // A local setting the user toggled ("zuv.editor.showRulers", "zuv.editor.showGuides",
    // "zuv.editor.snapToGrid"): the shell stores it.
    void settingToggled(const QString& key, bool value);
    // The active tool changed (setActiveTool, a tool returning to select, Escape).
    void activeToolChanged(const QString& id);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class CanvasToolHost;
    // Input.
    void mousePress(QMouseEvent* e);
    void mouseMove(QMouseEvent* e);
    void mouseRelease(QMouseEvent* e);
    void mouseDoubleClick(QMouseEvent* e);
    void wheel(QWheelEvent* e);
    void pinch(QNativeGestureEvent* e);
    bool keyPress(QKeyEvent* e);
    bool keyRelease(QKeyEvent* e);
    void interrupted();

    // Gestures.
    bool pressHandles(doc::Point p, Qt::KeyboardModifiers mods);
    bool pressGuide(QPointF stage);
    void pressNode(doc::Point p, Qt::KeyboardModifiers mods);
    void startGesture(viewport::GestureKind kind, QPointF stage, Qt::MouseButton button);
    void dragTo(QPointF stage, Qt::KeyboardModifiers mods);
    void applyDrag();
    void dragMove(doc::Point p, Qt::KeyboardModifiers mods);
    void dragResize(doc::Point p, Qt::KeyboardModifiers mods);
    void dragRotate(doc::Point p, Qt::KeyboardModifiers mods);
    void dragCornerRadius(doc::Point p, Qt::KeyboardModifiers mods);
    void dragGuide(QPointF stage);
    bool pressCrop(doc::Point p, Qt::KeyboardModifiers mods);
    bool pressCropHandle(const doc::Node& n, viewport::Handle h, doc::Point p);
    bool wholeBitmap(const doc::Node& n);
    void dragCrop(doc::Point p, Qt::KeyboardModifiers mods);
    bool finishCropGesture(const viewport::GestureRecord& g);
    bool pressGradient(const doc::Node& n, doc::Point p, Qt::KeyboardModifiers mods);
    void dragGradient(doc::Point p, Qt::KeyboardModifiers mods);
    bool pressRegionLabel(QPointF stage, Qt::KeyboardModifiers mods);
    bool doubleClickEdit(const doc::Node& hit, QPointF stage);
    void rebuildEditMarks(SelectionOverlay& o);
    void finishGesture(QPointF stage, Qt::KeyboardModifiers mods);
    void clickWithoutDrag(Qt::KeyboardModifiers mods);
    bool beginHistoryGesture();
    void preview(doc::PageDocument next);
    void endNudge();

    // State.
    void pushDocument(doc::DocumentPtr doc, bool preview);
    const viewport::PageTree& tree() const;
    std::shared_ptr<const viewport::PageTree> sharedTree() const;
    const engine::PageLookup& lookup() const;
    // A node of the shown document; during a gesture found through the start positions, so
    // that preview documents need no index of their own.
    const doc::Node* current(std::string_view id) const;
    doc::NodePtr hitTest(doc::Point p) const;
    std::vector<doc::NodePtr> hitsAt(doc::Point p) const;
    viewport::SnapTargets snapTargets(const doc::Rect& box,
                                      const std::vector<const doc::Node*>& moving) const;
    void cameraChanged();
    void settle(uint64_t sequence);
    void updateHover(QPointF stage, Qt::KeyboardModifiers mods);
    void updateCursor(QPointF stage, Qt::KeyboardModifiers mods);
    void rebuildOverlay();
    void syncEditorSelection();
    QSizeF stageSize() const;
    bool commitDocument(doc::PageDocument next, const char* label);

    doc::store::ProjectStore& store_;
    PageCanvas& canvas_;
    QPointer<PageCanvas> canvasAlive_; // the canvas may go before this object
    PageCanvasView& view_;
    std::string pageId_;
    doc::DocumentPtr doc_;
    uint64_t version_ = 0;
    mutable std::shared_ptr<const viewport::PageTree> tree_;
    mutable std::unique_ptr<engine::PageLookup> lookup_;
    mutable doc::DocumentPtr treeDoc_, lookupDoc_;

    viewport::SelectionState sel_;
    viewport::GestureRecord g_;
    viewport::SnapOptions snap_;
    bool rulers_ = false, guidesShown_ = true, gridShown_ = false;
    bool space_ = false, alt_ = false;
    std::optional<QPointF> pointer_; // last stage position over the canvas
    SelectionOverlay overlay_;
    QPointer<QObject> textEditor_; // a CanvasTextEditor: a child of the view, which may delete it first

    bool moving_ = false;
    uint64_t cameraSequence_ = 0;
    QTimer settleTimer_;
    QTimer pointerTimer_;
    QElapsedTimer lastApplied_;
    QPointF pendingStage_;
    Qt::KeyboardModifiers pendingMods_;
    bool hasPending_ = false;
    bool hoverPending_ = false;
    bool nudging_ = false;

    std::optional<viewport::CropSession> crop_;
    doc::DocumentPtr cropStartDoc_;
    std::string cropRefusal_;
    bool gradientEditing_ = false;
    std::string gradientId_;
    QPointer<QWidget> regionEditor_;
    std::unique_ptr<CanvasToolHost> tools_; // last: goes first, while the rest still stands
};

} // namespace zuv::canvas
